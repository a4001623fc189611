/*
 * Checks what a COXAmLog puts on disk: line bytes, level filter, day files with their purge,
 * default folder and whole lines under several threads. The fixture fixes the time zone and the
 * clock, then points a log at a scratch folder, so expected lines can be written out to the
 * second. A test logs a few lines, reads the file back as bytes and compares either those bytes
 * or, through Lines and Messages, just the message texts. Tests that need another level or folder
 * set up a log of their own.
 */
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXLogText.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include "common/ScopedTimeZone.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "OrvoPlatform/core/Clock.h"
#include "common/ScratchFolder.h"

namespace {

namespace chr = std::chrono;

// The result counts from the UTC calendar, so it matches the printed time only while the zone is
// UTC.
chr::system_clock::time_point At(int year, unsigned month, unsigned day, int hour, int minute, int second) {
    return chr::sys_days(chr::year(year) / month / day) + chr::hours(hour) + chr::minutes(minute) +
           chr::seconds(second);
}

// The lines of a log file without their CR LF.
std::vector<std::string> Lines(const std::string& bytes) {
    // A tail without CR LF is dropped, and a lone CR or LF does not split a line. Empty input
    // gives no lines.
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(bytes.substr(start, end - start));
    return lines;
}

// The message parts of the lines, each followed by '|'.
std::string Messages(const std::string& bytes) {
    std::string messages;
    // The text starts after the second tab: "2010-03-02 08:09:10\tINFO\twide" adds "wide|". With
    // fewer than two tabs the outer find gives npos, npos + 1 wraps to 0, and the whole line is
    // added.
    for (const std::string& line : Lines(bytes))
        messages += line.substr(line.find('\t', line.find('\t') + 1) + 1) + "|";
    return messages;
}

// Members are built in declaration order and destroyed in reverse: zone and clock are in place
// before the log exists, and the log goes before its folder.
class OXAmLogTest : public ::testing::Test {
protected:
    ScopedTimeZone m_utc{"UTC"};
    OXAmLogTest() { Configure(m_log, L"MyApp"); }

    void Configure(COXAmLog& log, const wchar_t* name) {
        log.SetLogFilePath(m_folder.Folder());
        log.SetLogFileName(name);
        // Level 3 lets error, info, string and debug lines through; LevelTable shows the other
        // levels.
        log.SetLogLevel(3);
    }
    std::string Bytes(const wchar_t* name) const { return TakeBytes(m_folder / name); }
    bool Exists(const char* name) const { return std::filesystem::exists(m_folder.path() / name); }
    void Touch(const char* name) const { PutBytes(FromFsPath(m_folder.path() / name), "x"); }

    ManualClock m_clock{At(2010, 3, 2, 8, 9, 10)};
    // Declared after m_clock because it holds that clock's address and must be destroyed first.
    ScopedClock m_scopedClock{&m_clock};
    ScratchFolder m_folder;
    COXAmLog m_log;
};

TEST_F(OXAmLogTest, LineBytes) {
    // The expected bytes show CR LF turned into one space, a lone LF dropped and a lone CR kept,
    // so a message cannot end its line early.
    m_log.LogError(L"a\r\nb\nc\rd %s %d", L"\x4E2D", 5);
    // In these wide formats %s takes wide text and %S narrow text.
    m_log.LogInfo(L"%s|%S", CString(L"wide"), "narrow");
    EXPECT_EQ(Bytes(L"MyApp.log"),
              "2010-03-02 08:09:10\tERROR\ta bc\rd \xE4\xB8\xAD 5\r\n"
              "2010-03-02 08:09:10\tINFO\twide|narrow\r\n");
}

// Lines were stored in the ANSI code page: Linux viewers showed mojibake and Korean titles
// became "?". They are UTF-8 now; a reader takes older ANSI logs as they were written.
TEST_F(OXAmLogTest, LinesAreUtf8AndOlderAnsiLogsStillRead) {
    // Korean, Chinese and an accented Latin letter in one title, a mix that a single legacy code
    // page does not cover.
    const CString title = L"\xD55C\xAD6D\xC5B4 \x4E2D\x6587 caf\xE9";
    m_log.LogInfo(L"%s", title);
    const std::string bytes = Bytes(L"MyApp.log");
    EXPECT_EQ(Messages(bytes), std::string(title.ToUtf8().GetString()) + "|");
    CString read = ReadLogText(CStringA(bytes.c_str()));
    EXPECT_NE(read.Find(title), -1) << bytes;
    // An older log's Chinese bytes in the ANSI code page.
    EXPECT_EQ(ReadLogText(CStringA("\tERROR\t\xD6\xD0\xCE\xC4")), L"\tERROR\t\x4E2D\x6587");
    EXPECT_EQ(ReadLogText(CStringA("")), L"");
}

TEST_F(OXAmLogTest, LevelTable) {
    struct Row {
        const char* name;
        int level;
        const char* written;
    } rows[] = {
        {"level 0", 0, ""},
        {"level 1", 1, "error|"},
        {"level 2", 2, "error|info|string|"},
        {"level 3", 3, "error|info|string|debug|"},
        {"level 5", 5, ""},
        {"level -1", -1, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Mid(6) cuts off "level ", so "level 0" logs to L0.log and "level -1" to L-1.log. A file
        // for each row keeps the lines of one level out of the next.
        const CString name = CString(L"L") + CString::FromUtf8(row.name).Mid(6);
        COXAmLog log;
        Configure(log, name);
        log.SetLogLevel(row.level);
        log.LogError(L"error");
        log.LogInfo(L"info");
        log.LogString(L"string");
        log.LogDebug(L"debug");
        // No row expects the trace text, so at these levels a trace line must not appear.
        log.LogTrace(L"trace %d", 1);
        EXPECT_EQ(Messages(TakeBytes(m_folder / (name + L".log"))), row.written);
    }
}

TEST_F(OXAmLogTest, LogStringWritesTextUnformatted) {
    // The percent signs must come out as they went in; no arguments are passed that a formatter
    // could read.
    m_log.LogString(L"100% done %s %d");
    m_log.LogString(L"");
    m_log.LogString(nullptr);
    EXPECT_EQ(Messages(Bytes(L"MyApp.log")), "100% done %s %d|");

    // A fresh log shows that empty text does not even create the file, which the first log cannot
    // show because it has already written a line.
    COXAmLog quiet;
    Configure(quiet, L"Quiet");
    quiet.LogString(L"");
    EXPECT_FALSE(Exists("Quiet.log"));
}

TEST_F(OXAmLogTest, ClearLogDeletesOnlyAtItsOwnLevel) {
    m_log.ClearLog(3);  // no file written yet: nothing to delete
    m_log.LogError(L"one");
    // The log is at level 3, so a call with 2 leaves the file alone and the call with 3 deletes
    // it.
    m_log.ClearLog(2);
    EXPECT_TRUE(Exists("MyApp.log"));
    m_log.ClearLog(3);
    EXPECT_FALSE(Exists("MyApp.log"));
    m_log.LogError(L"two");
    EXPECT_EQ(Messages(Bytes(L"MyApp.log")), "two|");
}

TEST_F(OXAmLogTest, DayFilesPurge) {
    // The clock says 2 March 2010, so keeping 2 days puts the limit at 28 February: 20100227 goes,
    // 20100228 stays. The prefix and extension match without case, while another prefix or a .txt
    // ending is left alone.
    const char* const files[] = {"MyApp_20100225.log", "MYAPP_20100227.LOG", "MyApp_20100228.log",
                                 "MyApp_20100301.log", "myapp_20100301.LOG", "MyApp_.log",
                                 "Other_20100101.log", "MyApp_20100101.txt"};
    struct Row {
        const char* name;
        int keepDays;
        std::vector<const char*> deleted;
    } rows[] = {
        {"keep 2 days", 2, {"MyApp_20100225.log", "MYAPP_20100227.LOG", "MyApp_.log"}},
        {"keep 0 days: no purge", 0, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScratchFolder folder;
        for (const char* file : files)
            PutBytes(FromFsPath(folder.path() / file), "x");
        // A folder with the name of an expired day file must survive the purge.
        std::filesystem::create_directory(folder.path() / "MyApp_20100101.log");

        COXAmLog log;
        log.SetLogFilePath(folder.Folder());
        log.SetLogFileName(L"MyApp");
        log.SetLogAsDayLog(1);
        log.SetLogKeepDays(row.keepDays);
        log.LogError(L"first");

        EXPECT_EQ(Messages(TakeBytes(folder / L"MyApp_20100302.log")), "first|");
        EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "MyApp_20100101.log"));
        for (const char* file : files) {
            SCOPED_TRACE(file);
            // Compared as std::string, since == on two const char* would compare addresses.
            bool deleted = std::find_if(row.deleted.begin(), row.deleted.end(), [&](const char* name) {
                               return std::string(name) == file;
                           }) != row.deleted.end();
            EXPECT_EQ(std::filesystem::exists(folder.path() / file), !deleted);
        }
    }
}

TEST_F(OXAmLogTest, NewDayFileAfterMidnight) {
    // One second before midnight; advancing by 2 seconds gives 00:00:01 on 3 March. With 1 day
    // kept, the limit moves from 1 March to 2 March, so the same log object must purge again when
    // the day changes.
    m_clock.Set(At(2010, 3, 2, 23, 59, 59));
    m_log.SetLogAsDayLog(1);
    m_log.SetLogKeepDays(1);
    Touch("MyApp_20100301.log");

    m_log.LogInfo(L"before");
    EXPECT_TRUE(Exists("MyApp_20100301.log"));  // yesterday is kept
    m_clock.Advance(chr::seconds(2));
    m_log.LogInfo(L"after");

    EXPECT_EQ(Bytes(L"MyApp_20100302.log"), "2010-03-02 23:59:59\tINFO\tbefore\r\n");
    EXPECT_EQ(Bytes(L"MyApp_20100303.log"), "2010-03-03 00:00:01\tINFO\tafter\r\n");
    EXPECT_FALSE(Exists("MyApp_20100301.log"));  // purged by the first line of the new day
}

TEST_F(OXAmLogTest, DefaultPathIsTheApplicationFolder) {
    const char* old = std::getenv("ORVO_APP_DIR");
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    setenv("ORVO_APP_DIR", (m_folder.path().string() + "/").c_str(), 1);
    COXAmLog log;
    log.InitDefaultPath();
    log.SetLogFileName(L"Default");
    log.LogError(L"here");
    if (saved)
        setenv("ORVO_APP_DIR", saved->c_str(), 1);
    else
        unsetenv("ORVO_APP_DIR");
    EXPECT_EQ(Messages(Bytes(L"Default.log")), "here|");
}

TEST_F(OXAmLogTest, NothingIsWrittenWithoutAFolder) {
    // The process id keeps parallel runs from sharing the name. With an empty folder the path
    // would begin at the root, hence wouldBe.
    const std::string name = "orvo-log-test-" + std::to_string(getpid());
    const std::filesystem::path wouldBe = "/" + name + ".log";
    COXAmLog log;
    log.SetLogFileName(CString::FromUtf8(name));
    log.LogError(L"lost");
    // Noted before the removal, so a stray file is cleaned up even when the test fails.
    bool written = std::filesystem::exists(wouldBe);
    std::filesystem::remove(wouldBe);
    EXPECT_FALSE(written);
}

TEST_F(OXAmLogTest, LinesOfManyThreadsStayWhole) {
    // Long messages give writes from different threads more room to interleave.
    const std::wstring message(300, L'm');
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i)
                m_log.LogInfo(L"%d %d %s", t, i, message.c_str());
        });
    for (std::thread& thread : threads)
        thread.join();

    const std::regex whole("2010-03-02 08:09:10\tINFO\t[0-7] [0-9]+ m{300}");
    std::vector<std::string> lines = Lines(Bytes(L"MyApp.log"));
    // 8 threads with 200 lines each make 1600; a lost or split line changes the count or fails the
    // pattern. The order between threads is left open.
    ASSERT_EQ(lines.size(), 8u * 200u);
    for (const std::string& line : lines)
        ASSERT_TRUE(std::regex_match(line, whole)) << line;
}

}  // namespace
