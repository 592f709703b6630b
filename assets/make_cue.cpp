// Writes the sound cue: half a second of dice rattling in a cup and landing, 16-bit PCM mono at
// 44.1 kHz. Every sample comes from a fixed seed, so the file is the same on every build.
//
//   make_cue OUTPUT.WAV

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr int rate = 44100;
constexpr double length = 0.5; // seconds

// One knock of a die: a short burst of noise through a resonator, dying away quickly. Harder,
// smaller dice ring higher.
void addKnock(
    std::vector<double> &sound, std::mt19937 &random, double start, double loudness, double pitch)
{
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    const double radius = 0.995;
    const double angle = 2 * std::numbers::pi * pitch / rate;
    const double a1 = 2 * radius * std::cos(angle);
    const double a2 = -radius * radius;
    double y1 = 0;
    double y2 = 0;
    const auto first = std::size_t(start * rate);
    const std::size_t duration = rate / 25; // 40 ms
    for (std::size_t i = 0; i < duration && first + i < sound.size(); ++i) {
        const double envelope = std::exp(-double(i) / (rate * 0.004));
        const double excitation = noise(random) * envelope;
        const double y = excitation + a1 * y1 + a2 * y2;
        y2 = y1;
        y1 = y;
        sound[first + i] += loudness * (0.6 * y * (1 - radius) * 8 + 0.4 * excitation);
    }
}

void put16(std::FILE *file, std::uint16_t v)
{
    const unsigned char bytes[2]
        = {static_cast<unsigned char>(v & 0xFF), static_cast<unsigned char>(v >> 8)};
    std::fwrite(bytes, 1, 2, file);
}

void put32(std::FILE *file, std::uint32_t v)
{
    put16(file, std::uint16_t(v & 0xFFFF));
    put16(file, std::uint16_t(v >> 16));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_cue OUTPUT.WAV\n");
        return 2;
    }
    std::mt19937 random(20261222);
    std::vector<double> sound(std::size_t(rate * length), 0.0);

    // The rattle: many light knocks, thinning out; then the dice land with a few firm ones.
    std::uniform_real_distribution<double> jitter(0.0, 1.0);
    for (int i = 0; i < 22; ++i) {
        const double at = 0.30 * std::pow(jitter(random), 1.3);
        addKnock(sound, random, at, 0.25 + 0.25 * jitter(random), 1800 + 2200 * jitter(random));
    }
    addKnock(sound, random, 0.33, 0.9, 1100);
    addKnock(sound, random, 0.37, 0.7, 1400);
    addKnock(sound, random, 0.40, 0.45, 1250);
    addKnock(sound, random, 0.425, 0.25, 1300);

    double peak = 0;
    for (double s : sound)
        peak = std::max(peak, std::fabs(s));
    const double gain = peak > 0 ? 0.8 / peak : 0; // leave headroom
    // Fade the last 20 ms so the cue ends without a click.
    const std::size_t fade = rate / 50;
    for (std::size_t i = 0; i < fade; ++i)
        sound[sound.size() - 1 - i] *= double(i) / fade;

    std::FILE *file = std::fopen(argv[1], "wb");
    if (!file) {
        std::perror(argv[1]);
        return 1;
    }
    const auto dataBytes = std::uint32_t(sound.size() * 2);
    std::fwrite("RIFF", 1, 4, file);
    put32(file, 36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, file);
    put32(file, 16);
    put16(file, 1); // PCM
    put16(file, 1); // mono
    put32(file, rate);
    put32(file, rate * 2);
    put16(file, 2);
    put16(file, 16);
    std::fwrite("data", 1, 4, file);
    put32(file, dataBytes);
    for (double s : sound)
        put16(file, std::uint16_t(std::int16_t(std::lround(s * gain * 32767))));
    return std::fclose(file) == 0 ? 0 : 1;
}
