#include "dice/Roll.h"
#include "platform/RandomSource.h"
#include "platform/RuntimeServices.h"
#include "support/FakeControls.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>
#include <vector>

class tst_RandomSource : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void publishedSequence_data();
    void publishedSequence();
    void reseedWithSameReadingDoesNotRepeat();
    void reseedChangesWhatFollows();
    void drawsAreIn01With53Bits();
    void twoStartsDiffer();
    void entropyFillsEveryWord();
    void batchIsReseedThenDrawPerSlot_data();
    void batchIsReseedThenDrawPerSlot();
    void faceDistribution_data();
    void faceDistribution();
    void framesDoNotRepeatUnderOneReading_data();
    void framesDoNotRepeatUnderOneReading();
};

void tst_RandomSource::publishedSequence_data()
{
    QTest::addColumn<RandomSource::State>("state");
    QTest::addColumn<QList<quint64>>("first"); // the first outputs
    // The tenth and the two after it, where the mixing of all four words has long set in.
    QTest::addColumn<QList<quint64>>("tenth");
    // xoshiro256** as Blackman and Vigna published it (xoshiro256starstar.c), from these states.
    QTest::addRow("1, 2, 3, 4") << RandomSource::State {1, 2, 3, 4}
                                << QList<quint64> {11520, 0, 1509978240, 1215971899390074240ULL}
                                << QList<quint64> {2904607092377533576ULL, 14472116193441429536ULL,
                                       1266835380287703300ULL};
    // The all-zero state, which would draw zeros for ever, is replaced: its draws are those of
    // {0x9E3779B97F4A7C15, 0, 0, 0}.
    QTest::addRow("all zero") << RandomSource::State {}
                              << QList<quint64> {0, 16155200969329072355ULL,
                                     16155200969329072355ULL, 11268428918147242265ULL}
                              << QList<quint64> {};
}

void tst_RandomSource::publishedSequence()
{
    QFETCH(RandomSource::State, state);
    QFETCH(QList<quint64>, first);
    QFETCH(QList<quint64>, tenth);
    RandomSource source(state);
    QList<quint64> seen;
    for (int i = 0; i < first.size(); ++i)
        seen << source.next();
    QCOMPARE(seen, first);
    if (tenth.isEmpty())
        return;
    for (int i = int(first.size()); i < 9; ++i)
        source.next();
    seen.clear();
    for (int i = 0; i < tenth.size(); ++i)
        seen << source.next();
    QCOMPARE(seen, tenth);
}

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

void tst_RandomSource::entropyFillsEveryWord()
{
    // The first output is rotl(s1 * 5, 7) * 9: from a second word of 32 random bits it stays
    // below 2^46, which a word of 64 random bits gives once in 2^18 starts. Of eight starts, one
    // at least must reach beyond.
    bool beyond = false;
    for (int i = 0; i < 8 && !beyond; ++i)
        beyond = RandomSource().next() >= (std::uint64_t(1) << 46);
    QVERIFY2(beyond, "in eight starts, no second word had more than 32 random bits");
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

namespace {
// How a die's values are counted: each face on its own, or, for a die of too many faces to count
// each, the value's bucket by its leading or by its last digits.
enum class Buckets { Faces, Leading, Last };
} // namespace
Q_DECLARE_METATYPE(Buckets)

void tst_RandomSource::faceDistribution_data()
{
    QTest::addColumn<double>("faces");
    QTest::addColumn<Buckets>("buckets");
    QTest::addColumn<int>("cells"); // faces or buckets counted
    QTest::addColumn<double>("threshold");
    // The statistic sums (observed - expected)^2 / expected over the cells; for a fair die it
    // follows the chi-square distribution with cells - 1 degrees of freedom. The thresholds are
    // its 1 - 1e-9 quantiles (worked out from the regularized upper incomplete gamma function
    // Q(df / 2, x / 2) = 1e-9): 41.45 for 2 degrees of freedom, 44.84 for 3, 50.69 for 5, 81.56
    // for 19 and 207.90 for 99. A fair die fails a row once in a billion runs. Each cell expects
    // 50,000 throws, so its count strays by about 0.45 % from chance alone; a d6 with one face 5 %
    // too likely (a noncentrality of 150) fails nearly every run, and a value off by one, out of
    // range or stuck fails every run.
    QTest::addRow("d4") << 4.0 << Buckets::Faces << 4 << 44.84;
    QTest::addRow("d6") << 6.0 << Buckets::Faces << 6 << 50.69;
    QTest::addRow("d20") << 20.0 << Buckets::Faces << 20 << 81.56;
    QTest::addRow("d100") << 100.0 << Buckets::Faces << 100 << 207.90;
    // 1 and 2 each come up 2 / 5 of the time (r below 0.4, below 0.8), 3 the remaining 1 / 5.
    QTest::addRow("2.5 faces") << 2.5 << Buckets::Faces << 3 << 41.45;
    // A billion faces, counted in a hundred buckets by the leading digits of value - 1, ten
    // million values each (is the whole range covered evenly?), and by its last two digits (a
    // value worked out in single precision would only land on multiples of 64, and so in one
    // bucket of four).
    QTest::addRow("1e9 faces by leading digits") << 1e9 << Buckets::Leading << 100 << 207.90;
    QTest::addRow("1e9 faces by last digits") << 1e9 << Buckets::Last << 100 << 207.90;
}

void tst_RandomSource::faceDistribution()
{
    QFETCH(double, faces);
    QFETCH(Buckets, buckets);
    QFETCH(int, cells);
    QFETCH(double, threshold);
    // The shipped services, reseeded from the real clock before every draw, in the roll's
    // batches; each draw scored as the roll scores a die.
    RuntimeServices services;
    constexpr double perCell = 50'000;
    const auto n = std::size_t(cells * perCell);
    std::vector<double> draws(n, 0);
    for (std::size_t i = 0; i < n; i += std::size_t(Roll::drawsPerBatch)) {
        const std::size_t size = std::min(n - i, std::size_t(Roll::drawsPerBatch));
        services.reseededDraws(std::span(draws).subspan(i, size));
    }

    std::vector<double> counts(std::size_t(cells), 0);
    const double highest = std::ceil(faces);
    for (const double r : draws) {
        const double value = Roll::dieValue(faces, r);
        if (!(value >= 1 && value <= highest && value == std::floor(value)))
            QFAIL(qPrintable(QStringLiteral("die value %1 from draw %2").arg(value).arg(r)));
        const double cell = buckets == Buckets::Faces ? value - 1
            : buckets == Buckets::Leading             ? std::floor((value - 1) / (faces / cells))
                                                      : std::fmod(value - 1, cells);
        ++counts[std::size_t(cell)];
    }
    double chiSquare = 0;
    for (int cell = 0; cell < cells; ++cell) {
        // A face v of a die of s faces comes up when v - 1 <= s x r < v: with probability
        // (min(v, s) - (v - 1)) / s. The buckets of the billion faces are all equal.
        const double probability = buckets == Buckets::Faces
            ? (std::min(cell + 1.0, faces) - cell) / faces
            : 1.0 / cells;
        const double expected = probability * double(n);
        const double off = counts[std::size_t(cell)] - expected;
        chiSquare += off * off / expected;
    }
    QVERIFY2(chiSquare < threshold,
        qPrintable(QStringLiteral("chi-square %1 with %2 degrees of freedom")
                       .arg(chiSquare)
                       .arg(cells - 1)));
}

namespace {
std::uint64_t frozenReading = 0;
std::uint64_t readingThatNeverChanges()
{
    return frozenReading;
}

// The program's services, one clock reading all along, with every draw the roll asks for
// recorded frame by frame (a frame ends at its pump).
class RecordingServices : public Services
{
public:
    explicit RecordingServices(const RandomSource::State &state)
        : m_real(state, &readingThatNeverChanges)
    { }

    std::vector<std::vector<double>> frames;

    bool playSoundCue(const QString &) override { return false; }
    void pause(std::uint32_t) override { }
    void pumpEvents() override { frames.push_back(std::exchange(m_frame, {})); }
    void reseed() override { m_real.reseed(); }
    double draw() override { return m_frame.emplace_back(m_real.draw()); }
    void reseededDraws(std::span<double> draws) override
    {
        m_real.reseededDraws(draws);
        m_frame.insert(m_frame.end(), draws.begin(), draws.end());
    }
    QString integerToText(std::int16_t value) const override { return m_real.integerToText(value); }
    TextNumber textToNumber(QStringView text) const override { return m_real.textToNumber(text); }
    QString numberToText(double value) const override { return m_real.numberToText(value); }

private:
    RuntimeServices m_real;
    std::vector<double> m_frame;
};
} // namespace

void tst_RandomSource::framesDoNotRepeatUnderOneReading_data()
{
    QTest::addColumn<QString>("count");
    QTest::addColumn<quint64>("reading");
    // Within one second every reseed reads the same time of day. Frames of one die, of a few, and
    // of more than one batch; readings of 0 (the fold adds nothing), a time of day, and the
    // largest (the fold wraps around).
    for (const char *count : {"1", "2", "7", "513", "1500"}) {
        QTest::addRow("%s dice, reading 0", count) << count << quint64(0);
        QTest::addRow("%s dice, reading 1766368000", count) << count << quint64(1'766'368'000);
        QTest::addRow("%s dice, reading 2^64 - 1", count) << count << ~quint64(0);
    }
}

void tst_RandomSource::framesDoNotRepeatUnderOneReading()
{
    QFETCH(QString, count);
    QFETCH(quint64, reading);
    frozenReading = reading;
    // A fixed state with bits all over, as the operating system's entropy gives (one with few
    // bits set draws zeros for a while, and equal draws would prove nothing), so that a failure
    // replays.
    RecordingServices services(RandomSource::State {
        0x9E3779B97F4A7C15, 0xBF58476D1CE4E5B9, 0x94D049BB133111EB, 0x2545F4914F6CDD1D});
    QStringList log;
    FakeControls controls(log);
    controls.count = count;
    controls.sides = QStringLiteral("6");
    Roll roll(controls, services);
    constexpr int rolls = 100;
    for (int i = 0; i < rolls; ++i)
        roll.run();
    QCOMPARE(controls.failures, QStringList());
    QCOMPARE(services.frames.size(), std::size_t(rolls * Roll::frames));
    for (std::size_t frame = 1; frame < services.frames.size(); ++frame) {
        QCOMPARE(services.frames[frame].size(), std::size_t(count.toInt()));
        if (services.frames[frame] == services.frames[frame - 1])
            QFAIL(qPrintable(QStringLiteral("frame %1 repeats the one before").arg(frame)));
    }
}

QTEST_GUILESS_MAIN(tst_RandomSource)
#include "tst_randomsource.moc"
