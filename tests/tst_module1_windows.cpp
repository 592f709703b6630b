#include "platform/Module1.h"
#include "support/WaveWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

// Module1 on Windows: the system's own PlaySoundA and Sleep. The sound device is a file
// (DICE_CUE_CAPTURE) that receives every sample played, set up by the test's definition.
class tst_Module1Windows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void playsFoundFileToItsEnd_data();
    void playsFoundFileToItsEnd();
    void notPlayed_data();
    void notPlayed();
    void sleepLastsItsTime();

private:
    QByteArray captured() const;
    void write(const QString &path, const QByteArray &bytes);

    QString m_capture;
    QString m_programCue;
    QString m_startDirectory = QDir::currentPath();
    std::optional<QTemporaryDir> m_directory; // the working directory of each case
};

namespace {
constexpr int rate = 22050;

QByteArray samplesOf(int frames, int seed)
{
    // Two cues that differ in every sample, so the capture tells which one was played.
    QByteArray samples = patternSamples(frames);
    for (qsizetype i = 0; i < samples.size(); i += 2)
        samples[i] = char(samples[i] ^ seed);
    return samples;
}
} // namespace

void tst_Module1Windows::initTestCase()
{
    m_capture = qEnvironmentVariable("DICE_CUE_CAPTURE");
    QVERIFY2(!m_capture.isEmpty(), "DICE_CUE_CAPTURE names no capture file");
    m_programCue = QCoreApplication::applicationDirPath() + QStringLiteral("/HAR233.WAV");
}

void tst_Module1Windows::init()
{
    m_directory.emplace();
    QVERIFY(m_directory->isValid());
    QVERIFY(QDir::setCurrent(m_directory->path()));
}

void tst_Module1Windows::cleanup()
{
    // Windows removes no directory that is some program's working directory.
    QDir::setCurrent(m_startDirectory);
    m_directory.reset();
    QFile::remove(m_programCue);
    QFile::remove(m_capture);
}

QByteArray tst_Module1Windows::captured() const
{
    QFile file(m_capture);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void tst_Module1Windows::write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

void tst_Module1Windows::playsFoundFileToItsEnd_data()
{
    QTest::addColumn<QString>("workingFile"); // "" for none
    QTest::addColumn<bool>("besideProgram");
    QTest::addColumn<int>("expected"); // whose samples: 1 the working directory's, 2 the other

    QTest::addRow("in the working directory") << "HAR233.WAV" << false << 1;
    QTest::addRow("in the working directory, other case") << "har233.wav" << false << 1;
    // As installed, and as the ZIP runs from a folder of the player's choice.
    QTest::addRow("beside the program") << "" << true << 2;
    // The system's search order for a file named without a folder: the program's folder first.
    QTest::addRow("in both: the program's own wins") << "HAR233.WAV" << true << 2;
}

void tst_Module1Windows::playsFoundFileToItsEnd()
{
    QFETCH(QString, workingFile);
    QFETCH(bool, besideProgram);
    QFETCH(int, expected);

    const QByteArray working = samplesOf(rate / 4, 0x00);
    const QByteArray beside = samplesOf(rate / 4, 0x55);
    if (!workingFile.isEmpty())
        write(m_directory->filePath(workingFile), waveFile(working));
    if (besideProgram)
        write(m_programCue, waveFile(beside));

    // Synchronous: when the call returns, the device has had every sample of the cue.
    QCOMPARE(Module1::PlaySoundA("HAR233.WAV", 0, 0), 1);
    const QByteArray played = captured();
    const QByteArray &cue = expected == 1 ? working : beside;
    QCOMPARE(played.size(), cue.size());
    QVERIFY2(played == cue, "another cue was played");

    // Later calls use the entry bound at the first; each plays the cue again.
    QFile::remove(m_capture);
    QCOMPARE(Module1::PlaySoundA("HAR233.WAV", 0, 0), 1);
    QCOMPARE(captured().size(), working.size());
}

void tst_Module1Windows::notPlayed_data()
{
    QTest::addColumn<QByteArray>("contents"); // of HAR233.WAV in the working directory
    QTest::addColumn<bool>("present");

    QTest::addRow("missing") << QByteArray() << false;
    QTest::addRow("not a wave file") << QByteArray("RIFF plain text, not a sound") << true;
    QTest::addRow("empty") << QByteArray() << true;
}

void tst_Module1Windows::notPlayed()
{
    QFETCH(QByteArray, contents);
    QFETCH(bool, present);

    if (present)
        write(m_directory->filePath(QStringLiteral("HAR233.WAV")), contents);

    // The roll goes on at once, silent.
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(Module1::PlaySoundA("HAR233.WAV", 0, 0), 0);
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(captured(), QByteArray());
}

void tst_Module1Windows::sleepLastsItsTime()
{
    // A generous bound; the cadence itself is measured by bench_cadence.
    for (int pause = 0; pause < 3; ++pause) {
        QElapsedTimer timer;
        timer.start();
        Module1::Sleep(100);
        const qint64 elapsed = timer.nsecsElapsed() / 1'000'000;
        QVERIFY2(elapsed >= 100 && elapsed < 200, qPrintable(QString::number(elapsed)));
    }
}

QTEST_GUILESS_MAIN(tst_Module1Windows)
#include "tst_module1_windows.moc"
