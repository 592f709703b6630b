// Start-up as the player sees it, measured from outside the program by an X client: the time from
// posix_spawn until the total's "0" is on the screen, and the program's resident memory at that
// moment, against a bare Qt Widgets window (bare_window.cpp), the two interleaved.
//
//   bench_startup [--name NAME] [--desktop | --compositor] PROGRAM BARE_WINDOW [RUNS]
//       one warm-up each, then RUNS (41) of each in turn; one line per figure; --desktop: in
//       the session of a desktop (GNOME, KWin), against that goal; --compositor: the same
//       under an X compositing manager, the total read from the root window at the window's
//       place, which is the picture the compositor shows (not the window's own contents),
//       against the goal at the compositor
//
// The window is found as ScreenWatch finds it, then read back with GetImage until the total's
// rectangle, less its border, is exactly what it settles to (learnt in the warm-up, where the
// dark strokes of the "0" on a light ground tell that it is there): a "0" in a font that comes
// late does not count. Qt paints the whole window into its back buffer and puts it on the
// screen at once, so the total stands for the whole first frame (bench_first_frame shows that
// it does). The pointer is moved to the screen's far corner first, so that no hover look comes
// into it.

#include "bench/Goals.h"
#include "bench/support/Memory.h"
#include "bench/support/ScreenWatch.h"
#include "bench/support/Statistics.h"
#include "window_layout.h" // written by the build from the real window

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = ScreenWatch::Clock;

// The total's rectangle in the window, as both windows lay it out, less two pixels all round so
// that the program's border line never counts as content. The bare window's "0" stands at the
// left of this rectangle.
constexpr int totalLeft = window_layout::ResultLeft + 2, totalTop = window_layout::ResultTop + 2,
              totalWidth = window_layout::ResultWidth - 4,
              totalHeight = window_layout::ResultHeight - 4;
// A pixel is dark when none of its channels reaches 0x60 and light when all pass 0xd0: a glyph's
// stems are far darker, the white or light grey ground of the total far lighter. Before the first
// paint the window shows what lay under it (black on this server), so dark pixels alone are not
// enough: the ground must be there too.
constexpr unsigned darkLimit = 0x60, lightLimit = 0xd0;
constexpr int darkPixelsNeeded = 12;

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
// Where the total is read: from the window, or from the screen at the window's place.
bool fromScreen = false;

std::optional<Sample> runOnce(ScreenWatch &watch, const std::string &program,
    const Picture *settled, Picture *learn = nullptr)
{
    watch.drainEvents();
    const Clock::time_point start = Clock::now();
    const pid_t pid = watch.spawn(program);
    if (pid < 0)
        return std::nullopt;
    const Clock::time_point deadline = start + std::chrono::seconds(10);
    std::optional<Sample> sample;
    if (const auto window = watch.waitForMap(pid, deadline)) {
        const double mappedMs
            = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        // On the screen, the window's place is asked anew each time: the window manager may
        // move the window after its map.
        xcb_window_t source = *window;
        int left = totalLeft, top = totalTop;
        const auto findPlace = [&] {
            if (!fromScreen)
                return;
            auto place = ScreenWatch::owned(xcb_translate_coordinates_reply(watch.connection,
                xcb_translate_coordinates(watch.connection, *window, watch.root, 0, 0), nullptr));
            source = watch.root;
            left = totalLeft + (place ? place->dst_x : 0);
            top = totalTop + (place ? place->dst_y : 0);
        };
        while (Clock::now() < deadline) {
            findPlace();
            const auto pixels = watch.grab(source, left, top, totalWidth, totalHeight);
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
            findPlace();
            *learn = watch.grab(source, left, top, totalWidth, totalHeight);
        }
    }
    watch.stop(pid);
    return sample;
}

std::vector<double> difference(const std::vector<double> &a, const std::vector<double> &b)
{
    std::vector<double> d(a.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        d[i] = a[i] - b[i];
    return d;
}

int measure(ScreenWatch &watch, const std::string &name, const std::string &program,
    const std::string &bare, int runs, double goal)
{
    std::vector<double> programMs, programKib, programMap, bareMs, bareKib, bareMap;
    // One warm-up of each fills the page cache and the font caches and shows what each total's
    // rectangle settles to; then the two alternate, each timed until its rectangle is that.
    Picture programTotal, bareTotal;
    if (!runOnce(watch, program, nullptr, &programTotal)
        || !runOnce(watch, bare, nullptr, &bareTotal) || !showsTotal(programTotal)
        || !showsTotal(bareTotal)) {
        std::fprintf(stderr, "bench_startup: no total settled on the screen\n");
        return 1;
    }
    for (int i = 0; i < runs; ++i) {
        for (const std::string *which : {&program, &bare}) {
            const auto sample
                = runOnce(watch, *which, which == &program ? &programTotal : &bareTotal);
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
    const double ms = statistics::median(programMs), bareMedian = statistics::median(bareMs);
    const double kib = statistics::median(programKib), bareKibMedian = statistics::median(bareKib);
    std::printf("%s time: %.1f ms (%.3f x the bare window's %.1f ms, goal %.2f x; median of %d, "
                "quartiles %.1f to %.1f against %.1f to %.1f)\n",
        name.c_str(), ms, ms / bareMedian, bareMedian, goal, runs,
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
        name.c_str(), statistics::median(programMap), statistics::median(bareMap),
        statistics::median(difference(programMs, programMap)),
        statistics::median(difference(bareMs, bareMap)));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    WatchArguments arguments(argc, argv);
    std::vector<std::string> &args = arguments.rest;
    double goal = goals::startupRatio;
    if (!args.empty() && args[0] == "--desktop") {
        goal = goals::desktopStartupRatio;
        args.erase(args.begin());
    } else if (!args.empty() && args[0] == "--compositor") {
        goal = goals::compositorStartupRatio;
        fromScreen = true;
        args.erase(args.begin());
    }
    if (args.size() < 2) {
        std::fprintf(stderr,
            "usage: bench_startup [--name NAME] [--desktop | --compositor] PROGRAM "
            "BARE_WINDOW [RUNS]\n");
        return 2;
    }
    ScreenWatch watch;
    if (!watch.open()) {
        std::fprintf(stderr, "bench_startup: no X display\n");
        return 1;
    }
    return measure(watch, arguments.name, args[0], args[1],
        args.size() > 2 ? std::atoi(args[2].c_str()) : 41, goal);
}
