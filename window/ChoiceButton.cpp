#include "window/ChoiceButton.h"

#include <QAccessibleWidget>
#include <QButtonGroup>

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

void ChoiceButton::keepGroupInTabChain()
{
    // Qt treats an exclusive group as a single tab stop and strips the others' Tab focus
    // whenever one of them is added or focused; here each choice keeps its own place in the Tab
    // order, so every choice can be reached with Tab and pressed with Space.
    if (QButtonGroup *buttons = group()) {
        for (QAbstractButton *button : buttons->buttons())
            button->setFocusPolicy(Qt::StrongFocus);
    }
}

void ChoiceButton::focusInEvent(QFocusEvent *event)
{
    QPushButton::focusInEvent(event);
    keepGroupInTabChain();
}
