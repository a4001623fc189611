// Locks and events standing for the Windows synchronisation objects.
// CCriticalSection and CMutex are owner-recursive, as on Windows. Event is an auto- or
// manual-reset event; WaitAny waits for the first of several. All of them are thread-safe.
#pragma once

#include <chrono>
#include <initializer_list>
#include <mutex>
#include <span>
#include <vector>

#include "OrvoPlatform/core/ThreadSafety.h"
#include "OrvoPlatform/core/WinTypes.h"

// A lock over a standard mutex type, in a form the thread-safety analysis follows. Native is
// std::recursive_mutex (CCriticalSection), std::recursive_timed_mutex (CMutex, which adds a
// timed Lock) or std::mutex (a plain lock for the platform's own state).
template <class Native>
class CAPABILITY("mutex") BasicLock {
public:
    BasicLock() = default;
    BasicLock(const BasicLock&) = delete;
    BasicLock& operator=(const BasicLock&) = delete;

    BOOL Lock() ACQUIRE() {
        m_lock.lock();
        return TRUE;
    }
    // Waits up to timeoutMs (INFINITE waits for ever); FALSE when the time ran out.
    BOOL Lock(DWORD timeoutMs) TRY_ACQUIRE(TRUE) {
        static_assert(
            requires(Native & n) { n.try_lock_for(std::chrono::milliseconds(1)); },
            "a timed Lock needs a timed mutex");
        if (timeoutMs == INFINITE) {
            m_lock.lock();
            return TRUE;
        }
        return m_lock.try_lock_for(std::chrono::milliseconds(timeoutMs)) ? TRUE : FALSE;
    }
    BOOL Unlock() RELEASE() {
        m_lock.unlock();
        return TRUE;
    }
    // For std::lock_guard / std::unique_lock / std::condition_variable_any.
    void lock() ACQUIRE() { m_lock.lock(); }
    void unlock() RELEASE() { m_lock.unlock(); }
    bool try_lock() TRY_ACQUIRE(true) { return m_lock.try_lock(); }

private:
    Native m_lock;
};

// Owner-recursive, as Windows critical sections and mutexes are.
using CCriticalSection = BasicLock<std::recursive_mutex>;
using CMutex = BasicLock<std::recursive_timed_mutex>;

// Holds a lock for its scope, in a form the thread-safety analysis follows.
template <class Lockable>
class SCOPED_CAPABILITY ScopedLock {
public:
    explicit ScopedLock(Lockable& lock) ACQUIRE(lock) : m_lock(lock) { m_lock.lock(); }
    ~ScopedLock() RELEASE() { m_lock.unlock(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    Lockable& m_lock;
};

// A Windows event. Set() signals it: a manual-reset event stays signalled until Reset() and
// releases every waiter; an auto-reset event releases one waiter and resets itself.
// Each event has a lock and a list of waiters of its own, so events used by different threads
// never contend. An event must outlive every wait on it.
class Event {
public:
    explicit Event(bool manualReset = false, bool initiallySet = false);
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set() EXCLUDES(m_lock);
    void Reset() EXCLUDES(m_lock);
    // True when the event was (or became) signalled within timeoutMs; INFINITE waits for ever.
    bool Wait(DWORD timeoutMs = INFINITE);
    // The current state, without consuming it.
    bool IsSet() const EXCLUDES(m_lock);

private:
    friend int WaitAny(std::span<Event* const> events, DWORD timeoutMs);
    struct Waiter;  // one wait in progress, registered with each event it waits on
    // True when signalled; an auto-reset event is reset by it.
    bool TryConsume() EXCLUDES(m_lock);
    void Attach(Waiter* waiter) EXCLUDES(m_lock);
    void Detach(Waiter* waiter) EXCLUDES(m_lock);

    const bool m_manualReset;
    mutable BasicLock<std::mutex> m_lock;
    bool m_set GUARDED_BY(m_lock);
    std::vector<Waiter*> m_waiters GUARDED_BY(m_lock);
};

// Waits until one of events is signalled: returns the index of the first signalled event
// (consuming it when it is auto-reset), or -1 when timeoutMs passed first. Null entries are
// skipped.
int WaitAny(std::span<Event* const> events, DWORD timeoutMs = INFINITE);
inline int WaitAny(std::initializer_list<Event*> events, DWORD timeoutMs = INFINITE) {
    return WaitAny(std::span<Event* const>(events.begin(), events.size()), timeoutMs);
}
