/*
 * Edits a list of URL parameters through a model that holds the rows until the user confirms. Grid
 * row i always stands for m_model.rows[i]: adding appends to both, deleting removes the same index
 * from both, and a cell edit is written back by row number. Closing with OK calls the model's
 * Apply and with Cancel its Cancel, so nothing here touches the caller's list directly. Any new
 * way to insert, sort or remove rows has to change the grid and the model together.
 */
#include "OvSpiderMod/ui/rulecfg/WebSiteUrlParamDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "OrvoPlatform/gui/WxText.h"
#include "OvSpiderMod/ui/common/SpiderUiText.h"
#include "OvSpiderMod/ui/rulecfg/WizardPage.h"

namespace SpiderRuleCfg {

namespace {

constexpr const wchar_t* kWord = L"SITEURLPARAM";

using SpiderUi::Tagged;

// Joins the source names in the order of their numbers, for example "a,b,c,d" for four sources.
// AppendRow splits the text at the commas again, so a source name must not contain one.
wxString SourceChoices() {
    wxString choices;
    for (int source = 0; source < CWebSiteUrlParamDlgModel::kSourceCount; ++source)
        choices +=
            (source ? wxString(L",") : wxString()) + ToWx(CWebSiteUrlParamDlgModel::SourceText(source));
    return choices;
}

}  // namespace

CWebSiteUrlParamDlg::CWebSiteUrlParamDlg(wxWindow* parent, CArray<IExtractURLParam*>* list)
    : wxDialog(parent, wxID_ANY, L"动态参数", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_model(list) {
    // Four columns hold two label and field pairs per line; only the field columns, 1 and 3, grow
    // with the dialog.
    auto* entry = new wxFlexGridSizer(4, wxSize(6, 6));
    entry->AddGrowableCol(1);
    entry->AddGrowableCol(3);
    auto label = [&](const wchar_t* text) {
        entry->Add(new wxStaticText(this, wxID_ANY, text), 0, wxALIGN_CENTER_VERTICAL);
    };
    label(L"参数名称");
    entry->Add(m_name = Tagged(new wxTextCtrl(this, wxID_ANY), kName), 1, wxEXPAND);
    label(L"值来源");
    entry->Add(m_source = Tagged(new wxChoice(this, wxID_ANY), kSource), 1, wxEXPAND);
    label(L"前标识符");
    entry->Add(m_preFix = Tagged(new wxTextCtrl(this, wxID_ANY), kPreFix), 1, wxEXPAND);
    label(L"后标识符");
    entry->Add(m_subFix = Tagged(new wxTextCtrl(this, wxID_ANY), kSubFix), 1, wxEXPAND);
    // The empty cells fill the label columns, so that each tick box lands under the mark it
    // belongs to, in columns 1 and 3.
    entry->AddSpacer(0);
    entry->Add(m_incPreFix = Tagged(new wxCheckBox(this, wxID_ANY, L"包含"), kIncPreFix));
    entry->AddSpacer(0);
    entry->Add(m_incSubFix = Tagged(new wxCheckBox(this, wxID_ANY, L"包含"), kIncSubFix));
    // Entries are added in source order, so the selected index is itself the source number that
    // OnAdd passes on.
    for (int source = 0; source < CWebSiteUrlParamDlgModel::kSourceCount; ++source)
        m_source->Append(ToWx(CWebSiteUrlParamDlgModel::SourceText(source)));
    m_source->SetSelection(0);

    auto* add =
        Tagged(new wxButton(this, wxID_ANY, ToWx(SiteUrlParamText(L"ADDNEWPARAM", L"添加参数"))), kAdd);
    auto* del =
        Tagged(new wxButton(this, wxID_ANY, ToWx(SiteUrlParamText(L"DELETEPARAM", L"删除参数"))), kDelete);
    auto* tools = new wxBoxSizer(wxHORIZONTAL);
    tools->Add(add, 0, wxRIGHT, 6);
    tools->Add(del);

    m_grid = Tagged(new wxGrid(this, wxID_ANY, wxDefaultPosition, wxSize(460, 200)), kList);
    m_grid->CreateGrid(0, 6);
    m_grid->HideRowLabels();
    // The position in this table is the column number that CellText and the switch in
    // OnCellChanged also use. Moving an entry means changing those as well.
    const struct {
        const wchar_t* key;
        const wchar_t* text;
        int width;
    } columns[] = {{L"PARAMNAME", L"参数名称", 70},     {L"VALUESOURCE", L"值来源", 80},
                   {L"EXTRACTPREFIX", L"前标识符", 70}, {L"INCLUDEPREFIX", L"包含", 50},
                   {L"EXTRACTSUBFIX", L"后标识符", 70}, {L"INCLUDESUBFIX", L"包含", 50}};
    for (int column = 0; column < 6; ++column) {
        m_grid->SetColLabelValue(column, ToWx(SiteUrlParamText(columns[column].key, columns[column].text)));
        m_grid->SetColSize(column, columns[column].width);
    }
    // Shows the parameters the model already holds, in its order, which sets up the match between
    // grid rows and model rows.
    for (const UrlParamRow& row : m_model.rows)
        AppendRow(row);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    AddCloseButtons(this, buttons, ToWx(SiteUrlParamText(L"SAVEURLPARAM", L"保存退出")),
                    ToWx(SiteUrlParamText(L"CLOSEDIALOG", L"取消")));

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(entry, 0, wxEXPAND | wxALL, 8);
    sizer->Add(tools, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
    sizer->Add(m_grid, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
    sizer->Add(buttons, 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(sizer);
    // Comes after the controls are made and tagged, since it works on the window's finished
    // contents.
    SpiderUi::TranslateWindow(this, kWord);

    // Button events travel up to the dialog, so this one handler serves the add, delete and
    // closing buttons.
    Bind(wxEVT_BUTTON, &CWebSiteUrlParamDlg::OnButton, this);
    m_grid->Bind(wxEVT_GRID_CELL_CHANGED, &CWebSiteUrlParamDlg::OnCellChanged, this);
}

// Adds the row at the end of the grid. The caller must have it at the end of m_model.rows too, or
// later edits would go to another parameter.
void CWebSiteUrlParamDlg::AppendRow(const UrlParamRow& row) {
    const int at = m_grid->GetNumberRows();
    m_grid->AppendRows(1);
    for (int column = 0; column < 6; ++column)
        m_grid->SetCellValue(at, column, ToWx(CWebSiteUrlParamDlgModel::CellText(row, column)));
    // The grid takes over the editor, so each row gets a new one.
    m_grid->SetCellEditor(at, 1, new wxGridCellChoiceEditor(wxSplit(SourceChoices(), L',')));
    // OnCellChanged has no case for columns 3 and 5. If they could be edited, the grid would show
    // a value that the model never received.
    m_grid->SetReadOnly(at, 3);
    m_grid->SetReadOnly(at, 5);
}

void CWebSiteUrlParamDlg::OnButton(wxCommandEvent& event) {
    // The add and delete buttons are told apart by their tag, as both were made with wxID_ANY; the
    // closing buttons are known by their wx id.
    const int id = SpiderUi::GetResourceId(dynamic_cast<wxWindow*>(event.GetEventObject()));
    if (id == kAdd)
        OnAdd();
    else if (id == kDelete)
        OnDelete();
    else if (event.GetId() == wxID_OK) {
        // A cell may still be open for typing. Closing its editor stores the text and raises the
        // cell-changed event, so OnCellChanged updates the model before Apply runs; without this
        // the last edit would be lost.
        if (m_grid->IsCellEditControlEnabled())
            m_grid->DisableCellEditControl();
        m_model.Apply();
        EndModal(wxID_OK);
    } else if (event.GetId() == wxID_CANCEL) {
        m_model.Cancel();
        EndModal(wxID_CANCEL);
    } else {
        event.Skip();
    }
}

void CWebSiteUrlParamDlg::OnAdd() {
    // With nothing chosen the selection is -1, which max turns into source 0. If the model refuses
    // the parameter, the fields keep what was typed so it can be corrected.
    if (!m_model.Add(FromWx(m_name->GetValue()), std::max(0, m_source->GetSelection()),
                     FromWx(m_preFix->GetValue()), m_incPreFix->GetValue() ? 1 : 0,
                     FromWx(m_subFix->GetValue()), m_incSubFix->GetValue() ? 1 : 0))
        return;
    AppendRow(m_model.rows.back());
    // Only the texts are cleared; the source and both ticks stay for the next parameter.
    m_name->Clear();
    m_preFix->Clear();
    m_subFix->Clear();
}

void CWebSiteUrlParamDlg::OnDelete() {
    wxArrayInt selected = m_grid->GetSelectedRows();
    // Without a whole row selected, the row of the cell cursor is deleted instead.
    if (selected.IsEmpty() && m_grid->GetNumberRows() > 0 && m_grid->GetGridCursorRow() >= 0)
        selected.Add(m_grid->GetGridCursorRow());
    // With rows 1 and 3 selected, 3 goes first and 1 still names the same parameter; the other way
    // round, 3 would by then mean the old row 4.
    selected.Sort([](int* a, int* b) { return *b - *a; });  // last first, so indexes hold
    for (int row : selected) {
        m_model.Delete(row);
        m_grid->DeleteRows(row, 1);
    }
}

void CWebSiteUrlParamDlg::OnCellChanged(wxGridEvent& event) {
    const int row = event.GetRow();
    if (row < 0 || row >= static_cast<int>(m_model.rows.size()))
        return;
    UrlParamRow& param = m_model.rows[row];
    const CString text = FromWx(m_grid->GetCellValue(row, event.GetCol()));
    switch (event.GetCol()) {
        case 0:
            param.name = text;
            break;
        case 1:
            // The cell holds the source's text, so its number is found by comparing names. A text
            // that matches none leaves the source as it was.
            for (int source = 0; source < CWebSiteUrlParamDlgModel::kSourceCount; ++source)
                if (CWebSiteUrlParamDlgModel::SourceText(source) == text)
                    param.source = source;
            break;
        case 2:
            param.preFix = text;
            break;
        case 4:
            param.subFix = text;
            break;
        default:
            break;
    }
}

}  // namespace SpiderRuleCfg
