// libFuzzer target: the path a sound file takes before it reaches a device. The input is
// repaired as a file is, then written to a file called HAR233.WAV, found through the same lookup
// as the cue, and read by the same loader SDL plays from.

#include "platform/SoundLookup_linux.h"
#include "platform/WaveFile.h"
#include "platform/WavePlayer_linux.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // A repair changes sizes only, and leaves nothing to repair a second time.
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArray repaired = wavefile::repaired(bytes);
    if (repaired.size() != bytes.size() || wavefile::repaired(repaired) != repaired)
        std::abort();

    static QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("HAR233.WAV"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(bytes);
    file.close();

    const QString found = soundlookup::find(QStringLiteral("har233.wav"), {directory.path()});
    if (found != path)
        std::abort();
    if (const auto wave = waveplayer::inspect(found)) {
        if (wave->frequency <= 0 || wave->channels <= 0 || wave->bitsPerSample <= 0)
            std::abort();
    }
    return 0;
}
