// One fresh start of the program's sound, for bench_cue: loads what the program loads once its
// window is on the screen, then plays the cue once for every line read, as rolls do, and prints
// for each "result=<0|1> start_ns=<start> end_ns=<end>" on the monotonic clock, which every
// process shares. Links nothing beyond the program's own platform library, so that it starts
// with no more loaded than the program.
//
//   cue_start NAME
#include "platform/Module1.h"
#include "platform/WavePlayer_linux.h"

#include <chrono>
#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: cue_start NAME\n");
        return 2;
    }
    using Clock = std::chrono::steady_clock;
    const auto ns = [](Clock::time_point t) {
        return static_cast<long long>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count());
    };
    waveplayer::prepare();
    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
        const auto start = Clock::now();
        const int result = Module1::PlaySoundA(argv[1], 0, 0);
        const auto end = Clock::now();
        std::printf("result=%d start_ns=%lld end_ns=%lld\n", result, ns(start), ns(end));
        std::fflush(stdout);
    }
    return 0;
}
