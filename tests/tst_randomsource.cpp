#include "dice/Roll.h"
#include "platform/RandomSource.h"
#include "platform/RuntimeServices.h"

#include <QtTest>

#include <cmath>
#include <vector>

class tst_RandomSource : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reseedWithSameReadingDoesNotRepeat();
    void reseedChangesWhatFollows();
    void drawsAreIn01With53Bits();
    void twoStartsDiffer();
    void batchIsReseedThenDrawPerSlot_data();
    void batchIsReseedThenDrawPerSlot();
    void faceDistribution_data();
    void faceDistribution();
};

void tst_RandomSource::reseedWithSameReadingDoesNotRepeat()
{
    RandomSource source(RandomSource::State {1, 2, 3, 4});
    source.reseed(1'766'368'000);
    const double first = source.draw();
    const double second = source.draw();
    source.reseed(1'766'368'000);
    QVERIFY(source.draw() != first);
    QVERIFY(source.draw() != second);
}

void tst_RandomSource::reseedChangesWhatFollows()
{
    RandomSource plain(RandomSource::State {1, 2, 3, 4});
    RandomSource reseeded(RandomSource::State {1, 2, 3, 4});
    plain.draw();
    reseeded.draw();
    reseeded.reseed(42);
    plain.draw();
    reseeded
        .draw(); // the fold shows from the second draw on: the output mixes the state's second word
    QVERIFY(plain.draw() != reseeded.draw());
}

void tst_RandomSource::drawsAreIn01With53Bits()
{
    RandomSource source(RandomSource::State {0, 0, 0, 0}); // replaced, not stuck at zero
    int lowBitSet = 0;
    constexpr int n = 100'000;
    for (int i = 0; i < n; ++i) {
        const double r = source.draw();
        QVERIFY(r >= 0 && r < 1);
        const double scaled = r * 0x1p53;
        QCOMPARE(std::floor(scaled), scaled);
        lowBitSet += std::fmod(scaled, 2) == 1;
    }
    // The 53rd bit is as random as the others: about half the draws set it (12 standard
    // deviations of leeway).
    QVERIFY2(std::abs(lowBitSet - n / 2) < 2000, qPrintable(QString::number(lowBitSet)));
}

void tst_RandomSource::twoStartsDiffer()
{
    RandomSource a;
    RandomSource b;
    QVERIFY(a.next() != b.next());
}

namespace {
std::uint64_t clockTicks = 0;
// A clock that moves on at every reading, so that a reseed left out or done twice shows.
std::uint64_t movingClock()
{
    return 1'766'368'000 + clockTicks++;
}
std::uint64_t frozenClock()
{
    return 1'766'368'000;
}
} // namespace

void tst_RandomSource::batchIsReseedThenDrawPerSlot_data()
{
    QTest::addColumn<bool>("frozen");
    QTest::addRow("clock moving at every reading") << false;
    QTest::addRow("clock frozen") << true;
}

void tst_RandomSource::batchIsReseedThenDrawPerSlot()
{
    QFETCH(bool, frozen);
    const RuntimeServices::Clock clock = frozen ? &frozenClock : &movingClock;
    const RandomSource::State state {11, 22, 33, 44};
    constexpr std::size_t n = 1000;

    // What the batch must give: the generator reseeded from the clock before every draw.
    clockTicks = 0;
    RandomSource source(state);
    std::vector<double> expected(n);
    for (double &r : expected) {
        source.reseed(clock());
        r = source.draw();
    }

    clockTicks = 0;
    RuntimeServices batched(state, clock);
    std::vector<double> batch(n);
    batched.reseededDraws(batch);
    QCOMPARE(batch, expected);

    clockTicks = 0;
    RuntimeServices single(state, clock);
    std::vector<double> pairs(n);
    for (double &r : pairs) {
        single.reseed();
        r = single.draw();
    }
    QCOMPARE(pairs, expected);
}

void tst_RandomSource::faceDistribution_data()
{
    QTest::addColumn<int>("faces");
    QTest::addColumn<double>("threshold");
    // Chi-square critical values for a false failure rate of 1e-9 (5 and 19 degrees of
    // freedom): a fair die fails this test once in a billion runs.
    QTest::addRow("d6") << 6 << 50.69;
    QTest::addRow("d20") << 20 << 81.56;
}

void tst_RandomSource::faceDistribution()
{
    QFETCH(int, faces);
    QFETCH(double, threshold);
    // The real services, reseeded from the clock before every draw as the roll's batches are.
    RuntimeServices services;
    constexpr int perFace = 50'000;
    const int n = faces * perFace;
    std::vector<int> counts(std::size_t(faces), 0);
    std::vector<double> draws(std::size_t(n), 0);
    services.reseededDraws(draws);
    for (const double r : draws) {
        const double value = Roll::dieValue(faces, r);
        QVERIFY(value >= 1 && value <= faces);
        ++counts[std::size_t(value) - 1];
    }
    double chiSquare = 0;
    for (int count : counts)
        chiSquare += double(count - perFace) * (count - perFace) / perFace;
    QVERIFY2(chiSquare < threshold, qPrintable(QString::number(chiSquare)));
}

QTEST_GUILESS_MAIN(tst_RandomSource)
#include "tst_randomsource.moc"
