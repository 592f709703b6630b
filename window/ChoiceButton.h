#pragma once

#include "window/GraphicalButton.h"

/// One choice of an option array: a graphical button that stays down while it is selected, its
/// caption drawn right-justified. Its index in the array, the value it stands for, is its id in
/// the array's button group. Its face has its palette's Button colour, Dark while it is down;
/// the caption and the keyboard focus mark have ButtonText. To assistive technologies it is what
/// it does: one of a group of exclusive choices (a radio button), checked while it is selected.
class ChoiceButton : public GraphicalButton
{
    Q_OBJECT

public:
    ChoiceButton(const QString &caption, QWidget *parent);

    /// Makes every choice of the group a tab stop of its own.
    void keepGroupInTabChain();

protected:
    bool looksDown() const override;
    QColor face(bool down) const override;
    void focusInEvent(QFocusEvent *event) override;
};
