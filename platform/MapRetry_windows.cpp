#include "platform/MapRetry.h"

namespace mapretry {

// Windows shows a window itself: nothing can lose the request.
void askAgainIfLost(QWindow *) { }

} // namespace mapretry
