/*
 * Edits where a field's value is requested a second time and how it is cut out of that page. Two
 * opposite copies carry the state: ReadControls moves the widgets into m_model, and ShowModel
 * moves m_model into the widgets and then shows the rows of the chosen method. A test stores the
 * model into the rule and hands the work to m_job. The busy events drive m_busyCount, which blocks
 * closing, a second test and the source view until it is back at zero.
 */
#include "OvSpiderMod/ui/rulecfg/WebSiteRequeryDlg.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

#include "OrvoPlatform/gui/WxText.h"
#include "OvSpiderMod/ui/common/SpiderUiText.h"
#include "OvSpiderMod/ui/rulecfg/WizardPage.h"

namespace SpiderRuleCfg {

namespace {

constexpr const wchar_t* kWord = L"QUERYSPIDER";

using SpiderUi::Tagged;

// The wx id stays wxID_ANY; the number passed in becomes a tag, and OnButton and OnBusy find
// controls by such tags.
wxTextCtrl* Edit(wxWindow* parent, int id, bool multiLine = false) {
    return Tagged(new wxTextCtrl(parent, wxID_ANY, wxString(), wxDefaultPosition,
                                 wxSize(-1, multiLine ? 44 : -1), multiLine ? wxTE_MULTILINE : 0),
                  id);
}

wxStaticText* Label(wxWindow* parent, int id, const wchar_t* text) {
    return Tagged(new wxStaticText(parent, wxID_ANY, text), id);
}

void ShowAll(const std::vector<wxWindow*>& windows, bool show) {
    for (wxWindow* window : windows)
        window->Show(show);
}

}  // namespace

CWebSiteRequeryDlg::CWebSiteRequeryDlg(wxWindow* parent, IOXSpiderSite* site, ISpiderSiteField* field)
    : wxDialog(parent, wxID_ANY, L"从其它地址重新获取值", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_site(site),
      m_model(field),
      m_job(this, this) {
    auto* address = new wxStaticBoxSizer(wxVERTICAL, this, L"外部地址设置");
    SpiderUi::SetResourceId(address->GetStaticBox(), kAddressBox);
    auto* addressGrid = new wxFlexGridSizer(2, wxSize(6, 4));
    addressGrid->AddGrowableCol(1);
    addressGrid->Add(Label(this, 4008, L"链接地址:"), 0, wxALIGN_CENTER_VERTICAL);
    addressGrid->Add(m_url = Edit(this, kURL), 1, wxEXPAND);
    addressGrid->Add(Label(this, 4009, L"特定请求:"), 0, wxALIGN_CENTER_VERTICAL);
    addressGrid->Add(m_request = Edit(this, kRequest, true), 1, wxEXPAND);
    addressGrid->Add(Label(this, 4010, L"访问数据:"), 0, wxALIGN_CENTER_VERTICAL);
    addressGrid->Add(m_postData = Edit(this, kPostData, true), 1, wxEXPAND);
    address->Add(addressGrid, 1, wxEXPAND | wxALL, 4);

    auto* methodBox = new wxStaticBoxSizer(wxVERTICAL, this, L"提取方式");
    SpiderUi::SetResourceId(methodBox->GetStaticBox(), kMethodBox);
    // The position in these arrays is the method number: ReadControls stores the index of the
    // button that is on, and ShowMethod compares it with the REQUERY_ constants. The order here
    // has to match those constants.
    const wchar_t* methodTexts[] = {L"指定一个特定的值", L"使用正则表达式", L"使用前后标识符"};
    const int methodIds[] = {kByKind, kByRegExpr, kByMarks};
    methodBox->Add(RadioRow(this, m_methods, methodTexts, methodIds,
                            [this](wxCommandEvent&, int method) {
                                // ReadControls may set method from the buttons, so the clicked
                                // number is assigned after it and wins.
                                ReadControls();
                                m_model.method = method;
                                ShowMethod();
                            }),
                   0, wxALL, 4);

    auto* rule = new wxFlexGridSizer(3, wxSize(6, 4));
    rule->AddGrowableCol(1);
    auto* kindLabel = Label(this, 1448, L"特定值类型");
    m_kind = Tagged(new wxChoice(this, wxID_ANY), kKind);
    m_kindParam = Edit(this, kKindParam);
    rule->Add(kindLabel, 0, wxALIGN_CENTER_VERTICAL);
    rule->Add(m_kind, 1, wxEXPAND);
    rule->Add(m_kindParam, 1, wxEXPAND);
    // m_kindParam is left out of this group because its visibility also depends on KindParamShown;
    // ShowMethod handles it separately.
    m_kindWindows = {kindLabel, m_kind};
    auto* exprLabel = Label(this, 1444, L"正则表达式");
    m_template = Tagged(new wxChoice(this, wxID_ANY), kTemplate);
    m_regExpr = Edit(this, kRegExpr);
    rule->Add(exprLabel, 0, wxALIGN_CENTER_VERTICAL);
    rule->Add(m_regExpr, 1, wxEXPAND);
    rule->Add(m_template);
    m_exprWindows = {exprLabel, m_template, m_regExpr};
    methodBox->Add(rule, 0, wxEXPAND | wxALL, 4);

    auto* pairs = new wxBoxSizer(wxHORIZONTAL);
    m_primary = Tagged(new wxToggleButton(this, wxID_ANY, L"首选提取规则"), kPrimary);
    m_backup = Tagged(new wxToggleButton(this, wxID_ANY, L"备选提取规则"), kBackup);
    pairs->Add(m_primary, 0, wxRIGHT, 4);
    pairs->Add(m_backup);
    m_pairButtons = {m_primary, m_backup};
    methodBox->Add(pairs, 0, wxALL, 4);
    auto* marks = new wxFlexGridSizer(3, wxSize(6, 4));
    marks->AddGrowableCol(1);
    // Adds one row and writes the new controls through the references into the members passed in.
    // All three controls also join the group, so that ShowPair hides a complete row and the grid
    // closes the gap.
    auto addMark = [&](int labelId, const wchar_t* text, wxTextCtrl*& edit, int editId, wxCheckBox*& box,
                       int boxId, const wchar_t* boxText, std::vector<wxWindow*>& group) {
        auto* label = Label(this, labelId, text);
        edit = Edit(this, editId, true);
        box = Tagged(new wxCheckBox(this, wxID_ANY, boxText), boxId);
        marks->Add(label, 0, wxALIGN_CENTER_VERTICAL);
        marks->Add(edit, 1, wxEXPAND);
        marks->Add(box, 0, wxALIGN_CENTER_VERTICAL);
        group.insert(group.end(), {label, edit, box});
    };
    addMark(1414, L"前标识符", m_preFix, kPreFix, m_incPreFix, kIncPreFix, L"包含前标识符", m_primaryWindows);
    addMark(1416, L"后标识符", m_subFix, kSubFix, m_incSubFix, kIncSubFix, L"包含后标识符", m_primaryWindows);
    addMark(5046, L"前标识符", m_backupPreFix, kBackupPreFix, m_backupIncPreFix, kBackupIncPreFix,
            L"包含前标识符", m_backupWindows);
    addMark(5047, L"后标识符", m_backupSubFix, kBackupSubFix, m_backupIncSubFix, kBackupIncSubFix,
            L"包含后标识符", m_backupWindows);
    methodBox->Add(marks, 0, wxEXPAND | wxALL, 4);

    auto* test = new wxBoxSizer(wxHORIZONTAL);
    test->Add(Label(this, 4011, L"提取测试:"), 0, wxRIGHT, 6);
    test->Add(m_testText = Edit(this, kTestValue, true), 1, wxEXPAND);

    auto* viewSource = Tagged(new wxButton(this, wxID_ANY, L"查看源码"), kViewSource);
    auto* testButton = Tagged(new wxButton(this, wxID_ANY, L"提取测试"), kTest);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(viewSource, 0, wxRIGHT, 6);
    buttons->Add(testButton);
    const auto [ok, cancel] = AddCloseButtons(this, buttons, L"确定", L"取消");

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(address, 0, wxEXPAND | wxALL, 8);
    sizer->Add(methodBox, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    sizer->Add(test, 1, wxEXPAND | wxALL, 8);
    sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizer(sizer);
    SpiderUi::TranslateWindow(this, kWord);
    ok->SetLabel(ToWx(QuerySpiderText(L"SAVESET", L"保存退出")));
    cancel->SetLabel(ToWx(QuerySpiderText(L"EXITDIALOG", L"取消")));
    viewSource->SetLabel(ToWx(QuerySpiderText(L"VIEWHTML", L"查看源码")));
    testButton->SetLabel(ToWx(QuerySpiderText(L"EXTRACTTEST", L"提取测试")));

    // Appended in the order of the model's lists, so that a selection index can serve directly as
    // kindIndex or templateIndex. This has to happen before ShowModel selects by index.
    for (INT_PTR i = 0; i < CRequeryDlgModel::KindNames().GetSize(); ++i)
        m_kind->Append(ToWx(CRequeryDlgModel::KindNames()[i]));
    for (INT_PTR i = 0; i < CRequeryDlgModel::TemplateNames().GetSize(); ++i)
        m_template->Append(ToWx(CRequeryDlgModel::TemplateNames()[i]));

    m_kind->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        // ShowMethod asks the model, not the choice, whether the parameter box applies, so the new
        // selection must be read in first.
        ReadControls();
        ShowMethod();
    });
    m_template->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        ReadControls();
        m_model.ChooseTemplate(m_template->GetSelection());
        m_regExpr->ChangeValue(ToWx(m_model.regExpr));
    });
    m_primary->Bind(wxEVT_TOGGLEBUTTON, [this](wxCommandEvent&) { ShowPair(true); });
    m_backup->Bind(wxEVT_TOGGLEBUTTON, [this](wxCommandEvent&) { ShowPair(false); });
    Bind(wxEVT_BUTTON, &CWebSiteRequeryDlg::OnButton, this);
    Bind(SpiderUi::EVT_WIZARD_BUSY, &CWebSiteRequeryDlg::OnBusy, this);

    m_model.Load();
    ShowModel();
    Fit();
}

CWebSiteRequeryDlg::~CWebSiteRequeryDlg() {
    // The destructor body runs before any member is destroyed, so the wait takes place while the
    // controls and strings are still whole too.
    m_job.Wait();
}

void CWebSiteRequeryDlg::SetTestPage(const CString& url, const CString& title, const CString& html,
                                     const CString& headers) {
    m_model.SetTestPage(url, title, html, headers);
}

void CWebSiteRequeryDlg::SetTestValue(const CString& value) {
    // Kept apart from the box because a test overwrites the box with its result; each later test
    // starts again from m_testValue. Text typed into the box is not read back.
    m_testValue = value;
    m_testText->ChangeValue(ToWx(value));
}

void CWebSiteRequeryDlg::ShowModel() {
    m_url->ChangeValue(ToWx(m_model.url));
    m_request->ChangeValue(ToWx(m_model.request));
    m_postData->ChangeValue(ToWx(m_model.postData));
    for (int i = 0; i < 3; ++i)
        m_methods[i]->SetValue(i == m_model.method);
    m_kind->SetSelection(m_model.kindIndex);  // -1: nothing selected
    m_kindParam->ChangeValue(ToWx(m_model.kindParam));
    m_template->SetSelection(m_model.templateIndex);
    m_regExpr->ChangeValue(ToWx(m_model.regExpr));
    m_preFix->ChangeValue(ToWx(m_model.preFix));
    m_subFix->ChangeValue(ToWx(m_model.subFix));
    // The model holds these flags as int. Any nonzero value shows as a tick and ReadControls
    // writes 1 or 0, so a loaded 2 comes back as 1.
    m_incPreFix->SetValue(m_model.incPreFix != 0);
    m_incSubFix->SetValue(m_model.incSubFix != 0);
    m_backupPreFix->ChangeValue(ToWx(m_model.backupPreFix));
    m_backupSubFix->ChangeValue(ToWx(m_model.backupSubFix));
    m_backupIncPreFix->SetValue(m_model.backupIncPreFix != 0);
    m_backupIncSubFix->SetValue(m_model.backupIncSubFix != 0);
    ShowMethod();
}

// Reads the hidden controls as well, so switching the method or the mark pair loses no input. If
// no radio button is on, method keeps its former value.
void CWebSiteRequeryDlg::ReadControls() {
    m_model.url = FromWx(m_url->GetValue());
    m_model.request = FromWx(m_request->GetValue());
    m_model.postData = FromWx(m_postData->GetValue());
    for (int i = 0; i < 3; ++i)
        if (m_methods[i]->GetValue())
            m_model.method = i;
    m_model.kindIndex = m_kind->GetSelection();
    m_model.kindParam = FromWx(m_kindParam->GetValue());
    m_model.templateIndex = m_template->GetSelection();
    m_model.regExpr = FromWx(m_regExpr->GetValue());
    m_model.preFix = FromWx(m_preFix->GetValue());
    m_model.subFix = FromWx(m_subFix->GetValue());
    m_model.incPreFix = m_incPreFix->GetValue() ? 1 : 0;
    m_model.incSubFix = m_incSubFix->GetValue() ? 1 : 0;
    m_model.backupPreFix = FromWx(m_backupPreFix->GetValue());
    m_model.backupSubFix = FromWx(m_backupSubFix->GetValue());
    m_model.backupIncPreFix = m_backupIncPreFix->GetValue() ? 1 : 0;
    m_model.backupIncSubFix = m_backupIncSubFix->GetValue() ? 1 : 0;
}

void CWebSiteRequeryDlg::ShowMethod() {
    const int method = m_model.method;
    ShowAll(m_kindWindows, method == REQUERY_BYKIND);
    m_kindParam->Show(method == REQUERY_BYKIND && m_model.KindParamShown());
    ShowAll(m_exprWindows, method == REQUERY_BYREGEXPR);
    ShowAll(m_pairButtons, method == REQUERY_BYMARKS);
    // ShowPair hides the backup rows and calls FitShown itself, so this branch returns before the
    // tail, which hides both pairs.
    if (method == REQUERY_BYMARKS) {
        ShowPair(true);  // the primary pair first, always
        return;
    }
    ShowAll(m_primaryWindows, false);
    ShowAll(m_backupWindows, false);
    FitShown();
}

void CWebSiteRequeryDlg::ShowPair(bool primary) {
    // Makes the two toggle buttons act as one switch: a click on the pressed one would pop it out,
    // so both states are set from the argument. No ReadControls is needed, since the model does
    // not record which pair is visible. The rows are shown before SetFocus because a hidden
    // control cannot take the focus.
    m_primary->SetValue(primary);
    m_backup->SetValue(!primary);
    ShowAll(m_primaryWindows, primary);
    ShowAll(m_backupWindows, !primary);
    (primary ? m_preFix : m_backupPreFix)->SetFocus();
    FitShown();
}

void CWebSiteRequeryDlg::FitShown() {
    // The best size is cached, so it is dropped before measuring again. Each axis grows on its
    // own: a dialog of 500 by 400 with a best size of 450 by 460 becomes 500 by 460.
    InvalidateBestSize();
    const wxSize best = GetBestSize();
    const wxSize now = GetSize();
    if (best.x > now.x || best.y > now.y)
        SetSize(wxSize(std::max(best.x, now.x), std::max(best.y, now.y)));
    // Needed even if the size stays the same, since no size event then comes to run the sizer.
    Layout();
}

void CWebSiteRequeryDlg::OnButton(wxCommandEvent& event) {
    const int id = SpiderUi::GetResourceId(dynamic_cast<wxWindow*>(event.GetEventObject()));
    if (id == kTest) {
        OnTest();
    } else if (id == kViewSource) {
        OnViewSource();
    } else if (event.GetId() == wxID_OK) {
        // Store would change the rule while the worker is reading it.
        if (IsTesting())
            return;
        ReadControls();
        m_model.Store();
        EndModal(wxID_OK);
    } else if (event.GetId() == wxID_CANCEL) {
        if (IsTesting())
            return;  // the test reads the rule until it ends
        // An earlier test has already stored its edits into the rule, so closing alone would not
        // undo them.
        m_model.Cancel();
        EndModal(wxID_CANCEL);
    } else {
        event.Skip();
    }
}

void CWebSiteRequeryDlg::OnTest() {
    if (IsTesting())
        return;
    ReadControls();
    m_model.Store();
    m_testText->ChangeValue(ToWx(m_testValue));
    IOXSpiderSite* site = m_site;
    const CString value = m_testValue;
    // The worker reads the rule and writes only the model's context; nothing else runs meanwhile.
    m_job.Start([this, site, value]() -> SpiderUi::CPageJob::Answer {
        // Runs on the worker and touches no widget. The text box is set in the closure handed
        // back, as wx controls belong to the GUI thread.
        const CString result = m_model.Test(site, value);
        return [this, result] { m_testText->ChangeValue(ToWx(result)); };
    });
}

// Refused during a test because the worker may be writing the page context meanwhile.
void CWebSiteRequeryDlg::OnViewSource() {
    if (!IsTesting())
        ShowPageSource(m_model.SourceText());
}

void CWebSiteRequeryDlg::OnBusy(wxCommandEvent& event) {
    // A nonzero int counts a job in and zero counts it out, so one test takes the count from 0 to
    // 1 and back. The floor keeps an unmatched end from making it negative, which would swallow
    // the next start.
    m_busyCount = std::max(0, m_busyCount + (event.GetInt() ? 1 : -1));
    const bool idle = m_busyCount == 0;
    // Looks at direct children by tag and does not stop at the first match.
    for (int id : {static_cast<int>(kTest), static_cast<int>(kViewSource), 1, 2})
        for (wxWindow* child : GetChildren())
            if (SpiderUi::GetResourceId(child) == id)
                child->Enable(idle);
}

}  // namespace SpiderRuleCfg
