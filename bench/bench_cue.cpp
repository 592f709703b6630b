// Cue latency: from the call of the sound cue to its return, against the length of the wave
// file. The first call also starts the audio subsystem and is shown apart.
//
//   bench_cue DIRECTORY_WITH_HAR233.WAV

#include "bench/Goals.h"
#include "platform/Module1.h"
#include "platform/WavePlayer.h"

#include <QDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_cue DIRECTORY\n");
        return 2;
    }
    QDir::setCurrent(QString::fromLocal8Bit(argv[1]));
    const auto cue = waveplayer::inspect(QStringLiteral("HAR233.WAV"));
    if (!cue) {
        std::fprintf(stderr, "bench_cue: no playable HAR233.WAV in %s\n", argv[1]);
        return 1;
    }
    const double lengthMs = double(cue->frames) * 1000 / cue->frequency;

    using Clock = std::chrono::steady_clock;
    std::vector<double> calls;
    for (int i = 0; i < 11; ++i) {
        const Clock::time_point start = Clock::now();
        if (!Module1::PlaySoundA("HAR233.WAV", 0, 0)) {
            std::fprintf(stderr, "bench_cue: the cue did not play (set SDL_AUDIODRIVER=disk?)\n");
            return 1;
        }
        calls.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    const double first = calls.front();
    calls.erase(calls.begin());
    std::sort(calls.begin(), calls.end());
    const double median = calls[calls.size() / 2];
    std::printf("cue latency first call: %.1f ms (%.3f x the cue's %.0f ms, goal %.0f ms)\n", first,
        first / lengthMs, lengthMs, lengthMs + goals::cueOverrunMs);
    std::printf("cue latency: %.1f ms (%.3f x the cue's %.0f ms, goal %.0f ms)\n", median,
        median / lengthMs, lengthMs, lengthMs + goals::cueOverrunMs);
    return 0;
}
