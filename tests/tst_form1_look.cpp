// What the player sees of the real window, worked out from its pixels: every text readable
// against the colour around it, a selected choice plainly down, keyboard focus visible, and no
// caption or total cut off, in a light and a dark desktop palette. ctest runs this suite at the
// scale factors 1, 1.25, 1.5 and 2 (QT_SCALE_FACTOR).

#include "support/LayoutRows.h"
#include "support/WindowUnderTest.h"
#include "window/Looks.h"
#include "window/TitleBar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QtTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

// Qt's own light palette (Fusion), and the dark palette Qt reads from GTK 3's Adwaita:dark
// (QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark, measured under X11).
QPalette lightPalette()
{
    return QApplication::style()->standardPalette();
}

QPalette darkPalette()
{
    QPalette palette;
    const auto grey = [](int v) { return QColor(v, v, v); };
    palette.setColor(QPalette::WindowText, grey(240));
    palette.setColor(QPalette::Button, grey(50));
    palette.setColor(QPalette::Light, grey(75));
    palette.setColor(QPalette::Midlight, grey(42));
    palette.setColor(QPalette::Dark, grey(33));
    palette.setColor(QPalette::Mid, grey(38));
    palette.setColor(QPalette::Text, grey(240));
    palette.setColor(QPalette::BrightText, grey(75));
    palette.setColor(QPalette::ButtonText, grey(240));
    palette.setColor(QPalette::Base, grey(36));
    palette.setColor(QPalette::Window, grey(50));
    palette.setColor(QPalette::Shadow, grey(25));
    palette.setColor(QPalette::Highlight, QColor(48, 140, 198));
    palette.setColor(QPalette::HighlightedText, grey(240));
    return palette;
}

// The desktop palettes a look is checked in, by name.
std::vector<std::pair<const char *, QPalette>> lightAndDark()
{
    return {{"light", lightPalette()}, {"dark", darkPalette()}};
}

// WCAG 2.1 relative luminance and contrast ratio.
double luminance(QRgb c)
{
    static const auto linear = [] {
        std::array<double, 256> table {};
        for (int v = 0; v < 256; ++v) {
            const double s = v / 255.0;
            table[std::size_t(v)] = s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        }
        return table;
    }();
    return 0.2126 * linear[std::size_t(qRed(c))] + 0.7152 * linear[std::size_t(qGreen(c))]
        + 0.0722 * linear[std::size_t(qBlue(c))];
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A control as it is on screen: the window's pixels over the control's place, with whatever
// overlaps it, at the screen's device pixel ratio.
struct Shot
{
    QImage image;
    qreal ratio = 1;

    // The inside of the control: `margin` logical pixels in from each edge, past bevels,
    // borders and focus marks.
    QRect inside(int margin) const
    {
        const int m = int(std::ceil(margin * ratio));
        return image.rect().adjusted(m, m, -m, -m);
    }
};

Shot shoot(Form1 &form, QWidget *control)
{
    const QRect place(control->mapTo(&form, QPoint(0, 0)), control->size());
    const QPixmap pixmap = form.grab(place);
    return {pixmap.toImage().convertToFormat(QImage::Format_RGB32), pixmap.devicePixelRatio()};
}

// The colour most pixels of the area have: the ground the text stands on.
QRgb ground(const QImage &image, const QRect &area)
{
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y) & 0xFFFFFF];
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    }
    return best;
}

// The contrast of the glyphs against their ground. Glyph edges are blended with the ground, so
// it is the contrast that the glyphs' cores reach: the `core`-th strongest pixel of the area.
// Taking one pixel would let a stray dot pass for a caption.
double inkContrast(const QImage &image, const QRect &area, QRgb around, int core)
{
    std::vector<double> contrasts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            contrasts.push_back(contrast(image.pixel(x, y), around));
    if (int(contrasts.size()) < core)
        return 1;
    std::nth_element(
        contrasts.begin(), contrasts.begin() + (core - 1), contrasts.end(), std::greater<double>());
    return contrasts[std::size_t(core - 1)];
}

// The smallest rectangle holding every pixel that stands out from the ground.
QRect inkBounds(const QImage &image, const QRect &area, QRgb around)
{
    QRect bounds;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (contrast(image.pixel(x, y), around) >= 1.5)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

QString colourName(QRgb c)
{
    return QColor(c).name();
}

// Every choice of the two option arrays, from the layout table.
const QStringList choices = [] {
    QStringList names;
    for (const layout::Role array : {layout::Role::CountChoice, layout::Role::DieChoice})
        for (const layout::Control *row : layoutrows::choices(array))
            names << layoutrows::objectName(*row);
    return names;
}();

} // namespace

class tst_Form1Look : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void textsReadable_data();
    void textsReadable();
    void downChoiceStandsOut_data();
    void downChoiceStandsOut();
    void downChoiceIsSunken_data();
    void downChoiceIsSunken();
    void groupFramesEtched_data();
    void groupFramesEtched();
    void keyboardFocusVisible_data();
    void keyboardFocusVisible();
    void textsWhole_data();
    void textsWhole();
    void rollFaceIsWhite_data();
    void rollFaceIsWhite();
    void titleBarShowsActiveState_data();
    void titleBarShowsActiveState();

private:
    void addPaletteColumn();
    void openWindow();

    std::unique_ptr<WindowUnderTest> m_window;
    QPalette m_systemPalette;
};

void tst_Form1Look::init()
{
    m_systemPalette = QApplication::palette();
}

void tst_Form1Look::cleanup()
{
    m_window.reset();
    QApplication::setPalette(m_systemPalette);
}

void tst_Form1Look::addPaletteColumn()
{
    QTest::addColumn<QPalette>("palette");
}

void tst_Form1Look::openWindow()
{
    QFETCH(QPalette, palette);
    // The desktop's palette is in place before the window is made, as when the program starts.
    QApplication::setPalette(palette);
    m_window = std::make_unique<WindowUnderTest>();
    QVERIFY(m_window->shown);
}

void tst_Form1Look::textsReadable_data()
{
    addPaletteColumn();
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("down"); // a choice: selected first

    for (const auto &[paletteName, palette] : lightAndDark()) {
        for (const QString &choice : choices) {
            for (bool down : {false, true}) {
                QTest::addRow("%s %s %s", paletteName, qPrintable(choice), down ? "down" : "up")
                    << palette << choice << down;
            }
        }
        for (const char *control : {"Command1", "Result", "Text1", "Text2"})
            QTest::addRow("%s %s", paletteName, control) << palette << QString(control) << false;
    }
}

void tst_Form1Look::textsReadable()
{
    openWindow();
    QFETCH(QString, control);
    QFETCH(bool, down);
    auto *widget = m_window->find(control);
    if (auto *button = qobject_cast<QAbstractButton *>(widget); button && button->isCheckable()) {
        if (down != button->isChecked()) {
            // Down: select it. Up: select another choice of its group.
            const bool count = control.startsWith("KEz");
            QAbstractButton *other
                = count ? m_window->option("KEz", 7) : m_window->option("Tip", 100);
            if (other == button)
                other = count ? m_window->option("KEz", 6) : m_window->option("Tip", 20);
            m_window->click(down ? button : other);
        }
        QCOMPARE(button->isChecked(), down);
    }
    // Keyboard focus is Text2's at start; its mark must not count as text.
    m_window->find("Command1")->setFocus();
    if (control == "Command1")
        m_window->find("Text2")->setFocus();

    const Shot shot = shoot(*m_window->form, widget);
    const QRect inside = shot.inside(4);
    const QRgb around = ground(shot.image, inside);
    // The thinnest caption, "1", has a stem of about two by ten logical pixels.
    const int core = int(12 * shot.ratio * shot.ratio);
    const double measured = inkContrast(shot.image, inside, around, core);
    qInfo("%s: %.2f : 1 on %s", QTest::currentDataTag(), measured, qPrintable(colourName(around)));
    QVERIFY2(measured >= 4.5,
        qPrintable(QString("%1 : 1 on %2").arg(measured, 0, 'f', 2).arg(colourName(around))));
}

void tst_Form1Look::downChoiceStandsOut_data()
{
    addPaletteColumn();
    QTest::addColumn<QString>("down");
    QTest::addColumn<QString>("up");
    for (const auto &[paletteName, palette] : lightAndDark()) {
        QTest::addRow("%s KEz", paletteName) << palette << "KEz(1)"
                                             << "KEz(2)";
        QTest::addRow("%s Tip", paletteName) << palette << "Tip(6)"
                                             << "Tip(0)";
    }
}

void tst_Form1Look::downChoiceStandsOut()
{
    openWindow();
    QFETCH(QString, down);
    QFETCH(QString, up);
    QVERIFY(m_window->find<QAbstractButton>(down)->isChecked());
    QVERIFY(!m_window->find<QAbstractButton>(up)->isChecked());
    m_window->find("Command1")->setFocus();
    const Shot downShot = shoot(*m_window->form, m_window->find(down));
    const Shot upShot = shoot(*m_window->form, m_window->find(up));
    const QRgb downFace = ground(downShot.image, downShot.inside(4));
    const QRgb upFace = ground(upShot.image, upShot.inside(4));
    const double measured = contrast(downFace, upFace);
    qInfo("%s: down %s, up %s, %.2f : 1", QTest::currentDataTag(), qPrintable(colourName(downFace)),
        qPrintable(colourName(upFace)), measured);
    QVERIFY2(measured >= 3,
        qPrintable(QString("down %1 against up %2: %3 : 1")
                       .arg(colourName(downFace), colourName(upFace))
                       .arg(measured, 0, 'f', 2)));
}

void tst_Form1Look::downChoiceIsSunken_data()
{
    addPaletteColumn();
    QTest::addColumn<QString>("choice");
    for (const auto &[paletteName, palette] : lightAndDark()) {
        QTest::addRow("%s KEz(2)", paletteName) << palette << "KEz(2)";
        QTest::addRow("%s Tip(0)", paletteName) << palette << "Tip(0)";
    }
}

void tst_Form1Look::downChoiceIsSunken()
{
    // A choice goes down as a button is pressed in: its left edge no longer lit, its right edge
    // lit, its caption a pixel to the right and down.
    openWindow();
    QFETCH(QString, choice);
    auto *button = m_window->find<QAbstractButton>(choice);
    m_window->find("Command1")->setFocus();
    const Shot up = shoot(*m_window->form, button);
    m_window->click(button);
    m_window->find("Command1")->setFocus();
    QVERIFY(button->isChecked());
    const Shot down = shoot(*m_window->form, button);
    const QRgb upFace = ground(up.image, up.inside(4));
    const QRgb downFace = ground(down.image, down.inside(4));
    const int middle = up.image.height() / 2;
    const int right = int((button->width() - 1) * up.ratio); // the device column of the edge
    QVERIFY2(luminance(up.image.pixel(0, middle)) > luminance(upFace), "up: left edge not lit");
    QVERIFY2(luminance(up.image.pixel(right, middle)) < luminance(upFace), "up: right edge lit");
    QCOMPARE(colourName(down.image.pixel(0, middle)), colourName(downFace));
    QVERIFY2(luminance(down.image.pixel(right, middle)) > luminance(downFace),
        "down: right edge not lit");

    const QRect upInk = inkBounds(up.image, up.inside(3), upFace);
    const QRect downInk = inkBounds(down.image, down.inside(3), downFace);
    const int most = int(std::ceil(up.ratio)) + 1;
    const QPoint moved = downInk.bottomRight() - upInk.bottomRight();
    QVERIFY2(moved.x() >= 1 && moved.x() <= most && moved.y() >= 1 && moved.y() <= most,
        qPrintable(
            QString("the caption moved by %1, %2 device pixels").arg(moved.x()).arg(moved.y())));
}

void tst_Form1Look::groupFramesEtched_data()
{
    addPaletteColumn();
    QTest::addColumn<QString>("group");
    for (const auto &[paletteName, palette] : lightAndDark()) {
        QTest::addRow("%s Frame1", paletteName) << palette << "Frame1";
        QTest::addRow("%s Frame2", paletteName) << palette << "Frame2";
    }
}

void tst_Form1Look::groupFramesEtched()
{
    // Each group's frame is sunken into the window: dark above and to the left, light below
    // and to the right, whatever the desktop's palette.
    openWindow();
    QFETCH(QString, group);
    const Shot shot = shoot(*m_window->form, m_window->find(group));
    const QRgb inside = ground(shot.image, shot.inside(4));
    const QImage &image = shot.image;
    const int last = image.width() - 1;
    const int bottom = image.height() - 1;
    const int middleX = image.width() / 2;
    const int middleY = image.height() / 2;
    for (const QPoint dark : {QPoint(0, middleY), QPoint(middleX, 0)})
        QVERIFY2(luminance(image.pixel(dark)) < luminance(inside),
            qPrintable(QString("at %1, %2: %3 on %4")
                           .arg(dark.x())
                           .arg(dark.y())
                           .arg(colourName(image.pixel(dark)), colourName(inside))));
    for (const QPoint light : {QPoint(last, middleY), QPoint(middleX, bottom)})
        QVERIFY2(luminance(image.pixel(light)) > luminance(inside),
            qPrintable(QString("at %1, %2: %3 on %4")
                           .arg(light.x())
                           .arg(light.y())
                           .arg(colourName(image.pixel(light)), colourName(inside))));
}

// How the focus comes to a button in keyboardFocusVisible.
enum class Focused {
    ByTab, // from the tab stop before it
    ByArrow, // by Down from the choice above it, which a click selected
    ByScreenReader, // moved there by a screen reader, once Tab has been used
    ByMouse, // as a press of the mouse on it gives it
};
Q_DECLARE_METATYPE(Focused)

void tst_Form1Look::keyboardFocusVisible_data()
{
    addPaletteColumn();
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("down"); // a choice: selected first
    QTest::addColumn<Focused>("focused"); // only the mouse leaves no mark
    for (const auto &[paletteName, palette] : lightAndDark()) {
        // Tab and the arrows bring the focus to selected choices alone; an up one has it only
        // where a screen reader puts it.
        QTest::addRow("%s KEz(8) up, by a screen reader", paletteName)
            << palette << "KEz(8)" << false << Focused::ByScreenReader;
        QTest::addRow("%s KEz(8) down", paletteName)
            << palette << "KEz(8)" << true << Focused::ByTab;
        QTest::addRow("%s KEz(2) down, by the arrow", paletteName)
            << palette << "KEz(2)" << true << Focused::ByArrow;
        QTest::addRow("%s Command1", paletteName)
            << palette << "Command1" << false << Focused::ByTab;
        QTest::addRow("%s KEz(8) down, by the mouse", paletteName)
            << palette << "KEz(8)" << true << Focused::ByMouse;
        QTest::addRow("%s Command1, by the mouse", paletteName)
            << palette << "Command1" << false << Focused::ByMouse;
    }
}

void tst_Form1Look::keyboardFocusVisible()
{
    openWindow();
    QFETCH(QString, control);
    QFETCH(bool, down);
    QFETCH(Focused, focused);
    const bool byKeyboard = focused != Focused::ByMouse;
    auto *button = m_window->find<QAbstractButton>(control);
    if (down)
        m_window->click(button);
    // The tab stop before it, from which Tab brings the focus to it.
    QWidget *previous = button->previousInFocusChain();
    while (!(previous->focusPolicy() & Qt::TabFocus) || !previous->isVisible())
        previous = previous->previousInFocusChain();
    previous->setFocus(Qt::MouseFocusReason);
    const Shot before = shoot(*m_window->form, button);
    QWidget *other = m_window->find("Tip(12)"); // a button the focus does not come near
    const Shot otherBefore = shoot(*m_window->form, other);
    switch (focused) {
    case Focused::ByTab:
        QTest::keyClick(previous, Qt::Key_Tab);
        break;
    case Focused::ByArrow: {
        // The choice above it, clicked, leaves this one up; Down selects it again.
        QWidget *above = m_window->find("KEz(1)");
        m_window->click(above);
        QTest::keyClick(above, Qt::Key_Down);
        break;
    }
    case Focused::ByScreenReader:
        QTest::keyClick(previous, Qt::Key_Tab);
        button->setFocus(Qt::OtherFocusReason);
        break;
    case Focused::ByMouse:
        button->setFocus(Qt::MouseFocusReason); // what a press of the mouse on it does
        break;
    }
    QCOMPARE(QApplication::focusWidget(), button);
    const Shot after = shoot(*m_window->form, button);
    // One mark only, on the button with the focus.
    const Shot otherAfter = shoot(*m_window->form, other);
    QVERIFY2(otherAfter.image == otherBefore.image, "a button without the focus shows a mark");
    QCOMPARE(after.image.size(), before.image.size());

    // The focus mark: pixels that changed, and stand out from the face by 3 : 1 (WCAG's
    // non-text contrast). A mark that goes round the button has at least its width and height.
    const QRgb face = ground(before.image, before.inside(4));
    int marked = 0;
    for (int y = 0; y < after.image.height(); ++y)
        for (int x = 0; x < after.image.width(); ++x)
            if (after.image.pixel(x, y) != before.image.pixel(x, y)
                && contrast(after.image.pixel(x, y), face) >= 3)
                ++marked;
    const int needed = int((button->width() + button->height()) * after.ratio);
    if (!byKeyboard) {
        // A mark for the mouse would stay on every button clicked, which the keyboard never used.
        // Inside the edges only: the field before it, which overlaps by a pixel, loses its own.
        const QRect inside = after.inside(2);
        int changed = 0;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                changed += after.image.pixel(x, y) != before.image.pixel(x, y);
        QVERIFY2(changed == 0, qPrintable(QString("%1 pixels of a focus mark").arg(changed)));
        return;
    }
    qInfo("%s: %d pixels of the focus mark at 3 : 1 on %s, %d needed", QTest::currentDataTag(),
        marked, qPrintable(colourName(face)), needed);
    QVERIFY2(marked >= needed, qPrintable(QString("%1 of %2").arg(marked).arg(needed)));
}

void tst_Form1Look::textsWhole_data()
{
    addPaletteColumn();
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("total"); // shown in Result first, when not empty
    // Qt 6.4 on Windows gives a program the system's light palette whatever the desktop's mode
    // (a dark one only with -platform windows:darkmode=2, which the program does not ask for).
    std::vector palettes {std::pair {"light", lightPalette()}};
    if (QGuiApplication::platformName() != u"windows")
        palettes.push_back({"dark", darkPalette()});
    for (const auto &[paletteName, palette] : palettes) {
        for (const QString &choice : choices)
            QTest::addRow("%s %s", paletteName, qPrintable(choice)) << palette << choice << "";
        QTest::addRow("%s Command1", paletteName) << palette << "Command1"
                                                  << "";
        for (const char *field : {"Text1", "Text2"})
            QTest::addRow("%s %s", paletteName, field) << palette << field << "";
        for (const char *total : {"0", "600", "599999999999", "-9007199254740992",
                 "1.23456789012346E+20", "-1.79769313486232E+308"})
            QTest::addRow("%s total %s", paletteName, total) << palette << "Result" << total;
    }
}

void tst_Form1Look::textsWhole()
{
    openWindow();
    QFETCH(QString, control);
    QFETCH(QString, total);
    if (!total.isEmpty())
        m_window->form->setResultText(total);
    m_window->find("Command1")->setFocus();
    if (control == "Command1")
        m_window->find("Text2")->setFocus();
    // A caption cut off by its control shows less ink than the same text drawn in the same
    // font where nothing can cut it.
    QWidget *widget = m_window->find(control);
    QString caption;
    if (auto *label = qobject_cast<QLabel *>(widget))
        caption = label->text();
    else if (auto *field = qobject_cast<QLineEdit *>(widget))
        caption = field->text();
    else
        caption = qobject_cast<QAbstractButton *>(widget)->text();
    const Shot shot = shoot(*m_window->form, widget);
    const QRect inside = shot.inside(3);
    const QRect ink = inkBounds(shot.image, inside, ground(shot.image, inside));

    QImage free(QSize(1200, 300) * shot.ratio, QImage::Format_RGB32);
    free.setDevicePixelRatio(shot.ratio);
    free.fill(Qt::white);
    {
        QPainter painter(&free);
        painter.setFont(widget->font());
        painter.setPen(Qt::black);
        painter.drawText(QPoint(50, 200), caption);
    }
    const QRect whole = inkBounds(free, free.rect(), qRgb(255, 255, 255));
    QVERIFY(!whole.isEmpty());
    // Glyph edges blend differently on other grounds: a device pixel or so either way.
    const int slack = int(std::ceil(shot.ratio)) + 1;
    QVERIFY2(std::abs(ink.width() - whole.width()) <= slack
            && std::abs(ink.height() - whole.height()) <= slack,
        qPrintable(QString("\"%1\" shows %2x%3 of %4x%5 device pixels")
                       .arg(caption)
                       .arg(ink.width())
                       .arg(ink.height())
                       .arg(whole.width())
                       .arg(whole.height())));
    // Every text stands in the middle of its control's height; the total, the fields' texts and
    // Roll's caption in the middle of its width too, the choices' captions to the right.
    // (Centred by the font's ascent and descent: captions without descenders sit a little high.)
    const int above = ink.top() - inside.top();
    const int below = inside.bottom() - ink.bottom();
    QVERIFY2(std::abs(above - below) <= std::max(2 * slack, ink.height() / 4),
        qPrintable(QString("\"%1\" is %2 device pixels from the top, %3 from the bottom")
                       .arg(caption)
                       .arg(above)
                       .arg(below)));
    if (control.startsWith(u"KEz") || control.startsWith(u"Tip"))
        return;
    const int left = ink.left() - inside.left();
    const int right = inside.right() - ink.right();
    QVERIFY2(std::abs(left - right) <= 2 * slack,
        qPrintable(QString("\"%1\" is %2 device pixels from the left, %3 from the right")
                       .arg(caption)
                       .arg(left)
                       .arg(right)));
}

void tst_Form1Look::rollFaceIsWhite_data()
{
    addPaletteColumn();
    QTest::addColumn<bool>("underPointer");
    QTest::addColumn<bool>("down");
    for (const auto &[paletteName, palette] : lightAndDark()) {
        QTest::addRow("%s", paletteName) << palette << false << false;
        QTest::addRow("%s under the pointer", paletteName) << palette << true << false;
        QTest::addRow("%s pressed", paletteName) << palette << true << true;
    }
}

void tst_Form1Look::rollFaceIsWhite()
{
    // Roll is a graphical button with a white face: white to its edge, whatever the palette,
    // wherever the pointer is, pressed or not; a style's shading or hover light is not.
    openWindow();
    QFETCH(bool, underPointer);
    QFETCH(bool, down);
    auto *roll = m_window->find<QAbstractButton>("Command1");
    roll->setAttribute(Qt::WA_UnderMouse, underPointer);
    roll->setDown(down);
    const Shot shot = shoot(*m_window->form, roll);
    const QRgb white = qRgb(255, 255, 255);
    const QRect face = shot.inside(2);
    const QRect caption = inkBounds(shot.image, face, white).adjusted(-1, -1, 1, 1);
    QVERIFY(!caption.isEmpty());
    int other = 0;
    QRgb seen = white;
    for (int y = face.top(); y <= face.bottom(); ++y)
        for (int x = face.left(); x <= face.right(); ++x)
            if (!caption.contains(x, y)
                && (shot.image.pixel(x, y) & 0xFFFFFF) != (white & 0xFFFFFF)) {
                ++other;
                seen = shot.image.pixel(x, y);
            }
    QVERIFY2(other == 0,
        qPrintable(QString("%1 pixels of the face are not white, e.g. %2")
                       .arg(other)
                       .arg(colourName(seen))));
}

void tst_Form1Look::titleBarShowsActiveState_data()
{
    addPaletteColumn();
    for (const auto &[paletteName, palette] : lightAndDark())
        QTest::addRow("%s", paletteName) << palette;
}

void tst_Form1Look::titleBarShowsActiveState()
{
    // The window's own title bar (Wayland): its colours while the window is active, dimmed
    // while another window is, and back when it is active again. (That the screen shows the
    // change at once, wayland_window.sh sees.)
    QFETCH(QPalette, palette);
    QApplication::setPalette(palette);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Quellmark Dice Rolling System \u00E3"));
    const QSize barSize(layout::pixels(layout::row(layout::Role::Window)).width(),
        layout::toPixels(layout::titleBarHeight));
    window.setFixedSize(barSize.width(), 60);
    auto *bar = new TitleBar(&window);
    bar->setGeometry(QRect(QPoint(0, 0), barSize));
    looks::applyTitleBar(*bar);
    QWidget other;
    other.setFixedSize(100, 100);
    other.show();

    struct Seen
    {
        QRgb ground;
        double text;
    };
    const auto seen = [&] {
        const QPixmap pixmap = window.grab(QRect(QPoint(0, 0), barSize));
        const QImage image = pixmap.toImage().convertToFormat(QImage::Format_RGB32);
        const qreal ratio = pixmap.devicePixelRatio();
        const QRect area(QPoint(0, 0), barSize * ratio);
        const QRgb around = ground(image, area);
        return Seen {around & 0xFFFFFF, inkContrast(image, area, around, int(12 * ratio * ratio))};
    };
    // The looks' colours are written blue, green, red.
    const auto onScreen = [](looks::Bgr written) {
        const QRgb bgr = written.value;
        return qRgb(qBlue(bgr), qGreen(bgr), qRed(bgr)) & 0xFFFFFF;
    };
    const auto activate = [](QWidget &widget) {
        widget.activateWindow();
        return QTest::qWaitForWindowActive(&widget);
    };

    window.show();
    QVERIFY(activate(window));
    QTRY_COMPARE(seen().ground, onScreen(looks::titleBarGround));
    const Seen active = seen();
    QVERIFY2(active.text >= 4.5, qPrintable(QString::number(active.text)));

    QVERIFY(activate(other));
    QTRY_COMPARE(seen().ground, onScreen(looks::titleBarInactiveGround));
    const Seen inactive = seen();
    qInfo("active %.2f : 1, inactive %.2f : 1", active.text, inactive.text);
    // Dimmed, and still readable as the title.
    QVERIFY2(inactive.text < active.text / 2 && inactive.text >= 2.5,
        qPrintable(QString::number(inactive.text)));

    QVERIFY(activate(window));
    QTRY_COMPARE(seen().ground, onScreen(looks::titleBarGround));
}

QTEST_MAIN(tst_Form1Look)
#include "tst_form1_look.moc"
