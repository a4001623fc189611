/*
 * Sets glibc's allocator thresholds for the whole process and, separately, advises the kernel
 * about single blocks. Results of the calls are ignored, as both only affect speed and memory use.
 */
#include "OrvoPlatform/core/PageMemory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

void KeepMemoryForPages() {
    // A fixed mapping threshold also ends glibc's own adjusting of both values.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kPageBlockLimit));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(kFreeMemoryKept));
}

void AdviseHugePages(void* data, size_t bytes) {
    if (!data || bytes < kHugePageBlockMinimum)
        return;
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<uintptr_t>(data);
    // madvise needs a page-aligned start, so the start is rounded up and the end down, leaving out
    // pages shared with neighbouring blocks.
    const uintptr_t begin = (start + page - 1) & ~(page - 1);
    const uintptr_t end = (start + bytes) & ~(page - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}
