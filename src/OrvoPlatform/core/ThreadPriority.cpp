/*
 * Adds a step count to the process's nice and sets the sum as the calling thread's absolute nice.
 */
#include "OrvoPlatform/core/ThreadPriority.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

int LowestPriorityNice() {
    static const int nice = [] {
        const char* text = std::getenv("ORVO_LOWEST_PRIORITY_NICE");
        if (!text || !*text)
            return kLowestPriorityNice;
        char* end = nullptr;
        const long value = std::strtol(text, &end, 10);
        // Trailing text or a value outside 0-19 gives the default: "7x" yields 4.
        return *end == '\0' && value >= 0 && value <= 19 ? static_cast<int>(value) : kLowestPriorityNice;
    }();
    return nice;
}

int LowestPriorityThreadNice() {
    // The process's nice is its main thread's (the thread id that equals the process id).
    errno = 0;
    int process = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    // -1 is also a valid nice, so only errno, cleared beforehand, tells a failure.
    if (process == -1 && errno != 0)
        process = 0;
    // A process at 17 with 4 steps would reach 21 and gets 19.
    return std::min(19, process + LowestPriorityNice());
}

void SetThreadLowestPriority() {
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), LowestPriorityThreadNice());
}
