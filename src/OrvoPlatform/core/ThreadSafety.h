// Lock contracts the compiler checks: clang's thread-safety attributes (-Wthread-safety).
// Under other compilers the macros are empty.
#pragma once

#if defined(__clang__)
// The one place that spells clang's attribute syntax; the macros below pass through it.
#define ORVO_TSA(x) __attribute__((x))
#else
// Drops its argument unread, so lock names inside annotations are resolved by clang alone.
#define ORVO_TSA(x)
#endif

#define CAPABILITY(x) ORVO_TSA(capability(x))
#define SCOPED_CAPABILITY ORVO_TSA(scoped_lockable)
#define GUARDED_BY(x) ORVO_TSA(guarded_by(x))
// Guards the object pointed to, while GUARDED_BY guards the pointer itself.
#define PT_GUARDED_BY(x) ORVO_TSA(pt_guarded_by(x))
#define ACQUIRED_BEFORE(...) ORVO_TSA(acquired_before(__VA_ARGS__))
#define ACQUIRED_AFTER(...) ORVO_TSA(acquired_after(__VA_ARGS__))
#define REQUIRES(...) ORVO_TSA(requires_capability(__VA_ARGS__))
#define ACQUIRE(...) ORVO_TSA(acquire_capability(__VA_ARGS__))
#define RELEASE(...) ORVO_TSA(release_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) ORVO_TSA(try_acquire_capability(__VA_ARGS__))
// For functions that take the lock themselves: the caller must not already hold it.
#define EXCLUDES(...) ORVO_TSA(locks_excluded(__VA_ARGS__))
#define RETURN_CAPABILITY(x) ORVO_TSA(lock_returned(x))
#define NO_THREAD_SAFETY_ANALYSIS ORVO_TSA(no_thread_safety_analysis)
