// CTime and CTimeSpan, the class library's time in whole seconds since 1970-01-01 00:00 UTC and
// its difference. Fields and Format are local time (the process time zone, TZ); FormatGmt is UTC.
// Objects are values; one object is not to be changed from two threads at once.
#pragma once

#include <compare>
#include <cstdint>
#include <ctime>

#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

struct SYSTEMTIME;

// A number of seconds (negative when it runs backwards).
class CTimeSpan {
public:
    CTimeSpan() = default;
    CTimeSpan(std::int64_t seconds) : m_timeSpan(seconds) {}
    CTimeSpan(long days, int hours, int minutes, int seconds)
        : m_timeSpan(seconds + 60 * (minutes + 60 * (hours + 24 * static_cast<std::int64_t>(days)))) {}

    // Whole units truncated toward zero; the parts of a negative span are negative or zero.
    LONGLONG GetDays() const { return m_timeSpan / 86400; }
    LONGLONG GetTotalHours() const { return m_timeSpan / 3600; }
    LONGLONG GetTotalMinutes() const { return m_timeSpan / 60; }
    LONGLONG GetTotalSeconds() const { return m_timeSpan; }
    LONG GetHours() const { return static_cast<LONG>(m_timeSpan / 3600 % 24); }
    LONG GetMinutes() const { return static_cast<LONG>(m_timeSpan / 60 % 60); }
    LONG GetSeconds() const { return static_cast<LONG>(m_timeSpan % 60); }
    std::int64_t GetTimeSpan() const { return m_timeSpan; }

    CTimeSpan operator+(CTimeSpan other) const { return m_timeSpan + other.m_timeSpan; }
    CTimeSpan operator-(CTimeSpan other) const { return m_timeSpan - other.m_timeSpan; }
    CTimeSpan operator-() const { return -m_timeSpan; }
    CTimeSpan& operator+=(CTimeSpan other) { return *this = *this + other; }
    CTimeSpan& operator-=(CTimeSpan other) { return *this = *this - other; }
    auto operator<=>(const CTimeSpan&) const = default;

private:
    std::int64_t m_timeSpan = 0;
};

class CTime {
public:
    // 1970-01-01 00:00:00 UTC.
    CTime() = default;
    CTime(std::time_t time) : m_time(time) {}
    // The local time given; dst is tm_isdst (-1: let the time zone decide). Throws
    // CInvalidArgException for a year before 1900, a field out of its range or a time that
    // does not exist.
    CTime(int year, int month, int day, int hour, int minute, int second, int dst = -1);
    // As above from the fields of time; a year before 1900 gives CTime().
    CTime(const SYSTEMTIME& time, int dst = -1);

    // Now, from Clock::CurrentTime(), in whole seconds.
    static CTime GetCurrentTime();

    std::int64_t GetTime() const { return m_time; }
    // Fills *out with the local (GMT) time and returns out; null when the time has none.
    std::tm* GetLocalTm(std::tm* out) const;
    std::tm* GetGmtTm(std::tm* out) const;
    // Fills time with the local time (milliseconds 0); false when it has none.
    bool GetAsSystemTime(SYSTEMTIME& time) const;

    // Local time fields; they throw CInvalidArgException when the time has no local time.
    int GetYear() const { return Local().tm_year + 1900; }
    int GetMonth() const { return Local().tm_mon + 1; }
    int GetDay() const { return Local().tm_mday; }
    int GetHour() const { return Local().tm_hour; }
    int GetMinute() const { return Local().tm_min; }
    int GetSecond() const { return Local().tm_sec; }
    int GetDayOfWeek() const { return Local().tm_wday + 1; }  // 1 = Sunday

    // Text of the local (GMT) time by the codes of COleDateTime::Format; throws
    // CInvalidArgException when the time has no such time.
    CString Format(const wchar_t* format) const;
    CString FormatGmt(const wchar_t* format) const;

    CTime operator+(CTimeSpan span) const { return CTime(m_time + span.GetTimeSpan()); }
    CTime operator-(CTimeSpan span) const { return CTime(m_time - span.GetTimeSpan()); }
    CTimeSpan operator-(CTime other) const { return CTimeSpan(m_time - other.m_time); }
    CTime& operator+=(CTimeSpan span) { return *this = *this + span; }
    CTime& operator-=(CTimeSpan span) { return *this = *this - span; }
    auto operator<=>(const CTime&) const = default;

private:
    std::tm Local() const;

    std::int64_t m_time = 0;
};
