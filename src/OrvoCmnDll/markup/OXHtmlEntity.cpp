/*
 * Turns character references into the characters they stand for, and writes markup characters back
 * as references. AppendDecoded and DecodeAttribute copy the text between ampersands and hand what
 * follows each one to ReadReference, which appends to the caller's string and returns how many
 * characters it took. Named references are looked up by Find in the constant table, numeric ones
 * go through NumericChar. A return of 0 means no reference was read, and the caller then writes
 * the ampersand itself, so no text is lost. FoldedBlanks stands apart: it only measures a run of
 * blanks and appends nothing.
 */
#include "OrvoCmnDll/markup/OXHtmlEntity.h"

#include <algorithm>

namespace {

// The longest name of the list, and of the names that may go without ";".
constexpr size_t kMaxName = 32;
// ReadReference tries prefixes of at most this length without ";", so a longer legacy name in the
// table would not be found that way.
constexpr size_t kMaxLegacyName = 6;

bool IsAsciiAlnum(wchar_t c) {
    return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

int DigitValue(wchar_t c, int base) {
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (base == 16) {
        if (c >= L'a' && c <= L'f')
            return c - L'a' + 10;
        if (c >= L'A' && c <= L'F')
            return c - L'A' + 10;
    }
    // -1 ends the digit loop of ReadReference; with base 10 the letters a to f end it too.
    return -1;
}

// The characters of the bytes 0x80-0x9F in windows-1252; 0 where it has none.
constexpr wchar_t kWindows1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

void AppendChar(std::wstring& out, wchar_t c) {
    out.push_back(c == 0x00A0 ? L' ' : c);
}

// The second character is 0 for entries of one character and must not be pushed, or a NUL would
// stand inside the text.
void AppendEntry(std::wstring& out, const COXHtmlEntity::Entry& entry) {
    AppendChar(out, entry.chars[0]);
    if (entry.chars[1])
        out.push_back(entry.chars[1]);
}

}  // namespace

const COXHtmlEntity::Entry* COXHtmlEntity::Find(std::wstring_view name) {
    if (name.empty() || name.size() > kMaxName)
        return nullptr;
    const Entry* end = kTable + kTableSize;
    // The binary search needs the table sorted by name in plain code unit order, upper case before
    // lower case; an entry out of place may not be found.
    const Entry* found = std::lower_bound(kTable, end, name, [](const Entry& entry, std::wstring_view key) {
        return std::wstring_view(entry.name) < key;
    });
    return found != end && std::wstring_view(found->name) == name ? found : nullptr;
}

wchar_t COXHtmlEntity::NumericChar(unsigned long code) {
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0xFFFD;
    // A code without a windows-1252 character, such as 0x81, has 0 in the table and falls through
    // to be returned as it is.
    if (code >= 0x80 && code <= 0x9F && kWindows1252[code - 0x80])
        return kWindows1252[code - 0x80];
    return static_cast<wchar_t>(code);
}

size_t COXHtmlEntity::ReadReference(std::wstring_view text, size_t at, std::wstring& out, bool inAttribute) {
    if (at >= text.size())
        return 0;
    if (text[at] == L'#') {
        size_t i = at + 1;
        int base = 10;
        if (i < text.size() && (text[i] == L'x' || text[i] == L'X')) {
            base = 16;
            ++i;
        }
        const size_t digits = i;
        unsigned long code = 0;
        // Once the code has passed 0x10FFFF it stays as it is while the remaining digits are still
        // consumed, so a long number cannot overflow and reads U+FFFD. "#150;" gives 1, 15, 150
        // (0x96), which is entry 22 of the table, U+2013, and 5 characters are taken.
        for (int digit; i < text.size() && (digit = DigitValue(text[i], base)) >= 0; ++i)
            code = code > 0x10FFFF
                       ? code
                       : code * static_cast<unsigned long>(base) + static_cast<unsigned long>(digit);
        // "&#" or "&#x" without a digit is no reference; out has not been touched yet.
        if (i == digits)
            return 0;
        if (i < text.size() && text[i] == L';')
            ++i;
        AppendChar(out, NumericChar(code));
        return i - at;
    }
    size_t end = at;
    while (end < text.size() && end - at < kMaxName && IsAsciiAlnum(text[end]))
        ++end;
    if (end == at)
        return 0;
    const std::wstring_view name = text.substr(at, end - at);
    const bool closed = end < text.size() && text[end] == L';';
    if (closed) {
        if (const Entry* entry = Find(name)) {
            AppendEntry(out, *entry);
            return name.size() + 1;
        }
    }
    // The longest prefix wins: for "copy2024" the loop tries "copy20", "copy2" and then "copy",
    // and returns 4, so the digits stay in the text.
    for (size_t length = std::min(name.size(), kMaxLegacyName); length >= 2; --length) {
        const Entry* entry = Find(name.substr(0, length));
        if (!entry || !entry->legacy)
            continue;
        if (inAttribute && length == name.size() && end < text.size() && text[end] == L'=')
            return 0;
        if (inAttribute && length < name.size())
            return 0;
        AppendEntry(out, *entry);
        return length;
    }
    if (closed) {
        wchar_t lower[kMaxName];
        bool upper = false;
        for (size_t i = 0; i < name.size(); ++i) {
            const wchar_t c = name[i];
            upper = upper || (c >= L'A' && c <= L'Z');
            lower[i] = c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + 32) : c;
        }
        // Without an upper-case letter the lowered name equals the one already looked up above, so
        // a second search could not succeed.
        if (upper) {
            if (const Entry* entry = Find(std::wstring_view(lower, name.size()))) {
                AppendEntry(out, *entry);
                return name.size() + 1;
            }
        }
    }
    return 0;
}

void COXHtmlEntity::AppendShown(std::wstring& out, std::wstring_view text) {
    const size_t start = out.size();
    out.append(text);
    // Only the part just appended is changed; what the caller had in out before start stays.
    std::replace(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(), L'\u00A0', L' ');
}

void COXHtmlEntity::AppendEscaped(std::wstring& out, std::wstring_view text) {
    for (wchar_t c : text) {
        switch (c) {
            case L'&':
                out += L"&amp;";
                break;
            case L'<':
                out += L"&lt;";
                break;
            case L'>':
                out += L"&gt;";
                break;
            case L'"':
                out += L"&quot;";
                break;
            default:
                out += c;
        }
    }
}

void COXHtmlEntity::AppendDecoded(std::wstring& out, std::wstring_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const size_t amp = text.find(L'&', i);
        AppendShown(out, text.substr(i, amp == std::wstring_view::npos ? std::wstring_view::npos : amp - i));
        if (amp == std::wstring_view::npos)
            return;
        const size_t used = ReadReference(text, amp + 1, out);
        if (used == 0)
            out += L'&';
        // Reading goes on after the reference, so characters it produced are not read again; with
        // used 0 it still moves past the ampersand, which keeps the loop advancing.
        i = amp + 1 + used;
    }
}

std::wstring COXHtmlEntity::DecodeAttribute(std::wstring_view value) {
    std::wstring out;
    out.reserve(value.size());
    size_t i = 0;
    while (i < value.size()) {
        const size_t amp = value.find(L'&', i);
        out.append(value.substr(i, amp == std::wstring_view::npos ? std::wstring_view::npos : amp - i));
        if (amp == std::wstring_view::npos)
            break;
        const size_t used = ReadReference(value, amp + 1, out, true);
        if (used == 0)
            out += L'&';
        i = amp + 1 + used;
    }
    return out;
}

COXHtmlEntity::BlankRun COXHtmlEntity::FoldedBlanks(std::wstring_view text, size_t first) {
    size_t end = first;
    while (end < text.size() && (text[end] == L' ' || text[end] == L'\t'))
        ++end;
    // This test comes before the one for a line start, so a line of nothing but blanks counts as a
    // line's end.
    if (end == text.size() || text[end] == L'\r' || text[end] == L'\n')
        return {end, false, false};  // the line's end: nothing shows after it
    const bool lineStart = first > 0 && (text[first - 1] == L'\r' || text[first - 1] == L'\n');
    // For "a  b" and first 1 the result is end 3, firstFolds false, restFold true: the first blank
    // shows by itself, the second only as "&nbsp;".
    return {end, lineStart, first > 0};  // a run at the text's start goes
}
