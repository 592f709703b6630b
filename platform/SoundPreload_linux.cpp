#include "platform/SoundPreload.h"

#include "platform/WavePlayer_linux.h"

#include <QEvent>
#include <QTimer>
#include <QWindow>

#include <chrono>

namespace {

// Watches the window until it is first exposed, and loads SDL a moment later. Under a window
// manager the window is exposed inside its frame before the window manager has shown the frame,
// and loading SDL (it maps some thirty libraries) then delayed the frame on the screen; a player
// cannot have seen the window and pressed Roll within that moment. A roll that comes sooner
// loads SDL itself.
class FirstFrame : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            QTimer::singleShot(std::chrono::milliseconds(500), this, [this] {
                waveplayer::prepare();
                deleteLater();
            });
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
