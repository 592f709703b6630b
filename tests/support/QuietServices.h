#pragma once

#include "platform/RuntimeServices.h"

#include <functional>
#include <optional>

/// The program's real services with the sound cue replaced by a counter, so a window test or a
/// benchmark can roll without an audio device and see each frame at its pump.
class QuietServices : public RuntimeServices
{
public:
    int cues = 0;
    int pumps = 0;
    /// Runs at each frame's pump, before the events are processed.
    std::function<void()> onPump;
    /// Runs while the cue "plays": no event is processed meanwhile.
    std::function<void()> onCue;
    /// When set, the pause lasts this long instead of what the roll asks for; 0 skips it.
    std::optional<std::uint32_t> pauseMs;
    /// When false, the pump processes nothing: what is left of a roll is its dice.
    bool pumpsEvents = true;

    bool playSoundCue(const QString &) override
    {
        ++cues;
        if (onCue)
            onCue();
        return false;
    }
    void pause(std::uint32_t milliseconds) override
    {
        if (pauseMs != 0u)
            RuntimeServices::pause(pauseMs.value_or(milliseconds));
    }
    void pumpEvents() override
    {
        ++pumps;
        if (onPump)
            onPump();
        if (pumpsEvents)
            RuntimeServices::pumpEvents();
    }
};
