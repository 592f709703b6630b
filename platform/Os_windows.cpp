#include "platform/Os.h"

#include <QGuiApplication>
#include <QImage>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include <windows.h>

namespace os {

void sleepFor(std::uint32_t milliseconds)
{
    // The C++ sleep, to a deadline on the steady clock, so that an early wake-up only sleeps for
    // what is left. A roll's pause is Module1's Sleep, the system's own with a finer timer.
    const auto deadline
        = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_until(deadline);
}

std::string prepareWindowSystem()
{
    // Windows has one window system, and a program runs on a desktop.
    return {};
}

// The system asks a program to end with messages that Qt already turns into a close of the window
// (WM_CLOSE) or the end of the event loop (WM_ENDSESSION), and a windowed program has no console
// for Ctrl+C: nothing to add.
void onEndRequest(QObject *context, std::function<void()> end)
{
    (void)context;
    (void)end;
}

namespace {
// The window has a thin fixed border with its title, its icon and its close box, and a system
// menu of Move and Close. Qt draws a fixed-size window with a sizing border and offers to size
// and maximise it, so that the shell's snapping and the keyboard's maximise would resize it: Qt
// is told the window is a fixed-size dialog with a system menu (WS_DLGFRAME instead of
// WS_THICKFRAME, and no WS_EX_DLGMODALFRAME, which would hide the icon), and a window procedure
// of ours, ahead of Qt's, keeps the rest, whatever Qt or another program does to the window
// later. Qt's native event filters miss some of these messages when they are sent rather than
// posted (WM_SYSCOMMAND among them), hence a procedure of the window's own.
constexpr wchar_t qtProcedureProperty[] = L"QuellmarkDice.QtWindowProcedure";
constexpr LONG_PTR sizingStyles = WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr Qt::WindowFlags fixedFrameFlags
    = Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint;

void trimSystemMenu(HWND window)
{
    // Windows builds the menu with every command and greys those the styles rule out (Wine adds
    // one of its own); the window offers only what it can do: Move, a separator, Close.
    HMENU menu = GetSystemMenu(window, FALSE);
    if (!menu)
        return;
    bool separatorWanted = false;
    for (int i = GetMenuItemCount(menu) - 1; i >= 0; --i) {
        const UINT id = GetMenuItemID(menu, i);
        const bool separator = GetMenuState(menu, UINT(i), MF_BYPOSITION) & MF_SEPARATOR;
        if (separator && separatorWanted)
            separatorWanted = false;
        else if (id == SC_CLOSE)
            separatorWanted = true;
        else if (id != SC_MOVE)
            DeleteMenu(menu, UINT(i), MF_BYPOSITION);
    }
}

// The window's own limits, as Qt gives them to Windows (its fixed size and frame at the window's
// present DPI).
MINMAXINFO trackingLimits(HWND window)
{
    MINMAXINFO limits {};
    limits.ptMaxTrackSize = {GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
    SendMessageW(window, WM_GETMINMAXINFO, 0, LPARAM(&limits));
    return limits;
}

LRESULT CALLBACK keepFixedFrame(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto qtProcedure = reinterpret_cast<WNDPROC>(GetPropW(window, qtProcedureProperty));
    switch (message) {
    case WM_STYLECHANGING:
        // Whoever sets the styles (Qt as it changes the window's state, or another program),
        // the sizing border and the two boxes stay off.
        if (wParam == WPARAM(GWL_STYLE))
            reinterpret_cast<STYLESTRUCT *>(lParam)->styleNew &= ~DWORD(sizingStyles);
        break;
    case WM_INITMENUPOPUP:
        if (HIWORD(lParam)) // the system menu, about to open
            trimSystemMenu(window);
        break;
    case WM_SYSCOMMAND:
        // The menu no longer has these, but the shell, the window manager under Wine and other
        // programs send them all the same.
        switch (wParam & 0xFFF0) {
        case SC_SIZE:
        case SC_MAXIMIZE:
        case SC_MINIMIZE:
            return 0;
        }
        break;
    case WM_WINDOWPOSCHANGING: {
        // Windows holds a window with a sizing border to its limits itself, but no other window:
        // a size request (snapping, another program's SetWindowPos) gets the window's own size,
        // and a maximise (ShowWindow) leaves it where it is, until Qt hears of the state and
        // restores it. A minimised window keeps the size Windows gives it, as Windows does.
        auto *position = reinterpret_cast<WINDOWPOS *>(lParam);
        if (IsZoomed(window))
            position->flags |= SWP_NOMOVE;
        if (!(position->flags & SWP_NOSIZE) && !IsIconic(window)) {
            const MINMAXINFO limits = trackingLimits(window);
            position->cx = std::clamp(
                position->cx, int(limits.ptMinTrackSize.x), int(limits.ptMaxTrackSize.x));
            position->cy = std::clamp(
                position->cy, int(limits.ptMinTrackSize.y), int(limits.ptMaxTrackSize.y));
        }
        break;
    }
    case WM_NCDESTROY:
        SetWindowLongPtrW(window, GWLP_WNDPROC, LONG_PTR(qtProcedure));
        RemovePropW(window, qtProcedureProperty);
        break;
    }
    return CallWindowProcW(qtProcedure, window, message, wParam, lParam);
}
} // namespace

void showDrawnAtMap(QWindow *, const std::function<QImage()> &)
{
    // The picture becomes an X window's background; nothing of the kind is done on Windows.
}

void keepFrameAsDesigned(QWindow *window)
{
    if (!qGuiApp || !window || QGuiApplication::platformName() != u"windows")
        return;
    const auto hwnd = HWND(window->winId());
    if (!GetPropW(hwnd, qtProcedureProperty)) {
        const LONG_PTR qtProcedure = GetWindowLongPtrW(hwnd, GWLP_WNDPROC);
        SetPropW(hwnd, qtProcedureProperty, HANDLE(qtProcedure));
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, LONG_PTR(&keepFixedFrame));
    }
    if ((window->flags() & fixedFrameFlags) != fixedFrameFlags) {
        // The thin frame leaves more of the window to the client area: Qt's new styles keep the
        // window's outer size, so the window shrinks by what its client area gained.
        RECT before {};
        RECT outer {};
        GetClientRect(hwnd, &before);
        GetWindowRect(hwnd, &outer);
        window->setFlags(window->flags() | fixedFrameFlags);
        RECT after {};
        GetClientRect(hwnd, &after);
        const int width = outer.right - outer.left - (after.right - before.right);
        const int height = outer.bottom - outer.top - (after.bottom - before.bottom);
        SetWindowPos(hwnd, nullptr, 0, 0, width, height,
            SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    }
    trimSystemMenu(hwnd);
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
