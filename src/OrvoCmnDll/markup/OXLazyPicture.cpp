/*
 * Chooses the address an image really shows from its attributes and its picture's source.
 * ShownSource tries the lazy attributes first, then the caller's source candidate, then the
 * image's srcset attributes, and last src, stopping at the first that yields an address. Values
 * that hold JSON go through AddressOf, which scans their strings, and srcset texts go through
 * LargestCandidate. An empty result tells the caller to keep src as it is written.
 */
#include "OrvoCmnDll/markup/OXLazyPicture.h"

#include <cwchar>
#include <cwctype>
#include <utility>
#include <vector>

#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OrvoCmnDll/markup/OXParser.h"
#include "OrvoPlatform/core/Number.h"

namespace OXLazyPicture {

namespace {

bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\f';
}

bool IsDataAddress(const CString& address) {
    return address.GetLength() >= 5 && address.Left(5).CompareNoCase(L"data:") == 0;
}

CString Trimmed(CString text) {
    text.Trim();
    return text;
}

// The string values of a JSON text, each with the key it stands under (empty in an array), in
// order; escapes read ("\/" is "/").
std::vector<std::pair<CString, CString>> JsonStrings(std::wstring_view text) {
    // A scan for quoted strings, not a full parser: numbers, braces and commas are stepped over.
    // In {"src":"/a.jpg","w":800} the string "src" is followed by a colon and becomes the key,
    // "/a.jpg" is stored under it, and "w" becomes a key that no string uses, so it adds nothing.
    std::vector<std::pair<CString, CString>> out;
    CString key;
    size_t at = 0;
    while (at < text.size()) {
        if (text[at] != L'"') {
            ++at;
            continue;
        }
        std::wstring value;
        for (++at; at < text.size() && text[at] != L'"'; ++at) {
            wchar_t c = text[at];
            // The escaped character is appended without being tested as a closing quote, so \"
            // stays inside the value.
            if (c == L'\\' && at + 1 < text.size()) {
                c = text[++at];
                if (c == L'u' && at + 4 < text.size()) {
                    c = static_cast<wchar_t>(
                        std::wcstoul(std::wstring(text.substr(at + 1, 4)).c_str(), nullptr, 16));
                    at += 4;
                } else if (c == L'n' || c == L'r' || c == L't') {
                    c = L' ';
                }
            }
            value.push_back(c);
        }
        // Steps over the closing quote. In a text cut off inside a string this passes the end,
        // which the comparisons below allow for.
        ++at;
        size_t next = at;
        while (next < text.size() && IsBlank(text[next]))
            ++next;
        if (next < text.size() && text[next] == L':') {
            key = CString(value.c_str());
            at = next + 1;
        } else {
            out.emplace_back(key, Trimmed(CString(value.c_str())));
            key.Empty();
        }
    }
    return out;
}

bool LooksLikeAddress(const CString& value) {
    if (value.IsEmpty() || IsDataAddress(value) || value.FindOneOf(L" \t\r\n<>") >= 0)
        return false;
    if (value[0] == L'/' || value.Left(7).CompareNoCase(L"http://") == 0 ||
        value.Left(8).CompareNoCase(L"https://") == 0 || value.Left(2) == L"./" || value.Left(3) == L"../")
        return true;
    // A bare file name counts when its last dot lies after the last slash with at most four
    // characters behind it: "a.jpeg" has length 6 and its dot at 1, and 6 - 1 is 5, so it passes.
    // A dot at index 0 does not.
    const int dot = value.ReverseFind(L'.');
    return dot > 0 && dot > value.ReverseFind(L'/') && value.GetLength() - dot <= 5;
}

// The address a value names: the value itself, or in a JSON object or array
// ({"src":"/a.jpg","w":800}) the value of its address key (the largest named first), else its
// first value that reads as an address; empty when there is none.
CString AddressOf(const CString& raw) {
    CString value = Trimmed(raw);
    if (value.IsEmpty() || (value[0] != L'{' && value[0] != L'['))
        return value;
    // Attribute values come as written in the page, where the quotes of a JSON text may be &quot;;
    // the scan needs real quotes.
    value = COXMarkup::UnescapeText(value.GetString(), value.GetLength());
    const auto strings = JsonStrings(value.view());
    // The key names form the outer loop, so their order decides and not that of the JSON:
    // {"src":"/s.jpg","large":"/l.jpg"} gives "/l.jpg".
    for (const wchar_t* name : {L"original", L"large", L"full", L"src", L"url", L"href", L"image", L"img"})
        for (const auto& [key, text] : strings)
            if (key.CompareNoCase(name) == 0 && LooksLikeAddress(text))
                return text;
    for (const auto& entry : strings)
        if (LooksLikeAddress(entry.second))
            return entry.second;
    return CString();
}

}  // namespace

CString LargestCandidate(std::wstring_view srcset) {
    CString best;
    // -1 means that no candidate of that kind has been taken yet, so the first one wins over it.
    double bestWidth = -1, bestDensity = -1;
    size_t at = 0;
    const size_t length = srcset.size();
    while (at < length) {
        while (at < length && (IsBlank(srcset[at]) || srcset[at] == L','))
            ++at;
        const size_t start = at;
        // The address runs to a blank and not to a comma, since addresses may contain commas:
        // "a,b.jpg 2x" names "a,b.jpg".
        while (at < length && !IsBlank(srcset[at]))
            ++at;
        std::wstring_view address = srcset.substr(start, at - start);
        // An address ending in commas leaves them out; the descriptor runs to the next comma.
        bool ended = false;
        while (!address.empty() && address.back() == L',') {
            address.remove_suffix(1);
            ended = true;
        }
        std::wstring descriptor;
        if (!ended) {
            const size_t from = at;
            while (at < length && srcset[at] != L',')
                ++at;
            descriptor.assign(srcset.substr(from, at - from));
        }
        if (address.empty())
            continue;
        const CString candidate(std::wstring(address).c_str());
        if (IsDataAddress(candidate))
            continue;
        double width = -1, density = 1;
        const CString text = Trimmed(CString(descriptor.c_str()));
        if (!text.IsEmpty()) {
            const wchar_t unit = static_cast<wchar_t>(std::towlower(text[text.GetLength() - 1]));
            const double value = TextToDouble(text.GetString());
            if (unit == L'w' && value > 0)
                width = value;
            else if (unit == L'x' && value > 0)
                density = value;
        }
        // Once a width has been taken, densities no longer count. In "a.jpg 2x, b.jpg 320w" the
        // first is taken by density, then b.jpg replaces it by width. The comparisons are strict,
        // so of equal candidates the first stays.
        if (width >= 0 ? width > bestWidth : (bestWidth < 0 && density > bestDensity)) {
            best = candidate;
            if (width >= 0)
                bestWidth = width;
            else
                bestDensity = density;
        }
    }
    return best;
}

CString ShownSource(const COXParserElement& image, const CString& sourceCandidate) {
    return ShownSource([&image](const wchar_t* name) { return image.AttributeValue(name); }, sourceCandidate);
}

// With src="blank.gif" and data-src="/a.jpg" the result is "/a.jpg"; with src alone the choice
// falls back to src and the result is empty.
CString ShownSource(const std::function<CString(const wchar_t*)>& attribute, const CString& sourceCandidate) {
    const CString written = Trimmed(attribute(L"src"));
    // A src of a JSON object is what a script reads the address from.
    const CString src = AddressOf(written);
    CString shown;
    for (const wchar_t* name :
         {L"data-src", L"data-original", L"data-lazy-src", L"data-actualsrc", L"data-url", L"data-lazy",
          L"data-lazyload", L"data-echo", L"data-ks-lazyload", L"zoomfile", L"file"}) {
        shown = AddressOf(attribute(name));
        if (!shown.IsEmpty() && !IsDataAddress(shown))
            break;
        // Drops a data: address just refused; left here after the last name, it would pass for a
        // choice and block the later sources.
        shown.Empty();
    }
    // A browser takes the picture's source before the image's own candidates.
    if (shown.IsEmpty())
        shown = sourceCandidate;
    for (const wchar_t* name : {L"data-srcset", L"data-lazy-srcset", L"srcset"}) {
        if (!shown.IsEmpty())
            break;
        shown = LargestCandidate(attribute(name).view());
    }
    if (shown.IsEmpty())
        shown = src;
    // Compared with src as written, not with the address read from it, so an address taken out of
    // a JSON src is still returned.
    return shown == written ? CString() : shown;
}

}  // namespace OXLazyPicture
