#pragma once

class QWindow;

namespace taskbar {

/// Asks the window manager to leave `window` out of the taskbar and the pager, where that leaves
/// it in the window switcher (Alt+Tab): on Windows, and on X11 under the window managers whose
/// switcher lists such windows. Elsewhere the window keeps its taskbar entry, so that the
/// keyboard can always reach it. Call it before every map: window managers clear the request
/// when a window is withdrawn, and the window manager may have changed. On X11 it also drops the
/// states only a window manager sets (hidden, focused) that a withdrawn window may still carry.
/// Does nothing where the window system has no such request (Wayland, the offscreen platform).
void keepOff(QWindow *window);

} // namespace taskbar
