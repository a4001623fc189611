// AutoCardDialog::COXBCGPMiniTool: the mini tool bar, a wxPanel strip (caption, colours,
// alignment) that shows the card controls of its COXMiniToolModel in a horizontal sizer. Views
// embed it by this class name; the logic is the model's.
//
// Private messages (0x1400-0x23FF) and commands sent to its handle go to every element's window
// first.
//
// Thread safety: GUI thread only.
#pragma once

#include <wx/panel.h>

#include "OrvoPlatform/gui/Wnd.h"
#include "OvAppGuiMod/cards/OXMiniToolModel.h"

class wxBoxSizer;
class wxStaticText;

namespace AutoCardDialog {

class COXBCGPMiniTool : public wxPanel, public CWnd, public IOXEventHandler, public IMiniToolView {
public:
    COXBCGPMiniTool(wxWindow* parent, int id = wxID_ANY);
    ~COXBCGPMiniTool() override;

    COXMiniToolModel& Model() { return m_model; }
    void SetOXEventHandler(IOXEventHandler* handler) { m_model.SetOXEventHandler(handler); }
    BOOL CreateMiniToolBar(const wchar_t* contextText) { return m_model.CreateMiniToolBar(contextText); }
    BOOL LoadMiniToolBar(int toolBarId) { return m_model.LoadMiniToolBar(toolBarId); }
    BOOL InvokeMiniToolElementAct(const wchar_t* name, ISysActInst* actInst, const wchar_t* params) {
        return m_model.InvokeMiniToolElementAct(name, actInst, params);
    }
    virtual void UpdateContextData(CMapStringToString* values) { m_model.UpdateContextData(values); }

    wxWindow* GetWxWindow() override { return this; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void HandleWndEvent(IOXWndEvent* event, COXObject* params) override {
        m_model.HandleWndEvent(event, params);
    }

    CWnd* GetBarWnd() override { return this; }
    void ClearBar() override;
    void AddSeparator() override;
    void AddElement(IOXWndControl* element) override;
    void ApplyLook(const COXMiniToolLook& look) override;
    void Relayout() override;

private:
    void AllocateChildrenNow();

    wxBoxSizer* m_sizer;
    wxStaticText* m_caption;
    COXMiniToolModel m_model;
};

}  // namespace AutoCardDialog
