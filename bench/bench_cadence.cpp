// The cadence of a roll of 1 d6 with the real pause and event pump (the cue left out): each
// frame's interval against the ideal pause, and the roll's length against its frames' pauses.

#include "bench/Goals.h"
#include "bench/support/Statistics.h"
#include "dice/Roll.h"
#include "support/FakeControls.h"
#include "support/QuietServices.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Takes a time stamp whenever the roll writes a result, by overriding the control's setter. main
// runs five rolls, each with its own controls, pools the gaps between neighbouring stamps over the
// rolls, and prints medians beside the goals.
class TimedControls : public FakeControls
{
public:
    using FakeControls::FakeControls;
    std::vector<Clock::time_point> shown;
    void setResultText(const QString &text) override
    {
        // Stamped before the base class runs, so its work for this frame counts towards the next
        // interval.
        shown.push_back(Clock::now());
        FakeControls::setResultText(text);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    constexpr int rolls = 5;
    std::vector<double> overshoots;
    std::vector<double> lengths;
    for (int i = 0; i < rolls; ++i) {
        // New controls for each roll, or the gap between two rolls would be counted as a pause.
        QStringList log;
        TimedControls controls(log);
        QuietServices services; // the cue left out
        Roll roll(controls, services);
        const Clock::time_point start = Clock::now();
        roll.run();
        const Clock::time_point end = Clock::now();
        lengths.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        // Starts at 1 because an interval needs two stamps: ten stamps give nine intervals, one or
        // none gives nothing.
        for (std::size_t frame = 1; frame < controls.shown.size(); ++frame) {
            const double interval = std::chrono::duration<double, std::milli>(
                controls.shown[frame] - controls.shown[frame - 1])
                                        .count();
            // Signed, so an early frame counts below zero.
            overshoots.push_back(interval - Roll::pauseMs);
        }
    }
    const double overshoot = statistics::median(overshoots);
    const double length = statistics::median(lengths);
    // Ten frames of 100 ms make 1000 ms, and the goal printed below 1002 ms.
    const double idealRollMs = double(Roll::frames * Roll::pauseMs);
    std::printf("cadence overshoot: %.3f ms per pause (%.4f x the ideal %u ms, goal %.2f ms)\n",
        overshoot, (Roll::pauseMs + overshoot) / Roll::pauseMs, unsigned(Roll::pauseMs),
        goals::pauseOvershootMs);
    std::printf("cadence roll: %.1f ms (%.4f x the ideal %.0f ms, goal %.0f ms)\n", length,
        length / idealRollMs, idealRollMs, idealRollMs + goals::rollOverrunMs);
    // A missed goal shows only in the printed figures, not in the exit status.
    return 0;
}
