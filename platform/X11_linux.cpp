#include "platform/X11_linux.h"

#include <QEvent>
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

namespace {

// Puts the window's background back to none once the window is exposed: the server has painted
// the picture at the map by then, and the program draws the window itself from here on. Left
// in place, the picture would come back whenever part of the window is exposed anew, stale,
// before the program draws it again.
class BackgroundUntilExposed : public QObject
{
public:
    explicit BackgroundUntilExposed(QWindow *window)
        : QObject(window)
    { }

    void arm() { m_armed = true; }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_armed && event->type() == QEvent::Expose) {
            if (const std::optional<x11::Window> window
                = x11::windowOf(static_cast<QWindow *>(watched))) {
                const std::uint32_t none = XCB_BACK_PIXMAP_NONE;
                xcb_change_window_attributes(
                    window->connection, window->id, XCB_CW_BACK_PIXMAP, &none);
                xcb_flush(window->connection);
            }
            m_armed = false;
        }
        return false;
    }

private:
    bool m_armed = false;
};

// Whether pixels of `depth` in the window's `visual` are 32-bit words 0x00RRGGBB in the
// server's byte order as the client's: then a QImage of Format_RGB32 is their very bytes.
bool takesRgb32(const xcb_setup_t *setup, std::uint8_t depth, xcb_visualid_t visual)
{
    const bool littleEndian = Q_BYTE_ORDER == Q_LITTLE_ENDIAN;
    if ((setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) != littleEndian)
        return false;
    bool format32 = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        format32 |= f.data->depth == depth && f.data->bits_per_pixel == 32;
    if (!format32)
        return false;
    for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s)) {
        for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d)) {
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
                if (v.data->visual_id == visual)
                    return v.data->red_mask == 0xff0000 && v.data->green_mask == 0xff00
                        && v.data->blue_mask == 0xff;
            }
        }
    }
    return false;
}

} // namespace

namespace x11 {

void showDrawnAtMap(QWindow *window, const std::function<QImage()> &draw)
{
    // A new window's background is none (Qt's choice): mapped, it shows what the server had
    // there before, and under a compositor whatever its new pixmap held, black or the desktop,
    // until the program's first picture arrives; a compositor shows that from the first frame
    // it draws of the window. A background is painted by the server as it maps the window,
    // before any compositor can show it.
    const std::optional<x11::Window> x11Window = x11::windowOf(window);
    if (!x11Window)
        return;
    xcb_connection_t *const connection = x11Window->connection;
    const xcb_window_t id = x11Window->id;
    const xcb_get_geometry_cookie_t geometryCookie = xcb_get_geometry(connection, id);
    const xcb_get_window_attributes_cookie_t attributesCookie
        = xcb_get_window_attributes(connection, id);
    xcb_get_geometry_reply_t *geometry
        = xcb_get_geometry_reply(connection, geometryCookie, nullptr);
    xcb_get_window_attributes_reply_t *attributes
        = xcb_get_window_attributes_reply(connection, attributesCookie, nullptr);
    const bool known = geometry && attributes;
    const std::uint8_t depth = known ? geometry->depth : 0;
    const QSize size = known ? QSize(geometry->width, geometry->height) : QSize();
    const xcb_visualid_t visual = known ? attributes->visual : 0;
    std::free(geometry);
    std::free(attributes);
    if (!known || !takesRgb32(xcb_get_setup(connection), depth, visual))
        return;
    const QImage picture = draw().convertToFormat(QImage::Format_RGB32);
    if (picture.size() != size || picture.bytesPerLine() != size.width() * 4)
        return;

    const xcb_pixmap_t pixmap = xcb_generate_id(connection);
    xcb_create_pixmap(
        connection, depth, pixmap, id, std::uint16_t(size.width()), std::uint16_t(size.height()));
    const xcb_gcontext_t gc = xcb_generate_id(connection);
    xcb_create_gc(connection, gc, pixmap, 0, nullptr);
    // In bands of rows that each fit in one request.
    constexpr std::uint32_t putImageHeader = 24;
    const std::uint32_t maxBytes = xcb_get_maximum_request_length(connection) * 4 - putImageHeader;
    const int rowsPerBand = std::max(1, int(maxBytes / std::uint32_t(picture.bytesPerLine())));
    for (int top = 0; top < size.height(); top += rowsPerBand) {
        const int rows = std::min(rowsPerBand, size.height() - top);
        xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc,
            std::uint16_t(size.width()), std::uint16_t(rows), 0, std::int16_t(top), 0, depth,
            std::uint32_t(rows * picture.bytesPerLine()), picture.constScanLine(top));
    }
    xcb_change_window_attributes(connection, id, XCB_CW_BACK_PIXMAP, &pixmap);
    // The window holds the pixmap as long as it is its background.
    xcb_free_gc(connection, gc);
    xcb_free_pixmap(connection, pixmap);
    xcb_flush(connection);

    auto *reset
        = window->findChild<BackgroundUntilExposed *>(QString(), Qt::FindDirectChildrenOnly);
    if (!reset) {
        reset = new BackgroundUntilExposed(window);
        window->installEventFilter(reset);
    }
    reset->arm();
}

} // namespace x11
