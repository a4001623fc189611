// A word one thread sleeps on until another changes it (a Linux futex of the process). Internal
// to the HTTP client; the calls may come from any thread.
#pragma once

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>

namespace HttpWakeWord {

// Sleeps while word holds expected, at most timeout (null: for ever). It may return for nothing
// or early: the caller looks at what it waits for again.
inline void Wait(std::atomic<uint32_t>& word, uint32_t expected, const timespec* timeout) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_PRIVATE, expected, timeout, nullptr, 0);
}

// Sleeps while word holds expected, until deadline; false when the deadline has passed.
inline bool WaitUntil(std::atomic<uint32_t>& word, uint32_t expected,
                      std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
        return false;
    const timespec timeout{static_cast<time_t>(left.count() / 1000000000),
                           static_cast<long>(left.count() % 1000000000)};
    Wait(word, expected, &timeout);
    return true;
}

// Wakes one thread sleeping on word (none: nothing happens).
inline void WakeOne(std::atomic<uint32_t>& word) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

}  // namespace HttpWakeWord
