// Date recognition of the rule helpers, with the process clock fixed.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <vector>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoNetLib/URLItem.h"
#include "OrvoPlatform/core/Clock.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/siterule/OXExtractContext.h"
#include "OvSpiderMod/siterule/WebSpiderSiteField.h"
#include "OvSpiderMod/siterule/WebSpiderSiteInfo.h"
#include "SpiderModTestSupport.h"

namespace {

// The time is written in the local zone, as LocalTime reads it. wcsftime returns 0 when the result
// does not fit the 64 characters, which would give an empty string here.
CString Format(std::chrono::system_clock::time_point time, const wchar_t* format) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    localtime_r(&seconds, &local);
    wchar_t buffer[64];
    const size_t length = wcsftime(buffer, 64, format, &local);
    return CString(buffer, static_cast<int>(length));
}

// A vector lets EXPECT_EQ compare length, order and content at once, and print both lists when
// they differ.
std::vector<CString> Items(const CStringArray& array) {
    std::vector<CString> items;
    for (INT_PTR i = 0; i < array.GetSize(); ++i)
        items.push_back(array[i]);
    return items;
}

// The clock stands at noon on 15 June 2024, local time, and the relative dates are worked out from
// it: "3 小时前" is 09:00 that day and "昨天" is 2024-06-14. The order of the fields matters: clock
// starts from now, and scoped holds the address of clock, so it must be built after clock and
// destroyed before it.
class SpiderDatesTest : public ::testing::Test {
protected:
    const std::chrono::system_clock::time_point now = LocalTime(2024, 6, 15, 12, 0, 0);
    ManualClock clock{now};
    ScopedClock scoped{&clock};
};

// The helper rewrites dates and times into one form and leaves the remaining text in place. With
// slashes the month comes first, so "1/2/2019" is 2019-1-2, unless the first number cannot be a
// month, as in "25/12/2019". With dots the day comes first, so "1.2.2019" is 2019-2-1. Hours and
// minutes ago give a date with a time, days ago a date alone. A date introduced as today's or the
// server's, or followed by a weekday, is cut out. In "2012-03-05 星期一 x" the numeral has become a
// digit, which leaves "1 x".
TEST_F(SpiderDatesTest, PrepareDateTimeParse) {
    struct Case {
        const wchar_t* text;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {L"三月二十一日", L"03-21"},
        {L"２０１２年３月５日", L"2012-3-5 "},
        {L"2012 / 03 / 05", L"2012-03-05 "},
        {L"二○一二年三月五日", L"2012-3-5 "},
        {L"2012年3月5日 14时30分20秒", L"2012-3-5  14:30:20 "},
        {L"3:45 pm", L"15:45:00"},
        {L"3:45 PM", L"15:45:00"},
        {L"12:30 pm", L"12:30:00"},
        {L"12:05 am", L"0:05:00"},
        {L"9:05 am", L"9:05 am"},
        {L"1:05 pm, 11:05 pm", L"13:05:00, 23:05:00"},
        {L"10 ： 20", L"10:20"},
        {L"1 - 2 : 3\t-\r\n4 -: 5", L"1-2:3-4-:5"},
        {L"a  b -", L"a  b-"},
        {L"十月一日", L"10-01"},
        {L"3月5日上午", L"03-05上午"},
        {L"2-1-2019 x", L"2019-2-1  x"},
        {L"1/2/2019", L"2019-1-2 "},
        {L"25/12/2019", L"2019-12-25 "},
        {L"1.2.2019", L"2019-2-1 "},
        {L"1.2.3.2019 555-12-2019", L"1.2.3.2019 555-12-2019"},
        {L"3 小时前", L"2024-06-15 09:00:00 "},
        {L"10分钟以前", L"2024-06-15 11:50:00 "},
        {L"2 天前", L"2024-06-13 "},
        {L"5 minutes ago", L"2024-06-15 11:55:00 "},
        {L"1 hour ago, 2 days ago", L"2024-06-15 11:00:00 , 2024-06-13 "},
        {L"昨天 10:30", L"2024-06-14  10:30"},
        {L"今天天气 前天 8:05", L"今天天气 2024-06-13  8:05"},
        {L"1.5 hours ago 3 hourly", L"1.5 hours ago 3 hourly"},
        {L"今天是2012-03-05 发布 2012-03-01", L" 发布 2012-03-01"},
        {L"2012-03-05 星期一 x", L"1 x"},
        {L"2012-03-05 周日", L"日"},
        {L"服务器时间：2012-03-05 10:00", L" 10:00"},
        {L"Mon GMT+8 2012-03-05 a", L"Mon a"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(CString(row.text).ToUtf8());
        // The helper edits its argument, so it is given a copy and the row stays usable.
        CString text = row.text;
        EXPECT_EQ(COvSpiderHelper::PrepareDateTimeParse(text), 1);
        // Spaces count: a rewritten full date is followed by an added space, which is why "昨天
        // 10:30" ends up with two between date and time.
        EXPECT_EQ(text, row.expected);
    }
}

// The optional gap goes in front of an ideograph that is not the first character, never in front
// of a Latin letter: "ab发c" gets one gap, "Date" none. The resulting pattern finds a label that a
// page has spaced out, such as "发 布 日 期".
TEST_F(SpiderDatesTest, FormatFieldTag) {
    EXPECT_EQ(COvSpiderHelper::FormatFieldTag(L"发布日期"), L"发[\\s]*布[\\s]*日[\\s]*期");
    EXPECT_EQ(COvSpiderHelper::FormatFieldTag(L"ab发c"), L"ab[\\s]*发c");
    EXPECT_EQ(COvSpiderHelper::FormatFieldTag(L"Date"), L"Date");
}

// A label's patterns are passed over only where no case of its first character can stand in the
// text: a Latin label is always searched, as "(?i)" may match another case of it.
TEST_F(SpiderDatesTest, LacksLabelStart) {
    struct Case {
        const char* name;
        const wchar_t* text;
        const wchar_t* label;
        bool lacks;
    };
    const Case cases[] = {
        {"ideograph absent", L"By Jane 2012-03-05", L"发布日期", true},
        {"ideograph present", L"发 布 日 期：2012-03-05", L"发布日期", false},
        {"ideograph elsewhere in the text", L"x 来 y", L"来源", false},
        {"kana absent", L"abc", L"カテゴリ", true},
        {"hangul absent", L"abc", L"작성자", true},
        {"Latin label, other case", L"DATE: 2012-03-05", L"date", false},
        {"Latin label absent", L"nothing here", L"Date", false},
        {"pattern mark first", L"abc", L"(作者)", false},
        {"empty label", L"abc", L"", false},
        {"empty text", L"", L"作者", true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // A true answer lets the caller skip the label, so it is given only when a match is
        // impossible. Just the first character is tested: "来源" is not ruled out by "x 来 y",
        // although "源" is absent. A pattern mark or an empty label rules nothing out.
        EXPECT_EQ(COvSpiderHelper::LacksLabelStart(row.text, row.label), row.lacks);
    }
}

// Mode 0 stops at the first date, mode 1 collects further ones, but only of the pattern that
// matched first: once "2012-03-05" is found, a later "03-04" is not added. A rejected full date
// must not be read again by its tail. In "2011-02-29" the rest, "02-29", would be a real day in
// 2024, the clock's year, and still nothing is returned. The same goes for "05-28": a time may
// follow directly, as in "05-2810:30", but a lone third digit, as in "05-283", rejects it.
TEST_F(SpiderDatesTest, ExtractDateTimeValues) {
    struct Case {
        const wchar_t* text;
        int mode;
        std::vector<CString> expected;
    };
    const Case cases[] = {
        {L"2012-03-05 at the start", 0, {L"2012-03-05"}},
        {L"a 2012-03-05 10:20 b 2011-01-02", 0, {L"2012-03-05 10:20"}},
        {L"a 2012-03-05 10:20 b 2011-01-02", 1, {L"2012-03-05 10:20", L"2011-01-02"}},
        {L"a 2012-03-05 10:20: b", 1, {L"2012-03-05 10:20:"}},
        {L"first pattern only: 2012-03-05 and 03-04", 1, {L"2012-03-05"}},
        {L"month and day 03-04", 1, {L"03-04"}},
        {L"leap day 2012-02-29", 1, {L"2012-02-29"}},
        {L"no such day 2011-02-30", 1, {}},
        {L"not a leap year 2011-02-29, nor a day of this year", 1, {}},
        {L"no such month 2012-13-01", 1, {}},
        {L"no such hour 2012-03-05 24:10", 1, {}},
        {L"no such minute 2012-03-05 10:60", 1, {}},
        {L"future 2099-12-31", 1, {}},
        {L"two digits 23-05-01", 1, {L"23-05-01"}},
        {L"two digits 99-12-31", 1, {L"99-12-31"}},
        {L"two digits 45-01-02", 1, {}},
        // Number pairs of prose are no month and day.
        {L"a 2-1 win", 1, {}},
        {L"takes 5-10 minutes", 1, {}},
        {L"in 3-4 days", 1, {}},
        {L"Table 6-1 lists", 1, {}},
        {L"version 3.1-3.2", 1, {}},
        {L"call 555-01-13", 1, {}},
        {L"2-1-2019 year last", 1, {}},
        {L"up 5-6%", 1, {}},
        {L"需要3-4天", 1, {}},
        {L"需要05-10分钟", 1, {}},
        {L"更新 05-28", 1, {L"05-28"}},
        {L"[06-01]", 1, {L"06-01"}},
        {L"5-28 10:30 发布", 1, {L"5-28 10:30"}},
        {L"更新 05-2810:30", 1, {L"05-28"}},
        {L"更新 05-283", 1, {}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(CString(row.text).ToUtf8());
        CStringArray dates;
        // The return value has to agree with the list: 1 when something was found, 0 when the
        // array stays empty.
        EXPECT_EQ(COvSpiderHelper::ExtractDateTimeValues(row.text, dates, row.mode),
                  row.expected.empty() ? 0 : 1);
        EXPECT_EQ(Items(dates), row.expected);
    }
}

// A month and day of two digits without a leading zero, late in the year.
TEST_F(SpiderDatesTest, LateMonthPairs) {
    // The fixture's June clock would put 10-12 and 11-30 in the future. On 20 December they are
    // past days, so the rows turned down here are turned down for the words and numbers around
    // them.
    ManualClock december{LocalTime(2024, 12, 20, 12, 0, 0)};
    ScopedClock late{&december};
    struct Case {
        const wchar_t* text;
        std::vector<CString> expected;
    };
    const Case cases[] = {
        {L"新闻 10-12", {L"10-12"}},  {L"(11-30)", {L"11-30"}}, {L"see pages 10-12.", {}}, {L"pp. 11-12", {}},
        {L"takes 10-15 minutes", {}}, {L"约10-15分钟", {}},     {L"9.10-11.12", {}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(CString(row.text).ToUtf8());
        CStringArray dates;
        // The return value is left aside, as the rows mix hits and misses and the list shows which
        // it was.
        COvSpiderHelper::ExtractDateTimeValues(row.text, dates, 1);
        EXPECT_EQ(Items(dates), row.expected);
    }
}

// Every form pages write a date in, from the text as the page has it.
TEST_F(SpiderDatesTest, DateFormsOfPages) {
    struct Case {
        const wchar_t* text;
        std::vector<CString> expected;
    };
    const Case cases[] = {
        {L"Posted 2019-02-01T10:00:00Z", {L"2019-02-01"}},
        {L"Posted 2-1-2019 by", {L"2019-2-1"}},
        {L"Posted 1/2/2019", {L"2019-1-2"}},
        {L"Posted 25.12.2019", {L"2019-12-25"}},
        {L"Posted 2019-2-1", {L"2019-2-1"}},
        {L"Posted 2019/2/1 10:30", {L"2019-2-1  10:30"}},
        {L"发布于 2019年2月1日", {L"2019-2-1"}},
        {L"发布于 2月1日", {L"02-01"}},
        {L"发布于 3 小时前", {L"2024-06-15 09:00:00"}},
        {L"Updated 5 minutes ago", {L"2024-06-15 11:55:00"}},
        {L"昨天 10:30", {L"2024-06-14  10:30"}},
        {L"Arsenal won 2-1 in 3-4 days, v1.2.3, 555-01-13", {}},
        // A day of three digits was read by its first two: "2019-2-123" as 2019-2-12.
        {L"Posted 2019-2-123 by", {}},
        {L"Posted 2019/02/123", {}},
        {L"Posted 19-02-123", {}},
        // A time straight after the day, as text joined from <span>2019-02-12</span><span>10:30</span>.
        {L"2019-02-1210:30", {L"2019-02-12"}},
        {L"发布时间：2019-02-1210:30:00", {L"2019-02-12"}},
        {L"Posted 2019/02/1210:30", {L"2019-02-12 10:30"}},
        {L"Posted 19-02-1210:30", {L"19-02-12"}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(CString(row.text).ToUtf8());
        CStringArray dates;
        // This call takes the page's raw text and does both steps, rewriting and extracting. That
        // is why "2-1-2019" yields 2019-2-1 here, while ExtractDateTimeValues alone finds nothing
        // in it. Traces of the rewriting stay in the results: "2019/2/1 10:30" comes back with two
        // spaces, and "2019/02/1210:30" keeps its time because the rewritten date is set apart
        // from it, whereas "2019-02-1210:30" loses it.
        COvSpiderHelper::GetStringAllDateTime(row.text, dates, L"");
        EXPECT_EQ(Items(dates), row.expected);
    }
}

TEST_F(SpiderDatesTest, TwoDigitYearsAndTimesAreReadAsLocalTime) {
    long long time = 0;
    const long long nowSeconds = std::chrono::system_clock::to_time_t(now);
    // The two-digit year 23 becomes 2023, while 99 below becomes 1999. The last argument is the
    // present time in seconds.
    ASSERT_EQ(COvSpiderHelper::ParseDateTimeText(L"23-05-01 8:07:09", &time, nowSeconds), 1);
    EXPECT_EQ(time, std::chrono::system_clock::to_time_t(LocalTime(2023, 5, 1, 8, 7, 9)));
    ASSERT_EQ(COvSpiderHelper::ParseDateTimeText(L"99-12-31", &time, nowSeconds), 1);
    EXPECT_EQ(time, std::chrono::system_clock::to_time_t(LocalTime(1999, 12, 31, 0, 0, 0)));
    // With no year in the text, the year of nowSeconds is used, and a missing time of day means
    // midnight.
    ASSERT_EQ(COvSpiderHelper::ParseDateTimeText(L"6-1", &time, nowSeconds), 1);
    EXPECT_EQ(time, std::chrono::system_clock::to_time_t(LocalTime(2024, 6, 1, 0, 0, 0)));
    // The whole text must be a date: a trailing letter, an hour without minutes, a year of three
    // digits or a month of three digits makes the parse fail with 0.
    for (const wchar_t* bad : {L"", L"2012", L"2012-3-5x", L"2012-3-5 10", L"123-1-1", L"2012-003-05"})
        EXPECT_EQ(COvSpiderHelper::ParseDateTimeText(bad, &time, nowSeconds), 0) << CString(bad).ToUtf8();
}

TEST_F(SpiderDatesTest, LabelsArePreferred) {
    CStringArray dates;
    // Labels are separated by semicolons. "来源" does not occur in the text, so "发布日期" decides,
    // matched across the spaces, and the earlier unlabelled 2012-01-01 is passed over.
    EXPECT_EQ(COvSpiderHelper::GetStringAllDateTime(L"更新 2012-01-01 发 布 日 期 ： 2012-3-5 其他", dates,
                                                    L"来源;发布日期;"),
              1);
    EXPECT_EQ(Items(dates), (std::vector<CString>{L"2012-3-5"}));
    CStringArray plain;
    EXPECT_EQ(COvSpiderHelper::GetStringAllDateTime(L"更新 2012-01-01 其他 2012-3-5", plain, L""), 1);
    EXPECT_EQ(Items(plain), (std::vector<CString>{L"2012-01-01", L"2012-3-5"}));
    // An empty label finds nothing and returns 0. It does not fall back to the plain search.
    EXPECT_EQ(COvSpiderHelper::ExtractPubdateTimeByTag(L"x", dates, L"", 0), 0);
}

TEST_F(SpiderDatesTest, FirstFurthestAndMostRecent) {
    // With a filled list and empty page text, the three functions answer from the list alone.
    // First means list order, giving 2012-01-01, while furthest and most recent compare the dates
    // themselves. The repeated entry does no harm.
    CStringArray found;
    found.Add(L"2012-01-01");
    found.Add(L"2011-06-01");
    found.Add(L"2011-06-01");
    EXPECT_EQ(COvSpiderHelper::GetHtmlPageFirstDate(L"", L"", L"", nullptr, nullptr, &found), L"2012-01-01");
    EXPECT_EQ(COvSpiderHelper::GetHtmlPageFurthestDate(L"", L"", L"", nullptr, nullptr, &found),
              L"2011-06-01");
    EXPECT_EQ(COvSpiderHelper::GetHtmlPageMostRecentDate(L"", L"", L"", nullptr, nullptr, &found),
              L"2012-01-01");

    const CString page = L"<p>发布 2012-03-05 <a href=\"x\">2013-01-01</a> 改 2012-04-01</p>";
    CStringArray cache;
    CString text;
    // It starts at -1 so that the 0 expected below can only have been written by the call.
    int mode = -1;
    // The empty cache is filled from the page on this call. The date inside the link, 2013-01-01,
    // is left out, so it can be neither the answer nor a cache entry.
    EXPECT_EQ(COvSpiderHelper::GetHtmlPageFurthestDate(page, L"", L"", &text, &mode, &cache), L"2012-03-05");
    EXPECT_EQ(Items(cache), (std::vector<CString>{L"2012-03-05", L"2012-04-01"}));
    EXPECT_EQ(mode, 0);
    // The cache is already filled, so the page text passed here is not consulted. Reusing one
    // cache for a different page would therefore return the old page's dates.
    EXPECT_EQ(COvSpiderHelper::GetHtmlPageMostRecentDate(L"other page", L"", L"", nullptr, nullptr, &cache),
              L"2012-04-01");
    EXPECT_EQ(COvSpiderHelper::GetHtmlPageFirstDate(L"<p>none</p>", L"", L"", nullptr, nullptr, nullptr),
              L"");
}

// Units 0 to 5 count seconds, minutes, hours, days, weeks and months of 30 days. The site is due
// once the elapsed time reaches the period, not only when it exceeds it: for 2 minutes, 119
// seconds is too early and 120 is due. An unknown unit such as 9 is never due, and its next time
// is -1.
TEST_F(SpiderDatesTest, SiteUpdatePeriod) {
    struct Case {
        int unit;
        int value;
        long long secondsAgo;
        int expected;
    };
    const Case cases[] = {
        {0, 30, 29, 0},         {0, 30, 30, 1},       {1, 2, 119, 0},        {1, 2, 120, 1},
        {2, 1, 3599, 0},        {2, 1, 3600, 1},      {3, 1, 23 * 3600, 0},  {3, 1, 24 * 3600, 1},
        {4, 1, 6 * 86400, 0},   {4, 1, 7 * 86400, 1}, {5, 1, 29 * 86400, 0}, {5, 1, 30 * 86400, 1},
        {9, 0, 100 * 86400, 0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(testing::Message() << row.unit << " " << row.value << " " << row.secondsAgo);
        Owned<IOXSpiderSite> site(new SpiderObjects::CWebSpiderSiteInfo);
        site->SetSpiderCycUnit(row.unit);
        site->SetSpiderCycVal(row.value);
        // The last visit is stored as local time text in whole seconds, so the rows can sit
        // exactly one second either side of the limit.
        site->SetLastSpiderTime(Format(now - std::chrono::seconds(row.secondsAgo), L"%Y-%m-%d %H:%M:%S"));
        EXPECT_EQ(COvSpiderHelper::IsSiteNeedCheckUpdate(site.get()), row.expected);
        // The time it is said to be due next is the first second it is due.
        const long long seconds =
            std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
        const long long next = COvSpiderHelper::GetSiteNextCheckTime(site.get(), seconds);
        if (row.unit > 5) {
            EXPECT_EQ(next, -1);
            continue;
        }
        // For 30 seconds with 29 elapsed, next lies one second ahead. With 30 elapsed it equals
        // the present second, so it is no longer greater.
        EXPECT_EQ(next > seconds, row.expected == 0) << next - seconds;
        EXPECT_EQ(COvSpiderHelper::IsSiteNeedCheckUpdate(site.get(), next), 1);
        EXPECT_EQ(COvSpiderHelper::IsSiteNeedCheckUpdate(site.get(), next - 1), 0);
    }
    Owned<IOXSpiderSite> site(new SpiderObjects::CWebSpiderSiteInfo);
    site->SetSpiderCycUnit(3);
    site->SetSpiderCycVal(1);
    // No last visit has been set, so the site is due at once and its next time is 0. A last visit
    // that cannot be read, as below, counts the same way, while a null site is not due.
    EXPECT_EQ(COvSpiderHelper::IsSiteNeedCheckUpdate(site.get()), 1);
    EXPECT_EQ(COvSpiderHelper::GetSiteNextCheckTime(site.get(), 1718445600), 0);
    site->SetLastSpiderTime(L"yesterday");
    EXPECT_EQ(COvSpiderHelper::IsSiteNeedCheckUpdate(site.get()), 1);
    EXPECT_EQ(COvSpiderHelper::GetSiteNextCheckTime(site.get(), 1718445600), 0);
    EXPECT_EQ(COvSpiderHelper::IsSiteNeedCheckUpdate(nullptr), 0);
}

// The default value is a code that selects the source of the date: 2, 3 and 4 the clock, 5 the
// Last-Modified header, 12, 14 and 15 the dates on the page, 21 the recognised TEXTPUBDATE value.
// Other codes and an empty default give an empty string.
TEST_F(SpiderDatesTest, DateTimeFieldDefaults) {
    CString page = L"<p>2011-06-01 x 2012-01-01</p>";
    CString headers = L"HTTP/1.1 200 OK\r\nLast-Modified: Mon, 05 Mar 2012 10:00:00 GMT\r\n\r\n";
    CURLItem item;
    item.m_strURL = L"http://www.a.com/1.htm";
    COXObject regValues;
    regValues.SetAt(L"TEXTPUBDATE", L"2010-01-01");
    SpiderObjects::COXExtractContext context;
    // The context keeps pointers to these locals, so they must stay alive for as long as it is
    // used.
    context.m_pHtml = &page;
    context.m_pURLItem = &item;
    context.m_pResponseHeaders = &headers;
    context.m_pRegValues = &regValues;
    std::tm utc{};
    // tm_year counts from 1900 and tm_mon from 0, so 112 and 2 stand for March 2012. timegm reads
    // the fields as UTC, matching the header's GMT, and Format then turns the result into local
    // time, so the check holds in whatever zone the test runs.
    utc.tm_year = 112;
    utc.tm_mon = 2;
    utc.tm_mday = 5;
    utc.tm_hour = 10;
    const auto modified = std::chrono::system_clock::from_time_t(timegm(&utc));
    struct Case {
        const wchar_t* code;
        CString expected;
    };
    const Case cases[] = {
        {L"2", Format(now, L"%Y-%m-%d")},
        {L"3", Format(now, L"%H:%M:%S")},
        {L"4", Format(now, L"%Y-%m-%d %H:%M:%S")},
        {L"5", Format(modified, L"%Y-%m-%d %H:%M:%S")},
        {L"12", L"2011-06-01"},
        {L"14", L"2011-06-01"},
        {L"15", L"2012-01-01"},
        {L"21", L"2010-01-01"},
        {L"-1", L""},
        {L"", L""},
        {L"7", L""},
    };
    Owned<ISpiderSiteField> field(new SpiderObjects::CWebSpiderSiteField);
    field->SetFieldType(1);
    for (const Case& row : cases) {
        SCOPED_TRACE(CString(row.code).ToUtf8());
        field->SetDefaultValue(row.code);
        EXPECT_EQ(COvSpiderHelper::GetDateTimeFieldDefault(field.get(), &context), row.expected);
    }
    // A text field: its default is text, unless it takes the recognised publish date (the news
    // template's "12" on a sheet that keeps dates as text is a code, never the date "12").
    field->SetFieldType(0);
    field->SetDefaultValue(L"2");
    EXPECT_EQ(COvSpiderHelper::GetDateTimeFieldDefault(field.get(), &context), L"");
    field->SetExtractFieldMethod(1);
    field->SetExtractParam1(L"TEXTPUBDATE");
    field->SetDefaultValue(L"12");
    EXPECT_EQ(COvSpiderHelper::GetDateTimeFieldDefault(field.get(), &context), L"2011-06-01");
    // The default is still "12"; changing only the parameter is enough to make it plain text
    // again.
    field->SetExtractParam1(L"TEXTAUTHOR");
    EXPECT_EQ(COvSpiderHelper::GetDateTimeFieldDefault(field.get(), &context), L"");
}

}  // namespace
