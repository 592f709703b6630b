// The window's frame as Windows itself reports it, on the windows platform (under Wine, on an X
// server with a window manager): the styles, the system menu, the client area at the session's
// DPI, and what a maximise or a size request from outside leaves of it. DICE_DPI names the DPI
// the session was given (96 when unset): the test fails when the window has another.

#include "platform/Os.h"
#include "support/WindowUnderTest.h"

#include <QGuiApplication>
#include <QScopeGuard>
#include <QtTest>

#include <functional>
#include <vector>

#include <windows.h>

namespace {

HWND handle(QWidget *form)
{
    return HWND(form->winId());
}

QSize clientSize(HWND window)
{
    RECT client {};
    GetClientRect(window, &client);
    return QSize(client.right - client.left, client.bottom - client.top);
}

QPoint outerPosition(HWND window)
{
    RECT outer {};
    GetWindowRect(window, &outer);
    return QPoint(outer.left, outer.top);
}

int sessionDpi()
{
    const QByteArray dpi = qgetenv("DICE_DPI");
    return dpi.isEmpty() ? 96 : dpi.toInt();
}

// 553 x 290 logical pixels, in the screen's pixels at the window's DPI.
QSize designedClientSize(HWND window)
{
    const qreal scale = GetDpiForWindow(window) / 96.0;
    return QSize(qRound(553 * scale), qRound(290 * scale));
}

QString styleText(LONG_PTR style, LONG_PTR exStyle)
{
    return QStringLiteral("style 0x%1, extended 0x%2")
        .arg(quint32(style), 8, 16, QLatin1Char('0'))
        .arg(quint32(exStyle), 8, 16, QLatin1Char('0'));
}

struct MenuItem
{
    UINT command; // 0 for a separator
    bool enabled;
};

std::vector<MenuItem> systemMenuItems(HWND window)
{
    std::vector<MenuItem> items;
    HMENU menu = GetSystemMenu(window, FALSE);
    const int count = menu ? GetMenuItemCount(menu) : 0;
    for (int i = 0; i < count; ++i) {
        const UINT state = GetMenuState(menu, UINT(i), MF_BYPOSITION);
        if (state & MF_SEPARATOR) {
            items.push_back({0, false});
            continue;
        }
        const UINT command = GetMenuItemID(menu, i);
        items.push_back({command, !(state & (MF_GRAYED | MF_DISABLED))});
    }
    return items;
}

QString commandName(UINT command)
{
    switch (command) {
    case 0:
        return QStringLiteral("-");
    case SC_RESTORE:
        return QStringLiteral("Restore");
    case SC_MOVE:
        return QStringLiteral("Move");
    case SC_SIZE:
        return QStringLiteral("Size");
    case SC_MINIMIZE:
        return QStringLiteral("Minimize");
    case SC_MAXIMIZE:
        return QStringLiteral("Maximize");
    case SC_CLOSE:
        return QStringLiteral("Close");
    }
    return QStringLiteral("0x%1").arg(command, 0, 16);
}

QString menuText(const std::vector<MenuItem> &items)
{
    QStringList names;
    for (const MenuItem &item : items)
        names << commandName(item.command) + (item.command && !item.enabled ? "(grey)" : "");
    return names.join(u", ");
}

// What the system menu holds while it is open, read from a timer that runs inside the menu's
// own loop, which then closes it.
HWND menuWindow = nullptr;
std::vector<MenuItem> openedMenu;
bool menuOpen = false; // the window's menu, when the timer ran
bool menuTimerRan = false;

void CALLBACK readOpenMenu(HWND, UINT, UINT_PTR timer, DWORD)
{
    KillTimer(nullptr, timer);
    GUITHREADINFO info {};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(0, &info);
    // Wine sets no GUI_SYSTEMMENUMODE; the window has no other menu.
    menuOpen = (info.flags & GUI_INMENUMODE) && info.hwndMenuOwner == menuWindow;
    openedMenu = systemMenuItems(menuWindow);
    menuTimerRan = true;
    EndMenu();
}

// Every client area size the window has as it gets a resize event, and every place as it moves.
class SizeRecorder : public QObject
{
public:
    explicit SizeRecorder(HWND window)
        : m_window(window)
    { }
    QList<QSize> sizes;
    QList<QPoint> places;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            sizes.append(clientSize(m_window));
        else if (event->type() == QEvent::Move)
            places.append(outerPosition(m_window));
        return false;
    }

private:
    HWND m_window;
};

} // namespace

class tst_Form1FrameWindows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void frame_data();
    void frame();
    void systemMenu_data();
    void systemMenu();
    void keepsItsSize_data();
    void keepsItsSize();
    void thinFrameKeepsTheClientArea();

private:
    void verifyFrame(HWND window);

    std::unique_ptr<WindowUnderTest> m_window;
};

void tst_Form1FrameWindows::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("windows"));
}

void tst_Form1FrameWindows::init()
{
    m_window = std::make_unique<WindowUnderTest>();
    QVERIFY(m_window->shown);
    const HWND window = handle(m_window->form.get());
    QCOMPARE(int(GetDpiForWindow(window)), sessionDpi());
}

void tst_Form1FrameWindows::cleanup()
{
    m_window.reset();
}

void tst_Form1FrameWindows::verifyFrame(HWND window)
{
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    const LONG_PTR exStyle = GetWindowLongPtrW(window, GWL_EXSTYLE);
    const QString styles = styleText(style, exStyle);
    const QSize client = clientSize(window);
    qInfo("%s: %s, client area %dx%d at %u DPI", QTest::currentDataTag(), qPrintable(styles),
        client.width(), client.height(), GetDpiForWindow(window));
    // A thin fixed frame (WS_CAPTION is WS_BORDER | WS_DLGFRAME) with a title bar and a system
    // menu, which gives the icon and the close box.
    QVERIFY2((style & WS_CAPTION) == WS_CAPTION, qPrintable(styles));
    QVERIFY2(style & WS_SYSMENU, qPrintable(styles));
    QVERIFY2(!(style & WS_THICKFRAME), qPrintable(styles));
    QVERIFY2(!(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)), qPrintable(styles));
    QVERIFY2(!(style & (WS_MAXIMIZE | WS_MINIMIZE)), qPrintable(styles));
    // A modal dialog's frame has no icon; a tool window has a small title bar and no icon.
    QVERIFY2(!(exStyle & (WS_EX_DLGMODALFRAME | WS_EX_TOOLWINDOW)), qPrintable(styles));
    QVERIFY(SendMessageW(window, WM_GETICON, ICON_SMALL, 0)
        || SendMessageW(window, WM_GETICON, ICON_BIG, 0));
    // Off the taskbar: owned by a window that is never shown.
    const HWND owner = GetWindow(window, GW_OWNER);
    QVERIFY2(owner && !IsWindowVisible(owner), "the window has no hidden owner");
    QCOMPARE(client, designedClientSize(window));
}

void tst_Form1FrameWindows::frame_data()
{
    QTest::addColumn<std::function<void(Form1 &)>>("change");
    QTest::addRow("shown") << std::function<void(Form1 &)>([](Form1 &) {});
    QTest::addRow("hidden and shown again") << std::function<void(Form1 &)>([](Form1 &form) {
        form.hide();
        form.show();
    });
    // Qt sets the styles again from the widget's flags.
    QTest::addRow("flags set again") << std::function<void(Form1 &)>(
        [](Form1 &form) { form.windowHandle()->setFlags(form.windowFlags()); });
    QTest::addRow("maximised by Qt") << std::function<void(Form1 &)>(
        [](Form1 &form) { form.setWindowState(Qt::WindowMaximized); });
    QTest::addRow("full screen by Qt") << std::function<void(Form1 &)>(
        [](Form1 &form) { form.setWindowState(Qt::WindowFullScreen); });
}

void tst_Form1FrameWindows::frame()
{
    QFETCH(std::function<void(Form1 &)>, change);
    Form1 &form = *m_window->form;
    change(form);
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const HWND window = handle(&form);
    QTRY_VERIFY(!IsZoomed(window) && !IsIconic(window) && form.windowState() == Qt::WindowNoState);
    QTest::qWait(100); // the window's own corrections, if any, are posted
    verifyFrame(window);
}

void tst_Form1FrameWindows::systemMenu_data()
{
    QTest::addColumn<bool>("reset");
    QTest::addRow("as the window opens") << false;
    // Windows builds the whole menu again when it is reset: opening it trims it once more.
    QTest::addRow("reset to the system's") << true;
}

void tst_Form1FrameWindows::systemMenu()
{
    QFETCH(bool, reset);
    const HWND window = handle(m_window->form.get());
    if (reset) {
        GetSystemMenu(window, TRUE);
        QVERIFY(GetMenuItemCount(GetSystemMenu(window, FALSE)) > 3);
    }
    // Opened as Alt+Space opens it.
    menuWindow = window;
    menuOpen = false;
    menuTimerRan = false;
    openedMenu.clear();
    const UINT_PTR timer = SetTimer(nullptr, 0, 300, readOpenMenu);
    QVERIFY(timer);
    PostMessageW(window, WM_SYSCOMMAND, SC_KEYMENU, VK_SPACE);
    QTRY_VERIFY(menuTimerRan);
    QVERIFY(menuOpen);
    const QString shown = menuText(openedMenu);
    qInfo("%s: %s", QTest::currentDataTag(), qPrintable(shown));
    std::vector<UINT> commands;
    for (const MenuItem &item : openedMenu) {
        if (item.command) {
            commands.push_back(item.command);
            QVERIFY2(item.enabled, qPrintable(shown));
        }
    }
    QVERIFY2((commands == std::vector<UINT> {SC_MOVE, SC_CLOSE}), qPrintable(shown));
    // Close stands apart, as in every system menu.
    QCOMPARE(shown, QStringLiteral("Move, -, Close"));
}

void tst_Form1FrameWindows::keepsItsSize_data()
{
    QTest::addColumn<std::function<void(HWND)>>("request");
    QTest::addColumn<bool>("stays"); // in place as well
    QTest::addColumn<bool>("refused"); // the state never changes, not even for a moment
    using Request = std::function<void(HWND)>;
    QTest::addRow("ShowWindow maximise")
        << Request([](HWND w) { ShowWindow(w, SW_MAXIMIZE); }) << true << false;
    QTest::addRow("WM_SYSCOMMAND maximise")
        << Request([](HWND w) { SendMessageW(w, WM_SYSCOMMAND, SC_MAXIMIZE, 0); }) << true << true;
    QTest::addRow("WM_SYSCOMMAND minimise")
        << Request([](HWND w) { SendMessageW(w, WM_SYSCOMMAND, SC_MINIMIZE, 0); }) << true << true;
    // Sizing by keyboard: a window that can be sized would wait for the arrow keys, which
    // Escape ends.
    QTest::addRow("WM_SYSCOMMAND size") << Request([](HWND w) {
        PostMessageW(w, WM_SYSCOMMAND, SC_SIZE, 0);
        PostMessageW(w, WM_KEYDOWN, VK_ESCAPE, 0);
    }) << true << false;
    QTest::addRow("SetWindowPos larger") << Request([](HWND w) {
        SetWindowPos(w, nullptr, 0, 0, 1200, 900, SWP_NOMOVE | SWP_NOZORDER);
    }) << true << false;
    QTest::addRow("SetWindowPos smaller") << Request([](HWND w) {
        SetWindowPos(w, nullptr, 0, 0, 200, 100, SWP_NOMOVE | SWP_NOZORDER);
    }) << true << false;
    // As the shell snaps a window to the left half of the screen.
    QTest::addRow("SetWindowPos snapped left") << Request([](HWND w) {
        RECT work {};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        SetWindowPos(w, nullptr, work.left, work.top, (work.right - work.left) / 2,
            work.bottom - work.top, SWP_NOZORDER);
    }) << false << false;
}

void tst_Form1FrameWindows::keepsItsSize()
{
    QFETCH(std::function<void(HWND)>, request);
    QFETCH(bool, stays);
    QFETCH(bool, refused);
    Form1 &form = *m_window->form;
    const HWND window = handle(&form);
    const QSize designed = designedClientSize(window);
    const QPoint place = outerPosition(window);
    // Every size the client area takes while the request is handled, as the player would see.
    SizeRecorder recorder(window);
    form.installEventFilter(&recorder);
    const auto removed = qScopeGuard([&] { form.removeEventFilter(&recorder); });

    request(window);
    if (refused)
        QVERIFY(!IsZoomed(window) && !IsIconic(window));
    QCOMPARE(clientSize(window), designed);
    QTest::qWait(300);
    QTRY_VERIFY(!IsZoomed(window) && !IsIconic(window) && form.windowState() == Qt::WindowNoState);
    for (const QSize &size : recorder.sizes)
        QCOMPARE(size, designed);
    QCOMPARE(form.size(), QSize(553, 290));
    if (stays) {
        QCOMPARE(outerPosition(window), place);
        for (const QPoint &moved : recorder.places)
            QCOMPARE(moved, place);
    }
    verifyFrame(window);
}

void tst_Form1FrameWindows::thinFrameKeepsTheClientArea()
{
    // The thinner frame leaves the client area as it was: the window shrinks by what the frame
    // gave up. Shown on a window of no fixed size, whose limits put no size right afterwards.
    QWidget plain(nullptr,
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    plain.resize(400, 300);
    plain.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plain));
    const HWND window = handle(&plain);
    QVERIFY(GetWindowLongPtrW(window, GWL_STYLE) & WS_THICKFRAME);
    const QSize before = clientSize(window);

    os::keepFrameAsDesigned(plain.windowHandle());

    QVERIFY(!(GetWindowLongPtrW(window, GWL_STYLE) & WS_THICKFRAME));
    QCOMPARE(clientSize(window), before);
}

QTEST_MAIN(tst_Form1FrameWindows)
#include "tst_form1_frame_windows.moc"
