#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

/// The command line of a benchmark that watches the screen: `[--name NAME] ARGUMENT...`, the
/// name starting each line it prints ("startup" when not given).
struct WatchArguments
{
    std::string name = "startup";
    std::vector<std::string> rest;

    WatchArguments(int argc, char **argv);
};

/// An X client of the benchmark's own that watches a program's window come onto the screen: it
/// selects SubstructureNotify on the root window before the program is spawned, so it sees the
/// map of the program's top-level window (with no window manager) or of the frame a window
/// manager puts it in; the program's window is the one whose _NET_WM_PID is the spawned
/// process, found in the mapped window or below it.
class ScreenWatch
{
public:
    using Clock = std::chrono::steady_clock;

    template<typename T>
    using Reply = std::unique_ptr<T, decltype(&std::free)>;

    /// Takes ownership of a reply of xcb, which is freed with free().
    template<typename T>
    static Reply<T> owned(T *reply)
    {
        return Reply<T>(reply, &std::free);
    }

    /// Connects to DISPLAY and moves the pointer out of the way; false when there is no server.
    bool open();

    /// Once the reply is in, the server has handled every request before it.
    void roundTrip();
    /// Drops the events that came in so far.
    void drainEvents();

    /// Starts `program` with the environment of this process, Qt's debug output off; -1 when it
    /// cannot be started.
    pid_t spawn(const std::string &program);
    /// Ends the program and waits until the server has seen its window go.
    void stop(pid_t pid);

    /// Waits for the map that shows the program's window; nothing if none comes by `deadline`.
    std::optional<xcb_window_t> waitForMap(pid_t pid, Clock::time_point deadline);

    /// The window's pixels as on the screen, 32 bits each (blue, green, red, unused); empty
    /// while the window is not yet viewable.
    std::vector<std::uint32_t> grab(xcb_window_t window, int x, int y, int width, int height);

    xcb_connection_t *connection = nullptr;
    xcb_window_t root = 0;

private:
    std::optional<std::uint32_t> pidOf(xcb_window_t window);
    std::optional<xcb_window_t> findClient(xcb_window_t mapped, pid_t pid, int depth = 0);

    xcb_atom_t m_netWmPid = 0;
};
