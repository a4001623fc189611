/*
 * Checks the private-profile calls against a real INI file on disk. The fixture writes the same
 * small file into its own temporary folder before each test and deletes the folder afterwards, so
 * the edits of one test never reach another. Reads go through a table of buffer sizes and are
 * compared with their NULs; writes are judged by the raw bytes left in the file.
 */
#include "OrvoPlatform/core/IniFile.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "OrvoPlatform/core/Path.h"

namespace {

class IniFileTest : public ::testing::Test {
protected:
    IniFileTest() {
        // mkdtemp overwrites the six X characters in place, so it needs a mutable string; the
        // pattern then holds the real folder name.
        std::string pattern = (std::filesystem::temp_directory_path() / "orvo-ini-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            m_folder = pattern;
        m_file = FromFsPath(m_folder / "t.ini");
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // before a test opens it. The last header repeats the first in another case.
        std::ofstream(m_folder / "t.ini", std::ios::binary) << "[One]\r\nA=1\r\nb = 2\r\n; note=3\r\n"
                                                            << "[Two]\r\nC=3\r\n[one]\r\nD=4\r\n";
    }
    ~IniFileTest() override {
        // With an error code remove_all reports failure without throwing, which would end the
        // program inside a destructor.
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    std::string Bytes() const {
        std::ifstream in(m_folder / "t.ini", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::filesystem::path m_folder;
    CString m_file;
};

TEST_F(IniFileTest, ListsAndBufferSizes) {
    wchar_t buffer[16];
    struct Row {
        const char* name;
        const wchar_t* section;
        const wchar_t* key;
        const wchar_t* defaultValue;
        DWORD size;
        std::wstring expected;  // the characters copied, NULs included
        DWORD returned;         // the terminator (a list's second NUL) left out
    } rows[] = {
        {"section names, a repeated one once", nullptr, nullptr, nullptr, 16,
         std::wstring(L"One\0Two\0\0", 9), 8},
        {"key names of the first match, comments left out", L"ONE", nullptr, nullptr, 16,
         std::wstring(L"A\0b\0\0", 5), 4},
        {"list cut to the buffer", nullptr, nullptr, nullptr, 6, std::wstring(L"One\0\0\0", 6), 4},
        {"value cut to size - 1", L"Two", L"c", nullptr, 2, std::wstring(L"3\0", 2), 1},
        {"default loses trailing blanks", L"Two", L"x", L"  d  ", 16, std::wstring(L"  d\0", 4), 3},
        {"null default is empty", L"Two", L"x", nullptr, 16, std::wstring(L"\0", 1), 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DWORD copied =
            GetPrivateProfileString(row.section, row.key, row.defaultValue, buffer, row.size, m_file);
        EXPECT_EQ(copied, row.returned);
        // Compares by length, since a C-string comparison would stop at the first NUL: in a buffer
        // of 6 the list keeps "One", its NUL and the first ending NUL uncounted beyond 4.
        EXPECT_EQ(std::wstring(buffer, row.expected.size()), row.expected);
    }
    EXPECT_EQ(GetPrivateProfileString(L"One", L"A", L"", nullptr, 16, m_file), 0u);
}

TEST_F(IniFileTest, NullValueRemovesKeyAndNullKeyRemovesSection) {
    EXPECT_TRUE(WritePrivateProfileString(L"one", L"B", nullptr, m_file));
    EXPECT_TRUE(WritePrivateProfileString(L"Two", nullptr, nullptr, m_file));
    EXPECT_TRUE(WritePrivateProfileString(L"Three", L"Z", nullptr, m_file));  // nothing to remove
    // Only "b = 2" left the first matching section; the later [one], the comment line and the CRLF
    // ends are untouched.
    EXPECT_EQ(Bytes(), "[One]\r\nA=1\r\n; note=3\r\n[one]\r\nD=4\r\n");
    EXPECT_FALSE(WritePrivateProfileString(nullptr, L"A", L"1", m_file));
    EXPECT_FALSE(WritePrivateProfileString(L"A]", L"A", L"1", m_file));
}

}  // namespace
