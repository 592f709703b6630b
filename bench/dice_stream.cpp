// The program's random stream, drawn exactly as a roll draws it (a reseed from the clock before
// every value), written to stdout for outside tests of randomness such as dieharder:
//
//   dice_stream [--clock real|frozen|stepping] [--faces F] [--count N]
//
// Without --faces every draw r becomes one raw 32-bit word, floor(r x 2^32), in the machine's
// byte order (as dieharder's raw input reads it):
// the top 32 of its 53 random bits, which is also the value of a die of 2^32 faces less one.
// With --faces F every draw becomes the die value floor(F x r) + 1, one per line. --count stops
// after N values; otherwise the stream runs until its reader goes away.
//
// --clock real (the default) reads the clock the program reads; frozen reads one fixed value
// all along; stepping reads a value that moves on by one at every reseed.

#include "dice/Roll.h"
#include "platform/RandomSource.h"

#include <array>
#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <span>
#include <string_view>

namespace {

enum class ClockKind { Real, Frozen, Stepping };

struct Options
{
    ClockKind clock = ClockKind::Real;
    double faces = 0; // 0: raw words
    std::uint64_t count = std::numeric_limits<std::uint64_t>::max();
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
        } else {
            usage();
        }
    }
    return options;
}

// The stream source: a reseed from the clock, then a draw, for each value.
class Stream
{
public:
    explicit Stream(ClockKind clock)
        : m_kind(clock)
        , m_reading(std::uint64_t(std::time(nullptr)))
    { }

    void fill(std::span<double> draws)
    {
        for (double &r : draws) {
            m_random.reseed(reading());
            r = m_random.draw();
        }
    }

private:
    std::uint64_t reading()
    {
        switch (m_kind) {
        case ClockKind::Real:
            return std::uint64_t(std::time(nullptr));
        case ClockKind::Frozen:
            return m_reading;
        case ClockKind::Stepping:
            return m_reading++;
        }
        return 0;
    }

    ClockKind m_kind;
    std::uint64_t m_reading;
    RandomSource m_random;
};

} // namespace

int main(int argc, char **argv)
{
    const Options options = parse(argc, argv);
    Stream stream(options.clock);

    constexpr std::size_t chunk = 4096;
    std::array<double, chunk> draws {};
    std::array<std::uint32_t, chunk> words {};
    for (std::uint64_t left = options.count; left > 0;) {
        const std::size_t n = left < chunk ? std::size_t(left) : chunk;
        left -= n;
        stream.fill(std::span(draws).first(n));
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
