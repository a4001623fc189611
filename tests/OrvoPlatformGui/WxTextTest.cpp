// Text crossings between CString and wxString, and text wrapped to a width.
#include <gtest/gtest.h>

#include "OrvoPlatform/gui/TextWrap.h"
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

// A hint wrapped by character width broke English words in two ("arti\ncle"): a line breaks at its
// last blank that fits, and between characters only where it has none.
TEST(WxTextTest, WrapToWidthBreaksAtBlanksWhereThereAreAny) {
    struct Row {
        const char* name;
        const wchar_t* text;
        size_t width;  // characters a line holds
        const wchar_t* wrapped;
    } rows[] = {
        {"fits whole", L"New role", 20, L"New role"},
        {"words kept whole", L"Only addresses holding the given words are taken", 16,
         L"Only addresses\nholding the\ngiven words are\ntaken"},
        {"blank at the break dropped", L"abc defgh", 3, L"abc\ndef\ngh"},
        {"chinese by characters", L"设置后只允许提取链接地址", 5, L"设置后只允\n许提取链接\n地址"},
        {"a word longer than a line", L"see http://example.com/a/b", 10, L"see\nhttp://exa\nmple.com/a\n/b"},
        {"own line breaks kept", L"ab\ncd ef", 4, L"ab\ncd\nef"},
        {"mixed", L"如:\"article,news\" or more", 9, L"如:\"articl\ne,news\"\nor more"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const size_t width = row.width;
        const wxString wrapped =
            WrapToWidth(wxString(row.text), [width](const wxString& line) { return line.length() <= width; });
        EXPECT_EQ(wrapped.ToStdWstring(), std::wstring(row.wrapped));
    }
}
