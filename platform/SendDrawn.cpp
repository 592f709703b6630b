#include "platform/SendDrawn.h"

#include <QAbstractEventDispatcher>

namespace windowsystem {

void sendDrawn()
{
    // Told that the thread is about to block, as the event loop tells it, the plugin sends what
    // it has queued.
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
        Q_EMIT dispatcher->aboutToBlock();
}

} // namespace windowsystem
