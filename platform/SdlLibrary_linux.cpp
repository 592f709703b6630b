/*
 * Resolves SDL's functions into one static table on first use, then hands every caller that same
 * table, or the same nullptr.
 */
#include "platform/SdlLibrary_linux.h"

#include "platform/Os.h"

namespace {

SdlLibrary *open()
{
    void *handle = os::openLibrary("libSDL2-2.0.so.0");
    if (!handle)
        return nullptr;
    static SdlLibrary library;
    // One missing entry leaves this false, so callers never get a partly filled table.
    bool complete = true;
#define DICE_SDL_RESOLVE(name)                                                                     \
    library.name = reinterpret_cast<decltype(library.name)>(os::findSymbol(handle, #name));        \
    complete = complete && library.name;
    DICE_SDL_FUNCTIONS(DICE_SDL_RESOLVE)
#undef DICE_SDL_RESOLVE
    return complete ? &library : nullptr;
}

} // namespace

const SdlLibrary *sdlLibrary()
{
    // The static keeps a failed result too: no later call retries.
    static const SdlLibrary *library = open();
    return library;
}
