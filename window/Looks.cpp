#include "window/Looks.h"

#include <QFont>
#include <QFontDatabase>
#include <QPalette>
#include <QStringList>
#include <QWidget>

#include <algorithm>

namespace looks {

namespace {

QColor colour(Bgr bgr)
{
    return QColor(bgr.red(), bgr.green(), bgr.blue());
}

// The families of the list that this machine has, in their order. Qt would skip a missing one
// too, but only after asking fontconfig for its aliases and fallbacks, which is a noticeable
// part of the start-up for the fonts whose first names are missing on most machines.
QStringList installed(const QStringList &families)
{
    const auto family
        = [](const QString &name) { return QStringView(name).left(name.indexOf(u" [")); };
    static const QStringList machine = QFontDatabase::families();
    QStringList found;
    for (const QString &name : families) {
        const bool present = std::any_of(machine.begin(), machine.end(), [&](const QString &m) {
            return family(m).compare(family(name), Qt::CaseInsensitive) == 0;
        });
        if (present)
            found.append(name);
    }
    return found.isEmpty() ? families : found;
}

// The fonts the window names, each followed by the free fonts that stand in for it.
QStringList families(Font font)
{
    switch (font) {
    case Font::Caption:
        return {QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
            QStringLiteral("DejaVu Sans")};
    case Font::Roll:
        // P052 in its OpenType cut first: fontconfig's alias for the missing "Palatino Linotype"
        // leads to the Type 1 cut, which is much slower to open.
        return {QStringLiteral("Palatino Linotype"), QStringLiteral("P052 [UKWN]"),
            QStringLiteral("P052"), QStringLiteral("DejaVu Serif")};
    case Font::Total:
        return {QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"),
            QStringLiteral("DejaVu Serif")};
    case Font::Default:
        break;
    }
    return {};
}

} // namespace

void apply(QWidget &widget, const Look &look)
{
    if (look.font != Font::Default) {
        QFont font;
        font.setFamilies(installed(families(look.font)));
        font.setPointSizeF(look.pointSize);
        font.setBold(true);
        // These fonts only ever show Latin letters and digits, which all three stand-ins have:
        // no fallback fonts are needed, and asking fontconfig for them takes time.
        font.setStyleStrategy(QFont::NoFontMerging);
        widget.setFont(font);
    }
    QPalette palette = widget.palette();
    const auto set = [&palette](QPalette::ColorRole role, Bgr bgr) {
        if (bgr != noColour)
            palette.setColor(role, colour(bgr));
    };
    switch (look.kind) {
    case Kind::Window:
        set(QPalette::Window, look.ground);
        break;
    case Kind::Group:
        set(QPalette::Window, look.ground);
        set(QPalette::WindowText, look.text);
        // The etched frame takes its two lines from the ground, so it looks the same in a light
        // and a dark desktop palette.
        palette.setColor(QPalette::Light, colour(look.ground).lighter(150));
        palette.setColor(QPalette::Dark, colour(look.ground).darker(200));
        break;
    case Kind::Choice:
        set(QPalette::Button, look.ground);
        set(QPalette::Dark, look.downGround);
        set(QPalette::ButtonText, look.text);
        break;
    case Kind::Button:
        set(QPalette::Button, look.ground);
        set(QPalette::ButtonText, look.text);
        break;
    case Kind::Total:
        set(QPalette::Window, look.ground);
        set(QPalette::WindowText, look.text);
        break;
    case Kind::Field:
    case Kind::Hidden:
        break;
    }
    widget.setPalette(palette);
}

void applyTitleBar(QWidget &bar)
{
    QPalette palette = bar.palette();
    for (const QPalette::ColorGroup state : {QPalette::Active, QPalette::Disabled}) {
        palette.setColor(state, QPalette::Window, colour(titleBarGround));
        palette.setColor(state, QPalette::WindowText, colour(titleBarText));
    }
    palette.setColor(QPalette::Inactive, QPalette::Window, colour(titleBarInactiveGround));
    palette.setColor(QPalette::Inactive, QPalette::WindowText, colour(titleBarInactiveText));
    bar.setPalette(palette);
}

} // namespace looks
