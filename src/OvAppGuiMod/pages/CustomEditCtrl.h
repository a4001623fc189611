// The script editor's windows. CCustomEditCtrl is a wxStyledTextCtrl with the Lua lexer, the
// breakpoint markers (0x10000 breakpoint, 0x20000 the line colour beside it, 0x40000 markers kept)
// and Ctrl+G going to a line through CGotoLineDlg; the kit's own keys give Ctrl A, C, V, X, Y, Z.
// CMacrosEditView hosts it with its handler (made once on 5131), Ctrl+S and Ctrl+F4 saving;
// COXMacroEditContainer is the in-place panel with the mini tool bar ("PAM_MINITOOLBARID" > 0).
//
// Thread safety: GUI thread only.
#pragma once

#include <wx/dialog.h>
#include <wx/panel.h>
#include <wx/stc/stc.h>

#include <memory>

#include "OrvoPlatform/gui/Wnd.h"
#include "OvAppGuiMod/pages/IScriptEditSurface.h"
#include "OvAppGuiMod/pages/OXMacrosEditHandler.h"

class wxTextCtrl;

namespace AutoCardDialog {
class COXBCGPMiniTool;
}

namespace MacroEditCtrl {

// Dialog 8004: the line to go to ("Go To"; OK id 1, Cancel id 2, edit 8003).
class CGotoLineDlg : public wxDialog {
public:
    explicit CGotoLineDlg(wxWindow* parent);
    // 1 (OK) with the line read, 2 (Cancel); an entry that is not an integer is refused.
    int DoModal();
    int GetLine() const { return m_line; }

private:
    bool ReadLine();
    wxTextCtrl* m_edit;
    int m_line = 1;
};

class CCustomEditCtrl : public wxStyledTextCtrl, public IScriptEditSurface {
public:
    static constexpr unsigned int kBreakpoint = 0x10000;
    static constexpr unsigned int kLineColour = 0x20000;
    static constexpr unsigned int kKept = 0x40000;

    CCustomEditCtrl(wxWindow* parent, int id);

    // The previous setting.
    bool EnableBreakpointToggle(bool enable);
    // Row -1 is the caret's row; 1 when the row now has a breakpoint.
    int ToggleBreakpoint(int row);
    void DeleteAllBreakpoints();
    // Ctrl+G: the dialog, then the caret on the entered line (1 the first).
    void GoToLineDialog();

    CString GetText() override;
    void SetText(const CString& text) override;
    CString GetSelectedText() override;
    void SetMarker(int row, unsigned int marker, bool on) override;
    unsigned int GetMarkers(int row) override;
    int LoadSettings(const CString& text) override;

private:
    void OnKeyDown(wxKeyEvent& event);
    void OnDoubleClick(wxMouseEvent& event);
    bool m_toggle = false;
};

class CMacrosEditView : public wxPanel, public CWnd {
public:
    CMacrosEditView(wxWindow* parent, int id);
    ~CMacrosEditView() override;
    wxWindow* GetWxWindow() override { return this; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    CCustomEditCtrl* GetEditCtrl() const { return m_edit; }
    COXMacrosEditHandler* GetHandler() const { return m_handler.get(); }
    // Where the handler sets its caption (the container's tool bar).
    void SetCaptionSink(std::function<void(const CString&)> sink) { m_caption = std::move(sink); }

private:
    void OnKeyDown(wxKeyEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    CCustomEditCtrl* m_edit;
    std::unique_ptr<COXMacrosEditHandler> m_handler;
    std::function<void(const CString&)> m_caption;
};

class COXMacroEditContainer : public wxPanel, public CWnd {
public:
    // Null when the context text does not load.
    static COXMacroEditContainer* Create(wxWindow* parent, int id, const CString& contextXml);
    wxWindow* GetWxWindow() override { return this; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    CMacrosEditView* GetView() const { return m_view; }
    AutoCardDialog::COXBCGPMiniTool* GetMiniTool() const { return m_miniTool; }

private:
    COXMacroEditContainer(wxWindow* parent, int id);
    CMacrosEditView* m_view = nullptr;
    AutoCardDialog::COXBCGPMiniTool* m_miniTool = nullptr;
};

// The script editor as the page of a child frame of the main frame (create flag 0x80): the view
// fills it, its handler is made from the context at once, and messages 5120-9215 and commands go
// to the view.
class COXMacroEditFrame : public wxPanel, public CWnd {
public:
    // Null when the context text does not load.
    static COXMacroEditFrame* Create(wxWindow* parent, int id, const CString& contextXml);
    wxWindow* GetWxWindow() override { return this; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    CMacrosEditView* GetView() const { return m_view; }

private:
    COXMacroEditFrame(wxWindow* parent, int id);
    CMacrosEditView* m_view = nullptr;
};

}  // namespace MacroEditCtrl
