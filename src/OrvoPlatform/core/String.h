// CString (wide text over std::wstring) and CStringA (bytes over std::string, may hold zero
// bytes), with the class library's members and semantics: positions are int, Find answers -1
// when nothing is found, Mid/Left/Right clamp their arguments, Tokenize walks a start index.
// A string is a value; it is not thread-safe to change one string from two threads.
#pragma once

#include <algorithm>
#include <compare>
#include <cstring>
#include <cwchar>
#include <functional>
#include <string>
#include <string_view>

#include "OrvoPlatform/core/Format.h"

namespace orvo_detail {

template <class Ch>
size_t Length(const Ch* s) {
    return s ? std::char_traits<Ch>::length(s) : 0;
}

// Upper/lower case and case folding: Unicode simple mappings for wide text, ASCII for bytes.
wchar_t ToUpper(wchar_t c);
wchar_t ToLower(wchar_t c);
wchar_t FoldCase(wchar_t c);
char ToUpper(char c);
char ToLower(char c);
char FoldCase(char c);
int Collate(std::wstring_view a, std::wstring_view b);
int Collate(std::string_view a, std::string_view b);

}  // namespace orvo_detail

// The members both string classes share. Self is the derived class, returned by value.
template <class Ch, class Self>
class StringT {
public:
    using XCHAR = Ch;
    using PCXSTR = const Ch*;
    using StdString = std::basic_string<Ch>;
    using View = std::basic_string_view<Ch>;

    StringT() = default;
    StringT(const Ch* s) : m_str(s ? s : EmptyText()) {}
    StringT(const Ch* s, int length) : m_str(s && length > 0 ? StdString(s, length) : StdString()) {}
    StringT(Ch ch, int repeat = 1) : m_str(repeat > 0 ? repeat : 0, ch) {}
    StringT(StdString s) : m_str(std::move(s)) {}
    StringT(View s) : m_str(s) {}

    // Length and access.
    int GetLength() const { return static_cast<int>(m_str.size()); }
    bool IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }
    PCXSTR GetString() const { return m_str.c_str(); }
    operator PCXSTR() const { return m_str.c_str(); }
    Ch GetAt(int index) const { return InRange(index) ? m_str[index] : Ch(0); }
    Ch operator[](int index) const { return GetAt(index); }
    void SetAt(int index, Ch ch) {
        if (InRange(index))
            m_str[index] = ch;
    }
    const StdString& str() const { return m_str; }
    StdString& str() { return m_str; }
    View view() const { return m_str; }

    // Raw buffer: GetBuffer(n) gives room for at least n characters plus the terminator;
    // ReleaseBuffer(-1) takes the length up to the first NUL, ReleaseBuffer(n) sets it to n.
    Ch* GetBuffer() { return m_str.data(); }
    Ch* GetBuffer(int minLength) {
        if (minLength > GetLength())
            m_str.resize(minLength);
        return m_str.data();
    }
    Ch* GetBufferSetLength(int length) {
        m_str.resize(length > 0 ? length : 0);
        return m_str.data();
    }
    void ReleaseBuffer(int newLength = -1) {
        if (newLength < 0)
            newLength = static_cast<int>(orvo_detail::Length(m_str.c_str()));
        if (newLength < GetLength())
            m_str.resize(newLength);
    }
    void Preallocate(int length) { m_str.reserve(length > 0 ? length : 0); }
    void FreeExtra() { m_str.shrink_to_fit(); }
    void Truncate(int length) {
        if (length >= 0 && length < GetLength())
            m_str.resize(length);
    }

    // Building.
    Self& Append(const Ch* s) {
        if (s)
            m_str.append(s);
        return self();
    }
    Self& Append(const Ch* s, int length) {
        if (s && length > 0)
            m_str.append(s, length);
        return self();
    }
    Self& Append(const Self& s) {
        m_str.append(s.m_str);
        return self();
    }
    Self& AppendChar(Ch ch) {
        m_str.push_back(ch);
        return self();
    }
    Self& operator+=(const Self& s) { return Append(s); }
    Self& operator+=(const Ch* s) { return Append(s); }
    Self& operator+=(Ch ch) { return AppendChar(ch); }

    // Inserts at index (clamped to the end); returns the new length.
    int Insert(int index, Ch ch) { return Insert(index, View(&ch, 1)); }
    int Insert(int index, const Ch* s) { return Insert(index, View(s ? s : EmptyText())); }
    int Insert(int index, View s) {
        m_str.insert(Clamp(index), s);
        return GetLength();
    }
    // Removes count characters from index; returns the new length.
    int Delete(int index, int count = 1) {
        if (index < 0)
            index = 0;
        if (count > 0 && index < GetLength())
            m_str.erase(index, count);
        return GetLength();
    }
    // Replaces every occurrence; returns how many were replaced.
    int Replace(Ch oldCh, Ch newCh) {
        int n = 0;
        for (Ch& c : m_str)
            if (c == oldCh)
                c = newCh, ++n;
        return n;
    }
    int Replace(const Ch* oldText, const Ch* newText) {
        size_t oldLength = orvo_detail::Length(oldText);
        if (oldLength == 0)
            return 0;
        View with(newText ? newText : EmptyText());
        StdString out;
        int n = 0;
        size_t from = 0;
        for (size_t at; (at = m_str.find(oldText, from, oldLength)) != StdString::npos;
             from = at + oldLength, ++n) {
            out.append(m_str, from, at - from);
            out.append(with);
        }
        if (n == 0)
            return 0;
        out.append(m_str, from);
        m_str.swap(out);
        return n;
    }
    // Removes every occurrence of ch; returns how many were removed.
    int Remove(Ch ch) {
        size_t before = m_str.size();
        std::erase(m_str, ch);
        return static_cast<int>(before - m_str.size());
    }

    // Searching: -1 when not found or when start lies outside the text.
    int Find(Ch ch, int start = 0) const { return start < 0 ? -1 : ToInt(m_str.find(ch, start)); }
    int Find(const Ch* s, int start = 0) const {
        if (start < 0 || start > GetLength() || !s)
            return -1;
        return ToInt(m_str.find(s, start));
    }
    int ReverseFind(Ch ch) const { return ToInt(m_str.rfind(ch)); }
    int FindOneOf(const Ch* set) const { return set ? ToInt(m_str.find_first_of(set)) : -1; }

    // Extraction; arguments are clamped to the text.
    Self Mid(int first) const { return Mid(first, GetLength()); }
    Self Mid(int first, int count) const {
        if (first < 0)
            first = 0;
        if (count < 0)
            count = 0;
        if (first > GetLength())
            first = GetLength();
        if (count > GetLength() - first)
            count = GetLength() - first;
        return Self(m_str.substr(first, count));
    }
    Self Left(int count) const { return Mid(0, count); }
    Self Right(int count) const {
        if (count < 0)
            count = 0;
        if (count > GetLength())
            count = GetLength();
        return Self(m_str.substr(GetLength() - count));
    }
    Self SpanIncluding(const Ch* set) const {
        return Left(ToInt(m_str.find_first_not_of(set ? set : EmptyText()), GetLength()));
    }
    Self SpanExcluding(const Ch* set) const {
        return Left(ToInt(m_str.find_first_of(set ? set : EmptyText()), GetLength()));
    }
    // The next token after skipping leading delimiters; start moves past the delimiter that
    // ends it. At the end, returns empty text and sets start to -1. With no delimiters the
    // rest of the text is one token.
    Self Tokenize(const Ch* tokens, int& start) const {
        if (start >= 0 && start < GetLength()) {
            if (!tokens || !*tokens) {
                Self rest = Mid(start);
                start = -1;
                return rest;
            }
            size_t from = m_str.find_first_not_of(tokens, start);
            if (from != StdString::npos) {
                size_t until = m_str.find_first_of(tokens, from);
                if (until == StdString::npos)
                    until = m_str.size();
                start = static_cast<int>(until) + 1;
                return Self(m_str.substr(from, until - from));
            }
        }
        start = -1;
        return Self();
    }

    // Case and order.
    Self& MakeUpper() {
        for (Ch& c : m_str)
            c = orvo_detail::ToUpper(c);
        return self();
    }
    Self& MakeLower() {
        for (Ch& c : m_str)
            c = orvo_detail::ToLower(c);
        return self();
    }
    Self& MakeReverse() {
        std::reverse(m_str.begin(), m_str.end());
        return self();
    }

    // Trimming: without arguments white space (space, tab, CR, LF, VT, FF) goes.
    Self& TrimLeft() { return TrimLeft(WhiteSpace()); }
    Self& TrimLeft(Ch ch) { return TrimLeft(View(&ch, 1)); }
    Self& TrimLeft(const Ch* set) { return TrimLeft(View(set ? set : EmptyText())); }
    Self& TrimLeft(View set) {
        m_str.erase(0, std::min(m_str.find_first_not_of(set), m_str.size()));
        return self();
    }
    Self& TrimRight() { return TrimRight(WhiteSpace()); }
    Self& TrimRight(Ch ch) { return TrimRight(View(&ch, 1)); }
    Self& TrimRight(const Ch* set) { return TrimRight(View(set ? set : EmptyText())); }
    Self& TrimRight(View set) {
        size_t last = m_str.find_last_not_of(set);
        m_str.erase(last == StdString::npos ? 0 : last + 1);
        return self();
    }
    Self& Trim() { return TrimRight().TrimLeft(); }
    Self& Trim(Ch ch) { return TrimRight(ch).TrimLeft(ch); }
    Self& Trim(const Ch* set) { return TrimRight(set).TrimLeft(set); }

    // Comparison: <0, 0 or >0.
    int Compare(const Ch* s) const { return Sign(m_str.compare(s ? s : EmptyText())); }
    int CompareNoCase(const Ch* s) const {
        View other(s ? s : EmptyText());
        size_t n = std::min(m_str.size(), other.size());
        for (size_t i = 0; i < n; ++i) {
            Ch a = orvo_detail::FoldCase(m_str[i]), b = orvo_detail::FoldCase(other[i]);
            if (a != b)
                return Less(a, b) ? -1 : 1;
        }
        return m_str.size() == other.size() ? 0 : (m_str.size() < other.size() ? -1 : 1);
    }
    int Collate(const Ch* s) const { return orvo_detail::Collate(m_str, View(s ? s : EmptyText())); }
    int CollateNoCase(const Ch* s) const {
        Self a(self()), b(s);
        return a.MakeLower().Collate(b.MakeLower());
    }

    // printf-style formatting with the conventions of Format.h.
    template <class... Args>
    void Format(const Ch* format, const Args&... args) {
        m_str = FormatText(format, args...);
    }
    template <class... Args>
    void AppendFormat(const Ch* format, const Args&... args) {
        m_str += FormatText(format, args...);
    }

    friend bool operator==(const Self& a, const Self& b) { return a.m_str == b.m_str; }
    friend bool operator==(const Self& a, const Ch* b) { return a.m_str == View(b ? b : EmptyText()); }
    friend std::strong_ordering operator<=>(const Self& a, const Self& b) { return a.m_str <=> b.m_str; }
    friend std::strong_ordering operator<=>(const Self& a, const Ch* b) {
        return View(a.m_str) <=> View(b ? b : EmptyText());
    }
    friend Self operator+(const Self& a, const Self& b) { return Self(a.m_str + b.m_str); }
    friend Self operator+(const Self& a, const Ch* b) { return Self(a.m_str + (b ? b : EmptyText())); }
    friend Self operator+(const Ch* a, const Self& b) { return Self((a ? a : EmptyText()) + b.m_str); }
    friend Self operator+(const Self& a, Ch b) { return Self(a.m_str + b); }
    friend Self operator+(Ch a, const Self& b) { return Self(a + b.m_str); }

protected:
    StdString m_str;

private:
    static const Ch* EmptyText() {
        static const Ch empty[1] = {0};
        return empty;
    }
    static View WhiteSpace() {
        static const Ch ws[] = {' ', '\t', '\r', '\n', '\v', '\f', 0};
        return View(ws);
    }
    static int ToInt(size_t pos, int ifNone = -1) {
        return pos == StdString::npos ? ifNone : static_cast<int>(pos);
    }
    static int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }
    static bool Less(Ch a, Ch b) {
        using U = std::make_unsigned_t<Ch>;
        return static_cast<U>(a) < static_cast<U>(b);
    }
    bool InRange(int index) const { return index >= 0 && index < GetLength(); }
    size_t Clamp(int index) const { return index < 0 ? 0 : std::min<size_t>(index, m_str.size()); }
    Self& self() { return static_cast<Self&>(*this); }
    const Self& self() const { return static_cast<const Self&>(*this); }
};

class CStringA;

// Wide text. Bytes never become wide text implicitly: say which code the bytes are in with
// FromUtf8 (libraries, files, names from the system) or FromAnsi (data defined on ANSI bytes).
class CString : public StringT<wchar_t, CString> {
public:
    using StringT::StringT;
    CString() = default;
    CString(const char*) = delete;
    CString(const char*, int) = delete;
    CString(const CStringA&) = delete;
    CString(char, int = 1) = delete;

    // Named crossings from bytes: UTF-8 (an ill-formed sequence becomes U+FFFD) and the ANSI
    // code page.
    static CString FromUtf8(std::string_view utf8);
    static CString FromAnsi(std::string_view ansi);
    // The text as UTF-8 (a value that is no Unicode scalar becomes U+FFFD) or ANSI bytes.
    CStringA ToUtf8() const;
    CStringA ToAnsi() const;

    using StringT::operator+=;
    CString& operator+=(const char*) = delete;
    CString& operator+=(char) = delete;
    using StringT::AppendChar;
    CString& AppendChar(char) = delete;
};

// Bytes. Wide text becomes bytes only through CString::ToUtf8 or CString::ToAnsi.
class CStringA : public StringT<char, CStringA> {
public:
    using StringT::StringT;
    CStringA() = default;
    CStringA(const wchar_t*) = delete;
    CStringA(const CString&) = delete;
    CStringA(wchar_t, int = 1) = delete;
    using StringT::operator+=;
    CStringA& operator+=(wchar_t) = delete;
    using StringT::AppendChar;
    CStringA& AppendChar(wchar_t) = delete;
};

using CStringW = CString;

inline FormatArg::FormatArg(const CString& s)
    : m_kind(Kind::Wide), m_wide(s.GetString()), m_length(static_cast<size_t>(s.GetLength())) {}
inline FormatArg::FormatArg(const CStringA& s)
    : m_kind(Kind::Narrow), m_narrow(s.GetString()), m_length(static_cast<size_t>(s.GetLength())) {}

template <>
struct std::hash<CString> {
    size_t operator()(const CString& s) const noexcept { return std::hash<std::wstring>()(s.str()); }
};
template <>
struct std::hash<CStringA> {
    size_t operator()(const CStringA& s) const noexcept { return std::hash<std::string>()(s.str()); }
};
