#pragma once

#include "dice/Services.h"
#include "platform/RandomSource.h"

#include <ctime>

/// The services of the running program: Module1 for the cue and the pause, Qt's event loop for
/// the pump, and the generator, clock and conversions of this platform.
class RuntimeServices : public Services
{
public:
    /// A reading of the clock that reseeds the random source.
    using Clock = std::uint64_t (*)();

    /// The time of day in seconds, the clock the program reseeds from. The reseed runs before
    /// every die, up to a million times a frame, so it reads the cheapest clock there is; what
    /// keeps the dice random is the state the reading is folded into, not the reading.
    static std::uint64_t timeOfDay() { return std::uint64_t(std::time(nullptr)); }

    /// Services whose random source is seeded from the operating system.
    RuntimeServices();
    /// Services whose random source starts from `state` and is reseeded from `clock`, so that
    /// every draw can be known in advance.
    RuntimeServices(const RandomSource::State &state, Clock clock);

    bool playSoundCue(const QString &name) override;
    void pause(std::uint32_t milliseconds) override;
    void pumpEvents() override;
    // Final: reseededDraws inlines these two, so an override of either would be bypassed.
    void reseed() final;
    double draw() final;
    void reseededDraws(std::span<double> draws) final;
    QString integerToText(std::int16_t value) const override;
    TextNumber textToNumber(QStringView text) const override;
    QString numberToText(double value) const override;

private:
    RandomSource m_random;
    Clock m_clock = &timeOfDay;
};
