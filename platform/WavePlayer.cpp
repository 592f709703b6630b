#include "platform/WavePlayer.h"

#include "platform/Os.h"
#include "platform/SdlLibrary.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace waveplayer {

namespace {

bool startAudio(const SdlLibrary &sdl)
{
    if (sdl.SDL_WasInit(SDL_INIT_AUDIO))
        return true;
    static const bool quietened = (os::silenceAudioLibraries(), true);
    (void)quietened;
    // The roll goes on without sound whatever happens here, so SDL's own log has no reader;
    // without this it writes to stderr (the disk driver, for one, always does).
    sdl.SDL_LogSetOutputFunction([](void *, int, SDL_LogPriority, const char *) {}, nullptr);
    // SDL would otherwise take over SIGINT and SIGTERM from the window's toolkit.
    sdl.SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    sdl.SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Quellmark Dice");
    sdl.SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Dice roll");
    // SDL asks a pulse server to buffer one device buffer, 5 ms; PulseAudio then plays it in
    // steps of 1.5 ms and broke the cue up whenever the machine was busy, and at 10 ms still in
    // one roll of thirty. 20 ms held and cost the cue nothing: the server starts as soon as SDL
    // has filled it, which it does at once, and the end is waited for by the server's own count
    // (Feed). libpulse reads this variable when the stream is made; a player's own setting wins.
    if (qEnvironmentVariableIsEmpty("PULSE_LATENCY_MSEC"))
        qputenv("PULSE_LATENCY_MSEC", "20");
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

    /// Silence from now on, as the samples are about to be freed; the buffers taken so far.
    int stopFeeding()
    {
        const std::lock_guard lock(mutex);
        samples = nullptr;
        length = position = 0;
        return buffersAfterEnd;
    }
};

// Closing a device takes SDL two buffers and more, since its audio thread waits that long for
// the last one to sound before it lets go of the stream; the cue has been played by then, so the
// roll does not wait for it. The next cue waits for it first: SDL opens and closes one device at
// a time.
class Closer
{
public:
    ~Closer() { wait(); }
    void close(const SdlLibrary &sdl, SDL_AudioDeviceID device, std::unique_ptr<Feed> feed)
    {
        wait();
        m_thread = std::thread([&sdl, device, feed = std::move(feed)] {
            // The feed stays until the thread that calls it has ended.
            sdl.SDL_CloseAudioDevice(device);
        });
    }
    void wait()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::thread m_thread;
};

Closer &closer()
{
    static Closer instance;
    return instance;
}

// A device whose server stopped taking sound (a sink suspended by the user, under PulseAudio):
// its audio thread waits inside the server connection with no time limit, and closing the device
// would wait with it, and with it the window. It is left open on silence until its thread has
// come back, which the server's resuming or going away both bring, and closed then.
struct StuckDevice
{
    SDL_AudioDeviceID id = 0;
    std::unique_ptr<Feed> feed;
    int buffersWhenLeft = 0;
};

StuckDevice &stuckDevice()
{
    // Never destroyed: a stuck device's audio thread may still call its feed while the program
    // exits.
    static auto *device = new StuckDevice;
    return *device;
}

// Closes the stuck device once it is moving again; false while it is still stuck.
bool closeStuckDevice(const SdlLibrary &sdl)
{
    StuckDevice &stuck = stuckDevice();
    if (stuck.id == 0)
        return true;
    {
        const std::lock_guard lock(stuck.feed->mutex);
        if (stuck.feed->buffersAfterEnd == stuck.buffersWhenLeft)
            return false;
    }
    sdl.SDL_CloseAudioDevice(stuck.id);
    stuck = {};
    // Whatever the server went through, the next cue starts SDL's audio afresh.
    sdl.SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return true;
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

bool play(const QString &path)
{
    const SdlLibrary *library = sdlLibrary();
    if (!library)
        return false;
    const SdlLibrary &sdl = *library;

    WaveData wave {sdl};
    if (!load(path, wave))
        return false;
    if (wave.length == 0)
        return true;
    closer().wait();
    // The server has not taken the last cue yet: this one would wait the same way.
    if (!closeStuckDevice(sdl))
        return false;
    if (!startAudio(sdl))
        return false;

    const auto start = std::chrono::steady_clock::now();
    auto feed = std::make_unique<Feed>();
    feed->samples = wave.samples;
    feed->length = wave.length;
    SDL_AudioSpec wanted = wave.spec;
    // 8-bit sound goes to the server as 16-bit: pipewire-pulse fills what an 8-bit stream leaves
    // unplayed with zero bytes, which in unsigned 8-bit are the lowest level, and a click was
    // heard after the cue.
    std::vector<Sint16> widened;
    if (wave.spec.format == AUDIO_U8) {
        widened.reserve(wave.length);
        for (Uint32 i = 0; i < wave.length; ++i)
            widened.push_back(Sint16((int(wave.samples[i]) - 128) * 256));
        feed->samples = reinterpret_cast<const Uint8 *>(widened.data());
        feed->length = wave.length * 2;
        wanted.format = AUDIO_S16SYS;
    }
    wanted.samples = bufferFrames(wave.spec.freq);
    feed->bufferTime = std::chrono::duration_cast<Feed::Clock::duration>(
        std::chrono::duration<double>(double(wanted.samples) / wave.spec.freq));
    wanted.callback = &Feed::fill;
    wanted.userdata = feed.get();
    // With no changes allowed SDL converts the file's format to whatever the device plays.
    const SDL_AudioDeviceID device = sdl.SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (device == 0) {
        // No server, or no device: the next cue looks for one afresh (SDL would otherwise stay
        // with whatever back end it settled on now, even when a server starts later).
        sdl.SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    sdl.SDL_PauseAudioDevice(device, 0);

    const auto length = std::chrono::milliseconds(wave.lengthMs());
    bool taken = false;
    {
        std::unique_lock lock(feed->mutex);
        taken = feed->changed.wait_until(
            lock, start + length + std::chrono::seconds(2), [&] { return feed->playedOut(); });
    }
    const int buffersTaken = feed->stopFeeding();
    if (!taken) {
        StuckDevice &stuck = stuckDevice();
        stuck.id = device;
        stuck.buffersWhenLeft = buffersTaken;
        stuck.feed = std::move(feed);
        return false;
    }
    // A server that went away in the middle leaves the device stopped; SDL's audio thread
    // then goes on calling for sound at the cue's pace, so the cue still takes its length.
    const bool lost = sdl.SDL_GetAudioDeviceStatus(device) != SDL_AUDIO_PLAYING;
    if (lost) {
        sdl.SDL_CloseAudioDevice(device);
        sdl.SDL_QuitSubSystem(SDL_INIT_AUDIO);
    } else {
        closer().close(sdl, device, std::move(feed));
    }
    // A device that takes sound faster than it plays (SDL's file writer rounds its pace down to
    // whole milliseconds) must still not end the cue before its length.
    std::this_thread::sleep_until(start + length);
    return !lost;
}

} // namespace waveplayer
