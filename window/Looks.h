#pragma once

#include <QRgb>

class QWidget;

/// The window's fonts and colours: the looks its layout table gives each control, and the one
/// place that turns a look into a widget's font and palette. Colours are written &H00BBGGRR&
/// (blue in bits 16 to 23, red in bits 0 to 7), as the layout gives them.
namespace looks {

/// Which palette roles a look sets: each kind of control draws with its own.
enum class Kind { Window, Group, Choice, Field, Button, Total, Hidden };
/// The fonts the window names, each with the free fonts that stand in for it.
enum class Font { Default, Caption, Roll, Total };

inline constexpr QRgb noColour = 0xFFFFFFFF; // the toolkit's, from the desktop's palette

struct Look
{
    Kind kind;
    Font font = Font::Default;
    qreal pointSize = 0;
    QRgb ground = noColour;
    QRgb text = noColour;
    QRgb downGround = noColour; // a choice's face while it is selected
    bool selected = false; // a choice selected when the window opens
};

inline constexpr QRgb windowGround = 0x00FFC0C0;
inline constexpr QRgb white = 0x00FFFFFF;
inline constexpr QRgb black = 0x00000000;
// The choices' faces are the window's own, the same in every desktop palette: the white
// captions read on both at better than 4.5 : 1, and a selected face is three times darker than
// an unselected one.
inline constexpr QRgb choiceFace = 0x00C06848; // red 0x48, green 0x68, blue 0xC0
inline constexpr QRgb choiceDownFace = 0x00401810; // red 0x10, green 0x18, blue 0x40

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
inline constexpr QRgb titleBarGround = choiceDownFace;
inline constexpr QRgb titleBarText = white;
inline constexpr QRgb titleBarInactiveGround = 0x00A06C68; // red 0x68, green 0x6C, blue 0xA0
inline constexpr QRgb titleBarInactiveText = windowGround;

/// Gives `widget` the font and the colours of `look`; roles the look leaves open keep the
/// desktop palette's.
void apply(QWidget &widget, const Look &look);

/// Gives the window's own title bar its ground and text colours.
void applyTitleBar(QWidget &bar);

} // namespace looks
