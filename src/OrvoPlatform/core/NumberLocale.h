// CNumbersAsC: the locale a thread has, with numbers as the "C" locale writes and reads them (a
// point before the fraction, no grouping), for libraries that print numbers into files with the
// C library's printf. Made once from the calling thread's locale; a Scope puts it in place on the
// calling thread and puts the thread's own back when it ends. Neither changes the process's
// locale, so other threads are not touched. A Scope must end on the thread that began it, before
// its CNumbersAsC goes.
#pragma once

#include <locale.h>

#include <optional>

class CNumbersAsC {
public:
    CNumbersAsC();
    ~CNumbersAsC();
    CNumbersAsC(const CNumbersAsC&) = delete;
    CNumbersAsC& operator=(const CNumbersAsC&) = delete;

    class Scope {
    public:
        explicit Scope(const CNumbersAsC& numbers);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        locale_t m_previous = static_cast<locale_t>(0);
    };

private:
    // Null when the system could not make it: a Scope then changes nothing.
    locale_t m_locale = static_cast<locale_t>(0);
};

// The "C" number form on the calling thread for one scope, made only when the thread's decimal
// point is not '.': for one-off calls into the C library's conversions (the formatter's %f, %e,
// %g, a Lua run). Nests; not to be moved across threads.
class ScopedCNumbers {
public:
    ScopedCNumbers();
    ScopedCNumbers(const ScopedCNumbers&) = delete;
    ScopedCNumbers& operator=(const ScopedCNumbers&) = delete;

private:
    std::optional<CNumbersAsC> m_numbers;
    std::optional<CNumbersAsC::Scope> m_scope;  // ends before m_numbers goes
};
