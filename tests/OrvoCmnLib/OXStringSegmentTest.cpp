/*
 * Checks how COXStringSegment cuts a text into pieces at punctuation, word bounds, blanks, line
 * ends or given separators, and how it classes ASCII characters. The cutting tests are tables of
 * rows that go through one helper, which passes the text to the operation under test and compares
 * both the return value and the pieces left in the segment. One segment serves a whole table, so
 * an operation that failed to empty it would carry pieces into its own result.
 */
#include "OrvoCmnDll/markup/OXStringSegment.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <vector>

namespace {

using Pieces = std::vector<CString>;

// The return value and the pieces are expected separately because they vary independently: an
// empty text leaves no pieces either way, yet returns 0 from the phrase and word cuts and 1 from
// the blank and line cuts.
struct Row {
    const char* name;
    const wchar_t* text;
    int result;
    Pieces pieces;
};

// Runs op on each row's text; the list is filled with a leftover piece first, to show it is emptied.
template <class Op>
void RunTable(const std::vector<Row>& rows, Op op) {
    COXStringSegment segment;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        segment.Add(L"leftover");
        EXPECT_EQ(op(segment, row.text), row.result);
        EXPECT_EQ(Pieces(segment.begin(), segment.end()), row.pieces);
    }
}

// A phrase keeps the mark that ends it, and the blank after the mark opens the next piece. Line
// ends vanish without ending a phrase, so "a\r\nb\rc;d" becomes "abc;" and "d".
TEST(StringSegment, Phrases) {
    RunTable(
        {
            {"comma and full stop", L"Hello, world.", 1, {L"Hello,", L" world."}},
            {"Chinese punctuation", L"今天天气很好，我们去公园。", 1, {L"今天天气很好，", L"我们去公园。"}},
            {"line breaks dropped", L"a\r\nb\rc;d", 1, {L"abc;", L"d"}},
            {"numbers and underscores stay", L"3.5-kg_x! y", 1, {L"3.5-kg_x!", L" y"}},
            {"punctuation in a row", L"a,,b", 1, {L"a,", L",", L"b"}},
            {"no punctuation", L"no stop here", 1, {L"no stop here"}},
            {"empty text", L"", 0, {}},
            {"null text", nullptr, 0, {}},
        },
        [](COXStringSegment& s, const wchar_t* text) { return s.SegmentIntoPhrases(text); });
}

// A change between letters and digits ends a word, while Chinese, Korean and kana characters stand
// alone: "3.5kg中文" gives 3.5, kg, 中, 文. A number takes in full stops and hyphens, even a closing
// one, hence "2020-01-02.".
TEST(StringSegment, Words) {
    RunTable(
        {
            {"letters, numbers and Chinese",
             L"abc123 3.5kg中文",
             1,
             {L"abc", L"123", L"3.5", L"kg", L"中", L"文"}},
            {"hyphenated date is one number", L"on 2020-01-02.", 1, {L"on", L"2020-01-02."}},
            {"punctuation separates", L"hello, world! foo_bar", 1, {L"hello", L"world", L"foo_bar"}},
            {"letters beyond ASCII", L"Ünïcödé straße", 1, {L"Ünïcödé", L"straße"}},
            {"Korean and Japanese", L"한국 テスト", 1, {L"한", L"국", L"テ", L"ス", L"ト"}},
            {"other digits", L"x١٢٣", 1, {L"x", L"١٢٣"}},
            {"ideographic space separates", L"a\u3000b\tc\r\nd", 1, {L"a", L"b", L"c", L"d"}},
            {"Chinese punctuation separates", L"好，是", 1, {L"好", L"是"}},
            {"empty text", L"", 0, {}},
        },
        [](COXStringSegment& s, const wchar_t* text) { return s.SegmentIntoWords(text); });
}

// Runs of blanks count as one separator, and blanks at either end make no empty piece.
TEST(StringSegment, Spaces) {
    RunTable(
        {
            {"blanks in a row", L"  a  b   c ", 1, {L"a", L"b", L"c"}},
            {"tab and CR stay in a piece", L"a\tb c\rd", 1, {L"a\tb", L"c\rd"}},
            {"empty text", L"", 1, {}},
            {"null text", nullptr, 0, {}},
        },
        [](COXStringSegment& s, const wchar_t* text) { return s.SegmentBySpace(text); });
}

TEST(StringSegment, Lines) {
    RunTable(
        {
            {"all three line ends", L"one\r\ntwo\rthree\nfour", 1, {L"one", L"two", L"three", L"four"}},
            {"blank lines skipped", L"\n\nx\r\n\r\n\r\ry\n", 1, {L"x", L"y"}},
            {"empty text", L"", 1, {}},
            {"null text", nullptr, 0, {}},
        },
        [](COXStringSegment& s, const wchar_t* text) { return s.SegmentByLine(text); });
}

TEST(StringSegment, CharsAndTokens) {
    auto byChars = [](COXStringSegment& s, const wchar_t* text) { return s.SegmentByChars(text, L",;"); };
    auto tokens = [](COXStringSegment& s, const wchar_t* text) { return s.TokenizeByChars(text, L",;"); };
    std::vector<Row> same = {
        {"pieces between separators", L",a,b;;c;", 1, {L"a", L"b", L"c"}},
        {"Chinese text", L"中文,英文", 1, {L"中文", L"英文"}},
        {"no separator", L"abc", 1, {L"abc"}},
    };
    RunTable(same, byChars);
    RunTable(same, tokens);
    // On null the two differ in the return value, 0 against 1, though both leave the list empty.
    RunTable({{"null text", nullptr, 0, {}}}, byChars);
    RunTable({{"null text", nullptr, 1, {}}}, tokens);

    // CR and CR LF arrive as LF when read with the reader; the tokenizer keeps them as they are.
    RunTable({{"line ends as LF", L"a\rb\r\nc,d", 1, {L"a", L"b", L"c", L"d"}}},
             [](COXStringSegment& s, const wchar_t* text) { return s.SegmentByChars(text, L",\n"); });
    RunTable({{"CR kept", L"a\rb\r\nc,d", 1, {L"a\rb\r", L"c", L"d"}}},
             [](COXStringSegment& s, const wchar_t* text) { return s.TokenizeByChars(text, L",\n"); });
}

}  // namespace

// The ASCII answers taken without ICU must be ICU's.
TEST(StringSegment, AsciiClassesMatchIcu) {
    // The underscore is the one letter here that ICU does not count as alphabetic.
    for (wchar_t c = 0; c < 0x80; ++c) {
        EXPECT_EQ(COXStringSegment::IsLetterChar(c), c == L'_' || u_isalpha(c)) << int(c);
        EXPECT_EQ(COXStringSegment::IsWhiteSpaceChar(c), static_cast<bool>(u_isUWhiteSpace(c))) << int(c);
    }
}
