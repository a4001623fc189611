// COXDateReader: reads publication dates as pages write them outside the Chinese forms of the
// rule helpers: ISO 8601 (with a time zone), RFC 1123, month names and their abbreviations in
// English, German, French, Spanish, Italian, Portuguese, Dutch and Russian (from ICU's locale data),
// ordinals ("5th", "5."), "dd.mm.yyyy", "dd/mm/yyyy" or "mm/dd/yyyy" (by the page's language or a
// day above 12), and dates in URL paths. A date is answered as "YYYY-MM-DD" or
// "YYYY-MM-DD HH:MM:SS" (the wall time the page states), which the rule helpers' date parser
// reads; a date before 1995 or later than now is never answered, unless the reader is made to read
// any date (a value a field rule points at). Const members are safe on any thread; the name tables
// are built once per process.
#pragma once

#include "OrvoPlatform/core/String.h"

namespace SpiderKParser {

class COXDateReader {
public:
    // language: a page language tag ("en-US", "de", ...; empty when unknown). now: seconds since
    // the epoch (UTC); 0 reads the platform clock. anyDate: every calendar date a stored date can
    // hold is answered (from the year 100), also one before 1995 or later than now.
    explicit COXDateReader(const CString& language = CString(), long long now = 0, bool anyDate = false);

    // The first date in a free text (a byline, a line under a title); empty when none. at (may
    // be null) receives the date's position in the text.
    CString FindInText(const CString& text, int* at = nullptr) const;
    // A stated value (a datetime attribute, a meta content, a JSON-LD date): a date at its start.
    CString ReadValue(const CString& value) const;
    // A date in a URL's path: /2024/03/05/, /20240305/, 2024-03-05; empty when none.
    CString FromUrl(const CString& url) const;

    // Days since 1970-01-01 of an answered date ("YYYY-MM-DD..."); -1 for another text.
    static long long DayNumber(const CString& date);
    // 1 day-first, 0 month-first, -1 unknown, for "nn/nn/yyyy" under a language tag.
    static int DayFirst(const CString& language);
    // The month (1..12) of a month name or abbreviation in one of the eight languages, case and a
    // trailing "." ignored; 0 when the word is none.
    static int MonthOfName(const CString& word);
    // Whether the word is a full weekday name of one of the eight languages ("Monday", "lundi"),
    // case ignored.
    static bool IsWeekdayName(const CString& word);

private:
    struct Parts;
    CString Accept(const Parts& parts) const;
    bool MatchAt(const CString& text, int start, Parts& parts) const;

    int m_nDayFirst;
    long long m_nNow;
    bool m_bAnyDate;
};

}  // namespace SpiderKParser
