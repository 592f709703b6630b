/*
 * Paints the group box's frame directly, bypassing the style.
 */
#include "window/GroupFrame.h"

#include <QPainter>
#include <qdrawutil.h>

GroupFrame::GroupFrame(QWidget *parent)
    : QGroupBox(parent)
{ }

void GroupFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Sunken: Dark and Light, set by looks::apply, form the groove.
    qDrawShadeRect(&painter, rect(), palette(), true, 1);
}
