/*
 * Runs sound cues one at a time on a detached worker thread, so that a caller waits for a cue only
 * up to a deadline. A caller queues a task under m_mutex and signals m_changed; run() takes it,
 * works without the lock and then clears m_busy. The playing work reports its length and outcome
 * through a Cue, which play() waits on. Once play() gives up, m_givenUp turns later cues away at
 * once until the worker comes back.
 */
#include "platform/SoundThread_linux.h"

#include <algorithm>
#include <csignal>
#include <thread>
#include <utility>

#include <pthread.h>

SoundThread::Cue::Cue(SoundThread &thread, QString path, Clock::time_point start)
    : m_thread(thread)
    , m_path(std::move(path))
    , m_start(start)
{ }

void SoundThread::Cue::setLength(Clock::duration length)
{
    const std::lock_guard lock(m_thread.m_mutex);
    m_thread.m_length = length;
    m_thread.m_changed.notify_all();
}

bool SoundThread::Cue::givenUp() const
{
    const std::lock_guard lock(m_thread.m_mutex);
    return m_thread.m_givenUp;
}

void SoundThread::Cue::report(Outcome outcome)
{
    const std::lock_guard lock(m_thread.m_mutex);
    m_thread.m_outcome = outcome;
    m_thread.m_changed.notify_all();
}

SoundThread::SoundThread(void (*prepareWork)(), void (*playWork)(Cue &cue))
    : m_prepare(prepareWork)
    , m_play(playWork)
{ }

void SoundThread::prepare()
{
    const std::lock_guard lock(m_mutex);
    if (m_busy)
        return;
    startThread();
    m_busy = true;
    m_task = Task::Prepare;
    m_changed.notify_all();
}

template<typename Done>
bool SoundThread::waitUntil(std::unique_lock<std::mutex> &lock, Clock::time_point until, Done done,
    const std::function<void()> &whileWaiting)
{
    if (!whileWaiting)
        return m_changed.wait_until(lock, until, done);
    constexpr auto slice = std::chrono::milliseconds(5);
    while (!done()) {
        const Clock::time_point now = Clock::now();
        if (now >= until)
            return false;
        // False here means only that the slice ended without `done`, so the loop goes on to the
        // callback.
        if (m_changed.wait_until(lock, std::min(until, now + slice), done))
            return true;
        // The worker needs the mutex to report, so the callback runs without it; `done` is tested
        // again once the lock is back.
        lock.unlock();
        whileWaiting();
        lock.lock();
    }
    return true;
}

// `length` is written only once an outcome has been reported; giving up leaves it as it was.
SoundThread::Outcome SoundThread::play(const QString &path, Clock::time_point start,
    Clock::duration *length, const std::function<void()> &whileWaiting)
{
    std::unique_lock lock(m_mutex);
    if (m_givenUp)
        return Outcome::NotPlayed;
    startThread();
    // An earlier cue is still being finished (or the library loaded): the wait for it counts
    // against this cue's time.
    if (!waitUntil(
            lock, start + patience, [&] { return !m_busy; }, whileWaiting)) {
        // The worker is still held by the earlier task, so this cue is never queued.
        m_givenUp = true;
        return Outcome::NotPlayed;
    }
    // Set here and not by the worker, so that the queued task already counts as busy before the
    // worker wakes.
    m_busy = true;
    m_task = Task::Play;
    m_path = path;
    m_start = start;
    m_length.reset();
    m_outcome = Outcome::Pending;
    m_changed.notify_all();
    // Until the file is read its length is not known.
    while (m_outcome == Outcome::Pending) {
        // A reported length does not end the wait below; the loop computes a later deadline when
        // the old one passes. With a patience of 2 s and a cue of 3 s, it moves from start + 2 s
        // to start + 5 s.
        const Clock::time_point giveUpAt = start + m_length.value_or(Clock::duration {}) + patience;
        if (Clock::now() >= giveUpAt) {
            m_givenUp = true;
            return Outcome::NotPlayed;
        }
        waitUntil(
            lock, giveUpAt, [&] { return m_outcome != Outcome::Pending; }, whileWaiting);
    }
    *length = m_length.value_or(Clock::duration {});
    // A device that takes sound faster than it plays (SDL's file writer rounds its pace down to
    // whole milliseconds) must still not end the cue before its length.
    if (m_outcome != Outcome::NotPlayed)
        waitUntil(
            lock, start + *length, [] { return false; }, whileWaiting);
    return m_outcome;
}

void SoundThread::settleBeforeExit()
{
    std::unique_lock lock(m_mutex);
    // A worker that was given up on may never return, so it is not waited for.
    if (!m_givenUp)
        m_changed.wait_for(lock, patience, [&] { return !m_busy; });
}

void SoundThread::startThread()
{
    if (m_started)
        return;
    m_started = true;
    // The thread and the threads the sound library starts from it take no signal: the window's
    // thread handles the requests to end.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    // A new thread inherits its creator's signal mask, hence the block just around the creation.
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    std::thread([this] { run(); }).detach();
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void SoundThread::run()
{
    for (;;) {
        Task task = Task::None;
        QString path;
        Clock::time_point start;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_task != Task::None; });
            task = std::exchange(m_task, Task::None);
            path = std::exchange(m_path, QString());
            start = m_start;
        }
        if (task == Task::Play) {
            Cue cue(*this, std::move(path), start);
            // Called without the lock, since the methods of Cue take the mutex themselves.
            m_play(cue);
        } else {
            m_prepare();
        }
        const std::lock_guard lock(m_mutex);
        m_busy = false;
        m_givenUp = false;
        m_changed.notify_all();
    }
}
