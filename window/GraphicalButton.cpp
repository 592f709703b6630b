#include "window/GraphicalButton.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

GraphicalButton::GraphicalButton(Qt::Alignment captionAlignment, QWidget *parent)
    : QPushButton(parent)
    , m_captionAlignment(captionAlignment)
{ }

bool GraphicalButton::looksDown() const
{
    return isDown();
}

QColor GraphicalButton::face(bool) const
{
    return palette().color(QPalette::Button);
}

void GraphicalButton::paintEvent(QPaintEvent *)
{
    // The face is drawn here, not by the style: a style shades its faces (Fusion's darken towards
    // the bottom, but under the pointer), follows the desktop's palette or theme
    // (Windows draws its own grey), and white captions cannot be read on a light one.
    const bool down = looksDown();
    const QPalette &colours = palette();
    const QColor ground = face(down);
    QPainter painter(this);
    painter.fillRect(rect(), ground);
    // Down, the edge is sunken: shaded above and to the left. A face that darkens when down
    // shows it by itself, and its upper edge takes the face's colour.
    const bool faceShowsDown = face(true) != face(false);
    const QColor lit = ground.lighter(down ? 130 : 160);
    const QColor shade = ground.darker(down && faceShowsDown ? 100 : 250);
    painter.setPen(down ? shade : lit);
    painter.drawLine(rect().topLeft(), rect().topRight());
    painter.drawLine(rect().topLeft(), rect().bottomLeft());
    painter.setPen(down ? lit : shade);
    painter.drawLine(rect().bottomLeft(), rect().bottomRight());
    painter.drawLine(rect().topRight(), rect().bottomRight());

    // Keyboard focus: a line round the caption in the caption's colour, which reads on every face.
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
    painter.drawText(area, int(m_captionAlignment | Qt::AlignVCenter), text());
}
