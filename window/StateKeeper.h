#pragma once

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
    QWidget &m_window;
    const bool &m_closed;
    bool m_activationAsked = false;
};
