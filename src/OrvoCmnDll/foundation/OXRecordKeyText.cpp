/*
 * Normalises record text in one forward pass, and cuts a finished key at the first place where
 * that pass could have dropped characters. Both functions must use the same character tests, or
 * the lead would no longer fit the texts behind a key.
 */
#include "OrvoCmnDll/foundation/OXRecordKeyText.h"

#include <string>

#include "OrvoCmnDll/markup/OXParserObject.h"

namespace {

bool IsLineBreak(wchar_t c) {
    return c == L'\r' || c == L'\n';
}

}  // namespace

CString RecordKeyText(const CString& text) {
    const std::wstring& from = text.str();
    std::wstring key;
    key.reserve(from.size());
    for (size_t i = 0; i < from.size(); ++i) {
        const wchar_t c = from[i];
        if (IsLineBreak(c)) {
            // CR LF is kept whole as one break; the loop below then skips the rest of the run, so
            // "\n\r\n" gives "\n".
            const bool crlf = c == L'\r' && i + 1 < from.size() && from[i + 1] == L'\n';
            key += crlf ? L"\r\n" : std::wstring(1, c);
            while (i + 1 < from.size() && IsLineBreak(from[i + 1]))
                ++i;
        } else if (c == L' ' && i + 1 < from.size() && IsClosingPunctuation(from[i + 1])) {
            continue;
        } else {
            key += c;
        }
    }
    return CString(std::move(key));
}

CString RecordKeyLead(const CString& key) {
    const std::wstring& text = key.str();
    size_t end = 0;
    while (end < text.size() && !IsLineBreak(text[end]) && !IsClosingPunctuation(text[end]))
        ++end;
    return CString(text.substr(0, end));
}
