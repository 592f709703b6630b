#pragma once

#include "dice/TextNumber.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <span>

/// The operating-system and run-time operations that the selection and the roll call.
class Services
{
public:
    virtual ~Services() = default;

    /// Plays the named wave file and returns when it has ended; false when it could not be played.
    virtual bool playSoundCue(const QString &name) = 0;
    /// Holds the thread still for the given time; no event is processed meanwhile.
    virtual void pause(std::uint32_t milliseconds) = 0;
    /// Processes every pending event of the program, running each handler to its end.
    virtual void pumpEvents() = 0;
    /// Folds a reading of the clock into the random source's state.
    virtual void reseed() = 0;
    /// The next uniform random value r, 0 <= r < 1.
    virtual double draw() = 0;
    /// Fills the slots of `draws` in order, each with a reseed followed by a draw: the same as
    /// calling reseed() and draw() once per slot, in one call, because a frame may need a
    /// million of them.
    virtual void reseededDraws(std::span<double> draws) = 0;
    /// A non-negative integer as decimal digits.
    virtual QString integerToText(std::int16_t value) const = 0;
    /// Reads a text as a double-precision number.
    virtual TextNumber textToNumber(QStringView text) const = 0;
    /// Writes a total as text.
    virtual QString numberToText(double value) const = 0;
};
