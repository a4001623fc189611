// Stand-ins for the common library's page reading that the HTTP client needs: the head of a
// page, the META elements among its direct children, the "name = value" scans of the client's
// fixed patterns, and the page character-set detection (GetHtmlCharset, IsHtmlUTF8Encode) with
// the names and rules of COXStringEncoder. All functions work on their arguments only and may
// run on any thread.
#pragma once

#include <utility>
#include <vector>

#include "OrvoPlatform/core/String.h"

// One META element: its attributes in the order written, names as written, values with
// character references replaced.
struct PageMetaTag {
    std::vector<std::pair<CString, CString>> attributes;

    // The value of the first attribute of that name (without case); empty when missing.
    CString Value(const wchar_t* name) const;
    bool Has(const wchar_t* name) const;
};

namespace PageScan {

// The text from the first "<head" to the first "</head>" after it, both included and found
// without case, trimmed; empty when either is missing.
CString ExtractHead(const CString& html);
// True when the lower-case ASCII word stands in text, letters compared without case.
bool ContainsNoCase(const CString& text, const wchar_t* word);
// The META elements that are direct children of the head element in headText (which starts
// with the head's start tag). Comments and the text of script, style, title and textarea are
// skipped; elements nested in other elements of the head are not direct children.
std::vector<PageMetaTag> HeadMetaTags(const CString& headText);
// The first match of "<name>[\s]*=<skip>*(.*?)<end>+" in text, name found without case: the
// characters after the equals sign and any characters of skip up to the first character of end.
// With skipEmpty an empty value moves on to the next match. Empty when there is none.
CString FindNamedValue(const CString& text, const wchar_t* name, const wchar_t* skip, const wchar_t* end,
                       bool skipEmpty);

}  // namespace PageScan

class PageCharset {
public:
    // The charset a page declares: for kind "xml" (any case) the encoding of its XML
    // declaration, otherwise the charset of the last META http-equiv Content-Type element of
    // its head; empty when none. A META content-language value goes into language.
    static CString GetHtmlCharset(const CString& page, const CString& kind, CString& language);
    // 1 when the page is to be read as UTF-8: charset is "utf-8" (any case), or the head of the
    // bytes (read in the ANSI code page) declares it. Otherwise 0; a charset the head declares
    // is stored into charset.
    static int IsHtmlUTF8Encode(const CStringA& bytes, const CString& kind, CString& charset);
};
