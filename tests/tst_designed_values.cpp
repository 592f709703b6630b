// The values a player knows the program by, written out once: how many totals a roll shows and
// for how long, the two lists of choices with their captions, and the size of the window. Every
// other test takes these from where the program keeps them (Roll, the layout table, the layout
// file the build writes), so that a change of one of them fails here, on purpose, and in the
// tests of what the change touches, not in every test that would otherwise list them again.

#include "dice/Roll.h"
#include "dice/Selection.h"
#include "support/LayoutRows.h"
#include "window/Layout.h"

#include <QtTest>

class tst_DesignedValues : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roll();
    void choices_data();
    void choices();
    void fields();
    void windowSize();
};

void tst_DesignedValues::roll()
{
    QCOMPARE(Roll::frames, 10);
    QCOMPARE(Roll::pauseMs, 100u);
}

void tst_DesignedValues::choices_data()
{
    QTest::addColumn<int>("role");
    QTest::addColumn<QList<int>>("indexes"); // top to bottom
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QStringList>("accessibleNames");
    QTest::addColumn<int>("selected"); // when the window opens
    QTest::addColumn<int>("other"); // the choice that copies its field

    QTest::addRow("number of dice, KEz")
        << int(layout::Role::CountChoice) << QList<int> {1, 2, 3, 4, 5, 6, 7, 8}
        << QStringList {"1", "2", "3", "4", "5", "6", "7", "Other"}
        << QStringList {"1 die", "2 dice", "3 dice", "4 dice", "5 dice", "6 dice", "7 dice",
               "Other number of dice"}
        << 1 << 8;
    QTest::addRow("die, Tip")
        << int(layout::Role::DieChoice) << QList<int> {4, 6, 8, 10, 12, 20, 100, 0}
        << QStringList {"d4", "d6", "d8", "d10", "d12", "d20", "d100", "Other"}
        << QStringList {"d4", "d6", "d8", "d10", "d12", "d20", "d100", "Other die"} << 6 << 0;
}

void tst_DesignedValues::choices()
{
    QFETCH(int, role);
    const auto array = layout::Role(role);
    QStringList captions;
    QStringList accessibleNames;
    for (const layout::Control *row : layoutrows::choices(array)) {
        captions << layoutrows::text(row->caption);
        accessibleNames << layoutrows::text(row->accessibleName);
    }
    QTEST(layoutrows::indexes(array), "indexes");
    QTEST(captions, "captions");
    QTEST(accessibleNames, "accessibleNames");
    QTEST(layoutrows::selectedAtStart(array), "selected");
    QTEST(int(array == layout::Role::CountChoice ? Selection::otherCount : Selection::otherDie),
        "other");
    QTEST(int(array == layout::Role::CountChoice ? Selection::startCount : Selection::startDie),
        "selected");
}

void tst_DesignedValues::fields()
{
    QCOMPARE(layoutrows::text(layout::row(layout::Role::CountField).caption), "10");
    QCOMPARE(layoutrows::text(layout::row(layout::Role::DieField).caption), "d25");
    QCOMPARE(layoutrows::text(Selection::startCountText), "1");
    QCOMPARE(layoutrows::text(Selection::startSidesText), "6");
}

void tst_DesignedValues::windowSize()
{
    // The client area at 96 dots per inch, 15 twips to the pixel; and the title bar the window
    // draws itself where the window system leaves the frame to it.
    QCOMPARE(layout::twipsPerPixel, 15);
    QCOMPARE(layout::pixels(layout::row(layout::Role::Window)).size(), QSize(553, 290));
    QCOMPARE(layout::toPixels(layout::titleBarHeight), 24);
}

QTEST_GUILESS_MAIN(tst_DesignedValues)
#include "tst_designed_values.moc"
