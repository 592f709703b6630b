#pragma once

#include <SDL.h>

// The SDL functions the sound cue uses.
#define DICE_SDL_FUNCTIONS(X)                                                                      \
    X(SDL_WasInit)                                                                                 \
    X(SDL_InitSubSystem)                                                                           \
    X(SDL_QuitSubSystem)                                                                           \
    X(SDL_SetHint)                                                                                 \
    X(SDL_LogSetOutputFunction)                                                                    \
    X(SDL_RWFromConstMem)                                                                          \
    X(SDL_LoadWAV_RW)                                                                              \
    X(SDL_FreeWAV)                                                                                 \
    X(SDL_OpenAudioDevice)                                                                         \
    X(SDL_CloseAudioDevice)                                                                        \
    X(SDL_GetAudioDeviceStatus)                                                                    \
    X(SDL_PauseAudioDevice)

/// SDL, opened by name at the first sound instead of linked: its audio back ends bring some
/// thirty shared libraries with them, which would slow every start of the program, also the
/// starts that never throw.
struct SdlLibrary
{
#define DICE_SDL_POINTER(name) decltype(&::name) name = nullptr;
    DICE_SDL_FUNCTIONS(DICE_SDL_POINTER)
#undef DICE_SDL_POINTER
};

/// The library with every function found, opened at the first call; nullptr when it is missing.
const SdlLibrary *sdlLibrary();
