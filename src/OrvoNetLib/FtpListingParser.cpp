// The FTP listing parser: EPLF, UNIX (NetWare, NetPresenz), VMS and MS-DOS lines.
#include "OrvoNetLib/FtpListingParser.h"

#include <chrono>

#include "OrvoNetLib/FtpClient.h"
#include "OrvoPlatform/core/Clock.h"

namespace {

// Turns the text of an FTP listing into file entries with name, kind, size and time.
// ParseFtpDirectoryInfo cuts the text into lines and hands them to one CFtpListingParser, whose
// ParseLine picks a format from the first character or a semicolon. The format parsers walk the
// line once from left to right and share the number, month and date helpers. Months count from 0
// throughout, and times are seconds since the start of 1970. An entry may be partly filled when a
// parser returns false, so it is valid only after true.
constexpr LONGLONG kDay = 86400;

// The decimal number of length characters (digits only; stops at the first other one).
LONGLONG Number(const wchar_t* text, int length) {
    LONGLONG value = 0;
    for (int i = 0; i < length && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        // Digits after the value has reached 10^17 are dropped, which keeps the result below 10^18
        // and so free of overflow. Text that does not start with a digit gives 0.
        if (value < 100000000000000000LL)
            value = value * 10 + (text[i] - L'0');
    }
    return value;
}

// Remainder with the sign of the dividend, as the date rules ask.
LONGLONG Mod(LONGLONG a, LONGLONG b) {
    // Mod(-7, 4) is -3, not 1; YearOfTime corrects negative remainders itself.
    return a % b;
}

}  // namespace

CFtpListingParser::CFtpListingParser() {
    // DateToSeconds already counts from 1970, so this comes out as 0; the parsers still add m_base
    // to each time, and GuessDate subtracts it from the clock.
    m_base = -DateToSeconds(1970, 0, 1);
}

int CFtpListingParser::GetMonth(const wchar_t* text, int length) {
    static const wchar_t* kMonths[] = {L"jan", L"feb", L"mar", L"apr", L"may", L"jun",
                                       L"jul", L"aug", L"sep", L"oct", L"nov", L"dec"};
    // Only three-letter names match, in either case: "Dec" gives 11. ParseUnix relies on -1 to
    // tell a size column from the month.
    if (length != 3)
        return -1;
    wchar_t lower[3];
    for (int i = 0; i < 3; ++i)
        lower[i] = (text[i] >= L'A' && text[i] <= L'Z') ? static_cast<wchar_t>(text[i] + 32) : text[i];
    for (int m = 0; m < 12; ++m) {
        if (lower[0] == kMonths[m][0] && lower[1] == kMonths[m][1] && lower[2] == kMonths[m][2])
            return m;
    }
    return -1;
}

LONGLONG CFtpListingParser::DateToSeconds(int year, int month, int day) {
    LONGLONG y = year, m = month, r, q;
    // The year is made to begin in March, which puts the leap day at its end; January and February
    // become months 10 and 11 of the year before.
    if (m >= 2) {
        m -= 2;
    } else {
        m += 10;
        --y;
    }
    // Day within the March-based year, without a month table: 1 March gives 0, 1 April (306 + 10 -
    // 5) / 10 = 31, and 29 February 365.
    r = (m * 306 + static_cast<LONGLONG>(day) * 10 - 5) / 10;
    // 365 occurs for 29 February and is placed on the last day of a four-year cycle. In a year
    // without that day the result falls back to an earlier leap day: 29 February 2001 gives 29
    // February 2000.
    if (r == 365) {
        y -= 3;
        r = 1460;
    } else {
        r += 365 * Mod(y, 4);
    }
    q = y / 4;
    r += 1461 * Mod(q, 25);
    q /= 25;
    if (r == 36524) {
        q -= 3;
        r = 146096;
    } else {
        r += 36524 * Mod(q, 4);
    }
    q /= 4;
    // 146097 is the number of days in 400 years, and 11017 the days from 1 January 1970 to 1 March
    // 2000, where block 5 begins. For 1 January 1970 the sum is 135080 - 146097 + 11017 = 0.
    return (r + 146097 * (q - 5) + 11017) * kDay;
}

int CFtpListingParser::YearOfTime(LONGLONG t) {
    LONGLONG d = t / kDay;
    // Division rounds towards zero, so times before 1970 need one day less to land on the right
    // date.
    if (Mod(t, kDay) < 0)
        --d;
    d -= 11017;
    LONGLONG y = 5 + d / 146097;
    d = Mod(d, 146097);
    if (d < 0) {
        d += 146097;
        --y;
    }
    y *= 4;
    // The last day of the 400 years is its leap day; dividing it by 36524 would give a fifth
    // century. The 1460 below guards the four-year cycle in the same way.
    if (d == 146096) {
        y += 3;
        d = 36524;
    } else {
        y += d / 36524;
        d = Mod(d, 36524);
    }
    y = y * 25 + d / 1461;
    d = Mod(d, 1461);
    y *= 4;
    if (d == 1460) {
        y += 3;
        d = 365;
    } else {
        y += d / 365;
        d = Mod(d, 365);
    }
    // Days from 306 on are January and February, which belong to the next calendar year: day 305
    // gives 3055 / 306 = 9, still December, and day 306 gives 10.
    if ((d * 10 + 5) / 306 >= 10)
        ++y;
    return static_cast<int>(y);
}

LONGLONG CFtpListingParser::GuessDate(int month, int day) {
    const LONGLONG now =
        std::chrono::duration_cast<std::chrono::seconds>(Clock::CurrentTime().time_since_epoch()).count() -
        m_base;
    // Worked out once and kept for the parser's lifetime, which is one listing.
    if (m_currentYear == -1)
        m_currentYear = YearOfTime(now);
    LONGLONG t = 0;
    // Takes the first year that puts the date less than 350 days back, future dates included. On
    // 10 January 2024, "Dec 20" becomes 2023, while "Jan 12" of 2023 is 363 days old and so
    // becomes 2024.
    for (int year = m_currentYear - 1; year < m_currentYear + 100; ++year) {
        t = DateToSeconds(year, month, day);
        if (now - t < 350 * kDay)
            return t;
    }
    return t;
}

bool CFtpListingParser::ParseLine(CFTPFileStatus& entry, CString line) {
    // Clears what an earlier line may have left, since the parsers set only the fields they find.
    entry.Reset();
    const int length = line.GetLength();
    if (length < 2)
        return false;
    const wchar_t* text = line.GetString();
    switch (text[0]) {
        case L'+':
            return ParseEplf(entry, text, length);
        case L'-':
        case L'b':
        case L'c':
        case L'd':
        case L'l':
        case L'p':
        case L's':
            return ParseUnix(entry, text, length);
        default:
            break;
    }
    // Tested before the digit, because a VMS file name may itself begin with one. Lines that match
    // nothing, such as a "total 12" heading, are refused.
    if (line.Find(L';') >= 0)
        return ParseVms(entry, text, length);
    if (text[0] >= L'0' && text[0] <= L'9')
        return ParseDos(entry, text, length);
    return false;
}

bool CFtpListingParser::ParseEplf(CFTPFileStatus& entry, const wchar_t* line, int length) {
    // start marks the current fact; a comma ends it and a tab ends the facts. "+r,s280," followed
    // by a tab and "a.txt" gives a retrievable file of 280 bytes named a.txt. Without a tab there
    // is no name, and the line is refused.
    int start = 1;
    for (int j = 1; j < length; ++j) {
        if (line[j] == L'\t') {
            entry.m_strName = CString(line + j + 1, length - j - 1);
            return true;
        }
        if (line[j] != L',')
            continue;
        switch (line[start]) {
            case L'/':
                entry.m_bCwd = 1;
                break;
            case L'r':
                entry.m_bRetr = 1;
                break;
            case L's':
                entry.m_nSizeType = 1;
                entry.m_nSize = Number(line + start + 1, j - start - 1);
                break;
            case L'm':
                entry.m_nMTimeType = 1;
                entry.m_nMTime = m_base + Number(line + start + 1, j - start - 1);
                break;
            case L'i':
                entry.m_nIDType = 1;
                entry.m_strID = CString(line + start + 1, j - start - 1);
                break;
            default:
                break;
        }
        start = j + 1;
    }
    return false;
}

bool CFtpListingParser::ParseUnix(CFTPFileStatus& entry, const wchar_t* line, int length) {
    switch (line[0]) {
        case L'-':
            entry.m_bRetr = 1;
            break;
        case L'd':
            entry.m_bCwd = 1;
            break;
        case L'l':
            // A link may lead to a file or a folder, so both flags are set; DeleteDirectoryAt uses
            // the pair to recognise links.
            entry.m_bCwd = 1;
            entry.m_bRetr = 1;
            break;
        default:
            break;
    }
    int state = 1, start = 0, month = 0;
    LONGLONG day = 0, size = 0;
    for (int j = 1; j < length && state != 8; ++j) {
        // Acts only on the first space after a word, so runs of padding count as one separator.
        if (line[j] != L' ' || line[j - 1] == L' ')
            continue;
        const wchar_t* token = line + start;
        const int n = j - start;
        switch (state) {
            case 1:
                entry.m_strAttributes = CString(token, n);
                state = 2;
                break;
            case 2:
                entry.m_strLink = CString(token, n);
                // A six-character word starting with f in the second column means the line has no
                // owner column, so state 3 is skipped.
                state = (n == 6 && token[0] == L'f') ? 4 : 3;
                break;
            case 3:
                entry.m_strUID = CString(token, n);
                state = 4;
                break;
            case 4:
                size = Number(token, n);
                state = 5;
                break;
            case 5:
                month = GetMonth(token, n);
                // Any word before the month replaces the size, which makes the group column
                // optional. In "u g 42 Jan" the g gives 0 and 42 then replaces it; in "u 42 Jan"
                // the 42 is already in place.
                if (month >= 0)
                    state = 6;
                else
                    size = Number(token, n);
                break;
            case 6:
                day = Number(token, n);
                state = 7;
                break;
            case 7:
                // "9:30" and "09:30" are times of a recent date whose year must be guessed; a word
                // of four or more characters without that colon is read as the year.
                if ((n == 4 && token[1] == L':') || (n == 5 && token[2] == L':')) {
                    const int colon = token[1] == L':' ? 1 : 2;
                    LONGLONG hours = Number(token, colon), minutes = Number(token + colon + 1, 2);
                    entry.m_nMTimeType = 2;
                    entry.m_nMTime =
                        m_base + GuessDate(month, static_cast<int>(day)) + hours * 3600 + minutes * 60;
                } else if (n < 4) {
                    return false;
                } else {
                    entry.m_nMTimeType = 3;
                    entry.m_nMTime = m_base + DateToSeconds(static_cast<int>(Number(token, n)), month,
                                                            static_cast<int>(day));
                }
                // Everything after a single space is the name, so inner and leading spaces
                // survive.
                entry.m_strName = CString(line + j + 1, length - j - 1);
                state = 8;
                break;
            default:
                break;
        }
        start = j + 1;
        while (start < length && line[start] == L' ')
            ++start;
    }
    if (state != 8)
        return false;
    entry.m_nSizeType = 1;
    entry.m_nSize = size;
    if (line[0] == L'l') {
        // Only the link's own name is kept; the target after the arrow would not work in later
        // commands.
        int arrow = entry.m_strName.Find(L" -> ");
        if (arrow >= 0)
            entry.m_strName = entry.m_strName.Left(arrow);
    }
    // NetWare lines, with a space or bracket after the type letter, pad the name with three
    // spaces. The length test keeps at least one character.
    if ((line[1] == L' ' || line[1] == L'[') && entry.m_strName.GetLength() > 3 &&
        entry.m_strName.Left(3) == L"   ")
        entry.m_strName = entry.m_strName.Mid(3);
    return true;
}

bool CFtpListingParser::ParseVms(CFTPFileStatus& entry, const wchar_t* line, int length) {
    int i = 0;
    while (i < length && line[i] != L';')
        ++i;
    if (i >= length)
        return false;
    int nameLength = i;
    // "DOCS.DIR;1" becomes the folder DOCS; a bare ".DIR" stays a file name, as cutting it would
    // leave nothing.
    if (i > 4 && CString(line + i - 4, 4) == L".DIR") {
        nameLength -= 4;
        entry.m_bCwd = 1;
    } else {
        entry.m_bRetr = 1;
    }
    entry.m_strName = CString(line, nameLength);
    int j = i;
    // Moves j while the test holds and fails at the end of the line, so after each success line[j]
    // is still a valid character.
    auto skipWhile = [&](auto test) {
        while (test(line[j])) {
            if (++j == length)
                return false;
        }
        return true;
    };
    auto is = [](wchar_t c) { return [c](wchar_t x) { return x == c; }; };
    auto isNot = [](wchar_t c) { return [c](wchar_t x) { return x != c; }; };
    // Passes the version, the gap, the column after it and the next gap, leaving j on the date;
    // that column is not stored as a size.
    if (!skipWhile(isNot(L' ')) || !skipWhile(is(L' ')) || !skipWhile(isNot(L' ')) || !skipWhile(is(L' ')))
        return false;
    i = j;
    if (!skipWhile(isNot(L'-')))
        return false;
    const LONGLONG day = Number(line + i, j - i);
    if (!skipWhile(is(L'-')))
        return false;
    i = j;
    if (!skipWhile(isNot(L'-')))
        return false;
    const int month = GetMonth(line + i, j - i);
    if (month < 0)
        return false;
    if (!skipWhile(is(L'-')))
        return false;
    i = j;
    if (!skipWhile(isNot(L' ')))
        return false;
    const LONGLONG year = Number(line + i, j - i);
    if (!skipWhile(is(L' ')))
        return false;
    i = j;
    if (!skipWhile(isNot(L':')))
        return false;
    const LONGLONG hours = Number(line + i, j - i);
    if (!skipWhile(is(L':')))
        return false;
    i = j;
    // The minutes must be followed by a colon or a space; a line that ends right after them is
    // refused.
    if (!skipWhile([](wchar_t x) { return x != L':' && x != L' '; }))
        return false;
    const LONGLONG minutes = Number(line + i, j - i);
    entry.m_nMTimeType = 2;
    entry.m_nMTime = m_base + DateToSeconds(static_cast<int>(year), month, static_cast<int>(day)) +
                     hours * 3600 + minutes * 60;
    return true;
}

bool CFtpListingParser::ParseDos(CFTPFileStatus& entry, const wchar_t* line, int length) {
    int i = 0, j = 0;
    auto skipWhile = [&](auto test) {
        while (test(line[j])) {
            if (++j == length)
                return false;
        }
        return true;
    };
    auto is = [](wchar_t c) { return [c](wchar_t x) { return x == c; }; };
    auto isNot = [](wchar_t c) { return [c](wchar_t x) { return x != c; }; };
    if (!skipWhile(isNot(L'-')))
        return false;
    const int month = static_cast<int>(Number(line, j)) - 1;
    if (!skipWhile(is(L'-')))
        return false;
    i = j;
    if (!skipWhile(isNot(L'-')))
        return false;
    const LONGLONG day = Number(line + i, j - i);
    if (!skipWhile(is(L'-')))
        return false;
    i = j;
    if (!skipWhile(isNot(L' ')))
        return false;
    LONGLONG year = Number(line + i, j - i);
    // Two-digit years below 50 fall in this century: 20 becomes 2020 and 99 becomes 1999. A count
    // from 1900 such as 120 also gives 2020, and full years pass unchanged.
    if (year < 50)
        year += 2000;
    if (year < 1000)
        year += 1900;
    if (!skipWhile(is(L' ')))
        return false;
    i = j;
    if (!skipWhile(isNot(L':')))
        return false;
    LONGLONG hours = Number(line + i, j - i);
    if (!skipWhile(is(L':')))
        return false;
    i = j;
    if (!skipWhile([](wchar_t x) { return x != L'A' && x != L'P'; }))
        return false;
    const LONGLONG minutes = Number(line + i, j - i);
    // Twelve becomes 0 before the P adds 12, so 12:30AM is 0:30, 12:30PM is 12:30 and 02:30PM is
    // 14:30.
    if (hours == 12)
        hours = 0;
    if (line[j] == L'A' && ++j == length)
        return false;
    if (line[j] == L'P') {
        hours += 12;
        if (++j == length)
            return false;
    }
    if (line[j] == L'M' && ++j == length)
        return false;
    if (!skipWhile(is(L' ')))
        return false;
    // An angle bracket stands in the size column of folders; otherwise the column holds the file's
    // size.
    if (line[j] == L'<') {
        entry.m_bCwd = 1;
        if (!skipWhile(isNot(L' ')))
            return false;
    } else {
        i = j;
        if (!skipWhile(isNot(L' ')))
            return false;
        entry.m_nSize = Number(line + i, j - i);
        entry.m_nSizeType = 1;
        entry.m_bRetr = 1;
    }
    if (!skipWhile(is(L' ')))
        return false;
    entry.m_strName = CString(line + j, length - j);
    entry.m_nMTimeType = 2;
    // A month read as 0 would be -1 here and is taken as January.
    entry.m_nMTime = m_base +
                     DateToSeconds(static_cast<int>(year), month < 0 ? 0 : month, static_cast<int>(day)) +
                     hours * 3600 + minutes * 60;
    return true;
}

int CFtpClient::ParseFtpDirectoryInfo(CString listing, CArray<CFTPFileStatus>& entries) {
    if (listing.IsEmpty())
        return 0;
    CFtpListingParser parser;
    const int length = listing.GetLength();
    int start = 0;
    while (start < length) {
        int end = start;
        while (end < length && listing[end] != L'\r' && listing[end] != L'\n')
            ++end;
        // The pair CR LF leaves an empty piece between its two characters, which is skipped. Lines
        // that do not parse are dropped without ending the listing.
        if (end > start) {
            CFTPFileStatus entry;
            if (parser.ParseLine(entry, listing.Mid(start, end - start)))
                entries.Add(entry);
        }
        start = end + 1;
    }
    // Entries are appended and the array is not cleared first, so the count includes any it
    // already held.
    return static_cast<int>(entries.GetSize());
}
