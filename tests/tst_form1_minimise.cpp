// The window minimised by an X11 window manager and put back by itself, as assistive technology
// sees it: active again, with the control that had the focus focused again and saying so. Run
// on an X server of its own with no window manager (tests/support/under_x.sh); the test does
// what a window manager does to the window, and a handler of its own takes the accessibility
// events in place of the bus.

#include "platform/X11_linux.h"
#include "support/WindowUnderTest.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QtTest>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <xcb/xcb.h>

namespace {

// What the window told assistive technologies, in order: the event and its object.
struct Told
{
    QAccessible::Event type;
    QObject *object;
};
QList<Told> told;

void heard(QAccessibleEvent *event)
{
    told << Told {event->type(), event->object()};
}

// The events told since the window was shown again.
QList<Told> sinceShown(QWidget *window)
{
    const auto shown = std::find_if(told.cbegin(), told.cend(), [window](const Told &event) {
        return event.type == QAccessible::ObjectShow && event.object == window;
    });
    return shown == told.cend() ? QList<Told>() : QList<Told>(shown, told.cend());
}

// A window manager of the test's own: it names itself on the root window, minimises the window
// as one does (unmapped, WM_STATE Iconic), and lets go of it when the program withdraws it.
class FakeWindowManager : public QObject
{
public:
    explicit FakeWindowManager(QWidget *window)
        : m_window(window)
        , m_connection(x11::application()->connection())
        , m_root(xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root)
        , m_check(xcb_generate_id(m_connection))
    {
        static const char *const names[] = {"_NET_SUPPORTING_WM_CHECK", "WM_STATE"};
        const auto [check, wmState] = x11::atoms(m_connection, names);
        m_checkAtom = check;
        m_wmState = wmState;
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_check, m_root, -1, -1, 1, 1, 0,
            XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        for (xcb_window_t on : {m_root, m_check}) {
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, on, m_checkAtom,
                XCB_ATOM_WINDOW, 32, 1, &m_check);
        }
        xcb_flush(m_connection);
        window->installEventFilter(this);
    }
    ~FakeWindowManager() override
    {
        xcb_delete_property(m_connection, m_root, m_checkAtom);
        xcb_destroy_window(m_connection, m_check);
        xcb_flush(m_connection);
    }

    void minimise()
    {
        xcb_unmap_window(m_connection, id());
        setState(3); // Iconic
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Hidden by the program itself: the window manager withdraws it.
        if (watched == m_window && event->type() == QEvent::Hide && !event->spontaneous()) {
            xcb_delete_property(m_connection, id(), m_wmState);
            xcb_flush(m_connection);
        }
        return false;
    }

private:
    xcb_window_t id() const { return xcb_window_t(m_window->windowHandle()->winId()); }
    void setState(std::uint32_t state)
    {
        const std::uint32_t value[] = {state, XCB_WINDOW_NONE};
        xcb_change_property(
            m_connection, XCB_PROP_MODE_REPLACE, id(), m_wmState, m_wmState, 32, 2, value);
        xcb_flush(m_connection);
    }

    QWidget *m_window;
    xcb_connection_t *m_connection;
    xcb_window_t m_root;
    xcb_window_t m_check;
    xcb_atom_t m_checkAtom = XCB_ATOM_NONE;
    xcb_atom_t m_wmState = XCB_ATOM_NONE;
};

} // namespace

class tst_Form1Minimise : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void backWithTheFocus_data();
    void backWithTheFocus();
};

void tst_Form1Minimise::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QAccessible::installUpdateHandler(heard);
    QPlatformAccessibility *platform
        = QGuiApplicationPrivate::platformIntegration()->accessibility();
    QVERIFY(platform);
    platform->setActive(true);
    QVERIFY(QAccessible::isActive());
}

void tst_Form1Minimise::backWithTheFocus_data()
{
    QTest::addColumn<QString>("focused"); // an object name, "KEz(8)" for an option
    QTest::newRow("the count field, focused at start") << "Text2";
    QTest::newRow("an option, reached by Tab") << "KEz(8)";
    QTest::newRow("Roll") << "Command1";
}

// Minimised by the window manager, the window comes back by itself and at once, while Qt still
// holds the keyboard focus it had: back in the hands of assistive technology, as before.
void tst_Form1Minimise::backWithTheFocus()
{
    QFETCH(QString, focused);
    WindowUnderTest window(WindowUnderTest::Wait::Active);
    QVERIFY(window.shown);
    Form1 *form = window.form.get();
    QWidget *control = window.find(focused);
    control->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), control);
    FakeWindowManager windowManager(form);
    told.clear();

    windowManager.minimise();
    QTRY_VERIFY(!sinceShown(form).isEmpty());
    QTRY_VERIFY(form->windowHandle()->isExposed());
    QTRY_COMPARE(QGuiApplication::focusWindow(), form->windowHandle());

    QTRY_COMPARE(QApplication::activeWindow(), form);
    QCOMPARE(QApplication::focusWidget(), control);
    QAccessibleInterface *described = QAccessible::queryAccessibleInterface(form);
    QVERIFY(described->state().active);
    QVERIFY(QAccessible::queryAccessibleInterface(control)->state().focused);
    // The focus is told once the window shows again, and last for the control.
    const QList<Told> events = sinceShown(form);
    const auto lastFocus = std::find_if(events.crbegin(), events.crend(),
        [](const Told &event) { return event.type == QAccessible::Focus; });
    QVERIFY2(lastFocus != events.crend(), "no focus told since the window was shown again");
    QCOMPARE(lastFocus->object, control);
}

QTEST_MAIN(tst_Form1Minimise)
#include "tst_form1_minimise.moc"
