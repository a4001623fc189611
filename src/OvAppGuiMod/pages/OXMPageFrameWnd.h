// The multi-page frame and what it shows:
//  - COXMPageFrameWnd: a panel standing for the frame window (a frame cannot be a child in wx);
//    MPageType 1 shows the outlook bar, any other type the tabbed view; messages 5120-9215 go to
//    the view; action "CallActiveMPageTabPage"; context "CTX_MPageFrameWnd"; the act instances of
//    its tool bars and shortcut buttons get what the shown page's record list offers (its chosen
//    rows: "@SELECTEDINSTIDS@" and the rest), from the list last focused, else the page's first;
//  - COXMPageTabedView: a wxAuiNotebook with one COXMPageCellView per shown tab page (every tab
//    carries its tab page, so any tab is activated by TabPageID); the six actions, the act
//    message 5132 (own actions, or a broadcast to the cells' windows once each), the dealer query
//    5142, values 5145/5146, the tab change act message (5149/5154) and "WINRECT" resizing;
//  - COXMPageOutlookBar: our own outlook panel: a button per page stacked over a wxSimplebook;
//    a page is a cell container (made at once or on first activation) or a pane of shortcut
//    buttons from a tool bar.
//
// Thread safety: GUI thread only.
#pragma once

#include <wx/aui/auibook.h>
#include <wx/panel.h>
#include <wx/simplebook.h>
#include <wx/weakref.h>

#include <memory>
#include <vector>

#include "OrvoPlatform/gui/Wnd.h"
#include "OvAppGuiMod/pages/MPageHandler.h"
#include "OvAppGuiMod/pages/OXMPageCells.h"

class COXStatusBar;
class COXToolBarModel;
class ISysMPage;
class ISysTabPage;
class ISysToolBarBtn;
class wxButton;
class wxUpdateUIEvent;

namespace CommonTools {
class COXBCGPToolBar;
}
namespace GridListCtrl {
class COXListHandler;
}

namespace MultTabPage {

class COXMPageFrameWnd;

class COXMPageTabedView : public wxAuiNotebook, public CWnd, public IMPageTabs {
public:
    COXMPageTabedView(wxWindow* parent, COXMPageFrameWnd* frame);
    ~COXMPageTabedView() override;
    wxWindow* GetWxWindow() override { return this; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Builds the tabs from the creation context (message 5131); a second call changes nothing.
    bool BuildTabs(const CString& contextXml);
    CMPageHandler& GetHandler() { return m_handler; }
    COXMPageCellView* GetCellView(int tab) const;
    // The window resized to a tab page's "WINRECT".
    void SetResizeTarget(wxWindow* target) { m_resizeTarget = target; }

    // IMPageTabs
    bool ActivateTabPage(int tabPageId) override;
    void ShowTab(int index, bool show) override;
    void SetTabLabel(int index, const CString& label) override;
    bool SetStatusBarPaneText(int indicatorId, const CString& text) override;

private:
    struct Tab {
        ISysTabPage* page = nullptr;
        COXMPageCellView* view = nullptr;
        CString label;
        bool shown = true;
    };
    void OnPageChanged(wxAuiNotebookEvent& event);
    void ActivateTab(int index);
    std::vector<HWND> HostedWindows() const;
    LRESULT OnActMessage(ACTMSGCONTEXT* message);
    LRESULT OnDealerQuery(DEALERMSGCONTEXT* query);
    LRESULT OnContextNotify(CTXNOTIFYCONTEXT* notify);
    // 5144 wParam 1: the values of the tab holding the requested act instance.
    LRESULT OnCacheControl(MPAGECTRLVARCONTEXT* request);
    void ResizeTargetTo(ISysTabPage* page);

    COXMPageFrameWnd* m_frame;
    CMPageHandler m_handler;
    ISysMPage* m_mpage = nullptr;
    std::vector<Tab> m_tabs;
    bool m_ready = true;
    COXMPageCellView* m_lastView = nullptr;
    wxWindow* m_resizeTarget = nullptr;
    std::map<HWND, int> m_notified;  // window -> act instance (5143)
};

class COXMPageOutlookBar : public wxPanel {
public:
    COXMPageOutlookBar(wxWindow* parent, COXMPageFrameWnd* frame);
    // Adds a page button and its page; the new page's index.
    int AddPage(wxWindow* page, const CString& label, ISysTabPage* tabPage);
    // Shows the page; runs OnPageActivated.
    void SetActivePage(int index);
    int GetActivePage() const;
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    wxSimplebook* GetBook() const { return m_book; }
    ISysTabPage* GetTabPage(int index) const;
    wxButton* GetPageButton(int index) const;
    // Large icons on the tabs (the 2003 style).
    void SetMode2003(bool on) { m_mode2003 = on; }
    bool IsMode2003() const { return m_mode2003; }

private:
    COXMPageFrameWnd* m_frame;
    wxSimplebook* m_book;
    wxPanel* m_buttons;
    std::vector<std::pair<wxButton*, ISysTabPage*>> m_pages;
    bool m_mode2003 = false;
};

class COXMPageFrameWnd : public wxPanel, public CWnd, public IMPageTabs {
public:
    // pageType 1: the outlook layout.
    COXMPageFrameWnd(wxWindow* parent, const wxRect& rect, int pageType);
    ~COXMPageFrameWnd() override;
    wxWindow* GetWxWindow() override { return this; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Message 5131: takes the context, builds the outlook bar or passes it to the view.
    bool InitFromContext(const CString& contextXml);
    CMPageHandler& GetHandler() { return m_handler; }
    COXMPageTabedView* GetView() const { return m_view; }
    COXMPageOutlookBar* GetOutlookBar() const { return m_outlook; }
    // Adds the non-empty values to the context values.
    void AddContextValues(COXObject* values);
    // The shortcut button of a command id; null for others.
    ISysToolBarBtn* FindCommandButton(int commandId) const;
    // Runs a tool-bar or shortcut button's act instances, with what the active record list offers.
    bool RunCommand(int commandId);
    // The record list whose chosen rows the buttons' act instances take: the one focused last on
    // the shown page, else the page's first; null when the page shows none.
    GridListCtrl::COXListHandler* GetActiveListHandler();
    // Outlook: the page's window is made when it still waits (OnPageActivated).
    void OnPageActivated(int index);
    // The cell containers of the outlook pages (message 5141).
    const std::map<ISysMPageCell*, COXMCellContainer*>& GetCellContainers() const { return m_containers; }

    // IMPageTabs (outlook)
    bool ActivateTabPage(int tabPageId) override;
    void ShowTab(int, bool) override {}
    void SetTabLabel(int, const CString&) override {}
    // The pane of the indicator gets the text; false without a metadata status bar or pane.
    bool SetStatusBarPaneText(int indicatorId, const CString& text) override;

    // Tabbed layout: the tool bars made from "PAM_TOOLBARIDS" and the status bar.
    const std::vector<CommonTools::COXBCGPToolBar*>& GetToolBars() const { return m_toolBars; }
    COXStatusBar* GetStatusBar() const { return m_statusBar; }
    // The command ids of the shown status bar panes, in order.
    const std::vector<int>& GetPaneCommandIds() const { return m_paneIds; }
    // Whether the frame holds a tool bar.
    bool IsFrameFlagSet() const { return !m_toolBars.empty(); }
    // The tip of a push button of the frame's tool bars (its BtnToolTip); false for any other
    // command or without tool bars.
    bool GetToolBarTipText(int commandId, CString& text) const;
    // The command update of a tool-bar button (EnableExpress, CheckExpress, RadioExpress over the
    // context values); false for a command that is not one.
    bool OnToolBarCmdUI(wxUpdateUIEvent& event);
    // The tool bars' rows, top down, by ToolBarID ("DockToControlBar" joins a bar's row).
    const std::vector<std::vector<int>>& GetToolBarRows() const { return m_toolBarRows; }

private:
    bool BuildOutlookBar();
    void CreateOutlookPage(ISysTabPage* page, bool force);
    void AddOutlookPaneButtons(ISysTabPage* page, wxPanel* pane);
    void CreateOutlookCell(ISysTabPage* page);
    void CreateToolBars();
    bool CreateFrameStatusBar();
    void OnSize(wxSizeEvent& event);
    void OnChildFocus(wxChildFocusEvent& event);

    int m_pageType;
    CMPageHandler m_handler;
    COXMPageTabedView* m_view = nullptr;
    COXMPageOutlookBar* m_outlook = nullptr;
    COutlookPlan m_plan;
    std::map<ISysTabPage*, bool> m_pending;
    std::map<ISysMPageCell*, COXMCellContainer*> m_containers;
    std::map<int, ISysToolBarBtn*> m_commands;
    std::vector<std::unique_ptr<COXToolBarModel>> m_toolBarModels;
    std::vector<CommonTools::COXBCGPToolBar*> m_toolBars;
    std::map<int, CommonTools::COXBCGPToolBar*> m_toolBarOfId;
    std::vector<std::vector<int>> m_toolBarRows;
    COXStatusBar* m_statusBar = nullptr;
    std::vector<int> m_paneIds;
    std::map<int, int> m_indicatorToIndex;
    wxWeakRef<wxWindow> m_lastList;  // the record list focused last
};

}  // namespace MultTabPage
