/*
 * Holds the process clock in one atomic pointer that starts at the system clock and is never null,
 * so CurrentTime calls through it unchecked.
 */
#include "OrvoPlatform/core/Clock.h"

#include <atomic>

namespace {

class SystemClock : public Clock {
public:
    std::chrono::system_clock::time_point Now() const override { return std::chrono::system_clock::now(); }
};

const SystemClock g_systemClock;
std::atomic<const Clock*> g_clock{&g_systemClock};

}  // namespace

Clock::~Clock() = default;

std::chrono::system_clock::time_point Clock::CurrentTime() {
    return g_clock.load(std::memory_order_acquire)->Now();
}

const Clock* Clock::Install(const Clock* clock) {
    const Clock* previous = g_clock.exchange(clock ? clock : &g_systemClock, std::memory_order_acq_rel);
    // The system clock is reported as null, which Install accepts as its name, so handing the
    // result back restores it.
    return previous == &g_systemClock ? nullptr : previous;
}
