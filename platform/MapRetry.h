#pragma once

#include <functional>

class QWindow;

namespace mapretry {

/// About a second after `window` is shown, asks for its map once more when a window manager
/// runs and has neither mapped the window nor taken it in hand (no WM_STATE): a window manager
/// that is starting at the same moment as the program (an autostart entry) can lose the first
/// request, and openbox 3.6 does. A second request is harmless to one that handled the first.
/// Call from the window's show event. Does nothing where the window system maps by itself
/// (Windows, Wayland, the offscreen platform).
void askAgainIfLost(QWindow *window);

/// Calls `then` once the window manager is done with `window`, which the program has just hidden:
/// it has removed the window's WM_STATE or set it to Withdrawn. A window shown again before then
/// races the window manager's own clean-up, which can strip the new map of the states asked for
/// it (ICCCM has a client wait for that before it maps the window again). Waits at most a
/// second, for a window manager that never says; `then` is not called if the window is gone by
/// then. Calls `then` at once where no window manager of that kind runs (Windows, Wayland, the
/// offscreen platform, an X server without one).
void whenWithdrawn(QWindow *window, std::function<void()> then);

} // namespace mapretry
