// Sets the process number locale (LC_NUMERIC) for one scope and restores the previous one; a
// German one writes 1.5 as "1,5" with printf. Installed() says whether the system has it, and
// Missing() what to tell when not (scripts/install-deps makes de_DE.UTF-8).
#pragma once

#include <clocale>
#include <string>

inline constexpr const char* kCommaNumberLocale = "de_DE.UTF-8";

class ScopedNumberLocale {
public:
    explicit ScopedNumberLocale(const char* name = kCommaNumberLocale)
        : m_name(name),
          m_previous(std::setlocale(LC_NUMERIC, nullptr)),
          m_installed(std::setlocale(LC_NUMERIC, name) != nullptr) {}
    ~ScopedNumberLocale() { std::setlocale(LC_NUMERIC, m_previous.c_str()); }
    ScopedNumberLocale(const ScopedNumberLocale&) = delete;
    ScopedNumberLocale& operator=(const ScopedNumberLocale&) = delete;

    bool Installed() const { return m_installed; }
    std::string Missing() const { return m_name + " is not installed (scripts/install-deps makes it)"; }

private:
    std::string m_name;
    std::string m_previous;
    bool m_installed;
};
