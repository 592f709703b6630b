#include "platform/X11_linux.h"

#include <QWindow>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include <dlfcn.h>

namespace x11 {

bool reachable(const std::string &display)
{
    xcb_connection_t *connection = xcb_connect(display.c_str(), nullptr);
    const bool ok = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return ok;
}

} // namespace x11

namespace {

// The launcher's startup notification id. Read while the program's globals are set up, before
// main() can create the application, whose X11 plugin takes it out of the environment; so no
// call has to come first for the window to be named in it.
const std::string startupId = [] {
    const char *value = std::getenv("DESKTOP_STARTUP_ID");
    return std::string(value ? value : "");
}();

// _MOTIF_WM_HINTS, as Motif's MwmUtil.h defines it.
enum : std::uint32_t {
    mwmHintsFunctions = 1u << 0,
    mwmHintsDecorations = 1u << 1,
    mwmFunctionMove = 1u << 2,
    mwmFunctionClose = 1u << 5,
    mwmDecorationBorder = 1u << 1,
    mwmDecorationTitle = 1u << 3,
    mwmDecorationMenu = 1u << 4,
};

struct LibraryCloser
{
    void operator()(void *library) const { dlclose(library); }
};

// COMPOUND_TEXT is Xlib's to write. Qt's X11 plugin has loaded Xlib already; looking it up
// instead of linking it keeps it off the start of every other platform.
void setCompoundTextName(
    Display *display, xcb_connection_t *connection, xcb_window_t id, const QString &title)
{
    if (!display)
        return;
    // Closed on every way out: opening a loaded library counts one more user of it.
    const std::unique_ptr<void, LibraryCloser> xlib(
        dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD));
    if (!xlib)
        return;
    using ToProperty = int (*)(Display *, char **, int, XICCEncodingStyle, XTextProperty *);
    using Free = int (*)(void *);
    auto toProperty
        = reinterpret_cast<ToProperty>(dlsym(xlib.get(), "Xutf8TextListToTextProperty"));
    auto free = reinterpret_cast<Free>(dlsym(xlib.get(), "XFree"));
    if (!toProperty || !free)
        return;
    QByteArray utf8 = title.toUtf8();
    char *list[] = {utf8.data()};
    XTextProperty name {};
    if (toProperty(display, list, 1, XCompoundTextStyle, &name) >= Success) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME,
            xcb_atom_t(name.encoding), std::uint8_t(name.format), std::uint32_t(name.nitems),
            name.value);
        free(name.value);
    }
}

} // namespace

namespace x11 {

void keepFrameAsDesigned(QWindow *window)
{
    const std::optional<x11::Window> x11Window = x11::windowOf(window);
    if (!x11Window)
        return;
    const auto [application, connection, id] = *x11Window;
    static const char *const names[] = {"_NET_STARTUP_ID", "UTF8_STRING", "_MOTIF_WM_HINTS"};
    const auto [startupIdAtom, utf8, motifHints] = x11::atoms(connection, names);

    // The launch that started us: window managers take its time to decide whether the new
    // window may have the focus (Qt sends the launcher its end but does not name the window).
    if (!startupId.empty()) {
        if (startupIdAtom != XCB_ATOM_NONE && utf8 != XCB_ATOM_NONE) {
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, startupIdAtom, utf8, 8,
                std::uint32_t(startupId.size()), startupId.data());
        }
    }

    // Qt always allows resizing and asks for resize handles, even for a window of fixed size.
    const bool closable = window->flags() & Qt::WindowCloseButtonHint;
    const std::uint32_t motif[5] = {mwmHintsFunctions | mwmHintsDecorations,
        mwmFunctionMove | (closable ? mwmFunctionClose : 0u),
        mwmDecorationBorder | mwmDecorationTitle | mwmDecorationMenu, 0, 0};
    if (motifHints != XCB_ATOM_NONE) {
        xcb_change_property(
            connection, XCB_PROP_MODE_REPLACE, id, motifHints, motifHints, 32, 5, motif);
    }

    // Qt writes the title's UTF-8 bytes into WM_NAME typed as Latin-1 STRING. ICCCM: Latin-1
    // STRING when the title fits Latin-1, COMPOUND_TEXT otherwise.
    const QString title = window->title();
    const bool latin1 = std::all_of(title.cbegin(), title.cend(), [](QChar c) {
        return c.unicode() <= 0xFF && (c.unicode() >= 0x20 || c == u'\t' || c == u'\n');
    });
    if (latin1) {
        const QByteArray bytes = title.toLatin1();
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME,
            XCB_ATOM_STRING, 8, std::uint32_t(bytes.size()), bytes.constData());
    } else {
        setCompoundTextName(application->display(), connection, id, title);
    }
    xcb_flush(connection);
}

} // namespace x11
