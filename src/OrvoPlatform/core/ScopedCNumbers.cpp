/*
 * Gives the thread a copied locale with C numbers; a null m_own tells the destructor that nothing
 * was swapped.
 */
#include "OrvoPlatform/core/ScopedCNumbers.h"

#include <langinfo.h>

#include <cstring>

ScopedCNumbers::ScopedCNumbers() {
    const char* point = nl_langinfo(RADIXCHAR);
    if (point && std::strcmp(point, ".") == 0)
        return;
    const locale_t current = duplocale(uselocale(static_cast<locale_t>(0)));
    if (current == static_cast<locale_t>(0))
        return;
    // On success newlocale takes over current; on failure current is still ours to free.
    m_own = newlocale(LC_NUMERIC_MASK, "C", current);
    if (m_own == static_cast<locale_t>(0)) {
        freelocale(current);
        return;
    }
    m_previous = uselocale(m_own);
}

ScopedCNumbers::~ScopedCNumbers() {
    if (m_own == static_cast<locale_t>(0))
        return;
    uselocale(m_previous);
    freelocale(m_own);
}
