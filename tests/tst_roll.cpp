#include "dice/Roll.h"
#include "support/FakeControls.h"
#include "support/FakeServices.h"

#include <QtTest>

#include <functional>

using namespace Qt::StringLiterals;

class tst_Roll : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void callOrderAndTotals();
    void batchesTakeEveryDieInOrder();
    void outcomes_data();
    void outcomes();
    void largeCountIsThrownWhole_data();
    void largeCountIsThrownWhole();
    void countChangedBetweenFrames();
    void sidesTypedDuringRollAreNotStripped();
    void failureInLaterFrameKeepsShownTotal();
    void clickDuringRollNestsWholeRoll();
    void nested100DeepEndsOnOuterTenth();
    void closeDuringRoll();
};

namespace {

// A case's fakes: the window's controls and the services, each call logged in order into one
// list, and the roll that runs on them.
struct Fakes
{
    // Declared first because the two fakes below take it while they are being initialized, and
    // members are initialized in order of declaration.
    QStringList log;
    FakeControls controls {log};
    FakeServices services {log};

    // Builds a new Roll on the same fakes at each call; the nesting tests keep one Roll object of
    // their own instead.
    bool roll() { return Roll(controls, services).run(); }
    /// Runs `act` at the `n`-th pump, as a player's event arriving during that frame would.
    void atPump(int n, std::function<void()> act)
    {
        // The hook keeps `this`, so the Fakes object must stay in place while the hook can run.
        // The counter goes up before the comparison, so `n` starts at 1, and `act` runs once at
        // most, even when it starts a roll that pumps again.
        services.onPump = [this, n, act = std::move(act)] {
            if (++m_pumps == n)
                act();
        };
    }

private:
    // Pumps seen since the object was made, those of nested rolls included.
    int m_pumps = 0;
};

// The totals of a roll whose frames come out alike, one per frame. Comparing with the whole list
// also shows a frame left out or added.
QStringList tenOf(const QString &total)
{
    QStringList totals;
    for (int i = 0; i < Roll::frames; ++i)
        totals << total;
    return totals;
}
} // namespace

void tst_Roll::callOrderAndTotals()
{
    Fakes f;
    f.controls.count = "3";
    f.controls.sides = "20";
    // Frame i draws (3i)/30, (3i + 1)/30 and (3i + 2)/30.
    for (int k = 0; k < 3 * Roll::frames; ++k)
        f.services.draws << k / 30.0;
    // Frame 0 throws 1, 1 and 2; each die of a frame is two faces up on the one before.
    QStringList expectedTotals;
    for (int i = 0; i < Roll::frames; ++i)
        expectedTotals << QString::number(4 + 6 * i);

    f.roll();

    QCOMPARE(f.controls.results, expectedTotals);
    QCOMPARE(f.controls.result, "58");
    // Each die is reseeded before its draw, the faces are read after the first draw, and the
    // frame's two other dice come in one batch of reseeded draws.
    QStringList expectedLog {"cue HAR233.WAV"};
    for (const QString &total : expectedTotals) {
        expectedLog << "number 3"
                    << "reseed"
                    << "draw"
                    << "number 20"
                    << "reseededDraws 2"
                    << "result " + total << "pause " + QString::number(Roll::pauseMs) << "pump";
    }
    QCOMPARE(f.log, expectedLog);
    QCOMPARE(f.controls.sides, "20");
}

void tst_Roll::batchesTakeEveryDieInOrder()
{
    Fakes f;
    // The first die, two full batches and a part: 1 + 512 + 512 + 175 dice. The k-th die of a
    // frame shows 100 when k is a multiple of 100 (draw 0.99), else 1 (draw 0).
    const int dice = 1 + 2 * int(Roll::drawsPerBatch) + 175;
    f.controls.count = QString::number(dice);
    f.controls.sides = "100";
    for (int frame = 0; frame < Roll::frames; ++frame) {
        // k starts over with each frame, so that every frame gets the same 1200 draws and the same
        // total.
        for (int k = 0; k < dice; ++k)
            f.services.draws << (k % 100 == 0 ? 0.99 : 0.0);
    }

    f.roll();

    // 12 dice show 100 (k = 0, 100, ..., 1100), the other 1188 show 1.
    QCOMPARE(f.controls.results, tenOf("2388"));
    // Entry 0 is the cue; the seven after it cover the first frame up to its last batch.
    QCOMPARE(f.log.mid(1, 7),
        QStringList({"number 1200", "reseed", "draw", "number 100", "reseededDraws 512",
            "reseededDraws 512", "reseededDraws 175"}));
    // The ten frames have used up the 12,000 queued draws.
    QVERIFY(f.services.draws.isEmpty());
}

// Each row gives the two texts, the one draw used for every die, the totals to be shown, the
// message (empty when the roll settles) and the sides text afterwards. The failing rows expect no
// totals, because they fail in their first frame.
void tst_Roll::outcomes_data()
{
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("sides");
    QTest::addColumn<double>("r");
    QTest::addColumn<QStringList>("totals");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("sidesAfter");

    const double top = 1 - 0x1p-53; // the largest draw there is
    QTest::addRow("1 d6, lowest draw") << u"1"_s << u"6"_s << 0.0 << tenOf("1") << u""_s << u"6"_s;
    QTest::addRow("1 d6, highest draw") << u"1"_s << u"6"_s << top << tenOf("6") << u""_s << u"6"_s;
    QTest::addRow("3 d20, highest draw")
        << u"3"_s << u"20"_s << top << tenOf("60") << u""_s << u"20"_s;
    // The faces are read after the first draw, and without dice there is no draw, so "abc" causes
    // no failure.
    QTest::addRow("count 0 throws nothing, even of bad sides")
        << u"0"_s << u"abc"_s << 0.5 << tenOf("0") << u""_s << u"abc"_s;
    QTest::addRow("count -2 throws nothing")
        << u"-2"_s << u"6"_s << 0.5 << tenOf("0") << u""_s << u"6"_s;
    // floor(1 x r) is 0 for every draw below 1, so even the largest one gives 1.
    QTest::addRow("sides 1: every die is 1")
        << u"4"_s << u"1"_s << top << tenOf("4") << u""_s << u"1"_s;
    QTest::addRow("sides 0: every die is 1")
        << u"4"_s << u"0"_s << top << tenOf("4") << u""_s << u"0"_s;
    // The text without its d is written back to the control, so 25 is expected there too.
    QTest::addRow("sides d25 loses its d")
        << u"1"_s << u"d25"_s << top << tenOf("25") << u""_s << u"25"_s;
    // 2.5 x r stays below 2.5, so its floor is 2 at most and the die 3 at most.
    QTest::addRow("sides 2.5 widens the range")
        << u"1"_s << u"2.5"_s << top << tenOf("3") << u""_s << u"2.5"_s;
    // -3 x 0.5 = -1.5, whose floor is -2; plus 1 makes -1 a die and -2 for both. Cutting off the
    // fraction instead would give 0.
    QTest::addRow("negative sides give 1 and below")
        << u"2"_s << u"-3"_s << 0.5 << tenOf("-2") << u""_s << u"-3"_s;
    QTest::addRow("negative sides, a whole product: its floor, plus 1")
        << u"1"_s << u"-4"_s << 0.5 << tenOf("-1") << u""_s << u"-4"_s;
    QTest::addRow("count 2.9 throws 2 dice")
        << u"2.9"_s << u"6"_s << top << tenOf("12") << u""_s << u"6"_s;
    QTest::addRow("count 0.5 throws none")
        << u"0.5"_s << u"6"_s << top << tenOf("0") << u""_s << u"6"_s;
    QTest::addRow("big total in exponent form")
        << u"1"_s << u"1e20"_s << 0.5 << tenOf("5E+19") << u""_s << u"1e20"_s;
    // The faces are 2^53 - 1. Times the largest draw this rounds to 2^53 - 2, and the added 1
    // gives 2^53 - 1, which a double holds exactly.
    QTest::addRow("2^53 is still plain digits")
        << u"1"_s << u"9007199254740991"_s << top << tenOf("9007199254740991") << u""_s
        << u"9007199254740991"_s;
    QTest::addRow("sides D25: capital D stays and fails")
        << u"1"_s << u"D25"_s << 0.5 << QStringList {}
        << u"The number of faces \"D25\" is not a number."_s << u"D25"_s;
    QTest::addRow("sides dd6: one d goes, then it fails")
        << u"1"_s << u"dd6"_s << 0.5 << QStringList {}
        << u"The number of faces \"d6\" is not a number."_s << u"d6"_s;
    QTest::addRow("sides d: empty after the d goes")
        << u"1"_s << u"d"_s << 0.5 << QStringList {}
        << u"The number of faces \"\" is not a number."_s << u""_s;
    QTest::addRow("sides beyond the double range")
        << u"1"_s << u"1e400"_s << 0.5 << QStringList {}
        << u"The number of faces \"1e400\" is too large to be a number."_s << u"1e400"_s;
    QTest::addRow("count empty") << u""_s << u"6"_s << 0.5 << QStringList {}
                                 << u"The number of dice \"\" is not a number."_s << u"6"_s;
    QTest::addRow("count abc") << u"abc"_s << u"6"_s << 0.5 << QStringList {}
                               << u"The number of dice \"abc\" is not a number."_s << u"6"_s;
    // Reported as too large although a negative count otherwise just throws nothing: the text has
    // to fit a double first.
    QTest::addRow("count beyond the double range")
        << u"-1e400"_s << u"6"_s << 0.5 << QStringList {}
        << u"The number of dice \"-1e400\" is too large to be a number."_s << u"6"_s;
    QTest::addRow("count above the limit")
        << u"1000001"_s << u"6"_s << 0.5 << QStringList {}
        << u"The number of dice \"1000001\" is more than the limit of 1,000,000."_s << u"6"_s;
    // Both numbers fit a double, so it is the limit on the dice that stops this roll.
    QTest::addRow("1e300 dice of 1e300 faces")
        << u"1e300"_s << u"1e300"_s << 0.5 << QStringList {}
        << u"The number of dice \"1e300\" is more than the limit of 1,000,000."_s << u"1e300"_s;
    // One die of about 1.7e308 still fits a double; two make 3.4e308, past the largest one of
    // about 1.8e308.
    QTest::addRow("total beyond the double range")
        << u"2"_s << u"1.7e308"_s << top << QStringList {}
        << u"The total is too large to be shown."_s << u"1.7e308"_s;
    QTest::addRow("control characters are masked in the message")
        << u"1"_s << QString::fromUtf16(u"6\u00077") << 0.5 << QStringList {}
        << QString::fromUtf16(u"The number of faces \"6\uFFFD7\" is not a number.")
        << QString::fromUtf16(u"6\u00077");
    // The x makes the text no number at all; the nines alone would be a number too large for a
    // double. The message keeps the first 40 characters and adds an ellipsis.
    QTest::addRow("a long text is cut short in the message")
        << QString(5000, u'9') + u'x' << u"6"_s << 0.5 << QStringList {}
        << u"The number of dice \""_s + QString(40, u'9') + QString::fromUtf16(u"\u2026\"")
            + " is not a number."
        << u"6"_s;
    QTest::addRow("a text of 40 characters is shown whole in the message")
        << QString(39, u'9') + u'x' << u"6"_s << 0.5 << QStringList {}
        << u"The number of dice \""_s + QString(39, u'9') + u"x\" is not a number."_s << u"6"_s;
}

void tst_Roll::outcomes()
{
    QFETCH(QString, count);
    QFETCH(QString, sides);
    QFETCH(double, r);
    QFETCH(QStringList, totals);
    QFETCH(QString, failure);
    Fakes f;
    f.controls.count = count;
    f.controls.sides = sides;
    f.services.constantDraw = r;

    // Settled exactly when no message stopped it: only a settled roll is announced.
    QCOMPARE(f.roll(), failure.isEmpty());
    QCOMPARE(f.controls.results, totals);
    QCOMPARE(f.controls.failures, failure.isEmpty() ? QStringList {} : QStringList {failure});
    // Without a total the control still holds the "0" it started with.
    QCOMPARE(f.controls.result, totals.isEmpty() ? QString("0") : totals.last());
    QTEST(f.controls.sides, "sidesAfter");
    // The cue comes first, whatever follows.
    QCOMPARE(f.log.first(), "cue HAR233.WAV");
    // The message is the last call logged, so a failing frame neither pauses nor pumps.
    if (!failure.isEmpty())
        QCOMPARE(f.log.last(), "failure " + failure);
}

void tst_Roll::largeCountIsThrownWhole_data()
{
    QTest::addColumn<QString>("count");
    QTest::addRow("the limit") << u"1e6"_s;
    // The limit applies to the number of dice, the floor of the count, not to the text's value.
    QTest::addRow("above the limit, below the next whole") << u"1000000.5"_s;
}

// 0.99 x 6 = 5.94, so every die shows 6 and a million dice make 6,000,000. Both rows must give
// this total, since the floor of 1000000.5 is the limit itself.
void tst_Roll::largeCountIsThrownWhole()
{
    QFETCH(QString, count);
    Fakes f;
    // Nothing here reads the log, and a frame of a million dice takes close to two thousand
    // batches.
    f.services.logDice = false;
    f.services.constantDraw = 0.99;
    f.controls.count = count;
    f.controls.sides = "6";

    f.roll();

    QCOMPARE(f.controls.results, tenOf("6000000"));
    QCOMPARE(f.controls.failures, QStringList {});
}

void tst_Roll::countChangedBetweenFrames()
{
    Fakes f;
    f.services.constantDraw = 0.5;
    // With one face every die shows 1, so a total is the number of dice thrown.
    f.controls.sides = "1";
    // The fifth pump comes after the fifth total is shown, so the new count first holds in the
    // sixth frame.
    f.atPump(5, [&] { f.controls.count = "3"; });

    f.roll();

    QCOMPARE(f.controls.results, QStringList({"1", "1", "1", "1", "1", "3", "3", "3", "3", "3"}));
}

void tst_Roll::sidesTypedDuringRollAreNotStripped()
{
    Fakes f;
    f.services.constantDraw = 0.5;
    // The d is taken off once, before the frames: d8 becomes 8, and a draw of 0.5 gives 4 + 1 = 5.
    f.controls.sides = "d8";
    // The third frame reads this text with its d still on and fails, which leaves two totals.
    f.atPump(2, [&] { f.controls.sides = "d12"; });

    f.roll();

    QCOMPARE(f.controls.results, QStringList({"5", "5"}));
    QCOMPARE(f.controls.failures, QStringList {"The number of faces \"d12\" is not a number."});
    QCOMPARE(f.controls.result, "5");
}

void tst_Roll::failureInLaterFrameKeepsShownTotal()
{
    Fakes f;
    f.services.constantDraw = 0.5;
    // Three frames show 0.5 x 6 + 1 = 4, from the starting count of 1 and six faces; the fourth
    // finds the count empty.
    f.atPump(3, [&] { f.controls.count = ""; });

    f.roll();

    QCOMPARE(f.controls.results, QStringList({"4", "4", "4"}));
    QCOMPARE(f.controls.result, "4");
    QCOMPARE(f.controls.failures, QStringList {"The number of dice \"\" is not a number."});
    QCOMPARE(f.log.filter("pause").size(), 3);
}

void tst_Roll::clickDuringRollNestsWholeRoll()
{
    Fakes f;
    // With 100 faces, draw k makes the product k + 0.1. The extra 0.1 keeps a rounding error from
    // pushing it below k, which would show k instead of k + 1.
    f.controls.sides = "100";
    // Draw k gives the total k + 1, so each total tells which draw made it.
    for (int k = 0; k < 2 * Roll::frames; ++k)
        f.services.draws << k / 100.0 + 0.001;
    // One object for both rolls: run() is entered again while its first call is still unfinished.
    Roll roll(f.controls, f.services);
    // The player presses "Roll" again during the first frame.
    f.atPump(1, [&] { roll.run(); });

    roll.run();

    // The outer roll shows 1, the nested one 2 to 11, and the outer goes on with 12 to 20. Both
    // take their draws from the same queue, so the totals run on without a gap.
    QStringList expected {"1"};
    for (int k = 2; k <= 20; ++k)
        expected << QString::number(k);
    QCOMPARE(f.controls.results, expected);
    QCOMPARE(f.log.filter("cue").size(), 2);
    // The outer roll's tenth total is the result, not the nested roll's.
    QCOMPARE(f.controls.result, "20");
}

void tst_Roll::nested100DeepEndsOnOuterTenth()
{
    Fakes f;
    f.services.logDice = false;
    // More faces than the 1010 draws, so that every draw can have a total of its own: draw k makes
    // k + 0.5, whose floor is k.
    f.controls.sides = "2000";
    // Draw k shows the total k + 1, so each total tells which draw made it.
    for (int k = 0; k < 101 * Roll::frames; ++k)
        f.services.draws << (k + 0.5) / 2000;
    Roll roll(f.controls, f.services);
    // Rolls started so far, the outer one included.
    int depth = 1;
    f.services.onPump = [&] {
        // Every roll's first pump starts the next, until 101 rolls wait inside each other.
        if (depth < 101 && f.controls.results.size() == depth) {
            // Raised before the run, because the new roll's first pump compares with it. At the
            // outer roll's first pump one total is shown and depth is 1; at the next roll's first
            // pump both are 2.
            ++depth;
            roll.run();
        }
    };

    roll.run();

    QCOMPARE(f.controls.results.size(), 1010);
    QCOMPARE(f.controls.results[100], "101"); // the hundredth nested roll's first frame
    // The innermost roll finishes its nine other frames first; then each roll around it does the
    // same, from the inside out.
    QCOMPARE(f.controls.results.mid(101, 9),
        QStringList({"102", "103", "104", "105", "106", "107", "108", "109", "110"}));
    QCOMPARE(f.controls.result, "1010"); // the outer roll's tenth frame comes last
    QCOMPARE(f.log.filter("cue").size(), 101);
}

void tst_Roll::closeDuringRoll()
{
    Fakes f;
    f.services.constantDraw = 0.5;
    // The fourth total is already shown when this pump closes the window.
    f.atPump(4, [&] { f.controls.closed = true; });

    QVERIFY2(!f.roll(), "a roll whose window closed did not settle");
    QCOMPARE(f.controls.results.size(), 4);
    // After the pump that closed the window there is no further frame and no message.
    QCOMPARE(f.log.last(), "pump");
    QCOMPARE(f.log.filter("pump").size(), 4);
}

// Runs the tests under a QCoreApplication, so they need no display.
QTEST_GUILESS_MAIN(tst_Roll)
#include "tst_roll.moc"
