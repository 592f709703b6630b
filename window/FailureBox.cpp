#include "window/FailureBox.h"

#include "window/Layout.h"
#include "window/Looks.h"
#include "window/TitleBar.h"

#include <QEvent>
#include <QLayout>
#include <QMessageBox>

namespace {
// Keeps a title bar as wide as the window it tops.
class BarFollowsWidth : public QObject
{
public:
    BarFollowsWidth(QWidget *bar, int height)
        : QObject(bar)
        , m_bar(bar)
        , m_height(height)
    { }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            m_bar->setGeometry(0, 0, static_cast<QWidget *>(watched)->width(), m_height);
        return false;
    }

private:
    QWidget *m_bar;
    int m_height;
};
} // namespace

namespace failurebox {

void exec(QWidget &window, const QString &message, bool ownTitleBar)
{
    QMessageBox box(QMessageBox::Warning, window.windowTitle(), message, QMessageBox::Ok, &window);
    if (ownTitleBar) {
        // Where the window draws its own title bar, Qt's frame would give the box minimise and
        // maximise buttons, and a box minimised there cannot be brought back while it blocks
        // the window: it takes the window's own title bar instead.
        box.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
        auto *bar = new TitleBar(&box);
        looks::applyTitleBar(*bar);
        const int barHeight = layout::toPixels(layout::titleBarHeight);
        QMargins margins = box.layout()->contentsMargins();
        margins.setTop(margins.top() + barHeight);
        box.layout()->setContentsMargins(margins);
        bar->setGeometry(0, 0, box.width(), barHeight);
        box.installEventFilter(new BarFollowsWidth(bar, barHeight));
    }
    box.exec();
}

} // namespace failurebox
