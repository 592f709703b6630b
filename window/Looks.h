#pragma once

#include <QtGlobal>

#include <cstdint>

class QWidget;

/// The window's fonts and colours: the looks its layout table gives each control, and the one
/// place that turns a look into a widget's font and palette. Colours are written &H00BBGGRR&, as
/// the layout gives them, and held as Bgr.
namespace looks {

/// A colour in the layout's order, &H00BBGGRR&: blue in bits 16 to 23, green in 8 to 15, red in
/// 0 to 7, the reverse of a QRgb's.
struct Bgr
{
    std::uint32_t value;

    constexpr int red() const { return int(value & 0xFF); }
    constexpr int green() const { return int((value >> 8) & 0xFF); }
    constexpr int blue() const { return int((value >> 16) & 0xFF); }
    constexpr bool operator==(const Bgr &) const = default;
};

/// Which palette roles a look sets: each kind of control draws with its own.
enum class Kind { Window, Group, Choice, Field, Button, Total, Hidden };
/// The fonts the window names, each with the free fonts that stand in for it.
enum class Font { Default, Caption, Roll, Total };

// No colour of the layout's (whose top byte is always 0): the toolkit's, from the desktop's
// palette.
inline constexpr Bgr noColour {0xFFFFFFFF};

struct Look
{
    Kind kind;
    Font font = Font::Default;
    qreal pointSize = 0;
    Bgr ground = noColour;
    Bgr text = noColour;
    Bgr downGround = noColour; // a choice's face while it is selected
    bool selected = false; // a choice selected when the window opens
};

inline constexpr Bgr windowGround {0x00FFC0C0};
inline constexpr Bgr white {0x00FFFFFF};
inline constexpr Bgr black {0x00000000};
// The choices' faces are the window's own, the same in every desktop palette: the white
// captions read on both at better than 4.5 : 1, and a selected face is three times darker than
// an unselected one.
inline constexpr Bgr choiceFace {0x00C06848}; // red 0x48, green 0x68, blue 0xC0
inline constexpr Bgr choiceDownFace {0x00401810}; // red 0x10, green 0x18, blue 0x40

inline constexpr Look window {Kind::Window, Font::Default, 0, windowGround};
inline constexpr Look group {Kind::Group, Font::Default, 0, windowGround};
inline constexpr Look blackTextGroup {Kind::Group, Font::Default, 0, windowGround, black};
inline constexpr Look choice {Kind::Choice, Font::Caption, 9.75, choiceFace, white, choiceDownFace};
inline constexpr Look selectedChoice {
    Kind::Choice, Font::Caption, 9.75, choiceFace, white, choiceDownFace, true};
inline constexpr Look field {Kind::Field};
// Dark text on the two white grounds whatever the palette: the desktop's text colour is light
// in a dark palette and vanished on white.
inline constexpr Look rollButton {Kind::Button, Font::Roll, 24, white, black};
inline constexpr Look total {Kind::Total, Font::Total, 65.25, white, black};
inline constexpr Look hidden {Kind::Hidden};

// Where the window system leaves the frame to the program, the window's own title bar: white
// on the selected choices' face while the window is active; dimmed while another window is,
// as desktops dim theirs: the window's ground as text, on a ground half-way between the bar's
// and the window's, still readable and plainly not the active bar.
inline constexpr Bgr titleBarGround = choiceDownFace;
inline constexpr Bgr titleBarText = white;
inline constexpr Bgr titleBarInactiveGround {0x00A06C68}; // red 0x68, green 0x6C, blue 0xA0
inline constexpr Bgr titleBarInactiveText = windowGround;

/// Gives `widget` the font and the colours of `look`; roles the look leaves open keep the
/// desktop palette's.
void apply(QWidget &widget, const Look &look);

/// Gives the window's own title bar its ground and text colours.
void applyTitleBar(QWidget &bar);

} // namespace looks
