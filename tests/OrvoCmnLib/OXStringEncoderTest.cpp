/*
 * Checks the encoder between bytes in a named code page and wide text, mostly by running tables of
 * name, input and expected output through its static functions. Each row is traced by name, so a
 * failure tells which input broke. Calls that name no charset use the process's ANSI code page,
 * which these tests expect to be GB18030 (54936); one test changes that shared setting and puts it
 * back. UTF-8 has tests of its own, since its decoder accepts forms a strict one refuses. The last
 * tests cover simplified and traditional Chinese, and Big5 bytes carried in text read as ANSI.
 */
#include "OrvoCmnDll/foundation/OXStringEncoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OrvoPlatform/core/CodePage.h"
#include "OrvoPlatform/core/ScopeGuard.h"

namespace {

using E = COXStringEncoder;

// The length comes from the std::string, so zero bytes inside the text must survive; the UTF-16
// row "A\0B\0" reads back as "AB" only if all four bytes arrive.
CStringA Bytes(const std::string& bytes) {
    return CStringA(bytes);
}

// An empty or unknown name gives the ANSI code page. "gbk" counts as unknown here and gives 54936,
// while "gb2312" is known and gives 936. Case matters for one name: "EUC-JP" exactly as written
// gives 20932, but "euc-jp" and "Euc-Jp" give 51932.
TEST(COXStringEncoder, CharsetNamesGiveCodePages) {
    struct Row {
        const wchar_t* name;
        UINT codePage;
    } rows[] = {
        {L"", 54936},           {L"gbk", 54936},         {L"gb-2312", 54936},     {L"no-such-charset", 54936},
        {L"utf-8", 65001},      {L"UTF-8", 65001},       {L"Utf-8", 65001},       {L"IBM037", 37},
        {L"EUC-JP", 20932},     {L"euc-jp", 51932},      {L"Euc-Jp", 51932},      {L"iso-2022-jp", 50222},
        {L"iso-8859-1", 28591}, {L"windows-1252", 1252}, {L"WINDOWS-1252", 1252}, {L"gb2312", 936},
        {L"big5", 950},         {L"GB18030", 54936},     {L"x-iscii-pa", 57011},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "name \"" << CString(row.name).ToUtf8().GetString() << "\"");
        EXPECT_EQ(E::CharsetToCodePage(row.name), row.codePage);
    }
}

// Tries every number below 70000, a range that takes in 65001 for UTF-8, so a code page newly
// added to the mapping within it is checked without a change here.
TEST(COXStringEncoder, EveryMappedCodePageHasAnIcuConverter) {
    int mapped = 0;
    for (UINT codePage = 1; codePage < 70000; ++codePage) {
        if (const char* converter = E::CodePageToConverterName(codePage)) {
            SCOPED_TRACE(converter);
            EXPECT_TRUE(IsKnownCharset(converter));
            // Only emptiness can be tested for all converters alike: a single-byte one makes two
            // characters of these two bytes, a UTF-16 one makes a single character.
            EXPECT_FALSE(CharsetToWide("AB", converter).empty());
            ++mapped;
        }
    }
    // Without this the loop would pass even if no code page had a converter name.
    EXPECT_GT(mapped, 0);
    // Code pages ICU lacks convert to nothing.
    for (const wchar_t* name : {L"Johab", L"x-mac-japanese", L"x-IA5", L"x-Europa", L"_autodetect"}) {
        SCOPED_TRACE(CString(name).ToUtf8().GetString());
        // These names must be known to the encoder: an unknown one would fall back to the ANSI
        // code page, and "abc" would then convert instead of giving nothing.
        EXPECT_EQ(E::CodePageToConverterName(E::CharsetToCodePage(name)), nullptr);
        EXPECT_EQ(E::mbcsToUnicode(Bytes("abc"), name).str(), L"");
        EXPECT_EQ(E::unicodeToMbcs(L"abc", name).str(), "");
    }
}

// Each row is run in both directions and through both pairs of functions, so its text and bytes
// must correspond exactly. U+20000 tells the code pages apart: it takes four bytes in GB18030,
// which shows that "gbk" really went to ANSI.
TEST(COXStringEncoder, ConvertsBytesInNamedCodePages) {
    struct Row {
        const char* name;
        const wchar_t* charset;
        std::wstring text;
        // A literal is split where a hex digit follows an escape, since "\x805" would be read as
        // one escape. Bytes holding zeros need an explicit length, or the string would end at the
        // first zero.
        std::string bytes;
    } rows[] = {
        {"ANSI: GBK character", L"", L"\u4E2D", "\xD6\xD0"},
        {"ANSI: character outside GBK", L"", L"\U00020000", "\x95\x32\x82\x36"},
        {"name falling back to ANSI", L"gbk", L"\U00020000", "\x95\x32\x82\x36"},
        {"GBK by number 936", L"gb2312", L"\u4E2D\u6587", "\xD6\xD0\xCE\xC4"},
        {"Big5", L"big5", L"\u4E2D\u6587", "\xA4\xA4\xA4\xE5"},
        {"Latin-1", L"iso-8859-1", L"caf\u00E9", "caf\xE9"},
        {"Windows-1252 euro sign", L"windows-1252", L"\u20AC5",
         "\x80"
         "5"},
        {"UTF-8", L"utf-8", L"\u00E9\U0001F600", "\xC3\xA9\xF0\x9F\x98\x80"},
        {"UTF-16 keeps its zero bytes", L"utf-16", L"AB", std::string("A\0B\0", 4)},
        {"KOI8-R", L"koi8-r", L"\u0416", "\xF6"},
        {"EUC-KR", L"euc-kr", L"\uAC00", "\xB0\xA1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(E::unicodeToMbcs(row.text.c_str(), row.charset).str(), row.bytes);
        EXPECT_EQ(E::mbcsToUnicode(Bytes(row.bytes), row.charset).str(), row.text);
        EXPECT_EQ(E::CStringToMbcs(row.text.c_str(), row.charset).str(), row.bytes);
        EXPECT_EQ(E::mbcsToCString(Bytes(row.bytes), row.charset).str(), row.text);
    }
}

// A zero ends the text in the ANSI and UTF-8 conversions, whatever follows it; the UTF-16 row
// above is different, as zeros are half of its ASCII characters. Empty input gives empty output.
TEST(COXStringEncoder, ConversionsStopAtTheFirstZero) {
    EXPECT_EQ(E::mbcsToUnicode(Bytes(std::string("A\0B", 3))).str(), L"A");
    EXPECT_EQ(E::unicodeToMbcs(CString(std::wstring(L"A\0B", 3))).str(), "A");
    EXPECT_EQ(E::mbcsToUnicode(Bytes(std::string("\0A", 2)), L"utf-8").str(), L"");
    EXPECT_EQ(E::mbcsToUnicode(CStringA()).str(), L"");
    EXPECT_EQ(E::unicodeToMbcs(CString(), L"big5").str(), "");
}

TEST(COXStringEncoder, AnsiCodePageFollowsTheProcessSetting) {
    std::string previous = GetAnsiCodePage();
    ASSERT_TRUE(SetAnsiCodePage("windows-1252"));
    // The setting belongs to the whole process, and other tests expect 54936 from the same names.
    // The guard is made only after the change succeeded, and the saved name is declared before it,
    // so it is still alive when the guard runs.
    ScopeGuard restore([&] { SetAnsiCodePage(previous.c_str()); });
    EXPECT_EQ(E::CharsetToCodePage(L""), 1252u);
    EXPECT_EQ(E::CharsetToCodePage(L"gbk"), 1252u);
    EXPECT_EQ(E::unicodeToMbcs(L"\u20AC").str(), "\x80");
    EXPECT_EQ(E::mbcsToUnicode(Bytes("\xE9")).str(), L"\u00E9");
}

// The decoder is lenient in set ways. A three-byte form cut short counts its lost bits as zero: E4
// B8 gives 0x4000 + 0xE00 = U+4E00. A two-byte lead takes the low six bits of any next byte: C3 41
// gives 0xC0 + 1 = U+00C1. Bad four-byte forms give one U+FFFD for each byte. ED A0 BD and ED B8
// 80 decode to D83D and DE00, which join as U+1F600.
TEST(COXStringEncoder, Utf8DecoderFollowsItsOwnRules) {
    struct Row {
        const char* name;
        std::string bytes;
        std::wstring text;
    } rows[] = {
        {"three bytes", "\xE4\xB8\xAD", L"\u4E2D"},
        {"two bytes", "\xC3\xA9", L"\u00E9"},
        {"three-byte sequence cut after two bytes", "A\xE4\xB8", L"A\u4E00"},
        {"three-byte lead alone", "\xE4", L"\u4000"},
        {"decoded zero ends the text",
         "\xC0\x80"
         "A",
         L""},
        {"zero byte ends the bytes", std::string("A\0B", 3), L"A"},
        {"four bytes give one character", "\xF0\x9F\x98\x80", L"\U0001F600"},
        {"four-byte lead not followed by three continuations",
         "\xF0\x9F\x98"
         "A",
         L"\uFFFD\uFFFD\uFFFDA"},
        {"four-byte sequence cut by the end", "\xF0\x9F\x98", L"\uFFFD\uFFFD\uFFFD"},
        {"four bytes beyond U+10FFFF", "\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"stray continuation byte",
         "\x80"
         "A",
         L"\uFFFD"
         L"A"},
        {"five-byte lead",
         "\xF8"
         "AB",
         L"\uFFFDAB"},
        {"two-byte lead as the last byte", "A\xC3", L"A\uFFFD"},
        {"two-byte lead takes any next byte",
         "\xC3"
         "A",
         L"\u00C1"},
        {"surrogate halves in three-byte form join", "\xED\xA0\xBD\xED\xB8\x80", L"\U0001F600"},
        {"long ASCII runs around other forms",
         "0123456789abcdefg\xE4\xB8\xAD"
         "0123456789abcdefgh\xC3",
         L"0123456789abcdefg\u4E2D0123456789abcdefgh\uFFFD"},
        // Texts longer than the decoder's buffer, with the pair's halves on either side of it.
        {"surrogate halves join after 4,095 characters", std::string(4095, 'a') + "\xED\xA0\xBD\xED\xB8\x80",
         std::wstring(4095, L'a') + L"\U0001F600"},
        {"surrogate halves join after 4,096 characters", std::string(4096, 'a') + "\xED\xA0\xBD\xED\xB8\x80",
         std::wstring(4096, L'a') + L"\U0001F600"},
        {"decoded zero far into a long text", std::string(9000, 'b') + "\xC3\xA9\xC0\x80" + "A",
         std::wstring(9000, L'b') + L"\u00E9"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(E::utf8ToUnicode(Bytes(row.bytes)).str(), row.text);
        // The taking form consumes its argument, so it gets a string of its own. It must give the
        // same text as the copying form and leave this string empty.
        CStringA handed = Bytes(row.bytes);
        EXPECT_EQ(E::utf8ToUnicodeTaken(std::move(handed)).str(), row.text);
        EXPECT_TRUE(handed.IsEmpty());
    }
}

// The decoder writes a block at a time: forms cut by a block's end, and a page large enough that
// the bytes handed over are given back as they are read.
TEST(COXStringEncoder, Utf8DecoderBlocks) {
    // Row lengths are built from the decoder's own constant, so they still meet the boundary if it
    // changes. Counted in bytes, block - 3 letters put the pair's first half in the last three
    // bytes of the block and its second half at the start of the next.
    const size_t block = E::kUtf8DecodeBlock;
    const std::string pair = "\xED\xA0\xBD\xED\xB8\x80";  // U+1F600 as two three-byte forms
    struct Row {
        const char* name;
        std::string bytes;
        std::wstring text;
    };
    const std::vector<Row> rows = {
        {"three-byte form across a block's end", std::string(block - 1, 'a') + "\xE4\xB8\xAD" + "z",
         std::wstring(block - 1, L'a') + L"\u4E2Dz"},
        {"four-byte form across a block's end", std::string(block - 2, 'a') + "\xF0\x9F\x98\x80" + "z",
         std::wstring(block - 2, L'a') + L"\U0001F600z"},
        {"surrogate halves on either side of a block's end", std::string(block - 3, 'a') + pair,
         std::wstring(block - 3, L'a') + L"\U0001F600"},
        {"blocks of three-byte forms only",
         [] {
             std::string bytes;
             // 210,000 bytes give 70,000 characters, so input and output positions drift far
             // apart.
             for (int k = 0; k < 70000; ++k)
                 bytes += "\xE4\xB8\xAD";
             return bytes;
         }(),
         std::wstring(70000, L'\u4E2D')},
        {"a large page, cut by a lead at its end",
         [] {
             std::string bytes;
             // Each line is 24 bytes and 18 characters, so the page comes to 7,200,000 bytes and
             // mixes forms of one to four bytes.
             for (int k = 0; k < 300000; ++k)
                 bytes += "Line of text \xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80.\n";
             // A two-byte lead with nothing after it must still give one U+FFFD at the very end.
             return bytes + "\xC3";
         }(),
         [] {
             std::wstring text;
             for (int k = 0; k < 300000; ++k)
                 text += L"Line of text \u00E9\u4E2D\U0001F600.\n";
             return text + L"\uFFFD";
         }()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(E::utf8ToUnicode(Bytes(row.bytes)).str(), row.text);
        CStringA handed = Bytes(row.bytes);
        EXPECT_EQ(E::utf8ToUnicodeTaken(std::move(handed)).str(), row.text);
        EXPECT_TRUE(handed.IsEmpty());
    }
}

// U+07FF and U+0800 stand on either side of the step from two bytes to three. A zero is skipped
// and encoding goes on, so "A\0B" gives "AB", where the code page conversions would stop at "A".
TEST(COXStringEncoder, Utf8Encoder) {
    struct Row {
        const char* name;
        std::wstring text;
        std::string bytes;
    } rows[] = {
        {"euro sign", L"\u20AC", "\xE2\x82\xAC"},
        {"largest two-byte", L"\u07FF", "\xDF\xBF"},
        {"smallest three-byte", L"\u0800", "\xE0\xA0\x80"},
        {"above U+FFFF: four bytes", L"\U0001F600", "\xF0\x9F\x98\x80"},
        {"NUL gives no byte", std::wstring(L"A\0B", 3), "AB"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(E::unicodeToUtf8(row.text).str(), row.bytes);
        EXPECT_EQ(E::CStringToUTF8(row.text).str(), row.bytes);
    }
    EXPECT_EQ(E::wcharToUtf8(L'\u00E9').str(), "\xC3\xA9");
    // Needs a wchar_t wider than 16 bits, as do the one-character results above U+FFFF. A value
    // past U+10FFFF is written as U+FFFD, and zero as nothing.
    EXPECT_EQ(E::wcharToUtf8(static_cast<wchar_t>(0x1F600)).str(), "\xF0\x9F\x98\x80");
    EXPECT_EQ(E::wcharToUtf8(static_cast<wchar_t>(0x110000)).str(), "\xEF\xBF\xBD");
    EXPECT_EQ(E::wcharToUtf8(L'\0').str(), "");
}

TEST(COXStringEncoder, Utf8Tests) {
    struct Row {
        const char* name;
        std::string bytes;
        // 1 only for well-formed UTF-8 that is not empty; plain ASCII counts, while overlong
        // forms, surrogates and values past U+10FFFF do not.
        int strict;
        // 1 when the bytes follow the pattern of leads and continuations with at least one such
        // form, so plain ASCII gives 0 but an overlong or five-byte form gives 1. D6 D0 fails both
        // tests: D6 leads two bytes, but D0 is no continuation.
        int stream;
    } rows[] = {
        {"empty", "", 0, 0},
        {"ASCII", "abc", 1, 0},
        {"two bytes", "\xC3\xA9", 1, 1},
        {"lead alone", "\xC3", 0, 0},
        {"stray continuation",
         "\x80"
         "A",
         0, 0},
        {"three bytes after ASCII", "A\xE4\xB8\xAD", 1, 1},
        {"overlong NUL", "\xC0\x80", 0, 1},
        {"surrogate", "\xED\xA0\x80", 0, 1},
        {"four bytes", "\xF0\x9F\x98\x80", 1, 1},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", 0, 1},
        {"five-byte pattern", "\xF8\x88\x80\x80\x80", 0, 1},
        {"GBK bytes", "\xD6\xD0", 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(E::IsUTF8Encode(Bytes(row.bytes)), row.strict);
        EXPECT_EQ(E::IsUTF8Stream(Bytes(row.bytes)), row.stream);
    }
}

TEST(COXStringEncoder, Utf8ToCStringFallsBackToAnsiOnlyWhenAsked) {
    EXPECT_EQ(E::UTF8ToCString(Bytes("\xD6\xD0"), 1).str(), L"\u4E2D");
    // With 0 the bytes go through the lenient decoder although they are not UTF-8: D6 D0 gives
    // 0x580 + 0x10 = U+0590. With 1 the same bytes are read as ANSI.
    EXPECT_EQ(E::UTF8ToCString(Bytes("\xD6\xD0"), 0).str(), L"\u0590");
    EXPECT_EQ(E::UTF8ToCString(Bytes("\xE4\xB8\xAD"), 1).str(), L"\u4E2D");
    EXPECT_EQ(E::mbcsToUtf8(Bytes("\xD6\xD0")).str(), "\xE4\xB8\xAD");
    EXPECT_EQ(E::utf8ToMbcs(Bytes("\xE4\xB8\xAD")).str(), "\xD6\xD0");
    EXPECT_EQ(E::CStringToUnicode(L"x\u4E2D").str(), L"x\u4E2D");
    EXPECT_EQ(E::UnicodeToCString(L"x\u4E2D").str(), L"x\u4E2D");
}

// Both functions take and give wide text, not bytes: GBKToGB turns traditional characters into
// simplified ones and GBToGBK does the reverse. Text with nothing to convert comes back unchanged.
TEST(COXStringEncoder, SimplifiedAndTraditionalChinese) {
    EXPECT_EQ(E::GBKToGB(L"\u4E2D\u570B \u8EDF\u9AD4").str(), L"\u4E2D\u56FD \u8F6F\u4F53");
    EXPECT_EQ(E::GBToGBK(L"\u4E2D\u56FD").str(), L"\u4E2D\u570B");
    EXPECT_EQ(E::GBKToGB(L"abc").str(), L"abc");
    EXPECT_EQ(E::GBKToGB(L"").str(), L"");
}

TEST(COXStringEncoder, Big5BytesMisreadAsAnsiComeBack) {
    // "中國軟體" in Big5, read by mistake in the ANSI code page.
    const std::string big5 = "\xA4\xA4\xB0\xEA\xB3\x6E\xC5\xE9";
    CString misread(AnsiToWide(big5));
    // If the misreading happened to give the right text, a BIG5ToGBK that did nothing would pass
    // the next check.
    ASSERT_NE(misread.str(), L"\u4E2D\u570B\u8EDF\u9AD4");
    EXPECT_EQ(E::BIG5ToGBK(misread).str(), L"\u4E2D\u570B\u8EDF\u9AD4");
    // The result is again misread text: only when written out in the ANSI code page does it become
    // the Big5 bytes. This holds while the ANSI code page is the same in both steps.
    EXPECT_EQ(E::CStringToMbcs(E::GBKTOBIG5(L"\u4E2D\u570B\u8EDF\u9AD4")).str(), big5);
    EXPECT_EQ(E::Big5ToGB(misread).str(), L"\u4E2D\u56FD\u8F6F\u4F53");
    // Simplified text is made traditional first, so U+56FD comes out as B0 EA, the Big5 bytes of
    // U+570B.
    EXPECT_EQ(E::CStringToMbcs(E::GBToBig5(L"\u4E2D\u56FD")).str(), "\xA4\xA4\xB0\xEA");
    // ANSI bytes that are no Big5 leave the text as it is.
    EXPECT_EQ(E::GBToBig5(L"\U00020000").str(), L"\U00020000");
    EXPECT_EQ(E::BIG5ToGBK(L"").str(), L"");
}

}  // namespace
