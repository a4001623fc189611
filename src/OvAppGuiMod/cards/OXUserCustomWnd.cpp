// COXUserCustomWnd (134): a COXCommonContainer in which the act instance "ACTINSTID" makes its
// window in place; the value and named functions go to that window by messages 5145-5147, sent on
// the GUI thread only.
#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/MessageTarget.h"
#include "OrvoPlatform/gui/WindowHandles.h"
#include "OvAppGuiMod/cards/OXCardWx.h"
#include "OvAppGuiMod/cards/OXCommonContainer.h"
#include "OvAppGuiMod/cards/OXWndKinds.h"
#include "OvComClient/metadata/IComClientObject.h"

namespace CommonControl {

// Puts another act's window inside a container window and passes this control's value and function
// calls on to it. CreateControlWnd makes the container first, then runs the act with the
// container's handle among its parameters, and keeps the window handle from the act's answer in
// m_hHosted. The value and function methods share that handle and look it up again before a send,
// so a window that has gone since is not sent to.
IMPLEMENT_DYNCREATE(COXUserCustomWnd, CObject)

namespace {

constexpr UINT kGetValuesMessage = 5145;
constexpr UINT kSetValuesMessage = 5146;
constexpr UINT kFunctionMessage = 5147;

}  // namespace

// FALSE means that the parent has no window to hold the container. A missing act, builder or
// application still gives TRUE, with the container left empty.
BOOL COXUserCustomWnd::CreateControlWnd(CWnd* parent, int controlId, CONTEXTBUILDER builder,
                                        COXObject* builderData) {
    DestroyWindow();
    // Cleared before the early returns below, so that a rebuilt control without an act does not go
    // on talking to the old window.
    m_hHosted = nullptr;
    KeepBuilder(parent, builder, builderData);
    wxWindow* owner = WxWindowOf(parent);
    if (!owner)
        return FALSE;
    CRect rect;
    GetControlRect(rect);
    auto* container = new COXCommonContainer(owner, controlId, RectPos(rect), RectSize(rect));
    if (m_pDefaultFont)
        container->SetFont(MakeWxFont(*m_pDefaultFont));
    TakeWindow(container, container);

    int actInstId = IntProperty(L"ACTINSTID");
    IComClientObject* metadata = ::GetClientObject();
    if (actInstId <= 0 || !metadata || !metadata->GetSysActInst(actInstId))
        return TRUE;
    COXObject params;
    params.SetAt(L"PAM_CREATEFLAG", L"64");
    params.SetAt(L"PAM_INPLACEWND", HandleToText(container->GetSafeHwnd()));
    params.SetAt(L"PAM_DIALOGCHILD", L"1");
    params.Append(GetProperties());
    IOXWinApp* app = GetAppInterface();
    if (!Builder() || !app)
        return TRUE;
    CString answer = app->ActInvoke(actInstId, BuildContext(&params, actInstId));
    // The answer names a window only through the handle registry.
    HWND hosted = HandleFromText(answer);
    if (hosted && GetHandleWindow(hosted)) {
        m_hHosted = hosted;
        container->SetComponent(hosted);
    }
    return TRUE;
}

CString COXUserCustomWnd::GetControlValue() {
    if (!m_hHosted || !AttachedWx() || !GetHandleWindow(m_hHosted))
        return CString();
    CString value;
    // The window writes its answer straight into the local string, which holds because SendMessage
    // comes back after the message has been handled.
    SendMessage(m_hHosted, kGetValuesMessage, 0, reinterpret_cast<LPARAM>(&value));
    return value;
}

void COXUserCustomWnd::SetControlValue(const wchar_t* value) {
    if (!m_hHosted || !AttachedWx() || !GetHandleWindow(m_hHosted))
        return;
    SendMessage(m_hHosted, kSetValuesMessage, 0, reinterpret_cast<LPARAM>(value ? value : L""));
}

CString COXUserCustomWnd::ActInvoke(const wchar_t* function, const wchar_t* paramsXml) {
    if (!m_hHosted || !AttachedWx() || !GetHandleWindow(m_hHosted))
        return CString();
    // wParam carries the address of a two-string array: the function name first, its parameters
    // second. Null arguments become empty strings, so the receiver can read both.
    CString call[2] = {CString(function ? function : L""), CString(paramsXml ? paramsXml : L"")};
    CString answer;
    SendMessage(m_hHosted, kFunctionMessage, reinterpret_cast<WPARAM>(call),
                reinterpret_cast<LPARAM>(&answer));
    return answer;
}

BOOL COXUserCustomWnd::OnControlNotify(UINT commandId, int code, void*, void*) {
    if (!AcceptsNotify(commandId))
        return FALSE;
    if (code == kNotifySetFocus)
        FireWndEvent(L"EN_SETFOCUS");
    else if (code == kNotifyKillFocus)
        FireWndEvent(L"EN_KILLFOCUS");
    return TRUE;
}

}  // namespace CommonControl
