// COXTimerDriver: one wxTimer that drives a timer scheduler (the main frame's COXTimerScheduler).
// It re-arms one-shot to the scheduler's next due time whenever the scheduler's table changes
// (the scheduler's SetOnChange notice) and fires the due timers when it goes off.
//
// Thread safety: GUI thread only. The scheduler outlives the driver; the driver clears the
// scheduler's change notice when it goes.
#pragma once

#include <cstdint>
#include <functional>

#include <wx/timer.h>

class COXTimerDriver : public wxTimer {
public:
    // Any scheduler with SetOnChange, GetNextDue, Now and FireDueTimers.
    template <class Scheduler>
    explicit COXTimerDriver(Scheduler& scheduler)
        : m_nextDue([&scheduler] { return scheduler.GetNextDue(); }),
          m_now([&scheduler] { return scheduler.Now(); }),
          m_fire([&scheduler] { scheduler.FireDueTimers(); }),
          m_clearNotice([&scheduler] { scheduler.SetOnChange(nullptr); }) {
        scheduler.SetOnChange([this] { Rearm(); });
        Rearm();
    }
    ~COXTimerDriver() override;
    COXTimerDriver(const COXTimerDriver&) = delete;
    COXTimerDriver& operator=(const COXTimerDriver&) = delete;

    // Starts the one-shot timer for the next due time, or stops it when no timer is set.
    void Rearm();
    void Notify() override;

private:
    std::function<int64_t()> m_nextDue;
    std::function<int64_t()> m_now;
    std::function<void()> m_fire;
    std::function<void()> m_clearNotice;
    bool m_firing = false;
};
