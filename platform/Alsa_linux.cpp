#include "platform/Alsa_linux.h"

#include "platform/LateBinding.h"

namespace alsa {

namespace {
void quietAlsaHandler(const char *, int, const char *, int, const char *, ...) { }
} // namespace

void silenceDiagnostics()
{
    // SDL opens the same shared object later, so a handler set on it here stays in force.
    using Handler = void (*)(const char *, int, const char *, int, const char *, ...);
    using SetHandler = int (*)(Handler);
    // The library stays open, as every late binding's does: SDL will use it, and the handler must
    // stay installed.
    LateBinding entry("libasound.so.2", "snd_lib_error_set_handler");
    if (const auto set = entry.function<SetHandler>())
        set(&quietAlsaHandler);
}

} // namespace alsa
