#pragma once

// ALSA, the library under SDL's sound on Linux, as the sound cue needs it.
namespace alsa {

/// Keeps libasound from writing its own diagnostics ("ALSA lib ... cannot find card") to
/// stderr, where a machine without a sound card would get them at every start of the sound.
/// Call before SDL opens its audio.
void silenceDiagnostics();

} // namespace alsa
