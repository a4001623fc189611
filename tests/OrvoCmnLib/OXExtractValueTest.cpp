/*
 * Checks functions that cut values out of page text: by a pair of marks, a regular expression, a
 * field label, a contained text, or as a list of blocks. They search without regard to ASCII case
 * where marks and labels are concerned, but return the text as the page writes it. The
 * single-value functions return an empty string when nothing is found. The block functions return
 * 1 or 0 and fill an array given by the caller, which stays as it was when the input is refused.
 */
#include "OrvoCmnDll/markup/OXExtractValue.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace {

using EV = COXExtractValue;

// Puts the return value and the list into one string, so a row checks both at once. An emptied
// list, "0 []", can be told from an untouched one, "0 [old]".
std::wstring Joined(int result, const CStringArray& blocks) {
    std::wstring text = std::to_wstring(result) + L" [";
    for (INT_PTR i = 0; i < blocks.GetSize(); ++i)
        text += (i ? L"|" : L"") + blocks[i].str();
    return text + L"]";
}

// The value is trimmed after the marks have been added or left out, so with the prefix kept "<B>
// Bold" retains its inner blank. An empty suffix means the rest of the text, but an empty prefix
// gives nothing. The suffix is sought only behind the prefix and may follow it directly.
TEST(OXExtractValueTest, PrefixAndSuffix) {
    struct Row {
        const char* name;
        const wchar_t* text;
        const wchar_t* prefix;
        const wchar_t* suffix;
        int includePrefix, includeSuffix;
        const wchar_t* expected;
    } rows[] = {
        {"rule in small letters, page in capitals", L"<DIV Class=x>  Hello World \r\n</DIV>",
         L"<div class=x>", L"</div>", 0, 0, L"Hello World"},
        {"both marks kept as written", L"a <B>Bold</B> b", L"<b>", L"</b>", 1, 1, L"<B>Bold</B>"},
        {"prefix kept only", L"a <B> Bold </B> b", L"<b>", L"</b>", 1, 0, L"<B> Bold"},
        {"first suffix after the prefix", L"<b>1</b><b>2</b>", L"<b>", L"</b>", 0, 0, L"1"},
        {"suffix only before the prefix", L"</b> x <b> y", L"<b>", L"</b>", 0, 0, L""},
        {"suffix right after the prefix", L"<b></b>", L"<b>", L"</b>", 0, 1, L"</b>"},
        {"empty suffix takes the rest", L"Key: value \t", L"key:", L"", 0, 0, L"value"},
        {"empty suffix with the prefix", L"Key: value", L"key:", L"", 1, 0, L"Key: value"},
        {"missing prefix", L"abc", L"x", L"c", 0, 0, L""},
        {"empty prefix", L"abc", L"", L"c", 0, 0, L""},
        {"empty text", L"", L"a", L"c", 0, 0, L""},
        // Marks are lowered by the same ASCII rule as the text, so a capital beyond ASCII in
        // a mark finds itself in the page.
        {"non-ASCII capital in the prefix", L"\u00c4RGER: gro\u00df \u00dcBER", L"\u00c4rger:", L"\u00dcber",
         0, 0, L"gro\u00df"},
        {"non-ASCII letters keep their case", L"\u00c4rger: x", L"\u00e4rger:", L"", 0, 0, L""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(EV::ExtractValueByPreSubFix(row.text, row.prefix, row.suffix, row.includePrefix,
                                              row.includeSuffix)
                      .str(),
                  row.expected);
    }
}

// Captured groups are trimmed, empty ones dropped, and repeats ignored without regard to case,
// keeping the first spelling: x, y, X, blank, y gives "x,y". The pattern runs over the text
// without line breaks, yet the value keeps them, so match positions have to be carried back to the
// original text.
TEST(OXExtractValueTest, ByRegularExpression) {
    struct Row {
        const char* name;
        const wchar_t* text;
        const wchar_t* pattern;
        const wchar_t* expected;
    } rows[] = {
        {"distinct values without regard to case", L"<i>x</i><i> y </i><i>X</i><i> </i><i>y</i>",
         L"<i>(.*?)</i>", L"x,y"},
        {"every group of every match", L"a=1;b=2", L"(\\w)=(\\d)", L"a,1,b,2"},
        {"line breaks kept in the value", L"<i>a\r\nb\nc\rd</i>", L"<i>(.*?)</i>", L"a\r\nb\nc\rd"},
        {"the pattern matches as without line breaks", L"<i>x</i>\r\n<b>\u4e2d\n\U0001F600</b>\n",
         L"</i><b>(.*?)</b>", L"\u4e2d\n\U0001F600"},
        {"trimmed after the text is taken", L"<i>\r\n a \n</i>", L"<i>(.*?)</i>", L"a"},
        {"no group, no value", L"a=1", L"\\w=\\d", L""},
        {"no match", L"a=1", L"(z)", L""},
        {"empty text", L"", L"(a)", L""},
        {"empty pattern", L"a", L"", L""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(EV::ExtractValueByRegulator(row.text, row.pattern).str(), row.expected);
    }
}

// Labels are tried in the order given and the first one found decides. The result starts right
// after the label, in its own cell, and runs through the closing tag of the next cell, which is
// why it begins with "</td>".
TEST(OXExtractValueTest, ByFieldLabel) {
    // Two labels contain a blank that the searched tags lack, so white space has to be ignored
    // when comparing while the result is still cut from the unchanged page.
    const CString page =
        L"<table><tr><td>Name</td><td>Bob</td></tr>\r\n"
        L"<tr><td>\u59d3 \u540d</td><td>\u5f20\u4e09</td></tr>\r\n"
        L"<tr><td>ID \u53f7\uff1a</td><td>42</td></tr></table>";
    struct Row {
        const char* name;
        const wchar_t* tags;
        const wchar_t* expected;
    } rows[] = {
        {"second label when the first is missing", L"Age;Name", L"</td><td>Bob</td>"},
        {"empty labels skipped", L";;name;", L"</td><td>Bob</td>"},
        {"Chinese label with a blank in the page", L"\u59d3\u540d", L"</td><td>\u5f20\u4e09</td>"},
        {"blanks of the label dropped", L"\u59d3  \u540d", L"</td><td>\u5f20\u4e09</td>"},
        {"white space between ASCII and wide characters", L"ID\u53f7\uff1a", L"</td><td>42</td>"},
        {"no label found", L"Age;Sex", L""},
        {"empty tags", L"", L""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(EV::ExtractValueByFieldTag(page, row.tags).str(), row.expected);
    }
}

// Returns the first line containing the given text, with case counted: "b" gives "abc" although
// "xbz" has it too. Empty text fits the first line that is not empty, so the leading blank line is
// passed over.
TEST(OXExtractValueTest, ByCharacter) {
    CStringArray lines;
    for (const wchar_t* line : {L"", L"abc", L"xbz"})
        lines.Add(line);
    EXPECT_EQ(EV::ExtractValueByCharacter(lines, L"b").str(), L"abc");
    EXPECT_EQ(EV::ExtractValueByCharacter(lines, L"z").str(), L"xbz");
    EXPECT_EQ(EV::ExtractValueByCharacter(lines, L"B").str(), L"");
    EXPECT_EQ(EV::ExtractValueByCharacter(lines, L"").str(), L"abc");
    EXPECT_EQ(EV::ExtractValueByCharacter(CStringArray(), L"").str(), L"");
}

// Unlike ExtractValueByPreSubFix, this keeps blanks and does not accept a suffix directly after
// the prefix: "<b></b>one</b>" yields "</b>one". The search for the next prefix starts at the
// suffix just found, so in "@x@y@" the middle mark closes x and opens y.
TEST(OXExtractValueTest, BlocksBetweenMarks) {
    struct Row {
        const char* name;
        const wchar_t* text;
        const wchar_t* prefix;
        const wchar_t* suffix;
        int includePrefix, includeSuffix;
        std::wstring expected;
    } rows[] = {
        {"every block, marks without case", L"<LI>a</li> <li>b</LI>", L"<li>", L"</li>", 0, 0, L"1 [a|b]"},
        {"marks kept", L"<li>a</li><li>b</li>", L"<li>", L"</li>", 1, 1, L"1 [<li>a</li>|<li>b</li>]"},
        {"blocks are not trimmed", L"<li> a </li>", L"<li>", L"</li>", 0, 0, L"1 [ a ]"},
        {"adjacent suffix passed over", L"<b></b>one</b><b>two</b>", L"<b>", L"</b>", 0, 0,
         L"1 [</b>one|two]"},
        {"next prefix sought from the suffix", L"@x@y@", L"@", L"@", 0, 0, L"1 [x|y]"},
        {"page without the suffix", L"<li>a", L"<li>", L"</li>", 0, 0, L"0 []"},
        {"empty prefix leaves the list", L"<li>a</li>", L"", L"</li>", 0, 0, L"0 [old]"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CStringArray blocks;
        // The earlier entry shows whether the call cleared the list. It goes even when no block is
        // found, but stays when the prefix is empty.
        blocks.Add(L"old");
        int result = EV::ExtractStringBlock(row.text, row.prefix, row.suffix, row.includePrefix,
                                            row.includeSuffix, blocks);
        EXPECT_EQ(Joined(result, blocks), row.expected);
    }
}

// This overload keeps both marks in each block and then filters by keyword. Marks match without
// case, as "<P>" shows, but keywords do not: "Big" finds only the plum. With split set, blanks
// separate the keywords, a double blank adds no empty one, and their order is free. Without it,
// the whole text must occur as written.
TEST(OXExtractValueTest, BlocksHoldingKeywords) {
    const CString page = L"<P>red big apple</p><p>red pear</p><p>Big red plum</p>";
    struct Row {
        const char* name;
        const wchar_t* keywords;
        int split;
        std::wstring expected;
    } rows[] = {
        {"no keywords keeps every block", L"", 1,
         L"1 [<P>red big apple</p>|<p>red pear</p>|<p>Big red plum</p>]"},
        {"every split keyword must occur", L"red  big", 1, L"1 [<P>red big apple</p>]"},
        {"keywords compared with case", L"Big", 1, L"1 [<p>Big red plum</p>]"},
        {"unsplit keyword is one text", L"red big", 0, L"1 [<P>red big apple</p>]"},
        {"unsplit keyword missing", L"big red", 0, L"0 []"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CStringArray blocks;
        blocks.Add(L"old");
        int result = EV::ExtractStringBlock(page, L"<p>", L"</p>", blocks, row.keywords, row.split);
        EXPECT_EQ(Joined(result, blocks), row.expected);
    }
    // With empty page text the function returns 0 before touching the list, so the old entry is
    // still there.
    CStringArray blocks;
    blocks.Add(L"old");
    EXPECT_EQ(EV::ExtractStringBlock(L"", L"<p>", L"</p>", blocks, L"", 0), 0);
    EXPECT_EQ(blocks.GetSize(), 1);
}

}  // namespace
