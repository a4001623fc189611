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

// A text the workbook takes as it is must be exactly what ToCell makes of it; anything ToCell
// would change, and bytes that are not well-formed UTF-8, go through ToCell.
TEST(OXSheetTextTest, UnchangedTextsAreTheOnesToCellLeavesAlone) {
    std::wstring pairs;  // 16,383 characters above U+FFFF and one more: 32,767 UTF-16 units
    for (int i = 0; i < 16383; ++i)
        pairs += L"\U0001F600";
    const struct {
        const char* name;
        std::wstring text;
        bool asIs;
    } wide[] = {
        {"empty", L"", true},
        {"ASCII and CJK", L"新闻 123 标题 第0列 & <b>", true},
        {"underscores without an escape", L"a_b_ _X0041_ x_", true},
        {"character above U+FFFF", L"a\U0001F600b", true},
        {"replacement character", L"a\uFFFDb", true},
        {"exactly the limit in pairs", pairs + L"x", true},
        {"exactly the limit", std::wstring(32767, L'x'), true},
        {"escape form", L"a_x0041_b", false},
        {"underscore and x without digits", L"snake_xy", false},
        {"U+FFFE", L"a\uFFFEb", false},
        {"U+FFFF", L"a\uFFFF", false},
        {"one past the limit", std::wstring(32768, L'x'), false},
        {"one past the limit in pairs", pairs + L"\U0001F600", false},
    };
    for (const auto& row : wide) {
        SCOPED_TRACE(row.name);
        const std::string utf8 = Utf8(row.text);
        EXPECT_EQ(COXSheetText::FitsCellAsIs(utf8), row.asIs);
        std::string cell;
        COXSheetText::ToCell(row.text, cell);
        if (row.asIs) {
            EXPECT_EQ(cell, utf8);
        }
    }
    const struct {
        const char* name;
        std::string bytes;
    } illFormed[] = {
        {"stray continuation byte", "a\x80"},
        {"overlong slash", "\xC0\xAF"},
        {"overlong three bytes", "\xE0\x80\xAF"},
        {"surrogate", "\xED\xA0\x80"},
        {"above U+10FFFF", "\xF4\x90\x80\x80"},
        {"byte that never leads", "\xF5\x80\x80\x80"},
        {"sequence cut at the end", "\xE4\xB8"},
        {"sequence broken by ASCII",
         "\xE4"
         "a\xB8"},
    };
    for (const auto& row : illFormed) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(COXSheetText::FitsCellAsIs(row.bytes));
    }
}
