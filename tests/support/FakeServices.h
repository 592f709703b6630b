#pragma once

#include "dice/Services.h"
#include "platform/Conversions.h"

#include <QList>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <optional>

/// Services that hand out scripted draws and record every call in order. The conversions are
/// the real ones, so a roll's totals are exactly what the program would show.
class FakeServices : public Services
{
public:
    explicit FakeServices(QStringList &log)
        : m_log(log)
    { }

    /// The values draw() returns, first to last; running out fails the test binary loudly.
    QList<double> draws;
    /// When set, every draw returns this and the script is not consumed.
    std::optional<double> constantDraw;
    /// Runs inside pumpEvents(), as the player's events would.
    std::function<void()> onPump;
    /// Runs inside playSoundCue(), while the cue is "playing".
    std::function<void()> onCue;
    /// Whether to log the calls that reseed and draw (off for large throws).
    bool logDice = true;

    bool playSoundCue(const QString &name) override
    {
        m_log << QStringLiteral("cue ") + name;
        if (onCue)
            onCue();
        return false;
    }
    void pause(std::uint32_t milliseconds) override
    {
        m_log << QStringLiteral("pause %1").arg(milliseconds);
    }
    void pumpEvents() override
    {
        m_log << QStringLiteral("pump");
        if (onPump)
            onPump();
    }
    void reseed() override
    {
        if (logDice)
            m_log << QStringLiteral("reseed");
    }
    double draw() override
    {
        if (logDice)
            m_log << QStringLiteral("draw");
        return next();
    }
    void reseededDraws(std::span<double> slots) override
    {
        if (logDice)
            m_log << QStringLiteral("reseededDraws %1").arg(slots.size());
        for (double &r : slots)
            r = next();
    }
    QString integerToText(std::int16_t value) const override
    {
        return conversions::integerToText(value);
    }
    TextNumber textToNumber(QStringView text) const override
    {
        m_log << QStringLiteral("number ") + text.toString();
        return conversions::textToNumber(text);
    }
    QString numberToText(double value) const override { return conversions::numberToText(value); }

private:
    double next()
    {
        if (constantDraw)
            return *constantDraw;
        if (draws.isEmpty())
            qFatal("FakeServices: the roll drew more values than the test scripted");
        return draws.takeFirst();
    }

    QStringList &m_log;
};
