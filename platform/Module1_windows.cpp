#include "platform/Module1.h"

#include "platform/LateBinding.h"

#include <windows.h>

namespace Module1 {

namespace {
using PlaySoundFunction = BOOL(WINAPI *)(LPCSTR name, HMODULE module, DWORD flags);
using PeriodFunction = UINT(WINAPI *)(UINT milliseconds);
constexpr UINT timerNoError = 0; // TIMERR_NOERROR
} // namespace

std::int32_t PlaySoundA(const char *name, std::uint32_t module, std::uint32_t flags)
{
    // Bound at the first cue, not at load: winmm.dll stays out of the program's imports.
    static LateBinding entry("winmm.dll", "PlaySoundA");
    const auto play = entry.function<PlaySoundFunction>();
    if (!play)
        return 0;
    // With no flag the call is synchronous and the system resolves the name: a sound of that
    // name in the registry, else a file of that name, looked for in the program's folder first
    // and then in the working directory.
    return play(name, reinterpret_cast<HMODULE>(std::uintptr_t(module)), DWORD(flags)) ? 1 : 0;
}

void Sleep(std::uint32_t milliseconds)
{
    // Windows wakes a sleeping thread at a tick of the system timer, 15.6 ms apart unless some
    // program asks for finer ones; a pause of 100 ms would then last up to 115.6. The finest the
    // system has, 1 ms, is asked for during the pause and given back after it.
    static LateBinding begin("winmm.dll", "timeBeginPeriod");
    static LateBinding end("winmm.dll", "timeEndPeriod");
    const auto beginPeriod = begin.function<PeriodFunction>();
    const auto endPeriod = end.function<PeriodFunction>();
    const bool raised = beginPeriod && endPeriod && beginPeriod(1) == timerNoError;
    // The system's own Sleep, which kernel32 always has: every program imports kernel32.
    ::Sleep(DWORD(milliseconds));
    if (raised)
        endPeriod(1);
}

} // namespace Module1
