#include "platform/SoundThread_linux.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// The work of the thread under test: each cue is played at once, and the first one's finishing
// (the device's close, on a server that stopped answering) then hangs until it is released.
std::mutex workMutex;
std::condition_variable workChanged;
bool closeHangs = true;
int cuesPlayed = 0;

void prepareNothing() { }

void playAndHangInClose(SoundThread::Cue &cue)
{
    {
        // Counted before the roll hears of it, which may look at once.
        const std::lock_guard lock(workMutex);
        ++cuesPlayed;
    }
    cue.setLength({});
    cue.report(SoundThread::Outcome::Played);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::unique_lock lock(workMutex);
    workChanged.wait(lock, [] { return !closeHangs; });
}

int played()
{
    const std::lock_guard lock(workMutex);
    return cuesPlayed;
}

// A cue that is reported only once the roll's wait has given its time to something else a few
// times: the roll waits for it only if it does.
std::atomic<int> whileWaitingCalls {0};

void playOnceWaitedFor(SoundThread::Cue &cue)
{
    cue.setLength(std::chrono::milliseconds(20));
    while (whileWaitingCalls < 3) {
        if (cue.givenUp())
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    cue.report(SoundThread::Outcome::Played);
}

} // namespace

// The sound thread's waits, with work of the test's own in place of the sound library.
class tst_SoundThread : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rollsGoOnWhileTheThreadHangs();
    void waitGivesItsTime();
};

void tst_SoundThread::rollsGoOnWhileTheThreadHangs()
{
    // Never destroyed: its thread is never joined, as in the program.
    auto *thread = new SoundThread(&prepareNothing, &playAndHangInClose);
    using Outcome = SoundThread::Outcome;
    SoundThread::Clock::duration length {};
    const auto play
        = [&] { return thread->play(QStringLiteral("cue"), SoundThread::Clock::now(), &length); };
    QElapsedTimer timer;
    // Let go of the hung cue on every way out: the thread would wait on at the program's end.
    const auto release = [] {
        {
            const std::lock_guard lock(workMutex);
            closeHangs = false;
        }
        workChanged.notify_all();
    };
    const auto released = qScopeGuard(release);

    QCOMPARE(play(), Outcome::Played);
    // The first cue's finishing hangs: the next roll waits for it the patience at most, then
    // goes on without sound.
    timer.start();
    QCOMPARE(play(), Outcome::NotPlayed);
    QVERIFY2(timer.elapsed() >= 1900, qPrintable(QString::number(timer.elapsed())));
    // Every later roll goes on at once while the thread is still held.
    timer.restart();
    QCOMPARE(play(), Outcome::NotPlayed);
    QVERIFY2(timer.elapsed() < 500, qPrintable(QString::number(timer.elapsed())));
    // Nor does the program's end wait for it.
    timer.restart();
    thread->settleBeforeExit();
    QVERIFY2(timer.elapsed() < 500, qPrintable(QString::number(timer.elapsed())));
    // Once the close returns, the next roll plays again.
    release();
    Outcome again = Outcome::NotPlayed;
    for (int tries = 0; tries < 100 && again != Outcome::Played; ++tries) {
        if ((again = play()) != Outcome::Played)
            QTest::qWait(20); // the thread is letting the hung cue go
    }
    QCOMPARE(again, Outcome::Played);
    QCOMPARE(played(), 2);
}

void tst_SoundThread::waitGivesItsTime()
{
    // The roll's thread, waiting for its cue, answers a screen reader meanwhile: the wait calls
    // back every few milliseconds, with the thread free to report the cue.
    auto *thread = new SoundThread(&prepareNothing, &playOnceWaitedFor); // never destroyed
    SoundThread::Clock::duration length {};
    const auto outcome = thread->play(
        QStringLiteral("cue"), SoundThread::Clock::now(), &length, [] { ++whileWaitingCalls; });
    QCOMPARE(outcome, SoundThread::Outcome::Played);
    QVERIFY(whileWaitingCalls >= 3);
}

QTEST_GUILESS_MAIN(tst_SoundThread)
#include "tst_soundthread.moc"
