#include "platform/Taskbar.h"

#include "platform/X11_linux.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The window managers whose window switcher (Alt+Tab) still lists a window that asks to be left
// off the taskbar and the pager. The others tried leave such a window out of it (openbox for the
// taskbar request, xfwm4 for either, GNOME Shell), and there a window that is neither on a
// taskbar nor in the switcher cannot be reached again once another window covers it: the
// window stays reachable by the keyboard there, and on their taskbars too.
constexpr std::string_view switcherKeepsSkipped[] = {"Fluxbox", "IceWM", "KWin"};

bool switcherKeepsSkippedWindows(const std::string &windowManager)
{
    return std::any_of(std::begin(switcherKeepsSkipped), std::end(switcherKeepsSkipped),
        [&](std::string_view name) { return windowManager.starts_with(name); });
}

// The value of a window's property, or "" when it has none of that type.
std::string property(
    xcb_connection_t *connection, xcb_window_t id, xcb_atom_t name, xcb_atom_t type)
{
    const xcb_get_property_cookie_t cookie
        = xcb_get_property(connection, 0, id, name, type, 0, 256);
    xcb_get_property_reply_t *reply = xcb_get_property_reply(connection, cookie, nullptr);
    std::string value;
    if (reply && reply->type == type) {
        value.assign(static_cast<const char *>(xcb_get_property_value(reply)),
            std::size_t(xcb_get_property_value_length(reply)));
    }
    std::free(reply);
    return value;
}

xcb_window_t rootOf(xcb_connection_t *connection, xcb_window_t id)
{
    xcb_query_tree_reply_t *tree
        = xcb_query_tree_reply(connection, xcb_query_tree(connection, id), nullptr);
    const xcb_window_t root = tree ? tree->root : xcb_window_t(XCB_WINDOW_NONE);
    std::free(tree);
    return root;
}

// The window the running window manager names itself on, if it names one that is still its own:
// EWMH's check window, which points at itself.
xcb_window_t checkWindow(xcb_connection_t *connection, xcb_window_t root, xcb_atom_t check)
{
    auto windowIn = [&](xcb_window_t id) {
        const std::string value = property(connection, id, check, XCB_ATOM_WINDOW);
        xcb_window_t window = XCB_WINDOW_NONE;
        if (value.size() == sizeof window)
            std::memcpy(&window, value.data(), sizeof window);
        return window;
    };
    const xcb_window_t window = windowIn(root);
    return window != XCB_WINDOW_NONE && windowIn(window) == window ? window
                                                                   : xcb_window_t(XCB_WINDOW_NONE);
}

} // namespace

namespace taskbar {

void keepOff(QWindow *window)
{
    const std::optional<x11::Window> x11Window = x11::windowOf(window);
    if (!x11Window)
        return;
    const auto [application, connection, id] = *x11Window;
    static const char *const names[] = {"_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR",
        "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FOCUSED",
        "_NET_SUPPORTING_WM_CHECK", "_NET_WM_NAME", "UTF8_STRING"};
    const auto [state, skipTaskbar, skipPager, hidden, focused, check, wmName, utf8]
        = x11::atoms(connection, names);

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
    const std::vector<xcb_atom_t> before = atoms;
    // Except those only the window manager sets, which a window withdrawn while minimised can
    // still carry: asked for at the next map, they keep the shown window marked as hidden.
    const xcb_atom_t windowManagers[] = {hidden, focused};
    std::erase_if(atoms, [&windowManagers](xcb_atom_t a) {
        return std::find(std::begin(windowManagers), std::end(windowManagers), a)
            != std::end(windowManagers);
    });
    // Off the taskbar only where that costs the window no place in the window switcher.
    const xcb_window_t named = checkWindow(connection, rootOf(connection, id), check);
    if (named != XCB_WINDOW_NONE
        && switcherKeepsSkippedWindows(property(connection, named, wmName, utf8))) {
        for (xcb_atom_t a : {skipTaskbar, skipPager}) {
            if (a != XCB_ATOM_NONE && std::find(atoms.begin(), atoms.end(), a) == atoms.end())
                atoms.push_back(a);
        }
    }
    if (atoms == before)
        return;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
        std::uint32_t(atoms.size()), atoms.data());
    xcb_flush(connection);
}

} // namespace taskbar
