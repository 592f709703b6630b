#pragma once

#include <QPoint>

class QWidget;

/// Holds the window to the one state it has, against what window managers do to it: asks for
/// its frame, its taskbar entry and its map before every show, and undoes a maximise, a full
/// screen, a minimise or a resize that a window manager forces.
class StateKeeper
{
public:
    /// `closed` is the window's own: a window closed while it was away ends the program.
    StateKeeper(QWidget &window, const bool &closed);

    /// Before the window is shown.
    void aboutToShow();
    /// At a change of the window's state or of its size.
    void putBackWhenForced();

private:
    /// Once the event that forced a state or a size is over: back to normal at the window's size.
    void putBack();
    /// A minimised window that the desktop took off the screen: withdrawn, then shown again at
    /// `place` once the window manager has let go of it.
    void mapAnew();
    void showAgainAt(QPoint place);
    /// Shown again, the window is the active one again, with the control that had the focus.
    void keepActiveWithTheFocus();
    /// The size put back, and a window that was minimised raised and active.
    void settle(bool wasMinimized);

    QWidget &m_window;
    const bool &m_closed;
    bool m_activationAsked = false;
};
