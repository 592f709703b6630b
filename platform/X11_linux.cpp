#include "platform/X11_linux.h"

#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <string>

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

// The title as COMPOUND_TEXT, the same bytes in every locale: Latin-1 as it is (Compound Text
// starts with ISO 8859-1 in both halves), every other character in a UTF-8 segment, which Xlib
// reads back in any locale. Xlib's own converter goes through the character sets of the
// program's locale and leaves out what they lack (in the C locale, an en dash), so the name
// would depend on how the program was started.
QByteArray compoundText(const QString &title)
{
    QByteArray text;
    bool inUtf8 = false;
    for (const char32_t c : title.toUcs4()) {
        const bool latin1 = c <= 0xFF;
        if (latin1 == inUtf8) {
            text += inUtf8 ? "\x1b%@" : "\x1b%G";
            inUtf8 = !inUtf8;
        }
        if (latin1)
            text += char(c);
        else
            text += QString::fromUcs4(&c, 1).toUtf8();
    }
    if (inUtf8)
        text += "\x1b%@";
    return text;
}

} // namespace

namespace x11 {

void keepFrameAsDesigned(QWindow *window)
{
    const std::optional<x11::Window> x11Window = x11::windowOf(window);
    if (!x11Window)
        return;
    xcb_connection_t *const connection = x11Window->connection;
    const xcb_window_t id = x11Window->id;
    static const char *const names[]
        = {"_NET_STARTUP_ID", "UTF8_STRING", "_MOTIF_WM_HINTS", "COMPOUND_TEXT"};
    const auto [startupIdAtom, utf8, motifHints, compoundTextAtom] = x11::atoms(connection, names);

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
        const QByteArray text = compoundText(title);
        if (compoundTextAtom != XCB_ATOM_NONE) {
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME,
                compoundTextAtom, 8, std::uint32_t(text.size()), text.constData());
        }
    }
    xcb_flush(connection);
}

} // namespace x11
