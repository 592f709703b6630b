#include "RuntimeServices.h"

#include "Conversions.h"
#include "Module1.h"

#include <QCoreApplication>

#include <ctime>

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

void RuntimeServices::reseed()
{
    // The reseed runs before every die, up to a million times a frame, so it reads the cheapest
    // clock there is: the seconds of the time of day. What keeps the dice random is the state the
    // reading is folded into, not the reading.
    m_random.reseed(std::uint64_t(std::time(nullptr)));
}

double RuntimeServices::draw()
{
    return m_random.draw();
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
