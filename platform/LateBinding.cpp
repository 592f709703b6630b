#include "platform/LateBinding.h"

#include "platform/Os.h"

LateBinding::LateBinding(const char *library, const char *entry, OpenLibrary open, FindSymbol find)
    : m_library(library)
    , m_entry(entry)
    , m_open(open ? open : &os::openLibrary)
    , m_find(find ? find : &os::findSymbol)
{ }

void *LateBinding::address()
{
    if (!m_lookedUp) {
        // A missing library or entry is not asked for again: it will not appear while the
        // program runs, and every roll would pay for the search.
        m_lookedUp = true;
        if (void *library = m_open(m_library))
            m_address = m_find(library, m_entry);
    }
    return m_address;
}
