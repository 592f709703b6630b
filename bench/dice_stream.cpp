// The program's random stream, drawn through the program's own services exactly as a roll draws
// it (a reseed from the clock before every value), written to stdout for outside tests of
// randomness such as dieharder:
//
//   dice_stream [--clock real|frozen|stepping] [--faces F] [--count N] [--seed S]
//
// Without --faces every draw r becomes one raw 32-bit word, floor(r x 2^32), in the machine's
// byte order (as dieharder's raw input reads it): the top 32 of its 53 random bits, which is also
// the value of a die of 2^32 faces less one. With --faces F every draw becomes the die value
// floor(F x r) + 1, one per line. --count stops after N values; otherwise the stream runs until
// its reader goes away.
//
// --clock real (the default) reads the clock the program reads; frozen reads one fixed value
// all along; stepping reads a value that moves on by one at every reseed. The generator starts
// from the operating system's entropy, as the program does; the seed and the first clock reading
// go to stderr, and --seed with those 80 hex digits replays a frozen or stepping stream.

#include "dice/Roll.h"
#include "platform/RandomSource.h"
#include "platform/RuntimeServices.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <random>
#include <span>
#include <string_view>

namespace {

enum class ClockKind { Real, Frozen, Stepping };

struct Options
{
    ClockKind clock = ClockKind::Real;
    double faces = 0; // 0: raw words
    std::uint64_t count = std::numeric_limits<std::uint64_t>::max();
    std::optional<std::array<std::uint64_t, 5>> seed; // the state, then the first clock reading
};

[[noreturn]] void usage()
{
    std::fputs(
        "usage: dice_stream [--clock real|frozen|stepping] [--faces F] [--count N]\n", stderr);
    std::exit(2);
}

Options parse(int argc, char **argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (i + 1 >= argc)
            usage();
        const char *value = argv[++i];
        char *end = nullptr;
        if (arg == "--clock") {
            const std::string_view kind = value;
            if (kind == "real")
                options.clock = ClockKind::Real;
            else if (kind == "frozen")
                options.clock = ClockKind::Frozen;
            else if (kind == "stepping")
                options.clock = ClockKind::Stepping;
            else
                usage();
        } else if (arg == "--faces") {
            options.faces = std::strtod(value, &end);
            if (*end != '\0' || !(options.faces > 0))
                usage();
        } else if (arg == "--count") {
            errno = 0;
            options.count = std::strtoull(value, &end, 10);
            if (*end != '\0' || errno != 0)
                usage();
        } else if (arg == "--seed") {
            const std::string_view hex = value;
            std::array<std::uint64_t, 5> words {};
            if (hex.size() != 80)
                usage();
            for (std::size_t w = 0; w < words.size(); ++w) {
                const char *first = hex.data() + 16 * w;
                if (std::from_chars(first, first + 16, words[w], 16).ptr != first + 16)
                    usage();
            }
            options.seed = words;
        } else {
            usage();
        }
    }
    return options;
}

// A clock reading for the frozen and the stepping stream: a plain function, as the services
// take one.
std::uint64_t g_reading = 0;
std::uint64_t frozenClock()
{
    return g_reading;
}
std::uint64_t steppingClock()
{
    return g_reading++;
}

RandomSource::State entropy()
{
    std::random_device device; // getrandom(2), as the program seeds itself
    RandomSource::State state {};
    for (std::uint64_t &word : state)
        word = (std::uint64_t(device()) << 32) | device();
    return state;
}

// The program's own services, drawn from as a roll draws: in frames of the most dice a frame
// throws, the first die with a reseed and a draw of its own, the others in the roll's batches.
class Stream
{
public:
    Stream(ClockKind kind, const RandomSource::State &state)
        : m_services(state,
            kind == ClockKind::Real         ? &RuntimeServices::timeOfDay
                : kind == ClockKind::Frozen ? &frozenClock
                                            : &steppingClock)
    { }

    /// The next draw of the stream.
    double next()
    {
        if (m_used == m_filled)
            refill();
        return m_batch[m_used++];
    }

private:
    void refill()
    {
        m_used = 0;
        if (m_inFrame == 0) {
            m_services.reseed();
            m_batch[0] = m_services.draw();
            m_filled = 1;
            m_inFrame = Roll::maxDice - 1;
            return;
        }
        m_filled = std::size_t(std::min(m_inFrame, Roll::drawsPerBatch));
        m_services.reseededDraws(std::span(m_batch).first(m_filled));
        m_inFrame -= std::int64_t(m_filled);
    }

    RuntimeServices m_services;
    std::array<double, Roll::drawsPerBatch> m_batch {};
    std::size_t m_used = 0;
    std::size_t m_filled = 0;
    std::int64_t m_inFrame = 0; // draws left in the current frame
};

} // namespace

int main(int argc, char **argv)
{
    const Options options = parse(argc, argv);
    RandomSource::State state = entropy();
    g_reading = RuntimeServices::timeOfDay();
    if (options.seed) {
        std::copy_n(options.seed->begin(), 4, state.begin());
        g_reading = (*options.seed)[4];
    }
    std::fprintf(stderr, "dice_stream: --seed ");
    for (const std::uint64_t word : state)
        std::fprintf(stderr, "%016" PRIx64, word);
    std::fprintf(stderr, "%016" PRIx64 "\n", g_reading);
    Stream stream(options.clock, state);

    constexpr std::size_t chunk = 4096;
    std::array<double, chunk> draws {};
    std::array<std::uint32_t, chunk> words {};
    for (std::uint64_t left = options.count; left > 0;) {
        const std::size_t n = left < chunk ? std::size_t(left) : chunk;
        left -= n;
        for (std::size_t i = 0; i < n; ++i)
            draws[i] = stream.next();
        if (options.faces > 0) {
            for (std::size_t i = 0; i < n; ++i) {
                if (std::printf("%.17g\n", Roll::dieValue(options.faces, draws[i])) < 0)
                    return 1;
            }
            continue;
        }
        for (std::size_t i = 0; i < n; ++i) {
            // r has 53 bits after the point: the product is exact and below 2^32.
            words[i] = std::uint32_t(draws[i] * 0x1p32);
        }
        if (std::fwrite(words.data(), sizeof words[0], n, stdout) != n)
            return 0; // the reader has gone: the stream ends
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
