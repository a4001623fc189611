// The character classes the text recogniser reads pages by. Internal to the engine.
#pragma once

#include <unicode/uchar.h>

#include <cwchar>

#include "OrvoCmnDll/markup/OXStringSegment.h"
#include "OrvoPlatform/core/AsciiCase.h"
#include "OrvoPlatform/core/String.h"

namespace SpiderKParser::TextChars {

// Letters and blanks below the CJK ranges are answered here: these run for every character of
// a page's texts.
inline bool IsCjk(wchar_t c) {
    return c >= 0x3040 && COXStringSegment::IsAsianChar(c);
}
inline bool IsUAlpha(wchar_t c) {
    if (c >= 0 && c < 0x80)
        return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
    return u_isalpha(static_cast<UChar32>(c));
}
inline bool IsUDigit(wchar_t c) {
    return u_isdigit(static_cast<UChar32>(c));
}
inline bool IsUSpace(wchar_t c) {
    if (c >= 0 && c < 0x80)
        return c == L' ' || (c >= L'\t' && c <= L'\r');
    return COXStringSegment::IsWhiteSpaceChar(c);
}
// TRUE when c is one of the characters of set.
inline bool OneOf(wchar_t c, const wchar_t* set) {
    for (; *set; ++set) {
        if (*set == c)
            return true;
    }
    return false;
}

// CString(name).CompareNoCase(lower) == 0 for a lower-case ASCII word, without copying name.
inline bool IsNamed(const wchar_t* name, const wchar_t* lower) {
    int i = 0;
    for (; name[i] && lower[i]; ++i) {
        const wchar_t c = name[i];
        if ((c >= 0 && c < 0x80 ? AsciiLower(c) : orvo_detail::FoldCase(c)) != lower[i])
            return false;
    }
    return !name[i] && !lower[i];
}

// element->IsName(lower, 0) for a lower-case ASCII word, compared in line (its length known).
template <size_t N>
inline bool IsNamed(const CString& name, const wchar_t (&lower)[N]) {
    return static_cast<size_t>(name.GetLength()) == N - 1 && IsNamed(name.GetString(), lower);
}

// The same for a name read in place.
template <size_t N>
inline bool IsNamed(std::wstring_view name, const wchar_t (&lower)[N]) {
    if (name.size() != N - 1)
        return false;
    for (size_t i = 0; i < N - 1; ++i) {
        const wchar_t c = name[i];
        if ((c >= 0 && c < 0x80 ? AsciiLower(c) : orvo_detail::FoldCase(c)) != lower[i])
            return false;
    }
    return true;
}

// MakeLower with ASCII answered in line.
inline void MakeLower(CString& text) {
    for (wchar_t& c : text.str())
        c = c >= 0 && c < 0x80 ? AsciiLower(c) : orvo_detail::ToLower(c);
}

}  // namespace SpiderKParser::TextChars
