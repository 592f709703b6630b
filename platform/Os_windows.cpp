#include "platform/Os.h"

#include <chrono>
#include <functional>
#include <thread>

#include <windows.h>

namespace os {

void sleepFor(std::uint32_t milliseconds)
{
    // The C++ sleep, for when the system's own Sleep cannot be found. Sleeping to a deadline on
    // the steady clock, so that an early wake-up only sleeps for what is left.
    const auto deadline
        = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_until(deadline);
}

void silenceAudioLibraries()
{
    // The system's sound service prints nothing of its own.
}

std::string executableDirectory()
{
    // In UTF-8, as the other systems give it; a path longer than MAX_PATH is asked for again.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        if (path.size() >= 32768)
            return {};
        path.resize(path.size() * 2);
    }
    const std::size_t separator = path.find_last_of(L"\\/");
    if (separator == std::wstring::npos)
        return {};
    path.resize(separator == 2 && path[1] == L':' ? 3 : separator); // "C:\" keeps its separator
    const int bytes = WideCharToMultiByte(
        CP_UTF8, 0, path.data(), int(path.size()), nullptr, 0, nullptr, nullptr);
    std::string directory(std::size_t(bytes), '\0');
    WideCharToMultiByte(
        CP_UTF8, 0, path.data(), int(path.size()), directory.data(), bytes, nullptr, nullptr);
    return directory;
}

std::string prepareWindowSystem()
{
    // Windows has one window system, and a program runs on a desktop.
    return {};
}

// On Windows neither the end requests nor the frame need anything of the program:
// - the system asks a program to end with messages that Qt already turns into a close of the
//   window (WM_CLOSE) or the end of the event loop (WM_ENDSESSION), and a windowed program has no
//   console for Ctrl+C;
// - Qt gives a fixed-size window without minimise and maximise boxes exactly those styles.
void onEndRequest(QObject *context, std::function<void()> end)
{
    (void)context;
    (void)end;
}

void keepFrameAsDesigned(QWindow *window)
{
    (void)window;
}

void *openLibrary(const char *name)
{
    // No "insert a disk" box for a library on a drive without a medium: the caller goes on
    // without the library.
    DWORD oldMode = 0;
    const bool modeSet = SetThreadErrorMode(SEM_FAILCRITICALERRORS, &oldMode);
    HMODULE library = LoadLibraryA(name);
    if (modeSet)
        SetThreadErrorMode(oldMode, nullptr);
    return reinterpret_cast<void *>(library);
}

void *findSymbol(void *library, const char *name)
{
    if (!library)
        return nullptr;
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(library), name));
}

} // namespace os
