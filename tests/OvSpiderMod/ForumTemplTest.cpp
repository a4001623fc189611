// Forum templates (their rule lists and XML forms) and the forum item helpers: templates matched
// against small inline pages, board items cut from them, and the fields of one post.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoNetLib/URLItem.h"
#include "OvSpiderMod/ForumWorld.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/siterule/OXBBSTempl.h"
#include "OvSpiderMod/siterule/OXBBSTemplArray.h"
#include "common/AppLogCapture.h"

using SpiderObjects::COXBBSTempl;
using SpiderObjects::COXMatch;
using SpiderObjects::COXMatchBBSItem;

namespace {

// Builds one recognition rule: the text between prefix and suffix is the block that must hold
// value. The arguments go in the order prefix, suffix, value, so Match(L"<title>", L"</title>",
// L"PHPWind") looks for the word inside the page title.
COXMatch Match(const wchar_t* prefix, const wchar_t* suffix, const wchar_t* value) {
    COXMatch match;
    match.m_strPreFix = prefix;
    match.m_strSubFix = suffix;
    match.m_strMatchVal = value;
    return match;
}

// An item rule over <li> blocks: the title in <b>...</b>, the link after href= up to ">".
COXMatchBBSItem* ListItemRule(const wchar_t* value = L"") {
    // The rule is made on the heap because GetItemRules() holds pointers. The tests hand the
    // result to a template's list and never delete it, so one rule must not be added to two
    // templates.
    auto* item = new COXMatchBBSItem;
    item->SetMatchPreFix(L"<li>");
    item->SetMatchSubFix(L"</li>");
    item->SetMatchValue(value);
    item->SetTitlePreFix(L"<b>");
    item->SetTitleSubFix(L"</b>");
    // The cut starts right after the equals sign, so the raw link still has its quotes and blanks:
    // href="b4.html"> yields "b4.html" with the quotes. The extraction has to strip them before it
    // resolves the link.
    item->SetURLPreFix(L"href=");
    item->SetURLSubFix(L">");
    return item;
}

// Turns the cut records into (address, name) pairs in row order, so that one comparison checks the
// number of items, their order and both fields.
std::vector<std::pair<CString, CString>> Items(COXRecordSet& rows) {
    std::vector<std::pair<CString, CString>> out;
    for (int r = 0; r < rows.GetCount(); ++r)
        out.emplace_back(rows.GetAt(r)->GetValue(L"FORUMURL"), rows.GetAt(r)->GetValue(L"FORUMNAME"));
    return out;
}

}  // namespace

TEST(ForumTemplate, NewTemplateHasItsDefaultsAndNoAddress) {
    COXBBSTempl templ;
    EXPECT_EQ(templ.GetTemplID(), 0);
    EXPECT_EQ(templ.GetSiteID(), 0);
    EXPECT_STREQ(templ.GetPoweredBy(), L"PHPWind");
    EXPECT_STREQ(templ.GetTemplName(), L"PHPWind 6.0");
    // No forum address is built in: trying a new template sends nothing anywhere.
    EXPECT_STREQ(templ.GetTestBBSURL(), L"");
    // The default names are labels only: a new template brings no rules for recognising a page or
    // cutting boards from it.
    EXPECT_EQ(templ.GetMatchRulesA().GetSize(), 0);
    EXPECT_EQ(templ.GetItemRules().GetSize(), 0);
}

// Round trip through the property bag: the lists are written by SaveToXML, and a second template
// is built from nothing but the first one's properties.
TEST(ForumTemplate, SavedListsReadBackInOrder) {
    COXBBSTempl saved;
    saved.GetMatchRulesA().Add(Match(L"<title>", L"</title>", L"PHPWind"));
    // The angle bracket in the prefix and the ampersand in the value have a meaning in XML, so
    // they come back whole only if the writer escapes them and the reader undoes it.
    saved.GetMatchRulesA().Add(Match(L"<meta", L">", L"generator & co"));
    saved.GetMatchRulesB().Add(Match(L"<div id=\"footer\">", L"</div>", L"Powered"));
    saved.GetItemRules().Add(ListItemRule(L"forum"));
    COXMatchBBSItem* second = ListItemRule();
    second->SetAbsoluteMethod(1);
    second->SetURLAbsoluteModel(L"http://h/@URLADDR@");
    // EXTRA is a key set straight in the rule's bag and not through a setter; it must survive
    // saving as the named fields do.
    second->GetProperties()->SetAt(L"EXTRA", L"kept");
    saved.GetItemRules().Add(second);
    saved.SetTemplID(7);
    saved.SetSiteID(9);
    // Has to follow the last change to the lists and come before Init below, which has only the
    // property bag to rebuild them from.
    ASSERT_EQ(saved.SaveToXML(), 1);

    COXBBSTempl read;
    ASSERT_EQ(read.Init(saved.GetProperties()), 1);
    EXPECT_EQ(read.GetTemplID(), 7);
    EXPECT_EQ(read.GetSiteID(), 9);
    // The sizes are asserted, not just expected, because the lines after them index into the
    // lists.
    ASSERT_EQ(read.GetMatchRulesA().GetSize(), 2);
    EXPECT_EQ(read.GetMatchRulesA()[0].m_strMatchVal, L"PHPWind");
    EXPECT_EQ(read.GetMatchRulesA()[1].m_strPreFix, L"<meta");
    EXPECT_EQ(read.GetMatchRulesA()[1].m_strMatchVal, L"generator & co");
    ASSERT_EQ(read.GetMatchRulesB().GetSize(), 1);
    EXPECT_EQ(read.GetMatchRulesB()[0].m_strSubFix, L"</div>");
    ASSERT_EQ(read.GetItemRules().GetSize(), 2);
    EXPECT_EQ(read.GetItemRules()[0]->GetMatchValue(), L"forum");
    EXPECT_EQ(read.GetItemRules()[1]->GetAbsoluteMethod(), 1);
    EXPECT_EQ(read.GetItemRules()[1]->GetURLAbsoluteModel(), L"http://h/@URLADDR@");
    EXPECT_EQ(read.GetItemRules()[1]->GetProperties()->GetValue(L"EXTRA"), L"kept");
}

TEST(ForumTemplate, EmptyOrBrokenRulesGiveEmptyLists) {
    struct Row {
        const char* name;
        const wchar_t* templRule;
        const wchar_t* itemRule;
    };
    // The three rows differ in how the lists come to be empty: no text at all, text that does not
    // parse (unclosed elements, a stray bracket), and well-formed XML with no rules inside.
    for (const Row& row :
         {Row{"empty", L"", L""}, Row{"not XML", L"<ROOT><MATCHRULEA>", L"no xml <"},
          Row{"no rows", L"<ROOT><MATCHRULEA></MATCHRULEA><MATCHRULEB/></ROOT>", L"<ROOT/>"}}) {
        SCOPED_TRACE(row.name);
        COXObject bag;
        bag.SetAt(L"TEMPLID", L"3");
        bag.SetAt(L"MatchTemplRule", row.templRule);
        bag.SetAt(L"MatchItemRule", row.itemRule);
        COXBBSTempl templ;
        // Unusable rule text is no failure: Init still returns 1, and the id next to it in the bag
        // is still read.
        EXPECT_EQ(templ.Init(&bag), 1);
        EXPECT_EQ(templ.GetTemplID(), 3);
        EXPECT_EQ(templ.GetMatchRulesA().GetSize(), 0);
        EXPECT_EQ(templ.GetMatchRulesB().GetSize(), 0);
        EXPECT_EQ(templ.GetItemRules().GetSize(), 0);
    }
    // Empty lists are written as a bag with two empty values and no item rules.
    COXBBSTempl empty;
    empty.SaveToXML();
    COXObject lists;
    ASSERT_EQ(COXStringHelper::ParseProperty(empty.GetMatchTemplRule(), &lists, 1), 1);
    CString value;
    // Lookup must report the key as present; an empty value alone would not tell a written empty
    // list from one left out.
    EXPECT_TRUE(lists.Lookup(L"MATCHRULEA", value) && value.IsEmpty());
    EXPECT_TRUE(lists.Lookup(L"MATCHRULEB", value) && value.IsEmpty());
    EXPECT_STREQ(empty.GetMatchItemRule(), L"");
}

TEST(ForumTemplate, TemplateListDeletesItsTemplates) {
    SpiderObjects::COXBBSTemplArray list;
    for (int i = 0; i < 3; ++i) {
        auto* templ = new COXBBSTempl;
        // Each template gets an item rule of its own, so RemoveAll works on templates that
        // themselves hold heap objects.
        templ->GetItemRules().Add(ListItemRule());
        list.Add(templ);
    }
    list.RemoveAll();
    EXPECT_EQ(list.GetSize(), 0);
}

// Recognition: list A's block must hold its value and the item rules must cut a board; list B,
// when present, must match too.
TEST(ForumItems, TemplateMatchesOnlyWithBothListsAndABoard) {
    // The page has one target for each kind of rule: a title for list A, a single <li> block for
    // the item rule and a footer for list B. It has no <p>, so the first list B rule of the
    // fourth-last expectation style rows finds no block.
    const CString page =
        L"<html><head><title>Demo PHPWind Board</title></head><body><ul><li><a "
        L"href=\"b1.html\"><b>Board</b></a></li>"
        L"</ul><div id=\"footer\">Powered by X</div></body></html>";
    struct Row {
        const char* name;
        std::vector<COXMatch> listA, listB;
        bool itemRule;
        int matched;
    };
    // The rules and the page differ in case (phpwind against PHPWind, POWERED against Powered), so
    // the rows expecting 1 also require a comparison that ignores case and accepts a value inside
    // longer text. An empty value is not a wildcard: it gives 0. In list B one matching rule is
    // enough, since the <p> rule fails and the footer rule still carries the template.
    const Row rows[] = {
        {"list A matched and a board", {Match(L"<title>", L"</title>", L"phpwind")}, {}, true, 1},
        {"list A matched, no item cut", {Match(L"<title>", L"</title>", L"phpwind")}, {}, false, 0},
        {"list A value missing", {Match(L"<title>", L"</title>", L"discuz")}, {}, true, 0},
        {"list A without value", {Match(L"<title>", L"</title>", L"")}, {}, true, 0},
        {"list B matched by its second rule",
         {Match(L"<title>", L"</title>", L"PHPWind")},
         {Match(L"<p>", L"</p>", L"x"), Match(L"id=\"footer\">", L"</div>", L"POWERED")},
         true,
         1},
        {"list B present and unmatched",
         {Match(L"<title>", L"</title>", L"PHPWind")},
         {Match(L"id=\"footer\">", L"</div>", L"Discuz")},
         true,
         0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        COXBBSTempl templ;
        for (const COXMatch& m : row.listA)
            templ.GetMatchRulesA().Add(m);
        for (const COXMatch& m : row.listB)
            templ.GetMatchRulesB().Add(m);
        if (row.itemRule)
            templ.GetItemRules().Add(ListItemRule());
        EXPECT_EQ(COvSpiderHelper::IsMatchBBsTempl(L"http://f.test/index.php", page, &templ), row.matched);
    }
    // A null template counts as no match.
    EXPECT_EQ(COvSpiderHelper::IsMatchBBsTempl(L"http://f.test/", page, nullptr), 0);
}

TEST(ForumItems, BoardItemsAreCutCleanedAndMadeAbsolute) {
    struct Row {
        const char* name;
        CString page;
        // With 0 the link is resolved against the page address: ../forum/b2.html seen from
        // /dir/index.php becomes /forum/b2.html. With 1 the link is put into the address model
        // instead, so fid-7 becomes thread.php?fid-7.
        int absoluteMethod;
        int rules;  // how many copies of the item rule
        // Repeated links are dropped within one rule only, and the first title stays: b4.html
        // appears once, as Four. Two rules that cut the same link give two items. A block lacking
        // either a link or a title gives none.
        std::vector<std::pair<CString, CString>> items;
        // Expected post data and request header of the first item. They stay empty when
        // absoluteMethod is 0, although the loop below sets the models for every row.
        CString post, request;
    };
    // The title rows fix the order of cleaning. Tags go first and references are decoded after
    // that: &lt;new&gt; ends as <new>, which would be lost as a tag if decoding came first. An
    // inner tab becomes a blank and the ends are trimmed, so the Tech and News row gives "Tech
    // News".
    const Row rows[] = {
        {"link in quotes and blanks",
         L"<li><a href= \"'http://f.test/b1.html'\" ><b>Board</b></a></li>",
         0,
         1,
         {{L"http://f.test/b1.html", L"Board"}},
         L"",
         L""},
        {"relative link",
         L"<li><a href=\"../forum/b2.html\"><b>Two</b></a></li>",
         0,
         1,
         {{L"http://f.test/forum/b2.html", L"Two"}},
         L"",
         L""},
        {"markup and tabs in the title",
         L"<li><a href=\"b3.html\"><b> <i>Tech</i>\tNews\t</b></a></li>",
         0,
         1,
         {{L"http://f.test/dir/b3.html", L"Tech News"}},
         L"",
         L""},
        {"one link twice in one rule",
         L"<li><a href=\"b4.html\"><b>Four</b></a></li><li><a href=\"b4.html\"><b>Four again</b></a></li>",
         0,
         1,
         {{L"http://f.test/dir/b4.html", L"Four"}},
         L"",
         L""},
        {"one link once in each of two rules",
         L"<li><a href=\"b5.html\"><b>Five</b></a></li>",
         0,
         2,
         {{L"http://f.test/dir/b5.html", L"Five"}, {L"http://f.test/dir/b5.html", L"Five"}},
         L"",
         L""},
        {"block without title or link",
         L"<li><a href=\"\"><b>x</b></a></li><li><a href=\"b6.html\"><b></b></a></li><li>plain</li>",
         0,
         1,
         {},
         L"",
         L""},
        {"references in the title and the link",
         L"<li><a href=\"forum.php?fid=8&amp;page=1\"><b>Tech &amp; Talk &lt;new&gt;</b></a></li>",
         0,
         1,
         {{L"http://f.test/dir/forum.php?fid=8&page=1", L"Tech & Talk <new>"}},
         L"",
         L""},
        {"references in the models' link and title",
         L"<li><a href=\"fid-9&amp;x=1\"><b>Q&amp;A</b></a></li>",
         1,
         1,
         {{L"http://f.test/thread.php?fid-9&x=1", L"Q&A"}},
         L"fid=fid-9&x=1&name=Q&A",
         L"Referer: Q&A\r\n"},
        {"models filled from the link and title",
         L"<li><a href=\"fid-7\"><b>Seven</b></a></li>",
         1,
         1,
         {{L"http://f.test/thread.php?fid-7", L"Seven"}},
         L"fid=fid-7&name=Seven",
         L"Referer: Seven\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        COXBBSTempl templ;
        for (int r = 0; r < row.rules; ++r) {
            COXMatchBBSItem* item = ListItemRule();
            item->SetAbsoluteMethod(row.absoluteMethod);
            item->SetURLAbsoluteModel(L"http://f.test/thread.php?@URLADDR@");
            // @URLADDR@ takes the link as cut and decoded, not the finished address, and
            // @URLTITLE@ the cleaned title. Both go in without further encoding: fid-9&amp;x=1 and
            // Q&amp;A give fid=fid-9&x=1&name=Q&A.
            item->SetURLPostDataModel(L"fid=@URLADDR@&name=@URLTITLE@");
            item->SetURLRequestModel(L"Referer: @URLTITLE@\r\n");
            templ.GetItemRules().Add(item);
        }
        COXRecordSet items;
        const int found = COvSpiderHelper::ExtractBBSForumItems(L"http://f.test/dir/index.php", row.page,
                                                                &templ, items, nullptr);
        // The result is a flag and not a count: the row with two rules yields two items and still
        // returns 1.
        EXPECT_EQ(found, row.items.empty() ? 0 : 1);
        EXPECT_EQ(Items(items), row.items);
        // Rows that expect no items have no first record to look at.
        if (!row.items.empty()) {
            EXPECT_EQ(items.GetAt(0)->GetValue(L"URLPOSTDATA"), row.post);
            EXPECT_EQ(items.GetAt(0)->GetValue(L"URLREQUEST"), row.request);
        }
    }
}

// Templates read from SYSBBSTEMPL, and the fields of one post.
class ForumItemsWorldTest : public ForumWorld {};

// Runs the template search in three situations, each in its own block with fresh outputs: a match,
// a page no template knows, and a query that fails.
TEST_P(ForumItemsWorldTest, LowerOrderWinsAndNoTemplateSaysSo) {
    const CString index = pages.WUrl("/forum/index.html");
    const CString page =
        L"<html><head><title>TestBBS index</title></head><body><table><tr class=\"board\"><td>"
        L"<a href=\"/board/1.html\">Board 1</a></td></tr></table></body></html>";
    // The row with the lower id is stored first but has the higher order, 20 against 10. Neither
    // id nor insertion order can therefore explain why the second template wins.
    AddTemplateRow(1, L"later", 20, 11);
    AddTemplateRow(2, L"earlier", 10, 12);
    {
        AppLogCapture log(3);
        COXBBSTempl matched;
        COXRecordSet items;
        // Preset so that a write to the error text on success would show.
        CString error = L"untouched";
        EXPECT_EQ(COvSpiderHelper::ReadBBSForumItems(index, page, matched, items, &error), 1);
        // The caller's template is filled with the winning row, its site id and item rules
        // included.
        EXPECT_EQ(matched.GetSiteID(), 12);
        EXPECT_STREQ(matched.GetTemplName(), L"earlier");
        EXPECT_EQ(matched.GetItemRules().GetSize(), 1);
        ASSERT_EQ(items.GetCount(), 1);
        EXPECT_EQ(items.GetAt(0)->GetValue(L"FORUMURL"), pages.WUrl("/board/1.html"));
        EXPECT_EQ(error, L"untouched");
        // Counts the log lines that announce a template being tried, and those naming the template
        // of order 20. The first count must be above zero, or the zero for the second would prove
        // nothing; together they show that the search stops at the first match.
        int tried = 0, later = 0;
        for (const CString& line : log.WideLines()) {
            tried += line.Find(L"正在匹配模板") >= 0 ? 1 : 0;
            later += line.Find(L"===later===") >= 0 ? 1 : 0;
        }
        EXPECT_GT(tried, 0);
        EXPECT_EQ(later, 0);
    }
    {
        COXBBSTempl matched;
        COXRecordSet items;
        CString error;
        EXPECT_EQ(COvSpiderHelper::ReadBBSForumItems(index, L"<html><title>Other</title></html>", matched,
                                                     items, &error),
                  0);
        // The text says that no matching forum template was found.
        EXPECT_EQ(error, L"未找到论坛匹配模板");
        EXPECT_EQ(items.GetCount(), 0);
    }
    {
        // A failing query leaves the error text as it was.
        ConfigExec(L"DROP TABLE SYSBBSTEMPL");
        COXBBSTempl matched;
        COXRecordSet items;
        CString error = L"untouched";
        // Returns 0 just as for an unknown page; only the error text tells the two apart. This
        // block comes last because the templates are gone once the table is dropped.
        EXPECT_EQ(COvSpiderHelper::ReadBBSForumItems(index, page, matched, items, &error), 0);
        EXPECT_EQ(error, L"untouched");
    }
}

// One site holds fields for two sheets. A call for the reply sheet must take that sheet's fields
// alone and report the parent field separately from the extracted values.
TEST_P(ForumItemsWorldTest, PostFieldsOfOneSheetAndParentMarks) {
    SiteRulePtr site = MakeSite(L"postfields", L"http://127.0.0.1:9/", kThreadSheet);
    ASSERT_NE(site, nullptr);
    AddSheetField(site.get(), kThreadSheet, L"TITLE", L"<h2>", L"</h2>");
    AddSheetField(site.get(), kReplySheet, L"BODY", L"<p>", L"</p>");
    ISpiderSiteField* parent = site->AddSiteField(L"THREADID", 0, kReplySheet);
    parent->SetExtractFieldMethod(5);
    // SaveForumSite gives the same field L"19"; the leading blank here must make no difference to
    // its being recognised as a parent mark.
    parent->SetExtractParam1(L" 19");
    CURLItem post;
    post.m_strURL = L"http://127.0.0.1:9/thread/1.html";
    const CString html = L"<h2>Title</h2><p>Body</p>";

    COXObject marks, record;
    EXPECT_EQ(COvSpiderHelper::DoExtractBBSRecord(site.get(), post, html, kReplySheet, marks, record), 1);
    EXPECT_EQ(record.GetValue(L"BODY"), L"Body");
    CString value;
    // THREADID refers to the opening post, whose id this call is not given. It is therefore left
    // out of the record and only marked in marks, for the caller to fill in.
    EXPECT_FALSE(record.Lookup(L"THREADID", value));
    // TITLE would match the <h2> in this page, but it belongs to the thread sheet.
    EXPECT_FALSE(record.Lookup(L"TITLE", value));
    EXPECT_EQ(marks.GetValue(L"THREADID"), L"1");

    // The site has no fields for sheet 999, so the call returns 0 and must leave the record as it
    // came, neither cleared nor added to.
    COXObject noMarks, unchanged;
    unchanged.SetAt(L"KEEP", L"me");
    EXPECT_EQ(COvSpiderHelper::DoExtractBBSRecord(site.get(), post, html, 999, noMarks, unchanged), 0);
    EXPECT_EQ(unchanged.GetCount(), 1);
    EXPECT_EQ(noMarks.GetCount(), 0);
    // A null site is refused with 0 as well.
    EXPECT_EQ(COvSpiderHelper::DoExtractBBSRecord(nullptr, post, html, kReplySheet, noMarks, unchanged), 0);
}

// TEST_P cases run only once their suite is instantiated, so a new world test class in this file
// needs a line like this one too.
ORVO_SPIDER_APP_SUITE(ForumItemsWorldTest);
