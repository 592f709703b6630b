/*
 * Plays sequences of player actions on the dice selection and compares the count and sides texts
 * they leave in the fake controls. The data rows hold the actions as short texts; the test takes
 * each apart, puts the fake controls in the state the action leads to, and then calls the matching
 * handler. Every row starts with new controls and a new selection, so what a row leaves alone
 * keeps its starting value: count 1, sides 6, and 10 and d25 in the two fields.
 */
#include "dice/Selection.h"
#include "support/FakeControls.h"
#include "support/FakeServices.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// Drives the selection the way the window's events do. Each step is one player action:
//   "kez N" / "tip N"   click the count or die choice with index N
//   "text2 T" / "text1 T"  the field's text becomes T (the Change event follows)
class tst_Selection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void actions_data();
    void actions();
};

void tst_Selection::actions_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("sides");

    QTest::addRow("d100") << QStringList {"tip 100"} << u"1"_s << u"100"_s;
    QTest::addRow("d4") << QStringList {"tip 4"} << u"1"_s << u"4"_s;
    // The two groups number Other differently, 8 for the count and 0 for the die, so index 8 is a
    // plain d8 here.
    QTest::addRow("d8 is index 8 of Tip, not Other") << QStringList {"tip 8"} << u"1"_s << u"8"_s;
    QTest::addRow("count 7") << QStringList {"kez 7"} << u"7"_s << u"6"_s;
    QTest::addRow("count Other copies 10") << QStringList {"kez 8"} << u"10"_s << u"6"_s;
    // Choosing Other copies the field even when it is empty, unlike an edit that empties it later.
    QTest::addRow("count Other with an empty field")
        << QStringList {"text2 ", "kez 8"} << u""_s << u"6"_s;
    // Other copies 10, typing makes it 1, and the emptied field is then passed over.
    QTest::addRow("count Other: emptying the field keeps the count")
        << QStringList {"kez 8", "text2 1", "text2 "} << u"1"_s << u"6"_s;
    QTest::addRow("count Other: clearing, then typing 1")
        << QStringList {"kez 8", "text2 ", "text2 1"} << u"1"_s << u"6"_s;
    QTest::addRow("count Other: clearing, then typing 1 and 2")
        << QStringList {"kez 8", "text2 ", "text2 1", "text2 12"} << u"12"_s << u"6"_s;
    // Three spaces follow the verb: the first separates, the other two are the text, copied as
    // they are.
    QTest::addRow("count Other: blanks are not empty")
        << QStringList {"kez 8", "text2   "} << u"  "_s << u"6"_s;
    QTest::addRow("count 3: typing is ignored")
        << QStringList {"kez 3", "text2 7"} << u"3"_s << u"6"_s;
    // The 7 stays in the field while 3 is chosen, and choosing Other picks it up.
    QTest::addRow("count 3: typing, then Other copies")
        << QStringList {"kez 3", "text2 7", "kez 8"} << u"7"_s << u"6"_s;
    QTest::addRow("count Other, then 5") << QStringList {"kez 8", "kez 5"} << u"5"_s << u"6"_s;
    // The d is copied along; it is not taken off at this stage.
    QTest::addRow("die Other copies d25") << QStringList {"tip 0"} << u"1"_s << u"d25"_s;
    QTest::addRow("die Other: typing d alone")
        << QStringList {"tip 0", "text1 d"} << u"1"_s << u"d"_s;
    QTest::addRow("die Other with an empty field")
        << QStringList {"text1 ", "tip 0"} << u"1"_s << u""_s;
    QTest::addRow("die Other: emptying the field keeps the die")
        << QStringList {"tip 0", "text1 d2", "text1 "} << u"1"_s << u"d2"_s;
    QTest::addRow("d20: typing is ignored")
        << QStringList {"tip 20", "text1 99"} << u"1"_s << u"20"_s;
    QTest::addRow("die and count are independent")
        << QStringList {"tip 0", "kez 8", "text1 d7", "text2 4"} << u"4"_s << u"d7"_s;
}

void tst_Selection::actions()
{
    QFETCH(QStringList, steps);
    QStringList log;
    FakeControls controls(log);
    FakeServices services(log);
    Selection selection(controls, services);

    for (const QString &step : steps) {
        // Splitting at the first space lets the argument be empty or begin with blanks.
        const qsizetype space = step.indexOf(u' ');
        const QString verb = step.left(space);
        const QString argument = step.mid(space + 1);
        if (verb == u"kez") {
            // The argument must be a number: toShort() gives 0 for other text, which for a die
            // would mean Other.
            const auto index = std::int16_t(argument.toShort());
            // Set before the handler is called, so that the controls already show the new choice
            // while it runs.
            controls.otherCountSelected = index == Selection::otherCount;
            selection.countChosen(index);
        } else if (verb == u"tip") {
            const auto index = std::int16_t(argument.toShort());
            controls.otherDieSelected = index == Selection::otherDie;
            selection.dieChosen(index);
        } else if (verb == u"text2") {
            // The handler is passed no text, so the field must hold the new one first.
            controls.countField = argument;
            selection.customCountEdited();
        } else if (verb == u"text1") {
            controls.dieField = argument;
            selection.customDieEdited();
        } else {
            // QFAIL leaves the function, so a misspelled verb fails its row instead of being
            // skipped.
            QFAIL(qPrintable("unknown step " + step));
        }
    }
    QTEST(controls.count, "count");
    QTEST(controls.sides, "sides");
}

QTEST_GUILESS_MAIN(tst_Selection)
#include "tst_selection.moc"
