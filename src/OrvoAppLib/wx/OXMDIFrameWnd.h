// COXMDIFrameWnd: the application's main window: an MDI frame whose children are tabs of a
// notebook, with a docking manager for the menu's tool bars and docking bars. It owns its
// COXMainFrameHandler (the logic) and draws what the handler decides through IOXFrameView:
// title, menu bar, tool bars, status bar, tray icon, notify bar and popup windows, the child
// frames of act instances (CreateFrameDirect) and the app cells.
//
// Closing hides the frame (a close that can be vetoed); only CloseFrame (QuitMainApp, the language
// restart) destroys it. Messages to its handle reach WindowProc on the GUI thread: 0x1400-0x23FF
// go to the handler, which forwards the ones it does not handle to the active child. Documents
// from other processes come over the copy-data socket.
//
// Thread safety: GUI thread, except GetWindowHandle (any thread).
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

#include <wx/aui/aui.h>
#include <wx/aui/tabmdi.h>

#include "OrvoAppLib/IOXFrameView.h"
#include "OrvoAppLib/OXMenuBuilder.h"
#include "OrvoAppLib/wx/OXPopupWindow.h"
#include "OrvoPlatform/gui/Wnd.h"

class COXAppBase;
namespace CommonTools {
class COXBCGPToolBar;
}
using CommonTools::COXBCGPToolBar;
class COXToolBarModel;
class COXChildFrame;
class COXCopyDataSocket;
class COXMainFrameHandler;
class COXStatusBar;
class COXTimerDriver;
class COXTrayIcon;
class wxMenuBar;

class COXMDIFrameWnd : public wxAuiMDIParentFrame, public CWnd, public IOXFrameView {
public:
    explicit COXMDIFrameWnd(COXAppBase* app);
    ~COXMDIFrameWnd() override;

    // Makes the window and runs the creation sequence; 1, or 0 when a step failed (the window is
    // then destroyed by the caller).
    int CreateFrame(UINT resourceId);
    COXMainFrameHandler* GetHandler() { return m_handler.get(); }
    // True when the system tray shows the program's icon (closing the window then hides it).
    bool HasTrayIcon() const { return m_tray != nullptr; }

    // CWnd
    wxWindow* GetWxWindow() override { return this; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // IOXFrameView
    HWND GetWindowHandle() override { return m_handle.load(std::memory_order_acquire); }
    int HasStatusBar() override;
    int GetPanePosition(int indicatorId) override;
    void SetPaneText(int position, const wchar_t* text) override;
    void SetPaneColors(int position, COLORREF text, COLORREF background) override;
    void SetPaneLegend(int position, int legendId) override;
    void SetPaneTip(int position, const wchar_t* tip) override;
    void StartPaneProgress(int position, int rangeMax, int displayText, COLORREF bar, COLORREF barEnd,
                           COLORREF text) override;
    void SetPaneProgress(int position, int value) override;
    void EndPaneProgress(int position) override;
    void ShowPopupMessage(const _tagPopupMessageParam& message) override;
    void ShowFrame(int how) override;
    int ToggleStatusBar() override;
    int ToggleControlBar(int toolBarId) override;
    int CreateToolBarWindow(COXToolBarModel& model, int visible) override;
    void CloseAllChildFrames() override;
    void AfterLookChanged() override;
    void CloseFrame() override;
    LONG_PTR ForwardToActiveChild(UINT message, WPARAM wParam, LPARAM lParam) override;
    LONG_PTR ForwardToChildrenUntil(UINT message, WPARAM wParam, LPARAM lParam,
                                    const std::function<bool()>& done) override;
    CFrameWnd* CreateFrameDirect(HINSTANCE module, UINT resourceId, CRuntimeClass* frameClass,
                                 const wchar_t* contextXml) override;
    CWnd* CreateFrameDockBar(HINSTANCE module, CRuntimeClass* barClass, const wchar_t* caption,
                             DWORD dockStyle, CRect* rect, const wchar_t* text) override;
    void ActivateTab(int index) override;
    CFrameWnd* FindCellWindow(int actInsId) override;
    void ShowControlBar(int toolBarId, int show) override;
    CPoint GetCursorPosition() override;

    // For tests and screenshots.
    wxAuiManager& GetDockManager() { return m_dock; }
    COXStatusBar* GetOXStatusBar() { return m_statusBar; }
    COXBCGPToolBar* GetToolBarWindow(int toolBarId);
    wxWindow* GetLastPopup() { return m_popups.GetLastPopup(); }
    // The tab of the act instance, or null.
    COXChildFrame* FindChildOfActInst(int actInsId);
    int GetTabCount();
    // True once the start-up message (app cells, start-up acts) was handled.
    bool IsStarted() const { return m_startupDone; }
    // Applies the look style to the docking manager and bars.
    void ApplyLook(int style);
    // Shows the menu tree as a popup menu at the screen point; the chosen id or 0.
    static UINT TrackMenu(wxWindow* owner, const COXMenuItem& menu, wxPoint screenPoint);

protected:
    // A highlighted menu item's tip shows in the status bar until the menu closes.
    void DoGiveHelp(const wxString& text, bool show) override;

private:
    int CreateMenuBar();
    int CreateFrameStatusBar();
    void CreateTray();
    void CreateNotifyBar();
    void StartCopyDataSocket();
    void UpdateMDITabs();
    void OnClose(wxCloseEvent& event);
    // The window's placement kept across runs in "<application folder>/config/<name>_window.ini"
    // (section MainFrame: Width, Height, Maximized); a first start takes nine tenths of the screen.
    static CString PlacementFile();
    wxRect InitialPlacement(bool& maximised);
    void SavePlacement();
    void OnMenu(wxCommandEvent& event);
    void OnUpdateUI(wxUpdateUIEvent& event);
    void OnPageChanged(wxAuiNotebookEvent& event);
    void OnWindowMessage(class COXWindowMessageEvent& event);
    void AfterStartupMessage();

    std::unique_ptr<COXMainFrameHandler> m_handler;
    std::atomic<HWND> m_handle{nullptr};
    wxAuiManager m_dock;
    std::unique_ptr<COXTimerDriver> m_timers;
    std::unique_ptr<COXTrayIcon> m_tray;
    std::unique_ptr<COXCopyDataSocket> m_copyData;
    // Set while the frame lives; handlers queued by other threads check it.
    std::shared_ptr<bool> m_alive;
    COXStatusBar* m_statusBar = nullptr;
    std::map<int, COXBCGPToolBar*> m_toolBars;
    wxWindow* m_firstLeftBar = nullptr;
    wxAuiNotebook* m_leftBook = nullptr;
    COXPopupHost m_popups;
    bool m_closing = false;
    bool m_startupDone = false;
    bool m_firstPaintReported = false;
    // Held while CreateFrameDirect runs.
    std::recursive_mutex m_frameMutex;
};
