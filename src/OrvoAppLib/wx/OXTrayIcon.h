// COXTrayIcon: the tray icon of the main window: icon 128, a tip of at most 63 characters, and the
// double click and right click handed to the frame (its tray decision). Without a tray (as under
// Xvfb) nothing is shown and one INFO line says so.
//
// Thread safety: GUI thread only.
#pragma once

#include <functional>

#include <wx/taskbar.h>

#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

class COXTrayIcon : public wxTaskBarIcon {
public:
    // The mouse messages handed on, with their Windows values.
    static constexpr UINT kLeftDoubleClick = 0x0203;
    static constexpr UINT kRightButtonUp = 0x0205;

    explicit COXTrayIcon(std::function<void(UINT)> onMouse);
    ~COXTrayIcon() override;

    // Shows the icon with the tip (cut at 63 characters); false without a tray or icon.
    bool Install(const wxIcon& icon, const CString& tip);
    static CString CutTip(const CString& tip);

private:
    std::function<void(UINT)> m_onMouse;
};
