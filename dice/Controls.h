#pragma once

#include <QString>

/// The properties of the window that the selection and the roll read and write. The selection
/// lives in the captions of two hidden labels, so it is read back from here, never copied.
class Controls
{
public:
    virtual ~Controls() = default;

    /// The count text: the caption of the hidden label Label1.
    virtual QString countText() const = 0;
    /// Sets the caption of Label1.
    virtual void setCountText(const QString &text) = 0;
    /// The sides text: the caption of the hidden label Label2.
    virtual QString sidesText() const = 0;
    /// Sets the caption of Label2.
    virtual void setSidesText(const QString &text) = 0;
    /// Sets the caption of the label Result, the total on show.
    virtual void setResultText(const QString &text) = 0;
    /// The text of the field Text1, the custom die.
    virtual QString customDieText() const = 0;
    /// The text of the field Text2, the custom count.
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
