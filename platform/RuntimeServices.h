#pragma once

#include "dice/Services.h"
#include "platform/RandomSource.h"

/// The services of the running program: Module1 for the cue and the pause, Qt's event loop for
/// the pump, and the generator, clock and conversions of this platform.
class RuntimeServices : public Services
{
public:
    bool playSoundCue(const QString &name) override;
    void pause(std::uint32_t milliseconds) override;
    void pumpEvents() override;
    // Final: throwDice inlines these two, so an override of either would be bypassed.
    void reseed() final;
    double draw() final;
    double throwDice(double total, std::int64_t count, double sides) final;
    QString integerToText(std::int16_t value) const override;
    TextNumber textToNumber(QStringView text) const override;
    QString numberToText(double value) const override;

private:
    RandomSource m_random;
};
