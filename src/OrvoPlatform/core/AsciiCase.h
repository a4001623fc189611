// ASCII letter case for protocol words, tag names and keywords: only A-Z and a-z change, for
// any character type, so no locale and no other script is touched. Text case of words meant
// for people comes from CString::MakeUpper/MakeLower (Unicode rules) instead.
#pragma once

#include <string_view>

template <class Ch>
constexpr Ch AsciiLower(Ch c) {
    return c >= Ch('A') && c <= Ch('Z') ? static_cast<Ch>(c + (Ch('a') - Ch('A'))) : c;
}

template <class Ch>
constexpr Ch AsciiUpper(Ch c) {
    return c >= Ch('a') && c <= Ch('z') ? static_cast<Ch>(c - (Ch('a') - Ch('A'))) : c;
}

// True when text equals lower (written in lower case) with ASCII case ignored.
template <class Ch>
constexpr bool EqualsAsciiLower(std::basic_string_view<Ch> text, std::basic_string_view<Ch> lower) {
    if (text.size() != lower.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (AsciiLower(text[i]) != lower[i])
            return false;
    return true;
}

// True when a and b are equal with ASCII case ignored on both sides.
template <class Ch>
constexpr bool EqualsAsciiNoCase(std::basic_string_view<Ch> a, std::basic_string_view<Ch> b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    return true;
}

// The first place at or after from where lower (written in lower case) stands in text with
// ASCII case ignored; npos when it does not, or when lower is empty.
template <class Ch>
constexpr size_t FindAsciiLower(std::basic_string_view<Ch> text, std::basic_string_view<Ch> lower,
                                size_t from = 0) {
    if (lower.empty() || text.size() < lower.size())
        return std::basic_string_view<Ch>::npos;
    for (size_t i = from; i + lower.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < lower.size() && AsciiLower(text[i + k]) == lower[k])
            ++k;
        if (k == lower.size())
            return i;
    }
    return std::basic_string_view<Ch>::npos;
}
