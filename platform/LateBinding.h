#pragma once

/// An entry of a shared library, looked up by library and entry name at its first use instead of
/// when the program loads. What the first use finds, the address or that there is none, is kept
/// for every later use; the library stays open as long as the program runs. The one way the
/// program binds a library late (SDL, ALSA's error handler, winmm); a binding is used by one
/// thread.
class LateBinding
{
public:
    using OpenLibrary = void *(*)(const char *name);
    using FindSymbol = void *(*)(void *library, const char *name);

    /// `library` and `entry` must outlive the binding (string literals do). `open` and `find` are
    /// the system's own lookups unless a test gives others.
    LateBinding(const char *library, const char *entry, OpenLibrary open = nullptr,
        FindSymbol find = nullptr);

    /// The entry's address, looked up at the first call; nullptr when the library or the entry is
    /// missing.
    void *address();

    /// address() as a pointer to the entry's function type.
    template<typename Function>
    Function function()
    {
        return reinterpret_cast<Function>(address());
    }

private:
    const char *m_library;
    const char *m_entry;
    OpenLibrary m_open;
    FindSymbol m_find;
    bool m_lookedUp = false;
    void *m_address = nullptr;
};
