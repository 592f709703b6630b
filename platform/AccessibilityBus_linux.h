#pragma once

#include <chrono>

/// The roll holds the window's thread in the cue and the pauses, and Qt's AT-SPI bridge answers
/// assistive technologies on that thread: a screen reader that asks the window something waits
/// for the answer, and speaks nothing meanwhile, not even the keys pressed. These let the held
/// thread answer them, and nothing else.
namespace accessibilitybus {

using Clock = std::chrono::steady_clock;

/// Whether Qt's AT-SPI bridge is on the accessibility bus, so that there is something to answer.
/// False off the thread of the application's objects, and before there is an application.
bool listening();

/// Answers what has come for the bridge: the calls of assistive technologies, which read what
/// the window shows, and the bus's replies to the keys the bridge told it of. Nothing else runs:
/// no input, timer, repaint or other queued call; a key that the screen reader has let through
/// waits, like all input, for the next pass of the event pump.
void answer();

/// Holds the calling thread until `deadline`, answering the bus every few milliseconds while
/// the bridge is on it.
void holdUntil(Clock::time_point deadline);

} // namespace accessibilitybus
