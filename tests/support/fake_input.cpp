// Keys and clicks for KWin's Wayland session, sent as an input device would send them, through
// KWin's fake-input protocol: X11's test extension reaches nothing there, not even through its
// Xwayland. It reads one command a line and answers "ok" once the compositor has taken it in:
//
//   key CODE...                 presses the keys (evdev codes) together, then releases them in
//                               the reverse order
//   click X Y [BUTTON] [COUNT] [HOLD]   moves the pointer to X,Y and clicks (1 left, 2 middle,
//                               3 right), holding the button down HOLD ms (20 by default)
//
// It runs for the whole session: KWin gives the seat a pointer only while a pointing device
// is there, and a client learns of it some time after; a device that came and went with each
// click would be gone before any window heard of it.
//
// Exits 1 when the compositor does not offer the protocol.
#include "fake-input-client-protocol.h"

#include <wayland-client.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

org_kde_kwin_fake_input *input = nullptr;

void announced(
    void *, wl_registry *registry, uint32_t name, const char *interface, uint32_t version)
{
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
        input = static_cast<org_kde_kwin_fake_input *>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
}

void removed(void *, wl_registry *, uint32_t) { }

const wl_registry_listener registryListener {announced, removed};

constexpr uint32_t pressed = 1;
constexpr uint32_t released = 0;

void key(const std::vector<uint32_t> &codes)
{
    for (uint32_t code : codes)
        org_kde_kwin_fake_input_keyboard_key(input, code, pressed);
    for (auto code = codes.rbegin(); code != codes.rend(); ++code)
        org_kde_kwin_fake_input_keyboard_key(input, *code, released);
}

void click(wl_display *display, int x, int y, int which, int count, int holdMs)
{
    // BTN_LEFT, BTN_MIDDLE and BTN_RIGHT of linux/input-event-codes.h.
    const uint32_t button = which == 2 ? 0x112 : which == 3 ? 0x111 : 0x110;
    org_kde_kwin_fake_input_pointer_motion_absolute(
        input, wl_fixed_from_int(x), wl_fixed_from_int(y));
    wl_display_roundtrip(display);
    for (int i = 0; i < count; ++i) {
        // The compositor times the events as they arrive: a player's pace between them.
        if (i > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(80));
        org_kde_kwin_fake_input_button(input, button, pressed);
        wl_display_roundtrip(display);
        std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
        org_kde_kwin_fake_input_button(input, button, released);
        wl_display_roundtrip(display);
    }
}

} // namespace

int main()
{
    wl_display *display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "fake_input: no Wayland display\n");
        return 1;
    }
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, nullptr);
    wl_display_roundtrip(display);
    if (!input) {
        std::fprintf(stderr, "fake_input: the compositor offers no org_kde_kwin_fake_input 4\n");
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(
        input, "tests", "keys and clicks into the window under test");
    wl_display_roundtrip(display);

    char line[512];
    while (std::fgets(line, sizeof line, stdin)) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "key") {
            std::vector<uint32_t> codes;
            for (uint32_t code; words >> code;)
                codes.push_back(code);
            key(codes);
        } else if (command == "click") {
            int x = 0, y = 0, which = 1, count = 1, holdMs = 20;
            words >> x >> y;
            if (!(words >> which))
                which = 1;
            if (!(words >> count))
                count = 1;
            if (!(words >> holdMs))
                holdMs = 20;
            click(display, x, y, which, count, holdMs);
        } else {
            std::printf("unknown command\n");
            std::fflush(stdout);
            continue;
        }
        if (wl_display_roundtrip(display) < 0)
            return 1;
        std::printf("ok\n");
        std::fflush(stdout);
    }
    org_kde_kwin_fake_input_destroy(input);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return 0;
}
