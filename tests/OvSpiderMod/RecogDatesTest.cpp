// The date reader of article recognition: dates as pages write them in eight languages, in URLs
// and as stated values, and the dates it must not take.
#include <gtest/gtest.h>

#include "OvSpiderMod/engine/recognise/OXDateReader.h"

using SpiderKParser::COXDateReader;

namespace {

// 2024-06-15 12:00:00 UTC.
constexpr long long kNow = 1718452800;

// One row of the table below. The language and the text go in, and the expected string is compared
// with the reader's answer as it stands, so its format counts too.
struct TextCase {
    const char* name;
    // An empty language leaves the order of day and month open: 03/05/2024 then gives no date,
    // while 25/03/2024 still reads as 25 March because 25 can't be a month. The region matters as
    // well, since en-US puts the month first and en-GB the day.
    const wchar_t* language;
    const wchar_t* text;
    // The form is year-month-day, with a time added only where the text states one. The clock time
    // stays as written and isn't moved to UTC: 10:20:30+01:00 is expected as 10:20:30.
    const wchar_t* expected;  // empty: no date
};

}  // namespace

TEST(RecogDates, DatesInText) {
    const TextCase cases[] = {
        {"english month day year", L"en", L"Posted March 5, 2024 by Jane", L"2024-03-05"},
        {"english abbreviation", L"en", L"Updated: 5 Mar 2024", L"2024-03-05"},
        {"english abbreviation with dot", L"en-US", L"Nov. 19, 2019", L"2019-11-19"},
        {"sept", L"en", L"Sept. 3, 2021", L"2021-09-03"},
        {"ordinal", L"en", L"on the 5th of March, 2024", L"2024-03-05"},
        {"ordinal after month", L"en", L"March 21st, 2023", L"2023-03-21"},
        {"weekday and dots", L"de", L"Dienstag, 05.03.2024", L"2024-03-05"},
        {"english weekday and dots", L"", L"Tuesday, 05.03.2024", L"2024-03-05"},
        {"german month", L"de", L"Veröffentlicht am 5. März 2024", L"2024-03-05"},
        {"german abbreviation", L"de", L"12. Okt. 2022", L"2022-10-12"},
        {"french", L"fr", L"Publié le 1er février 2024", L"2024-02-01"},
        {"french abbreviation", L"fr", L"le 3 déc. 2023", L"2023-12-03"},
        {"spanish", L"es", L"5 de marzo de 2024", L"2024-03-05"},
        {"italian", L"it", L"Pubblicato il 7 giugno 2023", L"2023-06-07"},
        {"portuguese", L"pt-BR", L"12 de setembro de 2020", L"2020-09-12"},
        {"dutch", L"nl", L"5 maart 2024", L"2024-03-05"},
        {"dutch abbreviation", L"nl", L"17 mrt. 2024", L"2024-03-17"},
        {"russian", L"ru", L"Опубликовано 5 марта 2024 г.", L"2024-03-05"},
        {"russian abbreviation", L"ru", L"12 окт. 2022", L"2022-10-12"},
        {"us slashes", L"en-US", L"03/05/2024", L"2024-03-05"},
        {"british slashes", L"en-GB", L"03/05/2024", L"2024-05-03"},
        {"german slashes", L"de", L"03/05/2024", L"2024-05-03"},
        {"day above twelve decides", L"", L"25/03/2024", L"2024-03-25"},
        {"day above twelve decides us", L"en-US", L"25/03/2024", L"2024-03-25"},
        {"ambiguous without language", L"", L"03/05/2024", L""},
        {"iso", L"", L"2024-03-05", L"2024-03-05"},
        {"iso with time and zone", L"", L"2024-03-05T10:20:30+01:00", L"2024-03-05 10:20:30"},
        {"iso utc", L"", L"2024-03-05T23:59:00Z", L"2024-03-05 23:59:00"},
        {"time with pm", L"en", L"March 5, 2024 at 3:45 pm", L"2024-03-05 15:45:00"},
        {"time with p.m.", L"en", L"Nov. 19, 2019 7:47 p.m. EST", L"2019-11-19 19:47:00"},
        {"rfc 1123", L"", L"Tue, 05 Mar 2024 10:20:30 GMT", L"2024-03-05 10:20:30"},
        {"year first slashes", L"", L"2024/3/5", L"2024-03-05"},
        // Dates that must not be taken.
        {"future", L"en", L"Conference on July 1, 2024", L""},
        {"future iso", L"", L"2025-01-01", L""},
        {"before 1995", L"en", L"Founded March 5, 1990", L""},
        {"zero year", L"", L"0001-01-01T00:00:00Z", L""},
        {"copyright year", L"en", L"© 2024 Example News. All rights reserved.", L""},
        {"month and year only", L"en", L"March 2024 issue", L""},
        {"impossible day", L"en", L"February 30, 2024", L""},
        {"no month word", L"en", L"5 apples 2024", L""},
        {"number run", L"", L"order 123.04.2024", L""},
    };
    for (const TextCase& row : cases) {
        SCOPED_TRACE(row.name);
        // Language and current time are fixed when a reader is made, so each row needs its own.
        // The constant kNow keeps the results independent of the day the test runs: July 1, 2024
        // lies sixteen days after it and counts as future.
        const COXDateReader reader(row.language, kNow);
        // A mismatch doesn't end the loop, so the remaining rows are still checked.
        EXPECT_EQ(reader.FindInText(row.text), CString(row.expected)) << CString(row.text).ToUtf8();
    }
    // Made to read any date, it answers the future and the past as well; still no impossible day.
    const COXDateReader any(L"en", kNow, true);
    // The table holds the same sentence, also read as English, with no date expected, so the third
    // constructor argument alone makes the difference.
    EXPECT_EQ(any.FindInText(L"Conference on July 1, 2024"), L"2024-07-01");
    EXPECT_EQ(any.FindInText(L"Founded March 5, 1990"), L"1990-03-05");
    // The calendar rejects this one, not the range of years: even in the leap year 2024 February
    // ends on the 29th.
    EXPECT_EQ(any.FindInText(L"February 30, 2024"), L"");
    // Not before the year 100, which a stored date cannot hold.
    EXPECT_EQ(any.FindInText(L"5 May 0050"), L"");
    // The year keeps its leading zero, so the answer has four digits here too.
    EXPECT_EQ(any.FindInText(L"5 May 0100"), L"0100-05-05");
}

// The lookup is static and gets no language, so one call must know the names of all the languages
// listed. Case and a closing dot don't matter, as MARS and "Feb." show.
TEST(RecogDates, MonthNamesFromLocaleData) {
    struct Case {
        const wchar_t* word;
        // From 1 to 12, or 0 for a word that names no month. A matching beginning isn't enough:
        // Marsupial starts with "mars" and still gives 0.
        int month;
    } const cases[] = {
        {L"January", 1},    {L"Feb.", 2},   {L"märz", 3},   {L"MARS", 3}, {L"avril", 4},    {L"Mai", 5},
        {L"juin", 6},       {L"luglio", 7}, {L"agosto", 8}, {L"Sept", 9}, {L"outubro", 10}, {L"okt", 10},
        {L"noviembre", 11}, {L"déc", 12},   {L"mrt", 3},    {L"Ma", 0},   {L"Mart", 0},     {L"Marsupial", 0},
        {L"today", 0},      {L"марта", 3},  {L"Май", 5},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(CString(row.word).ToUtf8());
        EXPECT_EQ(COXDateReader::MonthOfName(row.word), row.month);
    }
}

TEST(RecogDates, UrlsAndStatedValues) {
    const COXDateReader reader(L"en", kNow);
    struct Case {
        const char* name;
        const wchar_t* url;
        // Empty where the path gives no full date. The eighteen-digit article number starts with
        // 20191118, a valid past day, yet a longer run of digits must not be cut down to a date.
        const wchar_t* expected;
    } const urls[] = {
        {"slashes", L"https://news.example.com/2024/03/05/some-story/", L"2024-03-05"},
        {"slashes at the end", L"https://news.example.com/world/2024/3/5", L"2024-03-05"},
        {"packed", L"https://news.example.com/a/20240305/story.html", L"2024-03-05"},
        {"dashes", L"https://news.example.com/story/2024-03-05/headline", L"2024-03-05"},
        {"month only", L"https://news.example.com/2024/03/headline.html", L""},
        {"article number", L"https://news.example.com/a/201911181077343476-x", L""},
        {"date in the host", L"https://2024-03-05.example.com/story", L""},
        {"future", L"https://news.example.com/2030/01/01/story", L""},
    };
    for (const auto& row : urls) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(reader.FromUrl(row.url), CString(row.expected));
    }
    // A stated value must begin with its date.
    EXPECT_EQ(reader.ReadValue(L" 2019-11-19T13:03:00.000Z "), L"2019-11-19 13:03:00");
    // 07:47 PM becomes 19:47 by adding twelve hours; the zone name after it changes nothing.
    EXPECT_EQ(reader.ReadValue(L"November 19, 2019, 07:47 PM EST"), L"2019-11-19 19:47:00");
    // A weekday may stand before the date. The offset isn't applied, or 16:07:38 would come out as
    // 22:07:38.
    EXPECT_EQ(reader.ReadValue(L"Mon, 18 Nov 2019 16:07:38 -0600"), L"2019-11-18 16:07:38");
    // The date itself is valid and in the past; the words in front of it are what rule it out.
    EXPECT_EQ(reader.ReadValue(L"Page 3 of the archive, last touched 2019-11-19"), L"");
    EXPECT_EQ(reader.ReadValue(L""), L"");
}
