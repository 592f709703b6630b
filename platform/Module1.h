#pragma once

#include <cstdint>

/// The two operating-system calls of the roll, with the parameters the program has always
/// passed them.
namespace Module1 {

/// Plays the wave file called `name` (no directory) and returns when it has ended. On Linux the
/// name is found case-insensitively in the working directory, the program's directory, then its
/// data directory, and `module` and `flags` are accepted for the call's shape (0 is the only
/// meaning they have); on Windows all three go to the system's own PlaySoundA, which finds the
/// sound. Returns 1 when the sound was played, 0 when it could not be found or played.
std::int32_t PlaySoundA(const char *name, std::uint32_t module, std::uint32_t flags);

/// Holds the calling thread still for `milliseconds`, through signals, with a small overshoot.
void Sleep(std::uint32_t milliseconds);

} // namespace Module1
