/*
 * Keeps a set of timers by id and works out which are due; nothing fires by itself. A driver asks
 * GetNextDue when to come back and then calls FireDueTimers, which runs the callback and moves the
 * due times on. SetTimer, KillTimer and SetClock report through the change callback so that the
 * driver can plan anew. All times come from Now, so they are comparable only within one clock.
 */
#include "OrvoAppLib/OXTimerScheduler.h"

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

namespace {

int64_t SteadyMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

COXTimerScheduler::COXTimerScheduler(std::function<void(UINT)> onTimer) : m_onTimer(std::move(onTimer)) {}

void COXTimerScheduler::SetClock(std::function<int64_t()> clock) {
    // Timers already armed keep the due times computed from the former clock.
    m_clock = std::move(clock);
    Changed();
}

void COXTimerScheduler::SetOnChange(std::function<void()> onChange) {
    m_onChange = std::move(onChange);
}

void COXTimerScheduler::Changed() {
    if (m_onChange)
        m_onChange();
}

int64_t COXTimerScheduler::Now() const {
    return m_clock ? m_clock() : SteadyMilliseconds();
}

void COXTimerScheduler::SetTimer(UINT id, int64_t intervalMs) {
    int64_t interval = std::max<int64_t>(intervalMs, 1);
    // An existing timer is replaced as a whole. The new generation makes an event already
    // collected for the old one stale.
    m_timers[id] = Timer{interval, Now() + interval, ++m_generation};
    Changed();
}

void COXTimerScheduler::KillTimer(UINT id) {
    if (m_timers.erase(id))
        Changed();
}

bool COXTimerScheduler::IsTimerSet(UINT id) const {
    return m_timers.count(id) != 0;
}

int64_t COXTimerScheduler::GetTimerInterval(UINT id) const {
    auto it = m_timers.find(id);
    return it == m_timers.end() ? -1 : it->second.interval;
}

int64_t COXTimerScheduler::GetNextDue() const {
    int64_t next = -1;
    for (const auto& [id, timer] : m_timers) {
        // A negative value stands for "none found yet", so due times are expected to be 0 or more.
        if (next < 0 || timer.due < next)
            next = timer.due;
    }
    return next;
}

int COXTimerScheduler::FireDueTimers() {
    // The time is read once, so a slow callback does not make more timers due in the same round.
    int64_t now = Now();
    struct Due {
        int64_t due;
        UINT id;
        uint64_t generation;
    };
    std::vector<Due> due;
    // The due timers are copied out first because the callback may set or kill timers, which would
    // disturb a loop over the map itself.
    for (const auto& [id, timer] : m_timers) {
        if (timer.due <= now)
            due.push_back({timer.due, id, timer.generation});
    }
    std::sort(due.begin(), due.end(),
              [](const Due& a, const Due& b) { return a.due != b.due ? a.due < b.due : a.id < b.id; });
    int fired = 0;
    for (const Due& event : due) {
        // A timer killed or re-armed by an earlier event of this round is not due any more.
        auto it = m_timers.find(event.id);
        if (it == m_timers.end() || it->second.generation != event.generation)
            continue;
        Timer& timer = it->second;
        // With due time 100, interval 50 and now 230 this gives 130 / 50 + 1 = 3 periods, so the
        // next due time is 250, the first one after now.
        int64_t periods = (now - timer.due) / timer.interval + 1;
        timer.due += periods * timer.interval;
        ++fired;
        // The due time is moved on before the call, so a SetTimer inside the callback has the last
        // word. The timer reference must not be used afterwards, since the callback may have
        // erased it.
        if (m_onTimer)
            m_onTimer(event.id);
    }
    return fired;
}
