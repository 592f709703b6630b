#include "platform/Taskbar.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <QWindow>

#include <windows.h>

namespace taskbar {

namespace {
// Windows gives a taskbar button to every visible top-level window that has no owner and is not
// a tool window. An owner that is never shown keeps the window a normal one, with its own title
// bar, close box and icon, but off the taskbar, as classic programs did.
constexpr wchar_t keepOffProperty[] = L"QuellmarkDice.KeepOffTaskbar";

HWND hiddenOwner()
{
    // Lives as long as the program: destroying an owner destroys the windows it owns.
    static const HWND owner = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr,
        nullptr, GetModuleHandleW(nullptr), nullptr);
    return owner;
}

// Qt sets a window's owner to its transient parent (none here) each time it shows the window,
// just before showing it; so the owner is set again as the window is about to become visible,
// when the taskbar has not yet seen it.
class OwnerKeeper : public QAbstractNativeEventFilter
{
public:
    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (type != "windows_generic_MSG")
            return false;
        const auto *msg = static_cast<const MSG *>(message);
        if (msg->message == WM_SHOWWINDOW && msg->wParam && GetPropW(msg->hwnd, keepOffProperty))
            SetWindowLongPtrW(msg->hwnd, GWLP_HWNDPARENT, LONG_PTR(hiddenOwner()));
        return false;
    }
};
} // namespace

void keepOff(QWindow *window)
{
    if (!qGuiApp || !window || QGuiApplication::platformName() != u"windows")
        return;
    static OwnerKeeper keeper;
    static const bool installed = (qGuiApp->installNativeEventFilter(&keeper), true);
    (void)installed;
    // A property of the window itself: it goes when the window is destroyed.
    SetPropW(HWND(window->winId()), keepOffProperty, HANDLE(1));
}

} // namespace taskbar
