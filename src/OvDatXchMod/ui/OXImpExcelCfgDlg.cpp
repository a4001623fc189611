// The import dialog.
#include "OvDatXchMod/ui/OXImpExcelCfgDlg.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoPlatform/gui/WindowHandles.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvDatXchMod/OXImpExcelCfgModel.h"
#include "OvDatXchMod/ui/ExchangeWxUi.h"

namespace DATAEXCHANGE {

namespace {

// Ties the lookups of this dialog to one section, so that callers give just the id and the Chinese
// fallback.
CString ImportText(const wchar_t* id, const wchar_t* fallback) {
    return GetLanguageText(id, fallback, L"DATXCHMODULE_IMPORTCONFIG");
}

}  // namespace

// The order of the steps matters: the controls are made, the translation runs, the grid gets its
// rows, and then the sheet fills the preview and the grid's second column. The model is held by
// reference, must outlive the dialog and takes each choice at once, so Cancel does not undo them.
COXImpExcelCfgDlg::COXImpExcelCfgDlg(wxWindow* parent, COXImpExcelCfgModel& model)
    : wxDialog(parent, wxID_ANY, ToWx(ImportText(L"ID_IMPORTCONFIG_TITLE", L"从EXCEL文件导入记录")),
               wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_model(model) {
    // The text here is only a placeholder; the real prompt is set further down.
    m_prompt = new wxStaticText(this, IDC_PROMPT, ToWx(L"静态"));
    m_prompt->SetBackgroundColour(wxColour(100, 100, 150));
    m_prompt->SetForegroundColour(wxColour(0, 220, 0));
    m_sheets = new wxChoice(this, IDC_SHEETS);
    // The lists are no translated controls: wx ids of their own (their resource ids lie in wx's
    // reserved range).
    m_fields = new wxGrid(this, wxID_ANY);
    // The grid starts without rows; FillFields adds one for each field of the model. Column 0
    // holds the field's caption and column 1 the workbook column assigned to it.
    m_fields->CreateGrid(0, 2);
    m_fields->SetRowLabelSize(0);
    m_fields->SetColLabelValue(0, ToWx(ImportText(L"ID_IMPORTCONFIG_FIELDNAME", L"字段名")));
    m_fields->SetColLabelValue(1, ToWx(ImportText(L"ID_IMPORTCONFIG_EXCELCOLUMN", L"EXCEL列")));
    m_fields->SetColSize(0, FromDIP(235));
    m_fields->SetColSize(1, FromDIP(220));
    m_fields->DisableDragRowSize();
    m_fields->SetMinSize(FromDIP(wxSize(-1, 170)));
    m_preview = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                               wxLC_REPORT | wxLC_HRULES | wxLC_VRULES | wxLC_SINGLE_SEL);
    // The buttons' ids are the ones the dialog's translation by control id reads.
    auto* ok = new wxButton(this, IDC_OK, ToWx(ImportText(L"ID_IMPORTCONFIG_1", L"确定")));
    auto* cancel = new wxButton(this, IDC_CANCEL, ToWx(ImportText(L"ID_IMPORTCONFIG_2", L"取消")));
    ok->SetDefault();
    // Escape is tied to the button by hand because IDC_CANCEL is not wxID_CANCEL.
    SetEscapeId(IDC_CANCEL);

    auto* head = new wxBoxSizer(wxHORIZONTAL);
    head->Add(m_prompt, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    head->Add(m_sheets, 1, wxALIGN_CENTER_VERTICAL);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(ok, 0, wxRIGHT, 5);
    buttons->Add(cancel, 0);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(head, 0, wxEXPAND | wxALL, 6);
    top->Add(m_fields, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);
    top->Add(m_preview, 1, wxEXPAND | wxALL, 6);
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
    SetSizer(top);

    if (ILanguagePackage* language = GetLanguagePackage())
        language->TranslateDialog(GetWindowHandle(this), L"IMPORTCONFIG", L"DATXCHMODULE");
    // Set after TranslateDialog, so that this text stands whatever the translation did to the
    // placeholder.
    m_prompt->SetLabel(ToWx(ImportText(L"ID_IMPORTCONFIG_SHEET", L"请选择一个需要导入的EXCEL表单:")));

    // Must run before ShowSheet, which walks the existing grid rows and would otherwise have no
    // cells to fill or give editors to.
    FillFields();
    CStringArray& names = m_model.GetSheetNames();
    for (int i = 0; i < names.GetCount(); ++i)
        m_sheets->Append(ToWx(names[i]));
    // The comparison is case-sensitive. When the model's sheet is not in the list the first entry
    // is selected, and with an empty list nothing is. SetSelection sends no event, so
    // OnSheetChosen does not run from here.
    int chosen = m_sheets->FindString(ToWx(m_model.GetSheetName()), true);
    if (chosen == wxNOT_FOUND && !m_sheets->IsEmpty())
        chosen = 0;
    if (chosen != wxNOT_FOUND)
        m_sheets->SetSelection(chosen);
    ShowSheet();

    m_sheets->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnSheetChosen(); });
    m_fields->Bind(wxEVT_GRID_CELL_CHANGED, &COXImpExcelCfgDlg::OnCellChanged, this);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); }, IDC_OK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); }, IDC_CANCEL);

    SetMinSize(FromDIP(wxSize(480, 400)));
    SetSize(FromDIP(wxSize(640, 520)));
    CentreOnScreen();
    // A workbook that did not open: the box once the dialog shows; OK then asks for a sheet.
    if (!m_model.GetLoadError().IsEmpty()) {
        // The lambda holds its own copy of the text, since it runs from the event loop after this
        // constructor has returned.
        CString error = m_model.GetLoadError();
        CallAfter([this, error] { ShowExchangeError(this, error); });
    }
}

// Grid row n is field n of the model, and the other methods use the row number as the field index.
// Rows must therefore not be sorted or left out here.
void COXImpExcelCfgDlg::FillFields() {
    m_fields->Freeze();
    // Old rows go first, so that a second call would not append the fields twice.
    if (m_fields->GetNumberRows() > 0)
        m_fields->DeleteRows(0, m_fields->GetNumberRows());
    m_fields->AppendRows(m_model.GetFieldCount());
    wxFont bold = m_fields->GetDefaultCellFont();
    bold.MakeBold();
    for (int row = 0; row < m_model.GetFieldCount(); ++row) {
        m_fields->SetCellValue(row, 0, ToWx(m_model.GetCaption(row)));
        m_fields->SetReadOnly(row, 0);
        // A required field has both of its cells coloured, but only its caption is bold.
        if (m_model.IsRequired(row)) {
            for (int column = 0; column < 2; ++column) {
                m_fields->SetCellTextColour(row, column, wxColour(255, 0, 0));
                m_fields->SetCellBackgroundColour(row, column, wxColour(204, 247, 247));
            }
            m_fields->SetCellFont(row, 0, bold);
        }
    }
    m_fields->Thaw();
}

// Shows what the model holds for its current sheet: first the preview, then the column assigned to
// each field. It reads the assignments back from the model, so the grid follows whatever the model
// made of them when the sheet changed.
void COXImpExcelCfgDlg::ShowSheet() {
    m_preview->Freeze();
    // Removes the columns along with the rows, since another sheet can have other headers. The new
    // columns must exist before cells are set in them.
    m_preview->ClearAll();
    const std::vector<CString>& headers = m_model.GetHeaderNames();
    for (size_t column = 0; column < headers.size(); ++column)
        m_preview->AppendColumn(ToWx(headers[column]), wxLIST_FORMAT_LEFT, FromDIP(100));
    for (int row = 0; row < m_model.GetPreviewRowCount(); ++row) {
        // InsertItem fills column 0 itself, which is why the inner loop starts at 1.
        long item = m_preview->InsertItem(row, ToWx(m_model.GetPreviewCell(row, 0)));
        for (int column = 1; column < m_model.GetPreviewColumnCount(); ++column)
            m_preview->SetItem(item, column, ToWx(m_model.GetPreviewCell(row, column)));
    }
    m_preview->Thaw();

    wxArrayString choices;
    // The empty first entry lets the user take an assignment away again.
    choices.Add(wxString());  // no column
    for (const CString& name : headers)
        choices.Add(ToWx(name));
    // An open editor is closed before the loop replaces the cell editors. Closing it can still
    // store its text in the cell; the loop then overwrites that with the model's value.
    if (m_fields->IsCellEditControlEnabled())
        m_fields->DisableCellEditControl();
    // The grid takes over each editor, so every row gets a new one and none is deleted here.
    // Without headers there is nothing to assign and column 1 is read-only.
    for (int row = 0; row < m_fields->GetNumberRows(); ++row) {
        m_fields->SetCellValue(row, 1, ToWx(m_model.GetColumn(row)));
        m_fields->SetReadOnly(row, 1, headers.empty());
        // The column may be typed as well as chosen.
        m_fields->SetCellEditor(row, 1, new wxGridCellChoiceEditor(choices, true));
    }
}

void COXImpExcelCfgDlg::OnSheetChosen() {
    int chosen = m_sheets->GetSelection();
    if (chosen == wxNOT_FOUND)
        return;
    // A sheet that cannot be read leaves the previous preview and choices.
    if (m_model.SelectSheet(FromWx(m_sheets->GetString(static_cast<unsigned int>(chosen))).GetString()))
        ShowSheet();
}

// Only column 1 carries an assignment. The model is given the text first and then asked for its
// own form of it, which goes back into the cell. SetCellValue raises no change event, so this does
// not call itself again.
void COXImpExcelCfgDlg::OnCellChanged(wxGridEvent& event) {
    if (event.GetCol() == 1) {
        m_model.SetColumn(event.GetRow(), FromWx(m_fields->GetCellValue(event.GetRow(), 1)).GetString());
        // A typed name shows as the header it names.
        m_fields->SetCellValue(event.GetRow(), 1, ToWx(m_model.GetColumn(event.GetRow())));
    }
    event.Skip();
}

void COXImpExcelCfgDlg::OnOk() {
    // Text still being typed is not yet in the cell. Saving it raises the change event, so
    // OnCellChanged hands it to the model before Check; without this step Check would judge the
    // old assignment.
    if (m_fields->IsCellEditControlEnabled())
        m_fields->SaveEditControlValue();
    CString message;
    if (!m_model.Check(message)) {
        // A refusal leaves the dialog open with all choices kept, so the user can correct them and
        // press OK again.
        ShowExchangeError(this, message);
        return;
    }
    EndModal(wxID_OK);
}

}  // namespace DATAEXCHANGE
