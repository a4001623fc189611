// COXImpExcelCfgDlg: the import dialog over a loaded COXImpExcelCfgModel: the prompt label, the
// sheet choice, a grid of the template's fields whose second column offers the sheet's header
// names (required fields in red on a light cyan ground, their captions bold), and a preview of
// the chosen sheet. Choosing a sheet previews it and clears every chosen column. OK runs the
// model's Check: a refusal shows the error box and keeps the dialog open. The sheet choice and the
// grid widen with the dialog, the preview grows both ways, OK and Cancel stay at the bottom right.
// Static texts and buttons carry their resource ids as wx ids for the language package
// ("IMPORTCONFIG", prefix "DATXCHMODULE"). GUI thread only.
#pragma once

#include <wx/dialog.h>

class wxChoice;
class wxGrid;
class wxGridEvent;
class wxListCtrl;
class wxStaticText;

namespace DATAEXCHANGE {

class COXImpExcelCfgModel;

class COXImpExcelCfgDlg : public wxDialog {
public:
    enum {
        IDC_PROMPT = 1491,
        IDC_SHEETS = 16001,
        IDC_FIELDS = 5014,
        IDC_PREVIEW = 5015,
        IDC_OK = 1,
        IDC_CANCEL = 2
    };

    COXImpExcelCfgDlg(wxWindow* parent, COXImpExcelCfgModel& model);

    wxChoice* GetSheetChoice() { return m_sheets; }
    wxGrid* GetFieldGrid() { return m_fields; }
    wxListCtrl* GetPreview() { return m_preview; }
    wxStaticText* GetPrompt() { return m_prompt; }

private:
    void FillFields();
    // The preview and the column choices of the model's sheet.
    void ShowSheet();
    void OnSheetChosen();
    void OnCellChanged(wxGridEvent& event);
    void OnOk();

    COXImpExcelCfgModel& m_model;
    wxStaticText* m_prompt = nullptr;
    wxChoice* m_sheets = nullptr;
    wxGrid* m_fields = nullptr;
    wxListCtrl* m_preview = nullptr;
};

}  // namespace DATAEXCHANGE
