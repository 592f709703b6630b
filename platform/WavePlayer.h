#pragma once

#include <QString>

/// Plays wave files through SDL's audio subsystem, which is started at the first sound.
namespace waveplayer {

/// Plays the wave file at `path` to its end and returns then; false, at once, when there is no
/// audio device or the file is not a playable wave file.
bool play(const QString &path);

} // namespace waveplayer
