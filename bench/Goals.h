#pragma once

// The goals the benchmarks print beside what they measured; docs/speed-and-fairness.md says how
// each figure is taken.
namespace goals {

/// Nanoseconds per die of a frame of a million dice, real reseed, draw and conversion.
constexpr double diceNsPerDie = 10;
/// The same against the bare generator loop in the same run.
constexpr double diceRatio = 2.0;
/// How much later than asked a 100 ms pause may end, median, in milliseconds.
constexpr double pauseOvershootMs = 0.15;
/// How much longer than its frames' pauses a whole roll of one die without its cue may take, in
/// milliseconds.
constexpr double rollOverrunMs = 2;
/// How much longer than the cue itself the call that plays it may take, in milliseconds: the
/// first call of a process, which also connects to the sound server, and later calls.
constexpr double cueOverrunMs = 40;
constexpr double cueLaterOverrunMs = 30;
/// From the call that plays the cue to its first sample at the sound server's sink, in
/// milliseconds: on the first roll, which opens the stream, and on later ones.
constexpr double cueFirstSampleMs = 50;
constexpr double cueLaterFirstSampleMs = 30;
/// The least normalised cross-correlation of what the sink played with the cue's file.
constexpr double cueMatch = 0.9;
/// Start-up time and resident memory against a bare Qt window.
constexpr double startupRatio = 1.15;
constexpr double startupMemoryRatio = 1.25;
/// Start-up time against a bare Qt window in the desktops most players run, GNOME's session and
/// KWin's, where both windows wait alike for the desktop to frame and show them.
constexpr double desktopStartupRatio = 1.10;
/// Start-up time against a bare Qt window to the first frame that the desktop's compositor shows
/// with the settled picture (GNOME's session, GNOME on Wayland, kwin_x11 and kwin_wayland).
constexpr double compositorStartupRatio = 1.05;
/// Growth of resident memory from 1,000 to 100,000 rolls through the real window, in MiB.
constexpr double soakGrowthMiB = 1;

} // namespace goals
