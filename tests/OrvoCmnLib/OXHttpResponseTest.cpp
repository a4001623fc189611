// Response header blocks, content-type parts and the local time of HTTP dates.
#include <gtest/gtest.h>

#include "common/ScopedTimeZone.h"

#include <chrono>
#include <string>

#include "OrvoCmnDll/markup/OXHttpResponse.h"
#include "OrvoPlatform/core/Clock.h"

namespace {

namespace chr = std::chrono;

TEST(OXHttpResponse, HeaderBlock) {
    COXHttpResponse headers;
    // The block mixes line ends on purpose: CRLF, a bare LF after the second cookie, a bare CR
    // after Location, and none after the last line. Each must end its header, or two headers would
    // run together.
    ASSERT_EQ(headers.Parse(L"HTTP/1.1 200 OK\r\n"
                            L"content-type: text/html; charset=gb2312\r\n"
                            L"Content-Length: abc\r\n"
                            L"X-Empty:\r\n"
                            L"NoValue\r\n"
                            L"Set-Cookie: a=1; path=/\r\n"
                            L"Set-Cookie: b=2\n"
                            L"Location:  http://127.0.0.1:8080/x  \r"
                            L"Last-Line: end"),
              1);
    // Nine input lines give seven attributes. The status line is stored as HTTP-Status without its
    // protocol version, the non-numeric length "abc" becomes "0", and both X-Empty and NoValue are
    // dropped. Location loses its outer spaces but keeps the colons inside the URL, so only the
    // first colon separates name from value.
    const wchar_t* expected[][2] = {
        {L"HTTP-Status", L"200 OK"}, {L"content-type", L"text/html; charset=gb2312"},
        {L"Content-Length", L"0"},   {L"Set-Cookie", L"a=1; path=/"},
        {L"Set-Cookie", L"b=2"},     {L"Location", L"http://127.0.0.1:8080/x"},
        {L"Last-Line", L"end"},
    };
    // The loop below indexes expected by the attribute count, so a larger count must stop the test
    // before it reads past the array.
    ASSERT_EQ(headers.NumAttributes(), static_cast<int>(std::size(expected)));
    for (int i = 0; i < headers.NumAttributes(); ++i) {
        SCOPED_TRACE(i);
        // Comparing by index also fixes the order of the headers, and the names must keep the case
        // they arrived in.
        EXPECT_EQ(headers.Attribute(i)->GetName().str(), expected[i][0]);
        EXPECT_EQ(headers.Attribute(i)->GetStringValue().str(), expected[i][1]);
    }
    EXPECT_EQ(headers.GetHttpStaus().str(), L"200 OK");
    EXPECT_EQ(headers.GetContentType().str(), L"text/html; charset=gb2312");
    EXPECT_EQ(headers.AttributeValue(L"CONTENT-TYPE").str(), L"text/html; charset=gb2312");
    EXPECT_EQ(headers.GetContentLength(), 0);
    // With duplicate names, look-up by name returns the first one. The second cookie can be
    // reached only by index.
    EXPECT_EQ(headers.AttributeValue(L"set-cookie").str(), L"a=1; path=/");
    // A missing Last-Modified gives an empty string, unlike one that is present but unreadable,
    // which gives the current time.
    EXPECT_EQ(headers.GetLastModified().str(), L"");

    headers.Parse(L"CONTENT-LENGTH: 1234");  // the previous block is gone
    ASSERT_EQ(headers.NumAttributes(), 1);
    EXPECT_EQ(headers.GetContentLength(), 1234);
    EXPECT_EQ(headers.GetContentType().str(), L"");
}

// Each row feeds one Content-Type value through Parse and reads back its three parts. Quotes and
// spaces around the charset are removed, its own case is kept, and a missing or empty charset
// gives an empty string. A type without a slash, such as "text", gives neither a main type nor a
// subtype.
TEST(OXHttpResponse, ContentTypeParts) {
    struct Row {
        const wchar_t* type;
        const wchar_t* charset;
        const wchar_t* mime;
        const wchar_t* sub;
    } rows[] = {
        {L"text/html; charset=gb2312", L"gb2312", L"text", L"html"},
        {L"text/html;charset=utf-8", L"utf-8", L"text", L"html"},
        {L"text/html; charset=\"utf-8\"", L"utf-8", L"text", L"html"},
        {L"text/xml; Charset = 'big5'; x=y", L"big5", L"text", L"xml"},
        {L"application/xhtml+xml; CHARSET=UTF-8", L"UTF-8", L"application", L"xhtml+xml"},
        {L"text/html", L"", L"text", L"html"},
        {L"text/html; charset=", L"", L"text", L"html"},
        {L"text", L"", L"", L""},
        // The charset value used to run on past ";" and a parameter such as x-charset was taken
        // for charset: both gave charsets that decode a page wrongly.
        {L"text/plain; charset=utf-8;format=flowed", L"utf-8", L"text", L"plain"},
        {L"text/plain; charset=\"utf-8\";format=flowed", L"utf-8", L"text", L"plain"},
        {L"text/html; x-charset=foo; charset=bar", L"bar", L"text", L"html"},
        {L"text/html; x-charset=foo", L"", L"text", L"html"},
        {L"text/html; mycharset=foo", L"", L"text", L"html"},
        {L"text/html;charset=gbk;", L"gbk", L"text", L"html"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(row.type)));
        COXHttpResponse headers;
        headers.Parse((std::wstring(L"Content-Type: ") + row.type).c_str());
        EXPECT_EQ(headers.GetContentCharset().str(), row.charset);
        EXPECT_EQ(headers.GetContentMimeType().str(), row.mime);
        EXPECT_EQ(headers.GetContentSubMimeType().str(), row.sub);
    }
}

// Dates ending in GMT are shifted to the local zone: 02:00 on 1 January 2000 under EST5 becomes
// 21:00 on 31 December 1999. The form without a zone keeps its clock time in all three zones, and
// so does the GMT+0800 row under CST-8. Two-digit years split between 49, read as 2049, and 50,
// read as 1950.
TEST(OXHttpResponse, LastModifiedInTheLocalTimeZone) {
    struct Row {
        const char* zone;  // POSIX TZ: "CST-8" is UTC+8
        const wchar_t* date;
        const wchar_t* local;
    } rows[] = {
        {"CST-8", L"Sun, 06 Nov 1994 08:49:37 GMT", L"1994-11-06 16:49:37"},
        {"UTC0", L"Sun, 06 Nov 1994 08:49:37 GMT", L"1994-11-06 08:49:37"},
        {"EST5", L"Sun, 06 Nov 1994 08:49:37 GMT", L"1994-11-06 03:49:37"},
        {"CST-8", L"Sunday, 06-Nov-94 08:49:37 GMT", L"1994-11-06 16:49:37"},
        {"UTC0", L"Sunday, 06-Nov-94 08:49:37 GMT", L"1994-11-06 08:49:37"},
        {"EST5", L"Sunday, 06-Nov-94 08:49:37 GMT", L"1994-11-06 03:49:37"},
        {"CST-8", L"Sun Nov  6 08:49:37 1994", L"1994-11-06 08:49:37"},
        {"UTC0", L"Sun Nov  6 08:49:37 1994", L"1994-11-06 08:49:37"},
        {"EST5", L"Sun Nov  6 08:49:37 1994", L"1994-11-06 08:49:37"},
        {"EST5", L"Sat, 01 Jan 2000 02:00:00 GMT", L"1999-12-31 21:00:00"},
        {"UTC0", L"Thursday, 06-Nov-49 08:49:37 GMT", L"2049-11-06 08:49:37"},
        {"UTC0", L"Monday, 06-Nov-50 08:49:37 GMT", L"1950-11-06 08:49:37"},
        {"CST-8", L"Sun, 06 Nov 1994 08:49:37 GMT+0800", L"1994-11-06 08:49:37"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.zone) + " " + testing::PrintToString(std::wstring(row.date)));
        // The zone must be in place before the date is read, since the expected text depends on
        // it.
        ScopedTimeZone zone(row.zone);
        COXHttpResponse headers;
        // The Date header comes first and holds a different day, so picking the wrong header would
        // show: under CST-8 it would give 1994-11-07 08:00:00.
        headers.Parse(
            (std::wstring(L"Date: Mon, 07 Nov 1994 00:00:00 GMT\r\nLast-Modified: ") + row.date).c_str());
        EXPECT_EQ(headers.GetLastModified().str(), row.local);
    }
}

TEST(OXHttpResponse, UnreadableDateGivesTheCurrentTime) {
    ScopedTimeZone zone("CST-8");
    // The clock is set in UTC, and 10:20 plus the eight hours of CST-8 gives the 18:20 expected
    // below.
    ManualClock clock(chr::sys_days(chr::year(2026) / 3 / 15) + chr::hours(10) + chr::minutes(20));
    // Declared after the clock it points to, so it is destroyed first and never outlives it.
    ScopedClock installed(&clock);
    // The three inputs fail in different ways: no date at all, a well-formed date with day 32, and
    // a zone with nothing before it.
    for (const wchar_t* date : {L"not a date", L"Sun, 32 Nov 1994 08:49:37 GMT", L"GMT"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(date)));
        COXHttpResponse headers;
        headers.Parse((std::wstring(L"Last-Modified: ") + date).c_str());
        EXPECT_EQ(headers.GetLastModified().str(), L"2026-03-15 18:20:00");
    }
}

}  // namespace
