// COXAppDialog: the dialog-style main window: a resizable dialog living mostly in the tray, with
// the frame's tray icon, popup windows or notify bar, timers and start-up acts but no menus, bars
// or cells. It owns its COXAppDialogHandler and draws what the handler decides. After opening, the
// window toggles its visibility once (into the tray); minimising and closing hide it; only
// QuitMainApp ends it. An application derives from it to put its controls in GetContentPanel().
//
// Thread safety: GUI thread, except GetWindowHandle (any thread).
#pragma once

#include <atomic>
#include <memory>

#include <wx/dialog.h>

#include "OrvoAppLib/IOXFrameView.h"
#include "OrvoAppLib/wx/OXPopupWindow.h"
#include "OrvoPlatform/gui/Wnd.h"

class COXAppBase;
class COXAppDialogHandler;
class COXTimerDriver;
class COXTrayIcon;
class wxPanel;

class COXAppDialog : public wxDialog, public CWnd, public IOXFrameView {
public:
    COXAppDialog(COXAppBase* app, wxWindow* parent);
    ~COXAppDialog() override;

    // Makes the window, the tray icon and the timers, runs the start-up acts; 1.
    int CreateDialog();
    COXAppDialogHandler* GetHandler() { return m_handler.get(); }
    wxPanel* GetContentPanel() { return m_content; }
    wxWindow* GetLastPopup() { return m_popups.GetLastPopup(); }
    // True once the opening toggle has run.
    bool IsOpened() const { return m_opened; }

    wxWindow* GetWxWindow() override { return this; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    HWND GetWindowHandle() override { return m_handle.load(std::memory_order_acquire); }
    void ShowPopupMessage(const _tagPopupMessageParam& message) override;
    void ShowFrame(int how) override;
    void CloseFrame() override;
    CPoint GetCursorPosition() override;

private:
    void OnClose(wxCloseEvent& event);
    void OnIconize(wxIconizeEvent& event);
    void OnShow(wxShowEvent& event);
    void HideToTray();
    void ShowFromTray();

    std::unique_ptr<COXAppDialogHandler> m_handler;
    std::atomic<HWND> m_handle{nullptr};
    std::unique_ptr<COXTimerDriver> m_timers;
    std::unique_ptr<COXTrayIcon> m_tray;
    std::shared_ptr<bool> m_alive;
    wxPanel* m_content = nullptr;
    COXPopupHost m_popups;
    bool m_closing = false;
    bool m_opened = false;
    // Hidden in the tray: a late map of the window by GTK hides it again.
    bool m_keepHidden = false;
};
