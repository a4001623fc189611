// Locks and events standing for the Windows synchronisation objects.
// CCriticalSection and CMutex are owner-recursive, as on Windows. Event is an auto- or
// manual-reset event; WaitAny waits for the first of several. All of them are thread-safe.
#pragma once

#include <chrono>
#include <initializer_list>
#include <mutex>
#include <span>

#include "OrvoPlatform/core/ThreadSafety.h"
#include "OrvoPlatform/core/WinTypes.h"

class CAPABILITY("mutex") CCriticalSection {
public:
    CCriticalSection() = default;
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;

    BOOL Lock() ACQUIRE() {
        m_lock.lock();
        return TRUE;
    }
    BOOL Unlock() RELEASE() {
        m_lock.unlock();
        return TRUE;
    }
    // For std::lock_guard / std::unique_lock.
    void lock() ACQUIRE() { m_lock.lock(); }
    void unlock() RELEASE() { m_lock.unlock(); }
    bool try_lock() TRY_ACQUIRE(true) { return m_lock.try_lock(); }

private:
    std::recursive_mutex m_lock;
};

class CAPABILITY("mutex") CMutex {
public:
    CMutex() = default;
    CMutex(const CMutex&) = delete;
    CMutex& operator=(const CMutex&) = delete;

    // Waits up to timeoutMs (INFINITE waits for ever); FALSE when the time ran out.
    BOOL Lock(DWORD timeoutMs = INFINITE) NO_THREAD_SAFETY_ANALYSIS {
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
    void lock() ACQUIRE() { m_lock.lock(); }
    void unlock() RELEASE() { m_lock.unlock(); }
    bool try_lock() TRY_ACQUIRE(true) { return m_lock.try_lock(); }

private:
    std::recursive_timed_mutex m_lock;
};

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
class Event {
public:
    explicit Event(bool manualReset = false, bool initiallySet = false);
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    // True when the event was (or became) signalled within timeoutMs; INFINITE waits for ever.
    bool Wait(DWORD timeoutMs = INFINITE);
    // The current state, without consuming it.
    bool IsSet() const;

private:
    friend int WaitAny(std::span<Event* const> events, DWORD timeoutMs);
    bool m_manualReset;
    bool m_set;
};

// Waits until one of events is signalled: returns the index of the first signalled event
// (consuming it when it is auto-reset), or -1 when timeoutMs passed first.
int WaitAny(std::span<Event* const> events, DWORD timeoutMs = INFINITE);
inline int WaitAny(std::initializer_list<Event*> events, DWORD timeoutMs = INFINITE) {
    return WaitAny(std::span<Event* const>(events.begin(), events.size()), timeoutMs);
}
