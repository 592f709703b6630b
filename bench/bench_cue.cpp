// Cue latency: from the call of the sound cue to its return, against the length of the wave
// file. The first call also starts the audio subsystem and is shown apart.
//
//   bench_cue DIRECTORY_WITH_HAR233.WAV                 through whatever SDL finds (the disk
//                                                       driver, in script/bench)
//   bench_cue DIRECTORY_WITH_HAR233.WAV pipewire|pulseaudio
//       through a private server of that kind, started here with a null sink whose monitor is
//       recorded: also from the call to the cue's first sample at the sink
#include "bench/Goals.h"
#include "bench/support/Statistics.h"
#include "platform/Module1.h"
#include "platform/WavePlayer.h"
#include "support/CueAnalysis.h"
#include "support/HeardCue.h"
#include "support/MonitorRecorder.h"
#include "support/SoundServer.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr int laterRolls = 10;

int onServer(const char *name)
{
    const QString kindName = QString::fromLatin1(name);
    const SoundServer::Kind kind = SoundServer::kindNamed(kindName);
    const char *shown = kind == SoundServer::Kind::PipeWire ? "PipeWire" : "PulseAudio";
    QFile cueFile(QStringLiteral("HAR233.WAV"));
    if (!cueFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "bench_cue: no HAR233.WAV here\n");
        return 1;
    }
    const auto cue = readPcmWave(cueFile.readAll());
    if (!cue) {
        std::fprintf(stderr, "bench_cue: HAR233.WAV is not 8- or 16-bit PCM\n");
        return 1;
    }
    SoundServer server(kind);
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "bench_cue: %s did not start: %s\n", shown, qPrintable(error));
        return 1;
    }
    // This process, its recorder and its cue, reach that server and no other.
    const QProcessEnvironment env = server.environment();
    for (const char *variable : {"XDG_RUNTIME_DIR", "HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"})
        qputenv(variable, env.value(QString::fromLatin1(variable)).toLocal8Bit());
    for (const char *variable : {"PULSE_SERVER", "SDL_AUDIODRIVER", "AUDIODEV"})
        qunsetenv(variable);

    MonitorRecorder recorder(cue->rate, cue->channels);
    if (!recorder.start(&error)) {
        std::fprintf(stderr, "bench_cue: cannot record %s: %s\n", shown, qPrintable(error));
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    using Clock = MonitorRecorder::Clock;
    std::vector<std::pair<Clock::time_point, Clock::time_point>> calls;
    for (int i = 0; i <= laterRolls; ++i) {
        const Clock::time_point start = Clock::now();
        if (!Module1::PlaySoundA("HAR233.WAV", 0, 0)) {
            std::fprintf(stderr, "bench_cue: the cue did not play on %s\n", shown);
            return 1;
        }
        calls.emplace_back(start, Clock::now());
        // Apart from the next one as rolls are at least, ten frames of 100 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    recorder.stop();

    std::vector<double> returns;
    std::vector<double> firstSamples;
    double worstMatch = 1;
    for (const auto &[start, end] : calls) {
        const Heard heard = hear(*cue, recorder, start, end);
        if (heard.match.at < 0) {
            std::fprintf(stderr, "bench_cue: the sink on %s played nothing\n", shown);
            return 1;
        }
        worstMatch = std::min(worstMatch, heard.match.correlation);
        returns.push_back(msBetween(start, end));
        firstSamples.push_back(heard.firstSampleMs);
    }
    const double lengthMs = cue->lengthMs();
    const double firstReturn = returns.front();
    const double firstSample = firstSamples.front();
    returns.erase(returns.begin());
    firstSamples.erase(firstSamples.begin());
    const double laterReturn = statistics::median(returns);
    const double laterSample = statistics::median(firstSamples);
    std::printf("cue on %s, first roll: call to return %.1f ms (%.3f x the cue's %.0f ms, goal "
                "%.0f ms)\n",
        shown, firstReturn, firstReturn / lengthMs, lengthMs, lengthMs + goals::cueOverrunMs);
    std::printf("cue on %s, later rolls: call to return %.1f ms (%.3f x the cue's %.0f ms, goal "
                "%.0f ms)\n",
        shown, laterReturn, laterReturn / lengthMs, lengthMs, lengthMs + goals::cueOverrunMs);
    std::printf("cue on %s, first roll: call to first sample at the sink %.1f ms (%.2f x the "
                "goal, goal %.0f ms)\n",
        shown, firstSample, firstSample / goals::cueFirstSampleMs, goals::cueFirstSampleMs);
    std::printf("cue on %s, later rolls: call to first sample at the sink %.1f ms (%.2f x the "
                "goal, goal %.0f ms)\n",
        shown, laterSample, laterSample / goals::cueLaterFirstSampleMs,
        goals::cueLaterFirstSampleMs);
    // A cue that reached the sink broken up makes the times above doubtful.
    std::printf("cue on %s: worst match of the sink's sound with the file %.3f (%.2f x the goal, "
                "goal %.1f)\n",
        shown, worstMatch, worstMatch / goals::cueMatch, goals::cueMatch);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: bench_cue DIRECTORY [pipewire|pulseaudio]\n");
        return 2;
    }
    QDir::setCurrent(QString::fromLocal8Bit(argv[1]));
    if (argc == 3)
        return onServer(argv[2]);
    const auto cue = waveplayer::inspect(QStringLiteral("HAR233.WAV"));
    if (!cue) {
        std::fprintf(stderr, "bench_cue: no playable HAR233.WAV in %s\n", argv[1]);
        return 1;
    }
    const double lengthMs = double(cue->frames) * 1000 / cue->frequency;

    using Clock = std::chrono::steady_clock;
    std::vector<double> calls;
    for (int i = 0; i <= laterRolls; ++i) {
        const Clock::time_point start = Clock::now();
        if (!Module1::PlaySoundA("HAR233.WAV", 0, 0)) {
            std::fprintf(stderr, "bench_cue: the cue did not play (set SDL_AUDIODRIVER=disk?)\n");
            return 1;
        }
        calls.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    const double first = calls.front();
    calls.erase(calls.begin());
    const double later = statistics::median(calls);
    std::printf("cue latency first call: %.1f ms (%.3f x the cue's %.0f ms, goal %.0f ms)\n", first,
        first / lengthMs, lengthMs, lengthMs + goals::cueOverrunMs);
    std::printf("cue latency: %.1f ms (%.3f x the cue's %.0f ms, goal %.0f ms)\n", later,
        later / lengthMs, lengthMs, lengthMs + goals::cueOverrunMs);
    return 0;
}
