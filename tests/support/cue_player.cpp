// Plays one sound through Module1, as a roll does, and reports what the call returned and how
// long it took: "result=<0|1> ms=<elapsed>". Runs in its own process so that each case starts
// with the audio subsystem and its environment fresh.
#include "platform/Module1.h"

#include <chrono>
#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stdout, "usage: cue_player NAME\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const int result = Module1::PlaySoundA(argv[1], 0, 0);
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    std::fprintf(stdout, "result=%d ms=%lld\n", result, static_cast<long long>(elapsed.count()));
    return 0;
}
