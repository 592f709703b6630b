#pragma once

#include <QWidget>

/// The window's own title bar where the window system leaves the frame to the program (Wayland
/// without X11): the title and a close box, nothing that could minimise, maximise or resize the
/// window. Dragging it moves the window; the close box closes it. It is dimmed while another
/// window is active.
class TitleBar : public QWidget
{
    Q_OBJECT

public:
    explicit TitleBar(QWidget *window);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QRect closeBox() const;
    bool m_closePressed = false;
};
