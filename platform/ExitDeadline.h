#pragma once

#include <chrono>

/// The program's last steps, bounded: once armed, the process ends with `status` when `limit`
/// has passed, whatever is still running then; a program that ends sooner ends as it would have.
/// Armed when the event loop has returned, so that nothing taken down after it (the window, the
/// toolkit's window system connection, the sound device) can keep a closed program alive.
void endWithin(std::chrono::milliseconds limit, int status);
