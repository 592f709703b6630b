#include "platform/ExitDeadline.h"

#include <cstdlib>
#include <thread>

void endWithin(std::chrono::milliseconds limit, int status)
{
    // Detached: an ordinary end of the process takes the thread with it.
    std::thread([limit, status] {
        std::this_thread::sleep_for(limit);
        std::_Exit(status);
    }).detach();
}
