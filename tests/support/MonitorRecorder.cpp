#include "support/MonitorRecorder.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>

struct MonitorRecorder::Stream
{
    pa_simple *simple = nullptr;
    ~Stream()
    {
        if (simple)
            pa_simple_free(simple);
    }
};

namespace {
// Blocks of 10 ms: no smaller than the sound cue's own, so recording does not make the server
// run in smaller steps than it would for the program alone.
constexpr int blocksPerSecond = 100;
} // namespace

MonitorRecorder::MonitorRecorder(int rate, int channels)
    : m_rate(rate)
    , m_channels(channels)
{ }

MonitorRecorder::~MonitorRecorder()
{
    stop();
}

bool MonitorRecorder::start(QString *error)
{
    pa_sample_spec spec {};
    spec.format = PA_SAMPLE_FLOAT32LE;
    spec.rate = std::uint32_t(m_rate);
    spec.channels = std::uint8_t(m_channels);
    pa_buffer_attr attributes {};
    attributes.maxlength = std::uint32_t(-1);
    attributes.fragsize = std::uint32_t(m_rate / blocksPerSecond * m_channels * sizeof(float));
    attributes.tlength = attributes.prebuf = attributes.minreq = std::uint32_t(-1);
    int code = 0;
    auto stream = std::make_unique<Stream>();
    stream->simple = pa_simple_new(nullptr, "dice sound test", PA_STREAM_RECORD,
        "@DEFAULT_MONITOR@", "monitor", &spec, nullptr, &attributes, &code);
    if (!stream->simple) {
        if (error)
            *error = QString::fromUtf8(pa_strerror(code));
        return false;
    }
    m_stream = std::move(stream);
    m_thread = std::thread([this] { run(); });
    return true;
}

void MonitorRecorder::stop()
{
    m_stopping = true;
    if (m_thread.joinable())
        m_thread.join();
    m_stream.reset();
}

void MonitorRecorder::run()
{
    std::vector<float> block(std::size_t(m_rate / blocksPerSecond * m_channels));
    std::int64_t frames = 0;
    while (!m_stopping) {
        int code = 0;
        if (pa_simple_read(m_stream->simple, block.data(), block.size() * sizeof(float), &code) < 0)
            return; // the server went away: the recording ends with what came before
        // What the server says the block waited since the sink played its last frame.
        const pa_usec_t latency = pa_simple_get_latency(m_stream->simple, &code);
        const Clock::time_point arrived
            = Clock::now() - std::chrono::microseconds(latency == pa_usec_t(-1) ? 0 : latency);
        frames += std::int64_t(block.size()) / m_channels;
        const std::lock_guard lock(m_mutex);
        m_samples.insert(m_samples.end(), block.begin(), block.end());
        m_blocks.push_back({frames, arrived});
    }
}

std::vector<float> MonitorRecorder::samples() const
{
    const std::lock_guard lock(m_mutex);
    return m_samples;
}

std::int64_t MonitorRecorder::frames() const
{
    const std::lock_guard lock(m_mutex);
    return m_blocks.empty() ? 0 : m_blocks.back().endFrame;
}

MonitorRecorder::Clock::time_point MonitorRecorder::timeOf(std::int64_t frame) const
{
    const std::lock_guard lock(m_mutex);
    auto block = std::lower_bound(m_blocks.begin(), m_blocks.end(), frame,
        [](const Block &b, std::int64_t f) { return b.endFrame < f; });
    if (block == m_blocks.end())
        return Clock::time_point::max();
    // A block arrives some time after its last frame was played, never before: each later
    // block bounds the time of `frame` from above. The stream may have paused (a suspended
    // sink) between blocks, so only the next second's blocks count.
    Clock::time_point best = Clock::time_point::max();
    for (; block != m_blocks.end() && block->endFrame - frame < m_rate; ++block) {
        const auto ahead = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(double(block->endFrame - frame) / m_rate));
        best = std::min(best, block->arrived - ahead);
    }
    return best;
}

std::int64_t MonitorRecorder::frameAt(Clock::time_point time) const
{
    std::int64_t low = 0;
    std::int64_t high = frames();
    while (low < high) {
        const std::int64_t middle = (low + high + 1) / 2;
        if (timeOf(middle) <= time)
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}
