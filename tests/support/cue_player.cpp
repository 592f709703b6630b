// Plays one sound through Module1, as a roll does, and reports what the call returned, how long
// it took and when it began and ended on the monotonic clock, which every process shares:
// "result=<0|1> ms=<elapsed> start_ns=<start> end_ns=<end>". Runs in its own process so that
// each case starts with the audio subsystem and its environment fresh.
//
//   cue_player NAME            plays once
//   cue_player NAME --stdin    plays once for every line read, as a player rolling again and
//                              again in one run of the program; ends at the end of input
//   cue_player --rolls         runs a whole roll of one d6 for every line read, through the
//                              program's own roll and services (the cue HAR233.WAV, the pauses,
//                              the event pump), and reports it in the same form: result 1 when
//                              all ten totals were shown, end the moment the last one was
#include "dice/Roll.h"
#include "platform/Module1.h"
#include "platform/RuntimeServices.h"
#include "support/FakeControls.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

void report(int result, Clock::time_point start, Clock::time_point end)
{
    const auto ns = [](Clock::time_point t) {
        return static_cast<long long>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count());
    };
    std::fprintf(stdout, "result=%d ms=%lld start_ns=%lld end_ns=%lld\n", result,
        static_cast<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(end - start).count()),
        ns(start), ns(end));
    std::fflush(stdout);
}

void playOnce(const char *name)
{
    const auto start = Clock::now();
    const int result = Module1::PlaySoundA(name, 0, 0);
    report(result, start, Clock::now());
}

// The window's properties, noting when each total was shown.
class TimedControls : public FakeControls
{
public:
    using FakeControls::FakeControls;
    Clock::time_point lastShown;
    void setResultText(const QString &text) override
    {
        FakeControls::setResultText(text);
        lastShown = Clock::now();
    }
};

int rolls(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    RuntimeServices services;
    QStringList log;
    TimedControls controls(log);
    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
        controls.results.clear();
        const auto start = Clock::now();
        Roll(controls, services).run();
        report(controls.results.size() == Roll::frames ? 1 : 0, start, controls.lastShown);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--rolls") == 0)
        return rolls(argc, argv);
    if (argc == 3 && std::strcmp(argv[2], "--stdin") == 0) {
        char line[64];
        while (std::fgets(line, sizeof line, stdin))
            playOnce(argv[1]);
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stdout, "usage: cue_player NAME [--stdin] | cue_player --rolls\n");
        return 2;
    }
    playOnce(argv[1]);
    return 0;
}
