// Scope guards: _OX_MUTX_GUARD and _OX_CRITICAL_SECTION hold a lock for the lifetime of a block;
// _OX_DLLMOD_RESOURCE makes a module library's resources current for the lifetime of a block.
// A guard ends in the thread and scope that made it; guards nest (the inner one ends first).
// The locks are re-entrant, so one thread may nest guards over the same lock.
#pragma once

#include "OrvoPlatform/core/Resource.h"
#include "OrvoPlatform/core/Sync.h"

// Locks mutex, waiting without a time limit, and unlocks it when the guard ends.
class SCOPED_CAPABILITY _OX_MUTX_GUARD {
public:
    explicit _OX_MUTX_GUARD(CMutex& mutex) ACQUIRE(mutex) : m_mutex(mutex) { m_mutex.Lock(); }
    ~_OX_MUTX_GUARD() RELEASE() { m_mutex.Unlock(); }
    _OX_MUTX_GUARD(const _OX_MUTX_GUARD&) = delete;
    _OX_MUTX_GUARD& operator=(const _OX_MUTX_GUARD&) = delete;

private:
    CMutex& m_mutex;
};

// Enters section and leaves it when the guard ends.
class SCOPED_CAPABILITY _OX_CRITICAL_SECTION {
public:
    explicit _OX_CRITICAL_SECTION(CCriticalSection& section) ACQUIRE(section) : m_section(section) {
        m_section.Lock();
    }
    ~_OX_CRITICAL_SECTION() RELEASE() { m_section.Unlock(); }
    _OX_CRITICAL_SECTION(const _OX_CRITICAL_SECTION&) = delete;
    _OX_CRITICAL_SECTION& operator=(const _OX_CRITICAL_SECTION&) = delete;

private:
    CCriticalSection& m_section;
};

// Remembers the current resource handle, makes module's resource handle current, and makes the
// remembered one current again when the guard ends. A null module changes nothing but is
// still restored from. A copy remembers the same handle and restores it when it ends.
class _OX_DLLMOD_RESOURCE {
public:
    explicit _OX_DLLMOD_RESOURCE(AFX_EXTENSION_MODULE* module);
    _OX_DLLMOD_RESOURCE(const _OX_DLLMOD_RESOURCE& other);
    _OX_DLLMOD_RESOURCE& operator=(const _OX_DLLMOD_RESOURCE& other);
    virtual ~_OX_DLLMOD_RESOURCE();

private:
    HINSTANCE m_hOldResource;
};
