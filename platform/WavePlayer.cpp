#include "WavePlayer.h"

#include "Os.h"

#include <QFile>

#include <SDL.h>

namespace waveplayer {

namespace {

bool startAudio()
{
    if (SDL_WasInit(SDL_INIT_AUDIO))
        return true;
    static const bool quietened = (os::silenceAudioLibraries(), true);
    (void)quietened;
    // The roll goes on without sound whatever happens here, so SDL's own log has no reader;
    // without this it writes to stderr (the disk driver, for one, always does).
    SDL_LogSetOutputFunction([](void *, int, SDL_LogPriority, const char *) {}, nullptr);
    // SDL would otherwise take over SIGINT and SIGTERM from the window's toolkit.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Quellmark Dice");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Dice roll");
    // A failure is not remembered: a device plugged in later is used at the next throw.
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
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
    SDL_AudioSpec spec {};
    Uint8 *samples = nullptr;
    Uint32 length = 0;
    ~WaveData() { SDL_FreeWAV(samples); }
};

struct OpenDevice
{
    SDL_AudioDeviceID id;
    ~OpenDevice() { SDL_CloseAudioDevice(id); }
};

} // namespace

bool play(const QString &path)
{
    if (!startAudio())
        return false;

    WaveData wave;
    SDL_RWops *file = SDL_RWFromFile(QFile::encodeName(path).constData(), "rb");
    if (!file)
        return false;
    if (!SDL_LoadWAV_RW(file, 1, &wave.spec, &wave.samples, &wave.length))
        return false;
    const Uint32 frameBytes = SDL_AUDIO_BITSIZE(wave.spec.format) / 8 * wave.spec.channels;
    if (wave.length == 0 || frameBytes == 0 || wave.spec.freq <= 0)
        return wave.length == 0;

    SDL_AudioSpec wanted = wave.spec;
    wanted.samples = bufferFrames(wave.spec.freq);
    wanted.callback = nullptr;
    // With no changes allowed SDL converts the file's format to whatever the device plays.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (device == 0)
        return false;
    const OpenDevice closer {device};

    if (SDL_QueueAudio(device, wave.samples, wave.length) != 0)
        return false;
    SDL_PauseAudioDevice(device, 0);

    const Uint64 lengthMs = Uint64(wave.length / frameBytes) * 1000 / Uint64(wave.spec.freq);
    const Uint64 bufferMs = Uint64(wanted.samples) * 1000 / Uint64(wave.spec.freq) + 1;
    // A device that stops taking samples must not hold the window for ever.
    const Uint64 deadline = SDL_GetTicks64() + lengthMs + 2000;
    if (lengthMs > 2 * bufferMs)
        SDL_Delay(Uint32(lengthMs - 2 * bufferMs));
    while (SDL_GetQueuedAudioSize(device) > 0 && SDL_GetTicks64() < deadline)
        SDL_Delay(1);
    // The queue is empty once the last buffer has gone to the device; let that buffer sound.
    SDL_Delay(Uint32(bufferMs));
    return true;
}

} // namespace waveplayer
