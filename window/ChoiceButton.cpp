#include "window/ChoiceButton.h"

#include <QAccessibleWidget>
#include <QButtonGroup>
#include <QKeyEvent>

#include <algorithm>

namespace {

// Qt describes a checkable push button as a check box, and a screen reader then announces
// sixteen independent boxes: each choice is one of a group of exclusive choices instead, named
// by the group box it stands in.
class AccessibleChoice : public QAccessibleWidget
{
public:
    explicit AccessibleChoice(ChoiceButton *choice)
        : QAccessibleWidget(choice, QAccessible::RadioButton)
    { }

    QString text(QAccessible::Text t) const override
    {
        QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty())
            text = choice()->text();
        return text;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = choice()->isChecked();
        state.pressed = choice()->isDown();
        return state;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (choice()->isEnabled())
            names << toggleAction();
        return names << QAccessibleWidget::actionNames();
    }

    void doAction(const QString &action) override
    {
        if (action == toggleAction() || action == pressAction()) {
            if (choice()->isEnabled())
                choice()->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    ChoiceButton *choice() const { return static_cast<ChoiceButton *>(widget()); }
};

QAccessibleInterface *accessibleChoice(const QString &className, QObject *object)
{
    if (className == QLatin1String(ChoiceButton::staticMetaObject.className()))
        return new AccessibleChoice(static_cast<ChoiceButton *>(object));
    return nullptr;
}

} // namespace

// The caption is set here, not by QPushButton: setting it tells assistive technologies, which
// would then describe the choice as a plain push button, before this constructor has made it a
// ChoiceButton.
ChoiceButton::ChoiceButton(const QString &caption, QWidget *parent)
    : GraphicalButton(Qt::AlignRight, parent)
{
    static const bool described = [] {
        QAccessible::installFactory(accessibleChoice);
        return true;
    }();
    Q_UNUSED(described);
    setText(caption);
    setCheckable(true);
    setAutoDefault(false);
    // However it was selected: a click, a key, a screen reader's action.
    connect(this, &QAbstractButton::toggled, this, [this](bool selected) {
        if (selected)
            keepTabStopOnSelected();
    });
}

bool ChoiceButton::looksDown() const
{
    // A selected choice looks pressed.
    return isDown() || isChecked();
}

QColor ChoiceButton::face(bool down) const
{
    // Down, the face is three times darker.
    return palette().color(down ? QPalette::Dark : QPalette::Button);
}

void ChoiceButton::keepTabStopOnSelected()
{
    // Tab enters a group at its selected choice and leaves it at the next control, as it does
    // in an option group on Windows; inside the group the arrow keys choose. Qt moves the one tab
    // stop of an exclusive group to whichever choice last had the focus instead, and a choice
    // that the focus left without selecting it would be where Tab came back.
    if (QButtonGroup *buttons = group()) {
        for (QAbstractButton *button : buttons->buttons())
            button->setFocusPolicy(button->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

void ChoiceButton::focusInEvent(QFocusEvent *event)
{
    QPushButton::focusInEvent(event);
    keepTabStopOnSelected();
}

void ChoiceButton::keyPressEvent(QKeyEvent *event)
{
    // Each arrow key is a click on the next choice (Down, Right) or the previous one (Up, Left)
    // in the group as it stands on the screen, top to bottom, and round from the last to the
    // first; then that choice has the focus. A selection runs exactly what a click runs: the
    // click's own toggle selects it, and the group reports it as for the mouse. Selected before
    // the focus moves, so that a screen reader that asks on the focus hears it selected. Qt's
    // own arrows would move the focus alone, and select only when they leave the selected one.
    int step = 0;
    switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Right:
        step = 1;
        break;
    case Qt::Key_Up:
    case Qt::Key_Left:
        step = -1;
        break;
    default:
        GraphicalButton::keyPressEvent(event);
        return;
    }
    QButtonGroup *buttons = group();
    if (!buttons || (event->modifiers() & ~Qt::KeypadModifier)) {
        event->ignore();
        return;
    }
    QList<QAbstractButton *> choices = buttons->buttons();
    std::stable_sort(choices.begin(), choices.end(),
        [](QAbstractButton *a, QAbstractButton *b) { return a->y() < b->y(); });
    const qsizetype count = choices.size();
    const qsizetype here = choices.indexOf(this);
    QAbstractButton *next = choices.at((here + step + count) % count);
    next->click();
    next->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}
