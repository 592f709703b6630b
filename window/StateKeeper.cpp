#include "window/StateKeeper.h"

#include "platform/MapRetry.h"
#include "platform/Os.h"
#include "platform/Taskbar.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {
// The window has one size and no other state: these are the states a window manager may force.
constexpr Qt::WindowStates forcedStates
    = Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized;
} // namespace

StateKeeper::StateKeeper(QWidget &window, const bool &closed)
    : m_window(window)
    , m_closed(closed)
{ }

void StateKeeper::aboutToShow()
{
    if (QWindow *window = m_window.windowHandle()) {
        // Window managers forget these when a window is withdrawn: ask before every map.
        taskbar::keepOff(window);
        os::keepFrameAsDesigned(window);
        // Shown before it has drawn itself, the window would show black or what lay under it.
        os::showDrawnAtMap(window, [this] {
            const qreal ratio = m_window.devicePixelRatio();
            QImage picture(m_window.size() * ratio, QImage::Format_RGB32);
            picture.setDevicePixelRatio(ratio);
            m_window.render(&picture);
            return picture;
        });
        // A window manager that starts with the program can lose its first map request.
        mapretry::askAgainIfLost(window);
        if (!m_activationAsked) {
            // The player starts typing into the count field straight away; window managers that do
            // not focus a new window by themselves (openbox) give it the focus when asked.
            m_activationAsked = true;
            window->requestActivate();
        }
    }
}

void StateKeeper::putBackWhenForced()
{
    // The window has one size and no other state. A window manager may maximise it, make it
    // full screen, minimise it or resize it anyway (from its buttons, its menu, a key, or another
    // program's request); the window then goes straight back, once the event that brought the
    // change is over. A minimised window has no way back here: it is off the taskbar, and some
    // desktops leave it out of their window switcher too. It comes back shown, with the focus.
    if (!(m_window.windowState() & forcedStates) && m_window.size() == m_window.minimumSize())
        return;
    QTimer::singleShot(0, &m_window, [this] { putBack(); });
}

void StateKeeper::putBack()
{
    const bool minimized = m_window.windowState() & Qt::WindowMinimized;
    if (minimized && m_window.windowHandle() && !m_window.windowHandle()->isExposed()) {
        mapAnew();
        return;
    }
    if (m_window.windowState() & forcedStates)
        m_window.setWindowState(m_window.windowState() & ~forcedStates);
    settle(minimized);
}

void StateKeeper::mapAnew()
{
    // Mapped again on request, a window that KWin took off the screen under Xwayland shows but
    // takes no clicks; withdrawn and mapped anew, it is a new window to the desktop and takes
    // them. It is mapped once the window manager has let go of it, or the new map can lose what
    // is asked for it (off the taskbar). Qt maps the window as soon as its minimised state is
    // cleared, hidden or not: cleared before the hide, so that this map goes before the
    // withdrawal, not in the middle of the wait.
    const QPoint place = m_window.geometry().topLeft();
    m_window.setWindowState(m_window.windowState() & ~forcedStates);
    m_window.hide();
    mapretry::whenWithdrawn(m_window.windowHandle(), [this, place] { showAgainAt(place); });
}

void StateKeeper::showAgainAt(QPoint place)
{
    if (m_closed) {
        // Closed while away (asked to end by the system): Qt ends the event loop when the last
        // window is closed only if that window was shown.
        QCoreApplication::quit();
        return;
    }
    // A new window goes where the window manager likes unless told where, and a move to where
    // the window already is would be dropped: a pixel aside, then back.
    if (QWindow *window = m_window.windowHandle()) {
        window->setPosition(place + QPoint(1, 0));
        window->setPosition(place);
    }
    m_window.show();
    keepActiveWithTheFocus();
    settle(true);
}

void StateKeeper::keepActiveWithTheFocus()
{
    // Hidden, the window stopped being the widgets' active window, and its focused control lost
    // the focus. Qt's X11 connection holds on to the keyboard focus a moment longer, in case it
    // comes straight back, and it does here: the window manager gives it back with the new map,
    // and Qt, to which nothing has changed, neither activates the window nor gives its control
    // the focus again. Keys still arrive, but assistive technologies hear of no focus and no
    // active window, and a screen reader stays silent. The window becomes active again with
    // the control that had the focus, as when the keyboard focus comes back from elsewhere.
    if (QGuiApplication::focusWindow() == m_window.windowHandle()
        && QApplication::activeWindow() != &m_window)
        QApplication::setActiveWindow(&m_window);
}

void StateKeeper::settle(bool wasMinimized)
{
    if (wasMinimized) {
        m_window.raise();
        m_window.activateWindow();
    }
    if (m_window.size() != m_window.minimumSize()
        || (m_window.windowHandle() && m_window.windowHandle()->size() != m_window.minimumSize()))
        m_window.resize(m_window.minimumSize());
}
