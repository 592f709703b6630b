#include "window/Form1.h"

#include "platform/SendDrawn.h"
#include "window/AccessibleForm.h"
#include "window/FailureBox.h"
#include "window/FormBuilder.h"
#include "window/Layout.h"
#include "window/Looks.h"
#include "window/TotalLabel.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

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
    // The button has drawn itself up again as it was clicked (and down as it was pressed, when
    // the press came with the release), and the cue holds the thread still from here on: sent
    // only when the event loop next waits, those looks would reach the screen after the cue,
    // beside the first total.
    windowsystem::sendDrawn();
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
    m_stateKeeper.aboutToShow();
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
        m_stateKeeper.putBackWhenForced();
    QWidget::changeEvent(event);
}

void Form1::resizeEvent(QResizeEvent *event)
{
    m_stateKeeper.putBackWhenForced();
    QWidget::resizeEvent(event);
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
