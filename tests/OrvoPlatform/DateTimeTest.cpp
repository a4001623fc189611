/*
 * Checks date and time values in two families: COleDateTime, which holds a day number with a
 * status, and CTime, which holds seconds and converts through the local time zone. Texts and
 * fields are turned into values and formatted back, so parsing, arithmetic and formatting are
 * checked against one another. Bad input marks a COleDateTime invalid, whereas bad fields make the
 * CTime constructor throw. Tests that depend on the zone or the current time use the fixture,
 * which holds the zone at UTC, and a manual clock.
 */
#include <gtest/gtest.h>

#include "common/ScopedTimeZone.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>

#include "OrvoPlatform/core/Clock.h"
#include "OrvoPlatform/core/Exceptions.h"
#include "OrvoPlatform/core/OleDateTime.h"
#include "OrvoPlatform/core/Time.h"

namespace {

using namespace std::chrono_literals;
namespace chr = std::chrono;

constexpr const wchar_t* kFull = L"%Y-%m-%d %H:%M:%S";

// Local time is UTC for the tests of this file, unless a test sets another zone for its scope.
class DateTimeTest : public ::testing::Test {
protected:
    // As a fixture member it is set up before each test body and undone after it. A test can still
    // put another zone on top for its own scope.
    ScopedTimeZone m_utc{"UTC"};
};

// The parse result is dropped on purpose: text that cannot be read yields an object with invalid
// status, which the ordering test relies on.
COleDateTime Parsed(const wchar_t* text, DWORD flags = 0) {
    COleDateTime dt;
    dt.ParseDateTime(text, flags);
    return dt;
}

// Gives the instant as UTC, independent of the local zone, for setting the manual clock.
chr::system_clock::time_point Utc(chr::year_month_day date, chr::seconds time) {
    return chr::sys_days(date) + time;
}

TEST(OleDateTime, TextRoundTrips) {
    // The whole part of a value counts days from 1899-12-30 and the fraction is the time of day,
    // added away from zero. So 1899-12-29 06:00 is day -1 plus a quarter written as -1.25, not
    // -0.75.
    struct Row {
        const wchar_t* text;
        DATE value;  // 0 = not checked
    } rows[] = {
        {L"2026-12-12 14:38:33", 0},    {L"1899-12-30 00:00:00", 0}, {L"1899-12-29 06:00:00", -1.25},
        {L"1899-12-31 18:00:00", 1.75}, {L"1753-01-01 12:30:00", 0}, {L"0100-01-01 00:00:00", -657434},
        {L"9999-12-31 23:59:59", 0},    {L"2024-02-29 00:00:01", 0}, {L"2000-02-29 23:59:59", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(row.text)));
        COleDateTime dt;
        ASSERT_TRUE(dt.ParseDateTime(row.text));
        EXPECT_EQ(dt.GetStatus(), COleDateTime::valid);
        EXPECT_EQ(dt.Format(kFull), row.text);
        if (row.value != 0) {
            EXPECT_DOUBLE_EQ(dt.m_dt, row.value);
        }
        // Rebuilding from the bare number shows that it carries the full date and time to the
        // second.
        EXPECT_EQ(COleDateTime(dt.m_dt).Format(kFull), row.text);
    }
}

TEST(OleDateTime, AcceptedForms) {
    // A date without a time means midnight, and a time without a date falls on 1899-12-30, the day
    // numbered zero. A zone in the text is accepted but shifts nothing, so 08:49:37 +0800 stays
    // 08:49:37. Two-digit years land in either century: 94 gives 1994 and 27 gives 2027.
    struct Row {
        const char* name;
        const wchar_t* text;
        DWORD flags;
        const wchar_t* expected;  // as "%Y-%m-%d %H:%M:%S"
    } rows[] = {
        {"dashes", L"2026-12-12 14:38:33", 0, L"2026-12-12 14:38:33"},
        {"dashes no seconds", L"2026-12-12 14:38", 0, L"2026-12-12 14:38:00"},
        {"dashes date", L"2026-12-12", 0, L"2026-12-12 00:00:00"},
        {"slashes", L"2026/12/12 14:38:33", 0, L"2026-12-12 14:38:33"},
        {"slashes no seconds", L"2026/12/12 14:38", 0, L"2026-12-12 14:38:00"},
        {"slashes date", L"2026/12/12", 0, L"2026-12-12 00:00:00"},
        {"T", L"2026-12-12T14:38:33", 0, L"2026-12-12 14:38:33"},
        {"T slashes", L"2026/12/12T14:38", 0, L"2026-12-12 14:38:00"},
        {"single digits", L"2026-3-5 8:04:09", 0, L"2026-03-05 08:04:09"},
        {"time", L"14:38:33", 0, L"1899-12-30 14:38:33"},
        {"time no seconds", L"8:05", 0, L"1899-12-30 08:05:00"},
        {"blanks around", L" \t2026-12-12 14:38:33 \r\n", 0, L"2026-12-12 14:38:33"},
        {"rfc 1123", L"Sun, 06 Nov 1994 08:49:37 GMT", 0, L"1994-11-06 08:49:37"},
        {"rfc 1123 zone kept as written", L"Sun, 06 Nov 1994 08:49:37 +0800", 0, L"1994-11-06 08:49:37"},
        {"rfc 1123 no zone", L"Sun, 06 Nov 1994 08:49:37", 0, L"1994-11-06 08:49:37"},
        {"rfc 1123 no day name", L"06 Nov 1994 08:49:37", 0, L"1994-11-06 08:49:37"},
        {"rfc 1123 any case", L"sun, 6 NOV 1994 08:49:37 gmt", 0, L"1994-11-06 08:49:37"},
        {"rfc 850", L"Sunday, 06-Nov-94 08:49:37 GMT", 0, L"1994-11-06 08:49:37"},
        {"rfc 850 after 2000", L"Friday, 01-Jan-27 00:00:00 GMT", 0, L"2027-01-01 00:00:00"},
        {"asctime", L"Sun Nov  6 08:49:37 1994", 0, L"1994-11-06 08:49:37"},
        {"date value only", L"2026-12-12 14:38:33", VAR_DATEVALUEONLY, L"2026-12-12 00:00:00"},
        {"time value only", L"2026-12-12 14:38:33", VAR_TIMEVALUEONLY, L"1899-12-30 14:38:33"},
        {"time value only of rfc 1123", L"Sun, 06 Nov 1994 08:49:37 GMT", VAR_TIMEVALUEONLY,
         L"1899-12-30 08:49:37"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        COleDateTime dt;
        ASSERT_TRUE(dt.ParseDateTime(row.text, row.flags));
        EXPECT_EQ(dt.GetStatus(), COleDateTime::valid);
        EXPECT_EQ(dt.Format(kFull), row.expected);
    }
}

TEST(OleDateTime, UnparsableTextIsInvalid) {
    // The rows mark the limits of the accepted forms: minutes need two digits, the date separators
    // must match, a numeric date needs a four-digit year of at least 100, and it takes no zone
    // name. Day names are checked too, as "Funday" shows.
    const wchar_t* rows[] = {
        L"",
        L"   ",
        L"abc",
        L"2026-13-01",
        L"2026-02-30",
        L"2025-02-29",
        L"2026-00-10",
        L"2026-01-01 24:00:00",
        L"2026-01-01 10:60",
        L"2026-01-01 10:5",
        L"2026-01-01 10",
        L"2026-01-01x",
        L"2026-01/01",
        L"26-01-01",
        L"12026-01-01",
        L"0099-12-31",
        L"2026-01-01 10:00:00 GMT",
        L"Sun, 06 Foo 1994 08:49:37 GMT",
        L"Sun, 06 Nov 994 08:49:37 GMT",
        L"Funday, 06-Nov-94 08:49:37 GMT",
        L"Sun Nov  6 08:49:37",
    };
    for (const wchar_t* text : rows) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(text)));
        // Starts from a valid date, so the checks prove that a failed parse replaces the old value
        // and status instead of leaving them.
        COleDateTime dt(2020, 1, 1, 0, 0, 0);
        EXPECT_FALSE(dt.ParseDateTime(text));
        EXPECT_EQ(dt.GetStatus(), COleDateTime::invalid);
        EXPECT_EQ(dt.Format(kFull), L"Invalid DateTime");
        // Field getters report a bad value through this constant, so callers must compare with it
        // before using the number.
        EXPECT_EQ(dt.GetYear(), AFX_OLE_DATETIME_ERROR);
    }
}

TEST(OleDateTime, OutOfRangeFieldsAreInvalid) {
    EXPECT_EQ(COleDateTime(99, 12, 31, 0, 0, 0).GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(COleDateTime(2026, 4, 31, 0, 0, 0).GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(COleDateTime(2026, 4, 30, 0, 0, 60).GetStatus(), COleDateTime::invalid);
    // Day 2958465 is 9999-12-31, the last one representable; this is the day after.
    EXPECT_EQ(COleDateTime(2958466.0).GetStatus(), COleDateTime::invalid);
    COleDateTime dt(2026, 4, 30, 0, 0, 0);
    // The result is the new status, not a success flag: 2026 has no 29 February, so 1 comes back
    // and the valid date held before is lost.
    EXPECT_EQ(dt.SetDateTime(2026, 2, 29, 0, 0, 0), 1);
    EXPECT_EQ(dt.GetStatus(), COleDateTime::invalid);
}

// Null differs from invalid: it formats as empty text rather than an error text, and adding a span
// keeps it null.
TEST(OleDateTime, NullFormatsEmpty) {
    COleDateTime dt;
    dt.SetStatus(COleDateTime::null);
    EXPECT_EQ(dt.Format(kFull), L"");
    EXPECT_EQ(dt.Format(), L"");
    EXPECT_EQ(dt.GetDay(), AFX_OLE_DATETIME_ERROR);
    EXPECT_EQ((dt + COleDateTimeSpan(1.0)).GetStatus(), COleDateTime::null);
}

TEST(OleDateTime, FormatCodes) {
    const COleDateTime dt(2026, 3, 5, 8, 4, 9);  // a Thursday, day 64
    const COleDateTime evening(2026, 12, 12, 20, 0, 0);
    struct Row {
        const char* name;
        // Some rows bind this reference to a temporary. Brace initialisation of the aggregate
        // extends the temporary's life to that of the array, so the loop may still read it.
        const COleDateTime& value;
        // A null format selects the call without arguments, which leaves out the time at midnight.
        const wchar_t* format;
        const wchar_t* expected;
    } rows[] = {
        {"numbers", dt, L"%Y|%y|%m|%d|%H|%M|%S|%j|%w", L"2026|26|03|05|08|04|09|064|4"},
        {"no leading zeros", dt, L"%#m/%#d %#H:%#M:%#S %#j", L"3/5 8:4:9 64"},
        {"names", dt, L"%a %A %b %B", L"Thu Thursday Mar March"},
        {"12-hour morning", dt, L"%I %p", L"08 AM"},
        {"12-hour evening", evening, L"%I %#I %p", L"08 8 PM"},
        {"midnight is 12 AM", COleDateTime(2026, 1, 1, 0, 30, 0), L"%I:%M %p", L"12:30 AM"},
        {"locale forms", dt, L"%c|%x|%X", L"03/05/26 08:04:09|03/05/26|08:04:09"},
        {"long date", dt, L"%#x", L"Thursday, March 5, 2026"},
        {"long date and time", dt, L"%#c", L"Thursday, March 5, 2026, 08:04:09"},
        {"percent and others", dt, L"100%% %q %Q", L"100% q Q"},
        {"plain text", dt, L"at %H h", L"at 08 h"},
        {"early year", COleDateTime(105, 1, 2, 0, 0, 0), L"%Y %#Y %y %#y %j", L"0105 105 05 5 002"},
        {"default with time", dt, nullptr, L"2026-03-05 08:04:09"},
        {"default at midnight", COleDateTime(2026, 3, 5, 0, 0, 0), nullptr, L"2026-03-05"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.format ? row.value.Format(row.format) : row.value.Format(), row.expected);
    }
    EXPECT_EQ(dt.Format(VAR_DATEVALUEONLY), L"2026-03-05");
    EXPECT_EQ(dt.Format(VAR_TIMEVALUEONLY), L"08:04:09");
}

// "%Y-%m-%d %H:%M:%S" is written without reading the format; it gives what the general formatter
// gives for the same fields (reached here through a trailing "%%").
TEST(OleDateTime, StoredFormMatchesTheGeneralFormatter) {
    // The rows cover what the quick path could get wrong: a year needing a leading zero, day zero,
    // single-digit fields and the last representable second.
    const COleDateTime rows[] = {COleDateTime(100, 1, 1, 0, 0, 0), COleDateTime(1899, 12, 30, 0, 0, 0),
                                 COleDateTime(2026, 3, 5, 8, 4, 9), COleDateTime(9999, 12, 31, 23, 59, 59)};
    for (const COleDateTime& dt : rows) {
        const CString general = dt.Format(L"%Y-%m-%d %H:%M:%S%%");
        SCOPED_TRACE(general.ToUtf8().GetString());
        EXPECT_EQ(dt.Format(kFull) + L"%", general);
    }
}

TEST(OleDateTime, FieldsRoundToTheSecond) {
    COleDateTime dt(2026, 12, 12, 23, 59, 59);
    // Makes the time 23:59:59.6, which rounds up to the next midnight. The date must carry along
    // with it; rounding the seconds alone would give 60 or leave the day behind.
    dt.m_dt += 0.6 / 86400;
    EXPECT_EQ(dt.Format(kFull), L"2026-12-13 00:00:00");
    // The two numberings differ: GetDayOfWeek counts Sunday as 1, while SYSTEMTIME counts it as 0.
    // Both checks are for Sunday, 13 December.
    EXPECT_EQ(dt.GetDayOfWeek(), 1);
    EXPECT_EQ(dt.GetDayOfYear(), 347);
    SYSTEMTIME st{};
    ASSERT_TRUE(dt.GetAsSystemTime(st));
    EXPECT_EQ(st.wYear, 2026);
    EXPECT_EQ(st.wDay, 13);
    EXPECT_EQ(st.wDayOfWeek, 0);
    EXPECT_EQ(COleDateTime(st).Format(kFull), L"2026-12-13 00:00:00");
}

// Adding raw day numbers fails around zero. 1899-12-30 03:00 is 0.125, and six hours less would
// give -0.125, which reads as 03:00 on the same day. The right result, 1899-12-29 21:00, is stored
// as -1.875, so the sum has to be made on a continuous time line.
TEST(OleDateTime, SpanArithmetic) {
    struct Row {
        const char* name;
        const wchar_t* start;
        COleDateTimeSpan span;
        const wchar_t* expected;
    } rows[] = {
        {"month end", L"2026-03-01 10:00:00", COleDateTimeSpan(-1, 0, 0, 0), L"2026-02-28 10:00:00"},
        {"leap month end", L"2024-03-01 00:00:00", COleDateTimeSpan(-1.0), L"2024-02-29 00:00:00"},
        {"year end", L"2026-01-01 00:00:00", COleDateTimeSpan(-1.0), L"2025-12-31 00:00:00"},
        {"into the year", L"2025-12-31 23:59:59", COleDateTimeSpan(0, 0, 0, 1), L"2026-01-01 00:00:00"},
        {"below zero", L"1899-12-30 03:00:00", COleDateTimeSpan(-1.0), L"1899-12-29 03:00:00"},
        {"below zero by hours", L"1899-12-30 03:00:00", COleDateTimeSpan(0, -6, 0, 0),
         L"1899-12-29 21:00:00"},
        {"back above zero", L"1899-12-29 21:00:00", COleDateTimeSpan(0, 27, 0, 0), L"1899-12-31 00:00:00"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        COleDateTime start = Parsed(row.start);
        COleDateTime end = start + row.span;
        EXPECT_EQ(end.Format(kFull), row.expected);
        EXPECT_EQ((end - start).GetTotalSeconds(), row.span.GetTotalSeconds());
        // Taking the span off again must return to the start, also when the first step crossed day
        // zero.
        EXPECT_EQ((end - row.span).Format(kFull), row.start);
        COleDateTime moved = start;
        moved += row.span;
        EXPECT_EQ(moved, end);
    }
}

TEST(OleDateTime, Ordering) {
    COleDateTime before = Parsed(L"1899-12-29 06:00:00"), after = Parsed(L"1899-12-29 18:00:00");
    EXPECT_LT(before, after);  // -1.25 < -1.75 in time, not as numbers
    EXPECT_GT(Parsed(L"2026-01-01"), after);
    EXPECT_NE(before, after);
    // An invalid value is neither less than, greater than nor equal to a valid one, so code that
    // orders dates must check the status first.
    COleDateTime invalid = Parsed(L"abc");
    EXPECT_FALSE(invalid < before || invalid > before || invalid == before);
}

TEST(OleDateTimeSpan, Parts) {
    // The difference is 1 day, 2 hours, 3 minutes and 4 seconds: 86400 + 7200 + 180 + 4 = 93784.
    // The plain getters give what is left after the larger unit, the total getters the whole span
    // cut to their unit.
    COleDateTimeSpan span = Parsed(L"2026-01-02 02:03:04") - Parsed(L"2026-01-01 00:00:00");
    EXPECT_EQ(span.GetDays(), 1);
    EXPECT_EQ(span.GetHours(), 2);
    EXPECT_EQ(span.GetMinutes(), 3);
    EXPECT_EQ(span.GetSeconds(), 4);
    EXPECT_EQ(span.GetTotalHours(), 26);
    EXPECT_EQ(span.GetTotalMinutes(), 26 * 60 + 3);
    EXPECT_EQ(span.GetTotalSeconds(), 93784);
    COleDateTimeSpan back = -span;
    // Negation puts the sign on the parts as well, so the hours are -2 and not 22 of an earlier
    // day.
    EXPECT_EQ(back.GetDays(), -1);
    EXPECT_EQ(back.GetHours(), -2);
    EXPECT_LT(back, span);
    EXPECT_EQ(back + span, COleDateTimeSpan(0.0));
}

TEST_F(DateTimeTest, CurrentTimeFollowsTheClock) {
    // The extra 700 ms show that the current time drops fractions; rounding would give 14:38:34.
    ManualClock clock(Utc(2026y / 12 / 12, 14h + 38min + 33s) + 700ms);
    // Declared after the clock it points to, so it is destroyed first.
    ScopedClock scoped(&clock);
    EXPECT_EQ(COleDateTime::GetCurrentTime().Format(kFull), L"2026-12-12 14:38:33");
    EXPECT_EQ(CTime::GetCurrentTime().GetTime(), 1797086313);
    // The clock is read afresh on each call, so advancing it by a day shows up at once in both
    // classes.
    clock.Advance(chr::days(1));
    EXPECT_EQ(COleDateTime::GetCurrentTime().Format(kFull), L"2026-12-13 14:38:33");
    EXPECT_EQ(CTime::GetCurrentTime().Format(kFull), L"2026-12-13 14:38:33");
}

TEST_F(DateTimeTest, OleDateTimeFromTimeIsLocal) {
    EXPECT_EQ(COleDateTime(std::time_t{1797086313}).Format(kFull), L"2026-12-12 14:38:33");
    // POSIX zone strings count the offset westward, so "UTC-8" lies eight hours east of UTC and
    // 14:38 becomes 22:38.
    ScopedTimeZone plus8("UTC-8");
    EXPECT_EQ(COleDateTime(std::time_t{1797086313}).Format(kFull), L"2026-12-12 22:38:33");
}

TEST_F(DateTimeTest, TimeFieldsAndFormat) {
    CTime t(2026, 12, 12, 14, 38, 33);
    EXPECT_EQ(t.GetTime(), 1797086313);
    EXPECT_EQ(t.GetYear(), 2026);
    EXPECT_EQ(t.GetMonth(), 12);
    EXPECT_EQ(t.GetDay(), 12);
    EXPECT_EQ(t.GetHour(), 14);
    // Sunday is 1, which makes Saturday 7.
    EXPECT_EQ(t.GetDayOfWeek(), 7);
    EXPECT_EQ(t.Format(L"%Y-%m-%d %H:%M:%S %a %#j"), L"2026-12-12 14:38:33 Sat 346");
    EXPECT_EQ(t.FormatGmt(kFull), L"2026-12-12 14:38:33");
    // Fields outside the range throw here, unlike COleDateTime, which records an invalid status.
    EXPECT_THROW(CTime(1899, 12, 31, 0, 0, 0), CInvalidArgException);
    EXPECT_THROW(CTime(2026, 13, 1, 0, 0, 0), CInvalidArgException);
}

TEST_F(DateTimeTest, TimeFormatIsLocalAndFormatGmtIsNot) {
    ScopedTimeZone plus8("UTC-8");
    CTime t(2026, 12, 12, 14, 38, 33);
    // The constructor takes its fields as local time: 14:38:33 in this zone is 06:38:33 UTC, hence
    // 28800 seconds less than the same fields under UTC.
    EXPECT_EQ(t.GetTime(), 1797086313 - 8 * 3600);
    EXPECT_EQ(t.Format(kFull), L"2026-12-12 14:38:33");
    EXPECT_EQ(t.FormatGmt(kFull), L"2026-12-12 06:38:33");
}

TEST_F(DateTimeTest, TimeArithmetic) {
    CTime newYear(2026, 1, 1, 0, 0, 0);
    // One day and one second before New Year is 2025-12-30 23:59:59, and the span back is 86400 +
    // 1 seconds.
    CTime before = newYear - CTimeSpan(1, 0, 0, 1);
    EXPECT_EQ(before.Format(kFull), L"2025-12-30 23:59:59");
    CTimeSpan span = newYear - before;
    EXPECT_EQ(span.GetDays(), 1);
    EXPECT_EQ(span.GetHours(), 0);
    EXPECT_EQ(span.GetSeconds(), 1);
    EXPECT_EQ(span.GetTotalHours(), 24);
    EXPECT_EQ(span.GetTotalSeconds(), 86401);
    EXPECT_LT(before, newYear);
    before += span;
    EXPECT_EQ(before, newYear);
    EXPECT_EQ((-span).GetMinutes(), 0);
    EXPECT_EQ((-span).GetSeconds(), -1);
}

TEST_F(DateTimeTest, TimeFromSystemTime) {
    // The third member is the day of the week. The 0 given here is wrong for that date and is
    // ignored; converting back works out 4, a Thursday.
    SYSTEMTIME st{2024, 2, 0, 29, 23, 59, 58, 0};
    EXPECT_EQ(CTime(st).Format(kFull), L"2024-02-29 23:59:58");
    SYSTEMTIME back{};
    ASSERT_TRUE(CTime(st).GetAsSystemTime(back));
    EXPECT_EQ(back.wDayOfWeek, 4);
    // A SYSTEMTIME before the supported years gives time 0 instead of throwing, unlike the
    // constructor from separate fields.
    EXPECT_EQ(CTime(SYSTEMTIME{1800, 1, 0, 1, 0, 0, 0, 0}).GetTime(), 0);
}

}  // namespace
