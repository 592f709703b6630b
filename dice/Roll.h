#pragma once

#include <QString>

#include <cmath>
#include <cstdint>
#include <optional>

class Controls;
class Services;

/// One press of "Roll": the sound cue, then ten throws of all the dice, each total shown for a
/// tenth of a second; the tenth total is the result.
class Roll
{
public:
    /// The wave file played at every throw, looked up by name.
    static constexpr char16_t soundCue[] = u"HAR233.WAV";
    /// Throws per roll.
    static constexpr int frames = 10;
    /// How long each frame's total stands before the next throw, in milliseconds.
    static constexpr std::uint32_t pauseMs = 100;
    /// The most dice one frame throws; a larger count is refused, not truncated.
    static constexpr std::int64_t maxDice = 1'000'000;
    /// How many random values the roll asks the services for at once: a frame of a million dice
    /// needs no buffer of a million.
    static constexpr std::int64_t drawsPerBatch = 512;

    Roll(Controls &controls, Services &services);

    /// Runs one complete roll. Events are processed between frames, so this may be re-entered
    /// by another press of "Roll", and the window may be closed meanwhile. True when the roll
    /// threw all its frames; false when it stopped early, for a close or a failure.
    bool run();

    /// The value of one die: floor(sides x r) + 1.
    static double dieValue(double sides, double r)
    {
        const double product = sides * r;
        // The usual die without the general floor, a call that shows in a frame of many dice: the
        // floor of a number from 0 to 2^62 is its truncation, exact in a 64-bit integer.
        if (product >= 0 && product < 0x1p62)
            return double(std::int64_t(product)) + 1;
        return std::floor(product) + 1;
    }

private:
    void removePrefix();
    std::optional<double> throwFrame();
    std::optional<std::int64_t> readCount();
    std::optional<double> readNumber(const QString &what, const QString &text);

    Controls &m_controls;
    Services &m_services;
};
