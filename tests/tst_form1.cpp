#include "dice/Roll.h"
#include "support/LayoutRows.h"
#include "support/WindowUnderTest.h"
#include "window/Layout.h"
#include "window/Looks.h"
#include "window/TitleBar.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QWindow>
#include <QtTest>

class tst_Form1 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void layout_data();
    void layout();
    void windowFrame();
    void forcedStateGoesBack_data();
    void forcedStateGoesBack();
    void initialState();
    void tabOrder_data();
    void tabOrder();
    void tabAfterScreenReaderFocus_data();
    void tabAfterScreenReaderFocus();
    void arrowsChoose_data();
    void arrowsChoose();
    void choices_data();
    void choices();
    void typingFollowsOtherChoice();
    void enterAndEscapeDoNotRoll();
    void rollShowsTenTotalsInRange();
    void clickDuringRollNestsSecondRoll();
    void closeDuringRoll();
    void badCountShowsMessage();
    void longTotalFits();
    void accessibleNames();
    void choicesAreExclusiveChoices();
    void titleBar();

private:
    std::unique_ptr<WindowUnderTest> m_window;
};

void tst_Form1::init()
{
    m_window = std::make_unique<WindowUnderTest>(WindowUnderTest::Wait::Active);
    QVERIFY(m_window->shown);
}

void tst_Form1::cleanup()
{
    m_window.reset();
}

namespace {

// The layout table is in twips; a twip is 1/1440 inch and a logical pixel 1/96, so 15 twips make
// a pixel. Worked out here, not with the window's own conversion, so that a wrong one shows.
QRect expectedPixels(const layout::Control &row)
{
    return QRect(row.left / 15, row.top / 15, row.width / 15, row.height / 15);
}

using layoutrows::text;

QString controlName(const layout::Control &row)
{
    return layoutrows::objectName(row);
}

// The object names of an option array's choices, top to bottom.
QStringList choiceNames(layout::Role array)
{
    QStringList names;
    for (const layout::Control *row : layoutrows::choices(array))
        names << controlName(*row);
    return names;
}

// The row of the container of `row`.
const layout::Control &container(const layout::Control &row)
{
    for (const layout::Control &container : layout::controls)
        if (container.role == row.in && container.index == layout::none)
            return container;
    qFatal("no container for a row");
}

QString containerName(const layout::Control &row)
{
    return controlName(container(row));
}

} // namespace

void tst_Form1::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("visible");

    // Every control of the table, where the window must have put it.
    for (const layout::Control &row : layout::controls) {
        if (row.role == layout::Role::Window)
            continue;
        const QString name = controlName(row);
        QTest::newRow(qPrintable(name))
            << name << containerName(row) << expectedPixels(row) << text(row.caption)
            << (row.look.kind != looks::Kind::Hidden);
    }
}

void tst_Form1::layout()
{
    QFETCH(QString, name);
    QWidget *widget = m_window->find(name);
    QTEST(widget->parentWidget()->objectName(), "parent");
    QTEST(widget->geometry(), "geometry");
    QTEST(widget->isVisible(), "visible");
    QString caption;
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        caption = button->text();
    else if (auto *field = qobject_cast<QLineEdit *>(widget))
        caption = field->text();
    else if (auto *text = qobject_cast<QLabel *>(widget))
        caption = text->text();
    else if (auto *box = qobject_cast<QGroupBox *>(widget))
        caption = box->title();
    QTEST(caption, "caption");
}

void tst_Form1::windowFrame()
{
    QCOMPARE(
        m_window->form->windowTitle(), QString::fromUtf16(u"Quellmark Dice Rolling System \u00e3"));
    const QSize size = expectedPixels(layout::row(layout::Role::Window)).size();
    QCOMPARE(m_window->form->size(), size);
    QCOMPARE(m_window->form->minimumSize(), size);
    QCOMPARE(m_window->form->maximumSize(), size);
    const Qt::WindowFlags flags = m_window->form->windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QCOMPARE(m_window->form->windowIcon().availableSizes(), QList<QSize> {QSize(32, 32)});
    QCOMPARE(m_window->form->palette().color(QPalette::Window), QColor(0xC0, 0xC0, 0xFF));
    auto *result = m_window->find<QLabel>("Result");
    QCOMPARE(result->palette().color(QPalette::Window), QColor(Qt::white));
    QCOMPARE(result->font().pointSizeF(), 65.25);
    QVERIFY(result->font().bold());
    // The named fonts where a machine has them, else their free stand-ins.
    const QString totalFont = QFontInfo(result->font()).family().section(" [", 0, 0);
    QVERIFY2(
        totalFont == "Times New Roman" || totalFont == "Liberation Serif", qPrintable(totalFont));
    const QString rollFont
        = QFontInfo(m_window->find("Command1")->font()).family().section(" [", 0, 0);
    QVERIFY2(rollFont == "Palatino Linotype" || rollFont == "P052", qPrintable(rollFont));
    const QString captionFont
        = QFontInfo(m_window->option("KEz", 1)->font()).family().section(" [", 0, 0);
    QVERIFY2(captionFont == "MS Sans Serif" || captionFont == "Liberation Sans",
        qPrintable(captionFont));
    auto *roll = m_window->find<QPushButton>("Command1");
    QCOMPARE(roll->palette().color(QPalette::Button), QColor(Qt::white));
    QCOMPARE(roll->font().pointSizeF(), 24.0);
    QCOMPARE(m_window->option("KEz", 3)->palette().color(QPalette::ButtonText), QColor(Qt::white));
    QCOMPARE(m_window->option("Tip", 20)->font().pointSizeF(), 9.75);
    QCOMPARE(m_window->find<QLineEdit>("Text1")->alignment(), Qt::AlignCenter);
}

void tst_Form1::forcedStateGoesBack_data()
{
    QTest::addColumn<Qt::WindowStates>("forced");
    QTest::addColumn<QSize>("resizedTo"); // by the window manager; not resized when empty
    QTest::newRow("maximised") << Qt::WindowStates(Qt::WindowMaximized) << QSize();
    QTest::newRow("full screen") << Qt::WindowStates(Qt::WindowFullScreen) << QSize();
    QTest::newRow("both") << (Qt::WindowMaximized | Qt::WindowFullScreen) << QSize();
    QTest::newRow("minimised") << Qt::WindowStates(Qt::WindowMinimized) << QSize();
    QTest::newRow("minimised and maximised")
        << (Qt::WindowMinimized | Qt::WindowMaximized) << QSize();
    QTest::newRow("resized, in no other state") << Qt::WindowStates() << QSize(700, 400);
}

void tst_Form1::forcedStateGoesBack()
{
    // As when a window manager maximises, minimises, fills the screen with or resizes the window
    // anyway. A minimised window comes back active, even from behind another one.
    QFETCH(Qt::WindowStates, forced);
    QFETCH(QSize, resizedTo);
    QWidget other;
    if (forced & Qt::WindowMinimized) {
        other.show();
        other.activateWindow();
        QTRY_VERIFY(other.isActiveWindow());
    }
    QWindow *window = m_window->form->windowHandle();
    window->setWindowStates(forced);
    if (resizedTo.isValid())
        window->resize(resizedTo);
    QTRY_COMPARE(window->windowStates(), Qt::WindowStates(Qt::WindowNoState));
    const QSize size = expectedPixels(layout::row(layout::Role::Window)).size();
    QTRY_COMPARE(window->size(), size);
    QCOMPARE(m_window->form->size(), size);
    QCOMPARE(
        m_window->find("Result")->geometry(), expectedPixels(layout::row(layout::Role::Total)));
    QVERIFY(m_window->form->isVisible());
    QTRY_VERIFY(m_window->form->isActiveWindow());
}

void tst_Form1::initialState()
{
    for (const layout::Role array : {layout::Role::CountChoice, layout::Role::DieChoice}) {
        for (const layout::Control *row : layoutrows::choices(array))
            QCOMPARE(m_window->find<QAbstractButton>(controlName(*row))->isChecked(),
                row->look.selected);
    }
    QCOMPARE(m_window->label("Result"), "0");
    QCOMPARE(m_window->label("Label1"), "1");
    QCOMPARE(m_window->label("Label2"), "6");
    QCOMPARE(QApplication::focusWidget(), m_window->find("Text2"));
    QCOMPARE(m_window->services->cues, 0); // no sound until the first throw
}

void tst_Form1::tabOrder_data()
{
    QTest::addColumn<QStringList>("chosen"); // selected before, from the count field
    QTest::addColumn<bool>("byScreenReader"); // by its action, which moves no focus; else clicked
    QTest::addColumn<QStringList>("stops"); // Tab from the count field, once round

    // Each group is one stop, at its selected choice, in the window's own order.
    QTest::newRow("at start") << QStringList() << false
                              << QStringList {"KEz(1)", "Tip(6)", "Text1", "Command1", "Text2"};
    QTest::newRow("5 dice and d20 clicked") << QStringList {"KEz(5)",
        "Tip(20)"} << false << QStringList {"KEz(5)", "Text1", "Tip(20)", "Command1", "Text2"};
    QTest::newRow("both Others clicked") << QStringList {"KEz(8)",
        "Tip(0)"} << false << QStringList {"KEz(8)", "Text1", "Tip(0)", "Command1", "Text2"};
    QTest::newRow("3 dice and d4 chosen by a screen reader") << QStringList {"KEz(3)",
        "Tip(4)"} << true << QStringList {"KEz(3)", "Text1", "Tip(4)", "Command1", "Text2"};
}

void tst_Form1::tabOrder()
{
    QFETCH(QStringList, chosen);
    QFETCH(bool, byScreenReader);
    QFETCH(QStringList, stops);
    for (const QString &name : chosen) {
        QWidget *choice = m_window->find(name);
        if (byScreenReader) {
            QAccessible::queryAccessibleInterface(choice)->actionInterface()->doAction(
                QAccessibleActionInterface::toggleAction());
        } else {
            m_window->click(choice);
        }
    }
    QWidget *start = m_window->find("Text2");
    start->setFocus();
    QStringList visited;
    for (int i = 0; i < stops.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, stops);
    // Shift+Tab goes the same way back, round to the count field.
    QStringList back;
    for (int i = 0; i < stops.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        back << QApplication::focusWidget()->objectName();
    }
    QStringList expectedBack(stops.crbegin() + 1, stops.crend());
    expectedBack << stops.last();
    QCOMPARE(back, expectedBack);
}

void tst_Form1::tabAfterScreenReaderFocus_data()
{
    QTest::addColumn<QString>("focused"); // a choice not selected
    QTest::addColumn<int>("key"); // Tab or Shift+Tab, twice: out of the group and back
    QTest::addColumn<QStringList>("stops");
    QTest::newRow("count: Shift+Tab from 3, Tab back")
        << "KEz(3)" << int(Qt::Key_Backtab) << QStringList {"Text2", "KEz(1)"};
    QTest::newRow("die: Tab from d20, Shift+Tab back")
        << "Tip(20)" << int(Qt::Key_Tab) << QStringList {"Command1", "Text1"};
}

void tst_Form1::tabAfterScreenReaderFocus()
{
    // A screen reader may put the focus on a choice that is not selected. Tab leaves it as it
    // leaves any choice, and coming back passes it by: it is no tab stop of its own.
    QFETCH(QString, focused);
    QFETCH(int, key);
    QFETCH(QStringList, stops);
    m_window->find(focused)->setFocus(Qt::OtherFocusReason);
    const int back = key == Qt::Key_Tab ? Qt::Key_Backtab : Qt::Key_Tab;
    QStringList visited;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    visited << QApplication::focusWidget()->objectName();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(back));
    visited << QApplication::focusWidget()->objectName();
    QCOMPARE(visited, stops);
}

void tst_Form1::arrowsChoose_data()
{
    QTest::addColumn<QString>("array");
    QTest::addColumn<int>("chosen"); // selected first, by a click
    QTest::addColumn<int>("focused"); // then given the focus, where it is not the one chosen
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("selected"); // afterwards, with the focus
    QTest::addColumn<QString>("text"); // the count text or the sides text afterwards

    const Qt::KeyboardModifiers none;
    // The count group: 1 to 7, then "Other", which copies its field ("10").
    QTest::newRow("KEz: Down from 1, selected")
        << "KEz" << 1 << 1 << int(Qt::Key_Down) << none << 2 << "2";
    QTest::newRow("KEz: Right from 1, selected")
        << "KEz" << 1 << 1 << int(Qt::Key_Right) << none << 2 << "2";
    QTest::newRow("KEz: Up from 1, the first, goes round to Other")
        << "KEz" << 1 << 1 << int(Qt::Key_Up) << none << 8 << "10";
    QTest::newRow("KEz: Left from 1, the first, goes round to Other")
        << "KEz" << 1 << 1 << int(Qt::Key_Left) << none << 8 << "10";
    QTest::newRow("KEz: Down from Other, the last, goes round to 1")
        << "KEz" << 8 << 8 << int(Qt::Key_Down) << none << 1 << "1";
    QTest::newRow("KEz: Right from Other, the last, goes round to 1")
        << "KEz" << 8 << 8 << int(Qt::Key_Right) << none << 1 << "1";
    QTest::newRow("KEz: Up from Other, selected")
        << "KEz" << 8 << 8 << int(Qt::Key_Up) << none << 7 << "7";
    QTest::newRow("KEz: Down from 7 to Other")
        << "KEz" << 7 << 7 << int(Qt::Key_Down) << none << 8 << "10";
    // The fault a player met: from a choice that has the focus but is not selected.
    QTest::newRow("KEz: Up from 3, not selected")
        << "KEz" << 1 << 3 << int(Qt::Key_Up) << none << 2 << "2";
    QTest::newRow("KEz: Down from 3, not selected")
        << "KEz" << 1 << 3 << int(Qt::Key_Down) << none << 4 << "4";
    QTest::newRow("KEz: Left from 1, not selected, goes round to Other")
        << "KEz" << 5 << 1 << int(Qt::Key_Left) << none << 8 << "10";
    QTest::newRow("KEz: Right from Other, not selected, goes round to 1")
        << "KEz" << 5 << 8 << int(Qt::Key_Right) << none << 1 << "1";
    QTest::newRow("KEz: Down on the keypad")
        << "KEz" << 1 << 1 << int(Qt::Key_Down) << Qt::KeyboardModifiers(Qt::KeypadModifier) << 2
        << "2";

    // The die group: d4 to d100, then "Other", which copies its field ("d25").
    QTest::newRow("Tip: Down from d6, selected")
        << "Tip" << 6 << 6 << int(Qt::Key_Down) << none << 8 << "8";
    QTest::newRow("Tip: Up from d6, selected")
        << "Tip" << 6 << 6 << int(Qt::Key_Up) << none << 4 << "4";
    QTest::newRow("Tip: Left from d20, selected")
        << "Tip" << 20 << 20 << int(Qt::Key_Left) << none << 12 << "12";
    QTest::newRow("Tip: Right from d20, selected")
        << "Tip" << 20 << 20 << int(Qt::Key_Right) << none << 100 << "100";
    QTest::newRow("Tip: Up from d4, the first, goes round to Other")
        << "Tip" << 4 << 4 << int(Qt::Key_Up) << none << 0 << "d25";
    QTest::newRow("Tip: Down from Other, the last, goes round to d4")
        << "Tip" << 0 << 0 << int(Qt::Key_Down) << none << 4 << "4";
    QTest::newRow("Tip: Left from Other, selected")
        << "Tip" << 0 << 0 << int(Qt::Key_Left) << none << 100 << "100";
    QTest::newRow("Tip: Down from d100 to Other")
        << "Tip" << 100 << 100 << int(Qt::Key_Down) << none << 0 << "d25";
    QTest::newRow("Tip: Down from d10, not selected")
        << "Tip" << 6 << 10 << int(Qt::Key_Down) << none << 12 << "12";
    QTest::newRow("Tip: Up from d10, not selected")
        << "Tip" << 6 << 10 << int(Qt::Key_Up) << none << 8 << "8";
    QTest::newRow("Tip: Up from d4, not selected, goes round to Other")
        << "Tip" << 6 << 4 << int(Qt::Key_Up) << none << 0 << "d25";
    QTest::newRow("Tip: Down from Other, not selected, goes round to d4")
        << "Tip" << 6 << 0 << int(Qt::Key_Down) << none << 4 << "4";

    // Held with Ctrl, Shift or Alt, an arrow chooses nothing and moves nothing.
    for (const auto &[name, modifier] : {std::pair {"Ctrl", Qt::ControlModifier},
             std::pair {"Shift", Qt::ShiftModifier}, std::pair {"Alt", Qt::AltModifier}}) {
        QTest::addRow("Tip: %s+Down from d6 does nothing", name)
            << "Tip" << 6 << 6 << int(Qt::Key_Down) << Qt::KeyboardModifiers(modifier) << 6 << "6";
        QTest::addRow("KEz: %s+Up from 3, not selected, does nothing", name)
            << "KEz" << 1 << 3 << int(Qt::Key_Up) << Qt::KeyboardModifiers(modifier) << 1 << "1";
    }
}

void tst_Form1::arrowsChoose()
{
    QFETCH(QString, array);
    QFETCH(int, chosen);
    QFETCH(int, focused);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, selected);
    const bool count = array == "KEz";
    const QByteArray name = array.toLatin1();
    const std::vector<int> indexes
        = count ? std::vector {1, 2, 3, 4, 5, 6, 7, 8} : std::vector {4, 6, 8, 10, 12, 20, 100, 0};
    m_window->click(m_window->option(name, chosen));
    QWidget *from = m_window->option(name, focused);
    from->setFocus(Qt::OtherFocusReason);
    const QString otherText = m_window->label(count ? "Label2" : "Label1");

    QTest::keyClick(from, Qt::Key(key), modifiers);

    QTEST(m_window->label(count ? "Label1" : "Label2"), "text");
    QCOMPARE(m_window->label(count ? "Label2" : "Label1"), otherText);
    for (int index : indexes) {
        QAbstractButton *choice = m_window->option(name, index);
        QCOMPARE(choice->isChecked(), index == selected);
        // Tab comes back to the group at its selected choice only.
        QCOMPARE(bool(choice->focusPolicy() & Qt::TabFocus), index == selected);
    }
    // The focus goes with the choice; where nothing was chosen it stays.
    const QString expectedFocus = modifiers & ~Qt::KeypadModifier
        ? from->objectName()
        : QStringLiteral("%1(%2)").arg(array).arg(selected);
    QCOMPARE(QApplication::focusWidget()->objectName(), expectedFocus);
    QCOMPARE(m_window->services->cues, 0);
}

void tst_Form1::choices_data()
{
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("sides");
    // A choice's index is its number (of dice, of faces); "Other" copies its field.
    const QString startCount = text(Selection::startCountText);
    const QString startSides = text(Selection::startSidesText);
    for (const int i : layoutrows::indexes(layout::Role::CountChoice)) {
        if (i != Selection::otherCount)
            QTest::addRow("KEz(%d)", i)
                << QString("KEz(%1)").arg(i) << QString::number(i) << startSides;
    }
    QTest::addRow("KEz(%d) copies Text2", Selection::otherCount)
        << QString("KEz(%1)").arg(Selection::otherCount)
        << text(layout::row(layout::Role::CountField).caption) << startSides;
    for (const int i : layoutrows::indexes(layout::Role::DieChoice)) {
        if (i != Selection::otherDie)
            QTest::addRow("Tip(%d)", i)
                << QString("Tip(%1)").arg(i) << startCount << QString::number(i);
    }
    QTest::addRow("Tip(%d) copies Text1", Selection::otherDie) << QString("Tip(%1)").arg(
        Selection::otherDie) << startCount << text(layout::row(layout::Role::DieField).caption);
    QTest::addRow("a group box does nothing") << "Frame1"
                                              << "1"
                                              << "6";
    QTest::addRow("the result does nothing") << "Result"
                                             << "1"
                                             << "6";
}

void tst_Form1::choices()
{
    QFETCH(QString, clicked);
    m_window->click(m_window->find(clicked));
    QTEST(m_window->label("Label1"), "count");
    QTEST(m_window->label("Label2"), "sides");
    if (clicked.startsWith("KEz")) {
        QVERIFY(m_window->find<QAbstractButton>(clicked)->isChecked());
        for (const QString &choice : choiceNames(layout::Role::CountChoice))
            QCOMPARE(m_window->find<QAbstractButton>(choice)->isChecked(), choice == clicked);
        // the other group is untouched
        QVERIFY(m_window->option("Tip", layoutrows::selectedAtStart(layout::Role::DieChoice))
                    ->isChecked());
    }
    // A choice clicked has the focus, as any button clicked has: Space presses it from there.
    if (clicked.startsWith("KEz") || clicked.startsWith("Tip"))
        QCOMPARE(QApplication::focusWidget(), m_window->find(clicked));
    QCOMPARE(m_window->services->cues, 0);
}

void tst_Form1::typingFollowsOtherChoice()
{
    auto *countField = m_window->find<QLineEdit>("Text2");
    auto *dieField = m_window->find<QLineEdit>("Text1");
    // Not selected: typing changes nothing.
    QTest::keyClicks(countField, "5");
    QCOMPARE(m_window->label("Label1"), "1");
    m_window->click(m_window->option("KEz", 8));
    QCOMPARE(m_window->label("Label1"), "105");
    countField->selectAll();
    QTest::keyClick(countField, Qt::Key_Backspace);
    QCOMPARE(m_window->label("Label1"), "105"); // an emptied field keeps the count
    QTest::keyClicks(countField, "12");
    QCOMPARE(m_window->label("Label1"), "12");
    // A second click on the selected "Other" runs nothing.
    countField->clear();
    m_window->click(m_window->option("KEz", 8));
    QCOMPARE(m_window->label("Label1"), "12");
    // The die's field follows the die's "Other" alone, not the count's.
    QTest::keyClicks(dieField, "0");
    QCOMPARE(m_window->label("Label2"), "6");

    m_window->click(m_window->option("Tip", 0));
    dieField->selectAll();
    QTest::keyClicks(dieField, "d");
    QCOMPARE(m_window->label("Label2"), "d");
    QTest::keyClicks(dieField, "8");
    QCOMPARE(m_window->label("Label2"), "d8");
}

void tst_Form1::enterAndEscapeDoNotRoll()
{
    QTest::keyClick(m_window->find("Text2"), Qt::Key_Return);
    QTest::keyClick(m_window->find("Text2"), Qt::Key_Enter);
    QTest::keyClick(m_window->find("Text2"), Qt::Key_Escape);
    QTest::keyClick(m_window->option("KEz", 3), Qt::Key_Return);
    QCOMPARE(m_window->services->cues, 0);
    QVERIFY(m_window->form->isVisible());
    // Space on the focused button presses it, as on any button.
    m_window->find("Command1")->setFocus();
    QTest::keyClick(m_window->find("Command1"), Qt::Key_Space);
    QCOMPARE(m_window->services->cues, 1);
}

void tst_Form1::rollShowsTenTotalsInRange()
{
    m_window->click(m_window->option("KEz", 3));
    m_window->click(m_window->option("Tip", 20));
    const QStringList totals = m_window->roll();
    QCOMPARE(totals.size(), Roll::frames);
    for (const QString &total : totals) {
        bool ok = false;
        const int value = total.toInt(&ok);
        QVERIFY2(ok && value >= 3 && value <= 60, qPrintable(total));
    }
    QCOMPARE(m_window->label("Result"), totals.last());
    QCOMPARE(m_window->services->cues, 1);
    QCOMPARE(m_window->label("Label2"), "20");
}

void tst_Form1::clickDuringRollNestsSecondRoll()
{
    m_window->click(m_window->option("Tip", 100));
    m_window->find<QLineEdit>("Text1")->setText("1");
    QWidget *roll = m_window->find("Command1");
    QTimer::singleShot(250, roll, [this, roll] {
        m_window->click(roll); // a whole nested roll of d100 runs here
        m_window->click(m_window->option("Tip", 0)); // then every die shows 1
    });
    const QStringList totals = m_window->roll();
    QCOMPARE(m_window->services->cues, 2);
    QCOMPARE(totals.size(), 2 * Roll::frames);
    // The outer roll went on after the nested one: its last frames, and the result, are its own.
    QCOMPARE(totals.last(), "1");
    QCOMPARE(m_window->label("Result"), "1");
}

void tst_Form1::closeDuringRoll()
{
    QTimer::singleShot(250, m_window->form.get(), [this] { m_window->form->close(); });
    const QStringList totals = m_window->roll();
    QVERIFY(!m_window->form->isVisible());
    QVERIFY2(totals.size() < Roll::frames, qPrintable(QString::number(totals.size())));
    // Destroying the window afterwards must touch nothing freed; AddressSanitizer checks it.
    m_window->form.reset();
}

void tst_Form1::badCountShowsMessage()
{
    auto *countField = m_window->find<QLineEdit>("Text2");
    countField->clear();
    m_window->click(m_window->option("KEz", 8));
    QCOMPARE(m_window->label("Label1"), "");

    const WindowUnderTest::Message message = m_window->rollDismissingMessage();

    QCOMPARE(message.title, m_window->form->windowTitle());
    QCOMPARE(message.text, "The number of dice \"\" is not a number.");
    QCOMPARE(m_window->services->cues, 1); // the cue is heard before the count is read
    QCOMPARE(m_window->label("Result"), "0");
    QCOMPARE(m_window->label("Label1"), "");
    QVERIFY(m_window->form->isVisible());
    // The program goes on: a good count rolls again.
    QTest::keyClicks(countField, "2");
    QCOMPARE(m_window->roll().size(), Roll::frames);
}

void tst_Form1::longTotalFits()
{
    auto *result = m_window->find<QLabel>("Result");
    // A million dice of a million faces always total twelve digits (5e11 give or take 3e8).
    auto *countField = m_window->find<QLineEdit>("Text2");
    countField->selectAll();
    QTest::keyClicks(countField, "1000000");
    m_window->click(m_window->option("KEz", 8));
    auto *dieField = m_window->find<QLineEdit>("Text1");
    dieField->selectAll();
    QTest::keyClicks(dieField, "1000000");
    m_window->click(m_window->option("Tip", 0));
    m_window->roll();
    QCOMPARE(m_window->label("Result").size(), 12);
    QVERIFY(result->font().pointSizeF() < 65.25);
    QVERIFY(QFontMetrics(result->font()).horizontalAdvance(result->text())
        <= result->contentsRect().width());

    m_window->click(m_window->option("KEz", 1));
    m_window->click(m_window->option("Tip", 6));
    m_window->roll();
    QCOMPARE(result->font().pointSizeF(), 65.25);
}

void tst_Form1::accessibleNames()
{
    QCOMPARE(m_window->option("KEz", 3)->accessibleName(), "3 dice");
    QCOMPARE(m_window->option("KEz", 1)->accessibleName(), "1 die");
    QCOMPARE(m_window->option("KEz", 8)->accessibleName(), "Other number of dice");
    QCOMPARE(m_window->option("Tip", 20)->accessibleName(), "d20");
    QCOMPARE(m_window->option("Tip", 0)->accessibleName(), "Other die");
    QCOMPARE(m_window->find("Command1")->accessibleName(), "Roll");
    QVERIFY(!m_window->find("Text1")->accessibleName().isEmpty());
    QVERIFY(!m_window->find("Text2")->accessibleName().isEmpty());
    m_window->roll();
    QAccessibleInterface *result = QAccessible::queryAccessibleInterface(m_window->find("Result"));
    QVERIFY(result);
    QCOMPARE(result->text(QAccessible::Name), m_window->label("Result"));
    // What a screen reader speaks, wherever the focus is, when the window says it has settled.
    QCOMPARE(result->role(), QAccessible::Notification);
}

void tst_Form1::choicesAreExclusiveChoices()
{
    const auto described
        = [](QWidget *widget) { return QAccessible::queryAccessibleInterface(widget); };
    for (const layout::Role array : {layout::Role::CountChoice, layout::Role::DieChoice}) {
        for (const layout::Control *row : layoutrows::choices(array)) {
            const QString name = controlName(*row);
            QAccessibleInterface *choice = described(m_window->find(name));
            QVERIFY2(choice, qPrintable(name));
            QCOMPARE(choice->role(), QAccessible::RadioButton);
            QVERIFY2(choice->state().checkable, qPrintable(name));
            QCOMPARE(choice->state().checked, row->look.selected);
            QCOMPARE(choice->text(QAccessible::Name), text(row->accessibleName));
            QVERIFY2(choice->parent(), qPrintable(name));
            QCOMPARE(
                choice->parent()->text(QAccessible::Name), text(container(*row).accessibleName));
        }
    }

    // A screen reader selects a choice by its action, as a click does, and sees the change.
    QAccessibleInterface *three = described(m_window->option("KEz", 3));
    QVERIFY(three->actionInterface());
    QVERIFY(three->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::toggleAction()));
    three->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QCOMPARE(m_window->label("Label1"), "3");
    QVERIFY(three->state().checked);
    QVERIFY(!described(m_window->option("KEz", 1))->state().checked);
    QVERIFY(
        !described(m_window->option("Tip", 4))->state().checked); // the other group is untouched
    QVERIFY(described(m_window->option("Tip", 6))->state().checked);
    // The press action, which assistive technologies send to any button, selects a choice too.
    described(m_window->option("Tip", 20))
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(m_window->label("Label2"), "20");
    QVERIFY(described(m_window->option("Tip", 20))->state().checked);
}

void tst_Form1::titleBar()
{
    // The window's own title bar, where the window system draws none: the title between its
    // ends, and a close box at its right end that closes the window when pressed and released
    // on it, not when the press slides off it.
    QWidget window;
    window.setWindowTitle(QStringLiteral("Quellmark Dice Rolling System"));
    auto *bar = new TitleBar(&window);
    const int width = expectedPixels(layout::row(layout::Role::Window)).width();
    const int height = layout::titleBarHeight / 15;
    bar->setGeometry(0, 0, width, height);
    looks::applyTitleBar(*bar);
    window.resize(width, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QImage drawn = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb ground = bar->palette().color(QPalette::Window).rgb();
    int inked = 0; // in the middle half, where the title stands and nothing else
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = drawn.width() / 4; x < drawn.width() * 3 / 4; ++x)
            inked += drawn.pixel(x, y) != ground;
    QVERIFY2(inked > 50, qPrintable(QString("%1 pixels of the title").arg(inked)));

    const QPoint box(width - height / 2, height / 2);
    QTest::mousePress(bar, Qt::LeftButton, {}, box);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(width / 2, height / 2));
    QVERIFY2(window.isVisible(), "closed by a press that slid off the close box");
    QTest::mouseClick(bar, Qt::LeftButton, {}, box);
    QVERIFY2(!window.isVisible(), "a click on the close box did not close the window");
}

QTEST_MAIN(tst_Form1)
#include "tst_form1.moc"
