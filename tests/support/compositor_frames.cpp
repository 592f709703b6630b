// What an X compositor shows of a new window, from its start on: starts PROGRAM and reads the
// screen (the root window, where the compositor's pictures land) as fast as the server answers,
// for SECONDS, within the window's client area at X,Y (WIDTH x HEIGHT) and the TOP rows of its
// frame above it. For each picture that differs from the one before it prints one line:
//
//   MS FRAME CLIENT UNSETTLED
//
// MS: when it was read, in milliseconds from the start; FRAME and CLIENT: how many pixels of the
// frame's rows and of the client area differ from what was there before the start; UNSETTLED:
// how many of the client area differ from the last picture, outside the rectangle IGNORE
// (x,y,width,height within the client area: the text cursor's field, which blinks and shows the
// focus). Exits 1 when the screen cannot be read, 3 when no compositing manager holds the
// screen.
//
//   compositor_frames PROGRAM SECONDS X Y WIDTH HEIGHT TOP IGNORE
#include "ShownPictures.h"

#include <xcb/xcb.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;
using shown::Picture, shown::Seen;

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 9) {
        std::fprintf(
            stderr, "usage: compositor_frames PROGRAM SECONDS X Y WIDTH HEIGHT TOP IGNORE\n");
        return 2;
    }
    const double seconds = std::atof(argv[2]);
    const int x = std::atoi(argv[3]), y = std::atoi(argv[4]);
    const int width = std::atoi(argv[5]), height = std::atoi(argv[6]), top = std::atoi(argv[7]);
    int ignoreX = 0, ignoreY = 0, ignoreWidth = 0, ignoreHeight = 0;
    if (std::sscanf(argv[8], "%d,%d,%d,%d", &ignoreX, &ignoreY, &ignoreWidth, &ignoreHeight) != 4)
        return 2;
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "compositor_frames: no X server\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // A compositing manager holds this selection (the display's first screen, the tests' only).
    const char *const selection = "_NET_WM_CM_S0";
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(connection,
        xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(selection)), selection), nullptr);
    xcb_get_selection_owner_reply_t *owner = atom
        ? xcb_get_selection_owner_reply(
            connection, xcb_get_selection_owner(connection, atom->atom), nullptr)
        : nullptr;
    const bool composited = owner && owner->owner != XCB_WINDOW_NONE;
    std::free(atom);
    std::free(owner);
    if (!composited) {
        std::fprintf(stderr, "compositor_frames: no compositing manager holds the screen\n");
        return 3;
    }
    const int rows = height + top;
    const std::size_t count = std::size_t(width) * std::size_t(rows);
    const auto grab = [&](Picture &into) {
        xcb_get_image_reply_t *reply = xcb_get_image_reply(connection,
            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root, std::int16_t(x),
                std::int16_t(y - top), std::uint16_t(width), std::uint16_t(rows), ~0u),
            nullptr);
        const bool whole = reply && xcb_get_image_data_length(reply) == int(count * 4);
        if (whole) {
            into.resize(count);
            std::memcpy(into.data(), xcb_get_image_data(reply), count * 4);
            for (std::uint32_t &pixel : into)
                pixel &= 0xffffff;
        }
        std::free(reply);
        return whole;
    };

    Picture before;
    if (!grab(before)) {
        std::fprintf(stderr, "compositor_frames: the screen cannot be read there\n");
        return 1;
    }
    pid_t pid = 0;
    const Clock::time_point start = Clock::now();
    if (posix_spawn(&pid, argv[1], nullptr, nullptr, argv + 1, environ) != 0) {
        std::fprintf(stderr, "compositor_frames: %s does not start\n", argv[1]);
        return 1;
    }
    // Only the first of argv's words is the program's: it starts with no arguments.
    std::vector<Seen> seen;
    for (;;) {
        Picture now;
        if (!grab(now))
            break;
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (seen.empty() || now != seen.back().pixels)
            seen.push_back({ms, std::move(now)});
        if (ms > seconds * 1000)
            break;
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    xcb_disconnect(connection);
    if (seen.empty())
        return 1;

    shown::print({width, height, top, ignoreX, ignoreY, ignoreWidth, ignoreHeight}, before, seen);
    return 0;
}
