/*
 * Converts between OLE DATE doubles and calendar fields, and does arithmetic and comparison on
 * them. Breakdown and Compose are the two directions: fields going in pass Compose's range checks,
 * and getters and formatting read the value back through Breakdown, which rounds to the second.
 * Sums, differences and ordering first pass through ToLinear, because DATE values below zero do
 * not run with time. Status travels beside the value, and Combine merges the statuses of two
 * operands.
 */
#include "OrvoPlatform/core/OleDateTime.h"

#include <chrono>
#include <cmath>

#include "OrvoPlatform/core/Clock.h"
#include "OrvoPlatform/core/DateFormat.h"

using orvo_detail::DateParts;
namespace chr = std::chrono;

namespace {

constexpr chr::sys_days kDayZero = chr::year(1899) / 12 / 30;
constexpr long long kSecondsPerDay = 86400;
// DATE values outside these bounds fall before 0100-01-01 or after 9999-12-31.
constexpr double kDateAbove = -657435.0;
constexpr double kDateBelow = 2958466.0;

// DATE -> days that run with time (the two differ below zero), and back.
double ToLinear(DATE dt) {
    // From zero up both scales agree. Below zero the fraction has to change direction: -1.25
    // (1899-12-29 06:00) has day -1 and fraction -0.25, which gives -0.75, three quarters of a day
    // before day zero.
    if (dt >= 0)
        return dt;
    double day = std::ceil(dt);
    return day - (dt - day);
}

DATE FromLinear(double days) {
    if (days >= 0)
        return days;
    // floor finds the day that holds the moment, and the time since its start is then subtracted:
    // -0.75 has day -1 and time 0.25, giving -1.25 again.
    double day = std::floor(days);
    return day + (day - days);
}

// The date-time of dt, rounded to the nearest second; false when it is out of range.
bool Breakdown(DATE dt, DateParts& p) {
    // Tested before the cast below, since converting a double that does not fit in a long long is
    // undefined.
    if (!(dt > kDateAbove && dt < kDateBelow))
        return false;  // also refuses NaN
    double whole = std::trunc(dt);
    long long day = static_cast<long long>(whole);
    // The magnitude of the fraction is the time of day on both sides of zero, hence fabs: -1.25
    // gives 21600 seconds, 06:00.
    long long seconds = std::llround(std::fabs(dt - whole) * kSecondsPerDay);
    // Rounding can reach a full day: 1.999999 gives 86400 seconds, which becomes day 2 at
    // 00:00:00. The day goes up below zero as well, because the time of day always runs forward.
    if (seconds >= kSecondsPerDay) {
        seconds -= kSecondsPerDay;
        ++day;
    }
    chr::sys_days date = kDayZero + chr::days(day);
    chr::year_month_day ymd(date);
    int year = static_cast<int>(ymd.year());
    // Needed although dt was in range: a value within half a second of the end of 9999 has just
    // been carried into year 10000.
    if (year < 100 || year > 9999)
        return false;
    p.year = year;
    p.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    p.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    p.hour = static_cast<int>(seconds / 3600);
    p.minute = static_cast<int>(seconds / 60 % 60);
    p.second = static_cast<int>(seconds % 60);
    p.dayOfWeek = static_cast<int>(chr::weekday(date).c_encoding());
    p.dayOfYear = static_cast<int>((date - chr::sys_days(ymd.year() / 1 / 1)).count()) + 1;
    return true;
}

bool Compose(int year, int month, int day, int hour, int minute, int second, DATE& dt) {
    // Plain ranges come first so that only small values reach the chrono types, which hold month
    // and day in narrow fields; ok() below then refuses days such as February 30. dt is written
    // only on success, and SetDateTime relies on that to keep its old value.
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 ||
        hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return false;
    chr::year_month_day ymd{chr::year(year), chr::month(month), chr::day(day)};
    if (!ymd.ok())
        return false;
    double days = static_cast<double>((chr::sys_days(ymd) - kDayZero).count());
    double time = (hour * 3600 + minute * 60 + second) / static_cast<double>(kSecondsPerDay);
    // Below zero the time is subtracted to enlarge the magnitude: day -1 at 06:00 becomes -1.25,
    // not -0.75.
    dt = days >= 0 ? days + time : days - time;
    return true;
}

// Status of a result from the statuses of its operands: null wins over invalid.
template <class Status>
Status Combine(Status a, Status b) {
    if (a == Status::null || b == Status::null)
        return Status::null;
    return a == Status::valid && b == Status::valid ? Status::valid : Status::invalid;
}

}  // namespace

// COleDateTimeSpan

void COleDateTimeSpan::SetDateTimeSpan(long days, int hours, int minutes, int seconds) {
    // The parts need not be normalised: 0 days and 36 hours give 1.5. Negative parts simply
    // subtract.
    m_span = days + hours / 24.0 + minutes / 1440.0 + seconds / static_cast<double>(kSecondsPerDay);
    m_status = valid;
}

// Every getter starts from this rounded count, so a span stored a hair below a whole unit is not
// truncated to the unit before. A span of 1 day 2:03:04 is 93784 seconds, which the getters split
// into 1, 2, 3 and 4.
long long COleDateTimeSpan::RoundedSeconds() const {
    return std::llround(m_span * kSecondsPerDay);
}

LONG COleDateTimeSpan::GetDays() const {
    return static_cast<LONG>(RoundedSeconds() / kSecondsPerDay);
}
LONG COleDateTimeSpan::GetHours() const {
    return static_cast<LONG>(RoundedSeconds() / 3600 % 24);
}
LONG COleDateTimeSpan::GetMinutes() const {
    return static_cast<LONG>(RoundedSeconds() / 60 % 60);
}
LONG COleDateTimeSpan::GetSeconds() const {
    return static_cast<LONG>(RoundedSeconds() % 60);
}
// The division is between integers, so the total has no fraction: 36 hours give 1, not 1.5.
double COleDateTimeSpan::GetTotalDays() const {
    return static_cast<double>(RoundedSeconds() / kSecondsPerDay);
}
double COleDateTimeSpan::GetTotalHours() const {
    return static_cast<double>(RoundedSeconds() / 3600);
}
double COleDateTimeSpan::GetTotalMinutes() const {
    return static_cast<double>(RoundedSeconds() / 60);
}
double COleDateTimeSpan::GetTotalSeconds() const {
    return static_cast<double>(RoundedSeconds());
}

COleDateTimeSpan COleDateTimeSpan::operator+(const COleDateTimeSpan& other) const {
    COleDateTimeSpan result(m_span + other.m_span);
    result.m_status = Combine(m_status, other.m_status);
    return result;
}

COleDateTimeSpan COleDateTimeSpan::operator-(const COleDateTimeSpan& other) const {
    return *this + -other;
}

// Keeps the status, which lets subtraction be written as addition of the negated span.
COleDateTimeSpan COleDateTimeSpan::operator-() const {
    COleDateTimeSpan result(-m_span);
    result.m_status = m_status;
    return result;
}

bool operator==(const COleDateTimeSpan& a, const COleDateTimeSpan& b) {
    if (a.m_status != b.m_status)
        return false;
    // Values are compared as exact doubles, without rounding to the second. Two invalid spans are
    // not equal, not even a span to itself.
    return a.m_status == COleDateTimeSpan::valid ? a.m_span == b.m_span
                                                 : a.m_status == COleDateTimeSpan::null;
}

std::partial_ordering operator<=>(const COleDateTimeSpan& a, const COleDateTimeSpan& b) {
    if (a.m_status != COleDateTimeSpan::valid || b.m_status != COleDateTimeSpan::valid)
        return std::partial_ordering::unordered;
    return a.m_span <=> b.m_span;
}

// COleDateTime

COleDateTime::COleDateTime(DATE value) : m_dt(value) {
    // The parts are thrown away; the call only tests the range. An invalid object still keeps the
    // value it was given in m_dt.
    DateParts p;
    m_status = Breakdown(value, p) ? valid : invalid;
}

COleDateTime::COleDateTime(std::time_t time) {
    std::tm local{};
    if (!localtime_r(&time, &local)) {
        m_status = invalid;
        return;
    }
    // tm counts years from 1900 and months from 0.
    SetDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                local.tm_sec);
}

COleDateTime::COleDateTime(const SYSTEMTIME& time) {
    SetDateTime(time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond);
}

COleDateTime COleDateTime::GetCurrentTime() {
    // floor drops the fraction of a second, so the result is not ahead of the clock.
    auto now = chr::floor<chr::seconds>(Clock::CurrentTime());
    return COleDateTime(chr::system_clock::to_time_t(now));
}

int COleDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second) {
    m_status = Compose(year, month, day, hour, minute, second, m_dt) ? valid : invalid;
    return m_status == valid ? 0 : 1;
}

bool COleDateTime::ParseDateTime(const wchar_t* text, DWORD flags, DWORD /*lcid*/) {
    // Null text is read as empty text.
    std::optional<DateParts> p = orvo_detail::ParseDateText(text ? text : L"");
    if (p && (flags & VAR_DATEVALUEONLY))
        p->hour = p->minute = p->second = 0;
    if (p && (flags & VAR_TIMEVALUEONLY)) {
        // This is day zero of DATE, so only the fraction of a day remains as the value.
        p->year = 1899;
        p->month = 12;
        p->day = 30;
    }
    if (p && SetDateTime(p->year, p->month, p->day, p->hour, p->minute, p->second) == 0)
        return true;
    // A failed SetDateTime leaves the old value in place, so it is cleared here.
    m_dt = 0;
    m_status = invalid;
    return false;
}

template <class Field>
int COleDateTime::Get(Field field) const {
    DateParts p;
    // Both tests are needed: SetStatus can mark a good value as not valid, and the public m_dt can
    // be overwritten with one out of range while the status stays valid.
    return m_status == valid && Breakdown(m_dt, p) ? field(p) : AFX_OLE_DATETIME_ERROR;
}

int COleDateTime::GetYear() const {
    return Get([](const DateParts& p) { return p.year; });
}
int COleDateTime::GetMonth() const {
    return Get([](const DateParts& p) { return p.month; });
}
int COleDateTime::GetDay() const {
    return Get([](const DateParts& p) { return p.day; });
}
int COleDateTime::GetHour() const {
    return Get([](const DateParts& p) { return p.hour; });
}
int COleDateTime::GetMinute() const {
    return Get([](const DateParts& p) { return p.minute; });
}
int COleDateTime::GetSecond() const {
    return Get([](const DateParts& p) { return p.second; });
}
int COleDateTime::GetDayOfWeek() const {
    return Get([](const DateParts& p) { return p.dayOfWeek + 1; });
}
int COleDateTime::GetDayOfYear() const {
    return Get([](const DateParts& p) { return p.dayOfYear; });
}

bool COleDateTime::GetAsSystemTime(SYSTEMTIME& time) const {
    DateParts p;
    if (m_status != valid || !Breakdown(m_dt, p))
        return false;
    auto word = [](int v) { return static_cast<WORD>(v); };
    // The order follows SYSTEMTIME, where the day of the week stands between month and day. Here
    // it counts from 0, unlike GetDayOfWeek.
    time = {word(p.year), word(p.month),  word(p.dayOfWeek), word(p.day),
            word(p.hour), word(p.minute), word(p.second),    0};
    return true;
}

CString COleDateTime::Format(const wchar_t* format) const {
    if (m_status == null)
        return CString();
    DateParts p;
    if (m_status != valid || !Breakdown(m_dt, p))
        return CString(L"Invalid DateTime");
    return CString(orvo_detail::FormatDateParts(p, format));
}

CString COleDateTime::Format(DWORD flags, DWORD /*lcid*/) const {
    if (flags & VAR_DATEVALUEONLY)
        return Format(L"%Y-%m-%d");
    if (flags & VAR_TIMEVALUEONLY)
        return Format(L"%H:%M:%S");
    // When the date-time is not valid the getters return -1, so midnight is false and the call
    // below supplies the text for that status. If both flags are set, the date has already won
    // above.
    bool midnight = GetHour() == 0 && GetMinute() == 0 && GetSecond() == 0;
    return Format(midnight ? L"%Y-%m-%d" : L"%Y-%m-%d %H:%M:%S");
}

COleDateTime COleDateTime::operator+(const COleDateTimeSpan& span) const {
    // The sum is made on the linear scale. For -1.25 plus half a day, -0.75 + 0.5 = -0.25 turns
    // back into -1.75, 18:00 on the same day; adding to the DATE directly would give -0.75, which
    // is a day later.
    COleDateTime result(FromLinear(ToLinear(m_dt) + span.m_span));
    // The cast relies on both enums numbering valid, invalid and null alike.
    DateTimeStatus status = Combine(m_status, static_cast<DateTimeStatus>(span.m_status));
    // With two valid operands the constructor's status stays, so a sum outside the range is
    // invalid.
    if (status != valid)
        result.m_status = status;
    return result;
}

COleDateTime COleDateTime::operator-(const COleDateTimeSpan& span) const {
    return *this + -span;
}

COleDateTimeSpan COleDateTime::operator-(const COleDateTime& other) const {
    COleDateTimeSpan result(ToLinear(m_dt) - ToLinear(other.m_dt));
    auto spanStatus = [](DateTimeStatus s) { return static_cast<COleDateTimeSpan::DateTimeSpanStatus>(s); };
    result.m_status = Combine(spanStatus(m_status), spanStatus(other.m_status));
    return result;
}

bool operator==(const COleDateTime& a, const COleDateTime& b) {
    if (a.m_status != b.m_status)
        return false;
    return a.m_status == COleDateTime::valid ? a.m_dt == b.m_dt : a.m_status == COleDateTime::null;
}

std::partial_ordering operator<=>(const COleDateTime& a, const COleDateTime& b) {
    if (a.m_status != COleDateTime::valid || b.m_status != COleDateTime::valid)
        return std::partial_ordering::unordered;
    // Raw values would order times within a day before 1899-12-30 backwards: -1.75 (18:00) is
    // later than -1.25 (06:00).
    return ToLinear(a.m_dt) <=> ToLinear(b.m_dt);
}
