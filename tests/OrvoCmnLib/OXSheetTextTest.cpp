// A cell's text to and from the form a workbook holds: the "_xHHHH_" escapes Excel writes and
// reads, the characters XML cannot hold, and the cell limit in UTF-16 units.
#include <gtest/gtest.h>

#include <string>

#include "OrvoCmnDll/foundation/OXSheetText.h"

namespace {

std::string Utf8(const std::wstring& text) {
    return CString(text.c_str()).ToUtf8().GetString();
}

}  // namespace

TEST(OXSheetTextTest, EscapesReadBackAsExcelWritesThem) {
    const struct {
        const char* name;
        const wchar_t* cell;
        const wchar_t* text;
    } cases[] = {
        {"carriage return", L"a_x000D_b", L"a\rb"},
        {"escaped underscore", L"_x005F_x0041_", L"_x0041_"},
        {"lower-case digits", L"_x00e9_", L"\u00e9"},
        {"surrogate pair", L"_xD83D__xDE00_", L"\U0001F600"},
        {"lone surrogate", L"_xD800_x", L"\uFFFDx"},
        {"not four digits", L"_x41_ _x00zz_ _x0041", L"_x41_ _x00zz_ _x0041"},
        {"plain", L"中文 & <b>", L"中文 & <b>"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Utf8(COXSheetText::FromCell(row.cell).GetString()), Utf8(row.text));
    }
}

TEST(OXSheetTextTest, CellsHoldWhatXmlCanWithinTheLimit) {
    const std::wstring emoji = L"\U0001F600";
    std::wstring pairs;  // 16,384 characters, 32,768 UTF-16 units
    for (int i = 0; i < 16384; ++i)
        pairs += emoji;
    std::wstring escapes;  // 32,774 characters, each "_x0041_" written in 13
    for (int i = 0; i < 4682; ++i)
        escapes += L"_x0041_";
    const struct {
        const char* name;
        std::wstring text;
        bool cut;
        std::wstring cell;
    } cases[] = {
        {"non-characters dropped", L"a\uFFFEb\uFFFFc", false, L"abc"},
        {"escape form kept", L"_x0041_", false, L"_x005F_x0041_"},
        {"exactly the limit", std::wstring(32767, L'x'), false, std::wstring(32767, L'x')},
        {"one past the limit", std::wstring(32768, L'x'), true, std::wstring(32766, L'x') + L"\u2026"},
        {"pairs count twice and are not split", pairs, true, pairs.substr(0, 16383) + L"\u2026"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        std::string out;
        EXPECT_EQ(COXSheetText::ToCell(row.text, out), row.cut);
        EXPECT_EQ(out, Utf8(row.cell));
    }
    // Escapes count as written: the written text stays within what the library takes.
    std::string out;
    EXPECT_TRUE(COXSheetText::ToCell(escapes, out));
    const CString written = CString::FromUtf8(out);
    EXPECT_LE(written.GetLength(), 32767);
    EXPECT_GT(written.GetLength(), 32767 - 13);
    EXPECT_EQ(Utf8(written.Right(7).GetString()), Utf8(L"x0041_\u2026"));
}
