#include "OrvoPlatform/core/PageMemory.h"

#include <malloc.h>

void KeepMemoryForPages() {
    // A fixed mapping threshold also ends glibc's own adjusting of both values.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kPageBlockLimit));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(kFreeMemoryKept));
}
