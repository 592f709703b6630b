#include "window/ChoiceButton.h"

#include <QButtonGroup>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

ChoiceButton::ChoiceButton(const QString &caption, QWidget *parent)
    : QPushButton(caption, parent)
{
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
