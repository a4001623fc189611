// COXTimerScheduler: the window timers of the main window, driven from outside: the wx frame from
// one wxTimer, the headless runner from its loop, tests from a fake clock. Times are milliseconds
// of an injectable clock (a steady clock by default).
//
// A timer fires once its due time has come; it then stays armed with its next due time one period
// later, moved on by whole periods past "now", so missed periods give one event, as window timers
// do. A timer set or killed inside the callback counts at once.
//
// Thread safety: none; the scheduler is used on the frame's thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

#include "OrvoPlatform/core/WinTypes.h"

class COXTimerScheduler {
public:
    // onTimer is called with the timer id for every event.
    explicit COXTimerScheduler(std::function<void(UINT)> onTimer);

    // The clock in milliseconds; null restores the steady clock.
    void SetClock(std::function<int64_t()> clock);
    int64_t Now() const;
    // Arms or re-arms the timer: the period starts again now. An interval below 1 counts as 1.
    void SetTimer(UINT id, int64_t intervalMs);
    void KillTimer(UINT id);
    bool IsTimerSet(UINT id) const;
    // The period, or -1 when the timer is not set.
    int64_t GetTimerInterval(UINT id) const;
    // The earliest due time, or -1 when no timer is set.
    int64_t GetNextDue() const;
    // Called after SetTimer, KillTimer and SetClock (not for the re-arming of FireDueTimers, whose
    // caller asks GetNextDue afterwards), so a driver can re-arm for GetNextDue. Null: nothing.
    void SetOnChange(std::function<void()> onChange);
    // Calls onTimer once for each timer that is due, in due order (then by id); the number of
    // events.
    int FireDueTimers();

private:
    void Changed();

    struct Timer {
        int64_t interval;
        int64_t due;
        // Counts SetTimer calls, so that an event knows whether its timer was re-armed meanwhile.
        uint64_t generation;
    };

    std::function<void(UINT)> m_onTimer;
    std::function<int64_t()> m_clock;
    std::function<void()> m_onChange;
    std::map<UINT, Timer> m_timers;
    uint64_t m_generation = 0;
};
