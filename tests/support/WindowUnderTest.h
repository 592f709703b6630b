#pragma once

#include "support/FindWidget.h"
#include "support/QuietServices.h"
#include "window/Form1.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

/// The real window on the real services (the cue only counted), driven as a player would: by
/// object name, with clicks. Records what Result shows at each frame's pump.
class WindowUnderTest
{
public:
    std::unique_ptr<QuietServices> services = std::make_unique<QuietServices>();
    std::unique_ptr<Form1> form = std::make_unique<Form1>(*services);
    /// Result at each pump of the rolls since the last roll() call.
    QStringList frames;

    /// How far the window must get before the test goes on.
    enum class Wait { Exposed, Active };
    /// Whether the window got there; the test checks it with QVERIFY before anything else.
    bool shown = false;

    explicit WindowUnderTest(Wait wait = Wait::Exposed)
    {
        services->onPump = [this] { recordFrame(); };
        form->show();
        shown = QTest::qWaitForWindowExposed(form.get());
        if (shown && wait == Wait::Active) {
            form->activateWindow();
            shown = QTest::qWaitForWindowActive(form.get());
        }
    }

    void recordFrame() { frames << label("Result"); }

    template<typename T = QWidget>
    T *find(const QString &name) const
    {
        return findWidget<T>(*form, name);
    }
    QAbstractButton *option(const char *array, int index) const
    {
        return find<QAbstractButton>(QStringLiteral("%1(%2)").arg(QLatin1String(array)).arg(index));
    }
    QString label(const QString &name) const { return find<QLabel>(name)->text(); }
    void click(QWidget *widget) { QTest::mouseClick(widget, Qt::LeftButton); }
    void click(const QString &name) { click(find(name)); }

    /// Presses "Roll" and returns what Result showed at each frame.
    QStringList roll()
    {
        frames.clear();
        click(QStringLiteral("Command1"));
        return frames;
    }

    /// A message box that appeared during a roll: its title and text.
    struct Message
    {
        QString title;
        QString text;
    };
    /// Presses "Roll", dismisses any message box it shows and returns it.
    Message rollDismissingMessage()
    {
        Message message;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, form.get(), [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                message = {box->windowTitle(), box->text()};
                box->button(QMessageBox::Ok)->click();
            }
        });
        poll.start(10);
        roll();
        return message;
    }
};
