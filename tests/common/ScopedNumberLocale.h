// Sets the process's number locale (LC_NUMERIC) for one scope and restores the previous one.
#pragma once

#include <clocale>
#include <string>

class ScopedNumberLocale {
public:
    explicit ScopedNumberLocale(const char* name) : m_previous(std::setlocale(LC_NUMERIC, nullptr)) {
        m_set = std::setlocale(LC_NUMERIC, name) != nullptr;
    }
    ~ScopedNumberLocale() { std::setlocale(LC_NUMERIC, m_previous.c_str()); }
    ScopedNumberLocale(const ScopedNumberLocale&) = delete;
    ScopedNumberLocale& operator=(const ScopedNumberLocale&) = delete;
    // False when the system has no such locale (scripts/install-deps makes de_DE.UTF-8).
    bool IsSet() const { return m_set; }

private:
    std::string m_previous;
    bool m_set = false;
};
