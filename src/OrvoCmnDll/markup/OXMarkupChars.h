// Character classes shared by the XML document sources (internal).
#pragma once

#include "OrvoPlatform/core/String.h"

namespace oxmarkup {

// White space of XML documents: space, tab, LF and CR.
inline bool IsSpace(wchar_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A character that may begin a tag name: ASCII letters and digits, "_", ":" and everything
// from "{" upward (all non-ASCII characters among them).
inline bool IsNameStart(wchar_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == ':' || static_cast<unsigned>(c) >= 0x7B;
}

// The delimiters of a name token: white space and <>=\/?!
inline bool IsNameDelimiter(wchar_t c) {
    switch (c) {
        case ' ':
        case '\t':
        case '\n':
        case '\r':
        case '<':
        case '>':
        case '=':
        case '\\':
        case '/':
        case '?':
        case '!':
            return true;
        default:
            return false;
    }
}

inline bool SameChar(wchar_t a, wchar_t b, bool ignoreCase) {
    return a == b || (ignoreCase && orvo_detail::FoldCase(a) == orvo_detail::FoldCase(b));
}

// After a matched name prefix: the name ends or goes on with one of " =/[]".
inline bool IsNameEnd(wchar_t c) {
    return c == 0 || c == ' ' || c == '=' || c == '/' || c == '[' || c == ']';
}

}  // namespace oxmarkup
