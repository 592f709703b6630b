#include "platform/ProcessEnd.h"

#include <cstdio>
#include <cstdlib>

void endProcess(int status)
{
    // The cue has ended before the event loop could return: PlaySoundA plays it to its end.
    std::fflush(nullptr);
    std::_Exit(status);
}
