#include "window/TitleBar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

TitleBar::TitleBar(QWidget *window)
    : QWidget(window)
{
    setAccessibleName(QStringLiteral("Title bar"));
}

QRect TitleBar::closeBox() const
{
    return QRect(width() - height(), 0, height(), height());
}

void TitleBar::paintEvent(QPaintEvent *)
{
    // Drawn in the bar's own palette, set with the window's looks, the same in every desktop
    // palette: its active colours while the window is active, its inactive ones otherwise, as
    // desktops show it on theirs. The palette's two groups differ, so Qt repaints the bar
    // whenever the window's activation changes.
    const QPalette::ColorGroup group
        = window()->isActiveWindow() ? QPalette::Active : QPalette::Inactive;
    const QColor text = palette().color(group, QPalette::WindowText);
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(group, QPalette::Window));
    painter.setPen(text);
    painter.drawText(
        rect().adjusted(height(), 0, -height(), 0), Qt::AlignCenter, window()->windowTitle());
    // The close box: a cross, thicker while pressed.
    const QRect box = closeBox().adjusted(height() / 3, height() / 3, -height() / 3, -height() / 3);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(text, m_closePressed ? 3 : 2));
    painter.drawLine(box.topLeft(), box.bottomRight());
    painter.drawLine(box.topRight(), box.bottomLeft());
}

void TitleBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (closeBox().contains(event->position().toPoint())) {
        m_closePressed = true;
        update();
    } else if (QWindow *handle = window()->windowHandle()) {
        handle->startSystemMove();
    }
}

void TitleBar::mouseReleaseEvent(QMouseEvent *event)
{
    // As with any close box: the press and the release both on it.
    if (m_closePressed && event->button() == Qt::LeftButton) {
        m_closePressed = false;
        update();
        if (closeBox().contains(event->position().toPoint()))
            window()->close();
    }
}
