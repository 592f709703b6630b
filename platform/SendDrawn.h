#pragma once

namespace windowsystem {

/// Sends what the window has drawn to the window system now, not when the event loop next
/// waits. Call it where the thread is about to hold still without going back to the loop (a
/// pause, the cue): Qt's window-system plugins send their queued requests, Wayland's surface
/// commits among them, only when the loop is about to wait.
void sendDrawn();

} // namespace windowsystem
