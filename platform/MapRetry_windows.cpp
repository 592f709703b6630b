#include "platform/MapRetry.h"

namespace mapretry {

// Windows shows a window itself: nothing can lose the request.
void askAgainIfLost(QWindow *) { }

// Windows hides and shows a window itself, in order.
void whenWithdrawn(QWindow *, std::function<void()> then)
{
    then();
}

} // namespace mapretry
