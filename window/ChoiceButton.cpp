#include "window/ChoiceButton.h"

#include <QButtonGroup>
#include <QStyleOptionButton>
#include <QStylePainter>

ChoiceButton::ChoiceButton(std::int16_t index, const QString &caption, QWidget *parent)
    : QPushButton(caption, parent)
    , m_index(index)
{
    setCheckable(true);
    setAutoDefault(false);
}

void ChoiceButton::paintEvent(QPaintEvent *)
{
    // QPushButton always centres its caption; draw the bevel through the style and the caption
    // ourselves, so that the look stays the platform's own.
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);

    QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    constexpr int margin = 3;
    area.adjust(margin, 0, -margin, 0);
    if (isDown() || isChecked()) {
        area.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
            style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
    }
    painter.drawItemText(area, Qt::AlignRight | Qt::AlignVCenter, option.palette, isEnabled(),
        caption, QPalette::ButtonText);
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
