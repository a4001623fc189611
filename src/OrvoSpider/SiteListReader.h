// CSiteListReader: the entries of a site-list file (".dat"), read from its bytes without a
// database, so that it can be fuzzed. The file: an int32 entry count, then per entry four texts,
// each an int32 byte length and that many bytes in the ANSI code page; integers little-endian.
// Texts 1 (the site bag) and 3 (the channel bag) are kept, 2 and 4 skipped.
#pragma once

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"

namespace SpiderClient {

struct SITELISTENTRY {
    CString strSite;
    CString strItem;
};

class CSiteListReader {
public:
    // The entry count of the file (a negative one reads as 0). entries gets the entries read,
    // at most that many: a negative length, or one beyond the bytes left, ends the reading there
    // as the end of the bytes does; the entry it was in is kept with the texts read so far (the
    // rest empty). Nothing is allocated beyond the size of bytes.
    static int Read(const CStringA& bytes, CArray<SITELISTENTRY>& entries);
};

}  // namespace SpiderClient
