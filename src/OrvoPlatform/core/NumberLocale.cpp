/*
 * Copies the calling thread's locale, replaces only its numeric part with "C", and swaps the copy
 * in and out with uselocale. A null handle marks any step that failed or was not needed, and the
 * destructors then leave the thread as it is.
 */
#include "OrvoPlatform/core/NumberLocale.h"

#include <langinfo.h>

#include <cstring>

CNumbersAsC::CNumbersAsC() {
    const locale_t base = duplocale(uselocale(static_cast<locale_t>(0)));
    if (base == static_cast<locale_t>(0))
        return;
    m_locale = newlocale(LC_NUMERIC_MASK, "C", base);
    // newlocale takes over base only when it succeeds, so after a failure the copy must still be
    // freed here.
    if (m_locale == static_cast<locale_t>(0))
        freelocale(base);
}

CNumbersAsC::~CNumbersAsC() {
    if (m_locale != static_cast<locale_t>(0))
        freelocale(m_locale);
}

CNumbersAsC::Scope::Scope(const CNumbersAsC& numbers) {
    if (numbers.m_locale != static_cast<locale_t>(0))
        m_previous = uselocale(numbers.m_locale);
}

CNumbersAsC::Scope::~Scope() {
    if (m_previous != static_cast<locale_t>(0))
        uselocale(m_previous);
}

ScopedCNumbers::ScopedCNumbers() {
    const char* point = nl_langinfo(RADIXCHAR);
    if (point && std::strcmp(point, ".") == 0)
        return;
    m_numbers.emplace();
    m_scope.emplace(*m_numbers);
}
