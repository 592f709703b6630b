#include "platform/SoundPreload.h"

#include "platform/WavePlayer.h"

#include <QEvent>
#include <QWindow>

namespace {

// Watches the window until it is first exposed. Qt paints and flushes the window while it
// handles that event, so a call queued from here runs once the first frame is on the screen,
// and loading SDL then takes nothing from start-up.
class FirstFrame : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            QMetaObject::invokeMethod(
                this,
                [this] {
                    waveplayer::prepare();
                    deleteLater();
                },
                Qt::QueuedConnection);
        }
        return false;
    }
};

} // namespace

void prepareSoundAfterFirstFrame(QWindow *window)
{
    if (window)
        window->installEventFilter(new FirstFrame(window));
}
