// The sound cue through a real sound server, PipeWire or PulseAudio (DICE_SOUND_SERVER), started
// here with a null sink whose monitor is recorded: what the sink played is compared with the
// file, and the call's return with the moment the sink played the file's last sample.
#include "dice/Roll.h"
#include "support/CueAnalysis.h"
#include "support/HeardCue.h"
#include "support/MonitorRecorder.h"
#include "support/SoundServer.h"
#include "support/WaveWriter.h"

#include <QtTest>

#include <chrono>
#include <thread>

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// How much later than planned a roll with a frozen server may go on. The fault this tells apart
// is a wait of the sound thread's whole patience (two seconds) or more; a loaded machine's
// scheduling stretches a roll's own pauses by hundreds of milliseconds.
constexpr double frozenSlackMs = 1000;

/// One run of the cue player, rolling whenever asked.
class Player
{
public:
    struct Roll
    {
        int result = -1;
        Clock::time_point start;
        Clock::time_point end;
        double ms() const { return msBetween(start, end); }
    };

    /// Plays the cue at each roll; with `arguments` {"--rolls"}, runs the program's whole roll.
    Player(const QString &directory, const QProcessEnvironment &env,
        const QStringList &arguments = {QStringLiteral("HAR233.WAV"), QStringLiteral("--stdin")})
    {
        m_process.setProcessEnvironment(env);
        m_process.setWorkingDirectory(directory);
        m_process.start(QStringLiteral(CUE_PLAYER), arguments);
        m_process.waitForStarted();
    }
    ~Player()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    /// Asks for a roll, which starts now; its report comes with wait().
    void ask()
    {
        // QProcess writes only from its event loop or a wait: without this the request stayed
        // in its buffer until wait(), and whatever the test did meanwhile (stopping the server
        // "in the middle of a cue") came before the roll.
        m_process.write("roll\n");
        m_process.waitForBytesWritten(5000);
    }
    /// The report of the roll asked for, within `timeout`; result -1 when none came.
    Roll wait(std::chrono::milliseconds timeout = 10s)
    {
        const QDeadlineTimer deadline(timeout);
        while (!m_process.canReadLine() && !deadline.hasExpired()
            && m_process.state() == QProcess::Running)
            m_process.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1)));
        Roll roll;
        const auto match = QRegularExpression(
            QStringLiteral("^result=(\\d) ms=\\d+ start_ns=(\\d+) end_ns=(\\d+)\\n$"))
                               .match(QString::fromLatin1(m_process.readLine()));
        if (match.hasMatch()) {
            roll.result = match.captured(1).toInt();
            roll.start
                = Clock::time_point(std::chrono::nanoseconds(match.captured(2).toLongLong()));
            roll.end = Clock::time_point(std::chrono::nanoseconds(match.captured(3).toLongLong()));
        }
        return roll;
    }
    Roll roll()
    {
        ask();
        return wait();
    }
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    /// How many threads the player has now.
    qsizetype threads() const
    {
        return QDir(QStringLiteral("/proc/%1/task").arg(m_process.processId()))
            .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
            .size();
    }
    /// Ends the run: whatever it printed besides the reports (nothing, when all went well).
    QByteArray finish()
    {
        m_process.closeWriteChannel();
        m_process.waitForFinished(10'000);
        return m_process.readAllStandardOutput() + m_process.readAllStandardError();
    }

private:
    QProcess m_process;
};

QByteArray toWave(const Sound &sound, int bits)
{
    QByteArray data;
    for (float s : sound.samples) {
        if (bits == 8) {
            data.append(char(std::clamp(int(std::lround(s * 128 + 128)), 0, 255)));
        } else {
            char bytes[2];
            qToLittleEndian(qint16(std::clamp(int(std::lround(s * 32768)), -32768, 32767)), bytes);
            data.append(bytes, 2);
        }
    }
    return waveFile(
        data, std::uint32_t(sound.rate), std::uint16_t(sound.channels), std::uint16_t(bits));
}

} // namespace

class tst_SoundServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void playsWhole_data();
    void playsWhole();
    void noServer();
    void serverDiesAndComesBack();
    void quietSink_data();
    void quietSink();
    void twoCopiesAtOnce();
    void frozenServer_data();
    void frozenServer();
    void wholeRollWithFrozenServer_data();
    void wholeRollWithFrozenServer();
    void startUpLeavesTheServerAlone();

private:
    /// A directory holding `file` as HAR233.WAV, for a player to run in.
    void writeCue(const QTemporaryDir &directory, const QByteArray &file);
    /// Records the sink at the file's rate and channel count; fails the test when it cannot.
    bool startRecording(MonitorRecorder &recorder);
    /// Checks that the roll returned after the cue's length, and not so long after it that it
    /// waited for something else.
    void checkDuration(const Player::Roll &roll, double lengthMs, const char *which);
    void checkHeard(const Sound &file, const MonitorRecorder &recorder, const Player::Roll &roll,
        const char *which);
    /// Rolls with `player` while recording the sink: the cue is heard whole, and with `onTime`
    /// the roll also returns as the cue ends.
    void rollAndHear(Player &player, const char *which, bool onTime = true);
    /// How many streams the server plays now.
    int streams() const;

    std::unique_ptr<SoundServer> m_server;
    QByteArray m_cueFile;
    Sound m_cue;
};

void tst_SoundServer::initTestCase()
{
    const auto kind = SoundServer::kindNamed(qEnvironmentVariable("DICE_SOUND_SERVER"));
    m_server = std::make_unique<SoundServer>(kind);
    // The recorder in this process finds the server as the players do.
    const QProcessEnvironment env = m_server->environment();
    for (const char *name : {"XDG_RUNTIME_DIR", "HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"})
        qputenv(name, env.value(QString::fromLatin1(name)).toLocal8Bit());
    qunsetenv("PULSE_SERVER");
    QFile cue(QStringLiteral(DICE_CUE));
    QVERIFY(cue.open(QIODevice::ReadOnly));
    m_cueFile = cue.readAll();
    const auto sound = readPcmWave(m_cueFile);
    QVERIFY(sound.has_value());
    m_cue = *sound;
}

void tst_SoundServer::init()
{
    QString error;
    if (!m_server->running())
        QVERIFY2(m_server->start(&error), qPrintable(error));
}

void tst_SoundServer::cleanup()
{
    // A frozen server, a muted or suspended sink is not left to the next test.
    QVERIFY2(m_server->thaw(), qPrintable(m_server->processStates()));
    if (m_server->running()) {
        m_server->pactl(
            {QStringLiteral("set-sink-mute"), QStringLiteral("dice-null"), QStringLiteral("0")});
        m_server->pactl(
            {QStringLiteral("suspend-sink"), QStringLiteral("dice-null"), QStringLiteral("0")});
    }
}

void tst_SoundServer::writeCue(const QTemporaryDir &directory, const QByteArray &file)
{
    QFile out(directory.filePath(QStringLiteral("HAR233.WAV")));
    QVERIFY(out.open(QIODevice::WriteOnly));
    QCOMPARE(out.write(file), file.size());
}

bool tst_SoundServer::startRecording(MonitorRecorder &recorder)
{
    QString error;
    if (!recorder.start(&error)) {
        qWarning("cannot record the sink's monitor: %s", qPrintable(error));
        return false;
    }
    // The sink is running and the recorder has its first blocks.
    std::this_thread::sleep_for(200ms);
    return true;
}

void tst_SoundServer::checkDuration(const Player::Roll &roll, double lengthMs, const char *which)
{
    // Synchronous: never before the cue's length. How soon after it is measured by script/bench
    // against its goal (bench/Goals.h); here the roll must only not have waited for something
    // else, such as the two seconds after which a device that takes no sound is given up.
    QVERIFY2(roll.result >= 0, qPrintable(QStringLiteral("%1: no report").arg(which)));
    QVERIFY2(roll.ms() >= lengthMs && roll.ms() <= lengthMs + 250,
        qPrintable(QStringLiteral("%1: %2 ms for a cue of %3 ms")
                       .arg(QLatin1String(which))
                       .arg(roll.ms(), 0, 'f', 1)
                       .arg(lengthMs, 0, 'f', 1)));
}

void tst_SoundServer::checkHeard(
    const Sound &file, const MonitorRecorder &recorder, const Player::Roll &roll, const char *which)
{
    const Heard heard = hear(file, recorder, roll.start, roll.end);
    const QString what = QStringLiteral("%1: correlation %2, heard %3 ms of the file's %4 ms, "
                                        "first frame at %5 ms, last at %6 ms, return at %7 ms, "
                                        "end heard %8")
                             .arg(QLatin1String(which))
                             .arg(heard.match.correlation, 0, 'f', 3)
                             .arg(heard.heardMs, 0, 'f', 1)
                             .arg(heard.referenceMs, 0, 'f', 1)
                             .arg(heard.firstSampleMs, 0, 'f', 1)
                             .arg(heard.playedOutMs, 0, 'f', 1)
                             .arg(roll.ms(), 0, 'f', 1)
                             .arg(heard.tailHeard ? QString::number(*heard.tailHeard, 'f', 2)
                                                  : QStringLiteral("-"));
    qInfo("%s", qPrintable(what));
    QVERIFY2(heard.match.correlation >= 0.9, qPrintable(what));
    QVERIFY2(std::abs(heard.heardMs - heard.referenceMs) <= 20, qPrintable(what));
    // Played out, not merely handed over: the sink had played the file's last frame when the
    // call returned. The recorder's time for a frame is as fine as the server's cycle, so one
    // cycle is allowed; a call that returns once the cue is merely with the server returns
    // several cycles too early.
    QVERIFY2(heard.playedOutMs <= roll.ms() + 6, qPrintable(what));
    // And the last frames reached the sink at all.
    if (heard.tailHeard)
        QVERIFY2(*heard.tailHeard >= 0.8, qPrintable(what));
}

void tst_SoundServer::rollAndHear(Player &player, const char *which, bool onTime)
{
    MonitorRecorder recorder(m_cue.rate, m_cue.channels);
    QVERIFY(startRecording(recorder));
    const Player::Roll roll = player.roll();
    std::this_thread::sleep_for(300ms);
    recorder.stop();
    QCOMPARE(roll.result, 1);
    if (onTime)
        checkDuration(roll, m_cue.lengthMs(), which);
    checkHeard(m_cue, recorder, roll, which);
}

int tst_SoundServer::streams() const
{
    const QStringList arguments {
        QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")};
    const QString list = m_server->pactl(arguments).value_or(QString());
    return int(list.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size());
}

void tst_SoundServer::playsWhole_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("bits");
    QTest::addColumn<bool>("loudEnd");
    QTest::addRow("the cue as built, 16-bit mono 44.1 kHz") << 0 << 0 << 16 << false;
    QTest::addRow("the cue ending loud") << 0 << 0 << 16 << true;
    QTest::addRow("mono 22.05 kHz") << 22050 << 1 << 16 << true;
    QTest::addRow("stereo 48 kHz") << 48000 << 2 << 16 << true;
    QTest::addRow("8-bit") << 0 << 0 << 8 << true;
}

void tst_SoundServer::playsWhole()
{
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(int, bits);
    QFETCH(bool, loudEnd);
    // The cue in another format: resampled linearly, and in stereo with the right channel
    // inverted, so that a mix-down to mono would cancel out instead of passing.
    Sound file = m_cue;
    if (rate) {
        file.rate = rate;
        file.channels = channels;
        file.samples.clear();
        const std::int64_t frames = m_cue.frames() * rate / m_cue.rate;
        for (std::int64_t i = 0; i < frames; ++i) {
            const double at = double(i) * m_cue.rate / rate;
            const auto left = std::size_t(at);
            const double part = at - double(left);
            const float next = left + 1 < m_cue.samples.size() ? m_cue.samples[left + 1] : 0.0f;
            const auto value = float(m_cue.samples[left] * (1 - part) + next * part);
            file.samples.push_back(value);
            if (channels == 2)
                file.samples.push_back(-value);
        }
    }
    // The cue as built fades out into silence; the others end on 20 ms of a loud tone, which
    // is heard only when the stream was not let go before its last frames.
    if (loudEnd) {
        const std::size_t frames = std::size_t(file.rate / 50);
        for (std::size_t i = 0; i < frames * std::size_t(file.channels); ++i)
            file.samples[file.samples.size() - 1 - i] = 0.5f * float(std::sin(double(i) * 0.3));
    }
    const QByteArray wave = loudEnd || bits != 16 ? toWave(file, bits) : m_cueFile;
    file = *readPcmWave(wave); // what the player reads, 8-bit steps included
    QTemporaryDir directory;
    writeCue(directory, wave);

    MonitorRecorder recorder(file.rate, file.channels);
    QVERIFY(startRecording(recorder));
    Player player(directory.path(), m_server->environment());
    const Player::Roll first = player.roll();
    std::this_thread::sleep_for(300ms);
    const Player::Roll later = player.roll();
    std::this_thread::sleep_for(300ms);
    recorder.stop();

    QCOMPARE(first.result, 1);
    QCOMPARE(later.result, 1);
    QCOMPARE(player.finish(), QByteArray());
    checkDuration(first, file.lengthMs(), "first roll");
    checkDuration(later, file.lengthMs(), "later roll");
    checkHeard(file, recorder, first, "first roll");
    checkHeard(file, recorder, later, "later roll");
}

void tst_SoundServer::noServer()
{
    QTemporaryDir directory;
    writeCue(directory, m_cueFile);
    QTemporaryDir nowhere;
    QProcessEnvironment env = m_server->environment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), nowhere.path());
    env.insert(QStringLiteral("HOME"), nowhere.path());
    Player player(directory.path(), env);
    const Player::Roll first = player.roll();
    const Player::Roll again = player.roll();
    QCOMPARE(first.result, 0);
    QCOMPARE(again.result, 0);
    QVERIFY2(first.ms() < 1000, qPrintable(QString::number(first.ms())));
    QVERIFY2(again.ms() < 1000, qPrintable(QString::number(again.ms())));
    QCOMPARE(player.finish(), QByteArray());
}

void tst_SoundServer::serverDiesAndComesBack()
{
    QTemporaryDir directory;
    writeCue(directory, m_cueFile);
    Player player(directory.path(), m_server->environment());
    QCOMPARE(player.roll().result, 1); // the player's SDL is connected

    player.ask();
    std::this_thread::sleep_for(200ms);
    m_server->kill();
    const Player::Roll cut = player.wait();
    QVERIFY2(cut.result >= 0, "the roll did not go on");
    QCOMPARE(cut.result, 0);
    QVERIFY2(cut.ms() <= m_cue.lengthMs() + 2000, qPrintable(QString::number(cut.ms())));

    QString error;
    QVERIFY2(m_server->start(&error), qPrintable(error));
    rollAndHear(player, "the roll after the server came back");
    QCOMPARE(player.finish(), QByteArray());
}

void tst_SoundServer::quietSink_data()
{
    QTest::addColumn<QString>("how");
    QTest::addRow("muted") << "muted";
    QTest::addRow("suspended when idle") << "idle";
    QTest::addRow("suspended by the user") << "user";
}

void tst_SoundServer::quietSink()
{
    QFETCH(QString, how);
    QTemporaryDir directory;
    writeCue(directory, m_cueFile);
    const QString sink = QStringLiteral("dice-null");
    if (how == "muted") {
        QVERIFY(m_server->pactl({QStringLiteral("set-sink-mute"), sink, QStringLiteral("1")}));
    } else if (how == "idle") {
        if (qEnvironmentVariable("DICE_SOUND_SERVER") == QLatin1String("pulseaudio"))
            QSKIP("the fixture's stream of silence keeps PulseAudio's null sink awake");
        // Both servers suspend a sink that has played nothing for a few seconds.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->sinkState(), QStringLiteral("SUSPENDED"), 10'000);
    } else {
        QVERIFY(m_server->pactl({QStringLiteral("suspend-sink"), sink, QStringLiteral("1")}));
        QTRY_COMPARE(m_server->sinkState(), QStringLiteral("SUSPENDED"));
    }
    Player player(directory.path(), m_server->environment());
    const Player::Roll roll = player.roll();
    QVERIFY2(roll.result >= 0, "the roll did not go on");
    if (how == "user") {
        // PipeWire wakes the sink for the cue; PulseAudio keeps it asleep and the cue waits
        // for it until it is given up, two seconds after its end.
        QVERIFY2(roll.ms() >= m_cue.lengthMs() && roll.ms() <= m_cue.lengthMs() + 2250,
            qPrintable(QString::number(roll.ms())));
        QVERIFY(m_server->pactl({QStringLiteral("suspend-sink"), sink, QStringLiteral("0")}));
        // Once the sink is awake the next roll plays again.
        rollAndHear(player, "the roll after the sink woke", false);
    } else {
        QCOMPARE(roll.result, 1);
        checkDuration(roll, m_cue.lengthMs(), qPrintable(how));
    }
    QCOMPARE(player.finish(), QByteArray());
}

void tst_SoundServer::twoCopiesAtOnce()
{
    QTemporaryDir directory;
    writeCue(directory, m_cueFile);
    MonitorRecorder recorder(m_cue.rate, m_cue.channels);
    QVERIFY(startRecording(recorder));
    Player one(directory.path(), m_server->environment());
    Player two(directory.path(), m_server->environment());
    one.ask();
    two.ask();
    const Player::Roll first = one.wait();
    const Player::Roll second = two.wait();
    std::this_thread::sleep_for(300ms);
    recorder.stop();
    QCOMPARE(first.result, 1);
    QCOMPARE(second.result, 1);
    checkDuration(first, m_cue.lengthMs(), "one copy");
    checkDuration(second, m_cue.lengthMs(), "the other copy");
    // The sink heard both: sound from the earlier start to the later end, no gap in it longer
    // than the cue's own quiet moments, and none of it after the later return.
    Sound recording {recorder.rate(), recorder.channels(), recorder.samples()};
    const Extent heard
        = audibleExtent(recording, recorder.frameAt(std::min(first.start, second.start)),
            recorder.frameAt(std::max(first.end, second.end) + 150ms));
    QVERIFY(!heard.empty());
    const double heardMs = double(heard.last - heard.first) * 1000 / recording.rate;
    const Extent inFile = audibleExtent(m_cue, 0, m_cue.frames());
    const double fileMs = double(inFile.last - inFile.first) * 1000 / m_cue.rate;
    const double apartMs = std::abs(msBetween(first.start, second.start));
    QVERIFY2(heardMs >= fileMs - 20 && heardMs <= fileMs + apartMs + 40,
        qPrintable(QStringLiteral("heard %1 ms, starts %2 ms apart").arg(heardMs).arg(apartMs)));
    QCOMPARE(one.finish(), QByteArray());
    QCOMPARE(two.finish(), QByteArray());
}

void tst_SoundServer::frozenServer_data()
{
    QTest::addColumn<QString>("when");
    QTest::addColumn<bool>("thenKilled"); // else continued
    QTest::addRow("before the first roll, continued") << "first" << false;
    QTest::addRow("before a later roll, continued") << "later" << false;
    QTest::addRow("in the middle of a cue, continued") << "middle" << false;
    QTest::addRow("in the middle of a cue, killed and started again") << "middle" << true;
}

void tst_SoundServer::frozenServer()
{
    // A server that stops answering (stopped, hung in a debugger, stuck on a device) accepts
    // connections and answers nothing; the client library waits on it with no time limit.
    QFETCH(QString, when);
    QFETCH(bool, thenKilled);
    QTemporaryDir directory;
    writeCue(directory, m_cueFile);
    const int idle = streams();
    Player player(directory.path(), m_server->environment());
    Player quitter(directory.path(), m_server->environment());
    if (when != QLatin1String("first")) {
        QCOMPARE(player.roll().result, 1); // the player's SDL is connected
        QCOMPARE(quitter.roll().result, 1);
    }
    const double lengthMs = m_cue.lengthMs();

    Player::Roll held;
    if (when == QLatin1String("middle")) {
        player.ask();
        quitter.ask();
        std::this_thread::sleep_for(200ms);
        QVERIFY2(streams() >= idle + 2, "the cues were not playing when the server stopped");
        m_server->freeze();
        held = player.wait();
        quitter.wait();
    } else {
        m_server->freeze();
        player.ask();
        quitter.ask();
        held = player.wait();
        quitter.wait();
    }
    // The roll goes on at the latest two seconds after the cue's planned end, without sound.
    QVERIFY2(held.result >= 0, "the roll did not go on");
    QCOMPARE(held.result, 0);
    QVERIFY2(held.ms() <= lengthMs + 2000 + frozenSlackMs, qPrintable(QString::number(held.ms())));
    qInfo("the roll with the server frozen: %.1f ms for a cue of %.1f ms", held.ms(), lengthMs);

    // While the server stays frozen, every further roll goes on at once, and none leaves a
    // thread behind.
    const qsizetype threads = player.threads();
    double slowest = 0;
    for (int i = 0; i < 10; ++i) {
        const Player::Roll next = player.roll();
        QCOMPARE(next.result, 0);
        slowest = std::max(slowest, next.ms());
    }
    qInfo("10 more rolls with the server frozen: the slowest %.1f ms", slowest);
    QVERIFY2(slowest < frozenSlackMs, qPrintable(QString::number(slowest)));
    QCOMPARE(player.threads(), threads);

    // A player may end the program meanwhile.
    const auto quitStart = Clock::now();
    QCOMPARE(quitter.finish(), QByteArray());
    QVERIFY2(!quitter.running(), "the program did not end while the server was frozen");
    qInfo("ended with the server frozen in %.1f ms", msBetween(quitStart, Clock::now()));

    if (thenKilled) {
        m_server->kill();
        QString error;
        QVERIFY2(m_server->start(&error), qPrintable(error));
    } else {
        QVERIFY2(m_server->thaw(), qPrintable(m_server->processStates()));
    }
    // A while later, as a player rolls again, the cue is heard once more, whole and on time.
    std::this_thread::sleep_for(1s);
    rollAndHear(player, "the roll after the server answered again");
    QCOMPARE(player.finish(), QByteArray());
}

void tst_SoundServer::wholeRollWithFrozenServer_data()
{
    QTest::addColumn<bool>("middle");
    QTest::addColumn<bool>("thenKilled"); // else continued
    QTest::addRow("frozen before the roll, continued") << false << false;
    QTest::addRow("frozen in the middle of the cue, continued") << true << false;
    QTest::addRow("frozen before the roll, killed and started again") << false << true;
    QTest::addRow("frozen in the middle of the cue, killed and started again") << true << true;
}

void tst_SoundServer::wholeRollWithFrozenServer()
{
    // The program's own roll, from the press to the last of its ten totals: the cue, then nine
    // pauses of 100 ms between the totals.
    QFETCH(bool, middle);
    QFETCH(bool, thenKilled);
    QTemporaryDir directory;
    writeCue(directory, m_cueFile);
    Player roller(directory.path(), m_server->environment(), {QStringLiteral("--rolls")});
    const double lengthMs = m_cue.lengthMs();
    const double pausesMs = (Roll::frames - 1) * double(Roll::pauseMs);
    const Player::Roll first = roller.roll();
    QCOMPARE(first.result, 1);
    QVERIFY2(first.ms() >= lengthMs + pausesMs, qPrintable(QString::number(first.ms())));

    Player::Roll held;
    if (middle) {
        // The roll starts once the last one's final pause is over.
        const int before = streams();
        roller.ask();
        std::this_thread::sleep_for(300ms);
        QVERIFY2(streams() > before, "the cue was not playing when the server stopped");
        m_server->freeze();
        held = roller.wait();
    } else {
        m_server->freeze();
        held = roller.roll();
    }
    QCOMPARE(held.result, 1);
    qInfo("press to last total with the server frozen: %.1f ms", held.ms());
    QVERIFY2(held.ms() <= lengthMs + 2000 + pausesMs + frozenSlackMs,
        qPrintable(QString::number(held.ms())));
    // While it stays frozen the next roll skips the cue at once.
    const Player::Roll next = roller.roll();
    QCOMPARE(next.result, 1);
    qInfo("press to last total, the next roll: %.1f ms", next.ms());
    QVERIFY2(next.ms() <= pausesMs + frozenSlackMs, qPrintable(QString::number(next.ms())));

    if (thenKilled) {
        m_server->kill();
        QString error;
        QVERIFY2(m_server->start(&error), qPrintable(error));
    } else {
        QVERIFY2(m_server->thaw(), qPrintable(m_server->processStates()));
    }
    // A player who rolls again a moment later gets a normal roll with its sound: the cue heard
    // whole, and the roll as long as ever, nothing left over from the cue given up on.
    std::this_thread::sleep_for(1s);
    MonitorRecorder recorder(m_cue.rate, m_cue.channels);
    QVERIFY(startRecording(recorder));
    const Player::Roll back = roller.roll();
    std::this_thread::sleep_for(300ms);
    recorder.stop();
    QCOMPARE(back.result, 1);
    qInfo("press to last total once the server answers: %.1f ms", back.ms());
    QVERIFY2(back.ms() >= lengthMs + pausesMs && back.ms() <= lengthMs + pausesMs + 100,
        qPrintable(QString::number(back.ms())));
    checkHeard(m_cue, recorder, back, "the roll once the server answers");
    QCOMPARE(roller.finish(), QByteArray());
}

void tst_SoundServer::startUpLeavesTheServerAlone()
{
    QProcess program;
    QProcessEnvironment env = m_server->environment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(DICE_PROGRAM), {});
    QVERIFY(program.waitForStarted());
    const QString pid = QString::number(program.processId());
    // Long after the window is up, and after SDL has been loaded behind its first frame.
    std::this_thread::sleep_for(1500ms);
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    const QString clients
        = m_server->pactl({QStringLiteral("list"), QStringLiteral("clients")}).value_or(QString());
    program.kill();
    program.waitForFinished();
    QVERIFY(!mapped.isEmpty());
    // SDL is loaded once the window is up, so that the first roll does not wait for it; the
    // server is reached only by the first roll.
    QVERIFY2(mapped.contains("libSDL2"), "SDL was not loaded ahead of the first roll");
    QVERIFY(!clients.isEmpty());
    QVERIFY2(!clients.contains(QStringLiteral("application.process.id = \"%1\"").arg(pid)),
        "the program connected to the server at start-up");
}

QTEST_GUILESS_MAIN(tst_SoundServer)
#include "tst_soundserver.moc"
