#pragma once

class QWindow;

/// Shortly after `window` has put its first frame on the screen, loads what the first sound cue
/// needs and can have without the sound server (the library that plays it), off the window's
/// thread, so that the first roll waits no longer for its cue than the later ones. The server
/// itself is first reached at the first roll.
void prepareSoundAfterFirstFrame(QWindow *window);
