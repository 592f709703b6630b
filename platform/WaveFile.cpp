/*
 * Reads a whole file into memory, then walks its chunk headers from byte 12 and lowers in place
 * the sizes that reach past the end.
 */
#include "platform/WaveFile.h"

#include <QFile>
#include <QtEndian>

#include <limits>

namespace wavefile {

std::optional<QByteArray> read(const QString &path)
{
    QFile file(path);
    // Beyond 2 GiB a RIFF file's sizes no longer describe it, and the decoder reads by int.
    if (!file.open(QIODevice::ReadOnly) || file.size() > std::numeric_limits<int>::max())
        return {};
    return repaired(file.readAll());
}

QByteArray repaired(QByteArray riff)
{
    auto length = [&](qsizetype at) { return qFromLittleEndian<quint32>(riff.constData() + at); };
    auto setLength = [&](qsizetype at, quint32 value) { qToLittleEndian(value, riff.data() + at); };
    // Below 8 bytes the subtraction that follows would go negative and wrap to a huge size.
    if (riff.size() < 12)
        return riff;
    if (length(4) > quint32(riff.size() - 8))
        setLength(4, quint32(riff.size() - 8));
    qsizetype at = 12;
    while (at + 8 <= riff.size()) {
        const quint64 room = quint64(riff.size() - at - 8);
        quint64 claimed = length(at + 4);
        // In a 60-byte file a chunk at 36 has room for 60 - 36 - 8 = 16 bytes; a larger claim
        // becomes 16.
        if (claimed > room) {
            claimed = room;
            setLength(at + 4, quint32(claimed));
        }
        at += 8 + qsizetype(claimed) + qsizetype(claimed & 1);
    }
    return riff;
}

} // namespace wavefile
