// Date-times, sequence codes and random text of COXStringHelper, in UTC under a manual clock.
#include <gtest/gtest.h>

#include "common/ScopedTimeZone.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/core/Clock.h"

namespace {

using H = COXStringHelper;
namespace chr = std::chrono;

chr::system_clock::time_point Utc(int y, unsigned m, unsigned d, int hh, int mm, int ss) {
    return chr::sys_days(chr::year(y) / chr::month(m) / chr::day(d)) + chr::hours(hh) + chr::minutes(mm) +
           chr::seconds(ss);
}

class StringHelperDates : public ::testing::Test {
protected:
    ScopedTimeZone m_utc{"UTC"};
    ManualClock m_clock{Utc(2026, 3, 15, 10, 20, 30)};
    ScopedClock m_installed{&m_clock};
};

TEST_F(StringHelperDates, CurrentDateTimeComesFromTheClock) {
    EXPECT_EQ(H::GetCurrentDateTime(L"%Y-%m-%d %H:%M:%S").str(), L"2026-03-15 10:20:30");
    EXPECT_EQ(H::GetCurrentDateTime(L"%Y%m%d").str(), L"20260315");
}

TEST_F(StringHelperDates, SequenceCodesAndIdsShareOneCounterPerSecond) {
    m_clock.Set(Utc(2031, 7, 1, 8, 0, 0));
    EXPECT_EQ(H::MakeDateTimeSequenceCode().str(), L"2031070108000001");
    EXPECT_EQ(H::MakeDateTimeSequenceCode().str(), L"2031070108000002");
    EXPECT_EQ(H::MakeDateTimeSequenceCode().str(), L"2031070108000003");
    EXPECT_EQ(H::MakeDateTimeSequenceID(), 4);
    for (int i = 5; i <= 9; ++i)
        H::MakeDateTimeSequenceID();
    EXPECT_EQ(H::MakeDateTimeSequenceCode().str(), L"2031070108000010");
    EXPECT_EQ(H::MakeDateTimeSequenceCode().str(), L"2031070108000011");

    m_clock.Advance(chr::seconds(1));
    EXPECT_EQ(H::MakeDateTimeSequenceID(), 1);
    EXPECT_EQ(H::MakeDateTimeSequenceCode().str(), L"2031070108000102");
}

TEST_F(StringHelperDates, SequenceCodesFromManyThreadsAreDistinct) {
    m_clock.Set(Utc(2032, 1, 2, 3, 4, 4));
    H::MakeDateTimeSequenceCode();  // the counter starts again at the next second
    m_clock.Set(Utc(2032, 1, 2, 3, 4, 5));
    constexpr int kThreads = 8, kEach = 200;
    std::vector<std::vector<std::wstring>> codes(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&codes, t] {
            for (int i = 0; i < kEach; ++i)
                codes[t].push_back(H::MakeDateTimeSequenceCode().str());
        });
    for (std::thread& thread : threads)
        thread.join();
    std::set<std::wstring> distinct;
    for (const auto& list : codes)
        distinct.insert(list.begin(), list.end());
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kThreads * kEach));
    EXPECT_EQ(*distinct.begin(), L"2032010203040501");
}

TEST_F(StringHelperDates, FormatDateTime) {
    struct Row {
        const char* name;
        chr::system_clock::time_point now;
        const wchar_t* text;
        const wchar_t* want;
    } rows[] = {
        {"today", Utc(2026, 3, 15, 10, 20, 30), L"2026-03-15 08:05:00", L"今天 08:05"},
        {"empty text is now", Utc(2026, 3, 15, 10, 20, 30), L"", L"今天 10:20"},
        {"yesterday", Utc(2026, 3, 15, 10, 20, 30), L"2026-03-14 23:59:59", L"昨天 23:59"},
        {"this year", Utc(2026, 3, 15, 10, 20, 30), L"2026-01-02 03:04:05", L"01/02 03:04"},
        {"later this year", Utc(2026, 3, 15, 10, 20, 30), L"2026/12/31 22:00", L"12/31 22:00"},
        {"another year", Utc(2026, 3, 15, 10, 20, 30), L"2025-12-31 23:00:00", L"2025 12/31 23:00"},
        {"yesterday across the new year", Utc(2026, 1, 1, 0, 10, 0), L"2025-12-31 22:00:00", L"昨天 22:00"},
        {"unreadable text", Utc(2026, 3, 15, 10, 20, 30), L"not a date", L"-1 -1/-1 -1:-1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_clock.Set(row.now);
        EXPECT_EQ(H::FormatDateTime(row.text).str(), row.want);
    }
}

TEST_F(StringHelperDates, TimeTexts) {
    CTime time(2026, 3, 5, 7, 8, 9);
    EXPECT_EQ(H::toString(time).str(), L"2026-3-5 7:8:9");
    EXPECT_EQ(H::toOrcString(time).str(), L"To_Date('2026-3-5 7:8:9', 'yyyy-MM-dd HH24:MI:SS')");
    EXPECT_EQ(H::toOrcString(static_cast<LONG>(86399)).str(),
              L"To_Date('1970-1-1 23:59:59', 'yyyy-MM-dd HH24:MI:SS')");
    EXPECT_EQ(H::toString(H::ParseIntTime(L"86400")).str(), L"1970-1-2 0:0:0");
    EXPECT_EQ(H::ParseIntTime(L"99999999999").GetTime(), 2147483647);
    EXPECT_EQ(H::ParseIntTime(nullptr).GetTime(), 0);
}

TEST_F(StringHelperDates, ParseOrcTime) {
    struct Row {
        const char* name;
        const wchar_t* text;
        const wchar_t* want;  // toString of the result
    } rows[] = {
        {"plain", L"2026-03-15 10:20:30", L"2026-3-15 10:20:30"},
        {"before 1970 becomes 1971", L"1960-05-06 07:08:09", L"1971-5-6 7:8:9"},
        {"1970 becomes 1971", L"1970/12/31", L"1971-12-31 0:0:0"},
        {"29 February becomes the 28th", L"1968-02-29 12:00:00", L"1971-2-28 12:0:0"},
        {"1971 stays", L"1971-01-01 00:00:00", L"1971-1-1 0:0:0"},
        {"unreadable", L"soon", L"1970-1-1 0:0:0"},
        {"empty", L"", L"1970-1-1 0:0:0"},
        {"null", nullptr, L"1970-1-1 0:0:0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(H::toString(H::ParseOrcTime(row.text)).str(), row.want);
    }
    EXPECT_EQ(H::ParseOrcTime(L"bad").GetTime(), 0);
}

// The generator was reseeded with the time at every call, so two calls in one second gave the
// same text.
TEST_F(StringHelperDates, RandomTextDiffersWithinOneSecond) {
    CString first = H::GetRandomString(32, 0), second = H::GetRandomString(32, 0);
    EXPECT_EQ(first.GetLength(), 32);
    EXPECT_NE(first.str(), second.str());
    EXPECT_NE(H::GetRandomString(32, 1).str(), H::GetRandomString(32, 1).str());
}

TEST_F(StringHelperDates, RandomTextCharacterSets) {
    EXPECT_EQ(H::GetRandomString(0, 0).str(), L"");
    EXPECT_EQ(H::GetRandomString(-3, 1).str(), L"");

    CString digitText = H::GetRandomString(2000, 1);
    std::set<wchar_t> digits(digitText.view().begin(), digitText.view().end());
    EXPECT_EQ(digits, (std::set<wchar_t>{L'0', L'1', L'2', L'3', L'4', L'5', L'6', L'7', L'8'}));

    CString mixedText = H::GetRandomString(20000, 0);
    std::set<wchar_t> mixed(mixedText.view().begin(), mixedText.view().end());
    std::set<wchar_t> expected;
    for (wchar_t c : std::wstring_view(L"0123456789abcdefghijklmnopqrstuvwxyzBCDEFGHIJKLMNOPQRSTUVWXYZ"))
        expected.insert(c);
    EXPECT_EQ(mixed, expected);  // 61 characters, no "A"
}

}  // namespace
