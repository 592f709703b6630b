// Sets a window's WM_STATE as a window manager does (ICCCM 4.1.3.1: the type is WM_STATE itself,
// which xprop cannot write), for tests that stand in for a window manager.
//
//   wm_state WINDOW STATE      STATE: 0 Withdrawn, 1 Normal, 3 Iconic; WINDOW as xdotool gives it

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: wm_state WINDOW STATE\n");
        return 2;
    }
    const auto window = xcb_window_t(std::strtoul(argv[1], nullptr, 0));
    const auto state = std::uint32_t(std::strtoul(argv[2], nullptr, 0));
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "wm_state: cannot reach the X server\n");
        return 1;
    }
    const char name[] = "WM_STATE";
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(connection,
        xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    if (!atom) {
        std::fprintf(stderr, "wm_state: no atom WM_STATE\n");
        return 1;
    }
    const std::uint32_t value[] = {state, XCB_WINDOW_NONE};
    xcb_generic_error_t *error = xcb_request_check(connection,
        xcb_change_property_checked(connection, XCB_PROP_MODE_REPLACE, window, atom->atom,
            atom->atom, 32, 2, value));
    std::free(atom);
    const bool failed = error != nullptr;
    std::free(error);
    xcb_disconnect(connection);
    if (failed)
        std::fprintf(stderr, "wm_state: cannot set WM_STATE on %s\n", argv[1]);
    return failed ? 1 : 0;
}
