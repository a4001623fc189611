#include "OrvoCmnDll/markup/OXLazyPicture.h"

#include <cwchar>
#include <cwctype>

#include "OrvoCmnDll/markup/OXParser.h"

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

}  // namespace

CString LargestCandidate(std::wstring_view srcset) {
    CString best;
    double bestWidth = -1, bestDensity = -1;
    size_t at = 0;
    const size_t length = srcset.size();
    while (at < length) {
        while (at < length && (IsBlank(srcset[at]) || srcset[at] == L','))
            ++at;
        const size_t start = at;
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
            const double value = std::wcstod(text.GetString(), nullptr);
            if (unit == L'w' && value > 0)
                width = value;
            else if (unit == L'x' && value > 0)
                density = value;
        }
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
    const CString src = Trimmed(image.AttributeValue(L"src"));
    CString shown;
    for (const wchar_t* name :
         {L"data-src", L"data-original", L"data-lazy-src", L"data-actualsrc", L"data-url"}) {
        shown = Trimmed(image.AttributeValue(name));
        if (!shown.IsEmpty() && !IsDataAddress(shown))
            break;
        shown.Empty();
    }
    // A browser takes the picture's source before the image's own candidates.
    if (shown.IsEmpty())
        shown = sourceCandidate;
    for (const wchar_t* name : {L"data-srcset", L"data-lazy-srcset", L"srcset"}) {
        if (!shown.IsEmpty())
            break;
        shown = LargestCandidate(image.AttributeValue(name).view());
    }
    return shown == src ? CString() : shown;
}

}  // namespace OXLazyPicture
