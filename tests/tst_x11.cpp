// What the window tells an X11 window manager beyond what Qt says: the launch that started it,
// the title in the encoding old readers expect, and the frame's functions; the picture a window
// shows at its map; and that the roll's event pump runs the input the X server delivered. Run
// on an X server of its own (tests/support/under_x.sh), with DESKTOP_STARTUP_ID set as a
// launcher sets it.

#include "platform/MapRetry.h"
#include "platform/Os.h"
#include "platform/RuntimeServices.h"
#include "platform/Taskbar.h"
#include "platform/X11_linux.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QRasterWindow>
#include <QScopeGuard>
#include <QWindow>
#include <QtTest>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <xcb/xcb.h>

#include <clocale>
#include <cstdlib>

namespace {

struct Property
{
    QByteArray type;
    int format = 0;
    QByteArray value;
};

QByteArray atomName(xcb_connection_t *connection, xcb_atom_t atom)
{
    xcb_get_atom_name_reply_t *reply
        = xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, atom), nullptr);
    if (!reply)
        return {};
    const QByteArray name(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply));
    std::free(reply);
    return name;
}

// The window's property as the X server holds it.
Property windowProperty(QWindow &window, const char *name)
{
    xcb_connection_t *connection = x11::application()->connection();
    const char *const names[] = {name};
    const auto [atom] = x11::atoms(connection, names);
    const xcb_get_property_cookie_t cookie = xcb_get_property(
        connection, 0, xcb_window_t(window.winId()), atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024);
    Property result;
    if (xcb_get_property_reply_t *reply = xcb_get_property_reply(connection, cookie, nullptr)) {
        result.type
            = reply->type == XCB_ATOM_NONE ? QByteArray() : atomName(connection, reply->type);
        result.format = reply->format;
        result.value = QByteArray(static_cast<const char *>(xcb_get_property_value(reply)),
            xcb_get_property_value_length(reply));
        std::free(reply);
    }
    return result;
}

// A text property read back as Xlib reads it for a window manager, in UTF-8.
QString decoded(const Property &name)
{
    Display *display = x11::application()->display();
    XTextProperty text {};
    const QByteArray value = name.value;
    text.value = reinterpret_cast<unsigned char *>(const_cast<char *>(value.constData()));
    text.encoding = XInternAtom(display, name.type.constData(), False);
    text.format = name.format;
    text.nitems = (unsigned long)value.size();
    char **list = nullptr;
    int count = 0;
    if (Xutf8TextPropertyToTextList(display, &text, &list, &count) < Success || count < 1)
        return QStringLiteral("(not decoded)");
    const QString result = QString::fromUtf8(list[0]);
    XFreeStringList(list);
    return result;
}

// A window that counts the keys pressed in it.
class KeyCounter : public QWindow
{
public:
    int presses = 0;

protected:
    void keyPressEvent(QKeyEvent *) override { ++presses; }
};

} // namespace

class tst_X11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void startupIdNamesTheWindow();
    void titleInWmName_data();
    void titleInWmName();
    void frameFunctions_data();
    void frameFunctions();
    void pumpRunsThePlayersInput();
    void taskbarOnlyWhereTheSwitcherKeepsIt_data();
    void taskbarOnlyWhereTheSwitcherKeepsIt();
    void shownAgainOnceWithdrawn_data();
    void shownAgainOnceWithdrawn();
    void drawnPictureOnlyAtTheMap();
    void mapAskedAgainOnlyForAShownWindow();
};

void tst_X11::initTestCase()
{
    QVERIFY2(x11::application(), "not on an X server");
    QVERIFY(!qEnvironmentVariableIsEmpty("DICE_TEST_STARTUP_ID"));
}

void tst_X11::startupIdNamesTheWindow()
{
    // Qt's X11 plugin has taken DESKTOP_STARTUP_ID out of the environment by now, and nothing
    // else in this program read it first: the window is named in it all the same.
    QVERIFY(qEnvironmentVariableIsEmpty("DESKTOP_STARTUP_ID"));
    QWindow window;
    window.setTitle(QStringLiteral("launched"));
    os::keepFrameAsDesigned(&window);
    const Property launch = windowProperty(window, "_NET_STARTUP_ID");
    QCOMPARE(launch.type, QByteArray("UTF8_STRING"));
    QCOMPARE(launch.value, qgetenv("DICE_TEST_STARTUP_ID"));
}

void tst_X11::titleInWmName_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("value");

    QTest::addRow("Latin-1: STRING")
        << QStringLiteral("Quellmark Dice Rolling System \u00e3") << QByteArray("STRING")
        << QByteArray("Quellmark Dice Rolling System \xe3");
    // Compound Text starts in Latin-1; the rest goes in UTF-8 segments (ESC % G ... ESC % @).
    QTest::addRow("beyond Latin-1: COMPOUND_TEXT")
        << QStringLiteral("W\u00fcrfel \u2013 \u03ba\u03cd\u03b2\u03bf\u03c2")
        << QByteArray("COMPOUND_TEXT")
        << QByteArray("W\xfcrfel \x1b%G\xe2\x80\x93\x1b%@ "
                      "\x1b%G\xce\xba\xcf\x8d\xce\xb2\xce\xbf\xcf\x82\x1b%@");
    QTest::addRow("Latin-1 after UTF-8: COMPOUND_TEXT") << QStringLiteral(
        "\u03ba\u00fc") << QByteArray("COMPOUND_TEXT") << QByteArray("\x1b%G\xce\xba\x1b%@\xfc");
    QTest::addRow("beyond 16 bits: COMPOUND_TEXT")
        << QStringLiteral("W\u00fcrfel \U0001F3B2") << QByteArray("COMPOUND_TEXT")
        << QByteArray("W\xfcrfel \x1b%G\xf0\x9f\x8e\xb2\x1b%@");
}

void tst_X11::titleInWmName()
{
    QFETCH(QString, title);
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, value);

    // The same name whatever locale the program was started in. The C locale's character sets
    // hold no en dash; C.UTF-8 holds every character.
    const QByteArray started = std::setlocale(LC_CTYPE, nullptr);
    for (const char *locale : {"C", "C.UTF-8"}) {
        QVERIFY2(std::setlocale(LC_CTYPE, locale), locale);
        QWindow window;
        window.setTitle(title);
        // Again and again, as before every show: each time the same name.
        for (int i = 0; i < 3; ++i)
            os::keepFrameAsDesigned(&window);
        const Property name = windowProperty(window, "WM_NAME");
        std::setlocale(LC_CTYPE, started.constData());
        QCOMPARE(name.type, type);
        QCOMPARE(name.format, 8);
        QCOMPARE(name.value, value);
        QCOMPARE(decoded(name), title);
    }
}

void tst_X11::frameFunctions_data()
{
    QTest::addColumn<Qt::WindowFlags>("flags");
    QTest::addColumn<quint32>("functions");

    // Move, and close where the window has a close box: no resize, minimise or maximise.
    const Qt::WindowFlags framed = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    QTest::addRow("with a close box") << (framed | Qt::WindowCloseButtonHint) << quint32(0x24);
    QTest::addRow("without") << framed << quint32(0x04);
}

void tst_X11::frameFunctions()
{
    QFETCH(Qt::WindowFlags, flags);
    QFETCH(quint32, functions);

    QWindow window;
    window.setFlags(flags);
    os::keepFrameAsDesigned(&window);
    const Property motif = windowProperty(window, "_MOTIF_WM_HINTS");
    QCOMPARE(motif.format, 32);
    QCOMPARE(motif.value.size(), qsizetype(5 * sizeof(quint32)));
    const auto *hints = reinterpret_cast<const quint32 *>(motif.value.constData());
    QCOMPARE(hints[0], quint32(0x3)); // functions and decorations are given
    QCOMPARE(hints[1], functions);
    QCOMPARE(hints[2], quint32(0x1a)); // border, title and window menu
}

void tst_X11::pumpRunsThePlayersInput()
{
    // The event pump between a roll's frames runs what the player did meanwhile (a choice, a
    // key, another Roll): a key that reached the program during a frame is handled at the next
    // pump, not once the roll is over.
    KeyCounter window;
    window.resize(100, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    xcb_connection_t *connection = x11::application()->connection();
    xcb_key_press_event_t key {};
    key.response_type = XCB_KEY_PRESS;
    key.detail = 38; // "a" in the X server's default keymap
    key.time = XCB_CURRENT_TIME;
    key.event = xcb_window_t(window.winId());
    key.event_x = key.event_y = 50;
    key.same_screen = 1;
    // With no event mask, the server hands the event to the window's own client: this one.
    xcb_send_event(connection, 0, key.event, 0, reinterpret_cast<const char *>(&key));
    xcb_flush(connection);

    RuntimeServices services;
    QElapsedTimer waited;
    waited.start();
    while (window.presses == 0 && waited.elapsed() < 2000)
        services.pumpEvents();
    QCOMPARE(window.presses, 1);
}

void tst_X11::taskbarOnlyWhereTheSwitcherKeepsIt_data()
{
    // The window manager as its EWMH check window names it; "" for none running.
    QTest::addColumn<QByteArray>("windowManager");
    QTest::addColumn<bool>("checkPointsBack"); // false: a check window left by one that quit
    QTest::addColumn<bool>("skipped");
    QTest::newRow("Fluxbox") << QByteArray("Fluxbox") << true << true;
    QTest::newRow("IceWM, with its version") << QByteArray("IceWM 3.3.1 (Linux)") << true << true;
    QTest::newRow("KWin") << QByteArray("KWin") << true << true;
    QTest::newRow("Openbox") << QByteArray("Openbox") << true << false;
    QTest::newRow("Xfwm4") << QByteArray("Xfwm4") << true << false;
    QTest::newRow("GNOME Shell") << QByteArray("GNOME Shell") << true << false;
    QTest::newRow("none running") << QByteArray() << true << false;
    QTest::newRow("Fluxbox's stale check window") << QByteArray("Fluxbox") << false << false;
}

void tst_X11::taskbarOnlyWhereTheSwitcherKeepsIt()
{
    // Off the taskbar and the pager only where Alt+Tab still lists such a window, and the states
    // asked for already stay either way, but for those only a window manager sets, which a window
    // withdrawn while minimised still carries.
    QFETCH(QByteArray, windowManager);
    QFETCH(bool, checkPointsBack);
    QFETCH(bool, skipped);
    xcb_connection_t *connection = x11::application()->connection();
    static const char *const names[] = {"_NET_WM_STATE", "_NET_WM_STATE_ABOVE",
        "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_HIDDEN",
        "_NET_WM_STATE_FOCUSED", "_NET_SUPPORTING_WM_CHECK", "_NET_WM_NAME", "UTF8_STRING"};
    const auto [state, above, skipTaskbar, skipPager, hidden, focused, check, wmName, utf8]
        = x11::atoms(connection, names);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;

    const xcb_window_t named = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, named, root, -1, -1, 1, 1, 0,
        XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const auto cleanUp = qScopeGuard([&] {
        xcb_delete_property(connection, root, check);
        xcb_destroy_window(connection, named);
        xcb_flush(connection);
    });
    if (!windowManager.isEmpty()) {
        const xcb_window_t pointedAt = checkPointsBack ? named : root;
        xcb_change_property(
            connection, XCB_PROP_MODE_REPLACE, root, check, XCB_ATOM_WINDOW, 32, 1, &named);
        xcb_change_property(
            connection, XCB_PROP_MODE_REPLACE, named, check, XCB_ATOM_WINDOW, 32, 1, &pointedAt);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, named, wmName, utf8, 8,
            std::uint32_t(windowManager.size()), windowManager.constData());
    }

    QWindow window;
    window.create();
    const xcb_atom_t carried[] = {hidden, above, focused};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window.winId()), state,
        XCB_ATOM_ATOM, 32, 3, carried);

    taskbar::keepOff(&window);

    const Property states = windowProperty(window, "_NET_WM_STATE");
    QCOMPARE(states.type, QByteArray("ATOM"));
    const auto *atoms = reinterpret_cast<const xcb_atom_t *>(states.value.constData());
    const QList<xcb_atom_t> seen(atoms, atoms + states.value.size() / 4);
    QCOMPARE(seen,
        skipped ? QList<xcb_atom_t>({above, skipTaskbar, skipPager}) : QList<xcb_atom_t>({above}));
}

// A window manager of the test's own: the check window that names one, and the window's
// WM_STATE, which the test changes as the window manager would.
struct FakeWindowManager
{
    xcb_connection_t *connection;
    xcb_window_t root;
    xcb_window_t check;
    xcb_atom_t checkAtom;
    xcb_atom_t wmState;

    explicit FakeWindowManager(bool running)
        : connection(x11::application()->connection())
        , root(xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root)
        , check(xcb_generate_id(connection))
    {
        static const char *const names[] = {"_NET_SUPPORTING_WM_CHECK", "WM_STATE"};
        const auto atoms = x11::atoms(connection, names);
        checkAtom = atoms[0];
        wmState = atoms[1];
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, check, root, -1, -1, 1, 1, 0,
            XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        if (running) {
            for (xcb_window_t on : {root, check}) {
                xcb_change_property(connection, XCB_PROP_MODE_REPLACE, on, checkAtom,
                    XCB_ATOM_WINDOW, 32, 1, &check);
            }
        }
        xcb_flush(connection);
    }
    ~FakeWindowManager()
    {
        xcb_delete_property(connection, root, checkAtom);
        xcb_destroy_window(connection, check);
        xcb_flush(connection);
    }
    void setState(QWindow &window, std::uint32_t state) // 0 Withdrawn, 1 Normal, 3 Iconic
    {
        const std::uint32_t value[] = {state, XCB_WINDOW_NONE};
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window.winId()),
            wmState, wmState, 32, 2, value);
        xcb_flush(connection);
    }
    void removeState(QWindow &window)
    {
        xcb_delete_property(connection, xcb_window_t(window.winId()), wmState);
        xcb_flush(connection);
    }
};

void tst_X11::shownAgainOnceWithdrawn_data()
{
    QTest::addColumn<bool>("running");
    // What the window manager does with the hidden window's WM_STATE, one step every 200 ms:
    // "normal" (it handled the map that ended the minimise), "remove", "withdraw" (sets it to
    // Withdrawn). With no step that lets go, it never does.
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("WM_STATE removed") << true << QStringList {"remove"};
    QTest::newRow("WM_STATE set to Withdrawn") << true << QStringList {"withdraw"};
    QTest::newRow("Normal first, then removed") << true << QStringList {"normal", "remove"};
    QTest::newRow("a window manager that never lets go") << true << QStringList {"normal"};
    QTest::newRow("no window manager") << false << QStringList {};
}

void tst_X11::shownAgainOnceWithdrawn()
{
    // A window hidden to be shown anew is shown once the window manager has let go of it, not
    // before; where none runs, at once; and where one never lets go, still, a moment later.
    QFETCH(bool, running);
    QFETCH(QStringList, steps);
    FakeWindowManager windowManager(running);
    QWindow window;
    window.create();
    windowManager.setState(window, 3);

    bool called = false;
    mapretry::whenWithdrawn(&window, [&] { called = true; });
    if (!running) {
        QVERIFY(called);
        return;
    }
    bool letGo = false;
    for (const QString &step : steps) {
        QTest::qWait(200);
        QVERIFY2(!called, "called while the window manager still held the window");
        if (step == u"normal") {
            windowManager.setState(window, 1);
        } else if (step == u"remove") {
            windowManager.removeState(window);
            letGo = true;
        } else if (step == u"withdraw") {
            windowManager.setState(window, 0);
            letGo = true;
        }
    }
    if (letGo) {
        // At once, as the window manager lets go: the wait for one that never does ends only a
        // second after the hide, well after the last step here.
        QTRY_VERIFY_WITH_TIMEOUT(called, 300);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(called, 5000);
    }
}

namespace {

// The window's map state as the X server holds it.
std::uint8_t mapState(QWindow &window)
{
    xcb_connection_t *connection = x11::application()->connection();
    xcb_get_window_attributes_reply_t *attributes = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, xcb_window_t(window.winId())), nullptr);
    const std::uint8_t state = attributes ? attributes->map_state : 0xff;
    std::free(attributes);
    return state;
}

} // namespace

void tst_X11::mapAskedAgainOnlyForAShownWindow()
{
    // Two windows under a window manager that takes neither in hand (no WM_STATE): one the
    // program hid again since its show, as it does to undo a forced minimise, and one whose map
    // the window manager lost (unmapped behind the program's back). Only the lost one is mapped
    // again; the hidden one's retry, asked for first, has come and gone by then.
    FakeWindowManager windowManager(true);
    QWindow hidden;
    QWindow lost;
    for (QWindow *window : {&hidden, &lost}) {
        window->resize(100, 100);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(mapState(*window), XCB_MAP_STATE_VIEWABLE);
    }
    xcb_connection_t *connection = x11::application()->connection();
    mapretry::askAgainIfLost(&hidden);
    hidden.hide();
    mapretry::askAgainIfLost(&lost);
    xcb_unmap_window(connection, xcb_window_t(lost.winId()));
    xcb_flush(connection);
    QTRY_COMPARE(mapState(lost), XCB_MAP_STATE_UNMAPPED);
    QVERIFY(lost.isVisible());

    QTRY_COMPARE_WITH_TIMEOUT(mapState(lost), XCB_MAP_STATE_VIEWABLE, 5000);
    QCOMPARE(mapState(hidden), XCB_MAP_STATE_UNMAPPED);
}

namespace {

// A window that draws itself in one colour.
class PlainWindow : public QRasterWindow
{
public:
    explicit PlainWindow(QColor colour)
        : m_colour(colour)
    { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(QRect(QPoint(), size()), m_colour);
    }

private:
    QColor m_colour;
};

// The window's pixel at (x, y) as the X server holds it now, read on a connection of the test's
// own once Qt's connection has been answered (so the server has taken in all Qt sent before).
QRgb serverPixel(QWindow &window, int x, int y)
{
    xcb_connection_t *qt = x11::application()->connection();
    std::free(xcb_get_input_focus_reply(qt, xcb_get_input_focus(qt), nullptr));
    xcb_connection_t *own = xcb_connect(nullptr, nullptr);
    const auto guard = qScopeGuard([own] { xcb_disconnect(own); });
    xcb_get_image_reply_t *reply = xcb_get_image_reply(own,
        xcb_get_image(own, XCB_IMAGE_FORMAT_Z_PIXMAP, xcb_window_t(window.winId()), std::int16_t(x),
            std::int16_t(y), 1, 1, ~0u),
        nullptr);
    if (!reply)
        return 0;
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, xcb_get_image_data(reply), sizeof pixel);
    std::free(reply);
    return QRgb(pixel & 0xffffff);
}

} // namespace

void tst_X11::drawnPictureOnlyAtTheMap()
{
    // Mapped, the window shows at once the picture it was given, before it has drawn itself:
    // the test does not let Qt draw it (no event is processed) before it reads the window.
    const QColor drawn(0x20, 0x80, 0x20), given(0xc0, 0xc0, 0xff), cover(0xff, 0x00, 0x00);
    PlainWindow window(drawn);
    window.resize(80, 60);
    window.create();
    os::showDrawnAtMap(&window, [&window, given] {
        QImage picture(window.size(), QImage::Format_RGB32);
        picture.fill(given);
        return picture;
    });
    window.show();
    QCOMPARE(serverPixel(window, 40, 30), given.rgb() & 0xffffff);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(serverPixel(window, 40, 30), drawn.rgb() & 0xffffff);

    // Drawn, it is its own picture from then on: what lay over it and went away stays until the
    // window draws itself again, and the picture of the map never comes back.
    xcb_connection_t *own = xcb_connect(nullptr, nullptr);
    const auto guard = qScopeGuard([own] { xcb_disconnect(own); });
    const xcb_window_t over = xcb_generate_id(own);
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(own)).data;
    const QPoint at = window.mapToGlobal(QPoint(0, 0));
    const std::uint32_t values[] = {cover.rgb() & 0xffffff, 1};
    xcb_create_window(own, XCB_COPY_FROM_PARENT, over, screen->root, std::int16_t(at.x()),
        std::int16_t(at.y()), 80, 60, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
        XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(own, over);
    std::free(xcb_get_input_focus_reply(own, xcb_get_input_focus(own), nullptr));
    xcb_unmap_window(own, over);
    std::free(xcb_get_input_focus_reply(own, xcb_get_input_focus(own), nullptr));
    QVERIFY(serverPixel(window, 40, 30) != (given.rgb() & 0xffffff));
    xcb_destroy_window(own, over);
    xcb_flush(own);
}

QTEST_MAIN(tst_X11)
#include "tst_x11.moc"
