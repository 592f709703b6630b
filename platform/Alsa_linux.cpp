#include "platform/Alsa_linux.h"

#include <dlfcn.h>

namespace alsa {

namespace {
void quietAlsaHandler(const char *, int, const char *, int, const char *, ...) { }
} // namespace

void silenceDiagnostics()
{
    // SDL opens the same shared object later, so a handler set on it here stays in force.
    using Handler = void (*)(const char *, int, const char *, int, const char *, ...);
    using SetHandler = int (*)(Handler);
    void *alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa)
        return;
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
        set(&quietAlsaHandler);
    // Deliberately not closed: SDL will use the library, and the handler must stay installed.
}

} // namespace alsa
