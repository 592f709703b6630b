#pragma once

#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

/// The one thread on which every call into the sound library runs, so that a roll can stop
/// waiting for a sound server that does not answer: each of those calls may wait on the server
/// without a time limit (to connect, to open a stream, to close it). A roll hands the thread a
/// cue and waits for it for the cue's length and `patience` at most. While the thread is still
/// held by a cue that a roll gave up on, later rolls go on at once and silently, leaving nothing
/// behind; once the server answers again the thread finishes that cue, and the next roll plays.
class SoundThread
{
public:
    using Clock = std::chrono::steady_clock;

    /// How long after a cue's planned end a roll waits for the sound server at most. A server
    /// that does not answer (stopped, hung, or with its sink held asleep) gets no longer.
    static constexpr Clock::duration patience = std::chrono::seconds(2);

    /// What became of a cue, as the roll learns it.
    enum class Outcome {
        Pending,
        Played, // the server played it to its end
        Lost, // the server went away in the middle, at the cue's pace
        NotPlayed, // no library, file, server or device, or the server did not take it in time
    };

    /// One cue as the thread works on it, and what it tells the roll that waits for it.
    class Cue
    {
    public:
        const QString &path() const { return m_path; }
        Clock::time_point start() const { return m_start; }
        /// The cue's length, known once its file has been read (which takes no server): the roll
        /// waits that long and `patience` from the start.
        void setLength(Clock::duration length);
        /// True once the roll has gone on without this cue.
        bool givenUp() const;
        /// What became of the cue; the roll goes on at once. The work may go on after it.
        void report(Outcome outcome);

    private:
        friend class SoundThread;
        Cue(SoundThread &thread, QString path, Clock::time_point start);
        SoundThread &m_thread;
        const QString m_path;
        const Clock::time_point m_start;
    };

    /// Runs `prepareWork` and `playWork` on the thread, which starts with the first task.
    SoundThread(void (*prepareWork)(), void (*playWork)(Cue &cue));
    SoundThread(const SoundThread &) = delete;
    SoundThread &operator=(const SoundThread &) = delete;

    /// Hands the thread `prepare`, unless it is busy; returns at once.
    void prepare();
    /// Hands the thread the cue at `path`, which a roll started at `start`, and waits for it:
    /// until its outcome, or until `patience` after its planned end, and, unless it was not
    /// played, not before its planned end. `length` is the cue's, once known. `whileWaiting`, if
    /// any, is called every few milliseconds of the wait, with the thread free.
    Outcome play(const QString &path, Clock::time_point start, Clock::duration *length,
        const std::function<void()> &whileWaiting = {});
    /// Waits a little for a cue that is being finished, so that the program does not end in the
    /// middle of the sound library's closing; not for a server that does not answer.
    void settleBeforeExit();

private:
    enum class Task { None, Prepare, Play };

    void startThread();
    void run();
    // Waits on m_changed until `until` or until `done` holds, as wait_until does, calling
    // `whileWaiting` with the lock released every few milliseconds.
    template<typename Done>
    bool waitUntil(std::unique_lock<std::mutex> &lock, Clock::time_point until, Done done,
        const std::function<void()> &whileWaiting);

    void (*const m_prepare)();
    void (*const m_play)(Cue &cue);
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_started = false;
    bool m_busy = false; // the thread has a task, or is finishing one
    bool m_givenUp = false; // a roll stopped waiting for the thread's current task
    Task m_task = Task::None;
    QString m_path;
    Clock::time_point m_start;
    std::optional<Clock::duration> m_length; // the cue's, once its file has been read
    Outcome m_outcome = Outcome::Pending;
};
