#include "platform/WavePlayer_linux.h"

#include "platform/Alsa_linux.h"
#include "platform/SdlLibrary_linux.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <pthread.h>

namespace waveplayer {

namespace {

// SDL asks a pulse server to buffer one device buffer, 5 ms; PulseAudio then plays it in steps of
// 1.5 ms and broke the cue up whenever the machine was busy, and at 10 ms still in one roll of
// thirty. 20 ms held and cost the cue nothing: the server starts as soon as SDL has filled it,
// which it does at once, and the end is waited for by the server's own count (Feed). libpulse
// reads this variable when the stream is made, on the sound thread; it is set before, on the
// window's thread, as setting a variable while another thread reads the environment is unsafe.
// A player's own setting wins.
void askForBuffering()
{
    static const bool asked = [] {
        if (qEnvironmentVariableIsEmpty("PULSE_LATENCY_MSEC"))
            qputenv("PULSE_LATENCY_MSEC", "20");
        return true;
    }();
    (void)asked;
}

bool startAudio(const SdlLibrary &sdl)
{
    if (sdl.SDL_WasInit(SDL_INIT_AUDIO))
        return true;
    static const bool quietened = (alsa::silenceDiagnostics(), true);
    (void)quietened;
    // The roll goes on without sound whatever happens here, so SDL's own log has no reader;
    // without this it writes to stderr (the disk driver, for one, always does).
    sdl.SDL_LogSetOutputFunction([](void *, int, SDL_LogPriority, const char *) {}, nullptr);
    // SDL would otherwise take over SIGINT and SIGTERM from the window's toolkit.
    sdl.SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    sdl.SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Quellmark Dice");
    sdl.SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Dice roll");
    // A failure is not remembered: a device plugged in later is used at the next throw.
    return sdl.SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

// About 5 ms of sound per device buffer, the step in which SDL hands the cue over and counts
// what the server has played: the smaller, the closer the call's return follows the cue's end.
// On PipeWire 10 ms buffers returned 26 to 46 ms after the cue's length on later rolls, 5 ms
// ones 15 to 32 ms.
Uint16 bufferFrames(int frequency)
{
    Uint16 frames = 64;
    while (frames < 4096 && frames * 200 < frequency)
        frames *= 2;
    return frames;
}

struct WaveData
{
    const SdlLibrary &sdl;
    SDL_AudioSpec spec {};
    Uint8 *samples = nullptr;
    Uint32 length = 0;
    ~WaveData() { sdl.SDL_FreeWAV(samples); }

    Uint32 frameBytes() const { return SDL_AUDIO_BITSIZE(spec.format) / 8 * spec.channels; }
    Uint64 lengthMs() const { return Uint64(length / frameBytes()) * 1000 / Uint64(spec.freq); }
};

// Shortens every RIFF chunk that claims more bytes than the file holds to what it holds. SDL
// allocates what a chunk claims before it reads, so a 60-byte file claiming 4 GiB of samples
// would otherwise cost 4 GiB; what is there still plays, as SDL plays a cut file.
void clampChunks(QByteArray &riff)
{
    auto length = [&](qsizetype at) { return qFromLittleEndian<quint32>(riff.constData() + at); };
    auto setLength = [&](qsizetype at, quint32 value) { qToLittleEndian(value, riff.data() + at); };
    if (riff.size() < 12)
        return;
    if (length(4) > quint32(riff.size() - 8))
        setLength(4, quint32(riff.size() - 8));
    qsizetype at = 12;
    while (at + 8 <= riff.size()) {
        const quint64 room = quint64(riff.size() - at - 8);
        quint64 claimed = length(at + 4);
        if (claimed > room) {
            claimed = room;
            setLength(at + 4, quint32(claimed));
        }
        at += 8 + qsizetype(claimed) + qsizetype(claimed & 1);
    }
}

// Reads the whole file; false when it is not a wave file SDL can play.
bool load(const QString &path, WaveData &wave)
{
    QFile file(path);
    // Beyond 2 GiB a RIFF file's 32-bit sizes no longer describe it (and SDL reads by int).
    if (!file.open(QIODevice::ReadOnly) || file.size() > std::numeric_limits<int>::max())
        return false;
    QByteArray riff = file.readAll();
    clampChunks(riff);
    const SdlLibrary &sdl = wave.sdl;
    SDL_RWops *memory = sdl.SDL_RWFromConstMem(riff.constData(), int(riff.size()));
    if (!memory)
        return false;
    if (!sdl.SDL_LoadWAV_RW(memory, 1, &wave.spec, &wave.samples, &wave.length))
        return false;
    return wave.frameBytes() > 0 && wave.spec.freq > 0;
}

// Hands the samples to SDL's audio thread, one device buffer at a time, then silence. The thread
// asks for the next buffer only once the server has taken the last one, and the server asks only
// as it plays, keeping as many buffers queued as it took at once when the stream began. So the
// cue's end has been played once the server has asked for that many more buffers after the one
// that held it. That count is measured for each stream: asked for 5 ms of buffering, PipeWire
// took three buffers of a 44.1 kHz stream at once and five of a 48 kHz one; a fixed count cut the
// one cue or waited long after the other.
struct Feed
{
    using Clock = std::chrono::steady_clock;

    std::mutex mutex;
    std::condition_variable changed;
    const Uint8 *samples = nullptr;
    Uint32 length = 0;
    Uint32 position = 0;
    Clock::duration bufferTime {};
    int buffersAtStart = 0; // asked for at once when the stream began
    bool started = false; // the server has begun to ask at its playing pace
    Clock::time_point lastCall;
    int buffersAfterEnd = 0; // counting the one that holds the end

    static void SDLCALL fill(void *userdata, Uint8 *stream, int size)
    {
        Feed &feed = *static_cast<Feed *>(userdata);
        const auto now = Clock::now();
        const std::lock_guard lock(feed.mutex);
        if (!feed.started) {
            if (feed.buffersAtStart == 0 || now - feed.lastCall < feed.bufferTime / 2)
                ++feed.buffersAtStart;
            else
                feed.started = true;
        }
        feed.lastCall = now;
        const Uint32 part = std::min(Uint32(size), feed.length - feed.position);
        if (part > 0)
            std::memcpy(stream, feed.samples + feed.position, part);
        std::memset(stream + part, 0, std::size_t(size) - part);
        feed.position += part;
        if (feed.position == feed.length) {
            ++feed.buffersAfterEnd;
            feed.changed.notify_all();
        }
    }

    /// True once the server has played the buffer that holds the cue's end: it has asked for as
    /// many buffers after it as it keeps queued, and two more for what it was playing and what
    /// its sink held (with one, PipeWire had not played the last 5 ms of a 48 kHz cue in about
    /// one roll of ten).
    bool playedOut() const { return started && buffersAfterEnd > std::max(buffersAtStart, 2) + 2; }

    /// Silence from now on, as the samples are about to be freed.
    void stopFeeding()
    {
        const std::lock_guard lock(mutex);
        samples = nullptr;
        length = position = 0;
    }
};

using Clock = std::chrono::steady_clock;

// How long after the cue's planned end a roll waits for the sound server at most. A server that
// does not answer (stopped, hung, or with its sink held asleep) gets no longer than this.
constexpr auto patience = std::chrono::seconds(2);

// A cue on its way to the server: the device, and the feed that the device's audio thread calls
// until the device is closed.
struct Stream
{
    SDL_AudioDeviceID device = 0;
    std::unique_ptr<Feed> feed;
    std::vector<Sint16> widened; // the samples of an 8-bit file, as the feed hands them over
};

// The first step of a cue, once SDL's audio has started: a device opened on the cue's samples
// and playing. Opening may wait on the sound server without a time limit; nothing when there is
// no server or device.
std::optional<Stream> openStream(const SdlLibrary &sdl, const WaveData &wave)
{
    Stream stream;
    stream.feed = std::make_unique<Feed>();
    Feed &feed = *stream.feed;
    feed.samples = wave.samples;
    feed.length = wave.length;
    SDL_AudioSpec wanted = wave.spec;
    // 8-bit sound goes to the server as 16-bit: pipewire-pulse fills what an 8-bit stream leaves
    // unplayed with zero bytes, which in unsigned 8-bit are the lowest level, and a click was
    // heard after the cue.
    if (wave.spec.format == AUDIO_U8) {
        stream.widened.reserve(wave.length);
        for (Uint32 i = 0; i < wave.length; ++i)
            stream.widened.push_back(Sint16((int(wave.samples[i]) - 128) * 256));
        feed.samples = reinterpret_cast<const Uint8 *>(stream.widened.data());
        feed.length = wave.length * 2;
        wanted.format = AUDIO_S16SYS;
    }
    wanted.samples = bufferFrames(wave.spec.freq);
    feed.bufferTime = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(double(wanted.samples) / wave.spec.freq));
    wanted.callback = &Feed::fill;
    wanted.userdata = &feed;
    // With no changes allowed SDL converts the file's format to whatever the device plays.
    stream.device = sdl.SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (stream.device == 0) {
        // No server, or no device: the next cue looks for one afresh (SDL would otherwise stay
        // with whatever back end it settled on now, even when a server starts later).
        sdl.SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return {};
    }
    sdl.SDL_PauseAudioDevice(stream.device, 0);
    return stream;
}

// The second step: waits until the server has played the cue to its end, or until `giveUpAt`;
// then the feed gives silence, so that the samples may go. False when the server did not take
// the whole cue in time.
bool waitUntilPlayed(Stream &stream, Clock::time_point giveUpAt)
{
    Feed &feed = *stream.feed;
    bool played = false;
    {
        std::unique_lock lock(feed.mutex);
        played = feed.changed.wait_until(lock, giveUpAt, [&] { return feed.playedOut(); });
    }
    feed.stopFeeding();
    return played;
}

// The last step: closes the device. Closing waits for the device's audio thread, which waits
// for the server: two buffers when all is well, for as long as the server does not answer when
// it is stopped or its sink held asleep. `afresh` when the server failed the cue, so that the
// next cue starts SDL's audio anew, whatever state the server left it in.
void finish(const SdlLibrary &sdl, Stream &stream, bool afresh)
{
    sdl.SDL_CloseAudioDevice(stream.device);
    if (afresh)
        sdl.SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// What became of a cue, as the roll learns it.
enum class Outcome {
    Pending,
    Played, // the server played it to its end
    Lost, // the server went away in the middle, at the cue's pace
    NotPlayed, // no library, file, server or device, or the server did not take it in time
};

// Every call into SDL's audio runs on this one thread, so that the roll can stop waiting for a
// server that does not answer: each of them may wait on the server without a time limit (to
// connect, to open a stream, to close it). The roll hands the thread a cue and waits for it for
// the cue's length and `patience` at most. While the thread is still held by a cue that a roll
// gave up on, later rolls go on at once and silently, leaving nothing behind; once the server
// answers again the thread finishes that cue, and the next roll plays.
class SoundThread
{
public:
    // Never destroyed, and its thread never joined: the thread may be waiting on a stopped
    // server when the program ends, and the program must end all the same.
    static SoundThread &instance()
    {
        static auto *thread = new SoundThread;
        return *thread;
    }

    void prepare()
    {
        const std::lock_guard lock(m_mutex);
        if (m_busy)
            return;
        startThread();
        m_busy = true;
        m_task = Task::Prepare;
        m_changed.notify_all();
    }

    Outcome play(const QString &path, Clock::time_point start, Clock::duration *length)
    {
        std::unique_lock lock(m_mutex);
        if (m_givenUp)
            return Outcome::NotPlayed;
        startThread();
        // An earlier cue's device is still being closed (or the library loaded): the wait for
        // it counts against this cue's time.
        if (!m_changed.wait_until(lock, start + patience, [&] { return !m_busy; })) {
            m_givenUp = true;
            return Outcome::NotPlayed;
        }
        m_busy = true;
        m_task = Task::Play;
        m_path = path;
        m_start = start;
        m_length.reset();
        m_outcome = Outcome::Pending;
        m_changed.notify_all();
        // Until the file is read its length is not known; reading it takes no server.
        while (m_outcome == Outcome::Pending) {
            const Clock::time_point giveUpAt
                = start + m_length.value_or(Clock::duration {}) + patience;
            if (Clock::now() >= giveUpAt) {
                m_givenUp = true;
                return Outcome::NotPlayed;
            }
            m_changed.wait_until(lock, giveUpAt);
        }
        *length = m_length.value_or(Clock::duration {});
        return m_outcome;
    }

    // Waits a little for a device that is being closed, so that the program does not end in the
    // middle of SDL's closing; not for a server that does not answer.
    void settleBeforeExit()
    {
        std::unique_lock lock(m_mutex);
        if (!m_givenUp)
            m_changed.wait_for(lock, patience, [&] { return !m_busy; });
    }

private:
    enum class Task { None, Prepare, Play };

    void startThread()
    {
        if (m_started)
            return;
        m_started = true;
        // The thread and the threads SDL starts from it take no signal: the window's thread
        // handles the requests to end.
        sigset_t all;
        sigset_t previous;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &previous);
        std::thread([this] { run(); }).detach();
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }

    void run()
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
            if (task == Task::Play)
                playCue(path, start);
            else
                sdlLibrary();
            const std::lock_guard lock(m_mutex);
            m_busy = false;
            m_givenUp = false;
            m_changed.notify_all();
        }
    }

    void report(Outcome outcome)
    {
        const std::lock_guard lock(m_mutex);
        m_outcome = outcome;
        m_changed.notify_all();
    }

    bool givenUp()
    {
        const std::lock_guard lock(m_mutex);
        return m_givenUp;
    }

    void playCue(const QString &path, Clock::time_point start)
    {
        const SdlLibrary *library = sdlLibrary();
        if (!library)
            return report(Outcome::NotPlayed);
        const SdlLibrary &sdl = *library;
        WaveData wave {sdl};
        if (!load(path, wave))
            return report(Outcome::NotPlayed);
        const auto length = std::chrono::milliseconds(wave.lengthMs());
        {
            const std::lock_guard lock(m_mutex);
            m_length = length;
            m_changed.notify_all();
        }
        if (wave.length == 0)
            return report(Outcome::Played);
        // Starting SDL's audio connects to the server and may wait on it without a time limit,
        // as opening the device may. A server that answered only after the roll had gone on
        // gets no cue: it would be heard late.
        if (!startAudio(sdl))
            return report(Outcome::NotPlayed);
        if (givenUp())
            return sdl.SDL_QuitSubSystem(SDL_INIT_AUDIO);
        std::optional<Stream> stream = openStream(sdl, wave);
        if (!stream)
            return report(Outcome::NotPlayed);
        if (givenUp())
            return finish(sdl, *stream, true);
        const bool played = waitUntilPlayed(*stream, start + length + patience);
        // A server that went away in the middle leaves the device stopped; SDL's audio thread
        // then goes on calling for sound at the cue's pace, so the cue still takes its length.
        const bool lost
            = played && sdl.SDL_GetAudioDeviceStatus(stream->device) != SDL_AUDIO_PLAYING;
        report(!played ? Outcome::NotPlayed : lost ? Outcome::Lost : Outcome::Played);
        // Off the roll's path: the cue has been played, or the roll has gone on without it.
        finish(sdl, *stream, !played || lost);
    }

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

// At the program's end, after main has returned.
struct SettleBeforeExit
{
    ~SettleBeforeExit()
    {
        if (m_used)
            SoundThread::instance().settleBeforeExit();
    }
    bool m_used = false;
};

SettleBeforeExit &settleBeforeExit()
{
    static SettleBeforeExit instance;
    return instance;
}

} // namespace

std::optional<WaveInfo> inspect(const QString &path)
{
    const SdlLibrary *sdl = sdlLibrary();
    if (!sdl)
        return {};
    WaveData wave {*sdl};
    if (!load(path, wave))
        return {};
    return WaveInfo {wave.spec.freq, wave.spec.channels, SDL_AUDIO_BITSIZE(wave.spec.format),
        wave.length / wave.frameBytes()};
}

void prepare()
{
    askForBuffering();
    settleBeforeExit().m_used = true;
    SoundThread::instance().prepare();
}

bool play(const QString &path)
{
    const auto start = Clock::now();
    askForBuffering();
    settleBeforeExit().m_used = true;
    Clock::duration length {};
    const Outcome outcome = SoundThread::instance().play(path, start, &length);
    if (outcome == Outcome::NotPlayed)
        return false;
    // A device that takes sound faster than it plays (SDL's file writer rounds its pace down to
    // whole milliseconds) must still not end the cue before its length.
    std::this_thread::sleep_until(start + length);
    return outcome == Outcome::Played;
}

} // namespace waveplayer
