// Cue latency: from the call of the sound cue to its return, against the length of the wave
// file. The first call also starts the audio subsystem and is shown apart.
//
//   bench_cue DIRECTORY_WITH_HAR233.WAV                 through whatever SDL finds (the disk
//                                                       driver, in script/bench)
//   bench_cue DIRECTORY_WITH_HAR233.WAV pipewire|pulseaudio
//       through a private server of that kind, started here with a null sink whose monitor is
//       recorded, in 30 fresh starts of the cue, each in a process of its own that has loaded
//       what the program loads once its window is up: the worst and the median first roll of a
//       start and of the later rolls, and the time from the call to the cue's first sample at
//       the sink
#include "bench/Goals.h"
#include "bench/support/Statistics.h"
#include "platform/Module1.h"
#include "platform/WavePlayer_linux.h"
#include "support/CueAnalysis.h"
#include "support/HeardCue.h"
#include "support/MonitorRecorder.h"
#include "support/SoundServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>
#include <vector>

namespace {

// Through the disk driver, in this process.
constexpr int laterRolls = 10;
// On a sound server: fresh starts, each of a process of its own, and the rolls after the first.
constexpr int freshStarts = 30;
constexpr int laterRollsPerStart = 2;

using Clock = MonitorRecorder::Clock;

struct Call
{
    Clock::time_point start;
    Clock::time_point end;
    bool first; // the first roll of its start
};

double worst(const std::vector<double> &values)
{
    return *std::max_element(values.begin(), values.end());
}

// Runs one fresh start of the cue (cue_start) for `rolls` rolls; the times of its calls, or
// nothing when it did not play.
std::optional<std::vector<Call>> freshStart(const QProcessEnvironment &env, int rolls)
{
    QProcess start;
    start.setProcessEnvironment(env);
    start.start(QStringLiteral(CUE_START), {QStringLiteral("HAR233.WAV")});
    if (!start.waitForStarted())
        return {};
    // The program loads SDL once its window is on the screen, well before a player can roll.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::vector<Call> calls;
    const QRegularExpression report(QStringLiteral("^result=1 start_ns=(\\d+) end_ns=(\\d+)\\n$"));
    for (int i = 0; i < rolls; ++i) {
        start.write("roll\n");
        while (!start.canReadLine() && start.waitForReadyRead(10'000)) { }
        const auto match = report.match(QString::fromLatin1(start.readLine()));
        if (!match.hasMatch())
            return {};
        const auto at = [&](int field) {
            return Clock::time_point(std::chrono::nanoseconds(match.captured(field).toLongLong()));
        };
        calls.push_back({at(1), at(2), i == 0});
        // Apart from the next one as rolls are at least.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    start.closeWriteChannel();
    start.waitForFinished();
    return calls;
}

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
    // This process's recorder, and every start of the cue, reach that server and no other.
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
    std::vector<Call> calls;
    for (int i = 0; i < freshStarts; ++i) {
        const auto started = freshStart(env, 1 + laterRollsPerStart);
        if (!started) {
            std::fprintf(stderr, "bench_cue: the cue did not play on %s\n", shown);
            return 1;
        }
        calls.insert(calls.end(), started->begin(), started->end());
    }
    recorder.stop();

    std::vector<double> firstReturns, laterReturns, firstSamples, laterSamples;
    double worstMatch = 1;
    for (const Call &call : calls) {
        const Heard heard = hear(*cue, recorder, call.start, call.end);
        if (heard.match.at < 0) {
            std::fprintf(stderr, "bench_cue: the sink on %s played nothing\n", shown);
            return 1;
        }
        worstMatch = std::min(worstMatch, heard.match.correlation);
        (call.first ? firstReturns : laterReturns).push_back(msBetween(call.start, call.end));
        (call.first ? firstSamples : laterSamples).push_back(heard.firstSampleMs);
    }
    const double lengthMs = cue->lengthMs();
    const auto returns = [&](const char *which, const char *statistic, std::size_t count, double ms,
                             double overrunMs) {
        std::printf("cue on %s, %s, %s of %zu: call to return %.1f ms (%.3f x the cue's %.0f ms, "
                    "goal %.0f ms)\n",
            shown, which, statistic, count, ms, ms / lengthMs, lengthMs, lengthMs + overrunMs);
    };
    returns("first roll of a start", "worst", firstReturns.size(), worst(firstReturns),
        goals::cueOverrunMs);
    returns("first roll of a start", "median", firstReturns.size(),
        statistics::median(firstReturns), goals::cueOverrunMs);
    returns(
        "later rolls", "worst", laterReturns.size(), worst(laterReturns), goals::cueLaterOverrunMs);
    returns("later rolls", "median", laterReturns.size(), statistics::median(laterReturns),
        goals::cueLaterOverrunMs);
    std::printf("cue on %s, first roll of a start, worst of %zu: call to first sample at the "
                "sink %.1f ms (%.2f x the goal, goal %.0f ms)\n",
        shown, firstSamples.size(), worst(firstSamples),
        worst(firstSamples) / goals::cueFirstSampleMs, goals::cueFirstSampleMs);
    std::printf("cue on %s, later rolls, median of %zu: call to first sample at the sink %.1f ms "
                "(%.2f x the goal, goal %.0f ms)\n",
        shown, laterSamples.size(), statistics::median(laterSamples),
        statistics::median(laterSamples) / goals::cueLaterFirstSampleMs,
        goals::cueLaterFirstSampleMs);
    // A cue that reached the sink broken up makes the times above doubtful.
    std::printf("cue on %s: worst match of the sink's sound with the file, of %zu rolls, %.3f "
                "(%.2f x the goal, goal %.1f)\n",
        shown, calls.size(), worstMatch, worstMatch / goals::cueMatch, goals::cueMatch);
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
        later / lengthMs, lengthMs, lengthMs + goals::cueLaterOverrunMs);
    return 0;
}
