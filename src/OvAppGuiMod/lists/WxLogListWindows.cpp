// The log list container and control.
#include <wx/sizer.h>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoPlatform/core/MessageTarget.h"
#include "OrvoPlatform/gui/WindowHandles.h"
#include "OvAppGuiMod/cards/OXBCGPMiniTool.h"
#include "OvAppGuiMod/lists/OXLogListWnd.h"
#include "OvComClient/metadata/ActContextFrame.h"

namespace XLogListCtrl {

namespace {

constexpr UINT kCreateHandlerMessage = 0x140B;

}  // namespace

// The parameter text is only stored here. The handler is made later by the create message, so
// m_handler has to be tested before it is used.
COXLogListCtrl::COXLogListCtrl(wxWindow* parent, int id, const CString& paramsXml)
    : wxListView(parent, id, wxDefaultPosition, wxDefaultSize, wxLC_REPORT), m_paramsXml(paramsXml) {}

LRESULT COXLogListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        if (message == kCreateHandlerMessage) {
            const wchar_t* text = reinterpret_cast<const wchar_t*>(lParam);
            // lParam carries a pointer to wide text, and a null pointer becomes an empty string.
            // CreateOnce receives m_handler itself, so the result is stored in this control.
            COXLogListHandler::CreateOnce(m_handler, GetSafeHwnd(), CString(text ? text : L""));
            return 0;
        }
        if (message == WM_ACTCONTEXTMSG) {
            if (m_handler)
                m_handler->HandleActContextMessage(reinterpret_cast<ACTMSGCONTEXT*>(lParam), GetSafeHwnd());
            return 0;
        }
        if (message == WM_DEALERQUERY) {
            if (m_handler)
                m_handler->HandleDealerQuery(reinterpret_cast<DEALERMSGCONTEXT*>(lParam), GetSafeHwnd());
            return 0;
        }
        // The command id is the low 16 bits of wParam: 0x00010065 gives 0x65, which is 101. A
        // command the handler declines goes on to the base window procedure.
        if (message == kCommandMessage && m_handler &&
            m_handler->HandleCommandEvent(static_cast<int>(wParam & 0xFFFF)))
            return 1;
    } catch (...) {
        // Exceptions end here, so none leaves the window procedure. The failed message is answered
        // with 0 and does not reach the base class.
        g_AppLogger.LogError(L"Log list message %u failed:%s", message, CurrentExceptionText().GetString());
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

COXLogListContainer::COXLogListContainer(wxWindow* parent, int id)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL) {
    SetSizer(new wxBoxSizer(wxVERTICAL));
}

COXLogListContainer* COXLogListContainer::Create(wxWindow* parent, int id, const CString& paramsXml) {
    ReleaseObjectPtr<ISysActInstContext> context(CreateActInstContext());
    // The parameters are parsed before any window is made, so text that does not parse returns
    // null and leaves no half-built container under the parent.
    if (!context || !context->InitFromXML(paramsXml))
        return nullptr;
    auto* container = new COXLogListContainer(parent, id);
    // A value of zero or less leaves m_toolBar unset, which is why WindowProc tests it before use.
    if (context->GetIntParam(L"PAM_MINITOOLBARID", 1) > 0) {
        container->m_toolBar = new AutoCardDialog::COXBCGPMiniTool(container, GetGlobalResourceID());
        container->GetSizer()->Add(container->m_toolBar, 0, wxEXPAND);
        container->m_toolBar->CreateMiniToolBar(paramsXml);
    }
    container->m_list = new COXLogListCtrl(container, GetGlobalResourceID(), paramsXml);
    // Proportion 1 gives the list all the height that the bar, added with 0, does not take.
    container->GetSizer()->Add(container->m_list, 1, wxEXPAND);
    container->Layout();
    return container;
}

LRESULT COXLogListContainer::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    bool relayed =
        (message >= kFirstPrivateMessage && message <= kLastPrivateMessage) || message == kCommandMessage;
    if (relayed && m_list) {
        // SendMessage returns after the list has handled the message, so a handler created by this
        // very message is already there for the test below.
        SendMessage(m_list->GetSafeHwnd(), message, wParam, lParam);
        // Tool bar events reach the handler once it exists.
        if (m_toolBar && m_list->GetHandler())
            m_toolBar->SetOXEventHandler(m_list->GetHandler());
        // The sender gets 1 for a relayed message, not the list's own result.
        return 1;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

}  // namespace XLogListCtrl
