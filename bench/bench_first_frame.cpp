// The first frame the player sees of the window, against the window once settled: grabs the
// whole window from its map on, for SECONDS (1.5), and writes every picture that differs from
// the one before as DIRECTORY/frame-NN.ppm, with a line each: when it was seen and how many
// pixels differ from the last one; then how far the first picture with any content is from the
// settled window (the closest of the pictures after it), active or not. Exits 1 unless the two
// are the same.
//
// The settled window is taken twice: with the keyboard focus it has at the end, and once the
// focus is taken from it (DIRECTORY/inactive.ppm). The focus is the X server's to give, or the
// window manager's: with none, the program's request for it is answered after the window's
// first paint about as often as before, and the first frame is then the inactive window, whole.
//
//   bench_first_frame [--name NAME] PROGRAM DIRECTORY [SECONDS]

#include "bench/support/ScreenWatch.h"
#include "window_layout.h" // written by the build from the real window

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

using Clock = ScreenWatch::Clock;
using Picture = std::vector<std::uint32_t>;

using window_layout::windowHeight, window_layout::windowWidth; // the client area

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void writePpm(const std::string &path, const Picture &pixels)
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << windowWidth << ' ' << windowHeight << "\n255\n";
    for (std::uint32_t p : pixels) {
        const char rgb[] = {char((p >> 16) & 0xff), char((p >> 8) & 0xff), char(p & 0xff)};
        out.write(rgb, 3);
    }
}

// How many pixels of one window picture differ from another's, and where.
struct Difference
{
    long pixels = 0;
    int left = windowWidth, top = windowHeight, right = -1, bottom = -1;

    void print() const
    {
        if (pixels)
            std::printf(", within x %d..%d, y %d..%d", left, right, top, bottom);
    }
};

Difference compare(const Picture &a, const Picture &b)
{
    Difference d;
    for (int y = 0; y < windowHeight; ++y) {
        for (int x = 0; x < windowWidth; ++x) {
            const std::size_t at = std::size_t(y) * windowWidth + std::size_t(x);
            if ((a[at] & 0xffffff) != (b[at] & 0xffffff)) {
                ++d.pixels;
                d.left = std::min(d.left, x), d.right = std::max(d.right, x);
                d.top = std::min(d.top, y), d.bottom = std::max(d.bottom, y);
            }
        }
    }
    return d;
}

struct Frame
{
    double ms;
    Picture pixels;
};

// What was on the screen from the program's start on.
struct Capture
{
    double mappedMs = 0;
    std::vector<Frame> seen; // each picture of the window that differs from the one before
    Picture inactive; // the settled window once the keyboard focus was taken from it
    Picture under; // what lay under the window before it was painted, at its place
};

// The root's picture at the window's place, cut to the window's size.
Picture underWindow(const Picture &root, int rootWidth, int rootHeight, int left, int top)
{
    Picture under(std::size_t(windowWidth) * windowHeight);
    for (int y = 0; y < windowHeight; ++y) {
        for (int x = 0; x < windowWidth; ++x) {
            const int sx = left + x, sy = top + y;
            under[std::size_t(y) * windowWidth + std::size_t(x)]
                = sx >= 0 && sy >= 0 && sx < rootWidth && sy < rootHeight
                ? root[std::size_t(sy) * std::size_t(rootWidth) + std::size_t(sx)]
                : 0;
        }
    }
    return under;
}

// Spawns the program and grabs its window from the map on until `seconds` have passed.
std::optional<Capture> capture(ScreenWatch &watch, const std::string &program, double seconds)
{
    auto screen = ScreenWatch::owned(xcb_get_geometry_reply(
        watch.connection, xcb_get_geometry(watch.connection, watch.root), nullptr));
    const Picture root = watch.grab(watch.root, 0, 0, screen->width, screen->height);
    watch.drainEvents();
    const Clock::time_point start = Clock::now();
    const pid_t pid = watch.spawn(program);
    if (pid < 0)
        return std::nullopt;
    const auto window = watch.waitForMap(pid, start + std::chrono::seconds(10));
    if (!window) {
        watch.stop(pid);
        std::fprintf(stderr, "bench_first_frame: %s mapped no window\n", program.c_str());
        return std::nullopt;
    }
    Capture result;
    result.mappedMs = msSince(start);
    const Clock::time_point end = start
        + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (Clock::now() < end) {
        Picture pixels = watch.grab(*window, 0, 0, windowWidth, windowHeight);
        if (!pixels.empty() && (result.seen.empty() || pixels != result.seen.back().pixels))
            result.seen.push_back({msSince(start), std::move(pixels)});
    }
    auto place = ScreenWatch::owned(xcb_translate_coordinates_reply(watch.connection,
        xcb_translate_coordinates(watch.connection, *window, watch.root, 0, 0), nullptr));
    // The focus to no window, and the window given the time to draw itself without it.
    xcb_set_input_focus(watch.connection, XCB_INPUT_FOCUS_NONE, XCB_NONE, XCB_CURRENT_TIME);
    watch.roundTrip();
    const Clock::time_point inactiveEnd = Clock::now() + std::chrono::milliseconds(500);
    while (Clock::now() < inactiveEnd)
        result.inactive = watch.grab(*window, 0, 0, windowWidth, windowHeight);
    watch.stop(pid);
    if (result.seen.empty() || result.inactive.empty() || !place || root.empty()) {
        std::fprintf(stderr, "bench_first_frame: %s could not be read back\n", program.c_str());
        return std::nullopt;
    }
    result.under = underWindow(root, screen->width, screen->height, place->dst_x, place->dst_y);
    return result;
}

// A frame has content once it is no longer what lay under the window: not all one colour, and
// not the root's own picture.
bool hasContent(const Frame &frame, const Picture &under)
{
    const std::uint32_t first = frame.pixels.front() & 0xffffff;
    const bool uniform = std::all_of(frame.pixels.begin(), frame.pixels.end(),
        [first](std::uint32_t p) { return (p & 0xffffff) == first; });
    return !uniform && compare(frame.pixels, under).pixels != 0;
}

// Writes each frame and its line; returns the first with content.
std::optional<std::size_t> writeFrames(const Capture &capture, const std::string &directory)
{
    mkdir(directory.c_str(), 0755);
    std::optional<std::size_t> firstContent;
    for (std::size_t i = 0; i < capture.seen.size(); ++i) {
        const Frame &frame = capture.seen[i];
        char file[32];
        std::snprintf(file, sizeof file, "/frame-%02zu.ppm", i);
        writePpm(directory + file, frame.pixels);
        const bool content = hasContent(frame, capture.under);
        if (content && !firstContent)
            firstContent = i;
        const Difference d = compare(frame.pixels, capture.seen.back().pixels);
        std::printf("frame %02zu at %.1f ms%s: %ld pixels differ from the last frame", i, frame.ms,
            content ? "" : " (no content yet)", d.pixels);
        d.print();
        std::printf("\n");
    }
    return firstContent;
}

// The first frame with content against the settled window, which is any later frame (a caret
// that blinks alternates between two) or the window without the focus.
Difference fromSettled(const Capture &capture, std::size_t first, bool *inactive)
{
    const std::vector<Frame> &seen = capture.seen;
    Difference d = compare(seen[first].pixels, capture.inactive);
    *inactive = true;
    for (std::size_t i = first + 1; i < seen.size(); ++i) {
        const Difference later = compare(seen[first].pixels, seen[i].pixels);
        if (later.pixels < d.pixels) {
            d = later;
            *inactive = false;
        }
    }
    return d;
}

} // namespace

int main(int argc, char **argv)
{
    const WatchArguments arguments(argc, argv);
    const std::vector<std::string> &args = arguments.rest;
    if (args.size() < 2) {
        std::fprintf(
            stderr, "usage: bench_first_frame [--name NAME] PROGRAM DIRECTORY [SECONDS]\n");
        return 2;
    }
    ScreenWatch watch;
    if (!watch.open()) {
        std::fprintf(stderr, "bench_first_frame: no X display\n");
        return 1;
    }
    const double seconds = args.size() > 2 ? std::atof(args[2].c_str()) : 1.5;
    const std::optional<Capture> captured = capture(watch, args[0], seconds);
    if (!captured)
        return 1;
    std::printf("mapped after %.1f ms\n", captured->mappedMs);
    const std::optional<std::size_t> first = writeFrames(*captured, args[1]);
    if (!first) {
        std::fprintf(stderr, "bench_first_frame: %s showed no content\n", args[0].c_str());
        return 1;
    }
    writePpm(args[1] + "/inactive.ppm", captured->inactive);
    bool inactive = false;
    const Difference d = fromSettled(*captured, *first, &inactive);
    std::printf("%s, first frame: %ld pixels unlike the settled window%s (frame %02zu at %.1f ms",
        arguments.name.c_str(), d.pixels, inactive ? " without the focus" : "", *first,
        captured->seen[*first].ms);
    d.print();
    std::printf(", goal 0)\n");
    return d.pixels == 0 ? 0 : 1;
}
