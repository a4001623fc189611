#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "OrvoPlatform/core/PageMemory.h"
#include "OrvoPlatform/core/Sanitizer.h"

namespace {

#if defined(__SANITIZE_THREAD__)
constexpr bool kThreadSanitized = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kThreadSanitized = true;
#else
constexpr bool kThreadSanitized = false;
#endif
#else
constexpr bool kThreadSanitized = false;
#endif

// The "VmFlags" line of the mapping of this process that holds address; empty when none does.
std::string FlagsOfMapping(const void* address) {
    const auto at = reinterpret_cast<uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    bool holds = false;
    for (std::string line; std::getline(smaps, line);) {
        unsigned long begin = 0, end = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx ", &begin, &end) == 2)
            holds = begin <= at && at < end;
        else if (holds && line.rfind("VmFlags:", 0) == 0)
            return line + " ";
    }
    return {};
}

// The bytes of this process resident in memory, read without taking any heap memory.
size_t ResidentBytes() {
    char text[128] = {};
    const int fd = open("/proc/self/statm", O_RDONLY);
    if (fd < 0)
        return 0;
    const ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    size_t pages = 0, resident = 0;
    if (got <= 0 || std::sscanf(text, "%zu %zu", &pages, &resident) != 2)
        return 0;
    return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

bool SystemHasHugePages() {
    std::ifstream enabled("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    return std::getline(enabled, modes) && modes.find("[never]") == std::string::npos;
}

}  // namespace

// A block that does not start on a page boundary still gets the advice for its whole pages: a
// range rounded the wrong way is refused by the system and the advice is lost without a word.
TEST(PageMemory, HugePagesAdvisedForTheWholePagesOfALargeBlock) {
    if (!SystemHasHugePages())
        GTEST_SKIP() << "no transparent huge pages here";
    const size_t size = 4 * kHugePageBlockMinimum;
    auto block = std::make_unique<char[]>(size);
    char* start = block.get() + 1;
    AdviseHugePages(start, size - 3);
    EXPECT_NE(FlagsOfMapping(start + size / 2).find(" hg "), std::string::npos);
}

// What a thread's work freed goes back to the system: with the threshold at a thread heap's size,
// the freed top of a page thread's heap was never trimmed, and a program that had gathered 300
// pages stayed at about 1 GB.
TEST(PageMemory, AThreadGivesBackTheMemoryItsWorkFreed) {
    if (kAddressSanitized || kThreadSanitized)
        GTEST_SKIP() << "the sanitizer's allocator has no heaps of glibc's";
    KeepMemoryForPages();
    constexpr size_t kBlock = 1u << 20;
    constexpr size_t kBlocks = 40;
    size_t peak = 0, after = 0;
    std::thread worker([&] {
        // Nothing else of the thread's is taken after the blocks, so that they end at the top.
        std::vector<std::unique_ptr<char[]>> blocks;
        blocks.reserve(kBlocks);
        for (size_t i = 0; i < kBlocks; ++i) {
            blocks.emplace_back(new char[kBlock]);
            std::memset(blocks.back().get(), 1, kBlock);
        }
        peak = ResidentBytes();
        blocks.clear();
        after = ResidentBytes();
    });
    worker.join();
    EXPECT_LT(after + (kBlocks * kBlock) / 2, peak) << "peak " << peak << ", after " << after;
}
