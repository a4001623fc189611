// The paged-URL page and the URL parameter dialog with their real widgets: templates typed and
// added, a cell edited, the page-URL test run on the page job against a loopback site, and the
// parameter dialog ended with OK and with Cancel.
#include <gtest/gtest.h>

#include <string>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "CrawlTestServer.h"
#include "OrvoAppLib/wx/OXWxGuiHost.h"
#include "OvSpiderMod/siterule/IExtractURLParam.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderSitePage.h"
#include "OvSpiderMod/ui/rulecfg/WebSitePageUrlPage.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteUrlParamDlg.h"
#include "RuleCfgWindowSupport.h"
#include "common/SpiderAppWorld.h"

namespace {

using namespace RuleCfgTest;
using SpiderRuleCfg::CWebSitePageUrlPage;
using SpiderRuleCfg::CWebSiteUrlParamDlg;

// Fixture that puts one paged-URL page into a real frame. The wx host is installed in the app for
// the length of a test, boxes keeps the message texts in the order shown, and server answers the
// loopback requests.
class PagingWindowsTest : public SpiderAppWorld {
protected:
    // The display check comes first so that nothing is set up on a machine without one. An ASSERT
    // or skip in the base SetUp returns from the base alone, hence the second check before the
    // host is installed.
    void SetUp() override {
        if (!WxTestHasDisplay())
            GTEST_SKIP() << "no display: set DISPLAY or run under xvfb-run";
        SpiderAppWorld::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        app.SetGuiHost(&wxHost);
        server.Pages("list", [](const std::string&) { return "<html><body>共<b>37</b>页</body></html>"; });
    }
    // Runs after a skipped SetUp too, so frame may still be null. Destroy only queues a top-level
    // window for deletion, so events are pumped before the host is taken away and the base is torn
    // down.
    void TearDown() override {
        if (frame)
            frame->Destroy();
        PumpPending();
        app.SetGuiHost(nullptr);
        SpiderAppWorld::TearDown();
    }

    CWebSitePageUrlPage* OpenPage(IOXSpiderSite* site) {
        frame = new wxFrame(nullptr, wxID_ANY, L"分页记录采集", wxDefaultPosition, wxSize(760, 620));
        auto* page = new CWebSitePageUrlPage(frame, 10, L"分页记录采集");
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(page, 1, wxEXPAND);
        frame->SetSizer(sizer);
        page->LoadSiteRule(site);
        frame->Show();
        frame->Layout();
        PumpSettled();
        return page;
    }

    COXWxGuiHost wxHost;
    BoxAnswers boxes;
    CrawlTestServer server;
    wxFrame* frame = nullptr;
};

TEST_P(PagingWindowsTest, AUserAddsATemplateAndTestsThePages) {
    // The switch is set before the page is built. With it at 0 the page count controls stay
    // hidden, although the rule itself asks for the count.
    app.SetAppRunTimeParam(L"PAM_SPIDER_HASEXTRPAGECOUNT", L"0");
    SiteRulePtr site = MakeSite(L"A", server.WUrl("/list"), 50, {{L"ExtractPageCount", L"1"}});
    CWebSitePageUrlPage* page = OpenPage(site.get());
    EXPECT_FALSE(Tagged<wxCheckBox>(page, CWebSitePageUrlPage::kExtractCount)->IsShown());
    EXPECT_FALSE(Tagged<wxTextCtrl>(page, CWebSitePageUrlPage::kCountPreFix)->IsShown());
    EXPECT_FALSE(Tagged<wxButton>(page, CWebSitePageUrlPage::kParams)->IsShown());

    // The template box is still empty, so this click brings up the first message, which the later
    // count of two messages includes.
    Click(page, CWebSitePageUrlPage::kAdd);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], L"请输入待采集的链接地址或链接模板");

    Tagged<wxTextCtrl>(page, CWebSitePageUrlPage::kTemplate)->SetValue(ToWx(server.WUrl("/list?page={1,20,1}")));
    Tagged<wxChoice>(page, CWebSitePageUrlPage::kAction)->SetSelection(1);
    Click(page, CWebSitePageUrlPage::kAdd);
    auto* grid = Tagged<wxGrid>(page, CWebSitePageUrlPage::kList);
    ASSERT_EQ(grid->GetNumberRows(), 1);
    EXPECT_EQ(FromWx(grid->GetCellValue(0, 1)), L"采集并提取");
    ASSERT_EQ(site->GetSitePages().GetSize(), 1);
    // The stored action is not the choice index: index 1 is stored as 2. The site has the new
    // entry before SaveSiteRule is called.
    EXPECT_EQ(site->GetSitePages()[0]->GetSpiderAction(), 2);
    EXPECT_TRUE(Tagged<wxTextCtrl>(page, CWebSitePageUrlPage::kTemplate)->IsEmpty());

    // A cell edit through the grid's own editor reaches the template.
    grid->SetGridCursor(0, 2);
    grid->EnableCellEditControl();
    PumpPending();
    // GetCellEditor hands out a counted reference, which the smart pointer releases. The editor
    // has a control only once an edit has begun, hence the edit and the pumping before this.
    wxGridCellEditorPtr cellEditor(grid->GetCellEditor(0, 2));
    auto* editor = dynamic_cast<wxTextCtrl*>(cellEditor->GetControl());
    ASSERT_NE(editor, nullptr);
    editor->SetValue(L"Referer: here");
    // Ending the edit is what makes the grid store the typed text and report the change.
    grid->DisableCellEditControl();
    EXPECT_EQ(site->GetSitePages()[0]->GetRequestHeader(), L"Referer: here");
    // Cleared again so that the page test below runs without the made-up header.
    site->GetSitePages()[0]->SetRequestHeader(L"");

    Tagged<wxCheckBox>(page, CWebSitePageUrlPage::kEnable)->SetValue(true);
    Click(page, CWebSitePageUrlPage::kURLTest);
    // The job may finish before this line is reached, so either a running test or its message
    // already shown is accepted.
    EXPECT_TRUE(page->IsTesting() || boxes.texts.size() == 2);
    ASSERT_TRUE(PumpUntil([&] { return !page->IsTesting() && boxes.texts.size() == 2; }));
    const CString& shown = boxes.texts[1];
    // Counts separators plus one: "a\r\nb\r\nc" is found at 1 and 4 and gives 3. The search
    // resumes 2 further on, past the pair just found. Eleven lines therefore mean ten separators.
    int lines = 1;
    for (int at = shown.Find(L"\r\n"); at >= 0; at = shown.Find(L"\r\n", at + 2))
        ++lines;
    EXPECT_EQ(lines, 11);
    EXPECT_EQ(shown.Left(shown.Find(L"\r\n")), server.WUrl("/list?page=1"));
    Screenshot(frame, L"site-wizard-pages.png");

    ASSERT_EQ(page->SaveSiteRule(), 1);
    EXPECT_EQ(site->GetExtractPageCount(), 0);  // hidden without its switch
    EXPECT_EQ(site->GetEnableSitePage(), 1);
}

TEST_P(PagingWindowsTest, TheParameterDialogChangesTheListOnlyOnOK) {
    app.SetAppRunTimeParam(L"PAM_SPIDER_HASEXTRCPLXURL", L"1");
    SiteRulePtr site = MakeSite(L"A", server.WUrl("/list"));
    CWebSitePageUrlPage* page = OpenPage(site.get());
    struct Row {
        const char* name;
        int button;
        // Size of the site's parameter list after the dialog has closed.
        INT_PTR count;
    };
    // The order matters: OK takes the list from 0 to 1, and Cancel then has to leave that 1 alone.
    const Row rows[] = {{"ok", wxID_OK, 1}, {"cancel", wxID_CANCEL, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Handed over before the click that opens the dialog, since the lambda is what fills it in
        // and ends it.
        DriveWhenShown<CWebSiteUrlParamDlg>([&](CWebSiteUrlParamDlg* dialog) {
            Tagged<wxTextCtrl>(dialog, CWebSiteUrlParamDlg::kName)->SetValue(L"page");
            Tagged<wxChoice>(dialog, CWebSiteUrlParamDlg::kSource)->SetSelection(1);
            Tagged<wxTextCtrl>(dialog, CWebSiteUrlParamDlg::kPreFix)->SetValue(L"<b>");
            Tagged<wxCheckBox>(dialog, CWebSiteUrlParamDlg::kIncPreFix)->SetValue(true);
            Click(dialog, CWebSiteUrlParamDlg::kAdd);
            auto* grid = Tagged<wxGrid>(dialog, CWebSiteUrlParamDlg::kList);
            // The grid is one row ahead of the site, 1 against 0 and then 2 against 1, because the
            // site's list is not touched until OK.
            EXPECT_EQ(grid->GetNumberRows(), static_cast<int>(site->GetExtrPageParams().GetSize()) + 1);
            EXPECT_EQ(FromWx(grid->GetCellValue(grid->GetNumberRows() - 1, 3)), L"包含");
            EXPECT_TRUE(grid->IsReadOnly(0, 3));
            wxCommandEvent click(wxEVT_BUTTON, row.button);
            click.SetEventObject(dialog->FindWindow(row.button));
            dialog->ProcessWindowEvent(click);
        });
        Click(page, CWebSitePageUrlPage::kParams);
        ASSERT_EQ(site->GetExtrPageParams().GetSize(), row.count);
        IExtractURLParam* param = site->GetExtrPageParams()[0];
        EXPECT_EQ(param->GetParamName(), L"page");
        EXPECT_EQ(param->GetValueSource(), 1);
        EXPECT_EQ(param->GetIncludePreFix(), 1);
    }
}

ORVO_SPIDER_APP_SUITE(PagingWindowsTest);

}  // namespace
