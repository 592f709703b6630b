#pragma once

class QWindow;

namespace mapretry {

/// About a second after `window` is shown, asks for its map once more when a window manager
/// runs and has neither mapped the window nor taken it in hand (no WM_STATE): a window manager
/// that is starting at the same moment as the program (an autostart entry) can lose the first
/// request, and openbox 3.6 does. A second request is harmless to one that handled the first.
/// Call from the window's show event. Does nothing where the window system maps by itself
/// (Windows, Wayland, the offscreen platform).
void askAgainIfLost(QWindow *window);

} // namespace mapretry
