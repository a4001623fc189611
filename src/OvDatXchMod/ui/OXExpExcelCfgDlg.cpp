// The export field dialog.
#include "OvDatXchMod/ui/OXExpExcelCfgDlg.h"

#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>

#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoPlatform/gui/WindowHandles.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvDatXchMod/OXExpExcelCfgModel.h"
#include "OvDatXchMod/ui/ExchangeWxUi.h"

namespace DATAEXCHANGE {

namespace {

CString ExportText(const wchar_t* id, const wchar_t* fallback) {
    return GetLanguageText(id, fallback, L"DATXCHMODULE_EXPORTCONFIG");
}

}  // namespace

// The dialog keeps a reference to the model, which must outlive it. Ticks and the choice of rows
// go into the model as the user makes them, so OK has nothing to collect and Cancel takes nothing
// back.
COXExpExcelCfgDlg::COXExpExcelCfgDlg(wxWindow* parent, COXExpExcelCfgModel& model)
    : wxDialog(parent, wxID_ANY, ToWx(L"导出记录到EXCEL文件"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_model(model) {
    m_fields = new wxCheckListBox(this, IDC_FIELDS);
    for (int i = 0; i < m_model.GetFieldCount(); ++i)
        m_fields->Append(ToWx(m_model.GetCaption(i)));
    // The ticks can be set only now that the list has its entries, since field i of the model is
    // entry i of the list.
    ShowTicks();
    auto* tickAll = new wxButton(this, IDC_TICKALL, ToWx(L"全选"));
    auto* clearAll = new wxButton(this, IDC_CLEARALL, ToWx(L"反选"));
    auto* ok = new wxButton(this, IDC_OK, ToWx(L"确定"));
    auto* cancel = new wxButton(this, IDC_CANCEL, ToWx(L"取消"));
    ok->SetDefault();
    // IDC_CANCEL is 2, not wxID_CANCEL, so wx would not find the button for the Escape key by
    // itself.
    SetEscapeId(IDC_CANCEL);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(tickAll, 0, wxRIGHT, 5);
    buttons->Add(clearAll, 0);
    buttons->AddStretchSpacer();
    buttons->Add(ok, 0, wxRIGHT, 5);
    buttons->Add(cancel, 0);
    auto* top = new wxBoxSizer(wxVERTICAL);
    // Without the offer m_rows stays null and the model's choice of rows is left as it is.
    if (m_model.IsAllOffered()) {
        CString chosen;
        // A translation of this text must keep exactly one %d, because the text is used as the
        // format: with 3 chosen rows the fallback reads "选中的记录(3条)".
        chosen.Format(ExportText(L"ID_EXPORTCONFIG_CHOSENROWS", L"选中的记录(%d条)").GetString(),
                      m_model.GetChosenRows());
        const CString all = m_model.IsAllSearched()
                                ? ExportText(L"ID_EXPORTCONFIG_SEARCHEDROWS", L"查询到的全部记录")
                                : ExportText(L"ID_EXPORTCONFIG_ALLROWS", L"全部记录");
        const wxString choices[] = {ToWx(chosen), ToWx(all)};
        m_rows =
            new wxRadioBox(this, IDC_ROWS, ToWx(ExportText(L"ID_EXPORTCONFIG_WHICHROWS", L"导出哪些记录")),
                           wxDefaultPosition, wxDefaultSize, 2, choices, 1, wxRA_SPECIFY_ROWS);
        // Entry 0 is the chosen rows and entry 1 is every record; the handler below relies on this
        // order. With no chosen rows entry 0 cannot be picked.
        m_rows->Enable(0, m_model.GetChosenRows() > 0);
        m_rows->SetSelection(m_model.GetExportAll() ? 1 : 0);
        m_rows->Bind(wxEVT_RADIOBOX,
                     [this](wxCommandEvent&) { m_model.SetExportAll(m_rows->GetSelection() == 1); });
        top->Add(m_rows, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 6);
    }
    top->Add(m_fields, 1, wxEXPAND | wxALL, 6);
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
    SetSizer(top);
    SetMinSize(FromDIP(wxSize(360, 260)));
    SetSize(FromDIP(wxSize(560, 360)));

    // This event comes from the user's clicks only. Check() called from code sends none, so
    // ShowTicks does not write back into the model.
    m_fields->Bind(wxEVT_CHECKLISTBOX, [this](wxCommandEvent& event) {
        int item = event.GetInt();
        m_model.SetTicked(item, m_fields->IsChecked(static_cast<unsigned int>(item)) ? 1 : 0);
    });
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            m_model.TickAll();
            ShowTicks();
        },
        IDC_TICKALL);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            m_model.ClearAll();
            ShowTicks();
        },
        IDC_CLEARALL);
    // The buttons' ids are not wx's standard ones, so each button ends the loop through its own
    // handler, with the wxID_ value that the caller compares against.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); }, IDC_OK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); }, IDC_CANCEL);

    // This comes after all controls are made, so that they are there to be found through the
    // window handle.
    if (ILanguagePackage* language = GetLanguagePackage())
        language->TranslateDialog(GetWindowHandle(this), L"EXPORTCONFIG", L"DATXCHMODULE");
    CentreOnScreen();
}

// Copies the model's ticks to the list; it is called after each change that did not come from a
// click on an entry.
void COXExpExcelCfgDlg::ShowTicks() {
    for (int i = 0; i < m_model.GetFieldCount(); ++i)
        m_fields->Check(static_cast<unsigned int>(i), m_model.IsTicked(i) != 0);
}

void COXExpExcelCfgDlg::OnOk() {
    CString message;
    if (!m_model.Check(message)) {
        ShowExchangeError(this, message);
        return;
    }
    EndModal(wxID_OK);
}

}  // namespace DATAEXCHANGE
