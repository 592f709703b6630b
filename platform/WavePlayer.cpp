#include "platform/WavePlayer.h"

#include "platform/Os.h"
#include "platform/SdlLibrary.h"

#include <QFile>
#include <QtEndian>

#include <limits>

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
    // A failure is not remembered: a device plugged in later is used at the next throw.
    return sdl.SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

// About 10 ms of sound per device buffer: the end of the cue is then heard within that much of
// the call's return.
Uint16 bufferFrames(int frequency)
{
    Uint16 frames = 64;
    while (frames < 4096 && frames * 100 < frequency)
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

struct OpenDevice
{
    const SdlLibrary &sdl;
    SDL_AudioDeviceID id;
    ~OpenDevice() { sdl.SDL_CloseAudioDevice(id); }
};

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
        wave.length / wave.frameBytes(), wave.lengthMs()};
}

bool play(const QString &path)
{
    const SdlLibrary *library = sdlLibrary();
    if (!library)
        return false;
    const SdlLibrary &sdl = *library;
    if (!startAudio(sdl))
        return false;

    WaveData wave {sdl};
    if (!load(path, wave))
        return false;
    if (wave.length == 0)
        return true;

    SDL_AudioSpec wanted = wave.spec;
    wanted.samples = bufferFrames(wave.spec.freq);
    wanted.callback = nullptr;
    // With no changes allowed SDL converts the file's format to whatever the device plays.
    const SDL_AudioDeviceID device = sdl.SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (device == 0)
        return false;
    const OpenDevice closer {sdl, device};

    if (sdl.SDL_QueueAudio(device, wave.samples, wave.length) != 0)
        return false;
    sdl.SDL_PauseAudioDevice(device, 0);

    const Uint64 lengthMs = wave.lengthMs();
    const Uint64 bufferMs = Uint64(wanted.samples) * 1000 / Uint64(wave.spec.freq) + 1;
    // A device that stops taking samples must not hold the window for ever.
    const Uint64 deadline = sdl.SDL_GetTicks64() + lengthMs + 2000;
    if (lengthMs > 2 * bufferMs)
        sdl.SDL_Delay(Uint32(lengthMs - 2 * bufferMs));
    while (sdl.SDL_GetQueuedAudioSize(device) > 0 && sdl.SDL_GetTicks64() < deadline)
        sdl.SDL_Delay(1);
    // The queue is empty once the last buffer has gone to the device; let that buffer sound.
    sdl.SDL_Delay(Uint32(bufferMs));
    return true;
}

} // namespace waveplayer
