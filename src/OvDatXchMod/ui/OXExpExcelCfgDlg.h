// COXExpExcelCfgDlg: the export field dialog over COXExpExcelCfgModel: a check list of the
// template's fields (all ticked as the model opens), above it, when the model offers every record,
// the choice between the chosen rows and every record of the list, "全选" ticks every field, "反选" clears
// every tick, OK runs the model's Check (a refusal shows the error box and keeps the dialog open) and ends
// the modal loop with wxID_OK. The controls carry their resource ids as wx ids, so that the language package
// translates them by those ids ("EXPORTCONFIG", prefix "DATXCHMODULE"). GUI thread only.
#pragma once

#include <wx/dialog.h>

class wxCheckListBox;
class wxRadioBox;

namespace DATAEXCHANGE {

class COXExpExcelCfgModel;

class COXExpExcelCfgDlg : public wxDialog {
public:
    enum {
        IDC_FIELDS = 16002,
        IDC_TICKALL = 16003,
        IDC_CLEARALL = 16004,
        IDC_ROWS = 16005,
        IDC_OK = 1,
        IDC_CANCEL = 2
    };

    COXExpExcelCfgDlg(wxWindow* parent, COXExpExcelCfgModel& model);

    wxCheckListBox* GetFieldList() { return m_fields; }
    // The rows' choice; null unless every record is offered.
    wxRadioBox* GetRowChoice() { return m_rows; }

private:
    void ShowTicks();
    void OnOk();

    COXExpExcelCfgModel& m_model;
    wxCheckListBox* m_fields = nullptr;
    wxRadioBox* m_rows = nullptr;
};

}  // namespace DATAEXCHANGE
