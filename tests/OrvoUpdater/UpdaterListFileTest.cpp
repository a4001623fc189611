/*
 * Checks the text formats the updater lives on: list files written and read back, their lines
 * split into fields, and a command line turned into values and download entries. The list tests
 * call free functions on a temporary folder. The command-line tests build a CUpdaterApp on such a
 * folder, parse, apply the defaults and then query it. Values given on the command line survive
 * the defaults.
 */
#include <gtest/gtest.h>

#include "OrvoUpdater/UpdaterApp.h"
#include "OrvoUpdater/UpdaterListFile.h"
#include "UpdaterTestSupport.h"

namespace {

using namespace updater_test;

TEST(UpdaterListFileTest, WrittenAsUtf8WithCrLfBetweenLines) {
    AppFolder folder;
    fs::path list = folder / "list.txt";
    ASSERT_TRUE(WriteListFile(list, {"a.so;1.0;;", "界面.dll;2;plugins;"}));
    EXPECT_EQ(Read(list), "a.so;1.0;;\r\n界面.dll;2;plugins;");
    // The temporary name beside the list must be gone once the write has succeeded.
    EXPECT_FALSE(fs::exists(folder / "list.txt.tmp"));
    EXPECT_EQ(ReadListFile(list), (std::vector<std::string>{"a.so;1.0;;", "界面.dll;2;plugins;"}));
    // Writing no lines replaces the two earlier entries instead of leaving them.
    ASSERT_TRUE(WriteListFile(list, {}));
    EXPECT_EQ(Read(list), "");
    // A folder that does not exist: nothing written, false.
    EXPECT_FALSE(WriteListFile(folder / "none" / "list.txt", {"a"}));
}

TEST(UpdaterListFileTest, ReadInEveryEncodingTheListsComeIn) {
    // The UTF-16 texts contain NUL bytes, so they are built with an explicit length of 14; a plain
    // literal would end at the first NUL. Bytes 4C 75 in little-endian and 75 4C in big-endian are
    // the same character, read as UTF-8 E7 95 8C. Expected lines are trimmed at both ends and
    // blank ones dropped.
    struct Row {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    } rows[] = {
        {"UTF-16 little-endian",
         std::string("\xFF\xFE"
                     "a\0;\0\r\0\n\0\x4C\x75;\0",
                     14),
         {"a;", "\xE7\x95\x8C;"}},
        {"UTF-16 big-endian", std::string("\xFE\xFF\0a\0;\0\r\0\n\x75\x4C\0;", 14), {"a;", "\xE7\x95\x8C;"}},
        {"UTF-8 with a mark", "\xEF\xBB\xBF  x.so;; \r\n\r\n y;z", {"x.so;;", "y;z"}},
        {"GB18030 without a mark", "\xBD\xE7\xC3\xE6.dll;1;\r\nb;2;", {"界面.dll;1;", "b;2;"}},
        {"lone line feeds", "a;\nb;\n", {"a;", "b;"}},
        {"blank lines only", " \r\n\t\r\n", {}},
    };
    AppFolder folder;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Write(folder / "list.txt", row.bytes);
        std::string error;
        EXPECT_EQ(ReadListFile(folder / "list.txt", &error), row.lines);
        EXPECT_EQ(error, "");
    }
    std::string error;
    // A missing list is an ordinary empty one and gives no reason, unlike a file that cannot be
    // decoded.
    EXPECT_TRUE(ReadListFile(folder / "missing.txt", &error).empty());
    EXPECT_EQ(error, "");
    // An odd UTF-16 length cannot be decoded: no lines and a reason.
    Write(folder / "list.txt", std::string("\xFF\xFE"
                                           "a\0b",
                                           5));
    EXPECT_TRUE(ReadListFile(folder / "list.txt", &error).empty());
    EXPECT_NE(error, "");
}

TEST(UpdaterListFileTest, FieldsKeepEmptyInnerFieldsAndATrailingTextOnlyWhenNotEmpty) {
    struct Row {
        std::string line;
        std::vector<std::string> fields;
    } rows[] = {
        {"a;;c;", {"a", "", "c"}},
        {"a;b", {"a", "b"}},
        {";", {""}},
        {"", {}},
        {"https://h/x.so;2mb;1.0;;", {"https://h/x.so", "2mb", "1.0", ""}},
    };
    // A semicolon ends a field, so ";" is one empty field and an empty line has none. The download
    // entry without a destination still has four fields, the last one empty.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(SplitListLine(row.line), row.fields);
    }
}

TEST(UpdaterCommandLineTest, KeysValuesAndDefaults) {
    AppFolder folder;
    CUpdaterApp app(folder.path());
    // Keys match in either case, with the spaces around key and value removed. The last APPNAME
    // wins, only the first equals sign after a key separates, and equals signs before a key are
    // skipped. CR, LF or both end a line, so the lone CR after the b.so entry keeps APPNAME out of
    // it. An empty UPDATEFILE adds no entry, and an empty FILENAME still gets its default.
    app.ParseCommandLine(
        " apptitle = 《OrvoSpider》升级向导 \r\n"
        "APPNAME=first.exe\r\n"
        "\r\n\r\n"
        "VERSIONINFO=当前版本:1.0 = 最新版本:2.0\n"
        "UPDATEFILE=https://h/a.so;1kb;2.0;;\r\n"
        "UPDATEFILE=\r\n"
        "updatefile= https://h/b.so;2;2.1;bin; \r"
        "APPNAME=OrvoSpider.exe\r\n"
        "==STOPUPDATE=停\r\n"
        "A LINE WITHOUT AN EQUALS SIGN\r\n"
        "UNKNOWN=x\r\n"
        "FILENAME=\r\n");
    app.ApplyDefaults();
    struct Row {
        const char* key;
        const char* value;
    } rows[] = {
        {"APPTITLE", "《OrvoSpider》升级向导"},
        {"appname", "OrvoSpider.exe"},
        {"VERSIONINFO", "当前版本:1.0 = 最新版本:2.0"},
        {"FILENAME", "文件名"},
        {"FILESIZE", "大小"},
        {"FILEVERSION", "版本"},
        {"CANCELUPDATE", "取消"},
        {"STOPUPDATE", "停"},
        {"STARTUPDATE", "开始"},
        {"UPDATEFAIL", "软件升级失败，请稍候再重试"},
        {"UPDATESUCCESS", "软件升级文件更新成功，现在升级吗？"},
        {"UNKNOWN", ""},
        {"A LINE WITHOUT AN EQUALS SIGN", ""},
    };
    // An unknown key reads as empty even though the command line gave it the value x.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(app.GetValue(row.key), row.value);
    }
    EXPECT_EQ(app.GetUpdateEntries(),
              (std::vector<std::string>{"https://h/a.so;1kb;2.0;;", "https://h/b.so;2;2.1;bin;"}));
}

TEST(UpdaterCommandLineTest, TheEightDefaultsWithoutACommandLine) {
    AppFolder folder;
    CUpdaterApp app(folder.path());
    app.ApplyDefaults();
    // Title, application name and version text have no default and stay empty.
    EXPECT_EQ(app.GetValue("APPTITLE"), "");
    EXPECT_EQ(app.GetValue("APPNAME"), "");
    EXPECT_EQ(app.GetValue("VERSIONINFO"), "");
    EXPECT_EQ(app.GetValue("STARTUPDATE"), "开始");
    EXPECT_EQ(app.GetValue("CANCELUPDATE"), "取消");
    EXPECT_TRUE(app.GetUpdateEntries().empty());
}

}  // namespace
