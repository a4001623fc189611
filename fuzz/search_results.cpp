// A search site's result page on any input: the first line holds the site's marks separated by
// "|" (block prefix, block suffix, block keyword, address prefix, address suffix, title prefix,
// title suffix), the rest is the page. Every hit has an address and a hash of its own.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/CodePage.h"
#include "OvSpiderMod/engine/search/SearchEngine.h"

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 16384)
        return 0;
    CString text(Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data), size)));
    text.Replace(L'\0', L' ');  // text never holds a terminator
    int lineEnd = text.Find(L'\n');
    CString marks = lineEnd < 0 ? text : text.Left(lineEnd);
    CString page = lineEnd < 0 ? CString() : text.Mid(lineEnd + 1);

    CString mark[7];
    int position = 0;
    for (CString& one : mark) {
        int next = marks.Find(L'|', position);
        one = next < 0 ? marks.Mid(position) : marks.Mid(position, next - position);
        position = next < 0 ? marks.GetLength() : next + 1;
    }
    SearchEngine::CSearchSite site;
    site.SetSiteID(1);
    site.SetSiteName(L"fuzz");
    site.SetBlockPreFix(mark[0]);
    site.SetBlockSubFix(mark[1]);
    site.SetBlockKeyword(mark[2]);
    site.SetHrefPreFix(mark[3]);
    site.SetHrefSubFix(mark[4]);
    site.SetTitlePreFix(mark[5]);
    site.SetTitleSubFix(mark[6]);
    site.SetTitleIncPreFix(static_cast<int>(size & 1));

    SearchEngine::CSearchEngine engine;
    COXObject seen;
    CArray<COXObject*> results;
    int delivered = engine.DeliverSearchResult(&site, page, &seen, results);
    Check(delivered == (page.IsEmpty() ? 0 : 1));
    std::set<CString> hashes;
    for (INT_PTR i = 0; i < results.GetSize(); ++i) {
        COXObject* result = results[i];
        Check(!result->GetValue(L"URLADDR").IsEmpty());
        CString hash = result->GetValue(L"URLHASH");
        Check(hash.GetLength() == 40 && hashes.insert(hash).second);
        // No tag is left in a title.
        CString title = result->GetValue(L"URLTITLE");
        int open = title.Find(L'<');
        Check(open < 0 || title.Find(L'>', open) < 0);
        delete result;
    }
    Check(seen.GetCount() == static_cast<INT_PTR>(hashes.size()));
    return 0;
}
