/*
 * Runs the life of a wizard page: OnShown refills the controls from the kept site and reports
 * completeness, edits report it again, and OnHidden stores the controls. The report is an event to
 * the top-level window carrying 1 or 0, so a page needs no knowledge of the sheet's class. The
 * concrete pages supply loading, storing and checking; the free functions below give them a temp
 * folder, a source viewer and shared button rows.
 */
#include "OvSpiderMod/ui/rulecfg/WizardPage.h"

#include <filesystem>

#include <wx/button.h>
#include <wx/filepicker.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>

#include "OrvoAppLib/IGuiHost.h"
#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvSpiderMod/ui/common/Opener.h"
#include "OvSpiderMod/ui/common/PageJob.h"
#include "OvSpiderMod/ui/common/SpiderUiText.h"

namespace SpiderRuleCfg {

CWizardPage::CWizardPage(wxWindow* parent, int key, const CString& title)
    : wxPanel(parent, wxID_ANY), m_key(key), m_title(title) {
    // Every edit re-checks the page (the events come up from its controls).
    auto recheck = [this](wxCommandEvent& event) {
        event.Skip();
        // The check is put off until the current event has been handled, so that CheckComplete
        // reads the controls after the page's own handlers have changed them.
        CallAfter([this] { ReportComplete(); });
    };
    Bind(wxEVT_TEXT, recheck);
    Bind(wxEVT_CHECKBOX, recheck);
    Bind(wxEVT_CHOICE, recheck);
    Bind(wxEVT_RADIOBUTTON, recheck);
    // The picker events derive from wxCommandEvent, so the same handler takes them and they rise
    // from the child controls as the others do.
    Bind(wxEVT_DIRPICKER_CHANGED, recheck);
    Bind(wxEVT_FILEPICKER_CHANGED, recheck);
}

// The reload comes first because CheckComplete reads the controls; reported earlier, the answer
// would describe the old contents. A page that declines reloading keeps its controls as they are
// but still reports.
void CWizardPage::OnShown() {
    if (ReloadsWhenShown())
        LoadSiteRule(m_site);
    ReportComplete();
}

void CWizardPage::OnHidden() {
    // The result is not looked at: a refusal to store does not keep the page from being hidden.
    SaveSiteRule();
}

void CWizardPage::ReportComplete() {
    wxWindow* sheet = wxGetTopLevelParent(this);
    if (!sheet)
        return;
    wxCommandEvent event(SpiderUi::EVT_WIZARD_ENABLENEXT);
    event.SetEventObject(this);
    event.SetInt(CheckComplete() ? 1 : 0);
    // ProcessEvent runs the sheet's handler at once, before this method returns.
    sheet->GetEventHandler()->ProcessEvent(event);
}

// Without an application or a GUI host the text is dropped silently, so callers cannot count on
// the user having seen it.
void CWizardPage::ShowPageBox(const CString& text, unsigned int style) {
    IOXWinApp* app = GetAppInterface();
    IGuiHost* host = app ? app->GetGuiHost() : nullptr;
    if (host)
        host->MessageBox(nullptr, text, CString(), style);
}

CWizardPlaceholderPage::CWizardPlaceholderPage(wxWindow* parent, int key, const CString& title)
    : CWizardPage(parent, key, title) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, ToWx(title)), 0, wxALL, 12);
    SetSizer(sizer);
}

void CWizardPlaceholderPage::LoadSiteRule(IOXSpiderSite* site) {
    if (site)
        m_site = site;
}

CWebSiteEndWizdPage::CWebSiteEndWizdPage(wxWindow* parent, int key, const CString& title)
    : CWizardPage(parent, key, title) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* label = new wxStaticText(this, wxID_ANY,
                                   ToWx(SpiderUi::PageText(L"SITECFGENDWIZ", L"ENDCONFIG", L"配置完成")));
    SpiderUi::SetResourceId(label, 1487);
    sizer->Add(label, 0, wxALL, 12);
    SetSizer(sizer);
    SpiderUi::TranslateWindow(this, L"SITECFGENDWIZ");
}

void CWebSiteEndWizdPage::LoadSiteRule(IOXSpiderSite* site) {
    if (site)
        m_site = site;
}

CString WizardTempFolder() {
    const CString folder = COXAppUtility::GetAppFilePath() + L"/apptmp";
    std::error_code ignored;
    // The error code overload keeps a failure from throwing. The path is returned even then, and
    // the failure shows up when a file is written there.
    std::filesystem::create_directories(std::filesystem::path(folder.ToUtf8().GetString()), ignored);
    return folder;
}

// TRUE means the file was written, not that an editor opened it. The name is fixed, so successive
// calls share one file.
BOOL ShowPageSource(const CString& text) {
    const CString path = WizardTempFolder() + L"/testextract.txt";
    // UTF-8, as the desktop's editors read a text file: a page's text in the ANSI code page came
    // out garbled, and markers copied from it did not match.
    if (!COXAppUtility::WriteToUTF8File(path, text.ToUtf8()))
        return FALSE;
    SpiderUi::NoteWrittenFile(path);
    SpiderUi::OpenFile(path);
    return TRUE;
}

// texts and ids must hold at least as many entries as buttons, since they are read by the same
// index without a check.
wxBoxSizer* RadioRow(wxWindow* parent, std::span<wxRadioButton*> buttons, const wchar_t* const* texts,
                     const int* ids, std::function<void(wxCommandEvent&, int)> picked) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    for (size_t i = 0; i < buttons.size(); ++i) {
        // wxRB_GROUP on the first button starts a new group and the later ones join it, so two
        // rows in one parent do not clear each other's choice.
        buttons[i] = SpiderUi::Tagged(new wxRadioButton(parent, wxID_ANY, texts[i], wxDefaultPosition,
                                                        wxDefaultSize, i == 0 ? wxRB_GROUP : 0),
                                      ids[i]);
        row->Add(buttons[i], 0, wxRIGHT, 10);
        // Each handler holds its own copy of picked, so the caller's function object may go away.
        // The index is captured by value, giving button 2 the answer 2.
        buttons[i]->Bind(wxEVT_RADIOBUTTON,
                         [picked, i](wxCommandEvent& event) { picked(event, static_cast<int>(i)); });
    }
    return row;
}

// wxID_OK and wxID_CANCEL give the buttons wxDialog's standard closing behaviour without a handler
// here; 1 and 2 are just the resource tags. The dialog owns both buttons, so the returned pointers
// last no longer than it does.
CloseButtons AddCloseButtons(wxWindow* dialog, wxBoxSizer* row, const wxString& okText,
                             const wxString& cancelText) {
    auto* ok = SpiderUi::Tagged(new wxButton(dialog, wxID_OK, okText), 1);
    auto* cancel = SpiderUi::Tagged(new wxButton(dialog, wxID_CANCEL, cancelText), 2);
    row->AddStretchSpacer();
    row->Add(ok, 0, wxRIGHT, 6);
    row->Add(cancel);
    return {ok, cancel};
}

}  // namespace SpiderRuleCfg
