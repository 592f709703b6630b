#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

/// Records what the default sink of the sound server plays, from its monitor, as 32-bit float
/// at a chosen rate and channel count (the server converts), and notes when each block arrived,
/// so that a frame of the recording can be given the time at which the sink played it.
class MonitorRecorder
{
public:
    using Clock = std::chrono::steady_clock;

    MonitorRecorder(int rate, int channels);
    ~MonitorRecorder();
    MonitorRecorder(const MonitorRecorder &) = delete;
    MonitorRecorder &operator=(const MonitorRecorder &) = delete;

    /// Connects to the server named by the environment and starts recording; false with `error`
    /// set when the monitor cannot be recorded.
    bool start(QString *error);
    /// Stops recording; what was recorded stays.
    void stop();

    int rate() const { return m_rate; }
    int channels() const { return m_channels; }
    /// The interleaved samples recorded so far.
    std::vector<float> samples() const;
    /// Frames recorded so far.
    std::int64_t frames() const;
    /// When the sink played `frame`: the earliest time that every later block's arrival allows.
    /// The reading of one block adds its own small delay, so this errs late by at most that.
    Clock::time_point timeOf(std::int64_t frame) const;
    /// The last frame played at or before `time` (0 when none was).
    std::int64_t frameAt(Clock::time_point time) const;

private:
    struct Block
    {
        std::int64_t endFrame;
        Clock::time_point arrived;
    };
    void run();

    const int m_rate;
    const int m_channels;
    struct Stream;
    std::unique_ptr<Stream> m_stream;
    std::thread m_thread;
    std::atomic<bool> m_stopping {false};
    mutable std::mutex m_mutex;
    std::vector<float> m_samples;
    std::vector<Block> m_blocks;
};
