#pragma once

#include <QString>

/// The properties of the window that the selection and the roll read and write. The selection
/// lives in the captions of two hidden labels, so it is read back from here, never copied.
class Controls
{
public:
    virtual ~Controls() = default;

    /// The number of dice chosen, as text: the caption of the hidden label Label1. Kept as
    /// text, not a number, so that a roll can quote what the player typed when it cannot be read.
    virtual QString countText() const = 0;
    /// Chooses the number of dice for the frames still to come: a roll reads it afresh each frame.
    virtual void setCountText(const QString &text) = 0;
    /// The die chosen, as text ("d6", or what was typed under "Other"): the caption of the
    /// hidden label Label2.
    virtual QString sidesText() const = 0;
    /// Chooses the die; the roll itself takes off the leading "d" once, before its first frame.
    virtual void setSidesText(const QString &text) = 0;
    /// Shows a total in Result; the window fits the text to the label.
    virtual void setResultText(const QString &text) = 0;
    /// What the player typed under the die's "Other" (Text1): the die while "Other" is chosen.
    virtual QString customDieText() const = 0;
    /// What the player typed under the count's "Other" (Text2): the count while "Other" is chosen.
    virtual QString customCountText() const = 0;
    /// The Value of the option Tip(0): whether the die "Other" is selected.
    virtual bool isOtherDieSelected() const = 0;
    /// The Value of the option KEz(8): whether the count "Other" is selected.
    virtual bool isOtherCountSelected() const = 0;
    /// Whether the window has been closed; a roll stops as soon as it sees this.
    virtual bool isClosed() const = 0;
    /// Tells the player why a roll stopped; returns when the player has read it.
    virtual void reportRollFailure(const QString &message) = 0;
};
