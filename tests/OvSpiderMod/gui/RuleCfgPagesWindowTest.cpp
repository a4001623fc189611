// The rule pages of the wizard with their real widgets: on the paged-URL page templates typed
// and added, a cell edited, the page-URL and page-count tests run on the page job against a
// loopback site, and the parameter dialog ended with OK and with Cancel; the next-page page's
// rule switch and test, and its custom rule on the part of the link chosen; the post-data page's
// help as written, its text and grid kept in step and a pair the text would cut apart refused.
#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/clipbrd.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "CrawlTestServer.h"
#include "OrvoAppLib/wx/OXWxGuiHost.h"
#include "OvSpiderMod/siterule/IExtractURLParam.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderSitePage.h"
#include "OvSpiderMod/ui/rulecfg/WebBlockListBox.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteChkCodePage.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteExtrUrlPage.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteMiscWizPage.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteNextUrlPage.h"
#include "OvSpiderMod/ui/rulecfg/WebSitePageUrlPage.h"
#include "OvSpiderMod/ui/rulecfg/WebSitePostDatPage.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteUrlParamDlg.h"
#include "RuleCfgWindowSupport.h"
#include "common/SpiderAppWorld.h"

namespace {

using namespace RuleCfgTest;
using SpiderRuleCfg::CWebBlockListBox;
using SpiderRuleCfg::CWebSiteChkCodePage;
using SpiderRuleCfg::CWebSiteExtrUrlPage;
using SpiderRuleCfg::CWebSiteMiscWizPage;
using SpiderRuleCfg::CWebSiteNextUrlPage;
using SpiderRuleCfg::CWebSitePageUrlPage;
using SpiderRuleCfg::CWebSitePostDatPage;
using SpiderRuleCfg::CWebSiteUrlParamDlg;

// Fixture for the rule page tests. The base supplies the app settings, loopback server, site rule,
// frame and recorded message boxes, and this class adds the served pages and a way to host one
// page in a frame. A test sets its app parameters and the site first, then opens the page, because
// the page takes its state from both while it loads.
class RuleCfgPagesWindowTest : public RuleWindowWorld<> {
protected:
    void SetUp() override {
        RuleWindowWorld::SetUp();
        // A fatal failure or a skip inside the base SetUp only returns from that function, so it
        // has to be checked here before the server is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Each path under "list" gets the same body, whatever its query. The number sits inside a
        // b element, so a cut by marks can give either 37 alone or the text with its tags.
        server.Pages("list", [](const std::string&) { return "<html><body>共<b>37</b>页</body></html>"; });
    }

    // "/art/1" to "/art/3", each part linking the next by "下一页".
    void ServeArticleInThreeParts() {
        // The handler runs at request time and asks the server for its address then, which is why
        // it captures the fixture. The part number is the last character of the path, so only
        // single digits work: "/art/2" gives 2.
        server.Pages("art", [this](const std::string& path) {
            const int part = path.back() - '0';
            std::string html = "<html><body>part " + std::to_string(part);
            // Part 3 has no link, which ends the chain. A path such as "/art/9" also gets a page
            // without a link, since 9 is not below 3.
            if (part < 3)
                html += " <a href=\"" + server.Url("/art/" + std::to_string(part + 1)) + "\">下一页</a>";
            return html + "</body></html>";
        });
    }

    // Hosts one wizard page in a frame of its own and returns it. The page is a child of the
    // frame, so wxWidgets destroys it with the frame and tests must not delete it. The site is
    // passed as a raw pointer and has to outlive the page, so tests keep it in the fixture.
    template <class Page = CWebSitePageUrlPage>
    Page* OpenPage(IOXSpiderSite* site, int key = 10) {
        frame = new wxFrame(nullptr, wxID_ANY, L"分页", wxDefaultPosition, wxSize(760, 620));
        auto* page = new Page(frame, key, L"分页");
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(page, 1, wxEXPAND);
        frame->SetSizer(sizer);
        // The rule is loaded before the frame is shown and laid out, so controls the rule hides or
        // shows are already settled when the sizer measures them.
        page->LoadSiteRule(site);
        frame->Show();
        frame->Layout();
        PumpSettled();
        return page;
    }
};

// Walks one paged template through its whole life: refused while empty, added, edited in the grid,
// tested against the server and saved. The message boxes are counted from the start of the test,
// so box 0 is the refusal and box 1 the test result.
TEST_P(RuleCfgPagesWindowTest, AUserAddsATemplateAndTestsThePages) {
    // Set before the page opens, because the checks below expect the count controls hidden at
    // once, even though the rule itself asks for a page count.
    app.SetAppRunTimeParam(L"PAM_SPIDER_HASEXTRPAGECOUNT", L"0");
    site = MakeSite(L"A", server.WUrl("/list"), 50, {{L"ExtractPageCount", L"1"}});
    CWebSitePageUrlPage* page = OpenPage(site.get());
    EXPECT_FALSE(Tagged<wxCheckBox>(page, CWebSitePageUrlPage::kExtractCount)->IsShown());
    EXPECT_FALSE(Tagged<wxTextCtrl>(page, CWebSitePageUrlPage::kCountPreFix)->IsShown());
    EXPECT_FALSE(Tagged<wxButton>(page, CWebSitePageUrlPage::kParams)->IsShown());

    // The template box is still empty, so this click has to end in a message and not in a new row.
    Click(page, CWebSitePageUrlPage::kAdd);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], L"请输入待采集的链接地址或链接模板");

    Tagged<wxTextCtrl>(page, CWebSitePageUrlPage::kTemplate)
        ->SetValue(ToWx(server.WUrl("/list?page={1,20,1}")));
    // The choice index and the stored action differ: entry 1 is shown in the grid as 采集并提取 and is
    // stored as action 2.
    Tagged<wxChoice>(page, CWebSitePageUrlPage::kAction)->SetSelection(1);
    Click(page, CWebSitePageUrlPage::kAdd);
    auto* grid = Tagged<wxGrid>(page, CWebSitePageUrlPage::kList);
    ASSERT_EQ(grid->GetNumberRows(), 1);
    EXPECT_EQ(FromWx(grid->GetCellValue(0, 1)), L"采集并提取");
    ASSERT_EQ(site->GetSitePages().GetSize(), 1);
    EXPECT_EQ(site->GetSitePages()[0]->GetSpiderAction(), 2);
    EXPECT_TRUE(Tagged<wxTextCtrl>(page, CWebSitePageUrlPage::kTemplate)->IsEmpty());

    // A cell edit through the grid's own editor reaches the template.
    grid->SetGridCursor(0, 2);
    // Enabling the edit control creates and shows the editor. The pending events are pumped before
    // its control is fetched and typed into.
    grid->EnableCellEditControl();
    PumpPending();
    // GetCellEditor hands over a counted reference, and the smart pointer gives it back when the
    // test ends. A plain pointer would need its own DecRef.
    wxGridCellEditorPtr cellEditor(grid->GetCellEditor(0, 2));
    auto* editor = dynamic_cast<wxTextCtrl*>(cellEditor->GetControl());
    ASSERT_NE(editor, nullptr);
    editor->SetValue(L"Referer: here");
    // Closing the editor is what commits the typed text and raises the grid's change event. Until
    // then the template still holds its old header.
    grid->DisableCellEditControl();
    EXPECT_EQ(site->GetSitePages()[0]->GetRequestHeader(), L"Referer: here");
    // Cleared again so the address test below runs on the template as it was added.
    site->GetSitePages()[0]->SetRequestHeader(L"");

    Tagged<wxCheckBox>(page, CWebSitePageUrlPage::kEnable)->SetValue(true);
    Click(page, CWebSitePageUrlPage::kURLTest);
    // The job may already be over when the click returns, so either state is accepted here: still
    // testing, or the second box already shown.
    EXPECT_TRUE(page->IsTesting() || boxes.texts.size() == 2);
    // Both conditions are needed, as the end of the job and its message need not be seen in the
    // same pump.
    ASSERT_TRUE(PumpUntil([&] { return !page->IsTesting() && boxes.texts.size() == 2; }));
    const CString& shown = boxes.texts[1];
    // Counts lines as breaks plus one, so ten CRLF pairs give 11. The search resumes two
    // characters after each hit to step over the pair just found.
    int lines = 1;
    for (int at = shown.Find(L"\r\n"); at >= 0; at = shown.Find(L"\r\n", at + 2))
        ++lines;
    // The template runs up to 20, but the box is expected to hold 11 lines, so the message is
    // shorter than the full list of pages.
    EXPECT_EQ(lines, 11);
    EXPECT_EQ(shown.Left(shown.Find(L"\r\n")), server.WUrl("/list?page=1"));
    Screenshot(frame, L"site-wizard-pages.png");

    // The switch ticked above is read from the site only after this save.
    ASSERT_EQ(page->SaveSiteRule(), 1);
    EXPECT_EQ(site->GetExtractPageCount(), 0);  // hidden without its switch
    EXPECT_EQ(site->GetEnableSitePage(), 1);
}

// Runs the page-count test twice on the served "共<b>37</b>页" and compares the message with the
// piece cut out. It never calls SaveSiteRule, so the values read at the end can only have been
// stored by the test button.
TEST_P(RuleCfgPagesWindowTest, ThePageCountTestCutsByTheMarksOnScreen) {
    app.SetAppRunTimeParam(L"PAM_SPIDER_HASEXTRPAGECOUNT", L"1");
    site = MakeSite(L"A", server.WUrl("/list"), 50, {{L"ExtractPageCount", L"1"}});
    CWebSitePageUrlPage* page = OpenPage(site.get());
    ASSERT_TRUE(Tagged<wxButton>(page, CWebSitePageUrlPage::kCountTest)->IsShown());
    // Marks typed and tested at once, without leaving the page first.
    const struct {
        // The first row leaves its marks out and has the tags in them, which gives "37". The
        // second keeps its marks and has no tags in them, so the tags stay in the result:
        // "共<b>37</b>页".
        const wchar_t* preFix;
        const wchar_t* subFix;
        bool include;
        const wchar_t* shown;
    } cases[] = {{L"共<b>", L"</b>页", false, L"37"}, {L"共", L"页", true, L"共<b>37</b>页"}};
    for (const auto& test : cases) {
        Tagged<wxTextCtrl>(page, CWebSitePageUrlPage::kCountPreFix)->SetValue(test.preFix);
        Tagged<wxTextCtrl>(page, CWebSitePageUrlPage::kCountSubFix)->SetValue(test.subFix);
        Tagged<wxCheckBox>(page, CWebSitePageUrlPage::kIncCountPreFix)->SetValue(test.include);
        Tagged<wxCheckBox>(page, CWebSitePageUrlPage::kIncCountSubFix)->SetValue(test.include);
        // Boxes pile up over the loop, so each turn waits for exactly one more than it started
        // with. Waiting for a fixed count would pass too early on the second turn.
        const size_t before = boxes.texts.size();
        Click(page, CWebSitePageUrlPage::kCountTest);
        ASSERT_TRUE(PumpUntil([&] { return !page->IsTesting() && boxes.texts.size() == before + 1; }));
        EXPECT_EQ(boxes.texts.back(), test.shown) << test.preFix;
    }
    // These are the marks of the last row, and they replaced those of the first.
    EXPECT_EQ(site->GetPageCountPreFix(), L"共");
    EXPECT_EQ(site->GetIncPageCountSubFix(), 1);
}

// Adds the same parameter twice through the dialog, ending once with OK and once with Cancel. The
// rows share one site and must stay in this order, because the Cancel row relies on the entry the
// OK row left behind.
TEST_P(RuleCfgPagesWindowTest, TheParameterDialogChangesTheListOnlyOnOK) {
    app.SetAppRunTimeParam(L"PAM_SPIDER_HASEXTRCPLXURL", L"1");
    site = MakeSite(L"A", server.WUrl("/list"));
    CWebSitePageUrlPage* page = OpenPage(site.get());
    struct Row {
        const char* name;
        int button;
        INT_PTR count;
    };
    // OK takes the list from 0 to 1. Cancel then starts from 1, adds a second row in the dialog
    // and must leave the site at 1 again.
    const Row rows[] = {{"ok", wxID_OK, 1}, {"cancel", wxID_CANCEL, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Registered before the click that opens the dialog, because the site's list is checked as
        // soon as that click returns and the dialog must be filled in and closed by then.
        DriveWhenShown<CWebSiteUrlParamDlg>([&](CWebSiteUrlParamDlg* dialog) {
            Tagged<wxTextCtrl>(dialog, CWebSiteUrlParamDlg::kName)->SetValue(L"page");
            Tagged<wxChoice>(dialog, CWebSiteUrlParamDlg::kSource)->SetSelection(1);
            Tagged<wxTextCtrl>(dialog, CWebSiteUrlParamDlg::kPreFix)->SetValue(L"<b>");
            Tagged<wxCheckBox>(dialog, CWebSiteUrlParamDlg::kIncPreFix)->SetValue(true);
            Click(dialog, CWebSiteUrlParamDlg::kAdd);
            auto* grid = Tagged<wxGrid>(dialog, CWebSiteUrlParamDlg::kList);
            // The site's list does not grow while the dialog is open, so the grid is one row ahead
            // of it: 1 against 0 in the OK turn, 2 against 1 in the Cancel turn.
            EXPECT_EQ(grid->GetNumberRows(), static_cast<int>(site->GetExtrPageParams().GetSize()) + 1);
            EXPECT_EQ(FromWx(grid->GetCellValue(grid->GetNumberRows() - 1, 3)), L"包含");
            EXPECT_TRUE(grid->IsReadOnly(0, 3));
            // Ends the dialog by sending it the button event directly. The event names the real
            // button as its source, as a user's click would.
            wxCommandEvent click(wxEVT_BUTTON, row.button);
            click.SetEventObject(dialog->FindWindow(row.button));
            dialog->ProcessWindowEvent(click);
        });
        Click(page, CWebSitePageUrlPage::kParams);
        // This must be a fatal check, since the next line reads entry 0 and an empty list has
        // none.
        ASSERT_EQ(site->GetExtrPageParams().GetSize(), row.count);
        IExtractURLParam* param = site->GetExtrPageParams()[0];
        EXPECT_EQ(param->GetParamName(), L"page");
        EXPECT_EQ(param->GetValueSource(), 1);
        EXPECT_EQ(param->GetIncludePreFix(), 1);
    }
}

// Starts with the custom rule in use, switches to automatic, then steps to a sample article and
// expects its later parts in the list. The site is read after the run to show that the test itself
// stored the new choice.
TEST_P(RuleCfgPagesWindowTest, TheNextPagePageSwitchesItsRuleAndListsTheNextPages) {
    app.SetAppRunTimeParam(L"PAM_SPIDER_HASEXTRCPLXURL", L"0");
    ServeArticleInThreeParts();
    site = MakeSite(L"A", server.WUrl("/art/1"), 50,
                    {{L"SpiderHtmlNextPage", L"1"}, {L"ExtractPageURLMethod", L"1"}});
    auto* page = OpenPage<CWebSiteNextUrlPage>(site.get(), 13);
    auto* rule = Tagged<wxTextCtrl>(page, CWebSiteNextUrlPage::kRule);
    EXPECT_TRUE(rule->IsShown());
    EXPECT_FALSE(Tagged<wxButton>(page, CWebSiteNextUrlPage::kParams)->IsShown());
    EXPECT_FALSE(Tagged<wxTextCtrl>(page, CWebSiteNextUrlPage::kRangePreFix)->IsShown());
    auto* automatic = Tagged<wxRadioButton>(page, CWebSiteNextUrlPage::kAuto);
    automatic->SetValue(true);
    // Setting a radio button's value in code raises no event in wxWidgets, so the page would not
    // notice the switch. The event is built and sent by hand to make the rule box hide.
    wxCommandEvent choose(wxEVT_RADIOBUTTON, automatic->GetId());
    choose.SetEventObject(automatic);
    automatic->ProcessWindowEvent(choose);
    EXPECT_FALSE(rule->IsShown());

    COXURLArray samples;
    // The first sample leads to a page without a next link. Only the step to the second one can
    // fill the list, so a list with rows also shows that the samples were changed.
    samples.AddURL(server.WUrl("/art/9"), L"none", L"");
    samples.AddURL(server.WUrl("/art/1"), L"first", L"");
    page->SetTestURLs(samples);
    Click(page, CWebSiteNextUrlPage::kNextSample);  // to the second sample, then its fetch and test
    EXPECT_EQ(FromWx(Tagged<wxTextCtrl>(page, CWebSiteNextUrlPage::kTitle)->GetValue()), L"first");
    auto* list = Tagged<wxListCtrl>(page, CWebSiteNextUrlPage::kList);
    // An idle page alone is not enough to wait for, because the page may be idle before its work
    // has started. The list is empty until the test reports.
    ASSERT_TRUE(PumpUntil([&] { return !page->IsBusy() && list->GetItemCount() > 0; }));
    // Part 1 links to 2 and part 2 to 3, so the chain gives two rows. The start page itself is not
    // listed.
    ASSERT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(FromWx(list->GetItemText(0)), server.WUrl("/art/2"));
    EXPECT_EQ(FromWx(list->GetItemText(1)), server.WUrl("/art/3"));
    EXPECT_TRUE(Tagged<wxButton>(page, CWebSiteNextUrlPage::kViewSource)->IsEnabled());
    EXPECT_EQ(site->GetExtractPageURLMethod(), 0);  // the test stored the values on screen

    Tagged<wxCheckBox>(page, CWebSiteNextUrlPage::kAddSeparator)->SetValue(true);
    Tagged<wxTextCtrl>(page, CWebSiteNextUrlPage::kSeparator)->SetValue(L"<hr>");
    ASSERT_EQ(page->SaveSiteRule(), 1);
    EXPECT_EQ(site->GetNextPageCharacter(), L"<hr>");
    EXPECT_EQ(site->GetAddPageSeprater(), 1);
}

// Fetches the article once and then tests four rules on it, pairing each part of the link with a
// text that matches it and one that does not. The empty results prove that a rule is compared with
// the chosen part only.
TEST_P(RuleCfgPagesWindowTest, TheCustomNextPageRuleTestsThePartOfTheLinkChosen) {
    ServeArticleInThreeParts();
    site = MakeSite(L"A", server.WUrl("/art/1"), 50,
                    {{L"SpiderHtmlNextPage", L"1"},
                     {L"CustomNextPageRule", L"1"},
                     {L"ExtractPageURLMethod", L"1"},
                     {L"CheckPageURLPosition", L"1"}});
    auto* page = OpenPage<CWebSiteNextUrlPage>(site.get(), 13);
    auto* position = Tagged<wxChoice>(page, CWebSiteNextUrlPage::kPosition);
    EXPECT_EQ(FromWx(position->GetStringSelection()), L"链接地址");  // the stored 1 tests the address
    Tagged<wxTextCtrl>(page, CWebSiteNextUrlPage::kAddress)->SetValue(ToWx(server.WUrl("/art/1")));
    Click(page, CWebSiteNextUrlPage::kFetch);
    auto* source = Tagged<wxButton>(page, CWebSiteNextUrlPage::kViewSource);
    // The source button comes on when the fetch has delivered the page, which the rule tests below
    // need.
    ASSERT_TRUE(PumpUntil([&] { return !page->IsBusy() && source->IsEnabled(); }));

    const struct {
        const wchar_t* part;
        const wchar_t* rule;
        std::vector<CString> found;
        // The title 下一页 is on the links of parts 1 and 2, so following it finds both later parts.
        // The address "/art/2" fits only the link in part 1, so the search stops after one. The
        // last two rows swap the texts and find nothing.
        int stored;
    } cases[] = {{L"链接标题", L"下一页", {server.WUrl("/art/2"), server.WUrl("/art/3")}, 0},
                 {L"链接地址", L"/art/2", {server.WUrl("/art/2")}, 1},
                 {L"链接地址", L"下一页", {}, 1},
                 {L"链接标题", L"/art/2", {}, 0}};
    auto* list = Tagged<wxListCtrl>(page, CWebSiteNextUrlPage::kList);
    for (const auto& test : cases) {
        SCOPED_TRACE(Utf8(CString(test.part) + L" " + test.rule));
        ASSERT_TRUE(position->SetStringSelection(test.part));
        Tagged<wxTextCtrl>(page, CWebSiteNextUrlPage::kRule)->SetValue(test.rule);
        // A marker row makes an empty result visible. Without it, a list that is empty because
        // nothing was found would look the same as one the test had not touched yet.
        list->InsertItem(0, L"stale");
        Click(page, CWebSiteNextUrlPage::kTest);
        // Done means idle and the marker gone, either through an empty list or through a new first
        // row.
        ASSERT_TRUE(PumpUntil([&] {
            return !page->IsBusy() && (list->GetItemCount() == 0 || list->GetItemText(0) != L"stale");
        }));
        std::vector<CString> found;
        for (int row = 0; row < list->GetItemCount(); ++row)
            found.push_back(FromWx(list->GetItemText(row)));
        EXPECT_EQ(found, test.found);
        EXPECT_EQ(site->GetCheckPageURLPosition(), test.stored);
    }
}

// Checks the help label first, then drives the same post data from the text side and from the grid
// side, looking at the other one each time. It ends by deleting all rows, which empties the text
// and the stored value.
TEST_P(RuleCfgPagesWindowTest, ThePostDataTextAndGridStayInStep) {
    // The two names differ only in case, so a comparison that ignores case would fold them into
    // one row.
    site = MakeSite(L"A", server.WUrl("/list"), 50, {{L"PostData", L"a=1&A=2"}});
    auto* page = OpenPage<CWebSitePostDatPage>(site.get(), 6);
    // The help's example shows its ampersands, which a label would take for mnemonics, and every
    // line of the help fits the label.
    auto* helpLabel = Tagged<wxStaticText>(page, CWebSitePostDatPage::kHelp);
    wxString help = helpLabel->GetLabelText();
    // The null escape character turns off wxSplit's escaping, so a backslash in the help would
    // stay as it is.
    wxArrayString helpLines = wxSplit(help, '\n', '\0');
    for (const wxString& line : helpLines)
        EXPECT_LE(helpLabel->GetTextExtent(line).GetWidth(), helpLabel->GetSize().GetWidth()) << line;
    // The label has to be tall enough for its line count times the character height, otherwise the
    // last lines would be cut off.
    EXPECT_GE(helpLabel->GetSize().GetHeight(),
              static_cast<int>(helpLines.size()) * helpLabel->GetCharHeight());
    // The line breaks are taken out because the example may be wrapped over two lines, and the
    // search needs it in one piece.
    help.Replace("\n", "");
    EXPECT_NE(help.Find("user=abcd&pswd=1234&user1=@user@"), wxNOT_FOUND) << help;
    auto* grid = Tagged<wxGrid>(page, CWebSitePostDatPage::kList);
    ASSERT_EQ(grid->GetNumberRows(), 2);  // both names kept
    auto* text = Tagged<wxTextCtrl>(page, CWebSitePostDatPage::kText);
    // Two oddities in one text: the empty pair between the ampersands is dropped, and the name
    // without a value becomes "pswd=" when the text is written back.
    text->SetValue(L"user=a&&pswd");
    // Called directly in place of moving the focus, as leaving the text box is what brings the
    // grid in step.
    page->OnTextLeft();
    ASSERT_EQ(grid->GetNumberRows(), 2);
    EXPECT_EQ(FromWx(grid->GetCellValue(1, 0)), L"pswd");
    EXPECT_EQ(FromWx(text->GetValue()), L"user=a&pswd=");

    Tagged<wxTextCtrl>(page, CWebSitePostDatPage::kName)->SetValue(L"token");
    Tagged<wxTextCtrl>(page, CWebSitePostDatPage::kValue)->SetValue(L"@token@");
    Click(page, CWebSitePostDatPage::kAdd);
    EXPECT_EQ(FromWx(text->GetValue()), L"user=a&pswd=&token=@token@");
    EXPECT_TRUE(Tagged<wxTextCtrl>(page, CWebSitePostDatPage::kName)->IsEmpty());
    Click(page, CWebSitePostDatPage::kAdd);  // no name
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], L"如何获得访问网站所需要的访问数据,请见帮助");

    // The number of turns is fixed by the rows at the start, three here, so a delete that did
    // nothing would end in a failed check and not in an endless loop. The rows below move up, so
    // row 0 is the one to delete each time.
    for (int rows = grid->GetNumberRows(); rows > 0; --rows) {
        grid->SetGridCursor(0, 0);
        Click(page, CWebSitePostDatPage::kDelete);
    }
    EXPECT_TRUE(text->IsEmpty());
    // An empty list makes the page incomplete, but saving still succeeds and stores the empty
    // text.
    EXPECT_FALSE(page->CheckComplete());
    ASSERT_EQ(page->SaveSiteRule(), 1);
    EXPECT_EQ(site->GetPostData(), L"");
}

// A name with "&" or "=", or a value with "&", came back from the stored text as other pairs.
TEST_P(RuleCfgPagesWindowTest, APairTheTextWouldCutApartIsRefused) {
    site = MakeSite(L"A", server.WUrl("/list"), 50, {{L"PostData", L"page=1"}});
    auto* page = OpenPage<CWebSitePostDatPage>(site.get(), 6);
    auto* grid = Tagged<wxGrid>(page, CWebSitePostDatPage::kList);
    auto* text = Tagged<wxTextCtrl>(page, CWebSitePostDatPage::kText);
    const CString refused = L"参数名称中不能有&和=,参数值中不能有&,值中的&请写作%26";
    const struct {
        const wchar_t* name;
        const wchar_t* value;
        bool added;
    } pairs[] = {{L"kw", L"中文 & 值", false},
                 {L"a&b", L"1", false},
                 {L"a=b", L"1", false},
                 {L"kw", L"中文 %26 值=真", true}};
    for (const auto& pair : pairs) {
        SCOPED_TRACE(Utf8(CString(pair.name) + L" " + pair.value));
        const size_t boxesBefore = boxes.texts.size();
        Tagged<wxTextCtrl>(page, CWebSitePostDatPage::kName)->SetValue(pair.name);
        Tagged<wxTextCtrl>(page, CWebSitePostDatPage::kValue)->SetValue(pair.value);
        Click(page, CWebSitePostDatPage::kAdd);
        // A refusal adds exactly one box and an accepted pair adds none.
        EXPECT_EQ(boxes.texts.size(), boxesBefore + (pair.added ? 0 : 1));
        if (!pair.added) {
            EXPECT_EQ(boxes.texts.back(), refused);
        }
    }
    // Just the fourth pair was appended to the stored "page=1"; the three refused ones left no
    // trace in the text.
    EXPECT_EQ(FromWx(text->GetValue()), L"page=1&kw=中文 %26 值=真");

    // A cell edit that would cut the pair apart goes back to the pair as it was.
    ASSERT_EQ(grid->GetNumberRows(), 2);
    // Row 1 is the pair added last and column 1 its value.
    grid->SetGridCursor(1, 1);
    grid->EnableCellEditControl();
    PumpPending();
    wxGridCellEditorPtr cellEditor(grid->GetCellEditor(1, 1));
    auto* editor = dynamic_cast<wxTextCtrl*>(cellEditor->GetControl());
    ASSERT_NE(editor, nullptr);
    editor->SetValue(L"x&y");
    grid->DisableCellEditControl();
    EXPECT_EQ(boxes.texts.back(), refused);
    EXPECT_EQ(FromWx(grid->GetCellValue(1, 1)), L"中文 %26 值=真");
    ASSERT_EQ(page->SaveSiteRule(), 1);
    EXPECT_EQ(site->GetPostData(), L"page=1&kw=中文 %26 值=真");
}

// Fills in the marks of the special-link page one by one, switches to template mode, then fetches
// the start page and expects two links and two blocks. Completeness is checked between the steps,
// since it decides whether the wizard can go on.
TEST_P(RuleCfgPagesWindowTest, TheSpecialLinkPageShowsBlocksAndLinksOfTheStartPage) {
    server.Pages("links", [](const std::string&) {
        return "<html><body><ul><li class=\"it\"><a href=\"/a/1\">One</a></li>"
               "<li class=\"it\"><a href=\"/a/2\">Two</a></li></ul></body></html>";
    });
    site = MakeSite(L"A", server.WUrl("/links"), 50, {{L"ExtractSpecialURL", L"1"}});
    auto* page = OpenPage<CWebSiteExtrUrlPage>(site.get(), 7);
    EXPECT_FALSE(page->CheckComplete());
    const struct {
        int id;
        const wchar_t* text;
    } marks[] = {{CWebSiteExtrUrlPage::kBlockPreFix, L"<li class=\"it\">"},
                 {CWebSiteExtrUrlPage::kBlockSubFix, L"</li>"},
                 {CWebSiteExtrUrlPage::kURLPreFix, L"href=\""},
                 {CWebSiteExtrUrlPage::kURLSubFix, L"\""},
                 {CWebSiteExtrUrlPage::kTitlePreFix, L"\">"},
                 {CWebSiteExtrUrlPage::kTitleSubFix, L"</a>"}};
    // The check comes before each mark is typed, so it runs with zero to five marks filled. Only
    // the sixth makes the page complete.
    for (const auto& mark : marks) {
        EXPECT_FALSE(page->CheckComplete());  // Next stays off while a mark is empty
        Tagged<wxTextCtrl>(page, mark.id)->SetValue(mark.text);
    }
    EXPECT_TRUE(page->CheckComplete());
    auto* templateMode = Tagged<wxRadioButton>(page, CWebSiteExtrUrlPage::kTemplateMode);
    templateMode->SetValue(true);
    wxCommandEvent chosen(wxEVT_RADIOBUTTON, templateMode->GetId());
    chosen.SetEventObject(templateMode);
    // Sent by hand because SetValue raises no event, and the page shows its template controls in
    // answer to it.
    templateMode->ProcessWindowEvent(chosen);
    PumpSettled();
    // The template's long help is shown whole: its lines end inside the page.
    auto* templateHelp = Tagged<wxStaticText>(page, 1582);
    ASSERT_TRUE(templateHelp->IsShown());
    // The best size is what the text needs. Adding the label's left edge gives where its longest
    // line ends, which must lie inside the page.
    EXPECT_LE(templateHelp->GetPosition().x + templateHelp->GetBestSize().GetWidth(),
              page->GetClientSize().GetWidth());
    auto* urlTemplate = Tagged<wxTextCtrl>(page, CWebSiteExtrUrlPage::kTemplate);
    urlTemplate->SetValue(L"");
    EXPECT_FALSE(page->CheckComplete());  // template mode needs a template
    urlTemplate->SetValue(L"@URLADDR@");
    Tagged<wxRadioButton>(page, CWebSiteExtrUrlPage::kAbsolute)->SetValue(true);

    page->StartFetchStartPage();
    auto* links = Tagged<wxListCtrl>(page, CWebSiteExtrUrlPage::kLinks);
    ASSERT_TRUE(PumpUntil([&] { return !page->IsBusy() && links->GetItemCount() > 0; }));
    ASSERT_EQ(links->GetItemCount(), 2);
    // The page source has only "/a/1", so the link was completed with the server's address before
    // it was listed.
    EXPECT_EQ(FromWx(links->GetItemText(0)), server.WUrl("/a/1"));
    auto* blocks = Tagged<CWebBlockListBox>(page, CWebSiteExtrUrlPage::kBlocks);
    ASSERT_EQ(blocks->GetCount(), 2u);
    EXPECT_FALSE(blocks->CopySelectedBlock());  // nothing selected, nothing copied
    blocks->SetSelection(1);
    // The clipboard belongs to the whole desktop and may be held by another program. The content
    // is checked only if the copy and the opening both work, so a busy clipboard does not fail the
    // test.
    if (blocks->CopySelectedBlock() && wxTheClipboard->Open()) {
        wxTextDataObject copied;
        wxTheClipboard->GetData(copied);
        wxTheClipboard->Close();
        EXPECT_NE(copied.GetText().Find(L"/a/2"), wxNOT_FOUND);
    }
    EXPECT_EQ(site->GetExtractHrefURLSubFix(), L"\"");  // the rule shown was stored first
}

// A forum template reads its pages at its test channel: before one was set, 提取链接 and 提取链接块
// fetched nothing and said nothing.
TEST_P(RuleCfgPagesWindowTest, TheSpecialLinkPageSaysWhenThereIsNoAddressToRead) {
    site = MakeSite(L"A", L"", 50, {{L"ExtractSpecialURL", L"1"}});
    auto* page = OpenPage<CWebSiteExtrUrlPage>(site.get(), 7);
    for (int button : {CWebSiteExtrUrlPage::kShowLinks, CWebSiteExtrUrlPage::kShowBlocks}) {
        SCOPED_TRACE(button);
        // Cleared for each button, so the count of one below belongs to that button alone.
        boxes.texts.clear();
        Click(page, button);
        EXPECT_FALSE(page->IsBusy());
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_NE(boxes.texts[0].Find(L"测试论坛频道"), -1) << boxes.texts[0].ToUtf8().GetString();
    }
}

// Follows a check code from its page to the picture on screen: the marks cut the image address out
// of the page, the picture is fetched with that page as referer, and the bitmap takes its size.
// Afterwards the log-on is switched off and the rule saved.
TEST_P(RuleCfgPagesWindowTest, TheFetchTestShowsAGifCheckCodeSavedAsCheckcodeBmp) {
    // A one-pixel GIF: the picture is found by content, whatever the file is called.
    static const unsigned char kGif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80,
                                         0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x21, 0xF9, 0x04,
                                         0x01, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01,
                                         0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
    // The length is passed explicitly because the data contains zero bytes, and building the
    // string from the pointer alone would stop at the first of them.
    const std::string gif(reinterpret_cast<const char*>(kGif), sizeof kGif);
    std::string referer;
    std::mutex seen;
    server.Pages("code",
                 [](const std::string&) { return "<html><body><img src=\"/img/c.gif\"></body></html>"; });
    server.Handle("img", [&](const httplib::Request& request, httplib::Response& response) {
        // The handler runs on the server's thread while the test reads the same string on its own,
        // so both sides take the lock.
        std::lock_guard<std::mutex> hold(seen);
        referer = request.get_header_value("Referer");
        response.set_content(gif, "image/gif");
    });
    // The two extraction parameters are the marks around the address. Applied to the page served
    // above, they leave "/img/c.gif", which is then completed with the server's address.
    site = MakeSite(L"A", server.WUrl("/list"), 50,
                    {{L"NeedLogin", L"1"},
                     {L"SiteLoginURL", server.WUrl("/logon")},
                     {L"NeedCheckCode", L"1"},
                     {L"CheckCodeAtURL", server.WUrl("/code/page")},
                     {L"ExtractCheckCodeMthd", L"2"},
                     {L"ExtractCheckCodeParam1", L"<img src=\""},
                     {L"ExtractCheckCodeParam2", L"\""},
                     {L"CheckCodeParamName", L"code"}});
    auto* page = OpenPage<CWebSiteChkCodePage>(site.get(), 5);
    EXPECT_TRUE(page->CheckComplete());  // the check-code rule replaces the missing success mark
    // Extraction method 2 works with marks, so their box is shown while the boxes for the feature
    // and the request are hidden.
    EXPECT_TRUE(Tagged<wxTextCtrl>(page, CWebSiteChkCodePage::kPreFix)->IsShown());
    EXPECT_FALSE(Tagged<wxTextCtrl>(page, CWebSiteChkCodePage::kFeature)->IsShown());
    EXPECT_FALSE(Tagged<wxTextCtrl>(page, CWebSiteChkCodePage::kRequest)->IsShown());
    auto* bitmap = Tagged<wxStaticBitmap>(page, CWebSiteChkCodePage::kPicture);
    Click(page, CWebSiteChkCodePage::kFetchTest);
    // The width of 1 is that of the served picture, so the wait ends only when this picture is on
    // the control.
    ASSERT_TRUE(PumpUntil([&] { return !page->IsBusy() && bitmap->GetBitmap().GetWidth() == 1; }));
    EXPECT_EQ(bitmap->GetBitmap().GetHeight(), 1);
    EXPECT_EQ(FromWx(Tagged<wxTextCtrl>(page, CWebSiteChkCodePage::kCodeAddress)->GetValue()),
              server.WUrl("/img/c.gif"));
    {
        std::lock_guard<std::mutex> hold(seen);
        EXPECT_EQ(referer, server.Url("/code/page"));
    }
    EXPECT_TRUE(Tagged<wxButton>(page, CWebSiteChkCodePage::kSource)->IsEnabled());

    // Unticking the log-on clears the check code, and the page is complete again.
    auto* login = Tagged<wxCheckBox>(page, CWebSiteChkCodePage::kNeedLogin);
    login->SetValue(false);
    wxCommandEvent untick(wxEVT_CHECKBOX, login->GetId());
    untick.SetEventObject(login);
    // SetValue alone would change the tick but not tell the page, and the check-code box would
    // stay ticked.
    login->ProcessWindowEvent(untick);
    EXPECT_FALSE(Tagged<wxCheckBox>(page, CWebSiteChkCodePage::kNeedCode)->GetValue());
    EXPECT_TRUE(page->CheckComplete());
    ASSERT_EQ(page->SaveSiteRule(), 1);
    EXPECT_EQ(site->GetNeedLogin(), 0);
    EXPECT_EQ(site->GetNeedCheckCode(), 0);
}

// Adds one proxy with a log-on and checks how it is listed, then tries to add again from the
// emptied boxes. The port box starts from the user's setting but goes to 8080 after an add, not
// back to 3128.
TEST_P(RuleCfgPagesWindowTest, TheProxyPageMasksPasswordsAndResetsThePort) {
    app.SetAppUserParam(L"PROXYPORT", L"3128");
    site = MakeSite(L"A", server.WUrl("/list"), 50, {{L"UseProxy", L"1"}});
    auto* page = OpenPage<CWebSiteMiscWizPage>(site.get(), 4);
    EXPECT_FALSE(page->CheckComplete());  // proxies in use, none listed
    auto* port = Tagged<wxSpinCtrl>(page, CWebSiteMiscWizPage::kPort);
    EXPECT_EQ(port->GetValue(), 3128);
    auto* password = Tagged<wxTextCtrl>(page, CWebSiteMiscWizPage::kPassword);
    EXPECT_TRUE(password->HasFlag(wxTE_PASSWORD));
    Tagged<wxTextCtrl>(page, CWebSiteMiscWizPage::kServer)->SetValue(L"10.0.0.7");
    auto* auth = Tagged<wxCheckBox>(page, CWebSiteMiscWizPage::kNeedAuth);
    auth->SetValue(true);
    Tagged<wxTextCtrl>(page, CWebSiteMiscWizPage::kUser)->SetValue(L"me");
    password->SetValue(L"secret");
    Click(page, CWebSiteMiscWizPage::kAdd);
    EXPECT_TRUE(boxes.texts.empty());
    auto* list = Tagged<wxListCtrl>(page, CWebSiteMiscWizPage::kList);
    ASSERT_EQ(list->GetItemCount(), 1);
    // A list item is read by row, column and mask together. Without the text mask, GetItem would
    // not fill in the text.
    wxListItem cell;
    cell.SetId(0);
    cell.SetColumn(3);
    cell.SetMask(wxLIST_MASK_TEXT);
    ASSERT_TRUE(list->GetItem(cell));
    EXPECT_EQ(FromWx(cell.GetText()), L"******");
    // The port is valid again after the add, so the refusal below comes from the empty server box.
    EXPECT_EQ(port->GetValue(), 8080);
    EXPECT_TRUE(page->CheckComplete());
    Click(page, CWebSiteMiscWizPage::kAdd);  // the boxes are empty now
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], L"请输入正确的代理服务器或端口");
}

// GoogleTest runs TEST_P bodies only for a suite that has been instantiated, so without this line
// the tests above would compile but not run.
ORVO_SPIDER_APP_SUITE(RuleCfgPagesWindowTest);

}  // namespace
