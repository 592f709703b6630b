#include "window/Form1.h"

#include "assets/dice-32.xpm"
#include "platform/Os.h"
#include "platform/Taskbar.h"
#include "window/ChoiceButton.h"
#include "window/GroupFrame.h"
#include "window/TitleBar.h"
#include "window/TotalLabel.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

// ---- The window as laid out -------------------------------------------------------------------
// Places and sizes in twips (1440 to the inch, 15 to a pixel at 96 dots per inch), relative to
// the container; colours written &H00BBGGRR& (blue in bits 16 to 23, red in bits 0 to 7).

enum class Kind { Window, Group, Choice, Field, Button, Total, Hidden };
enum class Font { Default, Caption, Roll, Total };

constexpr QRgb noColour = 0xFFFFFFFF; // the toolkit's, from the desktop's palette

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

constexpr QRgb windowGround = 0x00FFC0C0;
constexpr QRgb white = 0x00FFFFFF;
constexpr QRgb black = 0x00000000;
// The choices' faces are the window's own, the same in every desktop palette: the white
// captions read on both at better than 4.5 : 1, and a selected face is three times darker than
// an unselected one.
constexpr QRgb choiceFace = 0x00C06848; // red 0x48, green 0x68, blue 0xC0
constexpr QRgb choiceDownFace = 0x00401810; // red 0x10, green 0x18, blue 0x40

constexpr Look windowLook {Kind::Window, Font::Default, 0, windowGround};
constexpr Look groupLook {Kind::Group, Font::Default, 0, windowGround};
constexpr Look blackTextGroupLook {Kind::Group, Font::Default, 0, windowGround, black};
constexpr Look choiceLook {Kind::Choice, Font::Caption, 9.75, choiceFace, white, choiceDownFace};
constexpr Look selectedLook {
    Kind::Choice, Font::Caption, 9.75, choiceFace, white, choiceDownFace, true};
constexpr Look fieldLook {Kind::Field};
// Dark text on the two white grounds whatever the palette: the desktop's text colour is light
// in a dark palette and vanished on white.
constexpr Look rollLook {Kind::Button, Font::Roll, 24, white, black};
constexpr Look totalLook {Kind::Total, Font::Total, 65.25, white, black};
constexpr Look hiddenLook {Kind::Hidden};

constexpr int none = -1;

struct Control
{
    std::u16string_view name;
    int index; // in its option array; `none` for a control of its own
    std::u16string_view in;
    int left;
    int top;
    int width;
    int height;
    int tab; // `none`: takes no focus
    std::u16string_view caption;
    Look look;
    std::u16string_view accessibleName;
};

// In the order the window defines them, which is also their stacking order: where two controls
// overlap by a pixel, the later one is on top.
constexpr Control controls[] = {
    // name, index, in, left, top, width, height, tab, caption or text, look, accessible name
    {u"Form1", none, u"", 0, 0, 8295, 4350, none, u"Quellmark Dice Rolling System \u00e3",
        windowLook, u""},
    {u"Command1", none, u"Form1", 3720, 1320, 1455, 1455, 20, u"Roll", rollLook, u"Roll"},
    {u"Frame2", none, u"Form1", 1920, 240, 1455, 3855, none, u"", blackTextGroupLook, u"Die"},
    {u"Tip", 4, u"Frame2", 240, 360, 975, 375, 19, u"d4", choiceLook, u"d4"},
    {u"Tip", 8, u"Frame2", 240, 1080, 975, 375, 18, u"d8", choiceLook, u"d8"},
    {u"Tip", 10, u"Frame2", 240, 1440, 975, 375, 17, u"d10", choiceLook, u"d10"},
    {u"Tip", 12, u"Frame2", 240, 1800, 975, 375, 16, u"d12", choiceLook, u"d12"},
    {u"Tip", 20, u"Frame2", 240, 2160, 975, 375, 15, u"d20", choiceLook, u"d20"},
    {u"Tip", 100, u"Frame2", 240, 2520, 975, 375, 14, u"d100", choiceLook, u"d100"},
    {u"Tip", Selection::otherDie, u"Frame2", 240, 3000, 975, 375, 13, u"Other", choiceLook,
        u"Other die"},
    {u"Text1", none, u"Frame2", 240, 3360, 975, 285, 12, u"d25", fieldLook,
        u"Other die, number of faces"},
    {u"Tip", Selection::startDie, u"Frame2", 240, 720, 975, 375, 11, u"d6", selectedLook, u"d6"},
    {u"Frame1", none, u"Form1", 240, 240, 1455, 3855, none, u"", groupLook, u"Number of dice"},
    {u"KEz", Selection::startCount, u"Frame1", 240, 360, 975, 375, 9, u"1", selectedLook, u"1 die"},
    {u"KEz", 2, u"Frame1", 240, 720, 975, 375, 8, u"2", choiceLook, u"2 dice"},
    {u"KEz", 3, u"Frame1", 240, 1080, 975, 375, 7, u"3", choiceLook, u"3 dice"},
    {u"KEz", 4, u"Frame1", 240, 1440, 975, 375, 6, u"4", choiceLook, u"4 dice"},
    {u"KEz", 5, u"Frame1", 240, 1800, 975, 375, 5, u"5", choiceLook, u"5 dice"},
    {u"KEz", 6, u"Frame1", 240, 2160, 975, 375, 4, u"6", choiceLook, u"6 dice"},
    {u"KEz", 7, u"Frame1", 240, 2520, 975, 375, 3, u"7", choiceLook, u"7 dice"},
    {u"KEz", Selection::otherCount, u"Frame1", 240, 3000, 975, 375, 2, u"Other", choiceLook,
        u"Other number of dice"},
    {u"Text2", none, u"Frame1", 240, 3360, 975, 285, 1, u"10", fieldLook,
        u"Other number of dice, count"},
    {u"Label2", none, u"Form1", 5880, 240, 855, 735, none, Selection::startSidesText, hiddenLook,
        u""},
    {u"Label1", none, u"Form1", 4680, 240, 855, 735, none, Selection::startCountText, hiddenLook,
        u""},
    {u"Result", none, u"Form1", 5760, 1320, 2295, 1455, none, u"0", totalLook, u""},
};

// Where the window system leaves the frame to the program (Wayland without X11), a title bar of
// the window's own stands above the client area: this high, white on the selected choices' face.
constexpr int titleBarHeight = 360;
constexpr QRgb titleBarGround = choiceDownFace;
constexpr QRgb titleBarText = white;
// ------------------------------------------------------------------------------------------------

constexpr int twipsPerPixel = 15; // Qt scales these logical pixels on denser screens

int toPixels(int twips)
{
    return twips / twipsPerPixel;
}

QRect pixels(const Control &row)
{
    return QRect(toPixels(row.left), toPixels(row.top), toPixels(row.width), toPixels(row.height));
}

QColor colour(QRgb bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

QString text(std::u16string_view utf16)
{
    return QString(reinterpret_cast<const QChar *>(utf16.data()), qsizetype(utf16.size()));
}

QString nameOf(const Control &row)
{
    if (row.index == none)
        return text(row.name);
    return text(row.name) + u'(' + QString::number(row.index) + u')';
}

const Control &rowNamed(std::u16string_view name)
{
    const auto *row = std::find_if(std::begin(controls), std::end(controls),
        [name](const Control &c) { return c.name == name; });
    Q_ASSERT(row != std::end(controls));
    return *row;
}

// The families of the list that this machine has, in their order. Qt would skip a missing one
// too, but only after asking fontconfig for its aliases and fallbacks, which cost some 3 ms of
// the start-up for the three fonts whose first names are missing on most machines.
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

// The fonts the window was drawn with, each followed by the free fonts that stand in for it.
QStringList families(Font font)
{
    switch (font) {
    case Font::Caption:
        return {QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
            QStringLiteral("DejaVu Sans")};
    case Font::Roll:
        // P052 in its OpenType cut first: fontconfig's alias for the missing "Palatino Linotype"
        // leads to the Type 1 cut, whose opening took a tenth of the window's start-up.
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

// Gives the control its place, its name and the font and colours of its look.
void lay(QWidget *widget, const Control &row, int clientTop = 0)
{
    widget->setObjectName(nameOf(row));
    widget->setGeometry(pixels(row).translated(0, row.in == u"Form1" ? clientTop : 0));
    if (!row.accessibleName.empty())
        widget->setAccessibleName(text(row.accessibleName));
    if (row.look.font != Font::Default) {
        QFont font;
        font.setFamilies(installed(families(row.look.font)));
        font.setPointSizeF(row.look.pointSize);
        font.setBold(true);
        // These fonts only ever show Latin letters and digits, which all three stand-ins have:
        // no fallback fonts are needed, and asking fontconfig for them costs milliseconds.
        font.setStyleStrategy(QFont::NoFontMerging);
        widget->setFont(font);
    }
    QPalette palette = widget->palette();
    const auto set = [&palette](QPalette::ColorRole role, QRgb bgr) {
        if (bgr != noColour)
            palette.setColor(role, colour(bgr));
    };
    switch (row.look.kind) {
    case Kind::Window:
        set(QPalette::Window, row.look.ground);
        break;
    case Kind::Group:
        set(QPalette::Window, row.look.ground);
        set(QPalette::WindowText, row.look.text);
        // The etched frame takes its two lines from the ground, so it looks the same in a light
        // and a dark desktop palette.
        palette.setColor(QPalette::Light, colour(row.look.ground).lighter(150));
        palette.setColor(QPalette::Dark, colour(row.look.ground).darker(200));
        break;
    case Kind::Choice:
        set(QPalette::Button, row.look.ground);
        set(QPalette::Dark, row.look.downGround);
        set(QPalette::ButtonText, row.look.text);
        break;
    case Kind::Button:
        set(QPalette::Button, row.look.ground);
        set(QPalette::ButtonText, row.look.text);
        break;
    case Kind::Total:
        set(QPalette::Window, row.look.ground);
        set(QPalette::WindowText, row.look.text);
        break;
    case Kind::Field:
    case Kind::Hidden:
        break;
    }
    widget->setPalette(palette);
}

} // namespace

Form1::Form1(Services &services, QWidget *parent)
    : QWidget(parent,
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_selection(*this, services)
    , m_roll(*this, services)
{
    setUpWindow();
    createRollAndResult();
    createDieGroup();
    createCountGroup();
    createHiddenLabels();
    // The designed state; set before anything is connected, so it runs no operation.
    for (const Control &row : controls) {
        if (row.look.selected)
            findChild<QAbstractButton *>(nameOf(row))->setChecked(true);
    }
    setTabOrder();
    connectEvents();
}

void Form1::setUpWindow()
{
    const Control &row = rowNamed(u"Form1");
    setObjectName(text(row.name));
    setWindowTitle(text(row.caption));
    // Compiled in as XPM, which Qt reads itself: a PNG would be offered to every image format
    // plugin first, and loading them costs more than the rest of the window.
    setWindowIcon(QIcon(QPixmap::fromImage(QImage(dice_32))));
    QPalette windowPalette = palette();
    windowPalette.setColor(QPalette::Window, colour(row.look.ground));
    setPalette(windowPalette);
    setAutoFillBackground(true);

    // Qt's own title bar on Wayland always offers minimise and maximise; maximising a window of
    // fixed size there ends the connection, and a minimised window cannot be brought back.
    if (QGuiApplication::platformName().startsWith(u"wayland")) {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        m_clientTop = toPixels(titleBarHeight);
        auto *bar = new TitleBar(this);
        bar->setObjectName(QStringLiteral("TitleBar"));
        bar->setGeometry(0, 0, pixels(row).width(), m_clientTop);
        QPalette barPalette = bar->palette();
        barPalette.setColor(QPalette::Window, colour(titleBarGround));
        barPalette.setColor(QPalette::WindowText, colour(titleBarText));
        bar->setPalette(barPalette);
    }
    setFixedSize(pixels(row).size() + QSize(0, m_clientTop));
}

void Form1::createRollAndResult()
{
    const Control &roll = rowNamed(u"Command1");
    m_command1 = new QPushButton(text(roll.caption), this);
    lay(m_command1, roll, m_clientTop);
    // Neither the default nor the cancel button: Enter and Escape do not roll.
    m_command1->setAutoDefault(false);
    m_command1->setDefault(false);

    const Control &result = rowNamed(u"Result");
    m_result = new TotalLabel(this);
    m_result->setText(text(result.caption));
    lay(m_result, result, m_clientTop);
    m_result->setAlignment(Qt::AlignCenter);
    m_result->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_result->setLineWidth(1);
    m_result->setAutoFillBackground(true);
}

void Form1::createDieGroup()
{
    m_tip = new QButtonGroup(this);
    m_tip->setObjectName(QStringLiteral("Tip"));
    m_text1 = createGroup(u"Frame2", m_tip);
}

void Form1::createCountGroup()
{
    m_kez = new QButtonGroup(this);
    m_kez->setObjectName(QStringLiteral("KEz"));
    m_text2 = createGroup(u"Frame1", m_kez);
}

QLineEdit *Form1::createGroup(std::u16string_view name, QButtonGroup *choices)
{
    const Control &groupRow = rowNamed(name);
    auto *box = new GroupFrame(this);
    lay(box, groupRow, m_clientTop);
    QLineEdit *field = nullptr;
    for (const Control &row : controls) {
        if (row.in != name)
            continue;
        if (row.look.kind == Kind::Choice) {
            auto *button = new ChoiceButton(std::int16_t(row.index), text(row.caption), box);
            lay(button, row);
            choices->addButton(button, row.index);
            button->keepGroupInTabChain();
        } else if (row.look.kind == Kind::Field) {
            field = new QLineEdit(text(row.caption), box);
            lay(field, row);
            field->setAlignment(Qt::AlignCenter);
        }
    }
    return field;
}

void Form1::createHiddenLabels()
{
    const auto hidden = [this](std::u16string_view name) {
        const Control &row = rowNamed(name);
        auto *label = new QLabel(text(row.caption), this);
        lay(label, row, m_clientTop);
        label->hide();
        return label;
    };
    m_label2 = hidden(u"Label2");
    m_label1 = hidden(u"Label1");
}

void Form1::setTabOrder()
{
    // Group boxes and labels take no focus, so they have no place in the Tab order.
    std::vector<const Control *> rows;
    for (const Control &row : controls) {
        if (row.tab != none)
            rows.push_back(&row);
    }
    std::sort(rows.begin(), rows.end(), [](auto *a, auto *b) { return a->tab < b->tab; });
    QWidget *previous = nullptr;
    for (const Control *row : rows) {
        QWidget *widget = findChild<QWidget *>(nameOf(*row));
        if (previous)
            QWidget::setTabOrder(previous, widget);
        else
            widget->setFocus(); // the first that can take the focus has it when the window opens
        previous = widget;
    }
}

void Form1::connectEvents()
{
    // A choice runs its operation when it becomes selected: clicking the choice that is already
    // down changes nothing, so a second click on "Other" cannot copy an emptied field.
    connect(m_kez, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            m_selection.countChosen(std::int16_t(id));
    });
    connect(m_tip, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            m_selection.dieChosen(std::int16_t(id));
    });
    connect(m_text2, &QLineEdit::textChanged, this, [this] { m_selection.customCountEdited(); });
    connect(m_text1, &QLineEdit::textChanged, this, [this] { m_selection.customDieEdited(); });
    connect(m_command1, &QPushButton::clicked, this, &Form1::roll);
}

void Form1::roll()
{
    ++m_rollsRunning;
    const bool settled = m_roll.run();
    --m_rollsRunning;
    // A screen reader hears the total once, when the throw has settled. A roll started in this
    // one's event pump ends first, and the frames left of this one go on: only the outermost
    // roll's end is the throw's. A closed window and a roll that stopped with a message say
    // nothing more.
    if (settled && m_rollsRunning == 0 && !m_closed)
        m_result->announce();
}

QString Form1::countText() const
{
    return m_label1->text();
}

void Form1::setCountText(const QString &text)
{
    m_label1->setText(text);
}

QString Form1::sidesText() const
{
    return m_label2->text();
}

void Form1::setSidesText(const QString &text)
{
    m_label2->setText(text);
}

void Form1::setResultText(const QString &text)
{
    m_result->setText(text);
    fitResultFont();
}

QString Form1::customDieText() const
{
    return m_text1->text();
}

QString Form1::customCountText() const
{
    return m_text2->text();
}

bool Form1::isOtherDieSelected() const
{
    return m_tip->button(Selection::otherDie)->isChecked();
}

bool Form1::isOtherCountSelected() const
{
    return m_kez->button(Selection::otherCount)->isChecked();
}

bool Form1::isClosed() const
{
    return m_closed;
}

void Form1::reportRollFailure(const QString &message)
{
    QMessageBox::warning(this, windowTitle(), message);
}

void Form1::showEvent(QShowEvent *event)
{
    if (QWindow *window = windowHandle()) {
        // Window managers forget these when a window is withdrawn: ask before every map.
        taskbar::keepOff(window);
        os::keepFrameAsDesigned(window);
        if (!m_activationAsked) {
            // The player starts typing into Text2 straight away; window managers that do not
            // focus a new window by themselves (openbox) give it the focus when asked.
            m_activationAsked = true;
            window->requestActivate();
        }
    }
    QWidget::showEvent(event);
}

void Form1::closeEvent(QCloseEvent *event)
{
    // A roll waiting in the event pump sees this and stops at once.
    m_closed = true;
    QWidget::closeEvent(event);
}

void Form1::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange)
        putBackWhenForced();
    QWidget::changeEvent(event);
}

void Form1::resizeEvent(QResizeEvent *event)
{
    putBackWhenForced();
    QWidget::resizeEvent(event);
}

void Form1::putBackWhenForced()
{
    // The window has one size and no other state. A window manager may maximise it, make it
    // full screen or resize it anyway (from its menu, a key, or another program's request); the
    // window then goes straight back, once the event that brought the change is over.
    const bool forcedState = windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
    if (!forcedState && size() == minimumSize())
        return;
    QTimer::singleShot(0, this, [this] {
        if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
            setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
        if (size() != minimumSize() || (windowHandle() && windowHandle()->size() != minimumSize()))
            resize(minimumSize());
    });
}

void Form1::fitResultFont()
{
    // A long total shrinks to the width of the label instead of being cut off.
    constexpr qreal smallestPointSize = 6;
    constexpr qreal step = 0.25;
    const qreal designed = rowNamed(u"Result").look.pointSize;
    QFont font = m_result->font();
    const int available = m_result->contentsRect().width() - 2;
    const QString shown = m_result->text();
    for (qreal size = designed; size > smallestPointSize; size -= step) {
        font.setPointSizeF(size);
        if (QFontMetrics(font).horizontalAdvance(shown) <= available)
            break;
    }
    m_result->setFont(font);
}
