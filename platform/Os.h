#pragma once

#include <cstdint>
#include <functional>
#include <string>

class QImage;
class QObject;
class QWindow;

/// What each operating system does its own way; one Os_<system>.cpp per system. On Linux the
/// X11 parts (the frame's hints) are x11:: functions in X11_linux.cpp, which Os_linux.cpp calls.
namespace os {

/// Sleeps until `milliseconds` from now have passed, resuming after signals.
void sleepFor(std::uint32_t milliseconds);

/// Call before the application object exists. Picks the window system where the system offers
/// more than one, then returns "" when it can be reached, else one line saying which one cannot.
std::string prepareWindowSystem();

/// Runs `end` from the event loop, on the window's thread, whenever the system asks the program
/// to end (a logout, a kill, Ctrl+C in its terminal). `context` owns the request's connection.
void onEndRequest(QObject *context, std::function<void()> end);

/// Tells the window manager what the window's flags and fixed size mean where the toolkit says
/// it less exactly (no resizing, no minimise, no maximise), and the title in the encoding old
/// readers expect. Call before every show; a no-op where the window system needs none of it.
void keepFrameAsDesigned(QWindow *window);

/// Gives the window, before it is mapped, the picture that it will draw: where the window system
/// shows a new window before the program has drawn it (an X server with or without a
/// compositor), the window's first picture is then this one, not what lay under it or black.
/// `draw` is called only where the picture is used. Call before every show.
void showDrawnAtMap(QWindow *window, const std::function<QImage()> &draw);

/// A shared library opened by name, or nullptr when it cannot be opened. It is never closed:
/// the program keeps the addresses found in it for the rest of its life.
void *openLibrary(const char *name);

/// The address of the entry `name` in `library`, or nullptr when it has none.
void *findSymbol(void *library, const char *name);

} // namespace os
