// The process's memory for page after page. Each page is held as wide text (4 bytes a character)
// and copied a few times on its way, blocks of one to several MB that the C library would map
// afresh for each page and give back when freed, so that every page paid for touching new memory
// pages again. Kept in the heap and not given back at once, the next page's blocks reuse memory
// already touched.
#pragma once

#include <cstddef>

// Blocks up to this size come from the heap instead of a mapping of their own.
constexpr size_t kPageBlockLimit = 32u << 20;
// Free memory above this much at the top of a heap is given back to the system. Kept below the
// size of a thread's heap (64 MB), or the heaps of the page threads never give back anything and
// a gathering run leaves each thread's peak resident.
constexpr size_t kFreeMemoryKept = 8u << 20;

// Sets the process's allocator so (glibc mallopt); once per process, before its threads start.
// Programs that gather pages call it at their start.
void KeepMemoryForPages();

// Blocks of at least this size are worth backing with huge pages.
constexpr size_t kHugePageBlockMinimum = 4u << 20;

// Asks the system to back the whole pages inside a block that is about to be written with huge
// pages (2 MB), so that the first touch faults once per huge page instead of once per 4 KB
// page. A hint: nothing happens below kHugePageBlockMinimum or where the system has none, and the
// memory stays the caller's as it was.
void AdviseHugePages(void* data, size_t bytes);
