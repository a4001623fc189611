// The site-list file reader on any bytes: it never reads past them, never allocates beyond their
// size, and never hands out more entries than the file's count.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "OrvoSpider/SiteListReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using SpiderClient::CSiteListReader;
    using SpiderClient::SITELISTENTRY;
    CArray<SITELISTENTRY> entries;
    const int count =
        CSiteListReader::Read(CStringA(std::string(reinterpret_cast<const char*>(data), size)), entries);
    Check(count >= 0);
    Check(entries.GetSize() <= count);
    // Each entry holds at least four length fields.
    Check(static_cast<size_t>(entries.GetSize()) * 4 <= size);
    return 0;
}
