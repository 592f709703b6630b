#include "platform/Taskbar.h"

#include "platform/X11_linux.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace taskbar {

void keepOff(QWindow *window)
{
    const std::optional<x11::Window> x11Window = x11::windowOf(window);
    if (!x11Window)
        return;
    const auto [application, connection, id] = *x11Window;
    static const char *const names[]
        = {"_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"};
    const auto [state, skipTaskbar, skipPager] = x11::atoms(connection, names);
    const xcb_atom_t wanted[] = {skipTaskbar, skipPager};

    // Keep whatever states are already asked for; Qt merges its own into the list at map time.
    std::vector<xcb_atom_t> atoms;
    const xcb_get_property_cookie_t cookie
        = xcb_get_property(connection, 0, id, state, XCB_ATOM_ATOM, 0, 1024);
    if (xcb_get_property_reply_t *reply = xcb_get_property_reply(connection, cookie, nullptr)) {
        if (reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
            const auto *data = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
            atoms.assign(data, data + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
    }
    for (xcb_atom_t a : wanted) {
        if (a != XCB_ATOM_NONE && std::find(atoms.begin(), atoms.end(), a) == atoms.end())
            atoms.push_back(a);
    }
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
        std::uint32_t(atoms.size()), atoms.data());
    xcb_flush(connection);
}

} // namespace taskbar
