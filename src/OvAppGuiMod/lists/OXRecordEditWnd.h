// The record edit list window: COXRecordEditContainer (the mini tool bar of "PAM_MINITOOLBARID"
// when above 0, its buttons' acts run by the list's handler; messages 5120-9215 and commands
// relayed) over COXRecordEditList, a two-column wxGrid of a
// card's fields (caption bold, value editable with one click) driven by its COXRecordEditHandler.
// Messages 5145/5146 carry the record bag's XML form; GUI thread only.
#pragma once

#include <wx/grid.h>
#include <wx/panel.h>

#include <memory>
#include <vector>

#include "OrvoPlatform/gui/Wnd.h"
#include "OvAppGuiMod/lists/OXRecordEditHandler.h"

namespace AutoCardDialog {
class COXBCGPMiniTool;
}

namespace RecordEditList {

class COXRecordEditList : public wxGrid, public CWnd, public IRecordEditView {
public:
    COXRecordEditList(wxWindow* parent, int id, const CString& contextXml);
    ~COXRecordEditList() override;
    wxWindow* GetWxWindow() override { return this; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    COXRecordEditHandler* GetHandler() { return m_handler.get(); }
    // The row of a field; -1 when the card has none.
    int FindFieldRow(const CString& fieldName) const;

    HWND GetListWnd() override;
    void SetupEditColumns(const CString& nameTitle, const CString& valueTitle, int nameWidth, int valueWidth,
                          int headerBold, int gridLines) override;
    void LoadCardFieldRows(ISysCard* card) override;
    void ShowRecordValues(COXObject& record) override;
    void RefreshFieldValues() override;
    void SetFieldEditClosed(const CString& name, bool closed) override;
    void CommitEditor() override;
    bool IsEditingValue() const override { return IsCellEditControlEnabled(); }
    void SaveEditColumnWidths() override;

private:
    struct FieldRow {
        CString name;
        int inputType = 0;
    };
    void OnCellChanged(wxGridEvent& event);
    // The value column fills the width beside the captions; rows grow for long values.
    void FitValueColumn();
    void FitValueRows();
    std::vector<FieldRow> m_rows;
    CRecordEditRows m_rules;
    std::unique_ptr<COXRecordEditHandler> m_handler;
};

class COXRecordEditContainer : public wxPanel, public CWnd {
public:
    // Null when the context does not load.
    static COXRecordEditContainer* Create(wxWindow* parent, const CString& contextXml);
    wxWindow* GetWxWindow() override { return this; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    COXRecordEditList* GetList() { return m_list; }
    AutoCardDialog::COXBCGPMiniTool* GetMiniTool() { return m_toolBar; }

private:
    explicit COXRecordEditContainer(wxWindow* parent);
    AutoCardDialog::COXBCGPMiniTool* m_toolBar = nullptr;
    COXRecordEditList* m_list = nullptr;
};

}  // namespace RecordEditList
