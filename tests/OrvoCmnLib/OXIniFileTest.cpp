/*
 * Runs COXIniFile against real files: a test writes exact bytes into its scratch folder, opens a
 * reader on one section, and compares either the value read or the bytes left after a write. Reads
 * are checked for defaults, trimming, quotes and number conversion. Writes are checked for what
 * they must leave alone: other lines, the encoding, the permissions and the folder's contents.
 * Expected files are compared byte by byte, so line ends and byte order marks count as part of the
 * result.
 */
#include "OrvoCmnDll/foundation/OXIniFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <filesystem>
#include <string>

#include "common/ScratchFolder.h"

namespace {

class OXIniFileTest : public ::testing::Test {
protected:
    // Neither the path nor the section is checked here, so a missing file or section shows up only
    // in the later read or write. The failure tests depend on that.
    COXIniFile Open(const CString& path, const wchar_t* section) {
        COXIniFile ini;
        ini.OpenInitFile(path);
        ini.SetSessionName(section);
        return ini;
    }
    // Counts direct entries of the folder, subfolders included but not what is inside them. A
    // temporary file left next to the ini file would raise the number.
    int FilesInFolder() const {
        return static_cast<int>(std::distance(std::filesystem::directory_iterator(m_folder.path()),
                                              std::filesystem::directory_iterator()));
    }

    // googletest builds a new fixture object for each test, so the tests can reuse names such as
    // app.ini without seeing each other's files.
    ScratchFolder m_folder;
};

TEST_F(OXIniFileTest, Reads) {
    const CString path = m_folder / L"app.ini";
    // Adjacent literals are joined before + applies, so the whole block up to "Long = " is one
    // operand and std::string makes the rest a real concatenation.
    PutBytes(path,
             "; settings\r\n"
             "[Main]\r\n"
             "Blank =  \t \r\n"
             "Padded =   hello world  \r\n"
             "Num = 12x\n"  // a bare LF ends a line too
             "Neg = -42\r\n"
             "Word = abc\r\n"
             "Huge = 99999999999\r\n"
             "Tiny = -99999999999\r\n"
             "Quoted = \"quoted text\"\r\n"
             "Single = 'x'\r\n"
             "Mismatched = \"x'\r\n"
             "Long = " +
                 std::string(1500, 'v') + "\r\nFull = " + std::string(1023, 'f') +
                 "\r\nLonger = " + std::string(5000, 'w') +
                 "\r\n"
                 "[Other]\r\n"
                 "Num = 99\r\n");

    struct TextRow {
        const char* name;
        const wchar_t* section;
        const wchar_t* key;
        CString expected;
    } textRows[] = {
        {"blank value gives the default", L"Main", L"Blank", L"dflt"},
        {"padded value is trimmed", L"Main", L"Padded", L"hello world"},
        {"section and key in another case", L"mAIN", L"pADDED", L"hello world"},
        {"missing key", L"Main", L"Absent", L"dflt"},
        {"key of another section", L"Other", L"Word", L"dflt"},
        {"missing section", L"Nowhere", L"Word", L"dflt"},
        {"enclosing quotes dropped", L"Main", L"Quoted", L"quoted text"},
        {"single quotes dropped", L"Main", L"Single", L"x"},
        {"unmatched quotes kept", L"Main", L"Mismatched", L"\"x'"},
        // An encrypted publishing address of 500 characters is 2000 hex digits.
        {"long value read whole", L"Main", L"Long", CString(L'v', 1500)},
        {"value as long as the first read", L"Main", L"Full", CString(L'f', 1023)},
        {"value of several reads", L"Main", L"Longer", CString(L'w', 5000)},
    };
    for (const TextRow& row : textRows) {
        SCOPED_TRACE(row.name);
        // A new object per row means no row can pass on a value left over from the one before.
        EXPECT_EQ(Open(path, row.section).ReadString(row.key, L"dflt"), row.expected);
    }

    // The default of 7 differs from 0, which separates text that converts to 0 (abc) from a key
    // that is absent or blank. Huge and Tiny lie far outside the 32-bit range, so they must stop
    // at its ends instead of wrapping.
    struct IntRow {
        const char* name;
        const wchar_t* key;
        int expected;
    } intRows[] = {
        {"12x reads as 12", L"Num", 12},       {"negative", L"Neg", -42},
        {"abc reads as 0", L"Word", 0},        {"missing key", L"Absent", 7},
        {"blank value", L"Blank", 7},          {"held at INT_MAX", L"Huge", INT_MAX},
        {"held at INT_MIN", L"Tiny", INT_MIN},
    };
    for (const IntRow& row : intRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Open(path, L"Main").ReadInt(row.key, 7), row.expected);
    }
    // Main has a Num of 12 earlier in the file, so 99 proves that the search stays inside the
    // asked section.
    EXPECT_EQ(Open(path, L"Other").ReadInt(L"num", 7), 99);

    // A file that does not exist reads like a missing key: the caller's default comes back.
    COXIniFile missing = Open(m_folder / L"none.ini", L"Main");
    EXPECT_EQ(missing.ReadString(L"Padded", L"dflt"), L"dflt");
    EXPECT_EQ(missing.ReadInt(L"Num", 7), 7);
}

TEST_F(OXIniFileTest, WriteKeepsEveryOtherLine) {
    const CString path = m_folder / L"app.ini";
    // The last two lines end in a bare LF on purpose. The expected text below has CRLF there, so a
    // write also evens out the line ends of lines it does not otherwise change.
    PutBytes(path,
             "; top comment\r\n"
             "[A]\r\n"
             "Key1=old\r\n"
             "; inside A\r\n"
             "\r\n"
             "[B]\n"
             "KeyB=b\n");
    // Set after the file is written and before any edit. The mode 0640 is owner read and write
    // plus group read, and the check at the end expects exactly these bits after three writes.
    chmod(ToFsPath(path).c_str(), 0640);

    COXIniFile a = Open(path, L"A");
    EXPECT_EQ(a.WriteString(L"key1", L"new"), 1);  // the file keeps its own spelling of the key
    EXPECT_EQ(a.WriteInt(L"Count", -5), 1);        // after the section's last non-blank line
    // Section C is not in the file yet, so its header and the key are appended at the end.
    EXPECT_EQ(Open(path, L"C").WriteString(L"X", L"1"), 1);

    EXPECT_EQ(TakeBytes(path),
              "; top comment\r\n"
              "[A]\r\n"
              "Key1=new\r\n"
              "; inside A\r\n"
              "Count=-5\r\n"
              "\r\n"
              "[B]\r\n"
              "KeyB=b\r\n"
              "[C]\r\n"
              "X=1\r\n");
    // Another object has written to the file since this one did, and the key is asked for in
    // another case; the value must still be found.
    EXPECT_EQ(a.ReadInt(L"count", 0), -5);
    EXPECT_EQ(std::filesystem::status(ToFsPath(path)).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read);
    EXPECT_EQ(FilesInFolder(), 1);  // no temporary file left behind
}

TEST_F(OXIniFileTest, NewFileIsInTheAnsiCodePage) {
    const CString path = m_folder / L"new.ini";
    COXIniFile ini = Open(path, L"节");
    ASSERT_EQ(ini.WriteString(L"名称", L"中文"), 1);
    // These are the GBK bytes, two per character: 节 is BD DA, for example. A hex escape runs on
    // while hex digits follow, so a literal like this needs a character such as ] or = right after
    // the last byte.
    EXPECT_EQ(TakeBytes(path), "[\xBD\xDA]\r\n\xC3\xFB\xB3\xC6=\xD6\xD0\xCE\xC4\r\n");
    EXPECT_EQ(ini.ReadString(L"名称", L""), L"中文");
}

// Puts the low byte of each unit first: 旧 (U+65E7) becomes E7 65, and S becomes 53 00. The result
// holds zero bytes, so it must stay a std::string and not pass through a C string.
std::string Utf16Le(std::u16string_view text) {
    std::string bytes;
    for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

TEST_F(OXIniFileTest, MarkedFilesKeepTheirEncoding) {
    struct Row {
        const char* name;
        std::string before;
        std::string after;
    } rows[] = {
        {"UTF-16LE", "\xFF\xFE" + Utf16Le(u"[S]\r\nOld=旧\r\n"),
         "\xFF\xFE" + Utf16Le(u"[S]\r\nOld=旧\r\nNew=新\r\n")},
        {"UTF-8", "\xEF\xBB\xBF[S]\r\nOld=\xE6\x97\xA7\r\n",
         "\xEF\xBB\xBF[S]\r\nOld=\xE6\x97\xA7\r\nNew=\xE6\x96\xB0\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CString path = m_folder / L"marked.ini";
        // Both rows use the same path, so this replaces the previous row's file, mark included.
        PutBytes(path, row.before);
        COXIniFile ini = Open(path, L"s");
        EXPECT_EQ(ini.ReadString(L"old", L""), L"旧");
        // The new character is outside ASCII, so a write in the wrong encoding would change the
        // bytes compared next.
        ASSERT_EQ(ini.WriteString(L"New", L"新"), 1);
        EXPECT_EQ(TakeBytes(path), row.after);
        EXPECT_EQ(ini.ReadString(L"New", L""), L"新");
    }
}

TEST_F(OXIniFileTest, WriteThatFailsReturnsZeroAndLeavesTheFile) {
    const CString existing = m_folder / L"app.ini";
    const std::string original = "[Main]\r\nKey=1\r\n";
    PutBytes(existing, original);
    // A folder under the ini file's name makes a path that exists but cannot be written as a file.
    std::filesystem::create_directory(m_folder.path() / "folder.ini");

    struct Row {
        const char* name;
        CString path;
        const wchar_t* key;
        const wchar_t* value;
    } rows[] = {
        {"folder does not exist", m_folder / L"missing/app.ini", L"Key", L"2"},
        {"path is a folder", m_folder / L"folder.ini", L"Key", L"2"},
        {"no path set", L"", L"Key", L"2"},
        {"line break in the value", existing, L"Key", L"2\r\n[Evil]\r\nx=1"},
        {"equals sign in the key", existing, L"a=b", L"2"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        COXIniFile ini = Open(row.path, L"Main");
        EXPECT_EQ(ini.WriteString(row.key, row.value), 0);
    }
    EXPECT_EQ(Open(m_folder / L"missing/app.ini", L"Main").WriteInt(L"Key", 2), 0);
    // Compared once after the loop, which covers both rows that aimed at this file.
    EXPECT_EQ(TakeBytes(existing), original);
    EXPECT_FALSE(std::filesystem::exists(m_folder.path() / "missing"));
    EXPECT_TRUE(std::filesystem::is_directory(m_folder.path() / "folder.ini"));
    // Just app.ini and folder.ini: failed writes leave no temporary file and create no missing
    // folder.
    EXPECT_EQ(FilesInFolder(), 2);
}

}  // namespace
