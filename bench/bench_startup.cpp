// Start-up as the player sees it, measured from outside the program by an X client: the time from
// posix_spawn until the total's "0" is on the screen, and the program's resident memory at that
// moment, against a bare Qt Widgets window (bare_window.cpp), the two interleaved.
//
//   bench_startup [--name NAME] PROGRAM BARE_WINDOW [RUNS]
//       one warm-up each, then RUNS (41) of each in turn; one line per figure
//   bench_startup [--name NAME] --frames PROGRAM DIRECTORY [SECONDS]
//       grabs the whole window from its map on, for SECONDS (1.5), and writes every picture that
//       differs from the one before as DIRECTORY/frame-NN.ppm, with a line each: when it was
//       seen and how many pixels differ from the last one; then how far the first picture with
//       any content is from the settled window (the closest of the pictures after it)
//
// The client selects SubstructureNotify on the root window before the spawn, so it sees the map
// of the program's top-level window (with no window manager) or of the frame a window manager
// puts it in; the program's window is the one whose _NET_WM_PID is the spawned process, found in
// the mapped window or below it. The window is then read back with GetImage until the total's
// rectangle, less its border, is exactly what it settles to (learnt in the warm-up, where the
// dark strokes of the "0" on a light ground tell that it is there): a "0" in a font that comes
// late does not count. Qt paints the whole window into its back buffer and puts it on the
// screen at once, so the total stands for the whole first frame (--frames shows that it does).
// The pointer is moved to the screen's far corner first, so that no hover look comes into it.

#include "bench/Goals.h"
#include "bench/support/Memory.h"
#include "bench/support/Statistics.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

// The total's rectangle in the window, as both windows lay it out (553 x 290 client area), less
// two pixels all round so that the program's border line never counts as content. The bare
// window's "0" stands at the left of this rectangle, 385 to 390 across.
constexpr int totalLeft = 384 + 2, totalTop = 88 + 2, totalWidth = 153 - 4, totalHeight = 97 - 4;
constexpr int windowWidth = 553, windowHeight = 290;
// A pixel is dark when none of its channels reaches 0x60 and light when all pass 0xd0: a glyph's
// stems are far darker, the white or light grey ground of the total far lighter. Before the first
// paint the window shows what lay under it (black on this server), so dark pixels alone are not
// enough: the ground must be there too.
constexpr unsigned darkLimit = 0x60, lightLimit = 0xd0;
constexpr int darkPixelsNeeded = 12;

template<typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template<typename T>
Reply<T> owned(T *reply)
{
    return Reply<T>(reply, &std::free);
}

struct Display
{
    xcb_connection_t *connection = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t netWmPid = 0;

    bool open()
    {
        int screenNumber = 0;
        connection = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(connection))
            return false;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (int i = 0; i < screenNumber; ++i)
            xcb_screen_next(&it);
        root = it.data->root;
        const char name[] = "_NET_WM_PID";
        auto atom = owned(xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr));
        netWmPid = atom ? atom->atom : 0;
        // Every map of a window on the root (a top-level window, or a window manager's frame).
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
        // The pointer goes to the screen's far corner, away from any window's place: a window
        // placed under it would show a hover look that its first frame cannot have had.
        xcb_screen_t *screen = it.data;
        xcb_warp_pointer(connection, XCB_NONE, root, 0, 0, 0, 0,
            std::int16_t(screen->width_in_pixels - 1), std::int16_t(screen->height_in_pixels - 1));
        roundTrip();
        return netWmPid != 0;
    }

    // Once the reply is in, the server has handled every request before it: the event mask is
    // in force before anything is spawned.
    void roundTrip()
    {
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }

    void drainEvents()
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection))
            std::free(event);
    }

    std::optional<std::uint32_t> pidOf(xcb_window_t window)
    {
        auto reply = owned(xcb_get_property_reply(connection,
            xcb_get_property(connection, 0, window, netWmPid, XCB_ATOM_CARDINAL, 0, 1), nullptr));
        if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
            return std::nullopt;
        return *static_cast<const std::uint32_t *>(xcb_get_property_value(reply.get()));
    }

    // The spawned program's window: the mapped window itself, or a child of the window manager's
    // frame (or of a window inside it).
    std::optional<xcb_window_t> findClient(xcb_window_t mapped, pid_t pid, int depth = 0)
    {
        if (pidOf(mapped) == std::uint32_t(pid))
            return mapped;
        if (depth == 3)
            return std::nullopt;
        auto tree
            = owned(xcb_query_tree_reply(connection, xcb_query_tree(connection, mapped), nullptr));
        if (!tree)
            return std::nullopt;
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            if (auto found = findClient(children[i], pid, depth + 1))
                return found;
        }
        return std::nullopt;
    }

    // Waits for the map that shows the program's window; nothing if none comes within the time.
    std::optional<xcb_window_t> waitForMap(pid_t pid, Clock::time_point deadline)
    {
        while (Clock::now() < deadline) {
            xcb_generic_event_t *event = xcb_poll_for_event(connection);
            if (!event) {
                pollfd fd {xcb_get_file_descriptor(connection), POLLIN, 0};
                ::poll(&fd, 1, 5);
                if (xcb_connection_has_error(connection))
                    return std::nullopt;
                continue;
            }
            std::optional<xcb_window_t> client;
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event);
                if (map->event == root && !map->override_redirect)
                    client = findClient(map->window, pid);
            }
            std::free(event);
            if (client)
                return client;
        }
        return std::nullopt;
    }

    // The window's pixels as on the screen, 32 bits each (blue, green, red, unused); empty while
    // the window is not yet viewable.
    std::vector<std::uint32_t> grab(xcb_window_t window, int x, int y, int width, int height)
    {
        xcb_generic_error_t *error = nullptr;
        auto image = owned(xcb_get_image_reply(connection,
            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, std::int16_t(x),
                std::int16_t(y), std::uint16_t(width), std::uint16_t(height), ~0u),
            &error));
        std::free(error);
        if (!image || xcb_get_image_data_length(image.get()) != width * height * 4)
            return {};
        const auto *data = reinterpret_cast<const std::uint32_t *>(xcb_get_image_data(image.get()));
        return std::vector<std::uint32_t>(data, data + width * height);
    }
};

bool isDark(std::uint32_t pixel)
{
    return (pixel & 0xff) < darkLimit && ((pixel >> 8) & 0xff) < darkLimit
        && ((pixel >> 16) & 0xff) < darkLimit;
}

bool isLight(std::uint32_t pixel)
{
    return (pixel & 0xff) > lightLimit && ((pixel >> 8) & 0xff) > lightLimit
        && ((pixel >> 16) & 0xff) > lightLimit;
}

// The "0" on its ground: dark strokes, and a light ground over at least half of the rectangle.
bool showsTotal(const std::vector<std::uint32_t> &pixels)
{
    const auto dark = std::count_if(pixels.begin(), pixels.end(), isDark);
    const auto light = std::count_if(pixels.begin(), pixels.end(), isLight);
    return !pixels.empty() && dark >= darkPixelsNeeded && 2 * light >= std::ssize(pixels);
}

pid_t spawn(const std::string &program)
{
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e)
        env.emplace_back(*e);
    env.emplace_back("QT_LOGGING_RULES=*.debug=false");
    std::vector<char *> envp;
    for (std::string &s : env)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    char *argv[] = {const_cast<char *>(program.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
        return -1;
    return pid;
}

void stop(Display &display, pid_t pid)
{
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    // The server has seen the client go, and its unmap and destruction, before the next spawn.
    display.roundTrip();
    display.drainEvents();
}

struct Sample
{
    double ms = 0;
    double kib = 0;
    double mappedMs = 0; // when the window (or its frame) was mapped
};

// The total's rectangle as it settles: the designed content a timed run waits for.
using Picture = std::vector<std::uint32_t>;

// Spawns the program and waits until its total's rectangle holds `settled` (or, without it, the
// dark strokes of a "0" on a light ground). With `learn`, also waits half a second more and
// keeps the rectangle as it then is in `*learn`.
std::optional<Sample> runOnce(
    Display &display, const std::string &program, const Picture *settled, Picture *learn = nullptr)
{
    display.drainEvents();
    const Clock::time_point start = Clock::now();
    const pid_t pid = spawn(program);
    if (pid < 0)
        return std::nullopt;
    const Clock::time_point deadline = start + std::chrono::seconds(10);
    std::optional<Sample> sample;
    if (const auto window = display.waitForMap(pid, deadline)) {
        const double mappedMs
            = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        while (Clock::now() < deadline) {
            const auto pixels = display.grab(*window, totalLeft, totalTop, totalWidth, totalHeight);
            if (settled ? !pixels.empty() && pixels == *settled : showsTotal(pixels)) {
                const Clock::time_point seen = Clock::now();
                sample = Sample {std::chrono::duration<double, std::milli>(seen - start).count(),
                    double(residentKiB(pid)), mappedMs};
                break;
            }
            // A GetImage of the rectangle takes the server a few microseconds; the pause keeps
            // the polling from crowding out the program's own requests.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (sample && learn) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            *learn = display.grab(*window, totalLeft, totalTop, totalWidth, totalHeight);
        }
    }
    stop(display, pid);
    return sample;
}

std::vector<double> difference(const std::vector<double> &a, const std::vector<double> &b)
{
    std::vector<double> d(a.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        d[i] = a[i] - b[i];
    return d;
}

int measure(Display &display, const std::string &name, const std::string &program,
    const std::string &bare, int runs)
{
    std::vector<double> programMs, programKib, programMap, bareMs, bareKib, bareMap;
    // One warm-up of each fills the page cache and the font caches and shows what each total's
    // rectangle settles to; then the two alternate, each timed until its rectangle is that.
    Picture programTotal, bareTotal;
    if (!runOnce(display, program, nullptr, &programTotal)
        || !runOnce(display, bare, nullptr, &bareTotal) || !showsTotal(programTotal)
        || !showsTotal(bareTotal)) {
        std::fprintf(stderr, "bench_startup: no total settled on the screen\n");
        return 1;
    }
    for (int i = 0; i < runs; ++i) {
        for (const std::string *which : {&program, &bare}) {
            const auto sample
                = runOnce(display, *which, which == &program ? &programTotal : &bareTotal);
            if (!sample) {
                std::fprintf(
                    stderr, "bench_startup: no total on the screen from %s\n", which->c_str());
                return 1;
            }
            (which == &program ? programMs : bareMs).push_back(sample->ms);
            (which == &program ? programKib : bareKib).push_back(sample->kib);
            (which == &program ? programMap : bareMap).push_back(sample->mappedMs);
        }
    }
    const double ms = statistics::quantile(programMs, 0.5),
                 bareMedian = statistics::quantile(bareMs, 0.5);
    const double kib = statistics::quantile(programKib, 0.5),
                 bareKibMedian = statistics::quantile(bareKib, 0.5);
    std::printf("%s time: %.1f ms (%.3f x the bare window's %.1f ms, goal %.2f x; median of %d, "
                "quartiles %.1f to %.1f against %.1f to %.1f)\n",
        name.c_str(), ms, ms / bareMedian, bareMedian, goals::startupRatio, runs,
        statistics::quantile(programMs, 0.25), statistics::quantile(programMs, 0.75),
        statistics::quantile(bareMs, 0.25), statistics::quantile(bareMs, 0.75));
    std::printf("%s memory: %.1f MiB (%.3f x the bare window's %.1f MiB, goal %.2f x; median of "
                "%d)\n",
        name.c_str(), kib / 1024, kib / bareKibMedian, bareKibMedian / 1024,
        goals::startupMemoryRatio, runs);
    // Where the time goes: until the map, and from the map to the pixels.
    std::fprintf(stderr,
        "%s: mapped after %.1f ms (bare %.1f ms), pixels %.1f ms after the map "
        "(bare %.1f ms); medians\n",
        name.c_str(), statistics::quantile(programMap, 0.5), statistics::quantile(bareMap, 0.5),
        statistics::quantile(difference(programMs, programMap), 0.5),
        statistics::quantile(difference(bareMs, bareMap), 0.5));
    return 0;
}

void writePpm(const std::string &path, const std::vector<std::uint32_t> &pixels)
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
};

Difference compare(const std::vector<std::uint32_t> &a, const std::vector<std::uint32_t> &b)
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

int frames(Display &display, const std::string &name, const std::string &program,
    const std::string &directory, double seconds)
{
    // What lies under the window before it is painted: the root's picture at its place.
    auto screen = owned(xcb_get_geometry_reply(
        display.connection, xcb_get_geometry(display.connection, display.root), nullptr));
    const auto before = display.grab(display.root, 0, 0, screen->width, screen->height);
    display.drainEvents();
    const Clock::time_point start = Clock::now();
    const pid_t pid = spawn(program);
    if (pid < 0)
        return 1;
    const auto window = display.waitForMap(pid, start + std::chrono::seconds(10));
    if (!window) {
        stop(display, pid);
        std::fprintf(stderr, "bench_startup: %s mapped no window\n", program.c_str());
        return 1;
    }
    const double mappedMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    struct Frame
    {
        double ms;
        std::vector<std::uint32_t> pixels;
    };
    std::vector<Frame> seen;
    const Clock::time_point end = start
        + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (Clock::now() < end) {
        auto pixels = display.grab(*window, 0, 0, windowWidth, windowHeight);
        if (!pixels.empty() && (seen.empty() || pixels != seen.back().pixels)) {
            seen.push_back({std::chrono::duration<double, std::milli>(Clock::now() - start).count(),
                std::move(pixels)});
        }
    }
    auto place = owned(xcb_translate_coordinates_reply(display.connection,
        xcb_translate_coordinates(display.connection, *window, display.root, 0, 0), nullptr));
    stop(display, pid);
    if (seen.empty() || !place || before.empty()) {
        std::fprintf(stderr, "bench_startup: %s could not be read back\n", program.c_str());
        return 1;
    }

    // A frame has content once it is no longer what lay under the window: not all one colour,
    // and not the root's own picture.
    std::vector<std::uint32_t> under(std::size_t(windowWidth) * windowHeight);
    for (int y = 0; y < windowHeight; ++y) {
        for (int x = 0; x < windowWidth; ++x) {
            const int sx = place->dst_x + x, sy = place->dst_y + y;
            under[std::size_t(y) * windowWidth + std::size_t(x)]
                = sx >= 0 && sy >= 0 && sx < screen->width && sy < screen->height
                ? before[std::size_t(sy) * screen->width + std::size_t(sx)]
                : 0;
        }
    }
    const auto hasContent = [&](const Frame &frame) {
        const std::uint32_t first = frame.pixels.front() & 0xffffff;
        const bool uniform = std::all_of(frame.pixels.begin(), frame.pixels.end(),
            [first](std::uint32_t p) { return (p & 0xffffff) == first; });
        return !uniform && compare(frame.pixels, under).pixels != 0;
    };

    std::printf("mapped after %.1f ms\n", mappedMs);
    mkdir(directory.c_str(), 0755);
    std::optional<std::size_t> firstContent;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        char file[32];
        std::snprintf(file, sizeof file, "/frame-%02zu.ppm", i);
        writePpm(directory + file, seen[i].pixels);
        const bool content = hasContent(seen[i]);
        if (content && !firstContent)
            firstContent = i;
        const Difference d = compare(seen[i].pixels, seen.back().pixels);
        std::printf("frame %02zu at %.1f ms%s: %ld pixels differ from the last frame", i,
            seen[i].ms, content ? "" : " (no content yet)", d.pixels);
        if (d.pixels)
            std::printf(", within x %d..%d, y %d..%d", d.left, d.right, d.top, d.bottom);
        std::printf("\n");
    }
    if (!firstContent) {
        std::fprintf(stderr, "bench_startup: %s showed no content\n", program.c_str());
        return 1;
    }
    // The settled window is any later frame: a caret that blinks alternates between two.
    Difference d = compare(seen[*firstContent].pixels, seen.back().pixels);
    for (std::size_t i = *firstContent + 1; i < seen.size(); ++i) {
        const Difference later = compare(seen[*firstContent].pixels, seen[i].pixels);
        if (later.pixels < d.pixels)
            d = later;
    }
    std::printf("%s, first frame: %ld pixels unlike the settled window (frame %02zu at %.1f ms",
        name.c_str(), d.pixels, *firstContent, seen[*firstContent].ms);
    if (d.pixels)
        std::printf(", within x %d..%d, y %d..%d", d.left, d.right, d.top, d.bottom);
    std::printf(", goal 0)\n");
    return d.pixels == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string name = "startup";
    if (args.size() >= 2 && args[0] == "--name") {
        name = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    const bool framesMode = !args.empty() && args[0] == "--frames";
    if (framesMode)
        args.erase(args.begin());
    if (args.size() < 2) {
        std::fprintf(stderr,
            "usage: bench_startup [--name NAME] PROGRAM BARE_WINDOW [RUNS]\n"
            "       bench_startup [--name NAME] --frames PROGRAM DIRECTORY [SECONDS]\n");
        return 2;
    }
    Display display;
    if (!display.open()) {
        std::fprintf(stderr, "bench_startup: no X display\n");
        return 1;
    }
    if (framesMode)
        return frames(
            display, name, args[0], args[1], args.size() > 2 ? std::atof(args[2].c_str()) : 1.5);
    return measure(
        display, name, args[0], args[1], args.size() > 2 ? std::atoi(args[2].c_str()) : 41);
}
