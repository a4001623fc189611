// Character classes shared by the XML document sources (internal).
#pragma once

#include <cstdint>
#include <random>
#include <unordered_map>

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

// After an end tag's name inside a longer start-tag name: one of " =/[]" lets it match.
inline bool IsPrefixBreak(wchar_t c) {
    return c == ' ' || c == '=' || c == '/' || c == '[' || c == ']';
}

// The length of a tag name as the node scanner reads it from from: up to white space, "/",
// ">" or end.
inline int ScanNameLength(const wchar_t* p, int from, int end) {
    int i = from;
    while (i < end && !IsSpace(p[i]) && p[i] != '/' && p[i] != '>')
        ++i;
    return i - from;
}

// The end-tag rule: the end tag's name begins the start tag's name, which ends there or goes
// on with one of " =/[]".
inline bool EndTagCloses(const wchar_t* endName, int endLength, const wchar_t* startName, int startLength,
                         bool ignoreCase) {
    if (startLength < endLength)
        return false;
    for (int i = 0; i < endLength; ++i)
        if (!SameChar(startName[i], endName[i], ignoreCase))
            return false;
    return startLength == endLength || IsPrefixBreak(startName[endLength]);
}

// Counts start-tag names under every end-tag name that would close them by the end-tag rule
// (the name itself and each beginning of it followed by one of " =/[]"), so that an end tag
// that closes none of them is known in one look-up. Keys are 61-bit hashes with a base drawn
// once per process: a count above zero may, very rarely, be a false hit, so callers confirm a
// hit with EndTagCloses. Adding or removing a name costs its length.
class EndTagNames {
public:
    explicit EndTagNames(bool ignoreCase) : m_ignoreCase(ignoreCase) {}
    void Add(const wchar_t* name, int length) { Count(name, length, 1); }
    void Remove(const wchar_t* name, int length) { Count(name, length, -1); }
    // False when no counted name is closed by this end-tag name.
    bool MayClose(const wchar_t* endName, int length) const {
        uint64_t h = 0;
        for (int i = 0; i < length; ++i)
            h = Step(h, endName[i]);
        auto it = m_counts.find(h);
        return it != m_counts.end() && it->second > 0;
    }

private:
    static constexpr uint64_t kPrime = (uint64_t{1} << 61) - 1;
    static uint64_t Base() {
        static const uint64_t base = [] {
            std::random_device device;
            return (((uint64_t{device()} << 32) | device()) % (kPrime - (1 << 20))) + (1 << 20);
        }();
        return base;
    }
    uint64_t Step(uint64_t h, wchar_t c) const {
        if (m_ignoreCase)
            c = orvo_detail::FoldCase(c);
        unsigned __int128 product = static_cast<unsigned __int128>(h) * m_base;
        uint64_t r = static_cast<uint64_t>(product & kPrime) + static_cast<uint64_t>(product >> 61);
        r += static_cast<uint32_t>(c) + uint64_t{1};
        while (r >= kPrime)
            r -= kPrime;
        return r;
    }
    void Bump(uint64_t key, int delta) {
        int& count = m_counts[key];
        count += delta;
        if (count <= 0)
            m_counts.erase(key);
    }
    void Count(const wchar_t* name, int length, int delta) {
        uint64_t h = 0;
        for (int i = 0; i < length; ++i) {
            if (IsPrefixBreak(name[i]))
                Bump(h, delta);
            h = Step(h, name[i]);
        }
        Bump(h, delta);
    }

    bool m_ignoreCase;
    uint64_t m_base = Base();
    std::unordered_map<uint64_t, int> m_counts;
};

}  // namespace oxmarkup
