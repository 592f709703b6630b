#include "platform/AccessibilityBus_linux.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QEvent>
#include <QThread>

#include <algorithm>
#include <thread>

namespace {

// Short enough that a screen reader's many small questions about one event (name, role, states)
// are answered without a noticeable wait; long enough that the held thread stays idle.
constexpr auto slice = std::chrono::milliseconds(5);

// The bridge's own objects: the one that answers on the bus (registered at the root of the
// accessible objects) and the bridge around it, with their children. Calls from the bus and the
// replies to the bridge's own calls reach them as queued calls on this thread.
QObject *bridge()
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application || application->thread() != QThread::currentThread())
        return nullptr;
    // Qt's name for its connection to the accessibility bus.
    const QDBusConnection bus(QStringLiteral("a11y"));
    if (!bus.isConnected())
        return nullptr;
    QObject *answering = bus.objectRegisteredAt(QStringLiteral("/org/a11y/atspi/accessible"));
    if (!answering)
        return nullptr;
    QObject *around = answering->parent();
    return around && around->inherits("QSpiAccessibleBridge") ? around : answering;
}

} // namespace

namespace accessibilitybus {

bool listening()
{
    return bridge() != nullptr;
}

void answer()
{
    QObject *const root = bridge();
    if (!root)
        return;
    QCoreApplication::sendPostedEvents(root, QEvent::MetaCall);
    for (QObject *part : root->findChildren<QObject *>())
        QCoreApplication::sendPostedEvents(part, QEvent::MetaCall);
}

void holdUntil(Clock::time_point deadline)
{
    if (!listening()) {
        std::this_thread::sleep_until(deadline);
        return;
    }
    for (;;) {
        answer();
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            return;
        std::this_thread::sleep_until(std::min(deadline, now + slice));
    }
}

} // namespace accessibilitybus
