// AutoCardDialog::COXBCGPPropList: the property list, a wxPanel with an optional mini tool bar above
// a wxPropertyGrid, in place inside a host window. It shows its COXPropListModel's items and answers
// the messages 5132 (act message), 5142 (dealer target), 5145 (get values) and 5146 (set values);
// a changed item runs the change act.
//
// Thread safety: GUI thread only.
#pragma once

#include <wx/panel.h>

#include <map>

#include "OrvoPlatform/core/Rect.h"
#include "OrvoPlatform/gui/Wnd.h"
#include "OvAppGuiMod/cards/OXPropListModel.h"

class wxPGProperty;
class wxPropertyGrid;
class wxPropertyGridEvent;

namespace AutoCardDialog {

class COXBCGPMiniTool;

class COXBCGPPropList : public wxPanel, public CWnd, public IPropListView {
public:
    COXBCGPPropList();
    ~COXBCGPPropList() override;

    // Makes the window as a child of parent and loads it from the context text; FALSE when the
    // context cannot be read, and then the object is gone (a heap list must not be touched).
    virtual BOOL Create(DWORD style, const CRect& rect, wxWindow* parent, UINT id, int autoDelete,
                        const wchar_t* contextText);
    // A function of the list by name; empty text for unknown names.
    virtual CString InvokeListFunction(const wchar_t* name, const wchar_t* params);

    COXPropListModel& Model() { return m_model; }
    wxPropertyGrid* Grid() { return m_grid; }
    COXBCGPMiniTool* MiniTool() { return m_miniTool; }

    wxWindow* GetWxWindow() override { return this; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void ClearItems() override;
    void AddItem(const COXPropNode& node, int index) override;
    void SetItemValue(ISysCardField* field, const CString& text) override;
    CString GetItemValue(ISysCardField* field) override;
    void EnableItem(ISysCardField* field, bool enable) override;
    void Relayout() override;

private:
    void OnPropertyChanged(wxPropertyGridEvent& event);

    COXPropListModel m_model;
    wxPropertyGrid* m_grid = nullptr;
    COXBCGPMiniTool* m_miniTool = nullptr;
    std::map<ISysCardField*, wxPGProperty*> m_itemOfField;
    std::map<wxPGProperty*, ISysCardField*> m_fieldOfItem;
    std::vector<wxPGProperty*> m_nodeItems;
};

}  // namespace AutoCardDialog
