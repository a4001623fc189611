// Peak memory of one piece of work, measured in a child process of its own so that nothing the
// benchmark held before (or frees late) counts: the child resets its peak resident size, notes
// its resident size, runs the work and reads the peak again. The figure is the peak above that
// starting point, so it holds everything the work allocated and touched at once (its input
// too, when the work makes it), malloc's own overhead included.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

namespace bench {

// A field of /proc/self/status in kB ("VmRSS:", "VmHWM:"); -1 when missing.
inline long StatusKb(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(key);
    while (std::getline(status, line))
        if (line.compare(0, length, key) == 0)
            return std::atol(line.c_str() + length);
    return -1;
}

struct PeakMemory {
    bool ok = false;
    double peakBytes = 0;  // above the child's resident size before the work
    double seconds = 0;    // of the work
    int answer = 0;        // what the work answered (0 for work that answers nothing)
};

// Runs work in a forked child and reports its peak and its answer; ok is false when the child
// failed or the peak could not be read (no /proc, or a kernel that cannot reset the peak).
inline PeakMemory PeakMemoryOf(const std::function<int()>& work) {
    PeakMemory result;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return result;
    std::fflush(nullptr);
    pid_t child = fork();
    if (child < 0) {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        return result;
    }
    if (child == 0) {
        close(pipeEnds[0]);
        PeakMemory measured;
        // Writing 5 resets VmHWM to the present resident size (Linux 4.0 and later).
        bool reset = static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5");
        long before = StatusKb("VmRSS:");
        if (reset && before >= 0 && StatusKb("VmHWM:") <= before + 1024) {
            auto start = std::chrono::steady_clock::now();
            measured.answer = work();
            measured.seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            long peak = StatusKb("VmHWM:");
            measured.ok = peak >= before;
            measured.peakBytes = (peak - before) * 1024.0;
        }
        ssize_t written = write(pipeEnds[1], &measured, sizeof measured);
        _exit(written == static_cast<ssize_t>(sizeof measured) ? 0 : 1);
    }
    close(pipeEnds[1]);
    PeakMemory measured;
    ssize_t got = read(pipeEnds[0], &measured, sizeof measured);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (got == static_cast<ssize_t>(sizeof measured) && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        result = measured;
    return result;
}

inline PeakMemory PeakMemoryOf(const std::function<void()>& work) {
    return PeakMemoryOf(std::function<int()>([&work] {
        work();
        return 0;
    }));
}

}  // namespace bench
