#include "window/Form1.h"

#include "assets/dice-32.xpm"
#include "platform/Taskbar.h"
#include "window/ChoiceButton.h"
#include "window/GroupFrame.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QWindow>

#include <algorithm>
#include <span>
#include <vector>

namespace {

// The layout is kept in twips, as it was drawn; at 96 dots per inch 15 twips make one pixel, and
// Qt scales logical pixels on denser screens.
constexpr int twipsPerPixel = 15;

constexpr QRect twips(int left, int top, int width, int height)
{
    return QRect(
        left / twipsPerPixel, top / twipsPerPixel, width / twipsPerPixel, height / twipsPerPixel);
}

constexpr QColor colour(QRgb bgr) // the layout's colours are written &H00BBGGRR&
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

struct Choice
{
    std::int16_t index;
    const char16_t *caption;
    int top;
    int tab;
    const char16_t *accessibleName;
};

// In the order the window defines them, which is also their stacking order.
constexpr Choice dieChoices[] = {
    {4, u"d4", 360, 19, u"d4"},
    {8, u"d8", 1080, 18, u"d8"},
    {10, u"d10", 1440, 17, u"d10"},
    {12, u"d12", 1800, 16, u"d12"},
    {20, u"d20", 2160, 15, u"d20"},
    {100, u"d100", 2520, 14, u"d100"},
    {0, u"Other", 3000, 13, u"Other die"},
    {6, u"d6", 720, 11, u"d6"},
};
constexpr Choice countChoices[] = {
    {1, u"1", 360, 9, u"1 die"},
    {2, u"2", 720, 8, u"2 dice"},
    {3, u"3", 1080, 7, u"3 dice"},
    {4, u"4", 1440, 6, u"4 dice"},
    {5, u"5", 1800, 5, u"5 dice"},
    {6, u"6", 2160, 4, u"6 dice"},
    {7, u"7", 2520, 3, u"7 dice"},
    {8, u"Other", 3000, 2, u"Other number of dice"},
};
constexpr std::int16_t firstCount = 1;
constexpr std::int16_t firstDie = 6;

constexpr QRgb windowColour = 0x00FFC0C0;
constexpr QRgb white = 0x00FFFFFF;
constexpr QRgb black = 0x00000000;
constexpr qreal resultPointSize = 65.25;
constexpr qreal smallestResultPointSize = 6;

// The fonts the window was drawn with, each followed by the free fonts that stand in for it.
const QStringList captionFonts {QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
    QStringLiteral("DejaVu Sans")};
const QStringList totalFonts {QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"),
    QStringLiteral("DejaVu Serif")};

// Palatino Linotype where the machine has it. Otherwise P052, in its OpenType cut first:
// fontconfig's alias for the missing name leads to the Type 1 cut, whose opening took a tenth of
// the window's start-up.
const QStringList rollFonts {QStringLiteral("Palatino Linotype"), QStringLiteral("P052 [UKWN]"),
    QStringLiteral("P052"), QStringLiteral("DejaVu Serif")};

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

QFont boldFont(const QStringList &families, qreal pointSize)
{
    QFont font;
    font.setFamilies(installed(families));
    font.setPointSizeF(pointSize);
    font.setBold(true);
    // These fonts only ever show Latin letters and digits, which all three stand-ins have: no
    // fallback fonts are needed, and asking fontconfig for them costs milliseconds at start.
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

QString text(const char16_t *utf16)
{
    return QString::fromUtf16(utf16);
}

} // namespace

Form1::Form1(Services &services, QWidget *parent)
    : QWidget(parent,
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_selection(*this, services)
    , m_roll(*this, services)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromUtf16(u"Quellmark Dice Rolling System \u00e3"));
    // Compiled in as XPM, which Qt reads itself: a PNG would be offered to every image format
    // plugin first, and loading them costs more than the rest of the window.
    setWindowIcon(QIcon(QPixmap::fromImage(QImage(dice_32))));
    setFixedSize(8295 / twipsPerPixel, 4350 / twipsPerPixel);
    QPalette windowPalette = palette();
    windowPalette.setColor(QPalette::Window, colour(windowColour));
    setPalette(windowPalette);
    setAutoFillBackground(true);

    std::vector<std::pair<int, QWidget *>> tabOrder;

    m_command1 = new QPushButton(QStringLiteral("Roll"), this);
    m_command1->setObjectName(QStringLiteral("Command1"));
    m_command1->setGeometry(twips(3720, 1320, 1455, 1455));
    m_command1->setFont(boldFont(rollFonts, 24));
    m_command1->setAutoDefault(false);
    m_command1->setDefault(false);
    QPalette rollPalette = m_command1->palette();
    rollPalette.setColor(QPalette::Button, colour(white));
    m_command1->setPalette(rollPalette);
    m_command1->setAccessibleName(QStringLiteral("Roll"));
    tabOrder.emplace_back(20, m_command1);

    // Group boxes take no focus, so their places in the Tab order are left out.
    auto makeGroup = [&](const QString &name, int left, const QString &accessibleName) {
        auto *box = new GroupFrame(this);
        box->setObjectName(name);
        box->setGeometry(twips(left, 240, 1455, 3855));
        box->setAccessibleName(accessibleName);
        return box;
    };
    auto makeChoices
        = [&](QGroupBox *box, QButtonGroup *group, const QString &arrayName, const auto &choices) {
              // The captions are white; the buttons take the colour from their group box.
              QPalette captionPalette = box->palette();
              captionPalette.setColor(QPalette::ButtonText, colour(white));
              box->setPalette(captionPalette);
              for (const Choice &choice : choices) {
                  auto *button = new ChoiceButton(choice.index, text(choice.caption), box);
                  button->setObjectName(arrayName + u'(' + QString::number(choice.index) + u')');
                  button->setGeometry(twips(240, choice.top, 975, 375));
                  button->setFont(boldFont(captionFonts, 9.75));
                  button->setAccessibleName(text(choice.accessibleName));
                  group->addButton(button, choice.index);
                  button->keepGroupInTabChain();
                  tabOrder.emplace_back(choice.tab, button);
              }
          };
    auto makeField = [&](QGroupBox *box, const QString &name, const QString &initial, int tab,
                         const QString &accessibleName) {
        auto *field = new QLineEdit(initial, box);
        field->setObjectName(name);
        field->setGeometry(twips(240, 3360, 975, 285));
        field->setAlignment(Qt::AlignCenter);
        field->setAccessibleName(accessibleName);
        tabOrder.emplace_back(tab, field);
        return field;
    };

    QGroupBox *frame2 = makeGroup(QStringLiteral("Frame2"), 1920, QStringLiteral("Die"));
    QPalette frame2Palette = frame2->palette();
    frame2Palette.setColor(QPalette::WindowText, colour(black));
    frame2->setPalette(frame2Palette);
    m_tip = new QButtonGroup(this);
    m_tip->setObjectName(QStringLiteral("Tip"));
    // Tip(6) is defined after the field, the others before it.
    makeChoices(frame2, m_tip, QStringLiteral("Tip"), std::span(dieChoices).first(7));
    m_text1 = makeField(frame2, QStringLiteral("Text1"), QStringLiteral("d25"), 12,
        QStringLiteral("Other die, number of faces"));
    makeChoices(frame2, m_tip, QStringLiteral("Tip"), std::span(dieChoices).last(1));

    QGroupBox *frame1 = makeGroup(QStringLiteral("Frame1"), 240, QStringLiteral("Number of dice"));
    m_kez = new QButtonGroup(this);
    m_kez->setObjectName(QStringLiteral("KEz"));
    makeChoices(frame1, m_kez, QStringLiteral("KEz"), countChoices);
    m_text2 = makeField(frame1, QStringLiteral("Text2"), QStringLiteral("10"), 1,
        QStringLiteral("Other number of dice, count"));

    auto makeHidden = [&](const QString &name, int left, const QString &caption) {
        auto *label = new QLabel(caption, this);
        label->setObjectName(name);
        label->setGeometry(twips(left, 240, 855, 735));
        label->hide();
        return label;
    };
    m_label2 = makeHidden(QStringLiteral("Label2"), 5880, QStringLiteral("6"));
    m_label1 = makeHidden(QStringLiteral("Label1"), 4680, QStringLiteral("1"));

    m_result = new QLabel(QStringLiteral("0"), this);
    m_result->setObjectName(QStringLiteral("Result"));
    m_result->setGeometry(twips(5760, 1320, 2295, 1455));
    m_result->setAlignment(Qt::AlignCenter);
    m_result->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_result->setLineWidth(1);
    m_result->setFont(boldFont(totalFonts, resultPointSize));
    QPalette resultPalette = palette();
    resultPalette.setColor(QPalette::Window, colour(white));
    resultPalette.setColor(
        QPalette::WindowText, QGuiApplication::palette().color(QPalette::WindowText));
    m_result->setPalette(resultPalette);
    m_result->setAutoFillBackground(true);
    m_result->setAccessibleDescription(QStringLiteral("Total of the throw"));

    // The designed state; set before anything is connected, so it runs no operation.
    m_kez->button(firstCount)->setChecked(true);
    m_tip->button(firstDie)->setChecked(true);

    std::sort(tabOrder.begin(), tabOrder.end(),
        [](const auto &a, const auto &b) { return a.first < b.first; });
    for (std::size_t i = 1; i < tabOrder.size(); ++i)
        QWidget::setTabOrder(tabOrder[i - 1].second, tabOrder[i].second);
    m_text2->setFocus();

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
    connect(m_command1, &QPushButton::clicked, this, [this] { m_roll.run(); });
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
    m_closed = false;
    if (QWindow *window = windowHandle())
        taskbar::keepOff(window);
    QWidget::showEvent(event);
}

void Form1::closeEvent(QCloseEvent *event)
{
    // A roll waiting in the event pump sees this and stops at once.
    m_closed = true;
    QWidget::closeEvent(event);
}

void Form1::fitResultFont()
{
    // A long total shrinks to the width of the label instead of being cut off.
    QFont font = m_result->font();
    font.setPointSizeF(resultPointSize);
    const int available = m_result->contentsRect().width() - 2;
    const QString shown = m_result->text();
    for (qreal size = resultPointSize; size > smallestResultPointSize; size -= 0.25) {
        font.setPointSizeF(size);
        if (QFontMetrics(font).horizontalAdvance(shown) <= available)
            break;
    }
    m_result->setFont(font);
}
