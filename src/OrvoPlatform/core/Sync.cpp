#include "OrvoPlatform/core/Sync.h"

#include <condition_variable>

namespace {

// All events share one lock and one condition: a wait on several events then needs no
// registration with each of them, and no wake-up can be lost between them.
std::mutex& EventLock() {
    static std::mutex lock;
    return lock;
}
std::condition_variable& EventChanged() {
    static std::condition_variable changed;
    return changed;
}

}  // namespace

Event::Event(bool manualReset, bool initiallySet) : m_manualReset(manualReset), m_set(initiallySet) {}

Event::~Event() = default;

void Event::Set() {
    {
        std::lock_guard lock(EventLock());
        m_set = true;
    }
    EventChanged().notify_all();
}

void Event::Reset() {
    std::lock_guard lock(EventLock());
    m_set = false;
}

bool Event::IsSet() const {
    std::lock_guard lock(EventLock());
    return m_set;
}

bool Event::Wait(DWORD timeoutMs) {
    Event* self = this;
    return WaitAny(std::span<Event* const>(&self, 1), timeoutMs) == 0;
}

int WaitAny(std::span<Event* const> events, DWORD timeoutMs) {
    auto firstSet = [&]() -> int {
        for (size_t i = 0; i < events.size(); ++i) {
            if (events[i] && events[i]->m_set) {
                if (!events[i]->m_manualReset)
                    events[i]->m_set = false;
                return static_cast<int>(i);
            }
        }
        return -1;
    };
    std::unique_lock lock(EventLock());
    int index = -1;
    auto ready = [&] { return (index = firstSet()) >= 0; };
    if (timeoutMs == INFINITE) {
        EventChanged().wait(lock, ready);
    } else {
        EventChanged().wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
    }
    return index;
}
