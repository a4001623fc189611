/*
 * Exercises the static text functions of COXStringHelper: numbers to and from text, lists, blocks
 * between marks, bounded copies, SQL quoting and checks, masking for logs, and version order. Many
 * tests hold a table of inputs and expected results and walk it in a loop, with SCOPED_TRACE
 * naming the row that failed. CheckRows does this for text results, and Items turns a CStringArray
 * into a vector so that a whole list is compared at once. The tests share no state and can run in
 * any order. The expected values fix the behaviour for null, empty, cut and out-of-range input, so
 * a change in a helper's edge cases shows up here.
 */
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <cwchar>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using H = COXStringHelper;

// A computed text and the text it should be.
struct TextRow {
    const char* name;
    // Computed while the table is being built, before the loop starts, so a crash inside a helper
    // is not reported under a row name.
    CString got;
    const wchar_t* want;
};

// Uses EXPECT, not ASSERT, so one wrong row does not hide the rows after it.
void CheckRows(const std::vector<TextRow>& rows) {
    for (const TextRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.got.str(), row.want);
    }
}

// Keeps order and empty items, which the SplitEx checks rely on.
std::vector<std::wstring> Items(const CStringArray& array) {
    std::vector<std::wstring> items;
    for (INT_PTR i = 0; i < array.GetSize(); ++i)
        items.push_back(array[i].str());
    return items;
}

// The width of toString is a minimum for the number's own text, sign included and prefix excluded:
// 7 with width 3 and prefix N gives N007, while -5 with width 4 gets two zeros in front of "-5".
// Colours are written red first, although RGB(1, 2, 3) is the value 0x030201 with red in the low
// byte.
TEST(COXStringHelper, NumbersToText) {
    // NumberText differs from toString(double) in printing no padding decimals. It also has to
    // round away binary noise: 0.1 + 0.2 is really 0.30000000000000004 and must read 0.3, yet the
    // 11 digits of 123456789.25 must all survive.
    CheckRows({
        {"int", H::toString(-42), L"-42"},
        {"int zero", H::toString(0), L"0"},
        {"int extremes", H::toString(INT_MIN) + L" " + H::toString(INT_MAX), L"-2147483648 2147483647"},
        {"byte", H::toString(static_cast<unsigned char>(255)), L"255"},
        {"unsigned 32-bit", H::toString(static_cast<DWORD>(4294967295u)), L"4294967295"},
        {"double six decimals", H::toString(1.5), L"1.500000"},
        {"float six decimals", H::toString(0.25f), L"0.250000"},
        {"a stored whole number without a point", H::NumberText(1000.0), L"1000"},
        {"a stored number's fraction as typed", H::NumberText(1000.5) + L" " + H::NumberText(-0.1),
         L"1000.5 -0.1"},
        {"a stored number's digits all kept", H::NumberText(0.1234567) + L" " + H::NumberText(123456789.25),
         L"0.1234567 123456789.25"},
        {"a stored round number without an exponent", H::NumberText(100000) + L" " + H::NumberText(12000000),
         L"100000 12000000"},
        {"a stored sum as SQLite shows it", H::NumberText(0.1 + 0.2) + L" " + H::NumberText(-0.0), L"0.3 0"},
        {"a stored tiny or huge number with an exponent", H::NumberText(1e-7) + L" " + H::NumberText(1e20),
         L"1e-07 1e+20"},
        {"width pads with zeros after the prefix", H::toString(7, 3, L"N"), L"N007"},
        {"wider value is not cut", H::toString(1234, 3, L""), L"1234"},
        {"zeros go in front of a minus sign", H::toString(-5, 4, L""), L"00-5"},
        {"rectangle", H::toString(CRect(1, -2, 3, 4)), L"1,-2,3,4"},
        {"1023 bytes", H::MakeFileSizeToString(1023), L"1023 Bytes"},
        {"1024 is one KB", H::MakeFileSizeToString(1024), L"1.00 KB"},
        {"one MB", H::MakeFileSizeToString(1048576), L"1.00 MB"},
        {"1.5 MB", H::MakeFileSizeToString(1572864), L"1.50 MB"},
        {"colour red 1 green 2 blue 3", H::ConvertColorToHex(RGB(1, 2, 3)), L"010203"},
        {"colour upper-case hex", H::ConvertColorToHex(RGB(0xAB, 0xCD, 0xEF)), L"ABCDEF"},
    });
    // The leading 0x00 shows that the length, not a zero byte, ends the input, and 0x0A shows that
    // each byte gives two digits.
    const unsigned char bytes[] = {0x00, 0x0A, 0xFF, 0x5C};
    EXPECT_EQ(H::toString(bytes, 4).str(), L"000AFF5C");
    EXPECT_EQ(H::toString(bytes, 0).str(), L"");
    // A null pointer gives empty text even with a non-zero length, so the pointer has to be tested
    // before the bytes are read.
    EXPECT_EQ(H::toString(nullptr, 4).str(), L"");
}

TEST(COXStringHelper, TextToNumbers) {
    struct Row {
        const char* name;
        const wchar_t* text;
        int value;
    } rows[] = {
        {"null", nullptr, 0},
        {"empty", L"", 0},
        {"no digits", L"abc", 0},
        {"leading blanks, sign and trailing text", L"  -42px", -42},
        {"leading zeros", L"037", 37},
        {"the word true", L"true", 0},
        {"saturates above the int range", L"99999999999", INT_MAX},
        {"saturates below the int range", L"-99999999999", INT_MIN},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(H::ParseINT(row.text), row.value);
        // ParseBOOL is held to the same integers as ParseINT. It does not reduce its result to 0
        // or 1, so callers must test for non-zero rather than compare with 1.
        EXPECT_EQ(H::ParseBOOL(row.text), row.value);
    }
    EXPECT_EQ(H::ParseBOOL(L"2"), 2);
    // The leading blank is skipped, 1.25e2 is read as 125 and parsing stops at the x.
    EXPECT_DOUBLE_EQ(H::ParseDOUBLE(L" 1.25e2x"), 125.0);
    EXPECT_FLOAT_EQ(H::ParseFLOAT(L"-0.5"), -0.5f);
    EXPECT_EQ(H::ParseDOUBLE(nullptr), 0.0);
}

// Through a double, 64-bit values above 2^53 came out wrong in both directions.
TEST(COXStringHelper, LongLongIsExact) {
    // 2^53 + 1 is the first whole number a double cannot hold; a detour through double would give
    // 9007199254740992.
    EXPECT_EQ(H::toString(static_cast<LONGLONG>(9007199254740993LL)).str(), L"9007199254740993");
    // LLONG_MIN has no positive counterpart in 64 bits, so formatting it by negating first would
    // overflow.
    EXPECT_EQ(H::toString(static_cast<LONGLONG>(LLONG_MIN)).str(), L"-9223372036854775808");
    // Plain digits must be read as an integer to stay exact, while a point or an exponent calls
    // for floating reading followed by truncation: 12.9 gives 12 and 1e3 gives 1000. 1e400 is
    // beyond the range of double, so the limit has to be applied before the cast, because casting
    // an out-of-range double to an integer is undefined.
    struct Row {
        const char* name;
        const wchar_t* text;
        LONGLONG value;
    } rows[] = {
        {"above 2^53", L"9007199254740993", 9007199254740993LL},
        {"largest", L"9223372036854775807", LLONG_MAX},
        {"smallest", L"-9223372036854775808", LLONG_MIN},
        {"blanks and plus sign", L"  +17", 17},
        {"trailing text", L"123abc", 123},
        {"saturates above", L"99999999999999999999", LLONG_MAX},
        {"saturates below", L"-99999999999999999999", LLONG_MIN},
        {"point: floating, truncated", L"12.9", 12},
        {"negative point: toward zero", L"-12.9", -12},
        {"exponent: floating", L"1e3", 1000},
        {"huge exponent saturates", L"1e400", LLONG_MAX},
        {"leading point", L".5", 0},
        {"no number", L"x1", 0},
        {"null", nullptr, 0},
        {"empty", L"", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(H::ParseLONGLONG(row.text), row.value);
    }
}

TEST(COXStringHelper, ParseBytes) {
    struct Row {
        const char* name;
        // Read two characters per byte: in "zz1G" the pair zz gives 0x00 and 1G gives 0x10. An odd
        // count is refused as a whole, with no partial result.
        const wchar_t* hex;
        std::vector<unsigned char> bytes;  // empty: nothing allocated or set
    } rows[] = {
        {"either case", L"0aFf10", {0x0A, 0xFF, 0x10}},
        {"a non-hexadecimal character counts as 0", L"zz1G", {0x00, 0x10}},
        {"odd length", L"ABC", {}},
        {"empty", L"", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        unsigned char* data = nullptr;
        // Starts at -1 so that a length left alone can be told from a length set to 0.
        int length = -1;
        int ok = H::ParseBYTES(row.hex, &data, &length);
        // The caller owns the array and must free it with delete[]. Ownership is taken at once
        // because a failing ASSERT below returns from the test early.
        std::unique_ptr<unsigned char[]> owned(data);
        // An empty expected list marks a refused input, for which both output parameters must keep
        // the values they had before the call.
        if (row.bytes.empty()) {
            EXPECT_EQ(ok, 0);
            EXPECT_EQ(data, nullptr);
            EXPECT_EQ(length, -1);
            continue;
        }
        // ASSERT, because the comparison below reads length bytes from data and must not run when
        // either is wrong.
        ASSERT_EQ(ok, 1);
        ASSERT_EQ(length, static_cast<int>(row.bytes.size()));
        EXPECT_EQ(std::vector<unsigned char>(data, data + length), row.bytes);
    }
    unsigned char* data = nullptr;
    // The length pointer is optional; the bytes are still allocated and returned, and toString
    // turns them back into the same text.
    EXPECT_EQ(H::ParseBYTES(L"00FF", &data, nullptr), 1);
    std::unique_ptr<unsigned char[]> owned(data);
    EXPECT_EQ(H::toString(data, 2).str(), L"00FF");
}

TEST(COXStringHelper, HexToColour) {
    // Empty text is told apart from a colour by a value larger than any six hex digits can give.
    EXPECT_EQ(H::ConvertHexToColor(L""), 0xFFFFFFFFu);
    // The digits are read as one number, which puts red in the high byte. RGB(0xFF, 0x80, 0) would
    // be 0x0080FF, so the result is not laid out like a value made by RGB.
    EXPECT_EQ(H::ConvertHexToColor(L"FF8000"), 0xFF8000u);
    EXPECT_EQ(H::ConvertHexToColor(L"#ff8000"), 0xFF8000u);
    EXPECT_EQ(H::ConvertHexToColor(L"中0A"), 0x0Au);  // the ANSI bytes D6 D0 are no digits
    EXPECT_EQ(H::ConvertHexToColor(L"xyz"), 0u);
}

TEST(COXStringHelper, Lists) {
    auto split = [](const wchar_t* text, const wchar_t* separator) {
        CStringArray out;
        H::Split(text, separator, out);
        return Items(out);
    };
    auto splitEx = [](const wchar_t* text, const wchar_t* separator) {
        CStringArray out;
        H::SplitEx(text, separator, out);
        return Items(out);
    };
    using V = std::vector<std::wstring>;
    // Split drops empty pieces and SplitEx keeps them, including the one after a trailing
    // separator: "a,,b," gives two pieces or four.
    EXPECT_EQ(split(L"a,,b,", L","), (V{L"a", L"b"}));
    EXPECT_EQ(splitEx(L"a,,b,", L","), (V{L"a", L"", L"b", L""}));
    EXPECT_EQ(split(L"", L","), V{});
    // Even SplitEx returns no piece at all for empty text, rather than one empty piece.
    EXPECT_EQ(splitEx(L"", L","), V{});
    // The separator is matched as a whole string, so the single bar in "y|z" does not split.
    EXPECT_EQ(split(L"x||y|z", L"||"), (V{L"x", L"y|z"}));
    EXPECT_EQ(split(L"whole", L""), V{L"whole"});

    CStringArray appended;
    appended.Add(L"kept");
    // SplitNull adds to what the array already holds, so a caller wanting only the new pieces must
    // pass an empty array.
    H::SplitNull(L"p;q", L";", appended);
    EXPECT_EQ(Items(appended), (V{L"kept", L"p", L"q"}));

    CUIntArray numbers;
    // The number form also skips empty pieces. "-1" wraps to 4294967295 in the unsigned array, and
    // "7x" gives 7 because trailing text is ignored.
    H::Split(L"1,,2,-1,7x", L",", numbers);
    ASSERT_EQ(numbers.GetSize(), 4);
    EXPECT_EQ(numbers[0], 1u);
    EXPECT_EQ(numbers[1], 2u);
    EXPECT_EQ(numbers[2], 4294967295u);
    EXPECT_EQ(numbers[3], 7u);
    // Union writes the elements as signed numbers, so 4294967295 comes back as -1.
    EXPECT_EQ(H::Union(L",", numbers).str(), L"1,2,-1,7");

    auto join = [](std::vector<const wchar_t*> items) {
        CStringArray array;
        for (const wchar_t* item : items)
            array.Add(item);
        return H::Union(L";", array).str();
    };
    EXPECT_EQ(join({}), L"");
    // A later empty item is skipped together with its separator, but an empty first item still
    // counts as written: the next check gets ";b", not "b".
    EXPECT_EQ(join({L"a", L"", L"c"}), L"a;c");
    EXPECT_EQ(join({L"", L"b"}), L";b");
    EXPECT_EQ(H::Union(L",", CUIntArray()).str(), L"");

    CUIntArray five;
    for (UINT i = 1; i <= 5; ++i)
        five.Add(i);
    CStringArray groups;
    // The last argument is the number of items per group; five numbers in twos leave a short last
    // group. A size of 0 is treated as 1 in the next call.
    H::SplitToUnion(L",", five, groups, 2);
    EXPECT_EQ(Items(groups), (V{L"1,2", L"3,4", L"5"}));
    // Cleared so that the count below covers only the groups of the second call.
    groups.RemoveAll();
    H::SplitToUnion(L",", five, groups, 0);
    EXPECT_EQ(groups.GetSize(), 5);

    // A whole item must match: "b" is only part of "bc". Empty text is not found even though the
    // list has an empty item between its two commas.
    EXPECT_EQ(H::StringInTest(L"a,bc,,d", L",", L"bc"), 1);
    EXPECT_EQ(H::StringInTest(L"a,bc,,d", L",", L"b"), 0);
    EXPECT_EQ(H::StringInTest(L"a,bc,,d", L",", L""), 0);
    EXPECT_EQ(H::StringInTest(L"", L",", L""), 0);
}

TEST(COXStringHelper, Blocks) {
    // The search goes on behind the end mark of the last block; otherwise " and " in the first row
    // would count as a block between two at signs. In "[]x]" the end at index 1 would give an
    // empty block, so the one at index 3 is used and the block is "]x". Marks are compared without
    // case, the filter with case.
    struct Row {
        const char* name;
        const wchar_t* text;
        const wchar_t* start;
        const wchar_t* end;
        const wchar_t* filter;
        std::vector<std::wstring> blocks;
    } rows[] = {
        {"macros between at signs", L"@x@ and @y@", L"@", L"@", L"", {L"x", L"y"}},
        {"two at signs in a row hold nothing", L"@@", L"@", L"@", L"", {}},
        {"marks without case, blocks in their own case",
         L"<B>One</b><b>Two</B>",
         L"<b>",
         L"</b>",
         L"",
         {L"One", L"Two"}},
        {"an end right after the start is skipped", L"[]x]", L"[", L"]", L"", {L"]x"}},
        {"filter keeps blocks holding it, exact case", L"[ab][Ab][cd]", L"[", L"]", L"b", {L"ab", L"Ab"}},
        {"no end stops the search", L"[a][b", L"[", L"]", L"", {L"a"}},
        {"empty mark", L"[a]", L"", L"]", L"", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CStringArray out;
        // Shows that ExtractStringBlock empties the array first, also when it finds nothing.
        // SplitNull, by contrast, appends.
        out.Add(L"stale");
        int found = H::ExtractStringBlock(row.text, row.start, row.end, out, row.filter);
        EXPECT_EQ(Items(out), row.blocks);
        EXPECT_EQ(found, row.blocks.empty() ? 0 : 1);
    }

    CheckRows({
        {"param name without case", H::ExtractParamName(L"Hi <Name>World</NAME>", L"<name>", L"</name>"),
         L"World"},
        {"param name, missing end", H::ExtractParamName(L"Hi <name>World", L"<name>", L"</name>"), L""},
        {"param name, empty mark", H::ExtractParamName(L"abc", L"", L"c"), L""},
        {"param name, end begins inside start", H::ExtractParamName(L"abc", L"ab", L"bc"), L""},
        // The end was once searched from inside the start, so a start ending with the end's
        // character matched nothing.
        {"param name, start ends with the end",
         H::ExtractParamName(L"<meta name=\"generator\" content=\"Discuz! X3.4\">", L"content=\"", L"\""),
         L"Discuz! X3.4"},
        {"param name, nothing between", H::ExtractParamName(L"a()b", L"(", L")"), L""},
        {"mid word count cuts", H::MidWordCount(L"abcdefgh", 5, L".."), L"ab.."},
        {"mid word count keeps a short text", H::MidWordCount(L"abcde", 5, L".."), L"abcde"},
    });
}

// RemoveCRLF looks at the last two characters only and cuts at a break found there. "a\r\r\r"
// therefore keeps its first break, and in "ab\nc" the break before the last character takes the c
// away with it.
TEST(COXStringHelper, RemoveLineBreaks) {
    struct Row {
        const char* name;
        const char* text;
        const char* after;
    } rows[] = {
        {"CR LF", "ab\r\n", "ab"},
        {"one LF", "\n", ""},
        {"empty", "", ""},
        {"LF only", "abc\n", "abc"},
        {"third break stays", "a\r\r\r", "a\r"},
        {"the one before the last is examined alone", "ab\nc", "ab"},
        {"no break", "abc", "abc"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The text is changed in place, so a writable copy is needed instead of the literal.
        std::string narrow(row.text);
        H::RemoveCRLF(narrow.data());
        // Read through c_str() because the helper only writes a terminator into the buffer. The
        // std::string keeps its old size and would still count the characters behind the cut.
        EXPECT_STREQ(narrow.c_str(), row.after);
        std::string text(row.text), after(row.after);
        // Widening character by character is enough because the rows are plain ASCII.
        std::wstring wide(text.begin(), text.end());
        H::RemoveCRLF(wide.data());
        EXPECT_EQ(std::wstring(wide.c_str()), std::wstring(after.begin(), after.end()));
    }
    // The casts pick the overload, since a bare nullptr would fit both. There is no result to
    // check; the calls only have to return.
    H::RemoveCRLF(static_cast<char*>(nullptr));
    H::RemoveCRLF(static_cast<wchar_t*>(nullptr));

    EXPECT_EQ(H::IsWithCRLF("a\r"), 1);
    EXPECT_EQ(H::IsWithCRLF(L"a\n"), 1);
    EXPECT_EQ(H::IsWithCRLF(L"a\nb"), 0);
    EXPECT_EQ(H::IsWithCRLF(L""), 0);
    EXPECT_EQ(H::IsWithCRLF(static_cast<const wchar_t*>(nullptr)), 0);
    EXPECT_EQ(H::IsStartWithCRLF(L"\nx"), 1);
    EXPECT_EQ(H::IsStartWithCRLF(L"x\n"), 0);
    EXPECT_EQ(H::IsStartWithCRLF(nullptr), 0);
    EXPECT_EQ(H::IsWithSTR(L"file.TXT", L".TXT"), 1);
    EXPECT_EQ(H::IsWithSTR(L"file.TXT", L".txt"), 0);
    // The ending is longer than the text, so the lengths must be compared before stepping back
    // from the end.
    EXPECT_EQ(H::IsWithSTR(L"t", L"tt"), 0);
    EXPECT_EQ(H::IsWithSTR(nullptr, L""), 0);
}

TEST(COXStringHelper, CharacterTests) {
    // The two flags of IsDigit allow a leading sign and points. It tests characters, not numbers:
    // " -1.2.3 " passes with two points, and blanks alone pass without a digit, so a caller cannot
    // take 1 as proof that the text parses.
    struct Row {
        const char* name;
        int got;
        int want;
    } rows[] = {
        {"number string", H::IsNumberString(L"0123"), 1},
        {"number string with sign", H::IsNumberString(L"-1"), 0},
        {"empty is no number", H::IsNumberString(L""), 0},
        {"full-width digit is no number", H::IsNumberString(L"１"), 0},
        {"alpha string", H::IsAlphaString(L"AbZ"), 1},
        {"accented letter is not alpha", H::IsAlphaString(L"Ä"), 0},
        {"digit with sign and points", H::IsDigit(L" -1.2.3 ", 1, 1), 1},
        {"sign not allowed", H::IsDigit(L"-1", 0, 1), 0},
        {"sign only first", H::IsDigit(L"1-", 1, 1), 0},
        {"point not allowed", H::IsDigit(L"1.5", 1, 0), 0},
        {"blank text passes", H::IsDigit(L"   ", 0, 0), 1},
        {"valid string", H::IsValidString(L"abba", L"ab"), 1},
        {"invalid string", H::IsValidString(L"abc", L"ab"), 0},
        {"empty valid string", H::IsValidString(L"", L""), 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.got, row.want);
    }
    // MakeValidFileName removes the characters it refuses instead of replacing them, so different
    // names can become equal. The backslash stays, which keeps path separators.
    CheckRows({
        {"only A-Z lowered", H::MakeLower(L"ÄBc"), L"Äbc"},
        {"file name", H::MakeValidFileName(L"a/b:c*d?e\"f<g>h|i\\j"), L"abcdefghi\\j"},
        {"format string", H::FormatString(L"%s=%d", L"n", 5), L"n=5"},
        {"automation string", H::BSTR2CString(L"ab"), L"ab"},
        {"null automation string", H::BSTR2CString(nullptr), L""},
    });
}

TEST(COXStringHelper, CopiesStayInsideTheDestination) {
    // Every buffer is 8 characters; the copy may use the first `size` of them.
    struct Row {
        const char* name;
        // Wrapped in a function so that each row can call a different helper with its own size and
        // arguments.
        std::function<int(wchar_t*)> copy;
        const wchar_t* start;  // buffer text before the copy
        const wchar_t* want;
        // The copy and append helpers return 1 when everything fitted and 0 when it was cut;
        // stprintf returns the character count, or -1 when cut. The size includes the terminator,
        // so size 4 holds "abc". For an append it is the size of the whole buffer, not the room
        // left: "ab" plus "cdef" in 4 gives "abc".
        int result;
    } rows[] = {
        {"copy fits", [](wchar_t* b) { return H::tcscpy(b, 4, L"abc"); }, L"", L"abc", 1},
        {"copy is cut and terminated", [](wchar_t* b) { return H::tcscpy(b, 4, L"abcdef"); }, L"", L"abc", 0},
        {"null source copies empty text", [](wchar_t* b) { return H::tcscpy(b, 4, nullptr); }, L"xy", L"", 1},
        {"size 0 leaves the buffer", [](wchar_t* b) { return H::tcscpy(b, 0, L"abc"); }, L"xy", L"xy", 0},
        {"append fits", [](wchar_t* b) { return H::tcscat(b, 6, L"cd"); }, L"ab", L"abcd", 1},
        {"append is cut", [](wchar_t* b) { return H::tcscat(b, 4, L"cdef"); }, L"ab", L"abc", 0},
        {"append to an unterminated buffer",
         [](wchar_t* b) {
             // Leaves no terminator within the first 4 characters. The append has no end to start
             // from, so it must write a terminator at index 3 and report 0, giving "zzz".
             std::wmemset(b, L'z', 4);
             return H::tcscat(b, 4, L"q");
         },
         L"", L"zzz", 0},
        {"counted copy", [](wchar_t* b) { return H::tcsncpy(b, 8, L"abcdef", 2); }, L"", L"ab", 1},
        {"counted copy cut by size", [](wchar_t* b) { return H::tcsncpy(b, 3, L"abcdef", 5); }, L"", L"ab",
         0},
        {"counted append", [](wchar_t* b) { return H::tcsncat(b, 8, L"cdef", 2); }, L"ab", L"abcd", 1},
        {"formatting fits", [](wchar_t* b) { return H::stprintf(b, 8, L"%d-%s", 12, L"ab"); }, L"", L"12-ab",
         5},
        {"formatting is cut", [](wchar_t* b) { return H::stprintf(b, 4, L"%d", 123456); }, L"", L"123", -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // One character more than the 8 the helpers may use; the last one is a guard that must
        // still be '#' after the copy.
        wchar_t buffer[9];
        std::wmemset(buffer, L'#', 9);
        std::wcscpy(buffer, row.start);
        EXPECT_EQ(row.copy(buffer), row.result);
        buffer[7] = L'\0';  // only for reading back a buffer the copy left unterminated
        EXPECT_EQ(std::wstring(buffer), row.want);
        EXPECT_EQ(buffer[8], L'#');
    }

    char narrow[6];
    std::memset(narrow, '#', sizeof narrow);
    EXPECT_EQ(H::strcpy(narrow, 4, "abcdef"), 0);
    EXPECT_STREQ(narrow, "abc");
    // The first index past the given size of 4 must be untouched.
    EXPECT_EQ(narrow[4], '#');
    // The buffer still holds "abc", so reading "ab" proves that a terminator is written after the
    // counted characters, which the standard strncpy would not do here.
    EXPECT_EQ(H::strncpy(narrow, 6, "abcdef", 2), 1);
    EXPECT_STREQ(narrow, "ab");
    EXPECT_EQ(H::sprintf(narrow, 6, "%s%d", "x", 42), 3);
    EXPECT_STREQ(narrow, "x42");
}

TEST(COXStringHelper, MultiByteToWide) {
    // The literal is in two parts because a hex escape takes in all hex digits that follow; joined
    // up, "ab" would become part of \xC4.
    const char ansi[] =
        "\xD6\xD0\xCE\xC4"
        "ab";  // "中文ab" in GB18030
    wchar_t wide[8];
    std::wmemset(wide, L'#', 8);
    EXPECT_EQ(H::mbstowcs(wide, 8, ansi, 100), 4u);
    EXPECT_EQ(std::wstring(wide), L"中文ab");
    // The last argument counts characters, not bytes: 2 converts both Chinese characters, which
    // take four bytes.
    EXPECT_EQ(H::mbstowcs(wide, 8, ansi, 2), 2u);
    EXPECT_EQ(std::wstring(wide), L"中文");
    // Size 3 holds two characters and the terminator, and the returned count leaves the terminator
    // out.
    EXPECT_EQ(H::mbstowcs(wide, 3, ansi, 100), 2u);
    EXPECT_EQ(std::wstring(wide), L"中文");
    EXPECT_EQ(wide[3], L'b');  // beyond the given size: untouched
    // Without a destination the call only measures, so a caller has to add one for the terminator
    // when allocating.
    EXPECT_EQ(H::mbstowcs(nullptr, 0, ansi, 100), 4u);
    EXPECT_EQ(H::mbstowcs(wide, 8, nullptr, 100), 0u);
    EXPECT_EQ(std::wstring(wide), L"");
}

}  // namespace

// The second argument picks the database, with 3 standing for MySQL in these rows. There a
// backslash escapes the next character by default, so for a\'b doubling only the quote would let
// the backslash use up the first quote and the second would end the literal. The other databases
// tested take a backslash as plain text, and doubling it would change the value.
TEST(COXStringHelper, QuoteSQLString) {
    CheckRows({
        {"plain", H::QuoteSQLString(L"abc", 4), L"'abc'"},
        {"empty", H::QuoteSQLString(L"", 4), L"''"},
        {"quote doubled", H::QuoteSQLString(L"O'Neil", 4), L"'O''Neil'"},
        {"backslash kept off MySQL", H::QuoteSQLString(L"a\\'b", 1), L"'a\\''b'"},
        {"backslash doubled on MySQL", H::QuoteSQLString(L"a\\'b", 3), L"'a\\\\''b'"},
        {"Chinese", H::QuoteSQLString(L"中文'", 3), L"'中文'''"},
    });
}

// Dots may only stand between non-empty parts, and letters outside ASCII are allowed. Quoting
// marks are refused even as a matching pair, so names must be passed bare.
TEST(COXStringHelper, IsSQLName) {
    struct Row {
        const wchar_t* name;
        int want;
    } rows[] = {
        {L"SYSUSER", 1}, {L"dbo.T_1$", 1}, {L"表名", 1}, {L"a.b.c", 1}, {L"", 0},    {L"T 1", 0},
        {L"T;DROP", 0},  {L"T'", 0},       {L"[T]", 0},  {L"a..b", 0},  {L".a", 0},  {L"a.", 0},
        {L"T-1", 0},     {L"T\nDROP", 0},  {L"`T`", 0},  {L"T\"", 0},   {L"(T)", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(CString(row.name).ToUtf8());
        EXPECT_EQ(H::IsSQLName(row.name), row.want);
    }
}

// Semicolons, comment marks and parentheses count only outside the three kinds of quotes.
// Parentheses must be followed in order, not just counted: "A = 1) OR (1 = 1" has one of each, but
// the depth drops below zero at the first and would close a parenthesis put around the text by a
// caller.
TEST(COXStringHelper, IsOneSQLStatement) {
    struct Row {
        const wchar_t* text;
        int want;
    } rows[] = {
        {L"A = 1 AND (B = 'x' OR C IN (1, 2))", 1},
        {L"TITLE = 'a;b -- c /* d'", 1},
        {L"`a;b` = \"c--\"", 1},
        {L"", 1},
        {L"A = 1; DROP TABLE T", 0},
        {L"A = 1 -- rest", 0},
        {L"A = 1 /* x */", 0},
        {L"A = 'open", 0},
        {L"A = 1) OR (1 = 1", 0},
        {L"(A = 1", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(CString(row.text).ToUtf8());
        EXPECT_EQ(H::IsOneSQLStatement(row.text), row.want);
    }
}

// The key decides what is hidden, in either spelling and letter case used here, while the value of
// LOGONNAME must stay readable.
TEST(COXStringHelper, LogStringHidesPasswords) {
    COXObject bag;
    bag.SetAt(L"LOGONNAME", L"li");
    bag.SetAt(L"LOGONPSWD", L"0CC175B9C0F1B6A831C399E269772661");
    bag.SetAt(L"oldPassword", L"secret");
    CString shown = H::toLogString(&bag);
    EXPECT_NE(shown.Find(L"li"), -1);
    EXPECT_EQ(shown.Find(L"0CC175B9"), -1);
    EXPECT_EQ(shown.Find(L"secret"), -1);
    EXPECT_NE(shown.Find(L"******"), -1);
    // Masking applies to the returned text only; the object keeps its real value.
    EXPECT_EQ(bag.GetValue(L"LOGONPSWD"), CString(L"0CC175B9C0F1B6A831C399E269772661"));
    EXPECT_TRUE(H::toLogString(nullptr).IsEmpty());
}

// Once a statement names a secret column, its other quoted literals are masked too, as N='d'
// shows, while the bare number 3 stays. The end of a literal must be found past doubled quotes and
// escaped ones; stopping early at 'a' would leave the rest of the password in the log.
TEST(COXStringHelper, HideSQLSecrets) {
    CheckRows({
        {"no secret column", H::HideSQLSecrets(L"UPDATE T SET A='x' WHERE B='y'"),
         L"UPDATE T SET A='x' WHERE B='y'"},
        {"insert", H::HideSQLSecrets(L"INSERT INTO SYSUSER(USERID,LOGONPSWD) VALUES(3,'0CC175B9C0F1B6A8')"),
         L"INSERT INTO SYSUSER(USERID,LOGONPSWD) VALUES(3,'******')"},
        {"doubled quote and escape stay inside",
         H::HideSQLSecrets(L"UPDATE U SET password='a''b\\'c', N='d' WHERE ID=1"),
         L"UPDATE U SET password='******', N='******' WHERE ID=1"},
        {"unclosed literal hidden to the end", H::HideSQLSecrets(L"UPDATE U SET PSWD='abc"),
         L"UPDATE U SET PSWD='******'"},
    });
}

// Versions are compared part by part: numbers by value, so 10 is above 9, with leading zeros
// ignored and missing parts taken as 0. Parts with letters still have an order, such as 2b above
// 2a. The last row has parts of 21 and 20 digits, both too large for 64 bits; converting with
// saturation would make them equal, so the digits themselves must be compared.
TEST(COXStringHelper, CompareVersion) {
    struct Row {
        const wchar_t* left;
        const wchar_t* right;
        int want;
    } rows[] = {
        {L"1.10", L"1.9", 1},  {L"1.9", L"1.10", -1},
        {L"1.9.0", L"1.9", 0}, {L"2", L"1.99", 1},
        {L"1.0", L"1", 0},     {L"01.2", L"1.2", 0},
        {L"", L"0", 0},        {L"1.2b", L"1.2a", 1},
        {L"1.a", L"1.10", 1},  {L"123456789012345678901", L"99999999999999999999", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(CString(row.left).ToUtf8() + " vs " + CString(row.right).ToUtf8());
        EXPECT_EQ(H::CompareVersion(row.left, row.right), row.want);
    }
}
