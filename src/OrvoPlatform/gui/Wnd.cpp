/*
 * Ties a CWnd to a message handle that is registered on first use and ends with the wx window or
 * the CWnd. Both endings go through ForgetWindowHandle, which lets only the first one act.
 */
#include "OrvoPlatform/gui/Wnd.h"

#include <wx/window.h>

#include "OrvoPlatform/gui/WindowHandles.h"

CWnd::~CWnd() {
    HWND handle = m_hWnd.exchange(nullptr);
    // False means that no window is linked to the handle, so it is unregistered directly.
    if (handle && !ForgetWindowHandle(handle))
        UnregisterMessageTarget(handle);
}

HWND CWnd::GetSafeHwnd() {
    HWND handle = m_hWnd.load(std::memory_order_acquire);
    if (handle)
        return handle;
    wxWindow* window = GetWxWindow();
    if (!window)
        return nullptr;
    handle = RegisterMessageTarget(this, true);
    m_hWnd.store(handle, std::memory_order_release);
    AttachWindowHandle(window, handle, [this, handle] {
        HWND expected = handle;
        // Clears the member only if it still holds this handle. A later GetSafeHwnd can then
        // register a new one.
        m_hWnd.compare_exchange_strong(expected, nullptr);
    });
    return handle;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    (void)message, (void)wParam, (void)lParam;
    return 0;
}

int CFrameWnd::CreateInPlace(wxWindow* parent, UINT resourceId, const wchar_t* contextXml) {
    (void)parent, (void)resourceId, (void)contextXml;
    return 0;
}

void CFrameWnd::OnInitFromContext(const wchar_t* contextXml) {
    (void)contextXml;
}

LRESULT CFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kInitFromContextMessage) {
        OnInitFromContext(reinterpret_cast<const wchar_t*>(lParam));
        return 1;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

CWinApp::~CWinApp() = default;
CView::~CView() = default;
CMultiDocTemplate::~CMultiDocTemplate() = default;
