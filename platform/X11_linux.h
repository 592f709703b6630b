#pragma once

// What the platform layer does with X11: the connection it shares, and (in X11_linux.cpp) the
// frame's hints and the title's encoding. Linux only.

#include <QGuiApplication>
#include <QImage>
#include <QWindow>

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

namespace x11 {

/// Whether an X server answers at `display` ("" for the default).
bool reachable(const std::string &display);

/// os::keepFrameAsDesigned on X11: the Motif hints, the launch's startup id and WM_NAME in its
/// ICCCM encoding. A no-op where the window is not on an X server.
void keepFrameAsDesigned(QWindow *window);

/// os::showDrawnAtMap on X11: the picture as the window's background until the window is
/// exposed, when it has drawn itself. A no-op where the window is not on an X server, or where
/// the picture does not fit the window's size or pixel format.
void showDrawnAtMap(QWindow *window, const std::function<QImage()> &draw);

/// The application's X11 interface, or nullptr where the window system is not X11: Wayland, and
/// the offscreen platform, which answers to the X11 interface too, without a connection.
inline QNativeInterface::QX11Application *application()
{
    if (!qGuiApp || QGuiApplication::platformName() != u"xcb")
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 && x11->connection() ? x11 : nullptr;
}

/// A window as the X server knows it: the application's connection and the window's id.
struct Window
{
    QNativeInterface::QX11Application *application;
    xcb_connection_t *connection;
    xcb_window_t id;
};

/// `window` on the X server, or nothing where the window system is not X11 (or no window).
inline std::optional<Window> windowOf(QWindow *window)
{
    auto *x11 = application();
    if (!window || !x11)
        return std::nullopt;
    return Window {x11, x11->connection(), xcb_window_t(window->winId())};
}

/// The atoms called `names`, asked for before any is waited for: one round trip to the X
/// server, not one each. XCB_ATOM_NONE for any the server did not give.
template<std::size_t N>
std::array<xcb_atom_t, N> atoms(xcb_connection_t *connection, const char *const (&names)[N])
{
    std::array<xcb_intern_atom_cookie_t, N> cookies;
    for (std::size_t i = 0; i < N; ++i)
        cookies[i] = xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(names[i])), names[i]);
    std::array<xcb_atom_t, N> result;
    for (std::size_t i = 0; i < N; ++i) {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookies[i], nullptr);
        result[i] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
    }
    return result;
}

} // namespace x11
