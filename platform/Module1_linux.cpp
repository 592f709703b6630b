#include "platform/Module1.h"

#include "platform/AccessibilityBus_linux.h"
#include "platform/Os.h"
#include "platform/SoundLookup_linux.h"
#include "platform/WavePlayer_linux.h"

#include <QFile>

namespace Module1 {

std::int32_t PlaySoundA(const char *name, std::uint32_t module, std::uint32_t flags)
{
    // Nothing but the synchronous play of a file looked up by name is ever asked for.
    (void)module;
    (void)flags;
    if (!name)
        return 0;
    // The 8-bit name is a file name here, in the file system's encoding.
    const QString path
        = soundlookup::find(QFile::decodeName(name), soundlookup::searchDirectories());
    if (path.isEmpty())
        return 0;
    return waveplayer::play(path) ? 1 : 0;
}

void Sleep(std::uint32_t milliseconds)
{
    // Held still, the window's thread still answers a screen reader, which would otherwise wait
    // for it in silence; input waits all the same.
    if (accessibilitybus::listening()) {
        accessibilitybus::holdUntil(
            accessibilitybus::Clock::now() + std::chrono::milliseconds(milliseconds));
        return;
    }
    os::sleepFor(milliseconds);
}

} // namespace Module1
