#pragma once

class QWindow;

namespace taskbar {

/// Asks the window manager to leave `window` out of the taskbar and the pager. Call it before
/// every map: window managers clear the request when a window is withdrawn. Does nothing where
/// the window system has no such request (Wayland, the offscreen platform).
void keepOff(QWindow *window);

} // namespace taskbar
