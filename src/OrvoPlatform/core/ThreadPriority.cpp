#include "OrvoPlatform/core/ThreadPriority.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>

int LowestPriorityNice() {
    static const int nice = [] {
        const char* text = std::getenv("ORVO_LOWEST_PRIORITY_NICE");
        if (!text || !*text)
            return kLowestPriorityNice;
        char* end = nullptr;
        const long value = std::strtol(text, &end, 10);
        return *end == '\0' && value >= 0 && value <= 19 ? static_cast<int>(value) : kLowestPriorityNice;
    }();
    return nice;
}

void SetThreadLowestPriority() {
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), LowestPriorityNice());
}
