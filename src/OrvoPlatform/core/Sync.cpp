#include "OrvoPlatform/core/Sync.h"

#include <algorithm>
#include <condition_variable>

// Lock order: an event's lock, then a waiter's. A wait registers its waiter with every event
// it names before it looks at them, and Set flags every waiter registered with its event, so a
// Set between the look and the sleep cannot be missed. A waiter leaves every event before it
// ends, and Set flags it only under the event's lock, so Set never touches an ended waiter.
struct Event::Waiter {
    std::mutex lock;
    std::condition_variable woken;
    bool flagged = false;  // guarded by lock

    void Wake() {
        {
            std::lock_guard guard(lock);
            flagged = true;
        }
        woken.notify_one();
    }
    // False when the deadline passed without a wake-up; clears the flag.
    bool Sleep(bool forEver, std::chrono::steady_clock::time_point deadline) {
        std::unique_lock guard(lock);
        if (forEver)
            woken.wait(guard, [this] { return flagged; });
        else if (!woken.wait_until(guard, deadline, [this] { return flagged; }))
            return false;
        flagged = false;
        return true;
    }
};

Event::Event(bool manualReset, bool initiallySet) : m_manualReset(manualReset), m_set(initiallySet) {}

Event::~Event() = default;

void Event::Set() {
    ScopedLock guard(m_lock);
    if (m_set)
        return;  // its waiters were woken when it became set
    m_set = true;
    for (Waiter* waiter : m_waiters)
        waiter->Wake();
}

void Event::Reset() {
    ScopedLock guard(m_lock);
    m_set = false;
}

bool Event::IsSet() const {
    ScopedLock guard(m_lock);
    return m_set;
}

bool Event::TryConsume() {
    ScopedLock guard(m_lock);
    if (!m_set)
        return false;
    if (!m_manualReset)
        m_set = false;
    return true;
}

void Event::Attach(Waiter* waiter) {
    ScopedLock guard(m_lock);
    m_waiters.push_back(waiter);
}

void Event::Detach(Waiter* waiter) {
    ScopedLock guard(m_lock);
    std::erase(m_waiters, waiter);
}

bool Event::Wait(DWORD timeoutMs) {
    Event* self = this;
    return WaitAny(std::span<Event* const>(&self, 1), timeoutMs) == 0;
}

int WaitAny(std::span<Event* const> events, DWORD timeoutMs) {
    auto firstSet = [&]() -> int {
        for (size_t i = 0; i < events.size(); ++i)
            if (events[i] && events[i]->TryConsume())
                return static_cast<int>(i);
        return -1;
    };
    int index = firstSet();
    if (index >= 0 || timeoutMs == 0)
        return index;
    const bool forEver = timeoutMs == INFINITE;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(forEver ? 0 : timeoutMs);
    Event::Waiter waiter;
    for (Event* event : events)
        if (event)
            event->Attach(&waiter);
    while ((index = firstSet()) < 0) {
        if (!waiter.Sleep(forEver, deadline)) {
            index = firstSet();  // a Set that came with the deadline still counts
            break;
        }
    }
    for (Event* event : events)
        if (event)
            event->Detach(&waiter);
    return index;
}
