/*
 * Shows forum records as a list with tick boxes and has the model mark the chosen ones. The
 * constructor loads the records and adds one list line per model row in the same order, so index i
 * means the same record in both. ShowTicks copies ticks from model to list and ReadTicks copies
 * them back, which happens only when OK is pressed.
 */
#include "OvSpiderMod/ui/rulecfg/SelectBBSForumDlg.h"

#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/sizer.h>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/WinTypes.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvSpiderMod/ui/common/SpiderUiText.h"

namespace SpiderRuleCfg {

namespace {

constexpr const wchar_t* kWord = L"SELECTBBSITEM";

using SpiderUi::Tagged;

}  // namespace

CSelectBBSForumDlg::CSelectBBSForumDlg(wxWindow* parent, COXRecordSet* records)
    : wxDialog(parent, wxID_ANY, L"选择订阅论坛频道", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    m_list = Tagged(new wxCheckListBox(this, wxID_ANY, wxDefaultPosition, wxSize(420, 260)), kList);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(Tagged(new wxButton(this, wxID_ANY, L"全选"), kTickAll), 0, wxRIGHT, 4);
    buttons->Add(Tagged(new wxButton(this, wxID_ANY, L"反选"), kClearAll));
    buttons->AddStretchSpacer();
    buttons->Add(Tagged(new wxButton(this, wxID_OK, L"确定"), 1), 0, wxRIGHT, 6);
    buttons->Add(Tagged(new wxButton(this, wxID_CANCEL, L"取消"), 2));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_list, 1, wxEXPAND | wxALL, 8);
    sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizerAndFit(sizer);
    SpiderUi::TranslateWindow(this, kWord);

    m_model.Load(records);
    for (const CSelectBBSForumModel::Row& row : m_model.rows)
        m_list->Append(ToWx(row.record->GetValue(L"FORUMNAME") + L"  " + row.record->GetValue(L"FORUMURL")));
    ShowTicks();
    Bind(wxEVT_BUTTON, &CSelectBBSForumDlg::OnButton, this);
}

int CSelectBBSForumDlg::DoModal() {
    // Translates the wx result into the Windows constants; any end other than OK counts as
    // cancelled.
    return ShowModal() == wxID_OK ? IDOK : IDCANCEL;
}

void CSelectBBSForumDlg::ShowTicks() {
    for (size_t i = 0; i < m_model.rows.size(); ++i)
        m_list->Check(static_cast<unsigned int>(i), m_model.rows[i].ticked != FALSE);
}

void CSelectBBSForumDlg::ReadTicks() {
    for (size_t i = 0; i < m_model.rows.size(); ++i)
        m_model.rows[i].ticked = m_list->IsChecked(static_cast<unsigned int>(i)) ? TRUE : FALSE;
}

void CSelectBBSForumDlg::OnButton(wxCommandEvent& event) {
    auto* button = dynamic_cast<wxWindow*>(event.GetEventObject());
    const int id = SpiderUi::GetResourceId(button);
    if (id == kTickAll || id == kClearAll) {
        // The change is made in the model first and then shown, so model and list agree
        // afterwards.
        m_model.TickAll(id == kTickAll ? TRUE : FALSE);
        ShowTicks();
        return;
    }
    if (button && button->GetId() == wxID_OK) {
        // The ticks must be read before MarkSelected, which works on the model and would otherwise
        // miss boxes ticked by hand.
        ReadTicks();
        m_model.MarkSelected();
    }
    // Lets wxDialog's own handler end the dialog for OK and Cancel; without it neither button
    // would close it.
    event.Skip();
}

}  // namespace SpiderRuleCfg
