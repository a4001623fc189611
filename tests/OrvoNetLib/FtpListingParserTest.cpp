// The FTP listing parser: one row per line format and edge case, the date routines and the
// guessed year of a date without one.
#include <gtest/gtest.h>

#include <chrono>

#include "OrvoNetLib/FtpClient.h"
#include "OrvoNetLib/FtpListingParser.h"
#include "OrvoPlatform/core/Clock.h"

namespace {

// Checks CFtpListingParser on single lines, on a whole listing through
// CFtpClient::ParseFtpDirectoryInfo, and on its date helpers. The line table compares each
// recognised line's name, access flags, size and time kind with literal values, while the later
// tests look at fields the table leaves out. Months count from 0 and days from 1 throughout. The
// year-guessing test depends on the current time, so it installs a fixed clock before it builds
// its parser.
struct LineRow {
    const char* name;
    const wchar_t* line;
    bool recognised;
    const wchar_t* entryName;
    int cwd, retr, sizeType;
    // Holds -1 where the line gives no usable size, as in the VMS rows. The 5 GB row needs the
    // 64-bit type, since 5000000000 does not fit in 32 bits.
    LONGLONG size;
    // In these rows 0 means no time, 1 goes with the EPLF m field, 2 with a date that has a clock
    // time and 3 with a date that has only a year.
    int timeType;
};

TEST(FtpListingParser, Lines) {
    const LineRow rows[] = {
        {"EPLF file", L"+i42,m1000,r,s280,\ta.html", true, L"a.html", 0, 1, 1, 280, 1},
        {"EPLF folder", L"+/,\tpub", true, L"pub", 1, 0, 0, -1, 0},
        {"EPLF folder without tab", L"+/,pub", false, L"", 0, 0, 0, -1, 0},
        {"UNIX file", L"-rw-r--r--   1 root     other        531 Jan 29 03:26 README", true, L"README", 0, 1,
         1, 531, 2},
        {"UNIX link", L"lrwxrwxrwx   1 root     other          7 Jan 25 00:17 bin -> usr/bin", true, L"bin",
         1, 1, 1, 7, 2},
        {"NetPresenz folder", L"drwxrwxr-x               folder        2 May 10  1996 network", true,
         L"network", 1, 0, 1, 2, 3},
        {"NetWare folder", L"d [R----F--] supervisor            512       Jan 16 18:53    login", true,
         L"login", 1, 0, 1, 512, 2},
        {"VMS folder", L"CORE.DIR;1      1 27-MAY-1994 12:34:56 [CORE] (RWE,RWE,RE,RE)", true, L"CORE", 1, 0,
         0, -1, 2},
        {"VMS file", L"README.TXT;2     2 27-MAY-1994 12:34:56 [CORE] (RWE,RWE,RE,RE)", true, L"README.TXT",
         0, 1, 0, -1, 2},
        {"VMS bad month", L"README.TXT;2     2 27-XYZ-1994 12:34:56 [CORE]", false, L"", 0, 0, 0, -1, 0},
        {"DOS folder", L"04-27-00  09:09PM       <DIR>          licensed", true, L"licensed", 1, 0, 0, -1, 2},
        {"DOS file", L"04-14-00  03:47PM                  589 readme.htm", true, L"readme.htm", 0, 1, 1, 589,
         2},
        {"June is no month", L"-rw-r--r--   1 root     other        531 June 29 03:26 README", false, L"", 0,
         0, 0, -1, 0},
        {"one character", L"x", false, L"", 0, 0, 0, -1, 0},
        {"empty", L"", false, L"", 0, 0, 0, -1, 0},
        {"size of 5 GB", L"-rw-r--r--   1 u g 5000000000 Jan 29  2001 big.iso", true, L"big.iso", 0, 1, 1,
         5000000000LL, 3},
    };
    // One parser serves every row, so anything it kept from one line would show up in the next.
    CFtpListingParser parser;
    for (const LineRow& row : rows) {
        SCOPED_TRACE(row.name);
        CFTPFileStatus entry;
        ASSERT_EQ(parser.ParseLine(entry, row.line), row.recognised);
        // The remaining columns of a rejected row are placeholders and are not compared.
        if (!row.recognised)
            continue;
        // The name is the cleaned one: "CORE.DIR;1" gives CORE, "README.TXT;2" loses its version,
        // and "bin -> usr/bin" keeps only bin.
        EXPECT_EQ(entry.Name(), CString(row.entryName));
        // A link expects both flags set, because the line does not tell whether its target is a
        // folder or a file.
        EXPECT_EQ(entry.IsCwdPossible(), row.cwd);
        EXPECT_EQ(entry.IsRetrPossible(), row.retr);
        EXPECT_EQ(entry.SizeType(), row.sizeType);
        EXPECT_EQ(entry.Size(), row.size);
        EXPECT_EQ(entry.MTimeType(), row.timeType);
    }
}

TEST(FtpListingParser, FieldsOfEplfAndUnix) {
    CFtpListingParser parser;
    CFTPFileStatus eplf;
    ASSERT_TRUE(parser.ParseLine(eplf, L"+i42,m1000,r,s280,\ta.html"));
    EXPECT_EQ(eplf.IDType(), 1);
    EXPECT_EQ(eplf.ID(), CString(L"42"));
    EXPECT_EQ(eplf.MTime(), 1000);
    CFTPFileStatus unix;
    ASSERT_TRUE(parser.ParseLine(unix, L"-rw-r--r--   1 root     other        531 Jan 29 03:26 README"));
    EXPECT_EQ(unix.Attributes(), CString(L"-rw-r--r--"));
    EXPECT_EQ(unix.Link(), CString(L"1"));
    EXPECT_EQ(unix.UID(), CString(L"root"));
    EXPECT_TRUE(unix.GID().IsEmpty());
    CFTPFileStatus netPresenz;
    ASSERT_TRUE(
        parser.ParseLine(netPresenz, L"drwxrwxr-x               folder        2 May 10  1996 network"));
    // This format has the word "folder" where the link count usually stands, so it lands in Link
    // and no owner is left for UID. The 2 after it is the size.
    EXPECT_EQ(netPresenz.Link(), CString(L"folder"));
    EXPECT_TRUE(netPresenz.UID().IsEmpty());
    // Month 4 is May. A line with a year but no clock time gives midnight of that day.
    EXPECT_EQ(netPresenz.MTime(), parser.DateToSeconds(1996, 4, 10));
}

// The array starts with two entries and the listing has three recognisable lines, so pub goes to
// index 2 and the size becomes 5. The blank line and "x" add nothing. An empty listing returns 0
// and leaves the earlier entries alone.
TEST(FtpListingParser, DirectoryInfoAppends) {
    CArray<CFTPFileStatus> entries;
    entries.Add(CFTPFileStatus());
    entries.Add(CFTPFileStatus());
    const wchar_t* listing =
        L"+/,\tpub\r\n\r\n-rw-r--r--   1 root     other        531 Jan 29 03:26 README\r\nx\r\n"
        L"04-27-00  09:09PM       <DIR>          licensed\r\n";
    EXPECT_EQ(CFtpClient::ParseFtpDirectoryInfo(listing, entries), 5);
    EXPECT_EQ(entries[2].Name(), CString(L"pub"));
    EXPECT_EQ(CFtpClient::ParseFtpDirectoryInfo(L"", entries), 0);
    EXPECT_EQ(entries.GetSize(), 5);
}

TEST(FtpListingParser, IsDot) {
    struct Row {
        const wchar_t* name;
        bool dot;
    } rows[] = {{L".", true}, {L"..", true}, {L"...", false}, {L"a", false}};
    for (const Row& row : rows) {
        CFTPFileStatus entry;
        entry.m_strName = row.name;
        EXPECT_EQ(entry.IsDot(), row.dot) << CString(row.name).ToUtf8().GetString();
    }
}

TEST(FtpListingParser, Dates) {
    CFtpListingParser parser;
    EXPECT_EQ(parser.DateToSeconds(1970, 0, 1), 0);
    EXPECT_EQ(parser.DateToSeconds(2000, 0, 1), 946684800);
    // After January 2038 the dates go on instead of wrapping to 1901.
    const LONGLONG later = parser.DateToSeconds(2040, 5, 15);
    // 2223331200 is past 2147483647, the largest signed 32-bit value, so a 32-bit step anywhere in
    // the calculation would fail here.
    EXPECT_EQ(later, 2223331200LL);
    EXPECT_EQ(parser.YearOfTime(later), 2040);
    EXPECT_EQ(parser.YearOfTime(0), 1970);
    // The second argument is the length of the text. A full name such as "June" gives -1, in line
    // with the rejected June row above.
    EXPECT_EQ(parser.GetMonth(L"DEC", 3), 11);
    EXPECT_EQ(parser.GetMonth(L"June", 4), -1);
}

// Worked from 15 June 2024: 25 June 2023 lies 356 days back, beyond the 350-day limit, so the date
// moves to 2024. 20 July 2023 lies only 331 days back and stays in 2023.
TEST(FtpListingParser, GuessDateWithFixedClock) {
    CFtpListingParser probe;
    // Now: 2024-06-15 12:00 UTC.
    const LONGLONG now = probe.DateToSeconds(2024, 5, 15) + 12 * 3600;
    ManualClock clock{std::chrono::system_clock::time_point(std::chrono::seconds(now))};
    // Declared after the clock it points to, so it is destroyed first and never refers to a dead
    // clock.
    ScopedClock scoped(&clock);
    CFtpListingParser parser;
    // Ten days ago: this year.
    EXPECT_EQ(parser.GuessDate(5, 5), parser.DateToSeconds(2024, 5, 5));
    // Ten days ahead: still this year (less than 350 days ahead of a year back would put it).
    EXPECT_EQ(parser.GuessDate(5, 25), parser.DateToSeconds(2024, 5, 25));
    // A month ahead: last year.
    EXPECT_EQ(parser.GuessDate(6, 20), parser.DateToSeconds(2023, 6, 20));
}

}  // namespace
