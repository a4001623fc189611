/*
 * Keeps a one-shot wxTimer aimed at the scheduler's next due time, aiming again after each firing.
 */
#include "OrvoPlatform/gui/TimerDriver.h"

#include <algorithm>

COXTimerDriver::~COXTimerDriver() {
    Stop();
    m_clearNotice();
}

void COXTimerDriver::Rearm() {
    if (m_firing)
        return;  // Notify re-arms once the due timers have run
    int64_t due = m_nextDue();
    if (due < 0) {
        Stop();
        return;
    }
    // An overdue timer waits 1 ms; a wait beyond the int range is cut, and Notify then re-arms for
    // the rest.
    int64_t wait = std::clamp<int64_t>(due - m_now(), 1, 0x7FFFFFFF);
    StartOnce(static_cast<int>(wait));
}

void COXTimerDriver::Notify() {
    m_firing = true;
    try {
        m_fire();
    } catch (...) {
    }
    m_firing = false;
    Rearm();
}
