#include "platform/RuntimeServices.h"

#include "dice/Roll.h"
#include "platform/Conversions.h"
#include "platform/Module1.h"
#include "platform/Os.h"

#include <QCoreApplication>

bool RuntimeServices::playSoundCue(const QString &name)
{
    return Module1::PlaySoundA(name.toLocal8Bit().constData(), 0, 0) != 0;
}

void RuntimeServices::pause(std::uint32_t milliseconds)
{
    Module1::Sleep(milliseconds);
}

void RuntimeServices::pumpEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

namespace {
// The reseed runs before every die, up to a million times a frame, so it reads the cheapest
// clock there is: the seconds of the time of day. What keeps the dice random is the state the
// reading is folded into, not the reading.
std::uint64_t clockReading()
{
    return std::uint64_t(os::wallClockSeconds());
}
} // namespace

void RuntimeServices::reseed()
{
    m_random.reseed(clockReading());
}

double RuntimeServices::draw()
{
    return m_random.draw();
}

double RuntimeServices::throwDice(double total, std::int64_t count, double sides)
{
    // Services::throwDice with the reseed and the draw inlined.
    for (std::int64_t die = 0; die < count; ++die) {
        m_random.reseed(clockReading());
        total += Roll::dieValue(sides, m_random.draw());
    }
    return total;
}

QString RuntimeServices::integerToText(std::int16_t value) const
{
    return conversions::integerToText(value);
}

TextNumber RuntimeServices::textToNumber(QStringView text) const
{
    return conversions::textToNumber(text);
}

QString RuntimeServices::numberToText(double value) const
{
    return conversions::numberToText(value);
}
