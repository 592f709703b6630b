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
};

/// Reads the wave file at `path` as play() does, without touching a device; nothing when it is
/// not a playable wave file.
std::optional<WaveInfo> inspect(const QString &path);

/// Plays the wave file at `path` and returns once the sound server has played it to its end;
/// false when the file is not a playable wave file, when there is no sound server or device
/// (both at once), when the server went away in the middle (at the cue's end), or when it
/// stopped taking sound (two seconds after the cue's end).
bool play(const QString &path);

} // namespace waveplayer
