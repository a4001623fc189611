#include "OvSpiderMod/ui/rulecfg/WebSiteAttExtrPage.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dirdlg.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "OrvoPlatform/gui/WxText.h"
#include "OvSpiderMod/ui/common/SpiderUiText.h"

namespace SpiderRuleCfg {

namespace {

constexpr const wchar_t* kWord = L"EXTRACTATTCFG";

using SpiderUi::LowerEdit;
using SpiderUi::Tagged;

wxStaticText* Heading(wxWindow* parent, int id, const wchar_t* text) {
    auto* label = Tagged(new wxStaticText(parent, wxID_ANY, text), id);
    label->SetFont(label->GetFont().Bold());
    return label;
}

}  // namespace

CWebSiteAttExtrPage::CWebSiteAttExtrPage(wxWindow* parent, int key, const CString& title)
    : CWizardPage(parent, key, title) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(Heading(this, 1499, L"附件识别"), 0, wxALL, 6);
    auto* recognition = new wxFlexGridSizer(3, wxSize(6, 4));
    recognition->AddGrowableCol(2);
    m_byExtension = Tagged(
        new wxRadioButton(this, wxID_ANY, L"使用扩展名提取", wxDefaultPosition, wxDefaultSize, wxRB_GROUP),
        kByExtension);
    recognition->Add(m_byExtension);
    recognition->Add(Tagged(new wxStaticText(this, wxID_ANY, L"扩展名"), 1302), 0, wxALIGN_CENTER_VERTICAL);
    recognition->Add(m_extensions = LowerEdit(this, kExtensions), 1, wxEXPAND);
    m_byMarker = Tagged(new wxRadioButton(this, wxID_ANY, L"使用特征符提取"), kByMarker);
    recognition->Add(m_byMarker);
    recognition->Add(Tagged(new wxStaticText(this, wxID_ANY, L"特征符"), 1464), 0, wxALIGN_CENTER_VERTICAL);
    recognition->Add(m_markers = LowerEdit(this, kMarkers), 1, wxEXPAND);
    sizer->Add(recognition, 0, wxEXPAND | wxLEFT | wxRIGHT, 12);
    m_recordAtt = Tagged(new wxCheckBox(this, wxID_ANY, L"自动识别与采集信息记录内其它附件"), kRecordAtt);
    sizer->Add(m_recordAtt, 0, wxALL, 12);

    sizer->Add(Heading(this, 1500, L"附件保存方式"), 0, wxALL, 6);
    auto* keeping = new wxFlexGridSizer(2, wxSize(6, 4));
    keeping->AddGrowableCol(1);
    m_database = Tagged(
        new wxRadioButton(this, wxID_ANY, L"保存到数据库", wxDefaultPosition, wxDefaultSize, wxRB_GROUP),
        kDatabase);
    keeping->Add(m_database);
    keeping->Add(m_compact = Tagged(new wxCheckBox(this, wxID_ANY, L"保存前压缩附件"), kCompact));
    m_folder = Tagged(new wxRadioButton(this, wxID_ANY, L"保存到文件夹"), kFolder);
    keeping->Add(m_folder);
    // A folder box with a browse button: the native folder button shows only an existing absolute
    // folder and drops any other ("spider" of the application folder) as none.
    auto* folderRow = new wxBoxSizer(wxHORIZONTAL);
    folderRow->Add(m_folderPath = Tagged(new wxTextCtrl(this, wxID_ANY), kFolderPath), 1, wxRIGHT, 4);
    m_browseFolder = Tagged(
        new wxButton(this, wxID_ANY, ToWx(SpiderUi::PageText(kWord, L"BROWSE", L"浏览..."))), kBrowseFolder);
    folderRow->Add(m_browseFolder);
    keeping->Add(folderRow, 1, wxEXPAND);
    keeping->AddSpacer(0);
    keeping->Add(m_subFolder = Tagged(new wxCheckBox(this, wxID_ANY, L"按日期创建文件夹"), kSubFolder));
    m_link = Tagged(new wxRadioButton(this, wxID_ANY, L"保存附件的链接地址"), kLink);
    keeping->Add(m_link);
    keeping->AddSpacer(0);
    sizer->Add(keeping, 0, wxEXPAND | wxLEFT | wxRIGHT, 12);

    auto* renameRow = new wxBoxSizer(wxHORIZONTAL);
    renameRow->Add(m_rename = Tagged(new wxCheckBox(this, wxID_ANY, L"附件统一更名规则"), kRename), 0,
                   wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    renameRow->Add(m_rule = Tagged(new wxTextCtrl(this, wxID_ANY), kRule), 1, wxRIGHT, 4);
    m_insertDate = Tagged(
        new wxButton(this, wxID_ANY, L"%Y..", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT), kInsertDate);
    m_insertCount = Tagged(
        new wxButton(this, wxID_ANY, L"%C", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT), kInsertCount);
    m_insertField = Tagged(
        new wxButton(this, wxID_ANY, L"@..@", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT), kInsertField);
    m_insertDate->SetToolTip(ToWx(SpiderUi::PageText(kWord, L"INSERTDATE", L"插入时间日期")));
    m_insertCount->SetToolTip(ToWx(SpiderUi::PageText(kWord, L"INSERTCOUNT", L"插入计数器")));
    m_insertField->SetToolTip(ToWx(SpiderUi::PageText(kWord, L"INSERTFIELD", L"插入字段值")));
    for (wxButton* button : {m_insertDate, m_insertCount, m_insertField})
        renameRow->Add(button, 0, wxLEFT, 2);
    sizer->Add(renameRow, 0, wxEXPAND | wxALL, 12);
    SetSizer(sizer);
    SpiderUi::TranslateWindow(this, kWord);

    auto apply = [this](wxCommandEvent& event) {
        event.Skip();
        ReadControls();
        ShowModel();
    };
    for (wxWindow* control :
         std::initializer_list<wxWindow*>{m_byExtension, m_byMarker, m_database, m_folder, m_link})
        control->Bind(wxEVT_RADIOBUTTON, apply);
    m_rename->Bind(wxEVT_CHECKBOX, apply);
    m_insertDate->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        ReadControls();
        m_model.AppendToRule(L"%Y%m%d%H%M%S");
        m_rule->ChangeValue(ToWx(m_model.renameRule));
    });
    m_insertCount->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        ReadControls();
        m_model.AppendToRule(L"%C");
        m_rule->ChangeValue(ToWx(m_model.renameRule));
    });
    m_insertField->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnInsertField(); });
    m_browseFolder->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowseFolder(); });
    ShowModel();
}

void CWebSiteAttExtrPage::LoadSiteRule(IOXSpiderSite* site) {
    if (!site)
        return;
    m_site = site;
    m_model.Load(site);
    ShowModel();
}

void CWebSiteAttExtrPage::ShowModel() {
    m_byExtension->SetValue(m_model.method == 0);
    m_byMarker->SetValue(m_model.method == 1);
    m_extensions->ChangeValue(ToWx(m_model.extensions));
    m_markers->ChangeValue(ToWx(m_model.markers));
    m_recordAtt->SetValue(m_model.extractRecdAtt != 0);
    m_database->SetValue(m_model.keeping == ATTKEEP_DATABASE);
    m_folder->SetValue(m_model.keeping == ATTKEEP_FOLDER);
    m_link->SetValue(m_model.keeping == ATTKEEP_LINK);
    m_compact->SetValue(m_model.compact != 0);
    m_folderPath->ChangeValue(ToWx(m_model.folder));
    m_subFolder->SetValue(m_model.subFolder != 0);
    m_rename->SetValue(m_model.rename != 0);
    m_rule->ChangeValue(ToWx(m_model.renameRule));
    ApplyRules();
}

void CWebSiteAttExtrPage::ReadControls() {
    m_model.method = m_byMarker->GetValue() ? 1 : 0;
    m_model.extensions = FromWx(m_extensions->GetValue());
    m_model.markers = FromWx(m_markers->GetValue());
    m_model.extractRecdAtt = m_recordAtt->GetValue();
    m_model.compact = m_compact->GetValue();
    m_model.folder = FromWx(m_folderPath->GetValue());
    m_model.subFolder = m_subFolder->GetValue();
    m_model.rename = m_rename->GetValue();
    m_model.renameRule = FromWx(m_rule->GetValue());
    m_model.SetKeeping(m_link->GetValue()     ? ATTKEEP_LINK
                       : m_folder->GetValue() ? ATTKEEP_FOLDER
                                              : ATTKEEP_DATABASE);
}

// Opens at the folder as the gathering reads it, not at the process's working folder.
void CWebSiteAttExtrPage::OnBrowseFolder() {
    m_model.folder = FromWx(m_folderPath->GetValue());
    wxDirDialog dialog(this, ToWx(SpiderUi::PageText(kWord, L"ATTFOLDER", L"选择附件存放路径...")),
                       ToWx(m_model.BrowseFolder()), wxDD_DEFAULT_STYLE);
    if (dialog.ShowModal() != wxID_OK)
        return;
    m_model.ChooseFolder(FromWx(dialog.GetPath()));
    m_folderPath->SetValue(ToWx(m_model.folder));  // its event rechecks the page
}

void CWebSiteAttExtrPage::ApplyRules() {
    const bool byMarker = m_model.method == 1;
    for (wxWindow* child : GetChildren()) {
        const int id = SpiderUi::GetResourceId(child);
        if (id == 1302 || id == kExtensions)
            child->Show(!byMarker);
        if (id == 1464 || id == kMarkers)
            child->Show(byMarker);
    }
    m_compact->Show(m_model.keeping == ATTKEEP_DATABASE && m_model.hasCompact);
    m_folderPath->Show(m_model.keeping == ATTKEEP_FOLDER);
    m_browseFolder->Show(m_model.keeping == ATTKEEP_FOLDER);
    m_subFolder->Show(m_model.keeping == ATTKEEP_FOLDER);
    m_rename->Show(m_model.hasRename != 0);
    m_rename->SetValue(m_model.rename != 0);
    const bool ruleShown = m_model.hasRename && m_model.rename;
    for (wxWindow* control :
         std::initializer_list<wxWindow*>{m_rule, m_insertDate, m_insertCount, m_insertField})
        control->Show(ruleShown);
    Layout();
}

void CWebSiteAttExtrPage::OnInsertField() {
    if (!m_site || !m_sheet)
        return;
    CArray<CString> titles;
    const CArray<CString> names = CWebSiteAttExtrPageModel::RuleFields(m_sheet, &titles);
    if (names.GetSize() == 0)
        return;
    wxMenu menu;
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
        menu.Append(static_cast<int>(4113 + i), ToWx(titles[i].IsEmpty() ? names[i] : titles[i]));
    const int chosen =
        m_insertField->GetPopupMenuSelectionFromUser(menu, 0, m_insertField->GetSize().GetHeight());
    if (chosen < 4113 || chosen >= 4113 + names.GetSize())
        return;
    ReadControls();
    m_model.AppendToRule(L"@" + names[chosen - 4113] + L"@");
    m_rule->ChangeValue(ToWx(m_model.renameRule));
}

int CWebSiteAttExtrPage::SaveSiteRule() {
    if (!m_site)
        return 0;
    ReadControls();
    return m_model.Save();
}

BOOL CWebSiteAttExtrPage::CheckComplete() {
    ReadControls();
    return m_model.IsComplete();
}

}  // namespace SpiderRuleCfg
