#include "platform/FontPreload.h"

#include <fontconfig/fontconfig.h>

#include <system_error>

// fontconfig parses its configuration files and maps its caches before the first font can be
// chosen, work that Qt would do on the window's thread when the window first asks for a font,
// in the middle of the start-up. Started before the application connects to the display, the
// reading runs alongside that. fontconfig sets up its configuration atomically, so Qt's own call
// finds it ready, or, if it came first, one of the two is dropped and nothing else changes.
FontPreload::FontPreload()
{
    try {
        m_thread = std::thread([] { FcInit(); });
    } catch (const std::system_error &) {
        // No thread to be had: Qt reads the configuration itself when it first needs it.
    }
}

FontPreload::~FontPreload()
{
    wait();
}

void FontPreload::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}
