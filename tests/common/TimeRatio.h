// Linear-time checks without a fixed wall time: the best time of a piece of work on an input of
// size 2n over its best time on size n, measured in one run. Linear work gives about 2,
// quadratic work about 4.
#pragma once

#include <time.h>

#include <algorithm>
#include <cstddef>
#include <limits>

namespace test_support {

// The calling thread's processor time in seconds: time spent waiting for a busy machine's
// processors does not count.
inline double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// run(size) does the work once on an input of that size, on the calling thread. Runs of n and 2n
// alternate; each size keeps its best of `repeats`. A noisy measurement is taken again (up to
// `attempts` in all) and the lowest ratio is returned, since noise only raises it.
template <class Run>
double DoublingTimeRatio(Run&& run, size_t n, int repeats = 7, int attempts = 3, double enough = 2.5) {
    auto once = [&](size_t size) {
        double started = ThreadSeconds();
        run(size);
        return ThreadSeconds() - started;
    };
    double lowest = std::numeric_limits<double>::infinity();
    for (int attempt = 0; attempt < attempts && lowest > enough; ++attempt) {
        double single = std::numeric_limits<double>::infinity();
        double twice = single;
        for (int i = 0; i < repeats; ++i) {
            single = std::min(single, once(n));
            twice = std::min(twice, once(2 * n));
        }
        lowest = std::min(lowest, twice / std::max(single, 1e-9));
    }
    return lowest;
}

}  // namespace test_support
