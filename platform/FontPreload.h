#pragma once

#include <thread>

/// Reads the machine's font configuration on a thread of its own from construction on, so that
/// the window finds it ready when it first needs a font. wait() (or the destructor) waits for it.
class FontPreload
{
public:
    FontPreload();
    ~FontPreload();
    FontPreload(const FontPreload &) = delete;
    FontPreload &operator=(const FontPreload &) = delete;

    /// Returns once the configuration has been read.
    void wait();

private:
    std::thread m_thread;
};
