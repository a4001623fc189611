#include "OrvoPlatform/core/Sync.h"

#include <condition_variable>

namespace {

// One lock guards every event's state and the list of waits, so a wait on several events needs
// no lock order and no wake-up can be lost between them. Each wait has a condition of its own,
// and Set wakes only the waits that name its event.
struct EventWait {
    std::span<Event* const> events;
    std::condition_variable woken;
    EventWait* next = nullptr;
};

std::mutex& EventLock() {
    static std::mutex lock;
    return lock;
}

EventWait*& Waits() {  // guarded by EventLock
    static EventWait* first = nullptr;
    return first;
}

}  // namespace

Event::Event(bool manualReset, bool initiallySet) : m_manualReset(manualReset), m_set(initiallySet) {}

Event::~Event() = default;

void Event::Set() {
    std::lock_guard lock(EventLock());
    if (m_set)
        return;  // its waits were woken when it became set
    m_set = true;
    for (EventWait* wait = Waits(); wait; wait = wait->next) {
        for (Event* event : wait->events) {
            if (event == this) {
                wait->woken.notify_one();
                break;
            }
        }
    }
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
    int index = firstSet();
    if (index >= 0 || timeoutMs == 0)
        return index;
    EventWait wait;
    wait.events = events;
    wait.next = Waits();
    Waits() = &wait;
    auto ready = [&] { return (index = firstSet()) >= 0; };
    if (timeoutMs == INFINITE)
        wait.woken.wait(lock, ready);
    else
        wait.woken.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
    for (EventWait** link = &Waits(); *link; link = &(*link)->next) {
        if (*link == &wait) {
            *link = wait.next;
            break;
        }
    }
    return index;
}
