#include "window/Form1.h"

#include "platform/MapRetry.h"
#include "platform/Os.h"
#include "platform/Taskbar.h"
#include "window/AccessibleForm.h"
#include "window/FailureBox.h"
#include "window/FormBuilder.h"
#include "window/Layout.h"
#include "window/Looks.h"
#include "window/TotalLabel.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

namespace {
// The window has one size and no other state: these are the states a window manager may force.
constexpr Qt::WindowStates forcedStates
    = Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized;
} // namespace

Form1::Form1(Services &services, QWidget *parent)
    : QWidget(parent,
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_selection(*this, services)
    , m_roll(*this, services)
{
    AccessibleForm::install();
    const FormBuilder::Widgets built = FormBuilder::build(*this);
    m_rollButton = built.rollButton;
    m_dieChoices = built.dieChoices;
    m_dieField = built.dieField;
    m_countChoices = built.countChoices;
    m_countField = built.countField;
    m_sidesLabel = built.sidesLabel;
    m_countLabel = built.countLabel;
    m_total = built.total;
    m_titleBar = built.titleBar;
    connectEvents();
}

void Form1::connectEvents()
{
    // A choice runs its operation when it becomes selected: clicking the choice that is already
    // down changes nothing, so a second click on "Other" cannot copy an emptied field.
    connect(m_countChoices, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            m_selection.countChosen(std::int16_t(id));
    });
    connect(m_dieChoices, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            m_selection.dieChosen(std::int16_t(id));
    });
    connect(
        m_countField, &QLineEdit::textChanged, this, [this] { m_selection.customCountEdited(); });
    connect(m_dieField, &QLineEdit::textChanged, this, [this] { m_selection.customDieEdited(); });
    connect(m_rollButton, &QPushButton::clicked, this, &Form1::roll);
}

void Form1::roll()
{
    ++m_rollsRunning;
    const bool settled = m_roll.run();
    --m_rollsRunning;
    // A screen reader hears the total once, when the throw has settled. A roll started in this
    // one's event pump ends first, and the frames left of this one go on: only the outermost
    // roll's end is the throw's. A closed window and a roll that stopped with a message say
    // nothing more.
    if (settled && m_rollsRunning == 0 && !m_closed)
        m_total->announce();
}

QString Form1::countText() const
{
    return m_countLabel->text();
}

void Form1::setCountText(const QString &text)
{
    m_countLabel->setText(text);
}

QString Form1::sidesText() const
{
    return m_sidesLabel->text();
}

void Form1::setSidesText(const QString &text)
{
    m_sidesLabel->setText(text);
}

void Form1::setResultText(const QString &text)
{
    m_total->setText(text);
    fitTotalFont();
}

QString Form1::customDieText() const
{
    return m_dieField->text();
}

QString Form1::customCountText() const
{
    return m_countField->text();
}

bool Form1::isOtherDieSelected() const
{
    return m_dieChoices->button(Selection::otherDie)->isChecked();
}

bool Form1::isOtherCountSelected() const
{
    return m_countChoices->button(Selection::otherCount)->isChecked();
}

bool Form1::isClosed() const
{
    return m_closed;
}

void Form1::reportRollFailure(const QString &message)
{
    failurebox::exec(*this, message, m_titleBar != nullptr);
}

void Form1::showEvent(QShowEvent *event)
{
    if (QWindow *window = windowHandle()) {
        // Window managers forget these when a window is withdrawn: ask before every map.
        taskbar::keepOff(window);
        os::keepFrameAsDesigned(window);
        // A window manager that starts with the program can lose its first map request.
        mapretry::askAgainIfLost(window);
        if (!m_activationAsked) {
            // The player starts typing into the count field straight away; window managers that do
            // not focus a new window by themselves (openbox) give it the focus when asked.
            m_activationAsked = true;
            window->requestActivate();
        }
    }
    QWidget::showEvent(event);
}

void Form1::closeEvent(QCloseEvent *event)
{
    // A roll waiting in the event pump sees this and stops at once.
    m_closed = true;
    QWidget::closeEvent(event);
}

void Form1::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange)
        putBackWhenForced();
    QWidget::changeEvent(event);
}

void Form1::resizeEvent(QResizeEvent *event)
{
    putBackWhenForced();
    QWidget::resizeEvent(event);
}

void Form1::putBackWhenForced()
{
    // The window has one size and no other state. A window manager may maximise it, make it
    // full screen, minimise it or resize it anyway (from its buttons, its menu, a key, or another
    // program's request); the window then goes straight back, once the event that brought the
    // change is over. A minimised window has no way back here: it is off the taskbar, and some
    // desktops leave it out of their window switcher too. It comes back shown, with the focus.
    if (!(windowState() & forcedStates) && size() == minimumSize())
        return;
    QTimer::singleShot(0, this, [this] {
        const bool minimized = windowState() & Qt::WindowMinimized;
        const auto settle = [this, minimized] {
            if (minimized) {
                raise();
                activateWindow();
            }
            if (size() != minimumSize()
                || (windowHandle() && windowHandle()->size() != minimumSize()))
                resize(minimumSize());
        };
        if (minimized && windowHandle() && !windowHandle()->isExposed()) {
            // Mapped again on request, a window that KWin took off the screen under Xwayland
            // shows but takes no clicks; withdrawn and mapped anew, it is a new window to the
            // desktop and takes them. It is mapped once the window manager has let go of it, or
            // the new map can lose what is asked for it (off the taskbar). A new window goes
            // where the window manager likes unless told where, and a move to where the window
            // already is would be dropped: a pixel aside, then back. Qt maps the window as soon
            // as its minimised state is cleared, hidden or not: cleared before the hide, so that
            // this map goes before the withdrawal, not in the middle of the wait.
            const QPoint place = geometry().topLeft();
            setWindowState(windowState() & ~forcedStates);
            hide();
            mapretry::whenWithdrawn(windowHandle(), [this, place, settle] {
                if (m_closed) {
                    // Closed while away (asked to end by the system): Qt ends the event loop
                    // when the last window is closed only if that window was shown.
                    QCoreApplication::quit();
                    return;
                }
                if (QWindow *window = windowHandle()) {
                    window->setPosition(place + QPoint(1, 0));
                    window->setPosition(place);
                }
                show();
                settle();
            });
            return;
        }
        if (windowState() & forcedStates)
            setWindowState(windowState() & ~forcedStates);
        settle();
    });
}

void Form1::fitTotalFont()
{
    // A long total shrinks to the width of the label instead of being cut off.
    constexpr qreal smallestPointSize = 6;
    constexpr qreal step = 0.25;
    constexpr qreal designed = layout::row(layout::Role::Total).look.pointSize;
    QFont font = m_total->font();
    const int available = m_total->contentsRect().width() - 2;
    const QString shown = m_total->text();
    for (qreal size = designed; size > smallestPointSize; size -= step) {
        font.setPointSizeF(size);
        if (QFontMetrics(font).horizontalAdvance(shown) <= available)
            break;
    }
    m_total->setFont(font);
}
