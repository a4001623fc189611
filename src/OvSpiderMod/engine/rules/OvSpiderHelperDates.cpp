// Date recognition: normalising date texts, finding dates after labels or anywhere, choosing a
// page's date, date defaults of fields and the site-update check. Dates are read by one parser in
// the process's local time; "now" comes from the platform clock, read once per call.
#include <chrono>
#include <ctime>
#include <cwchar>
#include <iterator>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXHttpResponse.h"
#include "OrvoCmnDll/markup/OXRegExpression.h"
#include "OrvoNetLib/URLItem.h"
#include "OrvoPlatform/core/Clock.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderSiteField.h"
#include "OvSpiderMod/siterule/OXExtractContext.h"

using SpiderObjects::COXExtractContext;

namespace {

// Whole seconds since the clock's epoch, the scale on which mktime results are compared and
// subtracted. Callers take the value once and pass it on, so that one search measures its dates
// against a single moment.
long long NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(Clock::CurrentTime().time_since_epoch()).count();
}

// localtime_r fills the caller's own struct, where localtime would hand out a buffer shared
// between threads.
std::tm LocalTime(long long seconds) {
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&time, &local);
    return local;
}

// The result must fit 64 characters with its terminator: wcsftime returns 0 when it does not, and
// the text then comes out empty.
CString FormatLocal(long long seconds, const wchar_t* format) {
    const std::tm local = LocalTime(seconds);
    wchar_t buffer[64];
    const size_t length = wcsftime(buffer, sizeof(buffer) / sizeof(buffer[0]), format, &local);
    return CString(buffer, static_cast<int>(length));
}

// Reads a run of 1..maxDigits digits at position; -1 when there is none.
int ReadNumber(const CString& text, int& position, int maxDigits, int* digits = nullptr) {
    // Stops after maxDigits even when more digits follow, leaving position on the next one, so the
    // caller has to check what stands there. "20190" read with a limit of 4 gives 2019 and leaves
    // position at the "0". With the limits used here the value stays below 10000.
    int value = 0;
    int count = 0;
    while (position < text.GetLength() && count < maxDigits && text[position] >= L'0' &&
           text[position] <= L'9') {
        value = value * 10 + (text[position] - L'0');
        ++position;
        ++count;
    }
    if (digits)
        *digits = count;
    return count ? value : -1;
}

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// month must already lie in 1..12, since it indexes the table unchecked; ReadDateParts tests the
// month earlier in the same condition.
int DaysInMonth(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == 0x3000;
}

// The three date patterns after labels, and the prefix of their forms without labels.
const wchar_t* const kTimePart = LR"re(([\s]+\d{1,2}[\:]{1}\d{1,2}[\:]{0,1}\d{0,2}){0,1})re";
// index 0 is a four-digit year, 1 a two-digit year, 2 month and day alone. Each pattern holds
// exactly two capture groups, the whole date with its time and the time inside it. The callers
// step through the captures by that number, so a further group here would shift their reading.
CString DatePattern(int index) {
    // The day is no start of a longer number ("2019-2-123" is no 2019-2-12), but a time may follow it
    // with no blank, as text joined from inline elements has it ("2019-02-1210:30").
    static const wchar_t* const kDates[] = {LR"re([1|2]{1}\d{3}-\d{1,2}-\d{1,2}(?=\D|$|\d{1,2}:))re",
                                            LR"re(\d{2}-\d{1,2}-\d{1,2}(?=\D|$|\d{1,2}:))re",
                                            LR"re(\d{1,2}-\d{1,2}(?=\D|$|\d{1,2}:))re"};
    CString pattern(L"(");
    pattern += kDates[index];
    pattern += kTimePart;
    pattern += L")";
    return pattern;
}

// Capture groups a label adds in front of the date pattern.
int CountGroups(const CString& pattern) {
    // An escaped character is skipped together with its backslash, and "(?" opens a group that
    // captures nothing. So "(a|b)\(c" counts 1.
    int groups = 0;
    for (int i = 0; i < pattern.GetLength(); ++i) {
        if (pattern[i] == L'\\') {
            ++i;
            continue;
        }
        if (pattern[i] == L'(' && (i + 1 >= pattern.GetLength() || pattern[i + 1] != L'?'))
            ++groups;
    }
    return groups;
}

bool IsDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

// The second range takes in accented letters; the multiplication and division signs lie within it
// and are left out.
bool IsLatinLetter(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') ||
           (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7);
}

bool IsNumberMark(wchar_t c) {
    return c == L'-' || c == L'.' || c == L'/' || c == L':' || c == L',';
}

// Characters of a count after a number range ("3-4天", "10-15分钟", "5-10人").
bool IsCountWord(wchar_t c) {
    static const wchar_t kWords[] = L"天日号分秒小时周月年岁个次人元倍场页米名件位家项度集章万千百亿斤公克里";
    return wcschr(kWords, c) != nullptr;
}

// A month and day without a year is a date only where the page writes it as one: with a time
// after it, or as "MM-DD" on its own. A pair cut from a longer number run ("2011-02-29", "2-1-2019",
// "3.10-3.12", "555-12-34") or a pair that prose puts beside a word ("a 2-1 win", "10-15
// minutes", "pages 12-15", "3-4天") is none. start: the pair's position in text.
bool StandsAsMonthDay(const CString& text, int start, const CString& value) {
    const int n = text.GetLength();
    // end walks over the whole digit runs in the text, not just the part the pattern captured. In
    // "05-2810:30" the second run is "2810", so digits[1] becomes 4 although value holds "05-28".
    int end = start;
    int digits[2] = {0, 0};
    bool zero = false;
    for (int side = 0; side < 2; ++side) {
        if (end < n && text[end] == L'0')
            zero = true;
        while (end < n && IsDigit(text[end])) {
            ++end;
            ++digits[side];
        }
        if (side == 0)
            ++end;  // the "-"
    }
    // A mark in front counts against the pair only with a digit before it: "02-29" in "2011-02-29"
    // is refused, while a pair straight after a colon that follows a word goes on to the next
    // tests.
    const wchar_t before = start > 0 ? text[start - 1] : L' ';
    if (IsLatinLetter(before) || (IsNumberMark(before) && start > 1 && IsDigit(text[start - 2])))
        return false;
    // A time straight after a day of two digits, as text joined from inline elements has it
    // ("05-2810:30").
    if ((digits[1] == 3 || digits[1] == 4) && end < n && text[end] == L':' && end + 1 < n &&
        IsDigit(text[end + 1]))
        return true;
    // A mark after the pair matters only when a digit follows it, so a full stop or comma that
    // ends a sentence does no harm: "05-28." passes here, "3.10-3.12" style runs do not.
    if (end < n) {
        const wchar_t after = text[end];
        if (IsDigit(after) || IsLatinLetter(after) || after == L'%' ||
            (IsNumberMark(after) && end + 1 < n && IsDigit(text[end + 1])))
            return false;
    }
    // A time after the pair ("05-28 10:30", "6-1 8:00").
    if (value.Find(L':') > 0)
        return true;
    // Without a time both numbers need two digits, so "6-1" ends here, as a score or a range
    // would.
    if (digits[0] != 2 || digits[1] != 2)
        return false;
    // This look ahead comes before the leading zero is considered, so a zero does not save a pair
    // with a word after it: "05-10 minutes" is refused just as "10-15 minutes" is.
    int next = end;
    while (next < n && IsBlank(text[next]))
        ++next;
    if (next < n && (IsLatinLetter(text[next]) || IsCountWord(text[next])))
        return false;
    if (zero)
        return true;
    // "12-15" without a leading zero: not after a word ("pages 12-15", "pp. 12-15").
    int previous = start - 1;
    // Steps back over blanks and then at most one dot, so that both "pages 12-15" and "pp. 12-15"
    // end on a letter and are refused.
    while (previous >= 0 && IsBlank(text[previous]))
        --previous;
    if (previous >= 0 && text[previous] == L'.')
        --previous;
    return previous < 0 || !IsLatinLetter(text[previous]);
}

// Appends the accepted outer captures of pattern; true when mode 0 found its date. monthDay:
// the pattern's dates have no year, and each must stand as a date where it is.
bool CollectDates(const CString& text, const CString& pattern, int outerGroup, int groups,
                  CStringArray& dates, int mode, long long now, int& added, bool monthDay = false) {
    // values is one flat list holding all captures of the first match, then those of the second,
    // and so on; positions runs parallel to it. The positions are fetched for month-day patterns
    // alone, as no other check needs them.
    CStringArray values;
    CUIntArray positions;
    if (!COXRegExpression::ExtractMatchValue(text, pattern, values, monthDay ? &positions : nullptr))
        return false;
    // outerGroup is the index of the whole date among the captures of one match and groups the
    // step to the next match. With one group in the label the dates sit at 0-based indexes 1, 4,
    // 7.
    for (INT_PTR i = outerGroup; i < values.GetSize(); i += groups) {
        long long time = 0;
        // Impossible dates and dates ahead of now are dropped. A month and day without a year is
        // read in the current year, so "12-25" met in March lies in the future and is not taken.
        if (!COvSpiderHelper::ParseDateTimeText(values[i], &time, now) || time > now)
            continue;
        if (monthDay && !StandsAsMonthDay(text, static_cast<int>(positions[i]), values[i]))
            continue;
        dates.Add(values[i]);
        ++added;
        if (mode == 0)
            return true;
    }
    // In the collecting mode the result is false even when dates were found; the callers look at
    // added for that.
    return false;
}

// Reads the digits at position (any count); -1 when there is none.
int ReadDigits(const CString& text, int& position, int* count) {
    int value = 0;
    *count = 0;
    while (position < text.GetLength() && IsDigit(text[position])) {
        // Digits past the ninth no longer change the value, which keeps it within an int, but they
        // still count. "12345678901" gives 123456789 with a count of 11, and callers refuse such
        // runs by the count.
        if (*count < 9)
            value = value * 10 + (text[position] - L'0');
        ++position;
        ++*count;
    }
    return *count ? value : -1;
}

// Dates written with the year last, "2-1-2019", "1/2/2019", "25.12.2019", as "2019-2-1 ": the
// day first after dots or where the first number is above 12, the month first otherwise. A run
// of more numbers ("1.2.3.2019", "555-12-2019") stays.
void RewriteYearLast(CString& text) {
    const int n = text.GetLength();
    CString out;
    int copied = 0;
    for (int i = 0; i < n; ++i) {
        // Starts only at the head of a digit run that is not itself the continuation of a longer
        // one. In "555-12-2019" the "555" fails on its length, and this test then keeps "12-2019"
        // from being tried on its own.
        if (!IsDigit(text[i]) || (i > 0 && IsDigit(text[i - 1])) ||
            (i > 1 && IsNumberMark(text[i - 1]) && IsDigit(text[i - 2])))
            continue;
        int k = i;
        int count[3];
        const int first = ReadDigits(text, k, &count[0]);
        if (count[0] > 2 || k >= n || (text[k] != L'-' && text[k] != L'/' && text[k] != L'.'))
            continue;
        const wchar_t mark = text[k++];
        const int second = ReadDigits(text, k, &count[1]);
        if (second < 0 || count[1] > 2 || k >= n || text[k] != mark)
            continue;
        ++k;
        const int year = ReadDigits(text, k, &count[2]);
        if (count[2] != 4 || (k < n && IsNumberMark(text[k]) && k + 1 < n && IsDigit(text[k + 1])))
            continue;
        // "25.12.2019" becomes "2019-12-25 ", "1/2/2019" becomes "2019-1-2 " and "13/2/2019"
        // becomes "2019-2-13 ". Month and day are not checked for range here; ReadDateParts
        // refuses the impossible ones later.
        const bool dayFirst = mark == L'.' || first > 12;
        CString date;
        date.Format(L"%d-%d-%d ", year, dayFirst ? second : first, dayFirst ? first : second);
        out.Append(text.GetString() + copied, i - copied);
        out += date;
        copied = k;
        // The loop's own increment then lands on k, the first character after the date.
        i = k - 1;
    }
    if (copied == 0)
        return;
    out.Append(text.GetString() + copied, n - copied);
    text = out;
}

// "3月21日" as "03-21": the month and day in two digits each, as a list of dates writes them.
void RewriteMonthDay(CString& text) {
    CStringArray matches;
    CUIntArray positions;
    const wchar_t* const kPattern = LR"re((\d{1,2})[\s]*月[\s]*(\d{1,2})[\s]*日)re";
    if (!COXRegExpression::ExtractMatchExpress(text, kPattern, matches, &positions))
        return;
    CString out;
    int copied = 0;
    // Positions refer to the text before any rewriting, so the result is built in out and assigned
    // after the loop. A match that is skipped stays as written, because copied has not moved past
    // it.
    for (INT_PTR i = 0; i < matches.GetSize(); ++i) {
        CStringArray values;
        COXRegExpression::ExtractMatchValue(matches[i], kPattern, values);
        if (values.GetSize() < 2)
            continue;
        CString date;
        // The padding matters: StandsAsMonthDay refuses "3-21" without a time, but takes "03-21"
        // for its two digits on each side and its leading zero.
        date.Format(L"%02d-%02d", COXStringHelper::ParseINT(values[0]), COXStringHelper::ParseINT(values[1]));
        const int start = static_cast<int>(positions[i]);
        out.Append(text.GetString() + copied, start - copied);
        out += date;
        copied = start + matches[i].GetLength();
    }
    out.Append(text.GetString() + copied, text.GetLength() - copied);
    text = out;
}

// Whether text at position starts with word, Latin letters compared without case.
bool StartsWith(const CString& text, int position, const wchar_t* word) {
    // Only the text's letters are lowered, so word has to be given in lower case.
    for (int k = 0; word[k]; ++k) {
        if (position + k >= text.GetLength())
            return false;
        wchar_t c = text[position + k];
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
        if (c != word[k])
            return false;
    }
    return true;
}

// Whether a time "h:mm" follows position after blanks.
bool TimeFollows(const CString& text, int position) {
    while (position < text.GetLength() && IsBlank(text[position]))
        ++position;
    int count = 0;
    // The operands run from left to right, and ReadDigits moves position to the colon before the
    // later ones use it. Two minute digits are required, so "10:30" passes and "10:3" does not.
    return ReadDigits(text, position, &count) >= 0 && count <= 2 && position + 2 < text.GetLength() &&
           text[position] == L':' && IsDigit(text[position + 1]) && IsDigit(text[position + 2]);
}

// Dates written as the time since ("3 小时前", "5 minutes ago", "昨天 10:30") as the dates they
// name, "YYYY-MM-DD HH:MM:SS " (a day as "YYYY-MM-DD ", its time left after it), counted from now.
void RewriteRelative(CString& text, long long now) {
    struct Unit {
        const wchar_t* word;
        long long seconds;
        bool english;
    };
    // The order of the entries does not decide the result. A word that is only the beginning of
    // the written one, such as "minute" in "minutes" or "秒" in "秒钟", fails the test of what comes
    // after it, and the search goes on with the next entry.
    static const Unit kUnits[] = {
        {L"秒钟", 1, false},      {L"秒", 1, false},      {L"分钟", 60, false},     {L"小时", 3600, false},
        {L"个小时", 3600, false}, {L"天", 86400, false},  {L"周", 604800, false},   {L"seconds", 1, true},
        {L"second", 1, true},     {L"minutes", 60, true}, {L"minute", 60, true},    {L"mins", 60, true},
        {L"min", 60, true},       {L"hours", 3600, true}, {L"hour", 3600, true},    {L"hrs", 3600, true},
        {L"days", 86400, true},   {L"day", 86400, true},  {L"weeks", 604800, true}, {L"week", 604800, true},
    };
    static const struct {
        const wchar_t* word;
        int days;
    } kDays[] = {{L"今天", 0}, {L"昨天", 1}, {L"前天", 2}};
    const int n = text.GetLength();
    CString out;
    int copied = 0;
    // Copies the untouched text since the last replacement, then the computed date. Replacements
    // must come in rising order of start, which the single pass below provides.
    auto replace = [&](int start, int end, long long seconds, bool day) {
        out.Append(text.GetString() + copied, start - copied);
        out += FormatLocal(now - seconds, day ? L"%Y-%m-%d " : L"%Y-%m-%d %H:%M:%S ");
        copied = end;
    };
    for (int i = 0; i < n; ++i) {
        bool done = false;
        for (const auto& day : kDays) {
            // Only with a time after it: "今天" alone is a word of prose, "今天是" the server's day.
            if (StartsWith(text, i, day.word) && TimeFollows(text, i + 2)) {
                // The fixed 2 is the length of each of the three day words; a longer word in the
                // table would need its own length here and in the test above. The written time is
                // kept, so "昨天 10:30" becomes yesterday's date followed by 10:30.
                replace(i, i + 2, day.days * 86400LL, true);
                i += 1;
                done = true;
                break;
            }
        }
        // A number that continues another is no count of its own: in "1.5小时前" the "5" stands after
        // a dot, and the "1" has no unit after it, so the text stays as it is.
        if (done || !IsDigit(text[i]) || (i > 0 && (IsDigit(text[i - 1]) || IsNumberMark(text[i - 1]))))
            continue;
        int k = i;
        int count = 0;
        const int value = ReadDigits(text, k, &count);
        // Counts have at most three digits, which leaves a year before a unit word alone.
        if (count > 3)
            continue;
        int w = k;
        while (w < n && IsBlank(text[w]))
            ++w;
        for (const Unit& unit : kUnits) {
            if (!StartsWith(text, w, unit.word))
                continue;
            int e = w + static_cast<int>(wcslen(unit.word));
            // Both the unit and "ago" must end as whole words; further Latin letters after either
            // of them rule the entry out.
            if (unit.english) {
                if (e < n && IsLatinLetter(text[e]))
                    continue;
                while (e < n && IsBlank(text[e]))
                    ++e;
                if (!StartsWith(text, e, L"ago") || (e + 3 < n && IsLatinLetter(text[e + 3])))
                    continue;
                e += 3;
            } else {
                while (e < n && IsBlank(text[e]))
                    ++e;
                if (e >= n || (text[e] != L'前' && !StartsWith(text, e, L"以前")))
                    continue;
                e += text[e] == L'前' ? 1 : 2;
            }
            // From a day upwards the result is a date without a time: "2 weeks ago" goes back 2 *
            // 604800 = 1209600 seconds and keeps the day, while "5 minutes ago" goes back 300
            // seconds and keeps the time too.
            replace(i, e, value * unit.seconds, unit.seconds >= 86400);
            i = e - 1;
            break;
        }
    }
    if (copied == 0)
        return;
    out.Append(text.GetString() + copied, n - copied);
    text = out;
}

// Texts of the calling thread's last date search, kept so that their storage serves the next.
thread_local CString t_preparedText;
// Has to be a different string from t_preparedText: GetStringAllDateTime hands that one to
// ExtractDateTimeValues, which overwrites this one before copying its argument in.
thread_local CString t_paddedText;

// Drops the white space around every "-" and ":", as the patterns "[\s]*-[\s]*" and
// "[\s]*\:[\s]*" replaced one after the other would (each only takes away blanks next to its
// own mark, so one pass does both). In place.
void DropBlanksAroundSeparators(CString& text) {
    // Narrower than IsBlank in one respect: the ideographic space is not dropped here.
    auto blank = [](wchar_t c) {
        return c == L' ' || c == L'\t' || c == L'\n' || c == L'\v' || c == L'\f' || c == L'\r';
    };
    // written never passes i, so the characters still to be read are not overwritten. "2019 - 02 -
    // 12  10 : 30" becomes "2019-02-12  10:30"; the blanks between date and time stay, as the time
    // pattern needs at least one.
    wchar_t* chars = text.GetBuffer();
    const int length = text.GetLength();
    int written = 0;
    int i = 0;
    while (i < length) {
        const wchar_t c = chars[i];
        if (blank(c)) {
            int run = i;
            while (run < length && blank(chars[run]))
                ++run;
            // Jumping to the mark drops the whole run of blanks. Any other run is copied as
            // measured, so no blank is scanned again and again.
            if (run < length && (chars[run] == L'-' || chars[run] == L':')) {
                i = run;
                continue;
            }
            while (i < run)
                chars[written++] = chars[i++];
            continue;
        }
        chars[written++] = c;
        ++i;
        if (c == L'-' || c == L':')
            while (i < length && blank(chars[i]))
                ++i;
    }
    text.Truncate(written);
}

CString ChooseDate(const CStringArray& dates, bool furthest) {
    const long long now = NowSeconds();
    CString result;
    // Ages are compared in whole hours. The search for the oldest starts at 0 and for the newest
    // at a number of hours beyond any expected age, so the first usable date replaces either start
    // value.
    long long best = furthest ? 0 : 999999999;
    for (INT_PTR i = 0; i < dates.GetSize(); ++i) {
        long long time = 0;
        if (!COvSpiderHelper::ParseDateTimeText(dates[i], &time, now))
            continue;
        // The division cuts toward zero, so a date less than an hour ahead of now has age 0 and
        // stays in the choice: -1800 / 3600 is 0.
        const long long hours = (now - time) / 3600;
        if (hours < 0)
            continue;
        // Equality is included, so among dates of the same age in hours the later one in the list
        // wins. The text is returned as it stands in the list.
        if (furthest ? hours >= best : hours <= best) {
            best = hours;
            result = dates[i];
        }
    }
    return result;
}

// The page's date list from found when it holds one, else computed (and copied into found).
bool PageDates(const CString& page, const CString& url, const CString& headers, CString* cache,
               int* cacheMode, CStringArray* found, CStringArray& dates) {
    // found carries no mark of the page it belongs to, so the caller must use one list per page.
    // An empty list counts as not yet computed, which means a page without dates is searched again
    // on the next call.
    if (found && found->GetSize() > 0) {
        dates.Copy(*found);
        return true;
    }
    if (!COvSpiderHelper::GetHtmlPageAllDate(page, url, headers, dates, cache, cacheMode))
        return false;
    if (found)
        found->Copy(dates);
    return true;
}

}  // namespace

namespace {

struct DateParts {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    bool clock = false;  // a time of day was written
};

// Reads "Y-M-D[ H:M[:S]]" or "M-D[ H:M[:S]]" (current year) as COvSpiderHelper::ParseDateTimeText.
bool ReadDateParts(const CString& source, long long now, DateParts& out) {
    CString text = source;
    text.Trim();
    int position = 0;
    int digits = 0;
    int parts[3];
    int partDigits[3];
    int count = 0;
    // Reads up to three numbers joined by "-", and the first character other than "-" ends the
    // date. How many were read then decides between year-month-day and month-day.
    while (count < 3) {
        parts[count] = ReadNumber(text, position, 4, &digits);
        if (parts[count] < 0)
            return false;
        partDigits[count++] = digits;
        if (position >= text.GetLength() || text[position] != L'-')
            break;
        ++position;
    }
    const int currentYear = LocalTime(now).tm_year + 1900;
    // The year of now in local time serves dates without a year and sets the limit for two-digit
    // years.
    int year = currentYear;
    int month = 0;
    int day = 0;
    if (count == 3) {
        if (partDigits[0] == 4) {
            year = parts[0];
        } else if (partDigits[0] == 2) {
            // With a current year of 2024, "19" is 2019 and "95" is 1995, since 2095 is still to
            // come, while "30" fits neither century and is refused.
            if (2000 + parts[0] <= currentYear)
                year = 2000 + parts[0];
            else if (parts[0] >= 90)
                year = 1900 + parts[0];
            else
                return false;
        } else {
            return false;
        }
        month = parts[1];
        day = parts[2];
        if (partDigits[1] > 2 || partDigits[2] > 2)
            return false;
    } else if (count == 2) {
        // Refuses a year and month such as "2019-05", whose first number has four digits, instead
        // of reading it as a month and day.
        if (partDigits[0] > 2 || partDigits[1] > 2)
            return false;
        month = parts[0];
        day = parts[1];
    } else {
        return false;
    }
    // The month is tested before DaysInMonth uses it as an index. February 29 passes in leap years
    // only; for a date without a year that means the current one.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return false;

    int hour = 0;
    int minute = 0;
    int second = 0;
    // Whatever follows the date must be a complete time after at least one blank; any other text
    // makes the whole reading fail.
    const bool clock = position < text.GetLength();
    if (clock) {
        if (!IsBlank(text[position]))
            return false;
        while (position < text.GetLength() && IsBlank(text[position]))
            ++position;
        hour = ReadNumber(text, position, 2);
        if (hour < 0 || position >= text.GetLength() || text[position] != L':')
            return false;
        ++position;
        minute = ReadNumber(text, position, 2);
        if (minute < 0)
            return false;
        if (position < text.GetLength() && text[position] == L':') {
            ++position;
            second = ReadNumber(text, position, 2);
            // The time pattern can capture a colon with no seconds after it, as in "10:30:"; that
            // is read as 10:30:00.
            if (second < 0)
                second = 0;
        }
        if (position != text.GetLength() || hour > 23 || minute > 59 || second > 59)
            return false;
    }
    // out is written on success alone, so a failed reading leaves the caller's parts as they were.
    out = DateParts{year, month, day, hour, minute, second, clock};
    return true;
}

}  // namespace

// Returns 1 and sets result on success; on failure it returns 0 and leaves result untouched.
// result may be null when the caller merely wants to know whether the text is a date.
int COvSpiderHelper::ParseDateTimeText(const CString& source, long long* result, long long now) {
    DateParts parts;
    if (!ReadDateParts(source, now, parts))
        return 0;
    std::tm local{};
    local.tm_year = parts.year - 1900;
    local.tm_mon = parts.month - 1;
    local.tm_mday = parts.day;
    local.tm_hour = parts.hour;
    local.tm_min = parts.minute;
    local.tm_sec = parts.second;
    // A negative value lets mktime work out whether daylight saving time applies on that day.
    local.tm_isdst = -1;
    const std::time_t time = mktime(&local);
    // mktime reports failure as -1, which is also the true value of the second before the epoch.
    // In local time that second falls in 1969 or 1970, so for these two years -1 is accepted as a
    // time.
    if (time == static_cast<std::time_t>(-1) && !(parts.year == 1969 || parts.year == 1970))
        return 0;
    if (result)
        *result = static_cast<long long>(time);
    return 1;
}

// Gives the date in one fixed form, or the value unchanged when it cannot be read or an exception
// occurs, so no stored text is lost. Unlike the date searches it also accepts dates in the future.
CString COvSpiderHelper::StoredDateText(const CString& value) {
    try {
        const long long now = NowSeconds();
        DateParts parts;
        CString text = value;
        text.Trim();
        // Lets "2019/2/1" be read at once. "1/2/2019" still fails the first reading, as its first
        // number has one digit, and is turned round by RewriteYearLast in the second attempt.
        text.Replace(L'/', L'-');
        if (!ReadDateParts(text, now, parts)) {
            // Written as the page writes it ("2026年3月1日 8:05"): read as the date patterns read it.
            PrepareDateTimeParse(text);
            if (!ReadDateParts(text, now, parts))
                return value;
        }
        // Numbers are padded, and a time appears only where one was written: "2026-3-1 8:05" is
        // stored as "2026-03-01 08:05:00", "2026-3-1" as "2026-03-01".
        CString stored;
        if (parts.clock)
            stored.Format(L"%04d-%02d-%02d %02d:%02d:%02d", parts.year, parts.month, parts.day, parts.hour,
                          parts.minute, parts.second);
        else
            stored.Format(L"%04d-%02d-%02d", parts.year, parts.month, parts.day);
        return stored;
    } catch (...) {
        return value;
    }
}

// Brings the many written forms to the dashed dates and colon times that DatePattern looks for.
// The steps build on each other, so their order matters. Returns 0 after an exception, and the
// text may then be rewritten in part.
int COvSpiderHelper::PrepareDateTimeParse(CString& text) {
    try {
        // Full-width colons and digits, U+25CB and "零" in place (none of them is part of a
        // numeral, so this pass may come first); the numerals are rewritten only when present.
        static const wchar_t kNumerals[] = L"一二三四五六七八九十";
        bool numerals = false;
        wchar_t* chars = text.GetBuffer();
        for (int i = 0, length = text.GetLength(); i < length; ++i) {
            const wchar_t c = chars[i];
            // The characters handled below start at this code, so one comparison passes over plain
            // Latin text quickly.
            if (c < 0x25CB)
                continue;
            if (c == 0xFF1A)
                chars[i] = L':';
            else if (c >= 0xFF10 && c <= 0xFF19)
                chars[i] = static_cast<wchar_t>(L'0' + (c - 0xFF10));
            else if (c == 0x25CB || c == 0x96F6)
                chars[i] = L'0';
            else if (!numerals && wcschr(kNumerals, c))
                numerals = true;
        }
        if (numerals) {
            static const wchar_t* const kDigits[] = {L"一", L"二", L"三", L"四", L"五",
                                                     L"六", L"七", L"八", L"九"};
            // Longer numerals go first. Were "十" replaced at the start, "二十一" would turn into
            // "二101"; this way it becomes "21", then "十一" becomes "11", and single digits come
            // last. "二零一九年三月二十一日" ends as "2019年3月21日".
            text.Replace(L"三十一", L"31");
            text.Replace(L"三十", L"30");
            for (int i = 0; i < 9; ++i)
                text.Replace(CString(L"二十") + kDigits[i], CString(L"2") + wchar_t(L'1' + i));
            text.Replace(L"二十", L"20");
            for (int i = 0; i < 9; ++i)
                text.Replace(CString(L"十") + kDigits[i], CString(L"1") + wchar_t(L'1' + i));
            text.Replace(L"十", L"10");
            for (int i = 0; i < 9; ++i)
                text.Replace(kDigits[i], CString(wchar_t(L'1' + i)));
        }
        // Comes before the rewriters below, which expect marks with no blanks around them:
        // RewriteYearLast wants "2 - 1 - 2019" as "2-1-2019", and TimeFollows wants the colon
        // right after the hour.
        DropBlanksAroundSeparators(text);
        RewriteRelative(text, NowSeconds());
        RewriteYearLast(text);

        // The blank after the day separates a time written straight after it: "2019年2月12日10:30"
        // becomes "2019-2-12 10:30", as the time pattern requires a blank there.
        COXRegExpression::ReplaceString(
            text, LR"re((\d{4})[\s]*年[\s]*(\d{1,2})[\s]*月[\s]*(\d{1,2})[\s]*日)re", L"$1-$2-$3 ");
        // Must follow the full-date rewrite above, or "2019年3月21日" would lose its month and day to
        // the short form and become "2019年03-21".
        RewriteMonthDay(text);
        // Applied from top to bottom. The removals at the end look for dashed dates, so dates with
        // slashes or dots have to be converted first. "2019/2/12 星期二" becomes "2019-2-12" with a
        // weekday after it, and the removal then takes the date out, so it is not found as a page
        // date.
        static const wchar_t* const kRewrites[][2] = {
            {LR"re((\d{4})[\s]*[/|\\|\.]{1}[\s]*(\d{1,2})[\s]*[/|\\||\.]{1}[\s]*(\d{1,2})(?=\D|$|\d{1,2}:))re",
             L"$1-$2-$3 "},
            {LR"re((\d{1,2})[\s]*时[\s]*(\d{1,2})[\s]*分[\s]*(\d{1,2})[\s]*秒)re", L"$1:$2:$3 "},
            {LR"re(今天是[\W\s]*\d{4}-\d{1,2}-\d{1,2})re", L""},
            {LR"re([\W]*GMT.*?\d{4}-\d{1,2}-\d{1,2})re", L""},
            {LR"re(\d{4}-\d{1,2}-\d{1,2}[\s]*星期)re", L""},
            {LR"re(\d{4}-\d{1,2}-\d{1,2}[\s]*周)re", L""},
            {LR"re(服务器时间[\W\s]*\d{4}-\d{1,2}-\d{1,2})re", L""},
        };
        for (const auto& rewrite : kRewrites)
            COXRegExpression::ReplaceString(text, rewrite[0], rewrite[1]);

        // Twelve-hour times, each rewritten where it stands.
        CStringArray matches;
        CUIntArray positions;
        if (COXRegExpression::ExtractMatchExpress(text, LR"re((\d{1,2}[\:]{1}\d{1,2}[\s]*[ap]m))re", matches,
                                                  &positions)) {
            CString out;
            int copied = 0;
            for (INT_PTR i = 0; i < matches.GetSize(); ++i) {
                CStringArray values;
                COXRegExpression::ExtractMatchValue(matches[i], LR"re((\d{1,2})[\:]{1}(\d{1,2}))re", values);
                if (values.GetSize() != 2)
                    continue;
                const int hour = COXStringHelper::ParseINT(values[0]);
                // The match ends in "m", so the character before the last tells morning from
                // afternoon.
                const wchar_t marker = matches[i][matches[i].GetLength() - 2];
                const bool afternoon = marker == L'p' || marker == L'P';
                int newHour = hour;
                // 12 pm stays 12, 3 pm becomes 15 and 12 am becomes 0. Other morning times already
                // read correctly and are left in place, to be copied along with the text around
                // them.
                if (afternoon)
                    newHour = hour == 12 ? 12 : hour + 12;
                else if (hour == 12)
                    newHour = 0;
                else
                    continue;
                CString replacement;
                replacement.Format(L"%d:%s:00", newHour, values[1]);
                const int start = static_cast<int>(positions[i]);
                out.Append(text.GetString() + copied, start - copied);
                out += replacement;
                copied = start + matches[i].GetLength();
            }
            // copied is still 0 when all matches were morning times that need no change, and the
            // text is then left alone.
            if (copied > 0) {
                out.Append(text.GetString() + copied, text.GetLength() - copied);
                text = out;
            }
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

// Lets blanks stand between the East Asian characters of a label, since pages often space them
// out: "日期" becomes "日[\s]*期" and also matches "日 期". Other characters, including pattern syntax
// in the label, pass through unchanged.
CString COvSpiderHelper::FormatFieldTag(CString label) {
    CString result;
    for (int i = 0; i < label.GetLength(); ++i) {
        const wchar_t c = label[i];
        const bool asian = (c >= 0x3040 && c <= 0x318F) || (c >= 0x3300 && c <= 0x337F) ||
                           (c >= 0x3400 && c <= 0x3D2D) || (c >= 0x4E00 && c <= 0x9FFF) ||
                           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xAC00 && c <= 0xD7AF);
        if (asian && !result.IsEmpty())
            result += L"[\\s]*";
        result += c;
    }
    return result;
}

// A cheap test that spares the pattern search. It speaks only for labels that begin with a
// character of a script without case; for others, such as Latin letters or pattern syntax, it
// returns false and leaves the decision to the search.
bool COvSpiderHelper::LacksLabelStart(const CString& text, const CString& label) {
    if (label.IsEmpty())
        return false;
    const wchar_t c = label[0];
    const bool uncased =
        (c >= 0x3040 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF);
    return uncased && text.Find(c) < 0;
}

int COvSpiderHelper::ExtractDateTimeValues(const CString& text, CStringArray& dates, int mode) {
    try {
        const long long now = NowSeconds();
        CString& padded = t_paddedText;
        // The patterns below begin with \D, a character that is no digit, and this blank provides
        // one for a date at the very start of the text. The \D in turn keeps "19-02-12" from being
        // cut out of "2019-02-12".
        padded.str().assign(1, L' ');
        padded.str().append(text.str());
        int added = 0;
        // Goes from the most complete form to the least and stops at the first that gives a date.
        // Month-day pairs are therefore considered only when no accepted date with a year was
        // found.
        for (int p = 0; p < 3; ++p) {
            if (CollectDates(padded, L"\\D" + DatePattern(p), 0, 2, dates, mode, now, added, p == 2))
                return 1;
            if (added)
                return 1;
        }
        return 0;
    } catch (...) {
        return 0;
    }
}

// Labels are separated by ";" and tried in their order. The first label with an accepted date ends
// the search, so later labels serve as fallbacks and do not add to the list.
int COvSpiderHelper::ExtractPubdateTimeByTag(const CString& text, CStringArray& dates, const CString& labels,
                                             int mode) {
    if (text.IsEmpty() || labels.IsEmpty())
        return 0;
    try {
        const long long now = NowSeconds();
        CStringArray pieces;
        COXStringHelper::Split(labels, L";", pieces);
        int added = 0;
        for (INT_PTR l = 0; l < pieces.GetSize(); ++l) {
            if (LacksLabelStart(text, pieces[l]))
                continue;  // no pattern of this label can match
            const CString label = FormatFieldTag(pieces[l]);
            // Counted on the formatted label; the formatting adds no groups of its own. A label
            // such as "(发布|更新)时间" has one, so the date is capture 1 of each match and matches lie
            // three captures apart.
            const int labelGroups = CountGroups(label);
            for (int p = 0; p < 3; ++p) {
                CString pattern;
                pattern.Format(LR"re(%s[\s\:]*%s)re", label, DatePattern(p));
                // Month-day pairs skip the StandsAsMonthDay test here, as the label in front
                // already marks them as dates.
                if (CollectDates(text, pattern, labelGroups, labelGroups + 2, dates, mode, now, added))
                    return 1;
                if (added)
                    return 1;
            }
        }
        return 0;
    } catch (...) {
        return 0;
    }
}

// Appends to dates, and leaves source alone by working on the thread's own copy. Dates after a
// label take precedence; the search through the whole text runs only when the labels gave none.
int COvSpiderHelper::GetStringAllDateTime(const CString& source, CStringArray& dates, const CString& labels) {
    if (source.IsEmpty())
        return 0;
    CString& text = t_preparedText;
    text.str().assign(source.str());
    PrepareDateTimeParse(text);
    // dates may already hold entries from the caller, so success is measured by growth and not by
    // the size alone.
    const INT_PTR before = dates.GetSize();
    ExtractPubdateTimeByTag(text, dates, labels, 1);
    if (dates.GetSize() > before)
        return 1;
    return ExtractDateTimeValues(text, dates, 1);
}

// Works on the text ReadHtmlPageText gives for the page, and passes no labels, so dates are taken
// wherever they stand.
int COvSpiderHelper::GetHtmlPageAllDate(const CString& page, const CString& url, const CString& headers,
                                        CStringArray& dates, CString* cache, int* cacheMode) {
    if (page.IsEmpty())
        return 0;
    const CString& text = ReadHtmlPageText(page, 0, cache, cacheMode, url, headers);
    if (text.IsEmpty())
        return 0;
    return GetStringAllDateTime(text, dates, CString());
}

// First means first in the list, which follows the text within one date form. A page that has
// dates with four-digit years yields the first of those, even if a shorter date stands above it.
CString COvSpiderHelper::GetHtmlPageFirstDate(const CString& page, const CString& url, const CString& headers,
                                              CString* cache, int* cacheMode, CStringArray* found) {
    CStringArray dates;
    if (!PageDates(page, url, headers, cache, cacheMode, found, dates))
        return CString();
    for (INT_PTR i = 0; i < dates.GetSize(); ++i)
        if (!dates[i].IsEmpty())
            return dates[i];
    return CString();
}

CString COvSpiderHelper::GetHtmlPageFurthestDate(const CString& page, const CString& url,
                                                 const CString& headers, CString* cache, int* cacheMode,
                                                 CStringArray* found) {
    CStringArray dates;
    if (!PageDates(page, url, headers, cache, cacheMode, found, dates))
        return CString();
    return ChooseDate(dates, true);
}

CString COvSpiderHelper::GetHtmlPageMostRecentDate(const CString& page, const CString& url,
                                                   const CString& headers, CString* cache, int* cacheMode,
                                                   CStringArray* found) {
    CStringArray dates;
    if (!PageDates(page, url, headers, cache, cacheMode, found, dates))
        return CString();
    return ChooseDate(dates, false);
}

bool COvSpiderHelper::TakesDateDefault(ISpiderSiteField* field) {
    if (!field)
        return false;
    return field->GetFieldType() == 1 ||
           (field->GetExtractFieldMethod() == 1 && field->GetExtractParam1() == L"TEXTPUBDATE");
}

// The field's default value is a number that selects where the date comes from. Unknown codes,
// absent context data and exceptions all give an empty text, so the caller sees no difference
// between them.
CString COvSpiderHelper::GetDateTimeFieldDefault(ISpiderSiteField* field, COXExtractContext* context) {
    if (!TakesDateDefault(field))
        return CString();
    try {
        const CString code = field->GetDefaultValue();
        if (code.IsEmpty())
            return CString();
        const long long now = NowSeconds();
        // Stands in for whatever the context lacks, so the references below bind to a string that
        // outlives the call and no page text has to be copied.
        static const CString none;
        const CString& page = context && context->m_pHtml ? *context->m_pHtml : none;
        const CString& url = context && context->m_pURLItem ? context->m_pURLItem->m_strURL : none;
        const CString& headers = context && context->m_pResponseHeaders ? *context->m_pResponseHeaders : none;
        switch (COXStringHelper::ParseINT(code)) {
            case 2:
                return FormatLocal(now, L"%Y-%m-%d");
            case 3:
                return FormatLocal(now, L"%H:%M:%S");
            case 4:
                return FormatLocal(now, L"%Y-%m-%d %H:%M:%S");
            case 5: {
                if (!context || !context->m_pResponseHeaders)
                    return CString();
                COXHttpResponse response;
                response.Parse(headers);
                // The last-modified time is preferred; the response's Date header, converted to
                // local time, serves when there is none.
                CString modified = response.GetLastModified();
                if (modified.IsEmpty()) {
                    const CString date = response.AttributeValue(L"Date");
                    if (!date.IsEmpty())
                        modified =
                            COXGMTDateTime(date).GetLocalDateTime(COleDateTime(), L"%Y-%m-%d %H:%M:%S");
                }
                return modified;
            }
            case 12:
            case 14:
            case 15: {
                if (!context)
                    return CString();
                const int which = COXStringHelper::ParseINT(code);
                auto pick = which == 12   ? &GetHtmlPageFirstDate
                            : which == 14 ? &GetHtmlPageFurthestDate
                                          : &GetHtmlPageMostRecentDate;
                // The page text cache and the list of found dates come from the context, so
                // several fields filled from the same page share one extraction and one search.
                return pick(page, url, headers, context->m_pPageText, context->m_pPageTextMode,
                            context->m_pFoundDates);
            }
            case 21: {
                CString value;
                if (context && context->m_pRegValues)
                    context->m_pRegValues->Lookup(L"TEXTPUBDATE", value);
                return value;
            }
            default:
                return CString();
        }
    } catch (...) {
        return CString();
    }
}

int COvSpiderHelper::IsSiteNeedCheckUpdate(IOXSpiderSite* site) {
    return IsSiteNeedCheckUpdate(site, NowSeconds());
}

// Returns -1 when no check can be planned, for a null site or a unit outside the table, and 0 when
// the last visit is absent or unreadable, which lies in the past and so means due now. The date is
// tested first, so a site never visited gives 0 whatever its unit.
long long COvSpiderHelper::GetSiteNextCheckTime(IOXSpiderSite* site, long long now) {
    if (!site)
        return -1;
    long long time = 0;
    if (site->GetLastSpiderTime().IsEmpty() || !ParseDateTimeText(site->GetLastSpiderTime(), &time, now))
        return 0;
    // Indexed by the cycle unit: second, minute, hour, day, week and a month taken as 30 days. The
    // switch in IsSiteNeedCheckUpdate uses the same units, and the two must be changed together.
    static constexpr long long kUnitSeconds[] = {1, 60, 3600, 86400, 7 * 86400, 30 * 86400};
    const int unit = site->GetSpiderCycUnit();
    if (unit < 0 || unit >= static_cast<int>(std::size(kUnitSeconds)))
        return -1;
    // A value of 2 with unit 4 adds 2 * 604800 = 1209600 seconds, fourteen days, to the last
    // visit.
    return time + static_cast<long long>(site->GetSpiderCycVal()) * kUnitSeconds[unit];
}

// Writes the local time in a form that ParseDateTimeText can read back.
CString COvSpiderHelper::FormatLocalDateTime(long long seconds) {
    return FormatLocal(seconds, L"%Y-%m-%d %H:%M:%S");
}

int COvSpiderHelper::IsSiteNeedCheckUpdate(IOXSpiderSite* site, long long now) {
    if (!site)
        return 0;
    const CString last = site->GetLastSpiderTime();
    if (last.IsEmpty()) {
        g_AppLogger.LogTrace(L"COvSpiderHelper::IsSiteNeedCheckUpdate %s 没有日期\n", site->GetSiteName());
        return 1;
    }
    const int value = site->GetSpiderCycVal();
    const int unit = site->GetSpiderCycUnit();
    g_AppLogger.LogTrace(L"COvSpiderHelper::IsSiteNeedCheckUpdate %d %d %s\n", value, unit, last);
    long long time = 0;
    // A last visit that cannot be read counts like an absent one: the site is checked now and not
    // left waiting.
    if (!ParseDateTimeText(last, &time, now))
        return 1;
    const long long elapsed = now - time;
    const long long days = elapsed / 86400;
    // Elapsed time is cut to whole units before the comparison. With a value of 2 and unit 1, 119
    // seconds give 1 and the site waits; 120 give 2 and it is due. For positive values this agrees
    // with comparing now to GetSiteNextCheckTime.
    switch (unit) {
        case 0:
            return elapsed >= value ? 1 : 0;
        case 1:
            return elapsed / 60 >= value ? 1 : 0;
        case 2:
            return elapsed / 3600 >= value ? 1 : 0;
        case 3:
            return days >= value ? 1 : 0;
        case 4:
            // Widened before the multiplication, so a large cycle value cannot overflow an int.
            return days >= static_cast<long long>(value) * 7 ? 1 : 0;
        case 5:
            return days >= static_cast<long long>(value) * 30 ? 1 : 0;
        default:
            return 0;
    }
}
