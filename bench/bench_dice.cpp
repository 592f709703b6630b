// One frame of a million dice with the real reseed, draw and conversion, against the bare
// generator loop in the same run. Prints ns per die and the ratio to the bare loop.

#include "bench/Goals.h"
#include "dice/Roll.h"
#include "platform/RandomSource.h"
#include "support/FakeControls.h"
#include "support/QuietServices.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr std::int64_t dicePerFrame = 1'000'000;

void bareLoop(benchmark::State &state)
{
    RandomSource source;
    const double sides = double(state.range(0));
    for (auto _ : state) {
        double total = 0;
        for (std::int64_t die = 0; die < dicePerFrame; ++die)
            total += std::floor(sides * source.draw()) + 1;
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * dicePerFrame);
}

void rollFrames(benchmark::State &state)
{
    QStringList log;
    FakeControls controls(log);
    // The cue, the pause and the pump taken out: what is left of a roll is the dice.
    QuietServices services;
    services.pauseMs = 0;
    services.pumpsEvents = false;
    controls.count = QString::number(dicePerFrame);
    controls.sides = QString::number(state.range(0));
    Roll roll(controls, services);
    for (auto _ : state) {
        roll.run(); // ten frames
        log.clear();
    }
    state.SetItemsProcessed(state.iterations() * dicePerFrame * Roll::frames);
    if (!controls.failures.isEmpty())
        state.SkipWithError("the roll failed");
}

// Keeps ns per die of every run so that the ratios can be printed at the end.
class Reporter : public benchmark::ConsoleReporter
{
public:
    Reporter()
        : ConsoleReporter(OO_Tabular)
    { }

    std::map<std::string, double> nsPerDie;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")
                continue;
            const double dice = run.benchmark_name().find("rollFrames") != std::string::npos
                ? double(dicePerFrame * Roll::frames)
                : double(dicePerFrame);
            std::string name = run.run_name.str();
            name = name.substr(0, name.find("/repeats:"));
            nsPerDie[name] = run.real_accumulated_time / double(run.iterations) / dice * 1e9;
        }
    }
};

} // namespace

// Medians of several repetitions: a shared machine's noise moves single runs by half.
BENCHMARK(bareLoop)
    ->Arg(6)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);
BENCHMARK(rollFrames)
    ->Arg(6)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char *sides : {"6", "100"}) {
        const double bare = reporter.nsPerDie[std::string("bareLoop/") + sides];
        const double real = reporter.nsPerDie[std::string("rollFrames/") + sides];
        if (bare <= 0 || real <= 0)
            continue;
        std::printf("dice d%s: %.2f ns per die (%.2f x the bare loop's %.2f ns, goal %.1f x and "
                    "%.0f ns)\n",
            sides, real, real / bare, bare, goals::diceRatio, goals::diceNsPerDie);
    }
    benchmark::Shutdown();
    return 0;
}
