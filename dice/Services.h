#pragma once

#include "dice/TextNumber.h"

#include <QString>
#include <QStringView>

#include <cstdint>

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
    /// Adds `count` dice of `sides` faces to `total`, one after the other, each thrown with a
    /// reseed and a draw of its own, and returns the new total. The roll's inner loop: services
    /// whose reseed and draw are cheap override it to save two calls through this interface per
    /// die, and must keep its order of calls.
    virtual double throwDice(double total, std::int64_t count, double sides);
    /// A non-negative integer as decimal digits.
    virtual QString integerToText(std::int16_t value) const = 0;
    /// Reads a text as a double-precision number.
    virtual TextNumber textToNumber(QStringView text) const = 0;
    /// Writes a total as text.
    virtual QString numberToText(double value) const = 0;
};
