/*
 * Checks the conversions between wide text, the ANSI code page, UTF-8 and UTF-16, both as free
 * functions and through the CString types. The code page is a shared setting, so the test that
 * changes it has to put GB18030 back for the others. Input that cannot be converted becomes U+FFFD
 * instead of failing. The long loops place unusual characters around the block sizes of the fast
 * paths, where a conversion by blocks is most likely to go wrong.
 */
#include "OrvoPlatform/core/CodePage.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <string_view>

#include "OrvoPlatform/core/String.h"

namespace {

TEST(CodePage, AnsiIsGb18030ByDefault) {
    EXPECT_EQ(GetAnsiCodePage(), "GB18030");
    EXPECT_EQ(WideToAnsi(L"\u4E2D"), "\xD6\xD0");
    EXPECT_EQ(AnsiToWide("\xD6\xD0"), L"\u4E2D");
}

// This overload replaces the contents of the buffer, whereas AppendWideAsUtf8, tested below, adds
// to them. A shorter result must not leave a tail of the longer one.
TEST(CodePage, AnsiIntoABufferReplacesWhatItHeld) {
    std::string out = "left over from before";
    WideToAnsi(L"\u4E2Dx", out);
    EXPECT_EQ(out, "\xD6\xD0x");
    WideToAnsi(L"ab", out);
    EXPECT_EQ(out, "ab");
    WideToAnsi(L"", out);
    EXPECT_EQ(out, "");
}

TEST(CodePage, CharacterOutsideGbkSurvivesRoundTrip) {
    std::wstring text = L"a\U00020000b";
    std::string bytes = WideToAnsi(text);
    // One byte for each letter and four for U+20000, which has no two-byte code.
    EXPECT_EQ(bytes.size(), 6u);  // four bytes for U+20000
    EXPECT_EQ(AnsiToWide(bytes), text);
}

TEST(CodePage, InvalidBytesBecomeReplacementCharacters) {
    // 0x81 starts a multi-byte character, but the input ends there. The checks ask for a
    // replacement character without fixing how many there are.
    std::wstring text = AnsiToWide(std::string("ok\x81", 3));
    EXPECT_EQ(text.substr(0, 2), L"ok");
    EXPECT_NE(text.find(L'\uFFFD'), std::wstring::npos);
    // Finding no other character means that the result holds nothing but replacements.
    EXPECT_EQ(AnsiToWide(std::string("\xFF\xFF\xFF", 3)).find_first_not_of(L'\uFFFD'), std::wstring::npos);
}

TEST(CodePage, CStringConstructionGoesThroughTheConverter) {
    EXPECT_EQ(CString::FromAnsi("\xD6\xD0\xCE\xC4"), L"中文");
    EXPECT_EQ(CString(L"中文").ToAnsi(), "\xD6\xD0\xCE\xC4");
    CStringA withZero("a\0b", 3);
    // The explicit length keeps the zero byte inside the string; it does not end the text.
    EXPECT_EQ(withZero.GetLength(), 3);
}

// A refused name must leave the current code page in force. The setting outlives the test, so it
// is changed back at the end.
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
    std::u16string units = WideToUtf16(L"\U0001F600");
    ASSERT_EQ(units.size(), 2u);
    // U+1F600 minus 0x10000 is 0xF600. Its upper ten bits, 0x3D, give D83D and its lower ten bits,
    // 0x200, give DE00.
    EXPECT_EQ(units[0], 0xD83D);
    EXPECT_EQ(units[1], 0xDE00);
    EXPECT_EQ(Utf16ToWide(units), L"\U0001F600");
    // Half of a surrogate pair has no character of its own and is replaced.
    EXPECT_EQ(Utf16ToWide(std::u16string(1, static_cast<char16_t>(0xD800))), L"\uFFFD");
}

TEST(CodePage, WideToUtf8AcrossAsciiRuns) {
    // ASCII runs shorter, as long as and longer than the eight read at once, with every kind of
    // character before, inside and after them, appended after text already in the buffer.
    const std::wstring others[] = {L"\u00E9",
                                   L"\u4E2D",
                                   L"\U0001F600",
                                   std::wstring(1, static_cast<wchar_t>(0xD800)),
                                   std::wstring(1, static_cast<wchar_t>(0x110000)),
                                   L"\uFFFF",
                                   L"\u0080",
                                   std::wstring(1, static_cast<wchar_t>(-1))};
    // Matches others index by index. The lone surrogate and the two values outside the Unicode
    // range have the same entry, EF BF BD, the UTF-8 form of U+FFFD.
    const std::string encoded[] = {"\xC3\xA9",     "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "\xEF\xBF\xBD",
                                   "\xEF\xBF\xBD", "\xEF\xBF\xBF", "\xC2\x80",         "\xEF\xBF\xBD"};
    for (size_t run : {0u, 1u, 7u, 8u, 9u, 16u, 17u}) {
        for (size_t k = 0; k < std::size(others); ++k) {
            std::wstring ascii(run, L'x');
            // Letters that differ from their neighbours reveal swapped or repeated characters,
            // which a run of one letter would hide.
            for (size_t i = 0; i < run; ++i)
                ascii[i] = static_cast<wchar_t>(L'a' + i % 26);
            std::string asciiUtf8(ascii.begin(), ascii.end());
            // The character appears once between runs and then twice in a row, so the converter
            // must also cope with an empty ASCII run after a character.
            std::wstring text = ascii + others[k] + ascii + others[k] + others[k] + ascii;
            std::string expected =
                "head" + asciiUtf8 + encoded[k] + asciiUtf8 + encoded[k] + encoded[k] + asciiUtf8;
            std::string out = "head";
            AppendWideAsUtf8(out, text);
            EXPECT_EQ(out, expected) << "run " << run << ", character " << k;
        }
    }
}

TEST(CodePage, WideToUtf8AcrossRunsOfThreeByteCharacters) {
    // Runs of three-byte characters, taken four at a time, with one character of another length
    // (or a three-byte edge) at each place of the run, between ASCII runs.
    struct Character {
        wchar_t c;
        const char* utf8;
    };
    const Character common = {L'\u4E2D', "\xE4\xB8\xAD"};
    // The values sit on the borders between lengths: U+07FF is the last with two bytes, U+0800 the
    // first with three, U+FFFF the last with three and U+10000 the first with four. The surrogates
    // lie inside the three-byte range but must be replaced.
    const Character odd[] = {{L'a', "a"},
                             {L'\u07FF', "\xDF\xBF"},
                             {L'\u0800', "\xE0\xA0\x80"},
                             {static_cast<wchar_t>(0xD800), "\xEF\xBF\xBD"},
                             {static_cast<wchar_t>(0xDFFF), "\xEF\xBF\xBD"},
                             {L'\uE000', "\xEE\x80\x80"},
                             {L'\uFFFF', "\xEF\xBF\xBF"},
                             {L'\U00010000', "\xF0\x90\x80\x80"}};
    // Lengths 1 to 9 cover an incomplete group of four, one and two full groups, and a remainder
    // after each.
    for (size_t length = 1; length <= 9; ++length) {
        for (const Character& other : odd) {
            // The upper bound is included on purpose: with at equal to length no place matches,
            // which tests the run without an odd character.
            for (size_t at = 0; at <= length; ++at) {
                std::wstring text = L"abcdefgh";
                std::string expected = "abcdefgh";
                for (size_t i = 0; i < length; ++i) {
                    const Character& each = i == at ? other : common;
                    text += each.c;
                    expected += each.utf8;
                }
                text += L"tail";
                expected += "tail";
                std::string out;
                AppendWideAsUtf8(out, text);
                EXPECT_EQ(out, expected) << "run " << length << ", U+" << std::hex
                                         << static_cast<unsigned>(other.c) << " at " << std::dec << at;
            }
        }
    }
}

TEST(CodePage, Utf8ToWideAcrossAsciiRuns) {
    // ASCII runs shorter, as long as and longer than the sixteen and eight bytes read at once,
    // with well- and ill-formed sequences before, inside and after them.
    struct Sequence {
        const char* bytes;
        const wchar_t* text;
    };
    // The cut sequence E4 B8 gives one replacement, not two, because both bytes were a valid
    // beginning. In the doubled place it is cut by the next E4 instead of by ASCII.
    const Sequence others[] = {
        {"\xC3\xA9", L"\u00E9"}, {"\xE4\xB8\xAD", L"\u4E2D"}, {"\xF0\x9F\x98\x80", L"\U0001F600"},
        {"\xE4\xB8", L"\uFFFD"}, {"\x80", L"\uFFFD"},         {"\xFF", L"\uFFFD"}};
    for (size_t run : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 24u, 32u, 33u}) {
        for (const Sequence& other : others) {
            std::string ascii(run, 'x');
            for (size_t i = 0; i < run; ++i)
                ascii[i] = static_cast<char>('a' + i % 26);
            const std::wstring wide(ascii.begin(), ascii.end());
            const std::string bytes = ascii + other.bytes + ascii + other.bytes + other.bytes + ascii;
            const std::wstring expected = wide + other.text + wide + other.text + other.text + wide;
            EXPECT_EQ(Utf8ToWide(bytes), expected) << "run " << run << ", bytes " << other.bytes;
        }
    }
}

TEST(CodePage, IllFormedUtf8GivesOneReplacementPerMaximalSubpart) {
    using namespace std::string_view_literals;
    // Bytes that form a valid beginning are replaced together, others one by one. In the
    // standard's example F1 80 80, E1 80 and C2 give three replacements before "b". E0 80 AF gives
    // three as well, because 80 may not follow E0. The literals carry their length, so a zero byte
    // does not cut a row short.
    struct Row {
        const char* name;
        std::string_view bytes;
        std::wstring_view text;
        // Tells replaced input from input that really contained U+FFFD, which the converted text
        // alone cannot show.
        bool wellFormed = false;
    };
    const Row rows[] = {
        {"edges of the well-formed ranges", "\xC2\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF\xF4\x8F\xBF\xBF"sv,
         L"\u0080\uD7FF\uE000\uFFFF\U0010FFFF"sv, true},
        {"zero byte kept", "a\0b"sv, L"a\0b"sv, true},
        {"the standard's own example", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64"sv,
         L"a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd"sv},
        {"cut at the end", "x\xE4\xB8"sv, L"x\uFFFD"sv},
        {"cut by ASCII", "\xC3(x"sv, L"\uFFFD(x"sv},
        {"cut by a new lead", "\xF0\x9F\x98\xC3\xA9"sv, L"\uFFFD\u00E9"sv},
        {"overlong two bytes", "\xC0\xAF"sv, L"\uFFFD\uFFFD"sv},
        {"overlong three bytes", "\xE0\x80\xAF"sv, L"\uFFFD\uFFFD\uFFFD"sv},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF"sv, L"\uFFFD\uFFFD\uFFFD\uFFFD"sv},
        {"encoded surrogate", "\xED\xA0\x80"sv, L"\uFFFD\uFFFD\uFFFD"sv},
        {"above U+10FFFF", "\xF4\x90\x80\x80"sv, L"\uFFFD\uFFFD\uFFFD\uFFFD"sv},
        {"lead bytes that never lead", "\xF5\x80\xFE\xFF"sv, L"\uFFFD\uFFFD\uFFFD\uFFFD"sv},
        {"lone continuation bytes",
         "a\x80\xBF"
         "b"sv,
         L"a\uFFFD\uFFFDb"sv},
        {"GBK bytes are not read as ANSI", "\xD6\xD0"sv, L"\uFFFD\uFFFD"sv},
        {"U+FFFD itself is well-formed", "a\xEF\xBF\xBD"sv, L"a\uFFFD"sv, true},
        {"ill-formed after a long ASCII run", "abcdefghijklmnopqrstuvwx\xC3"sv,
         L"abcdefghijklmnopqrstuvwx\uFFFD"sv},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Utf8ToWide(row.bytes), row.text);
        EXPECT_EQ(CString::FromUtf8(row.bytes).view(), row.text);
        // Starts with the opposite of the expected value, so the check fails if the converter does
        // not set the flag.
        bool wellFormed = !row.wellFormed;
        EXPECT_EQ(Utf8ToWide(row.bytes, &wellFormed), row.text);
        EXPECT_EQ(wellFormed, row.wellFormed);
    }
}

TEST(CodePage, Utf8RoundTripsThroughCString) {
    const std::string_view utf8 =
        "\xE4\xB8\xAD\xE6\x96\x87 "                         // 中文
        "caf\xC3\xA9 na\xC3\xAFve \xC3\x85ngstr\xC3\xB6m "  // accented
        "\xF0\x9F\x98\x80\xF0\x9F\x8C\x8D";                 // two emoji
    const CString text = CString::FromUtf8(utf8);
    EXPECT_EQ(text, L"中文 café naïve Ångström \U0001F600\U0001F30D");
    EXPECT_EQ(text.ToUtf8().view(), utf8);
    // What is no Unicode scalar cannot be written as UTF-8.
    const wchar_t notScalars[] = {L'a', static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0x110000), 0};
    EXPECT_EQ(CString(notScalars).ToUtf8(), "a\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
