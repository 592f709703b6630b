#pragma once

#include "dice/Selection.h"
#include "window/Looks.h"

#include <QRect>

#include <string_view>

/// The window as laid out: one row per control, places and sizes in twips (1440 to the inch, 15
/// to a pixel at 96 dots per inch) relative to the container.
namespace layout {

/// What each control is for. A row is found by its role (and, in an option array, its index),
/// so that a misspelt control does not compile; the name the window's users and tests know a
/// control by is its object name, in the row.
enum class Role {
    Window,
    RollButton,
    DieGroup,
    DieChoice,
    DieField,
    CountGroup,
    CountChoice,
    CountField,
    SidesLabel, // hidden: holds the chosen die, "d6"
    CountLabel, // hidden: holds the chosen number of dice
    Total,
};

inline constexpr int none = -1;

struct Control
{
    Role role;
    std::u16string_view name; // the object name; an option array's choices add "(index)"
    int index; // in its option array; `none` for a control of its own
    Role in; // the container
    int left;
    int top;
    int width;
    int height;
    int tab; // `none`: takes no focus
    std::u16string_view caption;
    looks::Look look;
    std::u16string_view accessibleName;
};

// In the order the window defines them; a group's controls are created in this order, which is
// their stacking order: where two overlap by a pixel, the later one is on top.
inline constexpr Control controls[] = {
    // role, name, index, in, left, top, width, height, tab, caption or text, look,
    // accessible name
    {Role::Window, u"Form1", none, Role::Window, 0, 0, 8295, 4350, none,
        u"Quellmark Dice Rolling System \u00e3", looks::window, u""},
    {Role::RollButton, u"Command1", none, Role::Window, 3720, 1320, 1455, 1455, 20, u"Roll",
        looks::rollButton, u"Roll"},
    {Role::DieGroup, u"Frame2", none, Role::Window, 1920, 240, 1455, 3855, none, u"",
        looks::blackTextGroup, u"Die"},
    {Role::DieChoice, u"Tip", 4, Role::DieGroup, 240, 360, 975, 375, 19, u"d4", looks::choice,
        u"d4"},
    {Role::DieChoice, u"Tip", 8, Role::DieGroup, 240, 1080, 975, 375, 18, u"d8", looks::choice,
        u"d8"},
    {Role::DieChoice, u"Tip", 10, Role::DieGroup, 240, 1440, 975, 375, 17, u"d10", looks::choice,
        u"d10"},
    {Role::DieChoice, u"Tip", 12, Role::DieGroup, 240, 1800, 975, 375, 16, u"d12", looks::choice,
        u"d12"},
    {Role::DieChoice, u"Tip", 20, Role::DieGroup, 240, 2160, 975, 375, 15, u"d20", looks::choice,
        u"d20"},
    {Role::DieChoice, u"Tip", 100, Role::DieGroup, 240, 2520, 975, 375, 14, u"d100", looks::choice,
        u"d100"},
    {Role::DieChoice, u"Tip", Selection::otherDie, Role::DieGroup, 240, 3000, 975, 375, 13,
        u"Other", looks::choice, u"Other die"},
    {Role::DieField, u"Text1", none, Role::DieGroup, 240, 3360, 975, 285, 12, u"d25", looks::field,
        u"Other die, number of faces"},
    {Role::DieChoice, u"Tip", Selection::startDie, Role::DieGroup, 240, 720, 975, 375, 11, u"d6",
        looks::selectedChoice, u"d6"},
    {Role::CountGroup, u"Frame1", none, Role::Window, 240, 240, 1455, 3855, none, u"", looks::group,
        u"Number of dice"},
    {Role::CountChoice, u"KEz", Selection::startCount, Role::CountGroup, 240, 360, 975, 375, 9,
        u"1", looks::selectedChoice, u"1 die"},
    {Role::CountChoice, u"KEz", 2, Role::CountGroup, 240, 720, 975, 375, 8, u"2", looks::choice,
        u"2 dice"},
    {Role::CountChoice, u"KEz", 3, Role::CountGroup, 240, 1080, 975, 375, 7, u"3", looks::choice,
        u"3 dice"},
    {Role::CountChoice, u"KEz", 4, Role::CountGroup, 240, 1440, 975, 375, 6, u"4", looks::choice,
        u"4 dice"},
    {Role::CountChoice, u"KEz", 5, Role::CountGroup, 240, 1800, 975, 375, 5, u"5", looks::choice,
        u"5 dice"},
    {Role::CountChoice, u"KEz", 6, Role::CountGroup, 240, 2160, 975, 375, 4, u"6", looks::choice,
        u"6 dice"},
    {Role::CountChoice, u"KEz", 7, Role::CountGroup, 240, 2520, 975, 375, 3, u"7", looks::choice,
        u"7 dice"},
    {Role::CountChoice, u"KEz", Selection::otherCount, Role::CountGroup, 240, 3000, 975, 375, 2,
        u"Other", looks::choice, u"Other number of dice"},
    {Role::CountField, u"Text2", none, Role::CountGroup, 240, 3360, 975, 285, 1, u"10",
        looks::field, u"Other number of dice, count"},
    {Role::SidesLabel, u"Label2", none, Role::Window, 5880, 240, 855, 735, none,
        Selection::startSidesText, looks::hidden, u""},
    {Role::CountLabel, u"Label1", none, Role::Window, 4680, 240, 855, 735, none,
        Selection::startCountText, looks::hidden, u""},
    {Role::Total, u"Result", none, Role::Window, 5760, 1320, 2295, 1455, none, u"0", looks::total,
        u""},
};

// Where the window system leaves the frame to the program (Wayland without X11), a title bar of
// the window's own stands above the client area, this high.
inline constexpr int titleBarHeight = 360;

/// The row of the control of its own that has `role`; a role without one does not compile.
consteval const Control &row(Role role)
{
    int found = 0;
    const Control *match = nullptr;
    for (const Control &control : controls) {
        if (control.role == role) {
            ++found;
            match = &control;
        }
    }
    if (found != 1 || match->index != none)
        throw "not a control of its own: an option array's choices are rows of their own";
    return *match;
}

inline constexpr int twipsPerPixel = 15; // Qt scales these logical pixels on denser screens

constexpr int toPixels(int twips)
{
    return twips / twipsPerPixel;
}

/// The row's place and size in logical pixels, relative to its container.
constexpr QRect pixels(const Control &row)
{
    return QRect(toPixels(row.left), toPixels(row.top), toPixels(row.width), toPixels(row.height));
}

} // namespace layout
