/*
 * Builds the post-data page and moves edits between the text box, the grid and m_model, which
 * holds both the text and its pairs. A change to the text goes through SetText and then ShowPairs,
 * which redraws grid and box from the model; a cell edit goes through SetPair and redraws the box
 * alone. LoadSiteRule has to run with a site first, since saving and capturing return early while
 * m_site is null.
 */
#include "OvSpiderMod/ui/rulecfg/WebSitePostDatPage.h"

#include <wx/button.h>
#include <wx/grid.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "OrvoNetLib/URLItem.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/ui/common/SpiderUiText.h"
#include "OvSpiderMod/ui/rulecfg/WebBrowseDialog.h"

namespace SpiderRuleCfg {

namespace {

using SpiderUi::Tagged;

CString HelpText() {
    return SitePostDataText(L"POSTMEMO",
                            L"对于提交数据中各个参数需要要引用其它字段的采用"
                            L"如:user=abcd&pswd=1234&user1=@user@。对于需要"
                            L"动态从网站页面更新则用:user=@user@,对于需要动态设置;"
                            L"动成日期设置为:date=@date:yyyy-mm-dd@;"
                            L"动态时间的设置为:time=@time:hh:mm:ss@。");
}

}  // namespace

CWebSitePostDatPage::CWebSitePostDatPage(wxWindow* parent, int key, const CString& title)
    : CWizardPage(parent, key, title) {
    // The help is plain text: its example's ampersands are shown, not taken for mnemonics.
    auto* help = Tagged(new wxStaticText(this, wxID_ANY, wxControl::EscapeMnemonics(ToWx(HelpText())),
                                         wxDefaultPosition, wxDefaultSize),
                        kHelp);
    auto* capture = Tagged(new wxButton(this, wxID_ANY, L"自动获取"), kCapture);
    m_text = Tagged(
        new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(-1, 64), wxTE_MULTILINE), kText);
    auto* entry = new wxFlexGridSizer(2, wxSize(6, 4));
    entry->AddGrowableCol(1);
    entry->Add(Tagged(new wxStaticText(this, wxID_ANY, L"参数名称"), 1516), 0, wxALIGN_CENTER_VERTICAL);
    entry->Add(m_name = Tagged(new wxTextCtrl(this, wxID_ANY), kName), 1, wxEXPAND);
    entry->Add(Tagged(new wxStaticText(this, wxID_ANY, L"参数值"), 1517), 0, wxALIGN_CENTER_VERTICAL);
    entry->Add(m_value = Tagged(new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(-1, 40),
                                               wxTE_MULTILINE),
                                kValue),
               1, wxEXPAND);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(Tagged(new wxButton(this, wxID_ANY, L"添加"), kAdd), 0, wxRIGHT, 4);
    buttons->Add(Tagged(new wxButton(this, wxID_ANY, L"删除"), kDelete));
    m_grid = Tagged(new wxGrid(this, wxID_ANY, wxDefaultPosition, wxSize(-1, 140)), kList);
    m_grid->CreateGrid(0, 2);
    m_grid->HideRowLabels();
    m_grid->SetColLabelValue(0, ToWx(SitePostDataText(L"PARAMNAME", L"参数名称")));
    m_grid->SetColLabelValue(1, ToWx(SitePostDataText(L"PARAMVALUE", L"参数值")));
    m_grid->SetColSize(0, 150);
    m_grid->SetColSize(1, 250);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(help, 1, wxRIGHT, 8);
    top->Add(capture, 0, wxALIGN_TOP);
    sizer->Add(top, 0, wxEXPAND | wxALL, 8);
    sizer->Add(m_text, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    sizer->Add(entry, 0, wxEXPAND | wxALL, 8);
    sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    sizer->Add(m_grid, 1, wxEXPAND | wxALL, 8);
    SetSizer(sizer);
    SpiderUi::TranslateWindow(this, L"SITEPOSTDATA");
    // Set after TranslateWindow, so this broken text is the one that stays on the label.
    SpiderUi::SetBrokenLabel(help, HelpText(), 520);

    // One handler on the page receives the clicks that propagate up from its buttons. They were
    // all created with wxID_ANY, so the resource id given by Tagged tells them apart; other
    // buttons are skipped onward.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) {
        const int id = SpiderUi::GetResourceId(dynamic_cast<wxWindow*>(event.GetEventObject()));
        if (id == kAdd)
            OnAdd();
        else if (id == kDelete)
            OnDelete();
        else if (id == kCapture)
            OnCapture();
        else
            event.Skip();
    });
    // Skip lets the native control finish its own focus handling, which wxWidgets requires for
    // focus events.
    m_text->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        event.Skip();
        OnTextLeft();
    });
    m_grid->Bind(wxEVT_GRID_CELL_CHANGED, &CWebSitePostDatPage::OnCellChanged, this);
}

// Redraws everything from the model. Grid row n is pair n, and OnDelete and OnCellChanged rely on
// that when they pass row numbers to the model.
void CWebSitePostDatPage::ShowPairs() {
    if (m_grid->GetNumberRows() > 0)
        m_grid->DeleteRows(0, m_grid->GetNumberRows());
    const std::vector<PostDataPair>& pairs = m_model.GetPairs();
    m_grid->AppendRows(static_cast<int>(pairs.size()));
    for (int row = 0; row < static_cast<int>(pairs.size()); ++row) {
        m_grid->SetCellValue(row, 0, ToWx(pairs[row].name));
        m_grid->SetCellValue(row, 1, ToWx(pairs[row].value));
        // Rows are created anew on each call, so each needs its own editor; the grid takes
        // ownership of it.
        m_grid->SetCellEditor(row, 1, new wxGridCellAutoWrapStringEditor());
    }
    m_text->ChangeValue(ToWx(m_model.GetText()));
}

void CWebSitePostDatPage::LoadSiteRule(IOXSpiderSite* site) {
    if (!site)
        return;
    m_site = site;
    m_model.Load(site);
    ShowPairs();
}

int CWebSitePostDatPage::SaveSiteRule() {
    if (!m_site)
        return 0;
    // Closing an open cell editor commits its value and fires OnCellChanged, which updates the
    // model and the box. It must come before the comparison below, or the edit in progress would
    // be missed.
    if (m_grid->IsCellEditControlEnabled())
        m_grid->DisableCellEditControl();
    // The box can hold text the model has not seen if saving starts while it still has the focus.
    // Equal text is not parsed again.
    if (FromWx(m_text->GetValue()) != m_model.GetText())
        m_model.SetText(FromWx(m_text->GetValue()));
    return m_model.Save();
}

BOOL CWebSitePostDatPage::CheckComplete() {
    // Judges the box as it stands, not the parsed pairs, so even a single space counts as
    // complete.
    return !m_text->GetValue().IsEmpty();
}

void CWebSitePostDatPage::OnTextLeft() {
    m_model.SetText(FromWx(m_text->GetValue()));
    ShowPairs();
    ReportComplete();
}

void CWebSitePostDatPage::OnAdd() {
    // A refused pair leaves both entry boxes filled, so the user can correct them and add again.
    if (!m_model.AddPair(FromWx(m_name->GetValue()), FromWx(m_value->GetValue()))) {
        ShowPageBox(m_model.errorText, MB_OK | MB_ICONERROR);
        return;
    }
    ShowPairs();
    m_name->Clear();
    m_value->Clear();
    ReportComplete();
}

void CWebSitePostDatPage::OnDelete() {
    wxArrayInt rows = m_grid->GetSelectedRows();
    // One row goes per click: the first in the selection list, or the cursor's row if no whole row
    // is selected. An empty grid has no cursor row (-1) and is caught by the range check.
    const int row = rows.IsEmpty() ? m_grid->GetGridCursorRow() : rows[0];
    if (row < 0 || row >= m_grid->GetNumberRows())
        return;
    m_model.DeletePair(row);
    ShowPairs();
    ReportComplete();
}

void CWebSitePostDatPage::OnCapture() {
    if (!m_site)
        return;
    CURLItem item;
    COvSpiderHelper::MakeRealSiteURL(m_site, item);
    BrowseOptions options;
    options.address = item.m_strURL;
    CWebBrowseDialog dialog(this, options);
    // OK without a form posted keeps the text the user has.
    if (dialog.ShowModal() != wxID_OK || dialog.GetPostData().IsEmpty())
        return;
    // ChangeValue raises no text event, so OnTextLeft is called to parse the captured text just as
    // if it had been typed.
    m_text->ChangeValue(ToWx(dialog.GetPostData()));
    OnTextLeft();
}

void CWebSitePostDatPage::OnCellChanged(wxGridEvent& event) {
    const int row = event.GetRow();
    const int column = event.GetCol();
    // Column 0 is the name and column 1 the value. SetCellValue below raises no change event, so
    // restoring the cell does not re-enter this handler.
    if (!m_model.SetPair(row, column, FromWx(m_grid->GetCellValue(row, column)))) {
        // The cell goes back to the pair as it was.
        const std::vector<PostDataPair>& pairs = m_model.GetPairs();
        if (row >= 0 && row < static_cast<int>(pairs.size()))
            m_grid->SetCellValue(row, column, ToWx(column == 0 ? pairs[row].name : pairs[row].value));
        if (!m_model.errorText.IsEmpty())
            ShowPageBox(m_model.errorText, MB_OK | MB_ICONERROR);
        return;
    }
    m_text->ChangeValue(ToWx(m_model.GetText()));
    ReportComplete();
}

}  // namespace SpiderRuleCfg
