#include "platform/Module1.h"
#include "platform/SoundLookup_linux.h"
#include "support/WaveWriter.h"

#include <QtTest>

#include <chrono>
#include <csignal>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

class tst_Module1 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void playsWholeFileAndBlocks_data();
    void playsWholeFileAndBlocks();
    void findsNameInAnyCase();
    void unplayable_data();
    void unplayable();
    void chunkClaimingMoreThanTheFile();
    void largeFilePlaysToItsEnd();
    void emptyCueOpensNoDevice();
    void noAudioDevice_data();
    void noAudioDevice();
    void lookupOrder();
    void programDirectoryBeyondAscii();
    void sleepHoldsThroughSignals();

private:
    struct Played
    {
        int result = -1;
        int ms = -1;
        QByteArray stderrText;
    };
    Played play(const QString &directory, const QString &name,
        const QProcessEnvironment &extra = {}, bool asNobody = false);
    /// Writes `wave` into `directory` as the file called `name`.
    static void writeCue(const QTemporaryDir &directory, const QByteArray &wave,
        const QString &name = QStringLiteral("HAR233.WAV"));
};

namespace {
constexpr int rate = 22050;

// The player's environment with 1 GiB of address space, or under AddressSanitizer (which reserves
// far more) a 1 GiB limit on one allocation: a file claiming more than that cannot be read whole.
QProcessEnvironment withOneGiB()
{
    QProcessEnvironment limited;
#if defined(__SANITIZE_ADDRESS__)
    limited.insert("ASAN_OPTIONS",
        qEnvironmentVariable("ASAN_OPTIONS")
            + ":max_allocation_size_mb=1024:allocator_may_return_null=1");
#else
    limited.insert("DICE_ADDRESS_SPACE", QString::number(1 << 30));
#endif
    return limited;
}
} // namespace

void tst_Module1::programDirectoryBeyondAscii()
{
    // The program's directory is read from the system as bytes; a name beyond ASCII must come
    // back as the same directory, or the cue installed beside the program is not found.
    QTemporaryDir root;
    const QString directory = root.filePath(QStringLiteral("W\u00fcrfel \u00e9t\u00e9"));
    QVERIFY(QDir().mkpath(directory));
    const QString player = directory + QStringLiteral("/cue_player");
    QVERIFY(QFile::copy(QStringLiteral(CUE_PLAYER), player));
    QFile cue(directory + QStringLiteral("/HAR233.WAV"));
    QVERIFY(cue.open(QIODevice::WriteOnly));
    cue.write(waveFile(patternSamples(rate / 20), rate));
    cue.close();
    QTemporaryDir elsewhere; // the working directory, with no cue
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("SDL_AUDIODRIVER", "disk");
    env.insert("SDL_DISKAUDIOFILE", elsewhere.filePath("out.raw"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(elsewhere.path());
    process.start(player, {"HAR233.WAV"});
    QVERIFY(process.waitForFinished(30'000));
    QCOMPARE(process.readAllStandardOutput().left(8), QByteArray("result=1"));
}

void tst_Module1::writeCue(
    const QTemporaryDir &directory, const QByteArray &wave, const QString &name)
{
    QFile file(directory.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(wave), wave.size());
}

tst_Module1::Played tst_Module1::play(
    const QString &directory, const QString &name, const QProcessEnvironment &extra, bool asNobody)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("SDL_AUDIODRIVER", "disk");
    env.insert("SDL_DISKAUDIOFILE", directory + "/out.raw");
    for (const QString &key : extra.keys())
        env.insert(key, extra.value(key));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(directory);
    if (asNobody) {
        // Root reads any file; an unreadable one needs an ordinary user, who may not reach the
        // build tree: a copy of the player in the test's directory runs as nobody.
        const QString copy = directory + "/cue_player";
        QFile::copy(QStringLiteral(CUE_PLAYER), copy);
        process.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", copy, name});
    } else if (extra.contains("DICE_ADDRESS_SPACE")) {
        process.start("prlimit",
            {"--as=" + extra.value("DICE_ADDRESS_SPACE"), QStringLiteral(CUE_PLAYER), name});
    } else {
        process.start(QStringLiteral(CUE_PLAYER), {name});
    }
    Played played;
    if (!process.waitForFinished(30'000))
        return played;
    const QByteArray out = process.readAllStandardOutput();
    const QRegularExpression pattern("result=(\\d) ms=(\\d+)");
    const auto match = pattern.match(QString::fromLatin1(out));
    if (match.hasMatch()) {
        played.result = match.captured(1).toInt();
        played.ms = match.captured(2).toInt();
    }
    played.stderrText = process.readAllStandardError();
    return played;
}

void tst_Module1::playsWholeFileAndBlocks_data()
{
    QTest::addColumn<QByteArray>("samples"); // as the device gets them
    QTest::addColumn<QByteArray>("wave");
    const QByteArray samples = patternSamples(rate / 2); // half a second
    const QByteArray plain = waveFile(samples, rate);
    QTest::addRow("plain") << samples << plain;
    // A chunk of odd size is followed by a pad byte that its size does not count: a LIST chunk
    // of 5 bytes between the format and the samples, as tagging tools write them.
    QByteArray tagged = plain;
    tagged.insert(36, QByteArray("LIST\x05\0\0\0INFOx\0", 14));
    qToLittleEndian(quint32(tagged.size() - 8), tagged.data() + 4);
    QTest::addRow("an odd-sized chunk before the samples") << samples << tagged;
    // Unsigned 8-bit samples reach the device as signed 16-bit ones, 128 as 0.
    QByteArray bytes;
    QByteArray widened;
    for (int i = 0; i < rate / 2; ++i) {
        const auto value = std::uint8_t((i * 37) % 251 + 1);
        bytes.append(char(value));
        char wide[2];
        qToLittleEndian(std::int16_t((value - 128) * 256), wide);
        widened.append(wide, 2);
    }
    QTest::addRow("8-bit samples") << widened << waveFile(bytes, rate, 1, 8);
}

void tst_Module1::playsWholeFileAndBlocks()
{
    QFETCH(QByteArray, samples);
    QFETCH(QByteArray, wave);
    QTemporaryDir dir;
    writeCue(dir, wave);

    const Played played = play(dir.path(), "HAR233.WAV");

    QCOMPARE(played.result, 1);
    QCOMPARE(played.stderrText, QByteArray());
    // The call is synchronous: it cannot return before the half second has been played.
    QVERIFY2(played.ms >= 480, qPrintable(QString::number(played.ms)));
    QFile out(dir.filePath("out.raw"));
    QVERIFY(out.open(QIODevice::ReadOnly));
    const QByteArray written = out.readAll();
    // The device may have run a buffer of silence before the sound was queued.
    const qsizetype at = written.indexOf(samples);
    QVERIFY2(at >= 0, "the device did not receive the file's samples");
    QCOMPARE(written.left(at), QByteArray(at, '\0'));
}

void tst_Module1::findsNameInAnyCase()
{
    QTemporaryDir dir;
    writeCue(dir, waveFile(patternSamples(rate / 20), rate), "har233.wav");
    QCOMPARE(play(dir.path(), "HAR233.WAV").result, 1);
}

void tst_Module1::unplayable_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("kind"); // "file", "missing", "directory", "fifo", "unreadable"
    QTest::addColumn<int>("result"); // 0 not played, 1 played (what is there of a cut file)

    const QByteArray samples = patternSamples(rate / 10);
    const QByteArray good = waveFile(samples, rate);
    auto patched = [&](int offset, std::uint32_t value) {
        QByteArray wave = good;
        qToLittleEndian(value, wave.data() + offset);
        return wave;
    };
    // Offsets in the header: 4 RIFF size, 22 channels, 24 rate, 34 bits, 40 data size.
    QTest::addRow("missing") << QByteArray() << "missing" << 0;
    QTest::addRow("empty") << QByteArray("") << "file" << 0;
    QTest::addRow("cut inside the header") << good.left(30) << "file" << 0;
    QTest::addRow("cut inside the samples") << good.left(good.size() / 2) << "file" << 1;
    QByteArray garbage;
    for (int i = 0; i < 4096; ++i)
        garbage.append(char((i * 131 + 7) % 256));
    QTest::addRow("garbage") << garbage << "file" << 0;
    QTest::addRow("a text file") << QByteArray("not a sound\n") << "file" << 0;
    QTest::addRow("data size far beyond the file") << patched(40, 0xFFFFFFF0u) << "file" << 1;
    QTest::addRow("RIFF size far beyond the file") << patched(4, 0xFFFFFFFFu) << "file" << 1;
    // An odd-sized chunk is followed by a pad byte, which a reader must step over to find the
    // data after it.
    QByteArray listed = good;
    listed.insert(36, QByteArray("LIST\x05\0\0\0INFO\0\0", 14));
    qToLittleEndian(std::uint32_t(listed.size() - 8), listed.data() + 4);
    QTest::addRow("an odd LIST chunk before the data") << listed << "file" << 1;
    QTest::addRow("sample rate 0") << patched(24, 0) << "file" << 0;
    QTest::addRow("sample rate 2^32-1") << patched(24, 0xFFFFFFFFu) << "file" << 0;
    QByteArray channels = good;
    qToLittleEndian(std::uint16_t(0), channels.data() + 22);
    QTest::addRow("no channels") << channels << "file" << 0;
    qToLittleEndian(std::uint16_t(255), channels.data() + 22);
    // SDL opens a device of 1, 2, 4, 6 or 8 channels only.
    QTest::addRow("255 channels") << channels << "file" << 0;
    QByteArray bits = good;
    qToLittleEndian(std::uint16_t(3), bits.data() + 34);
    QTest::addRow("3-bit samples") << bits << "file" << 0;
    QTest::addRow("ADPCM with nonsense blocks") << waveFile(samples, rate, 1, 4, 2) << "file" << 0;
    QTest::addRow("unknown encoding") << waveFile(samples, rate, 1, 16, 0x1234) << "file" << 0;
    QTest::addRow("a directory of that name") << QByteArray() << "directory" << 0;
    QTest::addRow("a FIFO of that name") << QByteArray() << "fifo" << 0;
    QTest::addRow("an unreadable file") << good << "unreadable" << 0;
    // A wave file's sizes are 32-bit: a file beyond 2 GiB is not read, and so not held whole in
    // memory (here the player gets 1 GiB of address space).
    QTest::addRow("beyond 2 GiB") << good << "beyond 2 GiB" << 0;
}

void tst_Module1::unplayable()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, kind);
    QFETCH(int, result);
    QTemporaryDir dir;
    const QString path = dir.filePath("HAR233.WAV");
    if (kind == "directory") {
        QVERIFY(QDir(dir.path()).mkdir("HAR233.WAV"));
    } else if (kind == "fifo") {
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0644), 0);
    } else if (kind != "missing") {
        writeCue(dir, content);
    }
    QProcessEnvironment limited;
    if (kind == "beyond 2 GiB") {
        QFile huge(path);
        QVERIFY(huge.resize((qint64(1) << 31) + 44)); // sparse: it takes no room on the disk
        limited = withOneGiB();
    }
    const bool asNobody = kind == "unreadable";
    if (asNobody) {
        QFile::setPermissions(path, {});
        QFile::setPermissions(dir.path(), QFile::Permissions(0x7777));
        if (geteuid() != 0 && QFile(path).open(QIODevice::ReadOnly))
            QSKIP("this user reads files without read permission");
    }

    const Played played = play(dir.path(), "HAR233.WAV", limited, asNobody && geteuid() == 0);

    QCOMPARE(played.result, result);
    QCOMPARE(played.stderrText, QByteArray());
    QVERIFY2(played.ms < 1000, qPrintable(QString::number(played.ms)));
}

void tst_Module1::emptyCueOpensNoDevice()
{
    // A cue of no samples is played at once: no device is opened for it, which could keep the
    // roll waiting on a sound server for nothing. The disk driver writes its file only when a
    // device is opened.
    QTemporaryDir dir;
    writeCue(dir, waveFile(QByteArray(), 44100, 1, 16));

    const Played played = play(dir.path(), "HAR233.WAV");

    QCOMPARE(played.result, 1);
    QCOMPARE(played.stderrText, QByteArray());
    QVERIFY2(!QFile::exists(dir.filePath("out.raw")), "a device was opened for an empty cue");
}

void tst_Module1::chunkClaimingMoreThanTheFile()
{
    // A 60-byte file whose data chunk claims 4 GiB, found by the fuzzer: SDL allocates what a
    // chunk claims before it reads, so unless the claim is cut to the file the player needs 4 GiB
    // for it. Here it gets 1 GiB of address space (under AddressSanitizer, which reserves far
    // more, a 1 GiB limit on one allocation): what the file holds still plays.
    QTemporaryDir dir;
    QFile regression(QStringLiteral(WAVE_CORPUS "/regression-4gib-data-chunk"));
    QVERIFY(regression.open(QIODevice::ReadOnly));
    const QByteArray content = regression.readAll();
    QCOMPARE(qFromLittleEndian<quint32>(content.constData() + 40), 0xffffa832u);
    writeCue(dir, content);
    const Played played = play(dir.path(), "HAR233.WAV", withOneGiB());
    QCOMPARE(played.result, 1);
    QCOMPARE(played.stderrText, QByteArray());
}

void tst_Module1::largeFilePlaysToItsEnd()
{
    // A very large cue is played whole, and the throw (the window) waits for it: 4 s of 8
    // channels of 32-bit float at 192 kHz, 24 MiB.
    QTemporaryDir dir;
    constexpr std::uint32_t highRate = 192000;
    const QByteArray samples(qsizetype(highRate) * 4 * 8 * 4, '\0');
    writeCue(dir, waveFile(samples, highRate, 8, 32, 3));
    QCOMPARE(QFileInfo(dir.filePath("HAR233.WAV")).size(), qint64(samples.size()) + 44);
    const Played played = play(dir.path(), "HAR233.WAV");
    QCOMPARE(played.result, 1);
    QVERIFY2(played.ms >= 3950, qPrintable(QString::number(played.ms)));
}

void tst_Module1::noAudioDevice_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("device");
    QTest::addRow("no such driver") << "nosuchdriver"
                                    << "";
    // An ALSA device that exists nowhere: libasound complains, and must not reach stderr.
    QTest::addRow("ALSA fails to open") << "alsa"
                                        << "hw:97,0";
}

void tst_Module1::noAudioDevice()
{
    QFETCH(QString, driver);
    QFETCH(QString, device);
    QTemporaryDir dir;
    // Three seconds: a call that waits the cue out anyway takes at least that, and loading and
    // giving up on ALSA takes up to a second under the sanitizers on a busy machine.
    writeCue(dir, waveFile(patternSamples(3 * rate), rate));
    QProcessEnvironment env;
    env.insert("SDL_AUDIODRIVER", driver);
    if (!device.isEmpty())
        env.insert("AUDIODEV", device);

    const Played played = play(dir.path(), "HAR233.WAV", env);

    QCOMPARE(played.result, 0);
    QCOMPARE(played.stderrText, QByteArray());
    QVERIFY2(played.ms < 2000, qPrintable(QString::number(played.ms)));
}

void tst_Module1::lookupOrder()
{
    QTemporaryDir first;
    QTemporaryDir second;
    QVERIFY(QDir(first.path()).mkdir("HAR233.WAV")); // not a file: passed over
    QFile lower(second.filePath("Har233.Wav"));
    QVERIFY(lower.open(QIODevice::WriteOnly));
    lower.close();
    QFile exact(second.filePath("HAR233.WAV"));
    QVERIFY(exact.open(QIODevice::WriteOnly));
    exact.close();
    const QStringList dirs {first.path(), second.path()};

    QCOMPARE(soundlookup::find("HAR233.WAV", dirs), second.filePath("HAR233.WAV"));
    QCOMPARE(soundlookup::find("har233.wav", dirs), second.filePath("HAR233.WAV"));
    QCOMPARE(soundlookup::find("other.wav", dirs), QString());
    QCOMPARE(soundlookup::find(
                 "../" + QFileInfo(second.path()).fileName() + "/HAR233.WAV", {first.path()}),
        QString());
    QCOMPARE(soundlookup::find("", dirs), QString());
    // The working directory comes first, then the program's own directory.
    const QStringList searched = soundlookup::searchDirectories();
    QCOMPARE(searched.value(0), QDir::currentPath());
    QCOMPARE(searched.value(1), QCoreApplication::applicationDirPath());
    QVERIFY(searched.value(2).endsWith("/share/quellmark-dice"));
}

namespace {
volatile std::sig_atomic_t alarms = 0;
void onAlarm(int)
{
    alarms = alarms + 1;
}
} // namespace

void tst_Module1::sleepHoldsThroughSignals()
{
    struct sigaction action
    {
    };
    action.sa_handler = onAlarm;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: the sleep itself must resume
    struct sigaction previous
    {
    };
    QCOMPARE(sigaction(SIGALRM, &action, &previous), 0);
    itimerval every20ms {{0, 20'000}, {0, 20'000}};
    setitimer(ITIMER_REAL, &every20ms, nullptr);

    const auto start = std::chrono::steady_clock::now();
    Module1::Sleep(100);
    const auto elapsed = std::chrono::steady_clock::now() - start;

    itimerval off {};
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &previous, nullptr);
    QVERIFY(alarms >= 3);
    QVERIFY(elapsed >= std::chrono::milliseconds(100));
}

QTEST_GUILESS_MAIN(tst_Module1)
#include "tst_module1.moc"
