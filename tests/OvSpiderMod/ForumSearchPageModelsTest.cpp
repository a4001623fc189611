// The models of the search-engine site page, the forum template and channel pages, the forum
// subscription panel and the board picker, against site rules and templates made through the
// loaded spider module and the loopback forum of the forum world.
#include <gtest/gtest.h>

#include <string>

#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OvSpiderMod/ForumWorld.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/siterule/ISiteSearchParam.h"
#include "OvSpiderMod/ui/rulecfg/model/BBSItemMatchRuleModel.h"
#include "OvSpiderMod/ui/rulecfg/model/BBSTemplMatchRuleModel.h"
#include "OvSpiderMod/ui/rulecfg/model/ForumItemPanelModel.h"
#include "OvSpiderMod/ui/rulecfg/model/WebSiteSrhSitePageModel.h"

namespace {

using namespace SpiderRuleCfg;
using SpiderObjects::COXBBSTempl;
using SpiderObjects::COXMatch;

// COXMatch is filled field by field here so that the tables below can write a rule as one
// expression: the text before the value, the text after it, and the value looked for between them.
COXMatch MatchRule(const wchar_t* preFix, const wchar_t* subFix, const wchar_t* value) {
    COXMatch rule;
    rule.m_strPreFix = preFix;
    rule.m_strSubFix = subFix;
    rule.m_strMatchVal = value;
    return rule;
}

// The verdict combines the two lists: at least one rule of A must be satisfied, and if B has
// rules, at least one of those as well. A with only the Discuz title fails; A with both titles and
// an empty B matches. An empty A is never a match, even with a satisfied B.
TEST(ForumMatchTest, ListsAThenB) {
    const CString page =
        L"<html><head><TITLE>PhpWind Forum</TITLE></head><body><div id=\"f\">Powered</div></body>";
    // The marks and values differ in case from the page on purpose: the page has <TITLE> and
    // PhpWind, the rule <title> and phpwind.
    const COXMatch title = MatchRule(L"<title>", L"</title>", L"phpwind");
    const COXMatch titleOther = MatchRule(L"<title>", L"</title>", L"Discuz");
    const COXMatch footer = MatchRule(L"<div id=\"f\">", L"</div>", L"POWERED");
    const COXMatch footerOther = MatchRule(L"<div id=\"f\">", L"</div>", L"nothing");
    struct Row {
        const char* name;
        std::vector<COXMatch> a;
        std::vector<COXMatch> b;
        const wchar_t* shown;
    };
    // An empty match value counts as unsatisfied even though both marks are found, so a
    // half-filled rule cannot match every page with a title.
    const Row rows[] = {
        {"A empty", {}, {footer}, CForumMatchTest::kNotMatched},
        {"first satisfied A, B failing",
         {titleOther, title, footer},
         {footerOther},
         CForumMatchTest::kNotMatched},
        {"B empty", {titleOther, title}, {}, CForumMatchTest::kMatched},
        {"case ignored in marks and value", {title}, {footer}, CForumMatchTest::kMatched},
        {"empty match value", {MatchRule(L"<title>", L"</title>", L"")}, {}, CForumMatchTest::kNotMatched},
        {"mark not found", {MatchRule(L"<h1>", L"</h1>", L"phpwind")}, {}, CForumMatchTest::kNotMatched},
        {"one satisfied B row", {title}, {footerOther, footer}, CForumMatchTest::kMatched},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows keep std::vector because it can be written as a brace list; the test function
        // takes CArray, so each list is copied over in order.
        CArray<COXMatch> a, b;
        for (const COXMatch& rule : row.a)
            a.Add(rule);
        for (const COXMatch& rule : row.b)
            b.Add(rule);
        EXPECT_EQ(CForumMatchTest::Test(page, a, b), row.shown);
    }
}

// Tests that edit a template call MakeTemplate first and work on templ and site directly. The
// panel tests leave these two alone and go through templates stored with AddTemplateRow.
class ForumSearchPageModelsTest : public ForumWorld {
protected:
    // A template of the forum world kept by the test, and its site.
    void MakeTemplate() {
        FillTemplate(templ, L"Loopback BBS", L"TestBBS");
        // Points the template at the loopback forum, so a test that fetches the template's address
        // stays on this machine.
        templ.SetTestBBSURL(pages.WUrl("/forum/index.html"));
        site = MakeSite(L"templsite", L"", kThreadSheet);
        ASSERT_NE(site, nullptr);
    }
    // The panel value's bag and its board rows.
    static void ReadValue(const CString& xml, COXObject& value, COXRecordSet& boards) {
        // A fatal assertion needs a function returning void, which is why the results come back
        // through reference parameters.
        ASSERT_TRUE(value.FromXML(xml));
        // The ticked boards travel as a record set in XML, nested as one value inside the panel's
        // own XML, so two parses are needed.
        boards.RecordsFormXML(value.GetValue(L"PAM_FORUMNBBSITEM"));
    }

    COXBBSTempl templ;
    // Null until MakeTemplate has run.
    SiteRulePtr site;
};

// Load copies the template into the model, edits stay in the model, and Save either writes
// everything or, without a test address, nothing.
TEST_P(ForumSearchPageModelsTest, TemplatePageStoresOnlyWithATestAddress) {
    MakeTemplate();
    CBBSTemplMatchRuleModel model;
    EXPECT_EQ(model.templName, L"PHPWind 6.0");
    // The default address must end in index.php, which is 9 characters long: for an address of 30
    // characters Find has to return 21.
    EXPECT_EQ(model.testURL.Find(L"index.php"), model.testURL.GetLength() - 9);
    model.Load(&templ, site.get());
    EXPECT_EQ(model.templName, L"Loopback BBS");
    ASSERT_EQ(model.rulesA.GetSize(), 1);

    model.rulesA.Add(CBBSTemplMatchRuleModel::DefaultRule());
    model.rulesB.Add(MatchRule(L"<body>", L"</body>", L"board"));
    model.logonUser = L"tester";
    model.logonPswd = L"secret";
    // The address is cleared last, with rules and account already edited, so the refused Save has
    // something it could have written by mistake.
    model.testURL.Empty();
    EXPECT_EQ(model.Save(), 0);
    EXPECT_EQ(model.errorText, L"请输入论坛测试地址");
    // Still the one rule that was loaded, although the model now holds two.
    EXPECT_EQ(templ.GetMatchRulesA().GetSize(), 1);
    EXPECT_EQ(site->GetLogonUser(), L"");

    model.testURL = pages.WUrl("/forum/index.html");
    ASSERT_EQ(model.Save(), 1);
    // The loaded rule plus the default one; the default was added second, hence index 1 below.
    ASSERT_EQ(templ.GetMatchRulesA().GetSize(), 2);
    EXPECT_EQ(templ.GetMatchRulesA()[1].m_strMatchVal, L"<b>PHPWind</b>");
    ASSERT_EQ(templ.GetMatchRulesB().GetSize(), 1);
    // The account belongs to the template's site, not to the template.
    EXPECT_EQ(site->GetLogonUser(), L"tester");
    EXPECT_EQ(site->GetLogonPswd(), L"secret");
    EXPECT_TRUE(templ.GetProperties()->GetValue(L"LogonUser").IsEmpty());
}

// The path under test is snapshot, fetch and extraction, then ApplyTest, which hands the result to
// the model. Of the four board rows served, the one without a name and the one without an address
// are dropped, leaving Board 1 and Board 3.
TEST_P(ForumSearchPageModelsTest, ChannelsOfALoopbackFrontPage) {
    pages.Pages("front", [](const std::string&) {
        return std::string(
            "<html><body><table><tr class=\"board\"><td><a href=\"/board/1.html\">Board 1</a></td></tr>"
            "<tr class=\"board\"><td><a href=\"/board/2.html\"></a></td></tr>"
            "<tr class=\"board\"><td><a href=\"\">No address</a></td></tr>"
            "<tr class=\"board\"><td><a href=\"/board/3.html\">Board 3</a></td></tr></table></body></html>");
    });
    MakeTemplate();
    // Has to follow MakeTemplate, which sets the address of the forum index.
    templ.SetTestBBSURL(pages.WUrl("/front/index.html"));
    CBBSItemMatchRuleModel model;
    model.SetTemplate(&templ);
    model.SetTestSite(site.get());
    // The single rule that came with the filled template; it is the one that recognises the board
    // rows of the served page.
    ASSERT_EQ(model.RowCount(), 1);
    model.AddRule(CBBSItemMatchRuleModel::DefaultRule());
    EXPECT_EQ(model.RowText(1, 2), L"thread.php?fid-");

    // The test runs on the rules on screen: the default rule finds nothing here, the world's does.
    const COXObject snapshot = model.TemplateSnapshot();
    // Both rules are in the template at this point, before any Save.
    EXPECT_EQ(templ.GetItemRules().GetSize(), 2);
    // TestChannels gets only the snapshot and returns its findings as a value; the model's channel
    // list changes when ApplyTest is called with them.
    const ChannelTest test = CBBSItemMatchRuleModel::TestChannels(snapshot);
    ASSERT_TRUE(test.fetched);
    // An empty text from ApplyTest means success; otherwise it is the reason to show.
    EXPECT_TRUE(model.ApplyTest(test).IsEmpty());
    ASSERT_EQ(model.channels.size(), 2u);
    EXPECT_EQ(model.channels[1].name, L"Board 3");
    EXPECT_EQ(model.channels[1].url, pages.WUrl("/board/3.html"));
    EXPECT_EQ(model.CountText(), L"共从该论坛中提取出:2频道");
    EXPECT_FALSE(model.pageText.IsEmpty());

    // Choosing a channel writes its name and address into the test site. With two channels the
    // valid indexes are 0 and 1, so 2 is refused.
    ASSERT_TRUE(model.SetTestChannel(1));
    EXPECT_EQ(site->GetSiteName(), L"Board 3");
    EXPECT_EQ(site->GetSiteURL(), pages.WUrl("/board/3.html"));
    EXPECT_FALSE(model.SetTestChannel(2));

    // A failed extraction keeps the listed channels and says why.
    model.DeleteRows({0});
    ASSERT_EQ(model.Save(), 1);
    ASSERT_EQ(templ.GetItemRules().GetSize(), 1);
    const ChannelTest none = CBBSItemMatchRuleModel::TestChannels(model.TemplateSnapshot());
    EXPECT_FALSE(model.ApplyTest(none).IsEmpty());
    EXPECT_EQ(model.channels.size(), 2u);
}

// Recognition and application both run in three steps: Begin checks the input, a call on the class
// does the work from plain arguments, and End puts the result into the model. The panel value is
// then built from the ticked boards.
TEST_P(ForumSearchPageModelsTest, PanelAnswersTickedBoardsOfItsTemplate) {
    const int forumSite = SaveForumSite(L"panelrules");
    AddTemplateRow(4, L"Loopback BBS", 1, forumSite);
    CForumItemPanelModel model;
    model.LoadTemplates();
    // The list opens with the entry for an unknown type, so the one stored template sits at index
    // 1.
    ASSERT_EQ(model.templates.GetSize(), 2);
    EXPECT_EQ(model.templates[0].text, L"未知类型");

    model.address = pages.WUrl("/forum/index.html");
    // BeginRecognise answers with an error text, empty when the work may go on.
    ASSERT_TRUE(model.BeginRecognise().IsEmpty());
    EXPECT_TRUE(model.EndRecognise(CForumItemPanelModel::Recognise(model.address)).IsEmpty());
    EXPECT_EQ(model.templIndex, 1);
    EXPECT_EQ(model.templSiteId, forumSite);
    ASSERT_EQ(model.boards.size(), 3u);
    EXPECT_FALSE(model.boards[0].ticked);
    // Ticking the first and third of three boards leaves a gap, so the second answered record must
    // be Board 3 and not Board 2.
    model.boards[0].ticked = TRUE;
    model.boards[2].ticked = TRUE;
    model.user = L"me";
    model.password = L"pw";

    for (int needLogon : {0, 1}) {
        SCOPED_TRACE(needLogon);
        model.needLogon = needLogon;
        COXObject value;
        COXRecordSet boards;
        ReadValue(model.GetPanelValue(), value, boards);
        EXPECT_EQ(value.GetValue(L"PAM_RETURNMULTIITEM"), L"1");
        EXPECT_EQ(value.GetValue(L"PAM_BBSURL"), model.address);
        ASSERT_EQ(boards.GetCount(), 2);
        EXPECT_EQ(boards.GetAt(1)->GetValue(L"PAM_SITENAME"), L"Board 3");
        // Each answered board checked here names the site of the recognised template, which is
        // what ties it to its gathering rules.
        EXPECT_EQ(boards.GetAt(1)->GetValue(L"PAM_REFSITEID"), COXStringHelper::toString(forumSite));
        CString user;
        // Lookup tells a missing key from an empty value: without a logon the user must not be in
        // the bag at all, though the model still holds one.
        EXPECT_EQ(value.Lookup(L"PAM_FORUMLOGONUSER", user) != 0, needLogon == 1);
    }

    // An application of the unknown entry empties the list; one of the template fills it again.
    model.templIndex = 0;
    CString error;
    // Index 0 has no template to apply, so BeginApply refuses and clears the boards listed before.
    EXPECT_FALSE(model.BeginApply(error));
    EXPECT_TRUE(model.boards.empty());
    model.templIndex = 1;
    ASSERT_TRUE(model.BeginApply(error));
    // The 4 is the record ID given to AddTemplateRow, not the position in the list, which is 1.
    EXPECT_TRUE(model.EndApply(CForumItemPanelModel::ApplyTemplate(model.address, 4)).IsEmpty());
    EXPECT_EQ(model.boards.size(), 3u);

    // A failed recognition after a success leaves no board without its template's site.
    model.TickAll(TRUE);
    // A board page instead of the forum index; no stored template recognises it.
    model.address = pages.WUrl("/board/1.html");
    ASSERT_TRUE(model.BeginRecognise().IsEmpty());
    EXPECT_FALSE(model.EndRecognise(CForumItemPanelModel::Recognise(model.address)).IsEmpty());
    EXPECT_EQ(model.templSiteId, 0);
    EXPECT_EQ(model.templIndex, 0);
    EXPECT_TRUE(model.boards.empty());
    COXObject value;
    COXRecordSet boards;
    ReadValue(model.GetPanelValue(), value, boards);
    EXPECT_EQ(value.GetValue(L"PAM_RETURNMULTIITEM"), L"0");
    EXPECT_EQ(boards.GetCount(), 0);
}

// A site ID of 0 makes TestLogon recognise the address first; a given ID is used as it is. In both
// error rows tried stays false, meaning the test stopped before a logon was attempted.
TEST_P(ForumSearchPageModelsTest, PanelLogonTestNeedsATemplateAndAnAccount) {
    const int forumSite = SaveForumSite(L"logonrules");
    AddTemplateRow(5, L"Loopback BBS", 1, forumSite);
    const CString forum = pages.WUrl("/forum/index.html");
    struct Row {
        const char* name;
        CString address;
        int siteId;
        const wchar_t* user;
        const wchar_t* error;
    };
    const Row rows[] = {
        {"no template found", pages.WUrl("/board/1.html"), 0, L"me", L"没有相应的论坛模板"},
        {"no account", forum, forumSite, L"", L"输入的登录信息不完整"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ForumLogonTest test = CForumItemPanelModel::TestLogon(row.address, row.siteId, row.user, L"pw");
        EXPECT_EQ(test.errorText, row.error);
        EXPECT_FALSE(test.tried);
    }
    // Recognised first, then logged on with a copy of the template's site (which needs none).
    const ForumLogonTest test = CForumItemPanelModel::TestLogon(forum, 0, L"me", L"pw");
    EXPECT_TRUE(test.recognised);
    EXPECT_EQ(test.siteId, forumSite);
    EXPECT_TRUE(test.tried);
    EXPECT_TRUE(test.ok);
    // Read back from storage: the account used for the test must not have been saved with the
    // template's site.
    EXPECT_EQ(ReadSite(forumSite, 0)->GetLogonUser(), L"");
}

// Load lists only records with a name, so list rows and records have different indexes: rows 0, 1
// and 2 stand for records 0, 2 and 3.
TEST_P(ForumSearchPageModelsTest, PickerMarksOnlyTickedListedBoards) {
    COXRecordSet records;
    const wchar_t* const rows[][3] = {{L"One", L"http://127.0.0.1/1", L""},
                                      {L"", L"http://127.0.0.1/x", L""},
                                      {L"Two", L"http://127.0.0.1/2", L"1"},
                                      {L"Three", L"http://127.0.0.1/3", L""}};
    for (const auto& row : rows) {
        auto* record = new COXObject;
        record->SetValue(L"FORUMNAME", row[0]);
        record->SetValue(L"FORUMURL", row[1]);
        // Sets the value only for the record that was selected before; the others have no such
        // value.
        if (*row[2])
            record->SetValue(L"SELECTED", row[2]);
        records.Add(record);
    }
    CSelectBBSForumModel model;
    // The model keeps working on this record set: MarkSelected takes no argument and its marks
    // appear in records, which must therefore stay alive as long as the model is used.
    model.Load(&records);
    ASSERT_EQ(model.rows.size(), 3u);
    // All rows start ticked, whether or not their record was marked as selected.
    EXPECT_TRUE(model.rows[0].ticked && model.rows[1].ticked && model.rows[2].ticked);
    model.TickAll(FALSE);
    EXPECT_FALSE(model.rows[0].ticked || model.rows[1].ticked || model.rows[2].ticked);
    // Row 2 is record 3, the board named Three, because the nameless record was left out.
    model.rows[2].ticked = TRUE;
    // Writes a mark for ticked rows and clears none, so the unticked record 2 keeps its earlier
    // one.
    model.MarkSelected();
    EXPECT_EQ(records.GetAt(0)->GetValue(L"SELECTED"), L"");
    EXPECT_EQ(records.GetAt(1)->GetValue(L"SELECTED"), L"");
    EXPECT_EQ(records.GetAt(2)->GetValue(L"SELECTED"), L"1");  // what it had stays
    EXPECT_EQ(records.GetAt(3)->GetValue(L"SELECTED"), L"1");
}

// AddParam builds a parameter from the model's new fields and adds it to the loaded site at once,
// without a Save; the encoded cell is worked out from the parameter's test data and method.
TEST_P(ForumSearchPageModelsTest, SearchParametersShowTheirEncodedTestData) {
    SiteRulePtr engine = MakeSite(L"engine", L"http://127.0.0.1/s?q=@KEY@", 50);
    CWebSiteSrhSitePageModel model;
    model.Load(engine.get());
    for (int method = 0; method < CWebSiteSrhSitePageModel::kEncodeMethods; ++method) {
        SCOPED_TRACE(method);
        // Gives each parameter its own name, KEY0, KEY1 and so on. It must be set in every round,
        // since a successful AddParam empties the field.
        model.newName.Format(L"KEY%d", method);
        model.newMethod = method;
        model.newOptions = L"a,b";
        model.newSelectOption = 1;
        ISiteSearchParam* param = model.AddParam();
        ASSERT_NE(param, nullptr);
        EXPECT_TRUE(model.newName.IsEmpty());
        // No test data was entered, so this is the default. Being Chinese text, it also makes the
        // effect of an encoding visible.
        EXPECT_EQ(param->GetParamValue(), L"测试");
        EXPECT_EQ(param->GetSelectOption(), 1);
        // A new parameter goes to the end of the list.
        const int row = model.RowCount() - 1;
        EXPECT_EQ(model.CellText(row, CWebSiteSrhSitePageModel::kColMethod), model.methods[method]);
        const CString encoded = model.CellText(row, CWebSiteSrhSitePageModel::kColEncoded);
        EXPECT_EQ(encoded, COvSpiderHelper::EncodeString(L"测试", method));
        // Methods 0 and 2 leave this text as it is; every other method must change it.
        EXPECT_EQ(encoded == L"测试", method == 0 || method == 2);
    }
    EXPECT_EQ(engine->GetSiteSearchParams().GetSize(), CWebSiteSrhSitePageModel::kEncodeMethods);

    // A cell edit of the method (by its text) and of the data changes the encoded cell.
    ASSERT_TRUE(model.SetParamCell(0, CWebSiteSrhSitePageModel::kColMethod, model.methods[4]));
    ASSERT_TRUE(model.SetParamCell(0, CWebSiteSrhSitePageModel::kColTestData, L"a b"));
    EXPECT_EQ(model.CellText(0, CWebSiteSrhSitePageModel::kColEncoded),
              COvSpiderHelper::EncodeString(L"a b", 4));
    // The method cell is set by the text of a method, and a text that is not in the list is
    // refused.
    EXPECT_FALSE(model.SetParamCell(0, CWebSiteSrhSitePageModel::kColMethod, L"9"));
    model.newName.Empty();
    EXPECT_EQ(model.AddParam(), nullptr);
    ASSERT_TRUE(model.DeleteParam(0));
    // Deleting also acts on the site directly, so its count drops by one without a Save.
    EXPECT_EQ(engine->GetSiteSearchParams().GetSize(), CWebSiteSrhSitePageModel::kEncodeMethods - 1);
}

// The sheet query and preset are set before Load, which fills both sheet lists from the query. The
// site is made with sheet 0, which leaves the choice to the preset.
TEST_P(ForumSearchPageModelsTest, SearchSiteSaveChecksAndReplySheet) {
    SiteRulePtr engine = MakeSite(L"engine", L"http://127.0.0.1/s?q=@KEY@", 0, {{L"SiteType", L"1"}});
    CWebSiteSrhSitePageModel model;
    model.SetSheetQuery(L"SELECT 50 AS PAM_RECORDID, 'News' AS PAM_SHOWNAME UNION ALL SELECT 71, 'Replies'",
                        0);
    model.SetPresetSheetID(71);
    model.Load(engine.get());
    ASSERT_EQ(model.sheets.GetSize(), 2);
    // The two sheets plus the leading entry for none, so a sheet's index here is one higher than
    // in the main list: sheet 71 is 1 there and 2 here.
    ASSERT_EQ(model.replySheets.GetSize(), 3);
    EXPECT_EQ(model.replySheets[0].text, L"无");
    EXPECT_EQ(model.sheetIndex, 1);  // the preset
    EXPECT_EQ(model.replyIndex, 0);

    struct Check {
        const char* name;
        const wchar_t* siteName;
        const wchar_t* engineURL;
        int sheetIndex;
        const wchar_t* errorId;
    };
    // Each row fills in one field more than the row before, which pins the order of the checks:
    // name, then address, then sheet. An index of -1 means nothing is chosen.
    const Check checks[] = {
        {"no name", L"", L"", -1, L"ID_SRCHSITECFG_INPUTSITENAME"},
        {"no engine address", L"Engine", L"", -1, L"ID_SRCHSITECFG_INPUTSITEURL"},
        {"no sheet", L"Engine", L"http://127.0.0.1/", -1, L"ID_SRCHSITECFG_INPUTSHEET"},
    };
    for (const Check& check : checks) {
        SCOPED_TRACE(check.name);
        model.siteName = check.siteName;
        model.engineURL = check.engineURL;
        model.sheetIndex = check.sheetIndex;
        EXPECT_FALSE(model.IsComplete());
        EXPECT_EQ(model.Save(), 0);
        EXPECT_EQ(model.errorId, check.errorId);
        // The site still has the sheet it was made with, so a refused Save has not written the
        // preset either.
        EXPECT_EQ(engine->GetSYSRESID(), 0);
    }

    model.sheetIndex = 0;
    EXPECT_TRUE(model.IsComplete());
    struct Reply {
        int index;
        int subSheet;
        int siteType;
        const wchar_t* header;
        int useHeader;
    };
    // The order matters: the first row stores reply sheet 71, type 2 and a header, and the second
    // must undo all of it, back to sheet 0, the loaded type 1 and the header switch off.
    for (const Reply& reply : {Reply{2, 71, 2, L"Referer: x", 1}, Reply{0, 0, 1, L"", 0}}) {
        SCOPED_TRACE(reply.index);
        model.replyIndex = reply.index;
        model.requestHeader = reply.header;
        ASSERT_EQ(model.Save(), 1);
        EXPECT_EQ(engine->GetSubSheetID(), reply.subSheet);
        EXPECT_EQ(engine->GetSiteType(), reply.siteType);  // "无" gives back the loaded type
        EXPECT_EQ(engine->GetUseReqHeader(), reply.useHeader);
        EXPECT_EQ(engine->GetSYSRESID(), 50);
        EXPECT_EQ(engine->GetExtractSpecialURL(), 1);
        EXPECT_EQ(engine->GetEngineURL(), L"http://127.0.0.1/");
    }
}

// gtest runs TEST_P cases only for a suite that is instantiated; ForumMatchTest uses plain TEST
// and needs no such line.
ORVO_SPIDER_APP_SUITE(ForumSearchPageModelsTest);

}  // namespace
