// COleDateTime and COleDateTimeSpan, the class library's date-time and its difference: an OLE
// DATE (days since 1899-12-30 00:00 as a double) with a valid / invalid / null status. Local time
// is the process time zone (TZ). Objects are values; one object is not to be changed from two
// threads at once.
#pragma once

#include <compare>
#include <ctime>

#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

// Days since 1899-12-30 00:00. Below zero the integer part is the day and the magnitude of the
// fraction the time of that day: -1.25 is 1899-12-29 06:00.
using DATE = double;

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;  // 0 = Sunday
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};

inline constexpr DWORD LANG_USER_DEFAULT = 0x400;
inline constexpr DWORD LOCALE_USER_DEFAULT = 0x400;
inline constexpr DWORD VAR_TIMEVALUEONLY = 0x4;
inline constexpr DWORD VAR_DATEVALUEONLY = 0x8;

// What the Get... members of COleDateTime answer when the date-time is not valid.
inline constexpr int AFX_OLE_DATETIME_ERROR = -1;

// A length of time in days (negative when it runs backwards).
class COleDateTimeSpan {
public:
    enum DateTimeSpanStatus { valid = 0, invalid = 1, null = 2 };

    COleDateTimeSpan() = default;
    COleDateTimeSpan(double days) : m_span(days) {}
    COleDateTimeSpan(long days, int hours, int minutes, int seconds) {
        SetDateTimeSpan(days, hours, minutes, seconds);
    }

    DateTimeSpanStatus GetStatus() const { return m_status; }
    void SetStatus(DateTimeSpanStatus status) { m_status = status; }
    // Sets the value and makes the span valid.
    void SetDateTimeSpan(long days, int hours, int minutes, int seconds);

    // The span rounded to the second, in whole units truncated toward zero; the parts of a
    // negative span are negative or zero. GetHours is 0..23 in size, GetMinutes and GetSeconds 0..59.
    LONG GetDays() const;
    LONG GetHours() const;
    LONG GetMinutes() const;
    LONG GetSeconds() const;
    double GetTotalDays() const;
    double GetTotalHours() const;
    double GetTotalMinutes() const;
    double GetTotalSeconds() const;

    operator double() const { return m_span; }

    // The result is null when an operand is null, else invalid when an operand is invalid.
    COleDateTimeSpan operator+(const COleDateTimeSpan& other) const;
    COleDateTimeSpan operator-(const COleDateTimeSpan& other) const;
    COleDateTimeSpan operator-() const;
    COleDateTimeSpan& operator+=(const COleDateTimeSpan& other) { return *this = *this + other; }
    COleDateTimeSpan& operator-=(const COleDateTimeSpan& other) { return *this = *this - other; }

    // Equal when both are valid with the same value, or both null. Only valid spans are ordered.
    friend bool operator==(const COleDateTimeSpan& a, const COleDateTimeSpan& b);
    friend std::partial_ordering operator<=>(const COleDateTimeSpan& a, const COleDateTimeSpan& b);

    double m_span = 0;
    DateTimeSpanStatus m_status = valid;

private:
    long long RoundedSeconds() const;
};

// A date-time from 0100-01-01 to 9999-12-31 23:59:59. Broken down, it is rounded to the nearest
// second.
class COleDateTime {
public:
    enum DateTimeStatus { valid = 0, invalid = 1, null = 2 };

    // 1899-12-30 00:00:00, valid.
    COleDateTime() = default;
    // Invalid when value is not a number or lies outside the range above.
    COleDateTime(DATE value);
    // The local time of time; invalid when it has none in the range. As in the class library,
    // an int argument is ambiguous between this and DATE.
    COleDateTime(std::time_t time);
    // The date and time fields of time (milliseconds and day of week are ignored).
    COleDateTime(const SYSTEMTIME& time);
    COleDateTime(int year, int month, int day, int hour, int minute, int second) {
        SetDateTime(year, month, day, hour, minute, second);
    }

    // The local time now, from Clock::CurrentTime(), in whole seconds.
    static COleDateTime GetCurrentTime();

    DateTimeStatus GetStatus() const { return m_status; }
    void SetStatus(DateTimeStatus status) { m_status = status; }

    // Sets the date-time; year 100..9999, month 1..12, a day of that month, hour 0..23,
    // minute and second 0..59. Returns 0 and makes it valid, or returns 1, makes it invalid and
    // leaves the value unchanged. SetDate sets the time to 00:00:00, SetTime the date to 1899-12-30.
    int SetDateTime(int year, int month, int day, int hour, int minute, int second);
    int SetDate(int year, int month, int day) { return SetDateTime(year, month, day, 0, 0, 0); }
    int SetTime(int hour, int minute, int second) { return SetDateTime(1899, 12, 30, hour, minute, second); }

    // Reads text in one of these forms, blanks around it ignored:
    //   "%Y-%m-%d %H:%M:%S", "%Y-%m-%d %H:%M", "%Y-%m-%d",
    //   "%Y/%m/%d %H:%M:%S", "%Y/%m/%d %H:%M", "%Y/%m/%d",
    //   the same with 'T' in place of the blank, month, day and hour of one digit allowed;
    //   "%H:%M:%S", "%H:%M" (on 1899-12-30);
    //   RFC 1123 "Sun, 06 Nov 1994 08:49:37 GMT" and RFC 850 "Sunday, 06-Nov-94 08:49:37 GMT",
    //   both also without the day name (two-digit years are 1970..2069);
    //   asctime "Sun Nov  6 08:49:37 1994".
    // Month and day names are English, in any case; the day name is not checked against the
    // date; a zone after the time is ignored and the time kept as written. VAR_DATEVALUEONLY
    // drops the time, VAR_TIMEVALUEONLY the date. lcid is ignored.
    // On success sets the value, makes it valid and returns true; otherwise sets 0.0 and invalid
    // and returns false.
    bool ParseDateTime(const wchar_t* text, DWORD flags = 0, DWORD lcid = LANG_USER_DEFAULT);

    // The fields, or AFX_OLE_DATETIME_ERROR when the date-time is not valid.
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const;  // 1 = Sunday
    int GetDayOfYear() const;  // 1 = January 1st
    // Fills time (milliseconds 0) and returns true; false and time unchanged when not valid.
    bool GetAsSystemTime(SYSTEMTIME& time) const;

    operator DATE() const { return m_dt; }

    // Text by strftime-like codes, English names, no locale:
    //   %Y year (4 digits)  %y year in century  %m month  %d day  %j day of year (3 digits)
    //   %H hour  %I hour 01..12  %p AM or PM  %M minute  %S second  %w day of week (0 = Sunday)
    //   %a %A day name short and long  %b %B month name short and long
    //   %c "%m/%d/%y %H:%M:%S"  %x "%m/%d/%y"  %X "%H:%M:%S"  %% '%'
    // '#' after '%' drops the leading zeros of a number; %#c and %#x give the long date
    // "%A, %B %#d, %Y" (with ", %H:%M:%S" for %#c). '%' before any other character gives that
    // character. A null date-time gives empty text, an invalid one "Invalid DateTime".
    CString Format(const wchar_t* format) const;
    // "%Y-%m-%d %H:%M:%S", or "%Y-%m-%d" when the time is 00:00:00; VAR_DATEVALUEONLY gives
    // "%Y-%m-%d" and VAR_TIMEVALUEONLY "%H:%M:%S". lcid is ignored.
    CString Format(DWORD flags = 0, DWORD lcid = LANG_USER_DEFAULT) const;

    // The result is null when an operand is null, else invalid when an operand is invalid or
    // the result leaves the range.
    COleDateTime operator+(const COleDateTimeSpan& span) const;
    COleDateTime operator-(const COleDateTimeSpan& span) const;
    COleDateTime& operator+=(const COleDateTimeSpan& span) { return *this = *this + span; }
    COleDateTime& operator-=(const COleDateTimeSpan& span) { return *this = *this - span; }
    COleDateTimeSpan operator-(const COleDateTime& other) const;

    // Equal when both are valid with the same value, or both null. Only valid ones are ordered,
    // by time (also below zero, where DATE values do not run with time).
    friend bool operator==(const COleDateTime& a, const COleDateTime& b);
    friend std::partial_ordering operator<=>(const COleDateTime& a, const COleDateTime& b);

    DATE m_dt = 0;
    DateTimeStatus m_status = valid;

private:
    // Field of the broken-down value, or AFX_OLE_DATETIME_ERROR.
    template <class Field>
    int Get(Field field) const;
};
