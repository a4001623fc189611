/*
 * Converts between a count of seconds and calendar fields through the C library: mktime turns
 * local fields into the count, localtime_r and gmtime_r turn it back. The SYSTEMTIME constructor
 * goes through the field constructor, which checks the ranges. Local turns a null from GetLocalTm
 * into an exception, and the formatting methods pass their fields through PartsOf to
 * FormatDateParts.
 */
#include "OrvoPlatform/core/Time.h"

#include <chrono>

#include "OrvoPlatform/core/Clock.h"
#include "OrvoPlatform/core/DateFormat.h"
#include "OrvoPlatform/core/Exceptions.h"
#include "OrvoPlatform/core/OleDateTime.h"

namespace {

// std::tm counts years from 1900 and months and days of the year from 0: tm_year 124, tm_mon 0,
// tm_yday 0 become 2024, 1, 1. The weekday stays 0 for Sunday.
orvo_detail::DateParts PartsOf(const std::tm& tm) {
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
            tm.tm_min,         tm.tm_sec,     tm.tm_wday, tm.tm_yday + 1};
}

CTime TimeOf(const SYSTEMTIME& time, int dst) {
    // Returns ahead of the constructor's checks, so an all-zero SYSTEMTIME gives the epoch, while
    // month 13 in a later year still throws.
    if (time.wYear < 1900)
        return CTime();
    return CTime(time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond, dst);
}

}  // namespace

CTime::CTime(int year, int month, int day, int hour, int minute, int second, int dst) {
    if (year < 1900 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 59)
        throw CInvalidArgException();
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = dst;
    std::time_t time = std::mktime(&tm);
    if (time == -1)
        throw CInvalidArgException();
    m_time = time;
}

CTime::CTime(const SYSTEMTIME& time, int dst) : CTime(TimeOf(time, dst)) {}

CTime CTime::GetCurrentTime() {
    // floor rounds toward the past, also for times before 1970, where a plain cast would round
    // toward zero.
    auto now = std::chrono::floor<std::chrono::seconds>(Clock::CurrentTime());
    return CTime(std::chrono::system_clock::to_time_t(now));
}

std::tm* CTime::GetLocalTm(std::tm* out) const {
    std::time_t time = m_time;
    return out && localtime_r(&time, out) ? out : nullptr;
}

std::tm* CTime::GetGmtTm(std::tm* out) const {
    std::time_t time = m_time;
    return out && gmtime_r(&time, out) ? out : nullptr;
}

std::tm CTime::Local() const {
    std::tm tm{};
    if (!GetLocalTm(&tm))
        throw CInvalidArgException();
    return tm;
}

bool CTime::GetAsSystemTime(SYSTEMTIME& time) const {
    std::tm tm{};
    if (!GetLocalTm(&tm))
        return false;
    auto word = [](int v) { return static_cast<WORD>(v); };
    // SYSTEMTIME puts the weekday before the day of the month.
    time = {word(tm.tm_year + 1900), word(tm.tm_mon + 1), word(tm.tm_wday), word(tm.tm_mday),
            word(tm.tm_hour),        word(tm.tm_min),     word(tm.tm_sec),  0};
    return true;
}

CString CTime::Format(const wchar_t* format) const {
    return CString(orvo_detail::FormatDateParts(PartsOf(Local()), format));
}

CString CTime::FormatGmt(const wchar_t* format) const {
    std::tm tm{};
    if (!GetGmtTm(&tm))
        throw CInvalidArgException();
    return CString(orvo_detail::FormatDateParts(PartsOf(tm), format));
}
