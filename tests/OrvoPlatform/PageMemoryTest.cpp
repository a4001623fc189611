#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "OrvoPlatform/core/PageMemory.h"

namespace {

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
