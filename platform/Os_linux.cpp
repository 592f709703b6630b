#include "platform/Os.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <ctime>

#include <dlfcn.h>
#include <sys/prctl.h>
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
void quietAlsaHandler(const char *, int, const char *, int, const char *, ...) { }
} // namespace

void silenceAudioLibraries()
{
    // libasound prints "ALSA lib ... cannot find card" lines when there is no sound card. SDL
    // opens the same shared object later, so a handler set on it here stays in force.
    using Handler = void (*)(const char *, int, const char *, int, const char *, ...);
    using SetHandler = int (*)(Handler);
    void *alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa)
        return;
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
        set(&quietAlsaHandler);
    // Deliberately not closed: SDL will use the library, and the handler must stay installed.
}

std::string executableDirectory()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    const std::string file(path, std::size_t(length));
    const std::size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash == 0 ? 1 : slash);
}

std::string prepareWindowSystem()
{
    // An explicitly chosen platform (offscreen, say) is left to Qt.
    const auto unset = [](const char *name) {
        const char *value = std::getenv(name);
        return !value || !*value;
    };
    if (unset("QT_QPA_PLATFORM") && unset("DISPLAY") && unset("WAYLAND_DISPLAY"))
        return "no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return {};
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
