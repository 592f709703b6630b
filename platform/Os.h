#pragma once

#include <cstdint>
#include <string>

/// What each operating system does its own way; one Os_<system>.cpp per system.
namespace os {

/// Sleeps until `milliseconds` from now have passed, resuming after signals.
void sleepFor(std::uint32_t milliseconds);

/// Keeps the audio libraries that SDL loads from writing their own diagnostics to stderr.
void silenceAudioLibraries();

/// The directory that holds the running program, or "" when it cannot be told.
std::string executableDirectory();

/// The wall clock in whole seconds since 1970, read the cheapest way the system has.
std::int64_t wallClockSeconds();

/// Opens the shared library `name` as the system finds it; nullptr when it cannot be opened.
/// Never closed.
void *openLibrary(const char *name);

/// The address of the entry `name` in `library`; nullptr when it has none.
void *findSymbol(void *library, const char *name);

} // namespace os
