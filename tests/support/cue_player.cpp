// Plays one sound through Module1, as a roll does, and reports what the call returned, how long
// it took and when it began and ended on the monotonic clock, which every process shares:
// "result=<0|1> ms=<elapsed> start_ns=<start> end_ns=<end>". Runs in its own process so that
// each case starts with the audio subsystem and its environment fresh.
//
//   cue_player NAME            plays once
//   cue_player NAME --stdin    plays once for every line read, as a player rolling again and
//                              again in one run of the program; ends at the end of input
#include "platform/Module1.h"

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {
void playOnce(const char *name)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const int result = Module1::PlaySoundA(name, 0, 0);
    const auto end = Clock::now();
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
} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[2], "--stdin") == 0) {
        char line[64];
        while (std::fgets(line, sizeof line, stdin))
            playOnce(argv[1]);
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stdout, "usage: cue_player NAME [--stdin]\n");
        return 2;
    }
    playOnce(argv[1]);
    return 0;
}
