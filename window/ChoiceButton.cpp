#include "window/ChoiceButton.h"

#include <QAccessibleWidget>
#include <QButtonGroup>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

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
    : QPushButton(parent)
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

void ChoiceButton::paintEvent(QPaintEvent *)
{
    // The face is drawn here, not by the style: the style's faces follow the desktop palette,
    // and white captions cannot be read on a light one. A selected choice looks pressed: a
    // sunken edge, a face three times darker, the caption one pixel down and to the right.
    const bool down = isDown() || isChecked();
    const QPalette &colours = palette();
    const QColor face = down ? colours.color(QPalette::Dark) : colours.color(QPalette::Button);
    QPainter painter(this);
    painter.fillRect(rect(), face);
    const QColor lit = face.lighter(down ? 130 : 160);
    const QColor shade = face.darker(down ? 100 : 250);
    painter.setPen(down ? shade : lit);
    painter.drawLine(rect().topLeft(), rect().topRight());
    painter.drawLine(rect().topLeft(), rect().bottomLeft());
    painter.setPen(down ? lit : shade);
    painter.drawLine(rect().bottomLeft(), rect().bottomRight());
    painter.drawLine(rect().topRight(), rect().bottomRight());

    // Keyboard focus: a line round the caption in the caption's colour, which reads on both faces.
    QStyleOptionButton option;
    initStyleOption(&option);
    if (hasFocus() && (option.state & QStyle::State_KeyboardFocusChange)) {
        constexpr int inset = 3;
        painter.setPen(colours.color(QPalette::ButtonText));
        painter.drawRect(rect().adjusted(inset, inset, -inset - 1, -inset - 1));
    }

    QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    constexpr int margin = 3;
    area.adjust(margin, 0, -margin, 0);
    if (down)
        area.translate(1, 1);
    painter.setFont(font());
    painter.setPen(colours.color(QPalette::ButtonText));
    painter.drawText(area, Qt::AlignRight | Qt::AlignVCenter, text());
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
