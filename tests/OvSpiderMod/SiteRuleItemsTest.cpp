/*
 * Checks how the small items of a site rule turn loaded text into working data. The tests fill a
 * property bag with Row, hand it to InitProps and read back the keyword lists or colour texts that
 * the load computed. The items are made by class id through the fixture's application object, so
 * the module's registration has to be in place first. A last test follows the label words owned by
 * a site field and counts their destruction through CountedItem.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OvSpiderMod/siterule/ISpiderFieldFilter.h"
#include "OvSpiderMod/siterule/ISpiderLabelWord.h"
#include "OvSpiderMod/siterule/ISpiderSiteField.h"
#include "OvSpiderMod/siterule/ISpiderURLFilter.h"
#include "OvSpiderMod/siterule/WebSpiderLabelWord.h"
#include "SpiderModTestSupport.h"

namespace {

using namespace SpiderObjects;

using Words = std::vector<std::wstring>;

// Copies the words into standard strings, so a whole list is compared in one step, with its order
// and length.
Words WordsOf(const CStringArray& list) {
    Words words;
    for (const CString& word : list)
        words.push_back(word.str());
    return words;
}
// Compares groups by their words; the array itself holds pointers, which differ on each run.
std::vector<Words> GroupsOf(const CStringArrayArray& groups) {
    std::vector<Words> out;
    for (const CStringArray* group : groups)
        out.push_back(WordsOf(*group));
    return out;
}

// Blanks separate the pieces of an expression. A piece without a comma is a keyword, a piece with
// one becomes a group of its non-empty parts. "x,y b a p,q" therefore gives the keywords b, a and
// the groups {x, y}, {p, q}, both in the order of the text. Even ",a" with its single word is a
// group and not a keyword.
TEST_F(SpiderModTest, KeywordExpressions) {
    struct Case {
        const char* name;
        int classId;  // 6006 URL filter, 6007 record filter, 6008 label word
        const wchar_t* text;
        Words keywords;
        std::vector<Words> groups;
    } cases[] = {
        {"URL filter lower-cases", 6006, L"News Sport,Football", {L"news"}, {{L"sport", L"football"}}},
        {"record filter keeps case", 6007, L"News Sport,Football", {L"News"}, {{L"Sport", L"Football"}}},
        {"label word keeps case", 6008, L"News Sport,Football", {L"News"}, {{L"Sport", L"Football"}}},
        {"runs of blanks", 6007, L"  a   b  c,d  ", {L"a", L"b"}, {{L"c", L"d"}}},
        {"leading comma", 6007, L",a", {}, {{L"a"}}},
        {"trailing comma", 6007, L"a,", {}, {{L"a"}}},
        {"order kept", 6007, L"x,y b a p,q", {L"b", L"a"}, {{L"x", L"y"}, {L"p", L"q"}}},
        {"only ASCII lowered", 6006, L"ÄBC 中文", {L"Äbc", L"中文"}, {}},
        {"empty", 6006, L"", {}, {}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        CObject* object = app.CreateRuntimeObj(row.classId);
        ASSERT_NE(object, nullptr);
        // The three interfaces are tried in turn, and whichever matches sets these pointers, so
        // the comparisons below are written once for all classes.
        CStringArray* keywords = nullptr;
        CStringArrayArray* groups = nullptr;
        IComObjBase* item = nullptr;
        if (auto* filter = dynamic_cast<ISpiderURLFilter*>(object)) {
            COXObject rowBag = Row({{L"FilterKeywords", row.text}});
            filter->InitProps(&rowBag);
            EXPECT_EQ(filter->GetFilterKeywords(), row.text);  // the setting keeps its text
            keywords = &filter->GetKeywordList();
            groups = &filter->GetKeywordGroups();
            item = filter;
        } else if (auto* recordFilter = dynamic_cast<ISpiderFieldFilter*>(object)) {
            COXObject rowBag = Row({{L"FilterKeywords", row.text}});
            recordFilter->InitProps(&rowBag);
            keywords = &recordFilter->GetKeywordList();
            groups = &recordFilter->GetKeywordGroups();
            item = recordFilter;
        } else if (auto* word = dynamic_cast<ISpiderLabelWord*>(object)) {
            COXObject rowBag = Row({{L"Keywords", row.text}});
            word->InitProps(&rowBag);
            keywords = &word->GetKeywordList();
            groups = &word->GetKeywordGroups();
            item = word;
        }
        // Stops before the list pointers are used: they stay null when the object has none of the
        // three interfaces.
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(WordsOf(*keywords), row.keywords);
        EXPECT_EQ(GroupsOf(*groups), row.groups);
        // The raw object from CreateRuntimeObj has no owning wrapper here, so it is released by
        // hand, after the last use of the lists that live inside it.
        item->Release();
    }
}

// The first load leaves two keywords and one group. The second text has no comma, so a group left
// over from the first would show in the size check.
TEST_F(SpiderModTest, KeywordListsAreRebuiltByEachLoad) {
    auto filter = Make<ISpiderURLFilter>(6006);
    COXObject first = Row({{L"FilterKeywords", L"a b,c"}});
    COXObject second = Row({{L"FilterKeywords", L"d"}});
    filter->InitProps(&first);
    filter->InitProps(&second);
    EXPECT_EQ(WordsOf(filter->GetKeywordList()), Words{L"d"});
    EXPECT_EQ(filter->GetKeywordGroups().GetSize(), 0);
}

// The stored decimal has red in its lowest byte, while the hex text starts with red. 255 is
// 0x0000FF and gives FF0000; 16711680 is 0xFF0000 and gives 0000FF. Zero is padded to six digits.
TEST_F(SpiderModTest, LabelWordColourTexts) {
    struct Case {
        const wchar_t* colour;
        const wchar_t* hex;
    } cases[] = {{L"255", L"FF0000"}, {L"0", L"000000"}, {L"65280", L"00FF00"}, {L"16711680", L"0000FF"}};
    for (const Case& row : cases) {
        SCOPED_TRACE(CString(row.colour).ToUtf8().GetString());
        auto word = Make<ISpiderLabelWord>(6008);
        COXObject rowBag = Row({{L"TextColor", row.colour}, {L"BackColor", row.colour}});
        EXPECT_EQ(word->InitProps(&rowBag), 1);
        EXPECT_EQ(word->GetTextColorHex(), row.hex);
        EXPECT_EQ(word->GetBackColorHex(), row.hex);
        // Computed by loading only.
        word->SetTextColor(255);
        EXPECT_EQ(word->GetTextColorHex(), row.hex);
    }
}

// The field owns the label words in its list: removing them all or releasing the field destroys
// each one once.
TEST_F(SpiderModTest, FieldReleasesItsLabelWords) {
    int destroyed = 0;
    auto field = Make<ISpiderSiteField>(6002);
    // Clearing an empty list succeeds too.
    EXPECT_EQ(field->RemoveAllLabelWords(), 1);
    field->GetLabelWords().Add(new CountedItem<CWebSpiderLabelWord>(destroyed));
    field->GetLabelWords().Add(new CountedItem<CWebSpiderLabelWord>(destroyed));
    EXPECT_EQ(field->RemoveAllLabelWords(), 1);
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(field->GetLabelWords().GetSize(), 0);

    field->GetLabelWords().Add(new CountedItem<CWebSpiderLabelWord>(destroyed));
    field->GetFindReplaceItems().Add({L"a", L"b", 1});
    COXObject row = Row({{L"FieldName", L"Title"}});
    field->InitProps(&row);  // loading keeps the lists
    EXPECT_EQ(field->GetLabelWords().GetSize(), 1);
    EXPECT_EQ(field->GetFindReplaceItems()[0].m_strReplaceStr, L"b");
    // Two words went with RemoveAllLabelWords, so the one added later brings the count to three.
    field.reset();
    EXPECT_EQ(destroyed, 3);
}

}  // namespace
