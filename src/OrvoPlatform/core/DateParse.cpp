// ParseDateText of DateFormat.h: one small reader per accepted form, tried in turn.
#include "OrvoPlatform/core/DateFormat.h"

#include <array>

#include "OrvoPlatform/core/AsciiCase.h"

namespace orvo_detail {
namespace {

constexpr std::array<std::wstring_view, 12> kMonths = {L"jan", L"feb", L"mar", L"apr", L"may", L"jun",
                                                       L"jul", L"aug", L"sep", L"oct", L"nov", L"dec"};
constexpr std::array<std::wstring_view, 7> kDays = {L"sunday",   L"monday", L"tuesday", L"wednesday",
                                                    L"thursday", L"friday", L"saturday"};

bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}
bool IsDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}
bool IsLetter(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}
bool SameNoCase(std::wstring_view a, std::wstring_view lower) {
    return EqualsAsciiLower(a, lower);
}

// A cursor over the text. Readers take it by value, so a failed attempt leaves nothing behind.
class Scanner {
public:
    explicit Scanner(std::wstring_view text) : m_text(text) {}

    bool AtEnd() const { return m_pos == m_text.size(); }
    bool Char(wchar_t c) {
        if (AtEnd() || m_text[m_pos] != c)
            return false;
        ++m_pos;
        return true;
    }
    // One or more blanks.
    bool Blanks() { return Skip(IsBlank) > 0; }
    // minDigits to maxDigits decimal digits, not followed by another digit.
    bool Number(int& value, size_t minDigits, size_t maxDigits, size_t* count = nullptr) {
        size_t start = m_pos;
        int v = 0;
        for (; !AtEnd() && IsDigit(m_text[m_pos]) && m_pos - start < maxDigits; ++m_pos)
            v = v * 10 + (m_text[m_pos] - L'0');
        size_t n = m_pos - start;
        if (n < minDigits || (!AtEnd() && IsDigit(m_text[m_pos])))
            return false;
        value = v;
        if (count)
            *count = n;
        return true;
    }
    // A run of ASCII letters, possibly empty.
    std::wstring_view Word() {
        size_t start = m_pos;
        Skip(IsLetter);
        return m_text.substr(start, m_pos - start);
    }
    // A run of characters that are neither blanks nor the end.
    std::wstring_view Token() {
        size_t start = m_pos;
        Skip([](wchar_t c) { return !IsBlank(c); });
        return m_text.substr(start, m_pos - start);
    }

private:
    template <class Pred>
    size_t Skip(Pred pred) {
        size_t start = m_pos;
        while (!AtEnd() && pred(m_text[m_pos]))
            ++m_pos;
        return m_pos - start;
    }

    std::wstring_view m_text;
    size_t m_pos = 0;
};

bool ReadMonthName(Scanner& s, int& month) {
    std::wstring_view word = s.Word();
    for (size_t i = 0; i < kMonths.size(); ++i)
        if (SameNoCase(word, kMonths[i])) {
            month = static_cast<int>(i) + 1;
            return true;
        }
    return false;
}

bool IsDayName(std::wstring_view word) {
    for (std::wstring_view day : kDays)
        if (SameNoCase(word, day) || SameNoCase(word, day.substr(0, 3)))
            return true;
    return false;
}

// Four digits, or two for 1970..2069.
bool ReadYear(Scanner& s, int& year) {
    size_t digits = 0;
    if (!s.Number(year, 2, 4, &digits) || digits == 3)
        return false;
    if (digits == 2)
        year += year < 70 ? 2000 : 1900;
    return true;
}

// "H:MM" or "H:MM:SS", hour of one or two digits.
bool ReadClock(Scanner& s, DateParts& p) {
    return s.Number(p.hour, 1, 2) && s.Char(L':') && s.Number(p.minute, 2, 2) &&
           (!s.Char(L':') || s.Number(p.second, 2, 2));
}

// "YYYY-M-D" or "YYYY/M/D", then nothing or a blank or 'T' and a clock time.
bool ReadNumericDate(Scanner s, DateParts& p) {
    if (!s.Number(p.year, 4, 4))
        return false;
    wchar_t separator = s.Char(L'-') ? L'-' : L'/';
    if ((separator == L'/' && !s.Char(L'/')) || !s.Number(p.month, 1, 2) || !s.Char(separator) ||
        !s.Number(p.day, 1, 2))
        return false;
    if (s.AtEnd())
        return true;
    return (s.Char(L'T') || s.Blanks()) && ReadClock(s, p) && s.AtEnd();
}

bool ReadClockOnly(Scanner s, DateParts& p) {
    return ReadClock(s, p) && s.AtEnd();
}

// RFC 1123 "06 Nov 1994 08:49:37 GMT" or RFC 850 "06-Nov-94 08:49:37 GMT"; the zone is optional
// and ignored.
bool ReadDayMonthYearClock(Scanner& s, DateParts& p) {
    if (!s.Number(p.day, 1, 2))
        return false;
    bool dashes = s.Char(L'-');
    if ((!dashes && !s.Blanks()) || !ReadMonthName(s, p.month))
        return false;
    if ((dashes ? !s.Char(L'-') : !s.Blanks()) || !ReadYear(s, p.year))
        return false;
    if (!s.Blanks() || !ReadClock(s, p))
        return false;
    if (s.AtEnd())
        return true;
    return s.Blanks() && !s.Token().empty() && s.AtEnd();
}

// asctime "Nov  6 08:49:37 1994", after the day name.
bool ReadAsctime(Scanner& s, DateParts& p) {
    return ReadMonthName(s, p.month) && s.Blanks() && s.Number(p.day, 1, 2) && s.Blanks() &&
           ReadClock(s, p) && s.Blanks() && s.Number(p.year, 4, 4) && s.AtEnd();
}

// The forms with a month name, with or without a leading day name.
bool ReadNamedDate(Scanner s, DateParts& p) {
    std::wstring_view first = s.Word();
    if (first.empty())
        return ReadDayMonthYearClock(s, p);
    if (!IsDayName(first))
        return false;
    if (s.Char(L',')) {
        s.Blanks();
        return ReadDayMonthYearClock(s, p);
    }
    return s.Blanks() && ReadAsctime(s, p);
}

std::wstring_view TrimBlanks(std::wstring_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

}  // namespace

std::optional<DateParts> ParseDateText(std::wstring_view text) {
    text = TrimBlanks(text);
    for (auto read : {ReadNumericDate, ReadClockOnly, ReadNamedDate}) {
        DateParts parts;
        if (read(Scanner(text), parts))
            return parts;
    }
    return std::nullopt;
}

}  // namespace orvo_detail
