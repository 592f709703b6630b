#include "platform/Os.h"

#include "platform/X11_linux.h"

#include <QSocketNotifier>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace os {

void sleepFor(std::uint32_t milliseconds)
{
    // The kernel may defer a wake-up by the thread's timer slack (50 us by default); the frames'
    // cadence wants the pause to end on time, so ask for the least.
    thread_local const bool slackSet = prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL) == 0;
    (void)slackSet;

    timespec deadline {};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += milliseconds / 1000;
    deadline.tv_nsec += long(milliseconds % 1000) * 1'000'000L;
    if (deadline.tv_nsec >= 1'000'000'000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1'000'000'000L;
    }
    // An absolute deadline: a signal in the middle does not stretch the pause when resumed.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) { }
}

namespace {

std::string environment(const char *name)
{
    const char *value = std::getenv(name);
    return value ? value : "";
}

bool startsWith(const std::string &text, const char *prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// The compositor's socket, as libwayland-client finds it: WAYLAND_DISPLAY (default
// "wayland-0") under XDG_RUNTIME_DIR, or an absolute path.
bool waylandReachable(const std::string &name)
{
    const std::string socketName = name.empty() ? "wayland-0" : name;
    const std::string path = socketName.front() == '/'
        ? socketName
        : environment("XDG_RUNTIME_DIR") + "/" + socketName;
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool reachable
        = connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    close(fd);
    return reachable;
}

} // namespace

std::string prepareWindowSystem()
{
    std::string platform = environment("QT_QPA_PLATFORM");
    const std::string display = environment("DISPLAY");
    const std::string wayland = environment("WAYLAND_DISPLAY");
    if (platform.empty()) {
        if (display.empty() && wayland.empty())
            return "no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        // Where both are set (XWayland, as GNOME and KDE run it), X11 is taken: its window
        // managers draw the frame, keep the window out of the taskbar and offer no maximise for
        // a fixed-size window. Qt's own title bar on Wayland always has minimise and maximise
        // boxes, and maximising a fixed-size window there ends the connection.
        platform = display.empty() ? "wayland" : "xcb";
        setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
    }
    // Qt aborts with a page about plugins when the display cannot be reached; a player deserves
    // one line that names it. Other platforms (offscreen, say) are left to Qt.
    if (startsWith(platform, "xcb") && !x11::reachable(display))
        return "cannot reach the X display \"" + display + "\" (DISPLAY)";
    if (startsWith(platform, "wayland") && !waylandReachable(wayland))
        return "cannot reach the Wayland display \"" + (wayland.empty() ? "wayland-0" : wayland)
            + "\" (WAYLAND_DISPLAY)";
    return {};
}

namespace {
int endRequestPipe[2] = {-1, -1};

void requestEnd(int)
{
    // Only what is safe in a signal handler: one byte into the pipe the event loop watches.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(endRequestPipe[1], &byte, 1);
    errno = saved;
}
} // namespace

void onEndRequest(QObject *context, std::function<void()> end)
{
    if (endRequestPipe[0] < 0 && pipe2(endRequestPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto *notifier = new QSocketNotifier(endRequestPipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [end] {
        char bytes[64];
        while (read(endRequestPipe[0], bytes, sizeof bytes) > 0) { }
        end();
    });
    // A signal that arrives while the cue plays or a frame pauses is answered at the roll's next
    // event pump; the pause and the cue resume where they were.
    struct sigaction action
    {
    };
    action.sa_handler = &requestEnd;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}

void keepFrameAsDesigned(QWindow *window)
{
    x11::keepFrameAsDesigned(window);
}

void showDrawnAtMap(QWindow *window, const std::function<QImage()> &draw)
{
    x11::showDrawnAtMap(window, draw);
}

void *openLibrary(const char *name)
{
    return dlopen(name, RTLD_NOW | RTLD_LOCAL);
}

void *findSymbol(void *library, const char *name)
{
    return library ? dlsym(library, name) : nullptr;
}

} // namespace os
