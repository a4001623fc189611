// The record filter and label words pages, the re-query dialog opened from the field page and the
// value extraction test opened through the GUI host, with their real widgets: filters added and
// deleted in the site's list, label words imported from a text file and edited in their cells (the
// colour through the host's colour question), a re-query test against a loopback
// page ended with Cancel, a loopback page fetched, cut into blocks and extracted, and the wizard's
// sample page of a single-page site.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filepicker.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

#include "CrawlTestServer.h"
#include "OrvoAppLib/wx/OXWxGuiHost.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderFieldFilter.h"
#include "OvSpiderMod/siterule/ISpiderLabelWord.h"
#include "OvSpiderMod/siterule/ISpiderSiteField.h"
#include "OvSpiderMod/ui/common/Opener.h"
#include "OvSpiderMod/ui/rulecfg/TestExtractValueDlg.h"
#include "OvSpiderMod/ui/rulecfg/WebBlockListBox.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteFldExtrPage.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteLblWordsPage.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteRecdFiltPage.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteRequeryDlg.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteWizardSheet.h"
#include "RuleCfgWindowSupport.h"
#include "common/SpiderAppWorld.h"

namespace {

using namespace RuleCfgTest;
using SpiderRuleCfg::CTestExtractValueDlg;
using SpiderRuleCfg::CWebBlockListBox;
using SpiderRuleCfg::CWebSiteFldExtrPage;
using SpiderRuleCfg::CWebSiteLblWordsPage;
using SpiderRuleCfg::CWebSiteRecdFiltPage;
using SpiderRuleCfg::CWebSiteRequeryDlg;
using SpiderRuleCfg::CWebSiteWizardSheet;

// The wx host whose file and colour questions answer the path and the colour given.
class AnswerHost : public COXWxGuiHost {
public:
    // Gives the same path whatever title and filter are asked for, so a test sets path before the
    // click that asks.
    CString ChooseFileToOpen(HWND, const wchar_t*, const wchar_t*) override { return path; }
    // Hands back the preset colour, returns 1 as for a colour chosen, and counts the question so a
    // test can tell that it was put exactly once.
    int ChooseColour(HWND, COLORREF& chosen) override {
        ++colourAsked;
        chosen = colour;
        return 1;
    }
    CString path;
    COLORREF colour = 0;
    int colourAsked = 0;
};

// Notes the files that would have been opened.
class FileOpener : public SpiderUi::IOpener {
public:
    void OpenAddress(const CString&) override {}
    // Keeps the path and starts no program. The file stays on disk, so a test can read what the
    // user would have seen.
    void OpenFile(const CString& path) override { opened.push_back(path); }
    std::vector<CString> opened;
};

// SetValue changes the box without sending an event, so the page's handler would not run. The
// event is built here and handled before Tick returns.
void Tick(wxCheckBox* box, bool value) {
    box->SetValue(value);
    wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
    event.SetInt(value ? 1 : 0);
    event.SetEventObject(box);
    box->ProcessWindowEvent(event);
}

// Sends a command event for a control whose state the caller has already set. The event carries no
// selection or value, so a handler has to read them from the control.
template <class Control>
void Fire(Control* control, wxEventType type) {
    wxCommandEvent event(type, control->GetId());
    event.SetEventObject(control);
    control->ProcessWindowEvent(event);
}

// Adds to the window fixture an opener that records files instead of opening them, and a way to
// show a single rule page in a frame. Tests assign site first, because OpenPage loads the page
// from it.
class RuleCfgDialogsWindowTest : public RuleWindowWorld<AnswerHost> {
protected:
    void SetUp() override {
        RuleWindowWorld::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Installing returns the opener that was active before, which is kept for AfterWindows.
        previousOpener = SpiderUi::InstallOpener(&opener);
    }
    // previousOpener still points at this fixture's own opener when SetUp stopped early. Nothing
    // was installed in that case, so nothing is put back.
    void AfterWindows() override {
        if (previousOpener != &opener)
            SpiderUi::InstallOpener(previousOpener);
    }

    // The table description behind the pages. Its number 50 is the one the tests also pass to
    // MakeSite and AddSiteField.
    IResObject* Sheet() { return metadata.GetResObject(50, 0, nullptr); }

    // Needs site to be set. The page gets its table description before the rule is loaded, and the
    // frame is shown after both, so the first layout already reflects the rule. The frame is the
    // page's parent and deletes it.
    template <class Page>
    Page* OpenPage(int key) {
        frame = new wxFrame(nullptr, wxID_ANY, L"页", wxDefaultPosition, wxSize(760, 620));
        auto* page = new Page(frame, key, L"页");
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(page, 1, wxEXPAND);
        frame->SetSizer(sizer);
        page->SetResObject(Sheet());
        page->LoadSiteRule(site.get());
        frame->Show();
        frame->Layout();
        PumpSettled();
        return page;
    }

    FileOpener opener;
    // Starts as the address of the own opener, which serves as the mark for "not installed yet".
    SpiderUi::IOpener* previousOpener = &opener;
};

TEST_P(RuleCfgDialogsWindowTest, TheRecordFilterPageChangesTheFiltersAtOnce) {
    site = MakeSite(L"A", server.WUrl("/list"), 50,
                    {{L"UseRecordFieldFilter", L"1"}, {L"AttCountLimit", L"1"}, {L"LimitAttCount", L"3"}});
    // The unknown field goes in first, so from here on list rows and filter indexes differ by one:
    // row 0 is TITLE, which is filter 1.
    for (const wchar_t* field : {L"NOSUCHFIELD", L"TITLE"}) {
        auto* filter = dynamic_cast<ISpiderFieldFilter*>(app.CreateRuntimeObj(6007));
        ASSERT_NE(filter, nullptr);
        filter->SetFieldName(field);
        filter->SetFilterKeywords(L"ad");
        site->GetRecdFieldFilters().Add(filter);
    }
    auto* page = OpenPage<CWebSiteRecdFiltPage>(16);
    auto* list = Tagged<wxListCtrl>(page, CWebSiteRecdFiltPage::kList);
    ASSERT_EQ(list->GetItemCount(), 1);  // the unknown field's filter has no row
    // AttCountLimit 1 makes the limit box visible and LimitAttCount supplies its 3. The folder
    // picker is hidden because the snapshot box is not ticked.
    EXPECT_TRUE(Tagged<wxSpinCtrl>(page, CWebSiteRecdFiltPage::kLimit)->IsShown());
    EXPECT_EQ(Tagged<wxSpinCtrl>(page, CWebSiteRecdFiltPage::kLimit)->GetValue(), 3);
    EXPECT_FALSE(Tagged<wxDirPickerCtrl>(page, CWebSiteRecdFiltPage::kFolder)->IsShown());
    EXPECT_EQ(Tagged<wxChoice>(page, CWebSiteRecdFiltPage::kUnmatched)->GetSelection(), 0);

    auto* keywords = Tagged<wxTextCtrl>(page, CWebSiteRecdFiltPage::kKeywords);
    Tagged<wxChoice>(page, CWebSiteRecdFiltPage::kField)->SetSelection(1);
    Tagged<wxChoice>(page, CWebSiteRecdFiltPage::kOperator)->SetSelection(1);
    keywords->SetValue(L"spam junk");
    Click(page, CWebSiteRecdFiltPage::kAdd);
    // A successful add empties the keywords, which is what makes the next click an add with
    // nothing typed.
    EXPECT_TRUE(keywords->IsEmpty());
    Click(page, CWebSiteRecdFiltPage::kAdd);  // empty keywords: nothing
    keywords->SetValue(L"x");
    Click(page, CWebSiteRecdFiltPage::kAdd);
    // One row at the start and two adds give 3 rows. The site has 4 filters, as it also holds the
    // one without a row.
    ASSERT_EQ(list->GetItemCount(), 3);
    EXPECT_EQ(FromWx(list->GetItemText(1, 1)), L"不包含");
    ASSERT_EQ(site->GetRecdFieldFilters().GetSize(), 4);

    // Two rows chosen, both filters leave the rule at once.
    list->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    list->SetItemState(2, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    // Rows 1 and 2 stand for filters 2 and 3, so the page has to map a row to its filter and
    // cannot use the row number as an index. NOSUCHFIELD and TITLE remain.
    Click(page, CWebSiteRecdFiltPage::kDelete);
    EXPECT_EQ(list->GetItemCount(), 1);
    ASSERT_EQ(site->GetRecdFieldFilters().GetSize(), 2);
    EXPECT_EQ(site->GetRecdFieldFilters()[0]->GetFieldName(), L"NOSUCHFIELD");

    // "需要过滤" unticked disables the controls only.
    Tick(Tagged<wxCheckBox>(page, CWebSiteRecdFiltPage::kUseFilter), false);
    EXPECT_FALSE(list->IsEnabled());
    EXPECT_FALSE(Tagged<wxButton>(page, CWebSiteRecdFiltPage::kAdd)->IsEnabled());
    Tick(Tagged<wxCheckBox>(page, CWebSiteRecdFiltPage::kSnapshot), true);
    auto* folder = Tagged<wxDirPickerCtrl>(page, CWebSiteRecdFiltPage::kFolder);
    EXPECT_TRUE(folder->IsShown());
    // Setting the path sends no change event, so the folder checked below is what SaveSiteRule
    // reads from the picker.
    folder->SetPath(ToWx(COXAppUtility::GetAppFilePath()));
    Screenshot(frame, L"site-wizard-record-filter.png");
    // Saving writes the unticked switch as 0 but keeps both filters, so ticking the box again
    // later brings them back into use.
    ASSERT_EQ(page->SaveSiteRule(), 1);
    EXPECT_EQ(site->GetUseRecordFieldFilter(), 0);
    EXPECT_EQ(site->GetRecdFieldFilters().GetSize(), 2);
    EXPECT_EQ(site->GetSaveSnashHtml(), 1);
    EXPECT_EQ(site->GetSaveSnashHtmlFolder(), COXAppUtility::GetAppFilePath());
    EXPECT_EQ(site->GetLimitAttCount(), 3);
}

// "需要保存采集快照" ticked without a folder let the wizard go on, and the gathering then saved no
// snapshot and said nothing. The page asks for the folder under the box and is not complete (the
// wizard's 下一步 and 确定 stay off) until one is chosen.
TEST_P(RuleCfgDialogsWindowTest, ASnapshotWithoutAFolderIsNotComplete) {
    site = MakeSite(L"A", server.WUrl("/list"));
    auto* page = OpenPage<CWebSiteRecdFiltPage>(16);
    auto* box = Tagged<wxCheckBox>(page, CWebSiteRecdFiltPage::kSnapshot);
    auto* folder = Tagged<wxDirPickerCtrl>(page, CWebSiteRecdFiltPage::kFolder);
    auto* hint = Tagged<wxStaticText>(page, CWebSiteRecdFiltPage::kFolderHint);
    ASSERT_NE(hint, nullptr);
    // What the picker does when the user chooses a folder.
    auto choose = [folder](const wxString& path) {
        folder->SetPath(path);
        wxFileDirPickerEvent event(wxEVT_DIRPICKER_CHANGED, folder, folder->GetId(), path);
        folder->ProcessWindowEvent(event);
    };
    // Of the four combinations only a ticked box without a folder is incomplete. A folder without
    // the tick is accepted, since no snapshot is asked for. All rows run on the same page, so each
    // also tests the change from the state before it.
    const struct {
        bool ticked;
        bool withFolder;
        bool complete;
    } rows[] = {{false, false, true}, {true, false, false}, {true, true, true}, {false, true, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.ticked) + " " + std::to_string(row.withFolder));
        // The folder is set before the box, and both send their event, so the page is judged after
        // the second handler has seen the final state.
        choose(row.withFolder ? ToWx(COXAppUtility::GetAppFilePath()) : wxString());
        Tick(box, row.ticked);
        PumpSettled();
        EXPECT_EQ(page->CheckComplete() != 0, row.complete);
        // The hint is visible exactly when the page is incomplete.
        EXPECT_EQ(hint->IsShown(), !row.complete);
    }
    // Reaches the incomplete state the other way round: the last row left a folder chosen, so the
    // tick alone is complete and emptying the folder is what brings the hint up.
    Tick(box, true);
    choose(wxString());
    EXPECT_EQ(FromWx(hint->GetLabel()), L"选择网页快照存放路径...");
    Screenshot(frame, L"site-wizard-snapshot-folder.png");
}

TEST_P(RuleCfgDialogsWindowTest, TheLabelWordsPageImportsAndWritesEditedCellsBack) {
    site = MakeSite(L"A", server.WUrl("/list"), 50, {{L"LabelKeyWords", L"1"}});
    site->AddSiteField(L"TITLE", 0, 50);
    ISpiderSiteField* body = site->AddSiteField(L"BODY", 4, 50);
    ASSERT_NE(body, nullptr);
    auto* page = OpenPage<CWebSiteLblWordsPage>(17);
    // The site has two fields but the choice offers one. The words imported below land in BODY, so
    // that is the field offered.
    ASSERT_EQ(Tagged<wxChoice>(page, CWebSiteLblWordsPage::kField)->GetCount(), 1u);

    const CString path = COXAppUtility::GetAppFilePath() + L"/words.txt";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the import reads it. Its three lines give two words: blanks around "apple" are trimmed, the
    // empty line is skipped, and "pear,plum" stays one entry.
    std::ofstream(path.ToUtf8().GetString()) << "  apple  \n\npear,plum\n";
    wxHost.path = path;
    Click(page, CWebSiteLblWordsPage::kImport);
    auto* grid = Tagged<wxGrid>(page, CWebSiteLblWordsPage::kList);
    ASSERT_EQ(grid->GetNumberRows(), 2);
    EXPECT_EQ(FromWx(grid->GetCellValue(0, 0)), L"apple");
    // Colour cells show decimal numbers. The file names no colours, so 255 and 32896 are what an
    // imported word starts with.
    EXPECT_EQ(FromWx(grid->GetCellValue(1, 1)), L"255");
    EXPECT_EQ(FromWx(grid->GetCellValue(1, 2)), L"32896");
    // A reference to the field's own list, so the checks further down see edits and deletions
    // without fetching it again.
    CArray<ISpiderLabelWord*>& words = body->GetLabelWords();
    ASSERT_EQ(words.GetSize(), 2);

    // The keywords through the grid's own editor.
    grid->SetGridCursor(0, 0);
    grid->EnableCellEditControl();
    PumpPending();
    // The pointer takes over the reference that GetCellEditor counts up. The text box inside
    // exists because the edit was started just before.
    wxGridCellEditorPtr editor(grid->GetCellEditor(0, 0));
    auto* text = dynamic_cast<wxTextCtrl*>(editor->GetControl());
    ASSERT_NE(text, nullptr);
    text->SetValue(L"apricot");
    grid->DisableCellEditControl();
    // The word in the rule has changed as soon as the edit ends, before any SaveSiteRule.
    EXPECT_EQ(words[0]->GetKeywords(), L"apricot");
    // The text colour through the host's colour dialog.
    wxHost.colour = 0x00FF00;
    // Starting an edit in this column asks the host for a colour instead of opening a text box, so
    // there is no editor control to fetch and fill here.
    grid->SetGridCursor(1, CWebSiteLblWordsPage::kColTextColor);
    grid->EnableCellEditControl();
    PumpPending();
    EXPECT_EQ(wxHost.colourAsked, 1);
    // Green 0x00FF00 is 255 * 256 = 65280. The cell shows the decimal form, while GetTextColorHex
    // gives six hex digits with the leading zeros kept.
    EXPECT_EQ(FromWx(grid->GetCellValue(1, 1)), L"65280");
    EXPECT_EQ(words[1]->GetTextColor(), 65280);
    EXPECT_EQ(words[1]->GetTextColorHex(), L"00FF00");
    Screenshot(frame, L"site-wizard-label-words.png");

    grid->SelectRow(0);
    // Without the second argument this would replace the selection of row 0 instead of extending
    // it.
    grid->SelectRow(1, true);
    Click(page, CWebSiteLblWordsPage::kDelete);
    EXPECT_EQ(grid->GetNumberRows(), 0);
    EXPECT_EQ(words.GetSize(), 0);
    // Unticking disables the grid, but import stays available, and saving stores the switch as 0.
    Tick(Tagged<wxCheckBox>(page, CWebSiteLblWordsPage::kLabelWords), false);
    EXPECT_FALSE(grid->IsEnabled());
    EXPECT_TRUE(Tagged<wxButton>(page, CWebSiteLblWordsPage::kImport)->IsEnabled());
    ASSERT_EQ(page->SaveSiteRule(), 1);
    EXPECT_EQ(site->GetLabelKeyWords(), 0);
}

TEST_P(RuleCfgDialogsWindowTest, TheRequeryDialogTestsAndCancelLeavesTheKeys) {
    app.SetAppRunTimeParam(L"PAM_SPIDER_HASREQUERYVAL", L"1");
    // The page repeats the requested path in its text, so the source opened later can be
    // recognised as the re-queried page.
    server.Pages("contact", [](const std::string& path) {
        return "<html><body>" + path + " 电话: 010-12345678</body></html>";
    });
    site = MakeSite(L"A", server.WUrl("/list"));
    ISpiderSiteField* rule = site->AddSiteField(L"BODY", 4, 50);
    ASSERT_NE(rule, nullptr);
    rule->SetRequeryValue(1);
    rule->SetRequeryExtrMthd(1);
    // This parameter holds the template's number as text and the next one the expression itself.
    // They are set to disagree on purpose: template 3 with an expression that is not its own.
    rule->SetRequeryExtrParam1(L"3");
    rule->SetRequeryExtrParam2(L"tel:(\\d+)");
    auto* page = OpenPage<CWebSiteFldExtrPage>(14);
    // The field is set before its rule is loaded into the page, and the re-query button then works
    // on that rule.
    page->SetCurrentField(Sheet()->GetTableFields()->GetFieldByName(L"BODY"));
    page->LoadFieldRule(rule);
    EXPECT_TRUE(Tagged<wxCheckBox>(page, CWebSiteFldExtrPage::kRequeryFlag)->GetValue());

    // Set inside the lambda. Without it the test would pass with none of the dialog's checks run
    // if the dialog did not open.
    bool shown = false;
    DriveWhenShown<CWebSiteRequeryDlg>([&](CWebSiteRequeryDlg* dialog) {
        shown = true;
        auto* expr = Tagged<wxTextCtrl>(dialog, CWebSiteRequeryDlg::kRegExpr);
        auto* templates = Tagged<wxChoice>(dialog, CWebSiteRequeryDlg::kTemplate);
        EXPECT_EQ(templates->GetSelection(), 3);
        EXPECT_EQ(FromWx(expr->GetValue()), L"tel:(\\d+)");  // the stored expression, not the template's
        // Selecting in code sends no event, so Fire runs the handler. A template chosen by the
        // user replaces the expression, whereas opening the dialog on template 3 left the stored
        // one in place.
        templates->SetSelection(2);
        Fire(templates, wxEVT_CHOICE);
        EXPECT_EQ(FromWx(expr->GetValue()), LR"(Q[\s|\:|：]*(\d{6,10}))");

        // Marks always open on the primary pair.
        auto* marks = Tagged<wxRadioButton>(dialog, CWebSiteRequeryDlg::kByMarks);
        marks->SetValue(true);
        Fire(marks, wxEVT_RADIOBUTTON);
        EXPECT_TRUE(Tagged<wxToggleButton>(dialog, CWebSiteRequeryDlg::kPrimary)->GetValue());
        EXPECT_TRUE(Tagged<wxTextCtrl>(dialog, CWebSiteRequeryDlg::kPreFix)->IsShown());
        EXPECT_FALSE(Tagged<wxTextCtrl>(dialog, CWebSiteRequeryDlg::kBackupPreFix)->IsShown());
        // The smart-tag kind shows its parameter box.
        auto* byKind = Tagged<wxRadioButton>(dialog, CWebSiteRequeryDlg::kByKind);
        byKind->SetValue(true);
        Fire(byKind, wxEVT_RADIOBUTTON);
        auto* kinds = Tagged<wxChoice>(dialog, CWebSiteRequeryDlg::kKind);
        auto* kindParam = Tagged<wxTextCtrl>(dialog, CWebSiteRequeryDlg::kKindParam);
        EXPECT_FALSE(kindParam->IsShown());
        // The parameter box depends on the kind chosen: hidden for the one selected at first,
        // shown for index 12.
        kinds->SetSelection(12);
        Fire(kinds, wxEVT_CHOICE);
        EXPECT_TRUE(kindParam->IsShown());

        // The test on the loopback page, by the telephone template.
        auto* byExpr = Tagged<wxRadioButton>(dialog, CWebSiteRequeryDlg::kByRegExpr);
        byExpr->SetValue(true);
        Fire(byExpr, wxEVT_RADIOBUTTON);
        // The box still holds the expression of template 2, so template 3 is chosen again to
        // replace it before the test is run.
        templates->SetSelection(3);
        Fire(templates, wxEVT_CHOICE);
        // The address carries the field as the placeholder @BODY@. The page answers with the path,
        // the label and the number, and the expression of template 3 takes "010-12345678" out of
        // it.
        Tagged<wxTextCtrl>(dialog, CWebSiteRequeryDlg::kURL)->SetValue(ToWx(server.WUrl("/contact/@BODY@")));
        Click(dialog, CWebSiteRequeryDlg::kTest);
        auto* value = Tagged<wxTextCtrl>(dialog, CWebSiteRequeryDlg::kTestValue);
        ASSERT_TRUE(PumpUntil([&] { return !dialog->IsTesting(); }));
        EXPECT_EQ(FromWx(value->GetValue()), L"010-12345678");
        // Running the test writes the dialog's settings into the live rule. That is why Cancel has
        // something to undo, and the checks after the dialog look for the old values.
        EXPECT_FALSE(rule->GetRequeryURL().IsEmpty());  // the test stored what it ran
        // View source shows the second page the test fetched.
        Click(dialog, CWebSiteRequeryDlg::kViewSource);
        // The recording opener took the file, so its path is known and no desktop program starts.
        ASSERT_EQ(opener.opened.size(), 1u);
        CString source;
        ASSERT_TRUE(COXAppUtility::ReadFromFile(opener.opened[0], source));
        EXPECT_NE(source.Find(L"/contact/"), -1);
        // The file opens in the desktop's editor, which reads UTF-8: written in the ANSI code
        // page, "电话" came out garbled there and a marker copied from it matched nothing.
        std::ifstream file(opener.opened[0].ToUtf8().GetString(), std::ios::binary);
        // Read as raw bytes, because a text conversion would hide which encoding was written. The
        // extra parentheses keep the line from being parsed as a function declaration.
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // The six escapes are the UTF-8 bytes of 电话, three for each character. The colon after
        // \x9D also ends that escape, which would otherwise take in any hex digits that followed.
        EXPECT_NE(bytes.find("\xE7\x94\xB5\xE8\xAF\x9D: 010"), std::string::npos);
        Screenshot(dialog, L"site-wizard-requery.png");
        wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
        cancel.SetEventObject(dialog->FindWindow(wxID_CANCEL));
        dialog->ProcessWindowEvent(cancel);
    });
    Click(page, CWebSiteFldExtrPage::kRequery);
    EXPECT_TRUE(shown);
    // The address was empty before the dialog and was filled by the test run, so being empty again
    // shows that Cancel restored the rule. The stored expression is back as well.
    EXPECT_TRUE(rule->GetRequeryURL().IsEmpty());
    EXPECT_EQ(rule->GetRequeryExtrParam2(), L"tel:(\\d+)");
    EXPECT_EQ(rule->GetRequeryValue(), 1);
}

// The dialog kept the size it opened with, for a specific value: switched to prefix and suffix,
// its taller rows ran over the test row and its buttons, and the suffix box could not be reached.
TEST_P(RuleCfgDialogsWindowTest, TheRequeryDialogGrowsToTheMarksRows) {
    app.SetAppRunTimeParam(L"PAM_SPIDER_HASREQUERYVAL", L"1");
    site = MakeSite(L"A", server.WUrl("/list"));
    ISpiderSiteField* rule = site->AddSiteField(L"BODY", 4, 50);
    ASSERT_NE(rule, nullptr);
    rule->SetRequeryValue(1);
    auto* page = OpenPage<CWebSiteFldExtrPage>(14);
    page->SetCurrentField(Sheet()->GetTableFields()->GetFieldByName(L"BODY"));
    page->LoadFieldRule(rule);
    bool shown = false;
    DriveWhenShown<CWebSiteRequeryDlg>([&](CWebSiteRequeryDlg* dialog) {
        shown = true;
        auto* marks = Tagged<wxRadioButton>(dialog, CWebSiteRequeryDlg::kByMarks);
        marks->SetValue(true);
        // No events are pumped between this switch and the measuring below, so the dialog has to
        // lay itself out and grow within the handler.
        Fire(marks, wxEVT_RADIOBUTTON);

        const wxRect client(wxPoint(0, 0), dialog->GetClientSize());
        // Goes through screen coordinates, because a control's own position is relative to its
        // direct parent, which need not be the dialog. A control that is not found gives an empty
        // rectangle, which client does not contain.
        auto rectIn = [dialog](int id) {
            wxWindow* window = Tagged<wxWindow>(dialog, id);
            if (!window)
                return wxRect();
            wxRect rect = window->GetScreenRect();
            rect.SetPosition(dialog->ScreenToClient(rect.GetPosition()));
            return rect;
        };
        for (const int id : {CWebSiteRequeryDlg::kPreFix, CWebSiteRequeryDlg::kSubFix,
                             CWebSiteRequeryDlg::kTestValue, CWebSiteRequeryDlg::kTest}) {
            SCOPED_TRACE(id);
            EXPECT_TRUE(client.Contains(rectIn(id)));
        }
        // Lying inside the dialog is not enough, since rows can still cover one another there. The
        // suffix box is therefore also checked against the test row and its button.
        EXPECT_FALSE(rectIn(CWebSiteRequeryDlg::kSubFix).Intersects(rectIn(CWebSiteRequeryDlg::kTestValue)));
        EXPECT_FALSE(rectIn(CWebSiteRequeryDlg::kSubFix).Intersects(rectIn(CWebSiteRequeryDlg::kTest)));
        wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
        cancel.SetEventObject(dialog->FindWindow(wxID_CANCEL));
        dialog->ProcessWindowEvent(cancel);
    });
    Click(page, CWebSiteFldExtrPage::kRequery);
    EXPECT_TRUE(shown);
}

TEST_P(RuleCfgDialogsWindowTest, TheValueTestFetchesCutsAndExtractsPerBlock) {
    server.Pages(
        "list", [](const std::string&) { return "<ul><li>a<b>1</b></li><li>b</li><li>c<b>3</b></li></ul>"; });
    bool shown = false;
    DriveWhenShown<CTestExtractValueDlg>([&](CTestExtractValueDlg* dialog) {
        shown = true;
        // There is neither source text nor an address yet, so OK answers with a message and the
        // dialog stays for the steps that follow.
        Click(dialog, 1);  // OK with nothing to extract from
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts[0], L"请输入待提取的信息内容");
        Tagged<wxTextCtrl>(dialog, CTestExtractValueDlg::kURL)->SetValue(ToWx(server.WUrl("/list/1")));
        auto* perBlock = Tagged<wxCheckBox>(dialog, CTestExtractValueDlg::kPerBlock);
        Tick(perBlock, true);
        Tagged<wxTextCtrl>(dialog, CTestExtractValueDlg::kMarker)->SetValue(L"</li>");
        Click(dialog, CTestExtractValueDlg::kFetch);
        auto* blocks = Tagged<CWebBlockListBox>(dialog, CTestExtractValueDlg::kBlocks);
        // Waits for the blocks as well as for the end of the fetch, as the checks below read the
        // list.
        ASSERT_TRUE(PumpUntil([&] { return !dialog->IsFetching() && blocks->GetCount() > 0; }));
        EXPECT_EQ(blocks->GetCount(), 4u);  // three items and the list's end
        // The marker closes a block and also opens the next one, so the middle item has "</li>" at
        // both ends. What follows the last marker is the fourth block.
        EXPECT_EQ(FromWx(blocks->GetString(1)), L"</li><li>b</li>");
        Tagged<wxTextCtrl>(dialog, CTestExtractValueDlg::kRegExpr)->SetValue(L"<b>(.*?)</b>");
        Click(dialog, 1);
        // One line for each block: its index, a space and the value. Blocks 1 and 3 contain no <b>
        // and keep a line with an empty value, so the numbers still match the list.
        EXPECT_EQ(FromWx(Tagged<wxTextCtrl>(dialog, CTestExtractValueDlg::kResult)->GetValue()),
                  L"0 1\r\n1 \r\n2 3\r\n3 \r\n");
        EXPECT_EQ(ShownDialog<CTestExtractValueDlg>(), dialog);  // OK stays open
        Tick(perBlock, false);                                   // the blocks are not used without the tick
        Click(dialog, 1);
        // Without the tick the whole source counts as a single block 0, and its two matches are
        // joined with a comma.
        EXPECT_EQ(FromWx(Tagged<wxTextCtrl>(dialog, CTestExtractValueDlg::kResult)->GetValue()),
                  L"0 1,3\r\n");
        Screenshot(dialog, L"value-extraction-test.png");
    });
    // Opened through the host and not from a rule page, so this test needs no site.
    EXPECT_EQ(wxHost.RunExtractTestDialog(), 0);
    EXPECT_TRUE(shown);
}

TEST_P(RuleCfgDialogsWindowTest, TheValueTestPostsItsDataTickedOrNotAndAFailedFetchEmptiesTheSource) {
    // A loopback form that answers what was posted to it.
    httplib::Server form;
    // Registered for POST alone: a GET to this path would not get the text expected below.
    form.Post("/form", [](const httplib::Request& request, httplib::Response& response) {
        response.set_content("<p>posted " + request.body + "</p>", "text/html; charset=utf-8");
    });
    // Binding before the thread starts makes the port known here. listen_after_bind blocks until
    // the server is stopped, hence the thread.
    const int port = form.bind_to_any_port("127.0.0.1");
    std::thread serving([&form] { form.listen_after_bind(); });
    // The dialog must not send its request before the server accepts connections.
    while (!form.is_running())
        std::this_thread::yield();
    bool shown = false;
    DriveWhenShown<CTestExtractValueDlg>([&](CTestExtractValueDlg* dialog) {
        shown = true;
        auto* url = Tagged<wxTextCtrl>(dialog, CTestExtractValueDlg::kURL);
        auto* source = Tagged<wxTextCtrl>(dialog, CTestExtractValueDlg::kSource);
        auto* blocks = Tagged<CWebBlockListBox>(dialog, CTestExtractValueDlg::kBlocks);
        // The post box is left unticked on purpose. The data typed below is sent all the same, as
        // the echoed body shows.
        EXPECT_FALSE(Tagged<wxCheckBox>(dialog, CTestExtractValueDlg::kUsePostData)->GetValue());
        // ChangeValue fills the box without sending a text event, unlike SetValue.
        Tagged<wxTextCtrl>(dialog, CTestExtractValueDlg::kPostData)->ChangeValue(L"q=1&r=2");
        Tagged<wxTextCtrl>(dialog, CTestExtractValueDlg::kMarker)->ChangeValue(L"</p>");
        url->SetValue(wxString::Format(L"http://127.0.0.1:%d/form", port));
        Click(dialog, CTestExtractValueDlg::kFetch);
        ASSERT_TRUE(PumpUntil([&] { return !dialog->IsFetching() && !source->IsEmpty(); }));
        EXPECT_EQ(FromWx(source->GetValue()), L"<p>posted q=1&r=2</p>");
        // The marker stands once, at the very end of the text, so nothing is left over for a
        // second block.
        EXPECT_EQ(blocks->GetCount(), 1u);
        // A loopback port that this test does not serve, so the fetch fails.
        url->SetValue(L"http://127.0.0.1:1/none");
        Click(dialog, CTestExtractValueDlg::kFetch);
        // The source still held the first answer, so its turning empty is the sign that the failed
        // fetch has been handled.
        ASSERT_TRUE(PumpUntil([&] { return !dialog->IsFetching() && source->IsEmpty(); }));
        // Lets any update still queued reach the block list before it is counted.
        PumpPending();
        EXPECT_EQ(blocks->GetCount(), 1u);  // the failed fetch leaves the blocks
    });
    wxHost.RunExtractTestDialog();
    // stop makes the listening call return, so it has to come before join. An ASSERT in the lambda
    // leaves the lambda alone, so these two lines still run after a failure, and the thread is
    // never destroyed while joinable.
    form.stop();
    serving.join();
    EXPECT_TRUE(shown);
}

TEST_P(RuleCfgDialogsWindowTest, ASinglePageSiteIsTheFieldPagesSampleAndTheFilterPagesAreMade) {
    // Both switches are set before the wizard is built, as the lambda expects the filter and label
    // word pages to exist when the sheet is shown.
    app.SetAppRunTimeParam(L"PAM_SPIDER_HASRECORDFILTER", L"1");
    app.SetAppRunTimeParam(L"PAM_SPIDER_HASLABELWORDS", L"1");
    site = MakeSite(L"one", server.WUrl("/single/page"), 50, {{L"SiteType", L"3"}});
    bool shown = false;
    DriveWhenShown<CWebSiteWizardSheet>([&](CWebSiteWizardSheet* sheet) {
        shown = true;
        EXPECT_NE(dynamic_cast<CWebSiteRecdFiltPage*>(sheet->FindPage(SpiderRuleCfg::WIZKEY_RECDFILT)),
                  nullptr);
        EXPECT_NE(dynamic_cast<CWebSiteLblWordsPage*>(sheet->FindPage(SpiderRuleCfg::WIZKEY_LABELWORD)),
                  nullptr);
        wxButton* next = nullptr;
        // Looks through the sheet's direct children by resource number. A match that is not a
        // button leaves next null, which the ASSERT reports.
        for (wxWindow* child : sheet->GetChildren())
            if (SpiderUi::GetResourceId(child) == CWebSiteWizardSheet::kNext)
                next = dynamic_cast<wxButton*>(child);
        ASSERT_NE(next, nullptr);
        sheet->ShowWizardPage(SpiderRuleCfg::WIZKEY_SPAN);
        // The step may need pending events handled before it counts as complete, so the button is
        // awaited and not checked at once.
        ASSERT_TRUE(PumpUntil([&] { return next->IsEnabled(); }));
        sheet->OnNextStep();  // the range step hands the site's own start request over
        ASSERT_EQ(sheet->GetCurrentKey(), SpiderRuleCfg::WIZKEY_FIELD);
        wxWindow* field = sheet->FindPage(SpiderRuleCfg::WIZKEY_FIELD);
        // Nothing was typed into the field page: address and title come from the site, handed over
        // by the step just left.
        EXPECT_EQ(FromWx(Tagged<wxTextCtrl>(field, CWebSiteFldExtrPage::kTestURL)->GetValue()),
                  server.WUrl("/single/page"));
        EXPECT_EQ(FromWx(Tagged<wxTextCtrl>(field, CWebSiteFldExtrPage::kTestTitle)->GetValue()),
                  L"one site");
    });
    EXPECT_EQ(wxHost.RunSiteWizard(site.get(), nullptr, 0, 1, 1, L"", L"", 0, 0), 0);
    EXPECT_TRUE(shown);
}

ORVO_SPIDER_APP_SUITE(RuleCfgDialogsWindowTest);

}  // namespace
