#pragma once

#include <cstdint>

class Controls;
class Services;

/// The four ways the player changes the selection: a count choice, a die choice, and typing in
/// either "Other" field. Every text is stored as the control gives it; the roll converts it.
class Selection
{
public:
    /// The index of the count choice "Other" in KEz.
    static constexpr std::int16_t otherCount = 8;
    /// The index of the die choice "Other" in Tip.
    static constexpr std::int16_t otherDie = 0;
    /// The count choice selected when the window opens, and the count text it holds then.
    static constexpr std::int16_t startCount = 1;
    static constexpr char16_t startCountText[] = u"1";
    /// The die choice selected when the window opens, and the sides text it holds then.
    static constexpr std::int16_t startDie = 6;
    static constexpr char16_t startSidesText[] = u"6";

    Selection(Controls &controls, const Services &services);

    /// The count choice with this index was clicked (KEz Click).
    void countChosen(std::int16_t index);
    /// The die choice with this index was clicked (Tip Click).
    void dieChosen(std::int16_t index);
    /// The text of the custom count field changed (Text2 Change).
    void customCountEdited();
    /// The text of the custom die field changed (Text1 Change).
    void customDieEdited();

private:
    Controls &m_controls;
    const Services &m_services;
};
