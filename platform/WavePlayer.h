#pragma once

#include <QString>

#include <cstdint>
#include <optional>

/// Plays wave files through SDL's audio subsystem, which is started at the first sound.
namespace waveplayer {

/// What a playable wave file holds.
struct WaveInfo
{
    int frequency;
    int channels;
    int bitsPerSample;
    std::uint64_t frames;
    std::uint64_t lengthMs;
};

/// Reads the wave file at `path` as play() does, without touching a device; nothing when it is
/// not a playable wave file.
std::optional<WaveInfo> inspect(const QString &path);

/// Plays the wave file at `path` to its end and returns then; false, at once, when there is no
/// audio device or the file is not a playable wave file.
bool play(const QString &path);

} // namespace waveplayer
