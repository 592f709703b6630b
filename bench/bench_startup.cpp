// Start-up: the time from exec to the first paint of the window, and the resident memory then,
// of the program against a bare Qt Widgets window, run interleaved under the current display.
//
//   bench_startup PROGRAM BARE_WINDOW PROBE.so [RUNS]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

struct Sample
{
    double ms = 0;
    double kib = 0;
};

bool runOnce(const std::string &program, const std::string &probe, Sample &sample)
{
    char reportPath[] = "/tmp/bench_startup_XXXXXX";
    const int fd = mkstemp(reportPath);
    if (fd < 0)
        return false;
    close(fd);

    std::vector<std::string> env;
    for (char **e = environ; *e; ++e)
        env.emplace_back(*e);
    env.push_back("LD_PRELOAD=" + probe);
    env.push_back(std::string("BENCH_REPORT=") + reportPath);
    env.push_back("QT_LOGGING_RULES=*.debug=false");
    env.push_back(""); // BENCH_T0_NS, filled in last
    std::vector<char *> envp;

    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    env.back() = "BENCH_T0_NS=" + std::to_string(now.tv_sec * 1'000'000'000LL + now.tv_nsec);
    for (std::string &s : env)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    char *argv[] = {const_cast<char *>(program.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);

    std::ifstream report(reportPath);
    const bool ok = static_cast<bool>(report >> sample.ms >> sample.kib);
    unlink(reportPath);
    return ok;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_startup PROGRAM BARE_WINDOW PROBE.so [RUNS]\n");
        return 2;
    }
    const int runs = argc > 4 ? std::atoi(argv[4]) : 21;
    std::vector<double> programMs, programKib, bareMs, bareKib;
    // One warm-up of each fills the page cache, then the two alternate.
    Sample sample;
    runOnce(argv[1], argv[3], sample);
    runOnce(argv[2], argv[3], sample);
    for (int i = 0; i < runs; ++i) {
        if (!runOnce(argv[1], argv[3], sample)) {
            std::fprintf(stderr, "bench_startup: %s reported no first paint\n", argv[1]);
            return 1;
        }
        programMs.push_back(sample.ms);
        programKib.push_back(sample.kib);
        if (!runOnce(argv[2], argv[3], sample)) {
            std::fprintf(stderr, "bench_startup: %s reported no first paint\n", argv[2]);
            return 1;
        }
        bareMs.push_back(sample.ms);
        bareKib.push_back(sample.kib);
    }
    const double ms = median(programMs), bare = median(bareMs);
    const double kib = median(programKib), bareK = median(bareKib);
    std::printf("startup time: %.1f ms (%.3f x the bare window's %.1f ms, goal 1.15 x; median of "
                "%d)\n",
        ms, ms / bare, bare, runs);
    std::printf("startup memory: %.1f MiB (%.3f x the bare window's %.1f MiB, goal 1.25 x; median "
                "of %d)\n",
        kib / 1024, kib / bareK, bareK / 1024, runs);
    return 0;
}
