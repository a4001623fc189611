/*
 * Turns dates written in page text, in single values and in web addresses into "YYYY-MM-DD", with
 * " hh:mm:ss" added when a time was read. FindInText tries MatchAt at the start of each run of
 * letters and digits; MatchAt only splits a date shape into Parts, and Accept then checks the
 * ranges, refuses future dates and formats the result. ReadValue goes through FindInText, while
 * FromUrl fills Parts from the path itself and shares only Accept. Month and weekday names come
 * from one table built from ICU on first use. The small readers take a position and move it on
 * only when they succeed, so a caller can try another form from the same place.
 */
#include "OvSpiderMod/engine/recognise/OXDateReader.h"

#include <unicode/dtfmtsym.h>
#include <unicode/uchar.h>

#include <chrono>
#include <cwchar>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "OrvoPlatform/core/Clock.h"

namespace SpiderKParser {

namespace {

// The earliest year Accept takes, inclusive, unless the reader was made to read any date.
constexpr int kFirstYear = 1995;
// Made to read any date: the first year a stored date takes.
constexpr int kFirstAnyYear = 100;

bool IsDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}
// The test for c >= 0 matters where wchar_t is signed. ASCII is answered without calling ICU;
// accented and Cyrillic letters need u_isalpha, or names such as "février" would break off in the
// middle.
bool IsLetter(wchar_t c) {
    if (c >= 0 && c < 0x80)
        return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
    return u_isalpha(static_cast<UChar32>(c));
}
bool IsAlnum(wchar_t c) {
    return IsDigit(c) || IsLetter(c);
}
// Besides the ASCII blanks this takes the no-break space, the ideographic space and the narrow
// no-break space, which pages put between the parts of a date.
bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == 0xA0 || c == 0x3000 || c == 0x202F;
}

// Lowers one character at a time, so the length never changes. The table's keys and the words
// looked up both pass through here, which is what makes them meet.
std::wstring Lower(const std::wstring& word) {
    std::wstring out;
    out.reserve(word.size());
    for (wchar_t c : word)
        out.push_back(static_cast<wchar_t>(u_tolower(static_cast<UChar32>(c))));
    return out;
}

// Walks by code point: U16_LENGTH is 2 for a surrogate pair, so a pair is read once and not as two
// halves.
std::wstring FromUnicode(const icu::UnicodeString& text) {
    std::wstring out;
    for (int32_t i = 0; i < text.length();) {
        const UChar32 c = text.char32At(i);
        out.push_back(static_cast<wchar_t>(c));
        i += U16_LENGTH(c);
    }
    return out;
}

// ICU abbreviations may end in a dot ("janv."), and a word from a page may or may not. Taking it
// off on both sides gives one key.
std::wstring WithoutDot(std::wstring word) {
    while (!word.empty() && word.back() == L'.')
        word.pop_back();
    return word;
}

// Month names of the eight languages, from ICU: exact names and abbreviations, and the full
// names for the prefix test ("Sept" of "September").
struct MonthNames {
    std::unordered_map<std::wstring, int> exact;
    std::vector<std::pair<std::wstring, int>> full;
    std::unordered_map<std::wstring, int> weekdays;  // full weekday names
    // Each shorter start (3 characters or more) of a full name: its month, 0 where the starts of
    // two months' names meet.
    std::unordered_map<std::wstring, int> starts;

    // Fills the exact names first and derives the starts from the full list afterwards, since a
    // clash shows only when the names of all the languages are there. A language ICU can't load is
    // passed over and the others still work.
    MonthNames() {
        for (const char* language : {"en", "de", "fr", "es", "it", "pt", "nl", "ru"}) {
            UErrorCode status = U_ZERO_ERROR;
            icu::DateFormatSymbols symbols(icu::Locale(language), status);
            if (U_FAILURE(status))
                continue;
            // Both forms are needed because some languages inflect the month beside a day: Russian
            // writes "января" in a date but "январь" standing alone.
            for (auto context : {icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::STANDALONE}) {
                for (auto width : {icu::DateFormatSymbols::WIDE, icu::DateFormatSymbols::ABBREVIATED}) {
                    int32_t count = 0;
                    const icu::UnicodeString* months = symbols.getMonths(count, context, width);
                    for (int32_t m = 0; m < count && m < 12; ++m) {
                        const std::wstring name = WithoutDot(Lower(FromUnicode(months[m])));
                        if (name.empty())
                            continue;
                        // emplace keeps the entry already there, so a spelling shared by several
                        // languages holds the month of the first one.
                        exact.emplace(name, m + 1);
                        if (width == icu::DateFormatSymbols::WIDE)
                            full.emplace_back(name, m + 1);
                    }
                }
                int32_t count = 0;
                const icu::UnicodeString* days =
                    symbols.getWeekdays(count, context, icu::DateFormatSymbols::WIDE);
                // ICU numbers weekdays from 1 (Sunday) and leaves index 0 empty, so the loop
                // starts at 1.
                for (int32_t d = 1; d < count && d <= 7; ++d) {
                    const std::wstring name = Lower(FromUnicode(days[d]));
                    if (!name.empty())
                        weekdays.emplace(name, d);
                }
            }
        }
        for (const auto& [name, number] : full) {
            for (size_t length = 3; length < name.size(); ++length) {
                auto [at, added] = starts.emplace(name.substr(0, length), number);
                // French "juin" and "juillet" both start with "jui": the first stores 6, the
                // second finds 6 instead of 7 and sets 0. A 0 differs from each month number, so
                // it stays 0 whatever comes later. "juil" belongs to July alone and keeps 7.
                if (!added && at->second != number)
                    at->second = 0;
            }
        }
    }
};

// Built on the first call and kept for the life of the process. The language sets it up once even
// when threads arrive together, and nobody changes it afterwards.
const MonthNames& Months() {
    static const MonthNames names;
    return names;
}

// The position after an ordinal ending of a day number: "st", "nd", "rd", "th", "er", "º", "ª".
int SkipOrdinal(const CString& text, int i) {
    static const wchar_t* const kEndings[] = {L"st", L"nd", L"rd", L"th", L"er", L"e"};
    const int n = text.GetLength();
    if (i < n && (text[i] == 0xBA || text[i] == 0xAA || text[i] == L'.'))
        return i + 1;
    for (const wchar_t* ending : kEndings) {
        const int length = static_cast<int>(std::wcslen(ending));
        if (i + length > n)
            continue;
        bool same = true;
        for (int k = 0; k < length && same; ++k)
            same = u_tolower(static_cast<UChar32>(text[i + k])) == static_cast<UChar32>(ending[k]);
        // The ending must close the word: in "3enero" the "e" is followed by "n", so it is left as
        // the start of the month name.
        if (same && (i + length == n || !IsAlnum(text[i + length])))
            return i + length;
    }
    return i;
}

int SkipBlanks(const CString& text, int i) {
    while (i < text.GetLength() && IsBlank(text[i]))
        ++i;
    return i;
}

// Reads 1..maxDigits digits; -1 when there is none or more follow.
int ReadNumber(const CString& text, int& i, int minDigits, int maxDigits) {
    int value = 0;
    int digits = 0;
    int k = i;
    while (k < text.GetLength() && IsDigit(text[k])) {
        if (++digits > maxDigits)
            return -1;
        value = value * 10 + (text[k] - L'0');
        ++k;
    }
    if (digits < minDigits)
        return -1;
    i = k;
    return value;
}

// A word of letters from i; empty when none.
CString ReadWord(const CString& text, int& i) {
    const int start = i;
    while (i < text.GetLength() && IsLetter(text[i]))
        ++i;
    return text.Mid(start, i - start);
}

// Skips a linking word of dates ("de", "of", "del") and blanks; returns the new position.
int SkipLinkWord(const CString& text, int i) {
    int k = SkipBlanks(text, i);
    int w = k;
    const CString word = ReadWord(text, w);
    if (word.CompareNoCase(L"de") == 0 || word.CompareNoCase(L"of") == 0 || word.CompareNoCase(L"del") == 0)
        return SkipBlanks(text, w);
    return k;
}

// Days since 1970-01-01 in the Gregorian calendar. The year is counted from March, so the leap day
// falls at its end and the month lengths fit one formula. For 1970-01-01: y becomes 1969, era 4,
// yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
long long DaysFromCivil(int y, int m, int d) {
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// month must be 1 to 12, as it indexes the table; both callers test that first in the same
// condition. 2000 has a 29 February, 1900 has none.
int DaysInMonth(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0))
        return 29;
    return kDays[month - 1];
}

}  // namespace

// What MatchAt or FromUrl read, with no range checked yet. The zeros of a fresh Parts fail Accept,
// so a half-filled one can't become a date. The hour, minute and second count only with hasTime,
// as a failed try at a time may leave values in them; zoneMinutes counts only with hasZone and is
// positive east of UTC.
struct COXDateReader::Parts {
    int year = 0;
    int month = 0;
    int day = 0;
    bool hasTime = false;
    int hour = 0;
    int minute = 0;
    int second = 0;
    bool hasZone = false;
    int zoneMinutes = 0;
};

// A now of 0 means the current time, taken once here: later reads compare with this moment, not
// with the time of the call.
COXDateReader::COXDateReader(const CString& language, long long now, bool anyDate)
    : m_nDayFirst(DayFirst(language)),
      m_nNow(now ? now
                 : std::chrono::duration_cast<std::chrono::seconds>(Clock::CurrentTime().time_since_epoch())
                       .count()),
      m_bAnyDate(anyDate) {}

// Returns 1 for day first, 0 for month first and -1 for not known. "en" alone and "en_US" give 0,
// "en-GB" and "de" give 1. MatchAt refuses an ambiguous numeric date on -1.
int COXDateReader::DayFirst(const CString& language) {
    if (language.IsEmpty())
        return -1;
    CString tag = language;
    tag.MakeLower();
    tag.Replace(L'_', L'-');
    if (tag.Left(2) != L"en")
        return 1;
    if (tag == L"en" || tag == L"en-us" || tag.Left(6) == L"en-us-")
        return 0;
    return 1;
}

// Reads the form Accept writes. The fixed positions allow a time after the day, so "2024-05-01
// 10:20:00" gives the same number as "2024-05-01", but a third digit of the day fails.
long long COXDateReader::DayNumber(const CString& date) {
    if (date.GetLength() < 10 || date[4] != L'-' || date[7] != L'-')
        return -1;
    int i = 0;
    const int year = ReadNumber(date, i, 4, 4);
    i = 5;
    const int month = ReadNumber(date, i, 2, 2);
    i = 8;
    const int day = ReadNumber(date, i, 2, 2);
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return -1;
    return DaysFromCivil(year, month, day);
}

// Takes full names only, in any case. The length test keeps long and very short words away from
// the lowering and the lookup.
bool COXDateReader::IsWeekdayName(const CString& word) {
    if (word.GetLength() < 3 || word.GetLength() > 16)
        return false;
    const MonthNames& names = Months();
    return names.weekdays.find(Lower(word.str())) != names.weekdays.end();
}

// Returns 1 to 12, or 0 for no month. It is asked for nearly every word of a text, so the length
// is tested before a key is built, and again after the dots are gone.
int COXDateReader::MonthOfName(const CString& word) {
    if (word.GetLength() < 3 || word.GetLength() > 12)
        return 0;
    const std::wstring key = WithoutDot(Lower(word.str()));
    if (key.size() < 3)
        return 0;
    const MonthNames& names = Months();
    // Exact names go first, as a name of three letters such as "mai" has no shorter start in the
    // other map. A start shared by two months returns its stored 0, the same as an unknown word.
    auto found = names.exact.find(key);
    if (found != names.exact.end())
        return found->second;
    // The start of one month's full names only.
    auto start = names.starts.find(key);
    return start == names.starts.end() ? 0 : start->second;
}

// The one gate for dates from text and from addresses. It returns an empty string for a date that
// can't be, such as 31 April. The month is tested before DaysInMonth uses it as an index.
CString COXDateReader::Accept(const Parts& p) const {
    if (p.year < (m_bAnyDate ? kFirstAnyYear : kFirstYear) || p.month < 1 || p.month > 12 || p.day < 1 ||
        p.day > DaysInMonth(p.year, p.month))
        return CString();
    // A time out of range refuses the whole date, not just the time.
    if (p.hasTime && (p.hour > 23 || p.minute > 59 || p.second > 59))
        return CString();
    // This UTC moment serves only the test against now. The text written below keeps the wall time
    // as the page gave it, without its zone.
    long long seconds = DaysFromCivil(p.year, p.month, p.day) * 86400;
    if (p.hasTime)
        seconds += p.hour * 3600 + p.minute * 60 + p.second;
    // A wall time without a zone may run up to 14 hours ahead of UTC.
    if (p.hasZone)
        seconds -= p.zoneMinutes * 60LL;
    else
        seconds -= 14 * 3600;
    if (seconds > m_nNow && !m_bAnyDate)
        return CString();
    CString out;
    if (p.hasTime)
        out.Format(L"%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute, p.second);
    else
        out.Format(L"%04d-%02d-%02d", p.year, p.month, p.day);
    return out;
}

namespace {

// A time "hh:mm[:ss][.fff]" with an optional "am"/"pm" and zone ("Z", "+hh:mm", "+hhmm", "GMT",
// "UTC"), read from i. False (i unchanged) when there is none.
bool ReadTime(const CString& text, int& i, int& hour, int& minute, int& second, bool& hasZone, int& zone) {
    int k = i;
    const int h = ReadNumber(text, k, 1, 2);
    if (h < 0 || k >= text.GetLength() || text[k] != L':')
        return false;
    ++k;
    const int m = ReadNumber(text, k, 2, 2);
    if (m < 0)
        return false;
    int s = 0;
    if (k < text.GetLength() && text[k] == L':') {
        // The seconds are tried with a position of their own: if two digits don't follow the
        // colon, the time stands as hh:mm with 0 seconds.
        int j = k + 1;
        const int value = ReadNumber(text, j, 2, 2);
        if (value >= 0) {
            s = value;
            k = j;
        }
    }
    // A dot or comma belongs to the time only with a digit right behind it; one that ends a
    // sentence is left alone. The fraction is passed over and not kept.
    if (k < text.GetLength() && (text[k] == L'.' || text[k] == L',') && k + 1 < text.GetLength() &&
        IsDigit(text[k + 1])) {
        ++k;
        while (k < text.GetLength() && IsDigit(text[k]))
            ++k;
    }
    hour = h;
    minute = m;
    second = s;
    // am / pm, also written "a.m." / "p.m."
    int j = SkipBlanks(text, k);
    for (const wchar_t* marker : {L"a.m.", L"p.m.", L"am", L"pm"}) {
        const int length = static_cast<int>(std::wcslen(marker));
        if (j + length > text.GetLength())
            continue;
        bool same = true;
        for (int q = 0; q < length && same; ++q)
            same = u_tolower(static_cast<UChar32>(text[j + q])) == static_cast<UChar32>(marker[q]);
        // A letter behind the marker means it is the start of another word, as in "10:20 amid".
        if (!same || (j + length < text.GetLength() && IsLetter(text[j + length])))
            continue;
        // With a marker the hour must be 1 to 12. "13:30 pm" is no time at all, and the date
        // before it is then kept without one.
        if (hour > 12 || hour == 0)
            return false;
        // 3:05 pm becomes 15:05, 12:15 pm stays 12:15 and 12:15 am becomes 0:15.
        if (marker[0] == L'p' && hour < 12)
            hour += 12;
        else if (marker[0] == L'a' && hour == 12)
            hour = 0;
        k = j + length;
        break;
    }
    hasZone = false;
    zone = 0;
    j = k;
    // "10:20:30 -0600": one blank may come before a numeric zone.
    if (j + 2 < text.GetLength() && text[j] == L' ' && (text[j + 1] == L'+' || text[j + 1] == L'-') &&
        IsDigit(text[j + 2]))
        ++j;
    if (j < text.GetLength() && text[j] == L'Z' && (j + 1 >= text.GetLength() || !IsAlnum(text[j + 1]))) {
        hasZone = true;
        k = j + 1;
    } else if (j < text.GetLength() && (text[j] == L'+' || text[j] == L'-')) {
        // ReadNumber takes two to four digits, so "+0530" comes back as 530 and is split into 5
        // and 30, while "+05:30" gives 5 and reads the 30 after the colon. Both make 330 minutes.
        const int sign = text[j] == L'+' ? 1 : -1;
        int n = j + 1;
        const int start = n;
        const int zh = ReadNumber(text, n, 2, 4);
        if (zh >= 0) {
            int hours = zh;
            int minutes = 0;
            if (n - start == 4) {
                hours = zh / 100;
                minutes = zh % 100;
            } else if (n < text.GetLength() && text[n] == L':') {
                int q = n + 1;
                const int zm = ReadNumber(text, q, 2, 2);
                if (zm >= 0) {
                    minutes = zm;
                    n = q;
                }
            }
            // Three digits can't be split into hours and minutes with certainty, so they are no
            // zone. When the zone is refused k stays behind the time, which still counts.
            if (n - start != 3 && n - start > 1 && hours <= 14 && minutes < 60) {
                hasZone = true;
                zone = sign * (hours * 60 + minutes);
                k = n;
            }
        }
    } else {
        j = SkipBlanks(text, k);
        int w = j;
        const CString word = ReadWord(text, w);
        // Compared with case, in capitals only. The zone stays 0 and k moves past the word; with
        // another word k stays put, so the blanks and the word remain unread.
        if (word == L"GMT" || word == L"UTC") {
            hasZone = true;
            k = w;
        }
    }
    i = k;
    return true;
}

// The time after a date: blanks, a joining mark or word ("at", "um", "à", ",", "-", "|", "T").
bool ReadTrailingTime(const CString& text, int& i, int& hour, int& minute, int& second, bool& hasZone,
                      int& zone) {
    // Works on k and sets i only at the end, so a date without a time leaves the caller's position
    // alone. The mark and the word are both optional and may follow each other, as in "5 May 2024,
    // at 10:20".
    int k = i;
    if (k < text.GetLength() && text[k] == L'T') {
        ++k;
    } else {
        k = SkipBlanks(text, k);
        if (k < text.GetLength() &&
            (text[k] == L',' || text[k] == L'-' || text[k] == L'|' || text[k] == 0xB7 || text[k] == L'/' ||
             text[k] == 0x2014 || text[k] == 0x2013))
            k = SkipBlanks(text, k + 1);
        int w = k;
        const CString word = ReadWord(text, w);
        if (!word.IsEmpty()) {
            static const wchar_t* const kJoins[] = {L"at",   L"um", L"à",   L"a", L"às",
                                                    L"alle", L"om", L"las", L"à"};
            bool join = false;
            for (const wchar_t* j : kJoins)
                join = join || word.CompareNoCase(j) == 0;
            // A word that joins nothing ends the search: in "5 May 2024 updated 10:20" the time is
            // not taken as the date's.
            if (!join)
                return false;
            k = SkipBlanks(text, w);
        }
    }
    if (!ReadTime(text, k, hour, minute, second, hasZone, zone))
        return false;
    i = k;
    return true;
}

}  // namespace

// Tests for a date that begins exactly at start, which must lie inside the text. True means only
// that the shape fits: "2024-13-40" passes here and Accept refuses it. The first number's digits
// choose the form: four for year first, one or two for day or month first; a word must be a month.
bool COXDateReader::MatchAt(const CString& text, int start, Parts& p) const {
    const int n = text.GetLength();
    int i = start;
    p = Parts();
    if (IsDigit(text[i])) {
        int k = i;
        const int first = ReadNumber(text, k, 1, 4);
        if (first < 0)
            return false;
        const int firstDigits = k - i;
        if (firstDigits == 4 && k < n && (text[k] == L'-' || text[k] == L'/' || text[k] == L'.')) {
            const wchar_t sep = text[k];
            int j = k + 1;
            const int month = ReadNumber(text, j, 1, 2);
            // Both separators must be the same, so "2024-05/01" is no date.
            if (month < 0 || j >= n || text[j] != sep)
                return false;
            ++j;
            const int day = ReadNumber(text, j, 1, 2);
            if (day < 0)
                return false;
            p.year = first;
            p.month = month;
            p.day = day;
            // The digit needed after the separator sends "1. Mai 2024" on to the branch for month
            // names, where the dot is an ordinal.
            k = j;
        } else if (firstDigits <= 2 && k < n && (text[k] == L'.' || text[k] == L'/' || text[k] == L'-') &&
                   k + 1 < n && IsDigit(text[k + 1])) {
            const wchar_t sep = text[k];
            int j = k + 1;
            const int second = ReadNumber(text, j, 1, 2);
            if (second < 0 || j >= n || text[j] != sep)
                return false;
            ++j;
            const int year = ReadNumber(text, j, 4, 4);
            if (year < 0)
                return false;
            // Dots mean day first in each language. For slashes and hyphens the language decides,
            // so 03/04/2024 is 4 March for "en-us", 3 April for "de" and refused when the language
            // is not known.
            int dayFirst = sep == L'.' ? 1 : m_nDayFirst;
            // A number over 12 can't be a month and overrides the language: 25/03/2024 is 25 March
            // even for "en-us". Equal numbers such as 05/05/2024 read the same both ways and need
            // no language.
            if (first > 12 && second <= 12)
                dayFirst = 1;
            else if (second > 12 && first <= 12)
                dayFirst = 0;
            else if (first != second && dayFirst < 0)
                return false;
            p.year = year;
            p.day = dayFirst == 0 ? second : first;
            p.month = dayFirst == 0 ? first : second;
            k = j;
        } else if (firstDigits <= 2) {
            // day [ordinal] [de|of] Month[.] [de|,] year
            int j = SkipOrdinal(text, k);
            j = SkipLinkWord(text, j);
            const int wordStart = j;
            const CString word = ReadWord(text, j);
            if (word.IsEmpty() || j == wordStart)
                return false;
            const int month = MonthOfName(word);
            if (!month)
                return false;
            if (j < n && text[j] == L'.')
                ++j;
            if (j < n && text[j] == L',')
                ++j;
            j = SkipLinkWord(text, j);
            if (j < n && text[j] == L',')
                j = SkipBlanks(text, j + 1);
            // The year needs exactly four digits; "5 May 24" is not guessed at.
            const int year = ReadNumber(text, j, 4, 4);
            if (year < 0)
                return false;
            p.year = year;
            p.month = month;
            p.day = first;
            k = j;
        } else {
            return false;
        }
        if (k < n && IsDigit(text[k]))
            return false;
        // A missing time doesn't fail the match; Accept then writes the short form.
        p.hasTime = ReadTrailingTime(text, k, p.hour, p.minute, p.second, p.hasZone, p.zoneMinutes);
        return true;
    }
    // Month[.] day[ordinal][,] year
    int j = i;
    // Plain words of a text end here, after one lookup. "May 3rd, 2024" goes on: day 3, "rd" and
    // the comma skipped, year 2024.
    const CString word = ReadWord(text, j);
    const int month = MonthOfName(word);
    if (!month)
        return false;
    if (j < n && text[j] == L'.')
        ++j;
    j = SkipBlanks(text, j);
    const int day = ReadNumber(text, j, 1, 2);
    if (day < 0 || j == i)
        return false;
    j = SkipOrdinal(text, j);
    if (j < n && text[j] == L',')
        ++j;
    j = SkipLinkWord(text, j);
    const int year = ReadNumber(text, j, 4, 4);
    if (year < 0 || (j < n && IsDigit(text[j])))
        return false;
    p.year = year;
    p.month = month;
    p.day = day;
    p.hasTime = ReadTrailingTime(text, j, p.hour, p.minute, p.second, p.hasZone, p.zoneMinutes);
    return true;
}

// Returns the first date that Accept takes. at gets the index where it starts and is left
// untouched when there is none, so the caller must set it beforehand.
CString COXDateReader::FindInText(const CString& text, int* at) const {
    const int n = text.GetLength();
    for (int i = 0; i < n; ++i) {
        const wchar_t c = text[i];
        // Tries only where a run of letters and digits begins, so the tail of a longer number or
        // code is not read as a date.
        if (!IsAlnum(c) || (i > 0 && IsAlnum(text[i - 1])))
            continue;
        Parts parts;
        if (!MatchAt(text, i, parts))
            continue;
        // A refused or failed start doesn't end the search, and the next one may lie inside the
        // same phrase: "5/6 May 2024" fails at 5 and gives 6 May from the 6.
        CString date = Accept(parts);
        if (date.IsEmpty())
            continue;
        if (at)
            *at = i;
        return date;
    }
    return CString();
}

CString COXDateReader::ReadValue(const CString& value) const {
    CString text = value;
    text.Trim();
    int at = -1;
    CString date = FindInText(text.Left(80), &at);
    // The date must start within the first 17 characters, which leaves room for a label: in
    // "Published: 5 May 2024" it starts at 11. One further in is taken for part of a longer text
    // and gives an empty string.
    return at >= 0 && at <= 16 ? date : CString();
}

// Looks only behind the host, so digits in a host name don't count. The query is searched along
// with the path; the fragment is cut off. An address with a host and no slash after it gives an
// empty string.
CString COXDateReader::FromUrl(const CString& url) const {
    int pathStart = url.Find(L"://");
    pathStart = pathStart < 0 ? 0 : url.Find(L'/', pathStart + 3);
    if (pathStart < 0)
        return CString();
    int end = url.Find(L'#', pathStart);
    const CString path = url.Mid(pathStart, end < 0 ? url.GetLength() : end - pathStart);
    const int n = path.GetLength();
    // The shortest forms, "2024/5/1" and "20240501", have 8 characters, so a later start can't
    // hold a date.
    for (int i = 0; i + 8 <= n; ++i) {
        if (!IsDigit(path[i]) || (i > 0 && IsDigit(path[i - 1])))
            continue;
        Parts p;
        int k = i;
        const int year = ReadNumber(path, k, 4, 4);
        // Four digits are tried first; a longer run fails there and is read as a packed date.
        // 20240501 gives 20240501 / 10000 = 2024, 202405 % 100 = 5 and 20240501 % 100 = 1. Many
        // article numbers drop out in Accept: 12345678 would need month 56.
        if (year < 0) {
            int j = i;
            const int packed = ReadNumber(path, j, 8, 8);
            if (packed < 0 || (j < n && IsAlnum(path[j]) && path[j] != L'_'))
                continue;
            p.year = packed / 10000;
            p.month = packed / 100 % 100;
            p.day = packed % 100;
        } else {
            if (k >= n || (path[k] != L'/' && path[k] != L'-' && path[k] != L'_'))
                continue;
            const wchar_t sep = path[k];
            int j = k + 1;
            const int month = ReadNumber(path, j, 1, 2);
            if (month < 0 || j >= n || path[j] != sep)
                continue;
            ++j;
            const int day = ReadNumber(path, j, 1, 2);
            // Text may follow the day, as in "2024-05-01-title", but not another digit.
            if (day < 0 || (j < n && IsDigit(path[j])))
                continue;
            p.year = year;
            p.month = month;
            p.day = day;
        }
        // A number that makes no acceptable date is passed over, and the search goes on to the
        // next run of digits.
        CString date = Accept(p);
        if (!date.IsEmpty())
            return date;
    }
    return CString();
}

}  // namespace SpiderKParser
