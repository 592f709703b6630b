#include "platform/RuntimeServices.h"

#include "platform/Conversions.h"
#include "platform/Module1.h"
#include "platform/SendDrawn.h"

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
    // The pump has just drawn the frame, and the roll now holds the thread still until the
    // next one: sent only when the event loop next waits, the frame would reach the compositor
    // a pause late, beside the next one.
    windowsystem::sendDrawn();
}

RuntimeServices::RuntimeServices() = default;

RuntimeServices::RuntimeServices(const RandomSource::State &state, Clock clock)
    : m_random(state)
    , m_clock(clock)
{ }

void RuntimeServices::reseed()
{
    m_random.reseed(m_clock());
}

double RuntimeServices::draw()
{
    return m_random.draw();
}

void RuntimeServices::reseededDraws(std::span<double> draws)
{
    // The program's own clock is named here, where the compiler can inline it: otherwise every
    // die makes two calls, through the pointer and into the clock, which weigh as much as the
    // die's own work.
    if (m_clock == &timeOfDay)
        m_random.reseededDraws(draws, [] { return timeOfDay(); });
    else
        m_random.reseededDraws(draws, m_clock);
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
