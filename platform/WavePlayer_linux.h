#pragma once

#include <QString>

#include <cstdint>
#include <optional>

/// Plays wave files through SDL's audio subsystem, which is started at the first sound, on a
/// thread of its own, so that no wait for the sound server is longer than the cue and two
/// seconds.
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

/// Loads SDL, off the calling thread, so that the first sound does not wait for it. Reaches no
/// sound server.
void prepare();

/// Plays the wave file at `path` and returns once the sound server has played it to its end;
/// false when the file is not a playable wave file, when there is no sound server or device
/// (both at once), when the server went away in the middle (at the cue's end), or when it did
/// not take the whole cue in time (two seconds after the cue's end at the latest). While the
/// server still holds back a cue given up on, false at once.
bool play(const QString &path);

/// Returns once the sound thread has closed the device of the last cue, two seconds at most;
/// at once when no cue was ever asked for, or while the thread is held by a cue given up on.
/// For a program about to end without its exit handlers, which would wait for the same.
void settle();

} // namespace waveplayer
