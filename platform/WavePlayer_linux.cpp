#include "platform/WavePlayer_linux.h"

#include "platform/AccessibilityBus_linux.h"
#include "platform/Alsa_linux.h"
#include "platform/SdlLibrary_linux.h"
#include "platform/SoundThread_linux.h"
#include "platform/WaveFile.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace waveplayer {

namespace {

// SDL asks a pulse server to buffer one device buffer, which PulseAudio then plays in steps so
// small that a busy machine breaks the cue up. More buffering costs the cue nothing: the server
// starts as soon as SDL has filled it, which it does at once, and the end is waited for by the
// server's own count (Feed). libpulse reads this variable when the stream is made, on the sound
// thread; it is set before, on the window's thread, as setting a variable while another thread
// reads the environment is unsafe. A player's own setting wins.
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

// A two-hundredth of a second of sound per device buffer, the step in which SDL hands the cue
// over and counts what the server has played: the smaller, the closer the call's return follows
// the cue's end.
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

// Reads the whole file; false when it is not a wave file SDL can play.
bool load(const QString &path, WaveData &wave)
{
    const std::optional<QByteArray> riff = wavefile::read(path);
    if (!riff)
        return false;
    const SdlLibrary &sdl = wave.sdl;
    SDL_RWops *memory = sdl.SDL_RWFromConstMem(riff->constData(), int(riff->size()));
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
// that held it. That count is measured for each stream: a server takes more buffers at once at
// one rate than at another, and a fixed count cut the one cue short or waited long after the
// other.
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
    /// its sink held (with one, PipeWire now and then had not yet played the last buffer).
    bool playedOut() const { return started && buffersAfterEnd > std::max(buffersAtStart, 2) + 2; }

    /// Silence from now on, as the samples are about to be freed.
    void stopFeeding()
    {
        const std::lock_guard lock(mutex);
        samples = nullptr;
        length = position = 0;
    }
};

using Clock = SoundThread::Clock;
using Outcome = SoundThread::Outcome;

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
// for the server: a few buffers when all is well, for as long as the server does not answer when
// it is stopped or its sink held asleep. `afresh` when the server failed the cue, so that the
// next cue starts SDL's audio anew, whatever state the server left it in.
void finish(const SdlLibrary &sdl, Stream &stream, bool afresh)
{
    sdl.SDL_CloseAudioDevice(stream.device);
    if (afresh)
        sdl.SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// A cue's work on the sound thread: every step that may wait on the server is checked against
// the roll's patience. A server that answered only after the roll had gone on gets no cue: it
// would be heard late.
void playCue(SoundThread::Cue &cue)
{
    const SdlLibrary *library = sdlLibrary();
    if (!library)
        return cue.report(Outcome::NotPlayed);
    const SdlLibrary &sdl = *library;
    WaveData wave {sdl};
    if (!load(cue.path(), wave))
        return cue.report(Outcome::NotPlayed);
    const auto length = std::chrono::milliseconds(wave.lengthMs());
    cue.setLength(length);
    if (wave.length == 0)
        return cue.report(Outcome::Played);
    // Starting SDL's audio connects to the server and may wait on it without a time limit, as
    // opening the device may.
    if (!startAudio(sdl))
        return cue.report(Outcome::NotPlayed);
    if (cue.givenUp())
        return sdl.SDL_QuitSubSystem(SDL_INIT_AUDIO);
    std::optional<Stream> stream = openStream(sdl, wave);
    if (!stream)
        return cue.report(Outcome::NotPlayed);
    if (cue.givenUp())
        return finish(sdl, *stream, true);
    if (!waitUntilPlayed(*stream, cue.start() + length + SoundThread::patience)) {
        // Not reported: the roll gives the cue up at this same moment by its own clock, and so
        // knows that closing it may still wait on the server that did not take it. Reported,
        // the cue would come first now and then, and the next roll would wait for the closing.
        return finish(sdl, *stream, true);
    }
    // A server that went away in the middle leaves the device stopped; SDL's audio thread then
    // goes on calling for sound at the cue's pace, so the cue still takes its length.
    const bool lost = sdl.SDL_GetAudioDeviceStatus(stream->device) != SDL_AUDIO_PLAYING;
    cue.report(lost ? Outcome::Lost : Outcome::Played);
    // Off the roll's path: the cue has been played, or the server has gone.
    finish(sdl, *stream, lost);
}

// Never destroyed, and its thread never joined: the thread may be waiting on a stopped server
// when the program ends, and the program must end all the same.
SoundThread &soundThread()
{
    static auto *thread = new SoundThread([] { sdlLibrary(); }, &playCue);
    return *thread;
}

// At the program's end, after main has returned.
struct SettleBeforeExit
{
    ~SettleBeforeExit()
    {
        if (m_used)
            soundThread().settleBeforeExit();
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
    soundThread().prepare();
}

bool play(const QString &path)
{
    const auto start = Clock::now();
    askForBuffering();
    settleBeforeExit().m_used = true;
    Clock::duration length {};
    // The window's thread, held for the cue, still answers a screen reader meanwhile.
    const std::function<void()> answer
        = accessibilitybus::listening() ? std::function<void()>(accessibilitybus::answer) : nullptr;
    const Outcome outcome = soundThread().play(path, start, &length, answer);
    return outcome == Outcome::Played;
}

void settle()
{
    if (settleBeforeExit().m_used)
        soundThread().settleBeforeExit();
}

} // namespace waveplayer
