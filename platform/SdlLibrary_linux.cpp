#include "platform/SdlLibrary_linux.h"

#include "platform/LateBinding.h"

namespace {

constexpr char sdl[] = "libSDL2-2.0.so.0";

SdlLibrary *open()
{
    static SdlLibrary library;
    bool complete = true;
    // Each function bound late as any entry of a library is; the first one missing (or the
    // library) ends the search.
#define DICE_SDL_RESOLVE(name)                                                                     \
    if (complete) {                                                                                \
        LateBinding entry(sdl, #name);                                                             \
        library.name = entry.function<decltype(library.name)>();                                   \
        complete = library.name != nullptr;                                                        \
    }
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
