// String similarity and a site's recognition memory: remembered texts, labels, the memory file.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "OvSpiderMod/engine/recognise/OXParserMemory.h"
#include "OvSpiderMod/engine/recognise/OXStringCompare.h"
#include "common/ScratchFolder.h"

using SpiderKParser::_tagMemoryItem;
using SpiderKParser::COXParserMemory;
using SpiderKParser::COXStringCompare;

// Checks word-based text similarity and the recognition memory built on stored texts and field
// labels. A text is added with a kind, later lookups of the same kind raise its hit count, and
// saving writes the matched ones as binary records that loading reads back. The helpers build
// those records byte by byte, so the expected file does not depend on the code under test. Order
// matters within a test, because lookups change the hit counts that later checks and saves see.
TEST(StringCompare, Similarities) {
    struct Row {
        const char* name;
        const wchar_t* base;
        const wchar_t* text;
        // A percentage: shared words over base words, times shared words over text words, times
        // 100. For newspaper against news that is 4/9 x 4/4, or about 44.4.
        double expected;
    } rows[] = {
        {"itself", L"Breaking news: 新闻标题 2024", L"Breaking news: 新闻标题 2024", 100.0},
        {"repeated words count once", L"新闻 新闻 标题", L"新闻标题", 100.0},
        {"punctuation-only text", L"新闻标题", L"!!! ...", 0.0},
        {"punctuation-only base", L"?? ,,", L"新闻标题", 0.0},
        {"substring match", L"newspaper", L"news", 4.0 / 9.0 * 4.0 / 4.0 * 100.0},
        {"lower case against upper-cased base", L"NEWS Today", L"news today", 100.0},
        {"nothing in common", L"abc", L"xyz", 0.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        COXStringCompare compare;
        compare.SetBaseString(row.base);
        EXPECT_NEAR(compare.GetStringSimilarity(row.text), row.expected, 1e-3);
        // The static call must give the same result as the object that was first given its base.
        EXPECT_NEAR(COXStringCompare::CompareToStringSIM(row.base, row.text), row.expected, 1e-3);
    }
    COXStringCompare compare;
    compare.SetBaseString(L"新闻 新闻 标题");
    // The repeated pair counts once: 新, 闻, 标 and 题 make 4.
    EXPECT_EQ(compare.GetBaseStringLength(), 4);
    EXPECT_EQ(compare.GetSize(), 4);  // one word per CJK character
    // Of the three characters, 标 and 题 occur in the base and 党 does not, so 2 are shared.
    EXPECT_EQ(compare.GetSimulitudeStrLen(L"标题党"), 2);
    EXPECT_NEAR(COXStringCompare::CompareToStringSIM(L"newspaper", L"news"), 400.0 / 9.0, 1e-3);
    EXPECT_EQ(compare.GetBaseStringLength(), 4);  // the base stays
    EXPECT_NEAR(compare.GetStringSimilarity(L"新闻标题"), 100.0, 1e-3);
}

namespace {

// Writes the low byte first. The unsigned cast keeps the shifts well defined for negative values:
// -3 becomes FD FF FF FF.
std::string Int32(int value) {
    std::string out;
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((static_cast<unsigned>(value) >> (8 * i)) & 0xFF));
    return out;
}

// Lays out one record as four 32-bit numbers, 16 bytes in all, followed by the text in UTF-16, low
// byte first. The length is passed separately and not taken from the text, so a test can build a
// header that disagrees with its data.
std::string Record(int hits, int length, int words, int kind, const std::u16string& text) {
    std::string out = Int32(hits) + Int32(length) + Int32(words) + Int32(kind);
    for (char16_t unit : text) {
        out.push_back(static_cast<char>(unit & 0xFF));
        out.push_back(static_cast<char>(unit >> 8));
    }
    return out;
}

class MemoryFileTest : public ::testing::Test {
protected:
    ScratchFolder folder;
    // Initialised from folder, so it must stay declared after it.
    CString path = folder / L"site.mem";
    CString error;
};

}  // namespace

TEST_F(MemoryFileTest, SavesMatchedTextsAsGoldenBytes) {
    COXParserMemory memory;
    EXPECT_EQ(memory.AddMemoryText(L"  Home Page ", 1), 1);
    EXPECT_EQ(memory.AddMemoryText(L"\U00020000ab", 2), 1);
    // Never looked up again, so it keeps a single hit and is left out of the save, which returns 2
    // and not 3.
    EXPECT_EQ(memory.AddMemoryText(L"seen once", 3), 1);
    // Nothing remains after trimming, so nothing is added.
    EXPECT_EQ(memory.AddMemoryText(L"   ", 3), 0);
    // The stored text was trimmed and upper-cased, and the lookup ignores case as well. This match
    // raises the hits from 1 to 2.
    EXPECT_EQ(memory.IsMemoryText(L"home page", 1, 0), 1);
    EXPECT_EQ(memory.IsMemoryText(L"\U00020000AB", 2, 0), 1);
    EXPECT_EQ(memory.IsMemoryText(L"home page", 2, 0), 0);  // another kind

    EXPECT_EQ(memory.SaveMemoryFile(path, error), 2);
    // Length counts UTF-16 units and words are counted apart. HOME PAGE has 9 units but 8 words,
    // as the blank is none; U+20000 takes two units but is one word, giving 4 and 3.
    const std::string expected = Record(2, 9, 8, 1, u"HOME PAGE") + Record(2, 4, 3, 2, u"\U00020000AB");
    EXPECT_EQ(TakeBytes(path), expected);

    CArray<_tagMemoryItem> items;
    memory.GetMemoryItems(items);
    EXPECT_EQ(items.GetSize(), 0);  // saving empties the memory

    // Read back: hits 2, the same texts, word lengths and kinds; written again unmatched.
    EXPECT_EQ(memory.LoadMemoryFile(path, error), 2);
    memory.GetMemoryItems(items);
    ASSERT_EQ(items.GetSize(), 2);
    EXPECT_EQ(items[0].strText, L"HOME PAGE");
    EXPECT_EQ(items[1].strText, L"\U00020000AB");
    for (INT_PTR i = 0; i < 2; ++i) {
        EXPECT_EQ(items[i].nHits, 2);
        EXPECT_EQ(items[i].nKind, static_cast<int>(i + 1));
    }
    EXPECT_EQ(items[0].nWordsLength, 8);
    EXPECT_EQ(items[1].nWordsLength, 3);
    // The file is removed first so that the bytes compared below can only come from the second
    // save.
    std::remove(ToFsPath(path).c_str());
    // Loaded items come back with 2 hits, enough to be saved again without a new match.
    EXPECT_EQ(memory.SaveMemoryFile(path, error), 2);
    EXPECT_EQ(TakeBytes(path), expected);
}

TEST_F(MemoryFileTest, EmptyMemoryLeavesTheFile) {
    PutBytes(path, "old");
    COXParserMemory memory;
    // With nothing to save the existing file is not overwritten, not even with an empty one.
    EXPECT_EQ(memory.SaveMemoryFile(path, error), 0);
    EXPECT_EQ(TakeBytes(path), "old");
    // A missing file counts as zero records, not as the -1 of a damaged one.
    EXPECT_EQ(memory.LoadMemoryFile(folder / L"missing.mem", error), 0);
}

TEST_F(MemoryFileTest, DamagedFilesKeepTheRecordsBefore) {
    // An intact record ahead of each damaged one, to show that loading keeps what it read before
    // the fault.
    const std::string good = Record(5, 2, 2, 1, u"AB");
    struct Row {
        const char* name;
        std::string bytes;
    } rows[] = {
        {"truncated text", good + Record(2, 10, 1, 1, u"AB")},
        {"huge length", good + Record(2, 0x7FFFFFFF, 1, 1, u"")},
        {"above the cap", good + Record(2, 1048577, 1, 1, u"")},
        {"negative length", good + Record(2, -3, 1, 1, u"")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PutBytes(path, row.bytes);
        COXParserMemory memory;
        // Cleared so that the message checked below comes from this row's load.
        error.Empty();
        EXPECT_EQ(memory.LoadMemoryFile(path, error), -1);
        EXPECT_EQ(error, L"damaged memory file");
        CArray<_tagMemoryItem> items;
        memory.GetMemoryItems(items);
        ASSERT_EQ(items.GetSize(), 1);
        EXPECT_EQ(items[0].strText, L"AB");
    }
    // A lone surrogate reads as U+FFFD; a short trailing header ends the file.
    PutBytes(path, Record(2, 2, 1, 2, std::u16string{u'X', static_cast<char16_t>(0xD800)}) + "abc");
    COXParserMemory memory;
    // The three stray bytes are fewer than a 16-byte header, so the load succeeds with 1 instead
    // of returning -1.
    EXPECT_EQ(memory.LoadMemoryFile(path, error), 1);
    CArray<_tagMemoryItem> items;
    memory.GetMemoryItems(items);
    ASSERT_EQ(items.GetSize(), 1);
    EXPECT_EQ(items[0].strText, L"X\uFFFD");
}

TEST(ParserMemory, RemembersTextsBySimilarity) {
    COXParserMemory memory;
    memory.AddMemoryText(L"新闻中心首页导航栏目列表", 1);  // 12 words
    // With a last argument of 0 only the exact text matches; the next line allows similarity with
    // 1.
    EXPECT_EQ(memory.IsMemoryText(L"新闻中心首页导航栏目列", 1, 0), 0);
    EXPECT_EQ(memory.IsMemoryText(L"新闻中心首页导航栏目列", 1, 1), 1);  // 11/11 x 11/12: 92
    EXPECT_EQ(memory.IsMemoryText(L"新闻中心首页导航栏目", 1, 1), 0);    // 10/12: 84
    EXPECT_EQ(memory.IsMemoryText(L"新闻中心首页导航栏目列", 2, 1), 0);

    // Punctuation only: learned, found exactly, never by similarity, no division by zero.
    EXPECT_EQ(memory.AddMemoryText(L"!!!", 2), 1);
    EXPECT_EQ(memory.IsMemoryText(L"???", 2, 1), 0);
    EXPECT_EQ(memory.IsMemoryText(L"!!!", 2, 1), 1);
    EXPECT_EQ(memory.IsFieldTagText(L"!!!", 1), 0);
    CArray<_tagMemoryItem> items;
    memory.GetMemoryItems(items);
    ASSERT_EQ(items.GetSize(), 2);
    // One hit from adding and one from the similar match; the failed lookups added none.
    EXPECT_EQ(items[0].nHits, 2);
    EXPECT_EQ(items[1].nWordsLength, 0);
    EXPECT_EQ(items[1].nHits, 2);
}

TEST(ParserMemory, LabelsAndFieldValues) {
    COXParserMemory memory;
    // A new memory already holds built-in labels, as the defaults object below shows, so they are
    // cleared to make the count exact.
    memory.ClearFieldTags();
    memory.AddFieldTags(2, L"作者;;记者");
    memory.AddFieldTags(2, L"作者");
    memory.AddFieldTags(4, L"Source");
    memory.AddFieldTags(4, L"SOURCE;source");
    CArray<SpiderKParser::_tagFieldTagItem> labels;
    memory.GetFieldTagItems(labels);
    // The empty part between the semicolons, the repeated 作者 and the other spellings of Source add
    // nothing, which leaves 作者, 记者 and SOURCE.
    ASSERT_EQ(labels.GetSize(), 3);
    EXPECT_EQ(labels[2].strLabel, L"SOURCE");

    COXParserMemory defaults;
    CStringArray values;
    // The value runs from its label to the next label, so 来源 ends it and only 张三 is returned.
    EXPECT_EQ(defaults.ExtractFieldValues(L"作者 张三 来源 新华社", 2, values), 1);
    ASSERT_EQ(values.GetSize(), 1);
    EXPECT_EQ(values[0], L"张三");
    values.RemoveAll();
    EXPECT_EQ(defaults.ExtractFieldValues(L"作者 张三 来源 新华社", 4, values), 1);
    ASSERT_EQ(values.GetSize(), 1);
    EXPECT_EQ(values[0], L"新华社");
    for (int kind : {1, 3}) {
        SCOPED_TRACE(kind);
        values.RemoveAll();
        EXPECT_EQ(defaults.ExtractFieldValues(L"作者 张三 来源 新华社", kind, values), 0);
        EXPECT_EQ(values.GetSize(), 0);
    }
    values.RemoveAll();
    EXPECT_EQ(defaults.ExtractFieldValues(L"来源 作者 ", 4, values), 0);  // a label is no value
    // A value after its label ended at its first blank: "来源 Agence France-Presse" gave "Agence".
    struct Row {
        const wchar_t* text;
        int kind;
        const wchar_t* value;
    };
    // A value may hold blanks, and it ends at the next label, at a word such as Updated:, at a
    // lower-case word after a name, or where Chinese text turns to Latin.
    const Row rows[] = {
        {L"来源 Agence France-Presse 作者 张三", 4, L"Agence France-Presse"},
        {L"来源: The Associated Press", 4, L"The Associated Press"},
        {L"2011-06-01 10:30 来源 U.S. News 作者 Ann Lee", 2, L"Ann Lee"},
        {L"来源 Reuters Updated: 2011-06-01", 4, L"Reuters"},
        {L"来源 Reuters staff report", 4, L"Reuters"},
        {L"来源 新华社 Reuters", 4, L"新华社"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(CString(row.text).ToUtf8().GetString());
        values.RemoveAll();
        EXPECT_EQ(defaults.ExtractFieldValues(row.text, row.kind, values), 1);
        // Stops the test before values[0] is read from an empty array.
        ASSERT_GE(values.GetSize(), 1);
        EXPECT_EQ(values[0], row.value);
    }
    // The label 作者 need not be the whole text; it is found at the end of a longer one.
    EXPECT_EQ(defaults.IsFieldTagText(L"本文作者", 1), 1);
    EXPECT_EQ(defaults.IsFieldTagText(L"本文标题", 1), 0);
    EXPECT_EQ(COXParserMemory::IsDateTimeText(L"2024-05-06"), 1);
    EXPECT_EQ(COXParserMemory::IsDateTimeText(L"张三"), 0);
}
