#pragma once

#include "window/GraphicalButton.h"

/// One choice of an option array: a graphical button that stays down while it is selected, its
/// caption drawn right-justified. Its index in the array, the value it stands for, is its id in
/// the array's button group. Its face has its palette's Button colour, Dark while it is down;
/// the caption and the keyboard focus mark have ButtonText. To assistive technologies it is what
/// it does: one of a group of exclusive choices (a radio button), checked while it is selected.
/// The selected choice is its group's one tab stop; the arrow keys select the next or the
/// previous choice of the group, as a click on it does.
class ChoiceButton : public GraphicalButton
{
    Q_OBJECT

public:
    ChoiceButton(const QString &caption, QWidget *parent);

    /// Makes the selected choice of the group its one tab stop; the others take the focus from a
    /// click or an arrow key.
    void keepTabStopOnSelected();

protected:
    bool looksDown() const override;
    QColor face(bool down) const override;
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};
