// Writes a line for every change of the X server's keyboard or modifier map that its clients are
// told of (a core MappingNotify), for tests that must know that no window manager took its key
// grabs again meanwhile. It writes "ready" once it is connected, and runs until it is stopped.
//
//   keymap_watch

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>

int main()
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "keymap_watch: cannot reach the X server\n");
        return 1;
    }
    // A round trip: the server knows this client before "ready" is written.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    std::printf("ready\n");
    std::fflush(stdout);
    while (xcb_generic_event_t *event = xcb_wait_for_event(connection)) {
        if ((event->response_type & 0x7f) == XCB_MAPPING_NOTIFY) {
            const auto *mapping = reinterpret_cast<xcb_mapping_notify_event_t *>(event);
            const char *what = mapping->request == XCB_MAPPING_KEYBOARD ? "keyboard"
                : mapping->request == XCB_MAPPING_MODIFIER              ? "modifier"
                                                                        : "pointer";
            std::printf("%s map changed\n", what);
            std::fflush(stdout);
        }
        std::free(event);
    }
    return 0;
}
