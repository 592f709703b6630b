#pragma once

#include <QPushButton>

/// A push button drawn alike on every desktop and with every style: a flat face in its palette's
/// Button colour, edged by a one-pixel raised border that sinks while the button is down, with
/// its caption in ButtonText, moved a pixel down and to the right while down. After keyboard
/// navigation a line in ButtonText goes round the caption of the focused button. The pointer
/// passing over it changes nothing.
class GraphicalButton : public QPushButton
{
    Q_OBJECT

public:
    GraphicalButton(Qt::Alignment captionAlignment, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
    /// Whether it is drawn down: while it is pressed.
    virtual bool looksDown() const;
    /// The face's colour, down or not: the palette's Button colour.
    virtual QColor face(bool down) const;

private:
    Qt::Alignment m_captionAlignment;
};
