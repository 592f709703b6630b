#pragma once

#include "RuntimeServices.h"

#include <functional>

/// The program's real services with the sound cue replaced by a counter, so a window test can
/// roll without an audio device and see each frame at its pump.
class QuietServices : public RuntimeServices
{
public:
    int cues = 0;
    int pumps = 0;
    /// Runs at each frame's pump, before the events are processed.
    std::function<void()> onPump;

    bool playSoundCue(const QString &) override
    {
        ++cues;
        return false;
    }
    void pumpEvents() override
    {
        ++pumps;
        if (onPump)
            onPump();
        RuntimeServices::pumpEvents();
    }
};
