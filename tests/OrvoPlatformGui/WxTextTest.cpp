// Text crossings between CString and wxString.
#include <gtest/gtest.h>

#include "OrvoPlatform/gui/WxText.h"

TEST(WxTextTest, RoundTripKeepsEveryCharacter) {
    struct Row {
        const char* name;
        const wchar_t* text;
    } rows[] = {
        {"empty", L""},
        {"ascii", L"Message"},
        {"chinese", L"定制工具条"},
        {"beyond the basic plane", L"\U0001F600 \U00020000"},
        {"line breaks", L"a\r\nb"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CString text(row.text);
        wxString wx = ToWx(text);
        EXPECT_EQ(wx.ToStdWstring(), std::wstring(row.text));
        EXPECT_EQ(FromWx(wx), text);
    }
}

TEST(WxTextTest, EmbeddedZeroIsKeptAndNullIsEmpty) {
    CString text(L"a\0b", 3);
    EXPECT_EQ(ToWx(text).length(), 3u);
    EXPECT_EQ(FromWx(ToWx(text)).GetLength(), 3);
    EXPECT_TRUE(ToWx(static_cast<const wchar_t*>(nullptr)).empty());
}
