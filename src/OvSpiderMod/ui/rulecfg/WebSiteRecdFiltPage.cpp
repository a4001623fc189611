/*
 * Builds the record filter page and keeps its controls in step with m_model. LoadSiteRule copies
 * the model into the controls, and SaveSiteRule copies them back through ReadControls before the
 * model saves. Filter rows take another path: OnAddFilter and OnDeleteFilters call the model
 * directly, then FillRows redraws the list from it. ApplyRules derives what is enabled or visible
 * from the three check boxes and the folder, and has to be called after values are set in code,
 * because that raises no events.
 */
#include "OvSpiderMod/ui/rulecfg/WebSiteRecdFiltPage.h"

#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filepicker.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "OrvoPlatform/gui/WxText.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvSpiderMod/ui/common/SpiderUiText.h"

namespace SpiderRuleCfg {

namespace {

constexpr const wchar_t* kWord = L"RECORDFILTER";

using SpiderUi::Tagged;

// The order of the texts matters: the selected index, not the text, is what the model gets. The
// first entry is preselected, so the list must not be empty.
wxChoice* Choice(wxWindow* parent, int id, std::initializer_list<CString> texts) {
    auto* choice = Tagged(new wxChoice(parent, wxID_ANY), id);
    for (const CString& text : texts)
        choice->Append(ToWx(text));
    choice->SetSelection(0);
    return choice;
}

// Index 0 saves the record and 1 does not. The choice for a new filter and the one for unmatched
// records share this order.
wxChoice* SaveChoice(wxWindow* parent, int id) {
    return Choice(parent, id, {RecordFilterText(L"SAVE", L"保存"), RecordFilterText(L"NOTSAVE", L"不保存")});
}

}  // namespace

CWebSiteRecdFiltPage::CWebSiteRecdFiltPage(wxWindow* parent, int key, const CString& title)
    : CWizardPage(parent, key, title) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_useFilter = Tagged(new wxCheckBox(this, wxID_ANY, L"需要过滤"), kUseFilter), 0, wxALL, 6);
    auto* entry = new wxBoxSizer(wxHORIZONTAL);
    entry->Add(m_field = Tagged(new wxChoice(this, wxID_ANY), kField), 0, wxRIGHT, 4);
    entry->Add(
        m_operator = Choice(this, kOperator,
                            {RecordFilterText(L"INCLUDE", L"包含"), RecordFilterText(L"EXCLUDE", L"不包含")}),
        0, wxRIGHT, 4);
    entry->Add(m_keywords = Tagged(new wxTextCtrl(this, wxID_ANY), kKeywords), 1, wxRIGHT, 4);
    entry->Add(m_saveAction = SaveChoice(this, kSaveAction), 0, wxRIGHT, 4);
    auto* add =
        Tagged(new wxButton(this, wxID_ANY, L"+", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT), kAdd);
    auto* del =
        Tagged(new wxButton(this, wxID_ANY, L"-", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT), kDelete);
    entry->Add(add, 0, wxRIGHT, 2);
    entry->Add(del);
    sizer->Add(entry, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);

    m_list = Tagged(new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(-1, 140),
                                   wxLC_REPORT | wxLC_HRULES | wxLC_VRULES),
                    kList);
    // The columns follow the order of RecordFilterRow::texts, which FillRows writes by index from
    // 0 to 3.
    const struct {
        const wchar_t* key;
        const wchar_t* text;
        int width;
    } columns[] = {{L"FILTERFIELD", L"过滤字段", 120},
                   {L"FILTEROPERATER", L"过滤动作", 100},
                   {L"FILTERKEYWORD", L"关键字", 120},
                   {L"SAVEACTION", L"保存动作", 100}};
    for (const auto& column : columns)
        m_list->AppendColumn(ToWx(RecordFilterText(column.key, column.text)), wxLIST_FORMAT_LEFT,
                             column.width);
    sizer->Add(m_list, 1, wxEXPAND | wxALL, 6);

    auto* unmatched = new wxBoxSizer(wxHORIZONTAL);
    unmatched->Add(
        new wxStaticText(this, wxID_ANY, ToWx(RecordFilterText(L"UNMATCHED", L"不符合过滤条件的记录总是:"))),
        0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    unmatched->Add(m_unmatched = SaveChoice(this, kUnmatched));
    sizer->Add(unmatched, 0, wxLEFT | wxRIGHT, 6);

    auto* limit = new wxBoxSizer(wxHORIZONTAL);
    limit->Add(m_attLimit =
                   Tagged(new wxCheckBox(this, wxID_ANY, L"记录中的附件数大于指定的数量时不保存"), kAttLimit),
               0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    limit->Add(Tagged(new wxStaticText(this, wxID_ANY, L"附件最大数量:"), kLimitLabel), 0,
               wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    // The spin control limits the attachment count to 0 through 100000.
    limit->Add(m_limit = Tagged(new wxSpinCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                               wxDefaultSize, wxSP_ARROW_KEYS, 0, 100000, 0),
                                kLimit));
    sizer->Add(limit, 0, wxALL, 6);

    auto* snapshot = new wxBoxSizer(wxHORIZONTAL);
    snapshot->Add(m_snapshot = Tagged(new wxCheckBox(this, wxID_ANY, L"需要保存采集快照"), kSnapshot), 0,
                  wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    m_folder = Tagged(
        new wxDirPickerCtrl(this, wxID_ANY, wxEmptyString,
                            ToWx(RecordFilterText(L"SNASHFOLDER", L"选择网页快照存放路径...")),
                            wxDefaultPosition, wxDefaultSize, wxDIRP_USE_TEXTCTRL | wxDIRP_DIR_MUST_EXIST),
        kFolder);
    // The text control exists because of wxDIRP_USE_TEXTCTRL.
    if (wxTextCtrl* text = m_folder->GetTextCtrl())
        text->SetEditable(false);  // chosen, never typed
    if (wxControl* browse = m_folder->GetPickerCtrl()) {
        browse->SetLabel(ToWx(RecordFilterText(L"BROSEFOLDER", L"选择路径")));
        SpiderUi::SetResourceId(browse, 1150);
    }
    snapshot->Add(m_folder, 1);
    sizer->Add(snapshot, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
    m_folderHint = Tagged(new wxStaticText(this, wxID_ANY, wxEmptyString), kFolderHint);
    m_folderHint->SetForegroundColour(*wxRED);
    sizer->Add(m_folderHint, 0, wxLEFT | wxRIGHT | wxBOTTOM, 6);
    SetSizer(sizer);
    SpiderUi::TranslateWindow(this, kWord);
    // The hint is created empty and gets its text only after TranslateWindow has run over the
    // page.
    m_folderHint->SetLabel(ToWx(RecordFilterText(L"SNASHFOLDER", L"选择网页快照存放路径...")));

    add->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAddFilter(); });
    del->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDeleteFilters(); });
    for (wxCheckBox* box : {m_useFilter, m_snapshot, m_attLimit})
        box->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& event) {
            event.Skip();
            ApplyRules();
        });
    // The snapshot's box and folder decide whether the wizard may go on.
    m_snapshot->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& event) {
        // wxWidgets runs the handler bound last first, so this one precedes the shared one above.
        // Without Skip the shared handler would not run, and the folder picker would not appear or
        // vanish with the box.
        event.Skip();
        ReportComplete();
    });
    m_folder->Bind(wxEVT_DIRPICKER_CHANGED, [this](wxFileDirPickerEvent& event) {
        event.Skip();
        ApplyRules();
        ReportComplete();
    });
    // Sets the starting state before any site is loaded: filter controls disabled, limit, folder
    // and hint hidden. It touches nearly all the controls, so it has to follow their creation.
    ApplyRules();
}

void CWebSiteRecdFiltPage::SetResObject(IResObject* sheet) {
    CWizardPage::SetResObject(sheet);
    m_model.SetResObject(sheet);
}

void CWebSiteRecdFiltPage::LoadSiteRule(IOXSpiderSite* site) {
    if (!site)
        return;
    m_site = site;
    m_model.SetResObject(m_sheet);
    m_model.Load(site);
    m_snapshot->SetValue(m_model.saveSnapshot != 0);
    m_useFilter->SetValue(m_model.useFilter != 0);
    // A negative action shows as no selection, and ReadControls turns that back into -1, so an
    // unset value survives a load and save.
    m_unmatched->SetSelection(m_model.unmatchedAction >= 0 ? m_model.unmatchedAction : wxNOT_FOUND);
    m_folder->SetPath(ToWx(m_model.snapshotFolder));
    m_attLimit->SetValue(m_model.attCountLimit != 0);
    m_limit->SetValue(m_model.limitAttCount);
    m_field->Clear();
    // Entries are appended in the order of m_model.fields, so the selected index can be handed to
    // m_model.Add as the field's index.
    for (ISysTableField* field : m_model.fields)
        m_field->Append(ToWx(FieldCaption(field)));
    if (!m_model.fields.empty())
        m_field->SetSelection(0);
    FillRows();
    ApplyRules();
}

void CWebSiteRecdFiltPage::FillRows() {
    m_list->DeleteAllItems();
    for (const RecordFilterRow& row : m_model.rows) {
        const long at = m_list->InsertItem(m_list->GetItemCount(), ToWx(row.texts[0]));
        for (int column = 1; column < 4; ++column)
            m_list->SetItem(at, column, ToWx(row.texts[column]));
        // Each row carries its filter's pointer, so OnDeleteFilters can name the filter itself
        // instead of relying on row numbers. The list does not own it.
        m_list->SetItemPtrData(at, reinterpret_cast<wxUIntPtr>(row.filter));
    }
}

// Disables the filter controls but hides the limit and folder controls when their boxes are clear.
// It only reads the check boxes and the folder, so it can be called at any time after
// construction.
void CWebSiteRecdFiltPage::ApplyRules() {
    const bool filter = m_useFilter->GetValue();
    for (wxWindow* window :
         std::initializer_list<wxWindow*>{m_field, m_operator, m_keywords, m_saveAction, m_list, m_unmatched})
        window->Enable(filter);
    // The two buttons and the limit label have no member pointers, so they are found among the
    // page's children by resource id.
    for (wxWindow* child : GetChildren()) {
        const int id = SpiderUi::GetResourceId(child);
        if (id == kAdd || id == kDelete)
            child->Enable(filter);
        if (id == kLimitLabel || id == kLimit)
            child->Show(m_attLimit->GetValue());
    }
    m_folder->Show(m_snapshot->GetValue());
    m_folderHint->Show(!CheckComplete());
    // Showing or hiding a child does not move its neighbours; the sizers have to be run again.
    Layout();
}

BOOL CWebSiteRecdFiltPage::CheckComplete() {
    // The && binds before the ?:, so only a ticked box with an empty path gives FALSE. A clear box
    // gives TRUE whatever the path is.
    return m_snapshot->GetValue() && m_folder->GetPath().IsEmpty() ? FALSE : TRUE;
}

// Copies the page's settings but not the filter rows, which the model already holds.
void CWebSiteRecdFiltPage::ReadControls() {
    m_model.useFilter = m_useFilter->GetValue() ? 1 : 0;
    m_model.unmatchedAction = m_unmatched->GetSelection();  // wxNOT_FOUND is -1
    m_model.attCountLimit = m_attLimit->GetValue() ? 1 : 0;
    m_model.limitAttCount = m_limit->GetValue();
    m_model.saveSnapshot = m_snapshot->GetValue() ? 1 : 0;
    m_model.snapshotFolder = FromWx(m_folder->GetPath());
}

void CWebSiteRecdFiltPage::OnAddFilter() {
    // Nothing is added before a site is loaded or while either choice has no selection.
    if (!m_site || m_operator->GetSelection() < 0 || m_saveAction->GetSelection() < 0)
        return;
    // Indexes go in as they are: choosing 不包含 and 保存 passes operator 1 and action 0. If the model
    // refuses, the keywords stay in the box.
    if (!m_model.Add(m_field->GetSelection(), m_operator->GetSelection(), FromWx(m_keywords->GetValue()),
                     m_saveAction->GetSelection()))
        return;
    FillRows();
    // Only the keywords are cleared; field, operator and action stay set for the next filter.
    m_keywords->ChangeValue(wxString());
}

void CWebSiteRecdFiltPage::OnDeleteFilters() {
    std::vector<ISpiderFieldFilter*> chosen;
    // The search starts before the first row and continues from each hit until -1. With rows 0 and
    // 2 selected, row takes the values 0, 2 and -1.
    for (long row = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row >= 0;
         row = m_list->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        chosen.push_back(reinterpret_cast<ISpiderFieldFilter*>(m_list->GetItemData(row)));
    for (ISpiderFieldFilter* filter : chosen) {
        if (!filter)
            break;
        m_model.Delete(filter);
    }
    // Redrawing also drops the rows whose item data still points at deleted filters.
    FillRows();
}

int CWebSiteRecdFiltPage::SaveSiteRule() {
    if (!m_site)
        return 0;
    // Must come before Save, which would otherwise store the settings as they were last read into
    // the model, not what the page shows.
    ReadControls();
    return m_model.Save();
}

}  // namespace SpiderRuleCfg
