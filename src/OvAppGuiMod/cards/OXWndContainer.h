// WndContainer::COXWndContainer: a wxPanel that stacks the mini tool bar and the window of a child
// act instance, made in place: the child is invoked with "PAM_CREATEFLAG" "64" and "PAM_INPLACEWND"
// (the container's handle; "PAM_ACTINSTPARAMS" entries override both) and answers its window's
// handle, which is looked up in the handle registry. Private messages go on to the child and are
// answered 1; message 5133 hands the child the bar and takes back the child's event handler.
//
// Thread safety: GUI thread only.
#pragma once

#include <wx/panel.h>

#include "OrvoPlatform/core/Rect.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/gui/Wnd.h"

namespace AutoCardDialog {
class COXBCGPMiniTool;
}

namespace WndContainer {

class COXWndContainer : public wxPanel, public CWnd {
public:
    static constexpr UINT kMiniToolMessage = 5133;

    COXWndContainer() = default;

    // Makes the window and runs the child act; FALSE when the context does not parse, the child
    // act instance is missing or answers no window, and then the window is gone already (the
    // caller must not touch the object).
    virtual BOOL Create(DWORD style, const CRect& rect, wxWindow* parent, UINT id, int autoDelete,
                        const wchar_t* contextText);

    wxWindow* GetWxWindow() override { return this; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    AutoCardDialog::COXBCGPMiniTool* MiniTool() { return m_miniTool; }
    HWND GetChildWnd() const { return m_child; }

private:
    bool Build();

    HWND m_child = nullptr;
    AutoCardDialog::COXBCGPMiniTool* m_miniTool = nullptr;
    int m_bAutoDelete = 0;
    CString m_strContext;
};

}  // namespace WndContainer
