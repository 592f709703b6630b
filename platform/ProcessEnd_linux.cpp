#include "platform/ProcessEnd.h"

#include "platform/WavePlayer_linux.h"

#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define DICE_LEAKS_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DICE_LEAKS_CHECKED 1
#endif
#endif
#ifdef DICE_LEAKS_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

void endProcess(int status)
{
    // The sound server hears the stream closed, not cut off.
    waveplayer::settle();
#ifdef DICE_LEAKS_CHECKED
    // LeakSanitizer checks from an exit handler, which this end skips: it checks here instead,
    // with everything the program still holds reachable, so that what it reports was lost.
    __lsan_do_leak_check();
#endif
    std::fflush(nullptr);
    std::_Exit(status);
}
