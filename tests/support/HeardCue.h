#pragma once

#include "support/CueAnalysis.h"
#include "support/MonitorRecorder.h"

#include <chrono>
#include <optional>

inline double msBetween(
    MonitorRecorder::Clock::time_point from, MonitorRecorder::Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

/// What the sink played during one call of the cue, from `start` to `end`, against the file.
struct Heard
{
    Match match;
    double referenceMs = 0; // from the file's first audible sample to its last
    double heardMs = 0; // the same in the recording
    double firstSampleMs = 0; // from the call to the file's first frame at the sink
    double playedOutMs = 0; // from the call to the file's last frame at the sink
    std::optional<double> tailHeard; // how much of a loud last 5 ms was heard, 1 for all of it
};

inline Heard hear(const Sound &file, const MonitorRecorder &recorder,
    MonitorRecorder::Clock::time_point start, MonitorRecorder::Clock::time_point end)
{
    Sound recording {recorder.rate(), recorder.channels(), recorder.samples()};
    const std::int64_t from = recorder.frameAt(start);
    const std::int64_t to = recorder.frameAt(end + std::chrono::milliseconds(150));
    const Extent inFile = audibleExtent(file, 0, file.frames());
    const Extent heard = audibleExtent(recording, from, to);
    Heard result;
    result.referenceMs = double(inFile.last - inFile.first) * 1000 / file.rate;
    if (heard.empty() || inFile.empty())
        return result;
    result.heardMs = double(heard.last - heard.first) * 1000 / recording.rate;
    // The file's first audible frame lands on the recording's, give or take 20 ms.
    const std::int64_t guess = heard.first - inFile.first;
    const std::int64_t slack = recording.rate / 50;
    result.match = bestMatch(file, recording, guess - slack, guess + slack);
    if (result.match.at >= 0) {
        // The file's last 5 ms against the recording's, each as a share of the whole, so
        // that gain and a mix of channels do not count.
        const auto loudness = [](const Sound &sound, std::int64_t first, std::int64_t frames) {
            double sum = 0;
            for (std::int64_t i = first * sound.channels; i < (first + frames) * sound.channels;
                 ++i)
                sum += std::fabs(sound.samples[std::size_t(i)]);
            return sum;
        };
        const std::int64_t tail = file.rate / 200;
        const double fileTail = loudness(file, file.frames() - tail, tail);
        const double fileAll = loudness(file, 0, file.frames());
        const double heardTail = loudness(recording, result.match.at + file.frames() - tail, tail);
        const double heardAll = loudness(recording, result.match.at, file.frames());
        if (fileTail > 0.01 * fileAll * double(tail) / double(file.frames()) && heardAll > 0)
            result.tailHeard = (heardTail / heardAll) / (fileTail / fileAll);
        result.firstSampleMs = msBetween(start, recorder.timeOf(result.match.at));
        result.playedOutMs = msBetween(start, recorder.timeOf(result.match.at + file.frames() - 1));
    }
    return result;
}
