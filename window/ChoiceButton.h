#pragma once

#include <QPushButton>

#include <cstdint>

/// One choice of an option array: a push button that stays down while it is selected, its
/// caption drawn right-justified. Its index in the array is also the value it stands for. Its
/// face has its palette's Button colour, Dark while it is down; the caption and the keyboard
/// focus mark have ButtonText. To assistive technologies it is what it does: one of a group of
/// exclusive choices (a radio button), checked while it is selected.
class ChoiceButton : public QPushButton
{
    Q_OBJECT

public:
    ChoiceButton(std::int16_t index, const QString &caption, QWidget *parent);

    std::int16_t index() const { return m_index; }

    /// Makes every choice of the group a tab stop of its own.
    void keepGroupInTabChain();

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    std::int16_t m_index;
};
