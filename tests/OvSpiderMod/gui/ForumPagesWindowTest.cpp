// The search-engine page, the forum template wizard, the forum panel and the board picker with
// their real widgets, against the loopback forum of the forum world: parameters added and edited
// in the grid; a new template given its rules through the two rule dialogs, tested on page jobs
// and stored by the module's action; boards recognised and ticked in the panel that the action
// makes; boards picked in the dialog that the subscription action opens through the wx host.
#include <gtest/gtest.h>

#include <string>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "OrvoAppLib/wx/OXWxGuiHost.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/gui/WindowHandles.h"
#include "OvSpiderMod/ForumWorld.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/siterule/ISiteSearchParam.h"
#include "OvSpiderMod/ui/rulecfg/BBSItemMatchRule.h"
#include "OvSpiderMod/ui/rulecfg/BBSTemplMatchRule.h"
#include "OvSpiderMod/ui/rulecfg/SelectBBSForumDlg.h"
#include "OvSpiderMod/ui/rulecfg/WebForumBBSItemDlg.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteSrhSitePage.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteWizardSheet.h"
#include "RuleCfgWindowSupport.h"
#include "SpiderWindowsTestSupport.h"

namespace {

using namespace RuleCfgTest;
using namespace SpiderRuleCfg;

// Fixture that adds the wx side to the forum world: the GUI host handed to the app, the record of
// message boxes, and at most one top-level frame. Tests that put a page or panel in a window of
// their own use Frame and ShowFrame; tests that start an action opening its own dialog need
// neither.
class ForumPagesWindowTest : public ForumWorld {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp at once, before the world is built, and gtest still calls
        // TearDown afterwards; frame is null then.
        if (!WxTestHasDisplay())
            GTEST_SKIP() << "no display: set DISPLAY or run under xvfb-run";
        ForumWorld::SetUp();
        // A skip or fatal failure inside ForumWorld::SetUp leaves only that function, so it has to
        // be asked for here before app is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        app.SetGuiHost(&wxHost);
    }
    void TearDown() override {
        // Destroy on a top-level window only queues it for deletion. The pump that follows lets
        // the queue run, so the frame and its pages can go while the world they refer to still
        // stands.
        if (frame)
            frame->Destroy();
        PumpPending();
        ForumWorld::TearDown();
    }
    // Makes the frame without showing it and gives it the sizer that ShowFrame needs, so it must
    // be called first. Only the latest frame is remembered: a second call in one test would leave
    // the first out of TearDown.
    wxFrame* Frame(const wchar_t* title) {
        frame = new wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, wxSize(760, 620));
        frame->SetSizer(new wxBoxSizer(wxVERTICAL));
        return frame;
    }
    // Proportion 1 with wxEXPAND makes the content fill the frame. The layout and the settling
    // pump come before the tests read sizes or visibility, which mean little on a window that was
    // never laid out.
    void ShowFrame(wxWindow* content) {
        frame->GetSizer()->Add(content, 1, wxEXPAND);
        frame->Show();
        frame->Layout();
        PumpSettled();
    }
    COXWxGuiHost wxHost;
    // Texts of the message boxes in the order shown. Nothing here empties the list, so a wait for
    // "not empty" marks a new box only while no earlier one has come up in that test.
    BoxAnswers boxes;
    wxFrame* frame = nullptr;
};

// Added parameters and cell edits reach the site rule at once, and the test reads them from the
// engine before any save. The site type changes only through SaveSiteRule. The parameter is named
// KEY, like the @KEY@ placeholder in the site address.
TEST_P(ForumPagesWindowTest, SearchParametersAreEncodedAsTheyAreEdited) {
    SiteRulePtr engine = MakeSite(L"engine", L"http://127.0.0.1/s?q=@KEY@", 50, {{L"SiteType", L"1"}});
    Frame(L"搜索引擎");
    auto* page = new CWebSiteSrhSitePage(frame, WIZKEY_SEARCHSITE, L"搜索引擎");
    // Literal rows stand in for a table, giving two sheets, 50 and 71, without any stored data.
    page->SetSheetQuery(L"SELECT 50 AS PAM_RECORDID, 'News' AS PAM_SHOWNAME UNION ALL SELECT 71, 'Replies'",
                        0);
    page->LoadSiteRule(engine.get());
    ShowFrame(page);
    auto* reply = Tagged<wxChoice>(page, CWebSiteSrhSitePage::kReply);
    EXPECT_TRUE(reply->IsShown());  // "PAM_SPIDER_ENABLESUBSHEET" is on in this world

    Tagged<wxTextCtrl>(page, CWebSiteSrhSitePage::kParamName)->SetValue(L"KEY");
    // The position in the method list is also the method's number: entry 3 is compared with
    // EncodeString(..., 3) below, and entry 0 later reads back as method 0.
    Tagged<wxChoice>(page, CWebSiteSrhSitePage::kMethod)->SetSelection(3);
    Click(page, CWebSiteSrhSitePage::kAdd);
    auto* grid = Tagged<wxGrid>(page, CWebSiteSrhSitePage::kList);
    ASSERT_EQ(grid->GetNumberRows(), 1);
    EXPECT_EQ(FromWx(grid->GetCellValue(0, 2)), L"测试");
    EXPECT_EQ(FromWx(grid->GetCellValue(0, 3)), COvSpiderHelper::EncodeString(L"测试", 3));
    EXPECT_TRUE(Tagged<wxTextCtrl>(page, CWebSiteSrhSitePage::kParamName)->IsEmpty());
    ASSERT_EQ(engine->GetSiteSearchParams().GetSize(), 1);

    // The method chosen in the cell's own editor: "不编码" shows the data as it is.
    grid->SetGridCursor(0, 1);
    // The editor's combo box exists only once editing has begun, so the cell is opened and the
    // loop pumped before GetControl is asked.
    grid->EnableCellEditControl();
    PumpPending();
    // GetCellEditor hands out a counted reference that the caller must release; the smart pointer
    // does so at the end of the test.
    wxGridCellEditorPtr editor(grid->GetCellEditor(0, 1));
    auto* methods = dynamic_cast<wxComboBox*>(editor->GetControl());
    ASSERT_NE(methods, nullptr);
    methods->SetSelection(0);
    // Selecting an entry from code sends no event. Closing the editor is what saves the value into
    // the cell, and the rule's method and the encoded column follow from that.
    grid->DisableCellEditControl();
    EXPECT_EQ(engine->GetSiteSearchParams()[0]->GetEncodeMethod(), 0);
    EXPECT_EQ(FromWx(grid->GetCellValue(0, 3)), L"测试");
    RuleCfgTest::Screenshot(frame, L"search-site-page.png");

    // A reply sheet makes the site type 2; "无" gives back the type it was loaded with.
    EXPECT_EQ(page->SaveSiteRule(), 0);
    // The refused save returned 0 and raised the first box of the test, so adding and editing the
    // parameter raised none. The ASSERT guards the index on the next line.
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], L"请输入该站点的采集入口地址");
    Tagged<wxTextCtrl>(page, CWebSiteSrhSitePage::kEngineURL)->SetValue(L"http://127.0.0.1/");
    // The order matters: entry 2 first turns type 1 into 2, and only then can entry 0 show that
    // the loaded type 1 comes back. With the order reversed, the type would be 1 without having
    // been restored.
    for (const auto& [index, type] : {std::pair{2, 2}, std::pair{0, 1}}) {
        SCOPED_TRACE(index);
        reply->SetSelection(index);
        ASSERT_EQ(page->SaveSiteRule(), 1) << (boxes.texts.empty() ? "" : Utf8(boxes.texts.back()));
        EXPECT_EQ(engine->GetSiteType(), type);
    }
}

TEST_P(ForumPagesWindowTest, ASearchEngineSiteStartsOnItsOwnPage) {
    // The driver is set up before Act because the action opens the wizard and answers only after
    // it has closed; the callback works on the sheet in between.
    DriveWhenShown<CWebSiteWizardSheet>([&](CWebSiteWizardSheet* sheet) {
        EXPECT_EQ(FromWx(sheet->GetTitle()), L"搜索引擎配置-配置向导");
        ASSERT_EQ(sheet->GetCurrentKey(), WIZKEY_SEARCHSITE);
        auto* page = dynamic_cast<CWebSiteSrhSitePage*>(sheet->FindPage(WIZKEY_SEARCHSITE));
        ASSERT_NE(page, nullptr);
        // The list query below yields sheets 50 and 70 in that order, and the preset is 70, hence
        // the zero-based entry 1.
        EXPECT_EQ(Tagged<wxChoice>(page, CWebSiteSrhSitePage::kSheet)->GetSelection(), 1);  // the preset
        Tagged<wxTextCtrl>(page, CWebSiteSrhSitePage::kName)->SetValue(L"Loopback search");
        Tagged<wxTextCtrl>(page, CWebSiteSrhSitePage::kEngineURL)->SetValue(ToWx(pages.WUrl("/search")));
        Tagged<wxTextCtrl>(page, CWebSiteSrhSitePage::kQuery)->SetValue(ToWx(pages.WUrl("/search?q=@KEY@")));
        PumpPending();
        EXPECT_TRUE(page->CheckComplete());
        sheet->OnFinish();
    });
    const CString answer =
        Act(L"CallAddNewSpiderSite",
            {{L"PAM_ENGINEFLAG", L"1"},
             {L"PAM_SITEATPOS", L"1"},
             {L"PAM_RESPOSITION", L"1"},
             {L"PAM_PRESETSHEETID", L"70"},
             {L"PAM_LISTTABLESQL",
              L"SELECT 50 AS PAM_RECORDID, 'News' AS PAM_SHOWNAME UNION ALL SELECT 70, 'Threads'"}});
    // The answer is the site rule as XML. It is read back into a fresh object, and a wrong runtime
    // type gives null through the cast, which the next ASSERT also catches.
    SiteRulePtr rule(dynamic_cast<IOXSpiderSite*>(app.CreateRuntimeObj(6001)));
    ASSERT_TRUE(rule && rule->LoadFromXML(answer)) << Utf8(answer);
    EXPECT_EQ(rule->GetEngineURL(), pages.WUrl("/search"));
    // The query address becomes the site URL with @KEY@ left unreplaced, while the entry address
    // is kept apart as the engine URL.
    EXPECT_EQ(rule->GetSiteURL(), pages.WUrl("/search?q=@KEY@"));
    EXPECT_EQ(rule->GetSYSRESID(), 70);
    EXPECT_EQ(rule->GetExtractSpecialURL(), 1);
    EXPECT_GT(rule->GetSiteID(), 0);
}

// The wizard runs through two pages, each with a rule dialog and a test on page jobs. What is
// typed there is checked only after the action returns, in the stored template row and the site it
// points to.
TEST_P(ForumPagesWindowTest, ANewForumTemplateIsTestedAndStored) {
    // Address of the second board. Choosing that board as the test channel must make this the
    // stored site's URL.
    const CString channel = pages.WUrl("/board/2.html");
    DriveWhenShown<CWebSiteWizardSheet>([&](CWebSiteWizardSheet* sheet) {
        ASSERT_EQ(sheet->GetCurrentKey(), WIZKEY_BBSTEMPL);
        auto* templPage = dynamic_cast<CBBSTemplMatchRule*>(sheet->FindPage(WIZKEY_BBSTEMPL));
        ASSERT_NE(templPage, nullptr);
        auto* name = Tagged<wxTextCtrl>(templPage, CBBSTemplMatchRule::kName);
        EXPECT_EQ(FromWx(name->GetValue()), L"PHPWind 6.0");
        EXPECT_TRUE(Tagged<wxTextCtrl>(templPage, CBBSTemplMatchRule::kPassword)->HasFlag(wxTE_PASSWORD));
        name->SetValue(L"Loopback BBS");
        Tagged<wxTextCtrl>(templPage, CBBSTemplMatchRule::kTestURL)
            ->SetValue(ToWx(pages.WUrl("/forum/index.html")));
        Tagged<wxTextCtrl>(templPage, CBBSTemplMatchRule::kUser)->SetValue(L"tester");

        // Registered before the click on kAddA, since that click opens the dialog. By the time the
        // click returns, the rule has to be in the list.
        DriveWhenShown<CMatchRuleDlg>([](CMatchRuleDlg* dialog) {
            auto* preFix = Tagged<wxTextCtrl>(dialog, CMatchRuleDlg::kPreFix);
            EXPECT_EQ(FromWx(preFix->GetValue()), L"Powered by <a");
            // The preset prefix gives way to the title tags, with testbbs as the match value. The
            // same word is looked for in MATCHTEMPLRULE at the end, which shows that this rule was
            // stored.
            preFix->SetValue(L"<title>");
            Tagged<wxTextCtrl>(dialog, CMatchRuleDlg::kSubFix)->SetValue(L"</title>");
            Tagged<wxTextCtrl>(dialog, CMatchRuleDlg::kMatchValue)->SetValue(L"testbbs");
            Click(dialog, 1);  // OK
        });
        Click(templPage, CBBSTemplMatchRule::kAddA);
        EXPECT_EQ(Tagged<wxListCtrl>(templPage, CBBSTemplMatchRule::kListA)->GetItemCount(), 1);
        Click(templPage, CBBSTemplMatchRule::kTest);
        // The test runs on page jobs while the loop is pumped, so the page, the sheet and the
        // verdict box are all waited for before the text is read.
        ASSERT_TRUE(
            PumpUntil([&] { return !templPage->IsTesting() && !sheet->IsBusy() && !boxes.texts.empty(); }));
        EXPECT_EQ(boxes.texts.back(), L"符合论坛匹配规则");

        wxButton* next = nullptr;
        for (wxWindow* child : sheet->GetChildren())
            if (SpiderUi::GetResourceId(child) == CWebSiteWizardSheet::kNext)
                next = dynamic_cast<wxButton*>(child);
        ASSERT_NE(next, nullptr);
        // OnNextStep is called directly and not through the button, so the button's state is
        // waited for explicitly.
        ASSERT_TRUE(PumpUntil([&] { return next->IsEnabled(); }));
        sheet->OnNextStep();
        ASSERT_EQ(sheet->GetCurrentKey(), WIZKEY_BBSFORUM);
        auto* forumPage = dynamic_cast<CBBSItemMatchRule*>(sheet->FindPage(WIZKEY_BBSFORUM));
        ASSERT_NE(forumPage, nullptr);

        DriveWhenShown<CMatchItemDlg>([](CMatchItemDlg* dialog) {
            auto* block = Tagged<wxTextCtrl>(dialog, CMatchItemDlg::kMatchValue);
            EXPECT_EQ(FromWx(block->GetValue()), L"thread.php?fid-");
            // The preset block text is cleared, and boards are then marked out by the table row
            // tags of the loopback forum.
            block->SetValue(L"");
            Tagged<wxTextCtrl>(dialog, CMatchItemDlg::kMatchPreFix)->SetValue(L"<tr class=\"board\">");
            Tagged<wxTextCtrl>(dialog, CMatchItemDlg::kMatchSubFix)->SetValue(L"</tr>");
            Tagged<wxTextCtrl>(dialog, CMatchItemDlg::kTitlePreFix)->SetValue(L"\">");
            // Keeps the title prefix "> out of the extracted name; the stored site must be called
            // exactly "Board 2".
            Tagged<wxCheckBox>(dialog, CMatchItemDlg::kIncTitlePreFix)->SetValue(false);
            Tagged<wxTextCtrl>(dialog, CMatchItemDlg::kURLPreFix)->SetValue(L"href=");
            Tagged<wxTextCtrl>(dialog, CMatchItemDlg::kURLSubFix)->SetValue(L">");
            Click(dialog, 1);  // OK
        });
        Click(forumPage, CBBSItemMatchRule::kAdd);
        Click(forumPage, CBBSItemMatchRule::kTest);
        auto* count = Tagged<wxStaticText>(forumPage, CBBSItemMatchRule::kCount);
        // The label still holding its starting text means that no result has been written yet, so
        // its change is part of the wait.
        ASSERT_TRUE(PumpUntil([&] {
            return !forumPage->IsTesting() && !sheet->IsBusy() && count->GetLabel() != L"频道识别效果:";
        }));
        EXPECT_EQ(FromWx(count->GetLabel()), L"共从该论坛中提取出:3频道");

        // The second channel becomes the test channel through the list's menu command.
        auto* channels = Tagged<CBBSForumListCtrl>(forumPage, CBBSItemMatchRule::kChannels);
        ASSERT_EQ(channels->GetItemCount(), 3);
        // The menu command acts on the selected row. Rows count from 0, so row 1 is the second
        // board; the command event is sent straight to the list without opening a menu.
        channels->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        wxCommandEvent command(wxEVT_MENU, CBBSForumListCtrl::kSetTestChannel);
        channels->ProcessWindowEvent(command);
        // Red marks the test channel; row 0 is checked too, so that colouring every row would not
        // pass.
        EXPECT_EQ(channels->GetItemTextColour(1), wxColour(255, 0, 0));
        EXPECT_NE(channels->GetItemTextColour(0), wxColour(255, 0, 0));
        channels->SetItemState(1, 0, wxLIST_STATE_SELECTED);
        RuleCfgTest::Screenshot(sheet, L"forum-template-wizard.png");
        sheet->OnFinish();
    });
    // The action answers with an empty string here, so the outcome is read from the configuration
    // tables.
    EXPECT_EQ(Act(L"CallAddNewBBSForumTempl", {{L"PAM_SPIDERRESID", L"70"},
                                               {L"PAM_SUBSHEETID", L"71"},
                                               {L"PAM_RESATPOS", L"0"},
                                               {L"PAM_SITEATPOS", L"0"}}),
              L"");
    // These queries have no WHERE clause and count on the new template being the only row in
    // SYSBBSTEMPL.
    EXPECT_EQ(ConfigScalar(L"SELECT TEMPLNAME FROM SYSBBSTEMPL"), L"Loopback BBS");
    EXPECT_NE(ConfigScalar(L"SELECT MATCHTEMPLRULE FROM SYSBBSTEMPL").Find(L"testbbs"), -1);
    const int siteId = COXStringHelper::ParseINT(ConfigScalar(L"SELECT SITEID FROM SYSBBSTEMPL"));
    SiteRulePtr stored = ReadSite(siteId, 0);
    ASSERT_NE(stored, nullptr);
    // The site takes its address and name from the channel marked red, and its logon user from the
    // first page.
    EXPECT_EQ(stored->GetSiteURL(), channel);
    EXPECT_EQ(stored->GetSiteName(), L"Board 2");
    EXPECT_EQ(stored->GetLogonUser(), L"tester");
}

TEST_P(ForumPagesWindowTest, TheForumPanelAnswersItsTickedBoards) {
    // The site is saved first because the template row carries its id, and the same id must come
    // back as PAM_REFSITEID.
    const int forumSite = SaveForumSite(L"panelrules");
    AddTemplateRow(4, L"Loopback BBS", 1, forumSite);
    Frame(L"论坛订阅");
    auto* host = new HostPanel(frame);
    ShowFrame(host);
    // Window handles travel as text in both directions: the host's goes in as a parameter and the
    // panel's comes back as the answer. The panel stays open after Act, so the test works on it
    // directly without a driver.
    const CString answer =
        Act(L"CallCreateWebForumItemPanel", {}, {{L"PAM_INPLACEWND", HandleToText(GetWindowHandle(host))}});
    auto* panel = dynamic_cast<CWebForumBBSItemDlg*>(GetHandleWindow(HandleFromText(answer)));
    ASSERT_NE(panel, nullptr) << Utf8(answer);
    EXPECT_EQ(panel->GetSize(), host->GetClientSize());
    auto* user = Tagged<wxTextCtrl>(panel, CWebForumBBSItemDlg::kUser);
    EXPECT_FALSE(user->IsShown());

    Tagged<wxTextCtrl>(panel, CWebForumBBSItemDlg::kAddress)->SetValue(ToWx(pages.WUrl("/forum/index.html")));
    SendMessage(panel->GetSafeHwnd(), CWnd::kCommandMessage, CWebForumBBSItemDlg::kRecognise, 0);
    auto* boards = Tagged<wxListCtrl>(panel, CWebForumBBSItemDlg::kBoards);
    ASSERT_TRUE(PumpUntil([&] { return !panel->IsBusy() && boards->GetItemCount() == 3; }));
    // Entry 0 is what remains selected when nothing is recognised, as the end of the test shows;
    // entry 1 is the single template row added above.
    EXPECT_EQ(Tagged<wxChoice>(panel, CWebForumBBSItemDlg::kTemplates)->GetSelection(), 1);
    EXPECT_FALSE(boards->IsItemChecked(0));
    // Boards 0 and 2 are ticked only to be cleared, then board 1 alone. The single record expected
    // below would be more if clearing had left a tick behind.
    boards->CheckItem(0, true);
    boards->CheckItem(2, true);
    SendMessage(panel->GetSafeHwnd(), CWnd::kCommandMessage, CWebForumBBSItemDlg::kClearAll, 0);
    EXPECT_FALSE(boards->IsItemChecked(0) || boards->IsItemChecked(2));
    boards->CheckItem(1, true);

    auto* needLogon = Tagged<wxCheckBox>(panel, CWebForumBBSItemDlg::kNeedLogon);
    needLogon->SetValue(true);
    // SetValue changes the box without sending an event, so the tick is sent by hand; without it
    // the logon fields would stay hidden.
    wxCommandEvent tick(wxEVT_CHECKBOX, needLogon->GetId());
    tick.SetEventObject(needLogon);
    needLogon->ProcessWindowEvent(tick);
    EXPECT_TRUE(user->IsShown());
    user->SetValue(L"me");
    auto* password = Tagged<wxTextCtrl>(panel, CWebForumBBSItemDlg::kPassword);
    EXPECT_TRUE(password->HasFlag(wxTE_PASSWORD));
    password->SetValue(L"pw");
    RuleCfgTest::Screenshot(frame, L"forum-panel.png");

    CString value;
    // SendMessage returns only after the panel has handled the message, so the address of a local
    // string can be passed for the panel to fill.
    SendMessage(panel->GetSafeHwnd(), SpiderUi::kGetValueMessage, 0, reinterpret_cast<LPARAM>(&value));
    COXObject bag;
    ASSERT_TRUE(bag.FromXML(value)) << Utf8(value);
    COXRecordSet chosen;
    // The answer is nested: the outer XML is a bag of values, and PAM_FORUMNBBSITEM in it is
    // itself the XML of a record set.
    chosen.RecordsFormXML(bag.GetValue(L"PAM_FORUMNBBSITEM"));
    ASSERT_EQ(chosen.GetCount(), 1);
    EXPECT_EQ(chosen.GetAt(0)->GetValue(L"PAM_SITENAME"), L"Board 2");
    EXPECT_EQ(chosen.GetAt(0)->GetValue(L"PAM_REFSITEID"), COXStringHelper::toString(forumSite));
    EXPECT_EQ(bag.GetValue(L"PAM_FORUMNEEDLOGON"), L"1");
    EXPECT_EQ(bag.GetValue(L"PAM_FORUMLOGONUSER"), L"me");

    // A recognition that finds no template empties the boards.
    Tagged<wxTextCtrl>(panel, CWebForumBBSItemDlg::kAddress)->SetValue(ToWx(pages.WUrl("/board/1.html")));
    panel->RecogniseForum();
    // The boards of the first recognition may still be listed when the wait begins, so it is the
    // message box that marks the end of this one.
    ASSERT_TRUE(PumpUntil([&] { return !panel->IsBusy() && !boxes.texts.empty(); }));
    EXPECT_EQ(boards->GetItemCount(), 0);
    EXPECT_EQ(Tagged<wxChoice>(panel, CWebForumBBSItemDlg::kTemplates)->GetSelection(), 0);
}

// The picker opens with every board ticked, unlike the panel. Clearing all and ticking only entry
// 1 must therefore leave one row in SYSBBSFORUM, "Board 2".
TEST_P(ForumPagesWindowTest, TheBoardPickerMarksTheTickedBoards) {
    const int forumSite = SaveForumSite(L"pickrules");
    AddTemplateRow(1, L"first", 10, forumSite);
    // Set up before Act, which opens the picker; the last click, on button 1, accepts the choice.
    DriveWhenShown<CSelectBBSForumDlg>([](CSelectBBSForumDlg* dialog) {
        auto* list = Tagged<wxCheckListBox>(dialog, CSelectBBSForumDlg::kList);
        ASSERT_EQ(list->GetCount(), 3u);
        EXPECT_TRUE(list->IsChecked(0) && list->IsChecked(1) && list->IsChecked(2));
        Click(dialog, CSelectBBSForumDlg::kClearAll);
        EXPECT_FALSE(list->IsChecked(0) || list->IsChecked(1) || list->IsChecked(2));
        list->Check(1);
        Click(dialog, 1);
    });
    EXPECT_EQ(Act(L"CallRetrieveBBSForumItems", {{L"PAM_BBSFORUMURL", pages.WUrl("/forum/index.html")}}),
              L"");
    EXPECT_EQ(Count(L"SYSBBSFORUM"), 1);
    EXPECT_EQ(Scalar(L"SELECT FORUMNAME FROM SYSBBSFORUM"), L"Board 2");
}

ORVO_SPIDER_APP_SUITE(ForumPagesWindowTest);

}  // namespace
