/*
 * Puts an icon in the system tray and passes a left double click or a right button release to one
 * callback as a code.
 */
#include "OrvoAppLib/wx/OXTrayIcon.h"

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoPlatform/gui/WxText.h"

COXTrayIcon::COXTrayIcon(std::function<void(UINT)> onMouse) : m_onMouse(std::move(onMouse)) {
    Bind(wxEVT_TASKBAR_LEFT_DCLICK, [this](wxTaskBarIconEvent&) {
        if (m_onMouse)
            m_onMouse(kLeftDoubleClick);
    });
    Bind(wxEVT_TASKBAR_RIGHT_UP, [this](wxTaskBarIconEvent&) {
        if (m_onMouse)
            m_onMouse(kRightButtonUp);
    });
}

COXTrayIcon::~COXTrayIcon() {
    if (IsIconInstalled())
        RemoveIcon();
}

// Keeps the first 63 characters: a tip of 80 loses its last 17.
CString COXTrayIcon::CutTip(const CString& tip) {
    return tip.Left(63);
}

// False means no icon is shown, be it for a missing tray or an invalid icon.
bool COXTrayIcon::Install(const wxIcon& icon, const CString& tip) {
    if (!wxTaskBarIcon::IsAvailable()) {
        g_AppLogger.LogInfo(L"No system tray: the main window goes on without its tray icon");
        return false;
    }
    if (!icon.IsOk())
        return false;
    return SetIcon(wxBitmapBundle(icon), ToWx(CutTip(tip)));
}
