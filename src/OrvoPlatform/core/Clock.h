// The one source of "now" for the whole process. Tests install a clock of their own;
// everything that needs the current time asks Now(). Thread-safe.
#pragma once

#include <chrono>

class Clock {
public:
    virtual ~Clock();
    virtual std::chrono::system_clock::time_point Now() const = 0;

    // The current time from the installed clock (the system clock unless replaced).
    static std::chrono::system_clock::time_point CurrentTime();
    // Installs clock as the process clock (null restores the system clock); returns the previous one.
    // The caller keeps ownership and keeps the clock alive while it is installed.
    static const Clock* Install(const Clock* clock);
};

// A clock that stays where a test puts it.
class ManualClock : public Clock {
public:
    explicit ManualClock(std::chrono::system_clock::time_point start = {}) : m_now(start) {}
    std::chrono::system_clock::time_point Now() const override { return m_now; }
    void Set(std::chrono::system_clock::time_point now) { m_now = now; }
    void Advance(std::chrono::system_clock::duration by) { m_now += by; }

private:
    std::chrono::system_clock::time_point m_now;
};

// Installs a clock for one scope and restores the previous one.
class ScopedClock {
public:
    explicit ScopedClock(const Clock* clock) : m_previous(Clock::Install(clock)) {}
    ~ScopedClock() { Clock::Install(m_previous); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    const Clock* m_previous;
};
