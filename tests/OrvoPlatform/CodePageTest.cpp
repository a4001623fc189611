#include "OrvoPlatform/core/CodePage.h"

#include <gtest/gtest.h>

#include "OrvoPlatform/core/String.h"

namespace {

TEST(CodePage, AnsiIsGb18030ByDefault) {
    EXPECT_EQ(GetAnsiCodePage(), "GB18030");
    EXPECT_EQ(WideToAnsi(L"\u4E2D"), "\xD6\xD0");
    EXPECT_EQ(AnsiToWide("\xD6\xD0"), L"\u4E2D");
}

TEST(CodePage, CharacterOutsideGbkSurvivesRoundTrip) {
    std::wstring text = L"a\U00020000b";
    std::string bytes = WideToAnsi(text);
    EXPECT_EQ(bytes.size(), 6u);  // four bytes for U+20000
    EXPECT_EQ(AnsiToWide(bytes), text);
}

TEST(CodePage, InvalidBytesBecomeReplacementCharacters) {
    std::wstring text = AnsiToWide(std::string("ok\x81", 3));
    EXPECT_EQ(text.substr(0, 2), L"ok");
    EXPECT_NE(text.find(L'\uFFFD'), std::wstring::npos);
    EXPECT_EQ(AnsiToWide(std::string("\xFF\xFF\xFF", 3)).find_first_not_of(L'\uFFFD'), std::wstring::npos);
}

TEST(CodePage, CStringConstructionGoesThroughTheConverter) {
    EXPECT_EQ(CString::FromAnsi("\xD6\xD0\xCE\xC4"), L"中文");
    EXPECT_EQ(CString(L"中文").ToAnsi(), "\xD6\xD0\xCE\xC4");
    CStringA withZero("a\0b", 3);
    EXPECT_EQ(withZero.GetLength(), 3);
}

TEST(CodePage, SettingChangesAndUnknownNameIsRefused) {
    EXPECT_FALSE(SetAnsiCodePage("no-such-charset"));
    EXPECT_EQ(GetAnsiCodePage(), "GB18030");
    ASSERT_TRUE(SetAnsiCodePage("windows-1252"));
    EXPECT_EQ(WideToAnsi(L"\u00E9"), "\xE9");
    ASSERT_TRUE(SetAnsiCodePage("GB18030"));
    EXPECT_EQ(WideToAnsi(L"\u4E2D"), "\xD6\xD0");
}

TEST(CodePage, Utf8AndUtf16) {
    std::wstring text = L"a\u00E9\u4E2D\U0001F600";
    EXPECT_EQ(WideToUtf8(text), "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80");
    EXPECT_EQ(Utf8ToWide(WideToUtf8(text)), text);
    EXPECT_EQ(Utf8ToWide("\xC3(x"), L"\uFFFD(x");
    EXPECT_EQ(Utf8ToWide("\xED\xA0\x80"), L"\uFFFD");  // an encoded surrogate
    std::u16string units = WideToUtf16(L"\U0001F600");
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units[0], 0xD83D);
    EXPECT_EQ(units[1], 0xDE00);
    EXPECT_EQ(Utf16ToWide(units), L"\U0001F600");
    EXPECT_EQ(Utf16ToWide(std::u16string(1, static_cast<char16_t>(0xD800))), L"\uFFFD");
}

}  // namespace
