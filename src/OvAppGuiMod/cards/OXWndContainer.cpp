// COXWndContainer: a child act's window in place under a mini tool bar.
#include "OvAppGuiMod/cards/OXWndContainer.h"
#include "OvAppGuiMod/pages/OXHandlerBase.h"

#include <wx/sizer.h>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/core/MessageTarget.h"
#include "OrvoPlatform/gui/WindowHandles.h"
#include "OvAppGuiMod/cards/OXBCGPMiniTool.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/ISysActInstContext.h"

namespace WndContainer {

// Hosts the window of another act in a panel, with a mini tool bar above it. Create makes the
// panel and its sizer, which Build needs; Build reads the context, adds the bar, runs the child
// act and hands the bar to the child and the child's event handler to the bar. After a failed
// Build the panel destroys itself, and after a failed window creation it is deleted when
// autoDelete is set, so callers must then drop the pointer. WindowProc relays later messages to
// the child.
BOOL COXWndContainer::Create(DWORD, const CRect& rect, wxWindow* parent, UINT id, int autoDelete,
                             const wchar_t* contextText) {
    m_bAutoDelete = autoDelete;
    m_strContext = contextText ? contextText : L"";
    if (!wxPanel::Create(parent, static_cast<int>(id), wxPoint(rect.left, rect.top),
                         wxSize(rect.Width(), rect.Height()))) {
        if (autoDelete)
            delete this;
        return FALSE;
    }
    SetSizer(new wxBoxSizer(wxVERTICAL));
    if (!Build()) {
        // A child window is deleted at once.
        Destroy();
        return FALSE;
    }
    Layout();
    return TRUE;
}

bool COXWndContainer::Build() {
    IOXWinApp* app = GetAppInterface();
    ISysActInstContext* context = app ? CreateActInstContext() : nullptr;
    if (!context)
        return false;
    // Releases the context on whichever return is taken, after BuildCurrentContext below has used
    // it.
    struct Release {
        ISysActInstContext* context;
        ~Release() { context->Release(); }
    } release{context};
    if (!context->InitFromXML(m_strContext))
        return false;
    int showBar = context->GetIntParam(L"PAM_SHOWMINITOOLBAR", 1);
    int barId = context->GetIntParam(L"PAM_MINITOOLBRID", 1);
    int childId = context->GetIntParam(L"PAM_CHILDACTINSTID", 1);
    CString childParams = context->GetParam(L"PAM_ACTINSTPARAMS", 1);
    IComClientObject* metadata = ::GetClientObject();
    ISysActInst* childInst = childId >= 1 && metadata ? metadata->GetSysActInst(childId) : nullptr;
    if (!childInst)
        return false;

    m_miniTool = new AutoCardDialog::COXBCGPMiniTool(this);
    // Proportion 0 keeps the bar at its own height and the child's 1 takes the rest: in a panel
    // 300 high, a bar of 24 leaves 276.
    GetSizer()->Add(m_miniTool, 0, wxEXPAND);
    m_miniTool->CreateMiniToolBar(m_strContext);

    COXObject args;
    args.SetAt(L"PAM_CREATEFLAG", L"64");
    args.SetAt(L"PAM_INPLACEWND", HandleToText(GetSafeHwnd()));
    if (!childParams.IsEmpty()) {
        COXObject extra;
        // The parameters are wrapped in a root element so that several of them side by side still
        // parse as one document.
        COXStringHelper::ParseProperty(L"<ROOT>" + childParams + L"</ROOT>", &extra, 1);
        args.Append(extra);
    }
    CString childContext = app->BuildCurrentContext(&args, childInst, context, L"WndContainer");
    // The answer names a window only through the handle registry.
    HWND child = HandleFromText(app->ActInvoke(childId, childContext));
    wxWindow* window = GetHandleWindow(child);
    if (!window)
        return false;
    m_child = child;
    // The sizer places children of this panel, so a window made under another parent is moved here
    // first.
    if (window->GetParent() != this)
        window->Reparent(this);
    GetSizer()->Add(window, 1, wxEXPAND);

    IOXEventHandler* handler = nullptr;
    // The child gets the bar in wParam and can write its handler through lParam; without an answer
    // the handler stays null.
    SendMessage(child, kMiniToolMessage, reinterpret_cast<WPARAM>(m_miniTool),
                reinterpret_cast<LPARAM>(&handler));
    m_miniTool->SetOXEventHandler(handler);
    if (showBar == 0) {
        m_miniTool->Hide();
    } else {
        m_miniTool->Show();
        m_miniTool->LoadMiniToolBar(barId);
    }
    return true;
}

LRESULT COXWndContainer::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // These messages are answered with 1 whether or not there is a child to take them, and the
    // child's own result is dropped.
    if (message >= kFirstPrivateMessage && message <= kLastPrivateMessage) {
        if (m_child && GetHandleWindow(m_child))
            SendMessage(m_child, message, wParam, lParam);
        return 1;
    }
    if (message == kCommandMessage) {
        if (m_miniTool)
            SendMessage(m_miniTool->GetSafeHwnd(), message, wParam, lParam);
        if (m_child && GetHandleWindow(m_child))
            SendMessage(m_child, message, wParam, lParam);
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

}  // namespace WndContainer
