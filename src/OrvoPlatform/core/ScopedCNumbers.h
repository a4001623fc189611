// Numbers in the "C" form on the calling thread while a ScopedCNumbers lives: the C library's
// printf and strtod (and Lua, which calls them) write and read a point, whatever number locale the
// process runs under (LC_NUMERIC=de_DE.UTF-8 writes 1.5 as "1,5" and stops strtod at the point).
// The thread's other categories stay as they were. Does nothing when the thread's decimal point
// is already '.', or when no locale can be made. Nests; not to be moved across threads.
#pragma once

#include <locale.h>

class ScopedCNumbers {
public:
    ScopedCNumbers();
    ~ScopedCNumbers();
    ScopedCNumbers(const ScopedCNumbers&) = delete;
    ScopedCNumbers& operator=(const ScopedCNumbers&) = delete;

private:
    locale_t m_own = static_cast<locale_t>(0);
    locale_t m_previous = static_cast<locale_t>(0);
};
