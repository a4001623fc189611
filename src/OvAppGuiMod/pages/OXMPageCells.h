// The windows that host the cells of a multi-page's tab page:
//  - COXMCellContainer: one panel per cell; the cell's window fills it; messages 5120-9215 and
//    commands go on to its owner window; 5144 answers the hosted window (50) and the cell (100);
//  - COXMPageCellView: all cells of one tab page, side by side at their CellRect, or in a split
//    frame when the page's root split record has more than one child;
//  - COXMPageSplitFrame: the nested splitters of a tab page (COXMPageSplitterWnd, our own N-pane
//    splitter with a 5 pixel gap) with a COXMPageSplitView per leaf; ratios applied on resize and
//    saved per user when it goes.
// A cell's window is made by its act instance in place; the owner (IMPageCellOwner) builds the
// act context.
//
// Thread safety: GUI thread only.
#pragma once

#include <wx/panel.h>

#include <map>
#include <memory>
#include <vector>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/Rect.h"
#include "OrvoPlatform/gui/Wnd.h"
#include "OvAppGuiMod/pages/MPageFramePlans.h"
#include "OvAppGuiMod/pages/OXMPageCellsOwner.h"

class ISysActInstContext;
class ISysMPageCell;
class ISysTabPage;
class COXSysTabSpliter;

namespace MultTabPage {

using CellWindowMap = std::map<ISysMPageCell*, HWND>;

// Runs the cell's act instance in place inside host: the owner's arguments, "PAM_INPLACEWND" =
// host, the act instance's own "PAM_CREATEFLAG" made in place (or "64" when plainFlag), then the
// page values. The made window (null when the act instance is missing or answered none);
// contextXml gets the document it ran with.
HWND InvokeCellWindow(IMPageCellOwner* owner, ISysMPageCell* cell, HWND host, const COXObject* pageValues,
                      bool plainFlag, CString& contextXml);

class COXMCellContainer : public wxPanel, public CWnd {
public:
    COXMCellContainer(wxWindow* parent, const wxRect& rect, HWND owner, ISysMPageCell* cell);
    wxWindow* GetWxWindow() override { return this; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Adopts the window: it fills the container.
    void AttachCellWindow(const CString& contextXml, HWND hosted);
    HWND GetHostedWnd() const { return m_hosted; }
    ISysMPageCell* GetCell() const { return m_cell; }

private:
    HWND m_owner;
    ISysMPageCell* m_cell;
    HWND m_hosted = nullptr;
    CString m_context;
};

class COXMPageSplitFrame;

class COXMPageCellView : public wxPanel, public CWnd {
public:
    COXMPageCellView(wxWindow* parent, const wxRect& rect);
    wxWindow* GetWxWindow() override { return this; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Loads the tab page's cells once: the page replaces the view's (when given), the owner too,
    // the values are added; nothing without LoadDataFlag or force. messageWnd gets the cells'
    // messages 5120-9215.
    void LoadPageCells(ISysTabPage* page, IMPageCellOwner* owner, HWND messageWnd,
                       const COXObject* pageValues, bool force);
    // Makes one cell's window in a new container inside the default rectangle; 1 when made.
    int CreateCellWindow(ISysMPageCell* cell, const CRect& defaultRect, bool force);
    // Makes a deferred cell now (CreateType 1); false when no deferred cell has that id.
    bool CreateDeferredCell(int cellId);
    void GetCellWindows(std::vector<HWND>& windows) const;
    ISysMPageCell* FindCellOfWindow(HWND window) const;
    const CellWindowMap& GetCellWindowMap() const { return m_cellWindows; }
    ISysTabPage* GetTabPage() const { return m_page; }
    bool IsLoaded() const { return m_plan.IsLoaded(); }
    COXMPageSplitFrame* GetSplitFrame() const { return m_split; }
    // The rectangle of a cell for a view of that client size; wizard pages keep a 1 pixel border.
    virtual CRect CellRect(ISysMPageCell* cell, int width, int height) const;

protected:
    void OnSize(wxSizeEvent& event);

    ISysTabPage* m_page = nullptr;
    IMPageCellOwner* m_owner = nullptr;
    HWND m_messageWnd = nullptr;
    CPageCellPlan m_plan;
    COXObject m_pageValues;
    COXMPageSplitFrame* m_split = nullptr;
    std::map<ISysMPageCell*, CRect> m_deferred;
    CellWindowMap m_cellWindows;
    std::map<ISysMPageCell*, COXMCellContainer*> m_containers;
};

// N panes in a row or a column with a 5 pixel gap; a gap can be dragged.
class COXMPageSplitterWnd : public wxPanel {
public:
    static constexpr int kGap = 5;
    COXMPageSplitterWnd(wxWindow* parent, bool rows);
    void AddPane(wxWindow* pane) { m_panes.push_back(pane), m_ideal.push_back(0); }
    wxWindow* GetPane(int index) const;
    int GetPaneCount() const { return static_cast<int>(m_panes.size()); }
    // The ideal extent of a pane (at least 1); the last pane takes what is left.
    void SetIdealSize(int index, int size);
    bool IsRows() const { return m_rows; }
    // The client extent along the splitting direction.
    int GetExtent() const;
    int PaneExtent(int index) const;
    void LayoutPanes();

private:
    void OnSize(wxSizeEvent& event);
    void OnMouse(wxMouseEvent& event);
    int GapAt(int position) const;

    bool m_rows;
    std::vector<wxWindow*> m_panes;
    std::vector<int> m_ideal;
    int m_dragging = -1;
};

class COXMPageSplitView : public wxPanel, public CWnd {
public:
    COXMPageSplitView(wxWindow* parent, IMPageCellOwner* owner, HWND messageWnd, CellWindowMap* cellWindows);
    wxWindow* GetWxWindow() override { return this; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Makes the pane's cell window (none for a null cell or CreateType -1); CreateType 1 hides it.
    void CreateCellWindow(ISysMPageCell* cell);
    HWND GetHostedWnd() const { return m_hosted; }

private:
    IMPageCellOwner* m_owner;
    HWND m_messageWnd;
    CellWindowMap* m_cellWindows;
    ISysMPageCell* m_cell = nullptr;
    HWND m_hosted = nullptr;
    CString m_context;
};

class COXMPageSplitFrame : public wxPanel, public CWnd {
public:
    COXMPageSplitFrame(wxWindow* parent, IMPageCellOwner* owner, HWND messageWnd, ISysTabPage* page,
                       CellWindowMap* cellWindows);
    // Saves the ratios.
    ~COXMPageSplitFrame() override;
    wxWindow* GetWxWindow() override { return this; }
    // Builds the splitters and panes; false without a root record.
    bool Build();
    // Applies the ratios to the size (none at 4 pixels or less).
    void ApplyRatios(int width, int height);
    // Stores "RATIO" per child record; the number stored.
    int SaveRatios();
    COXMPageSplitterWnd* GetSplitter(COXSysTabSpliter* record) const;
    COXSysTabSpliter* GetRoot() const { return m_root; }

private:
    void BuildSplitter(wxWindow* parent, COXSysTabSpliter* record, int depth);
    void OnSize(wxSizeEvent& event);

    IMPageCellOwner* m_owner;
    HWND m_messageWnd;
    ISysTabPage* m_page;
    CellWindowMap* m_cellWindows;
    COXSysTabSpliter* m_root = nullptr;
    wxWindow* m_top = nullptr;
    std::map<COXSysTabSpliter*, COXMPageSplitterWnd*> m_splitters;
    std::map<COXSysTabSpliter*, wxWindow*> m_panes;
    bool m_saved = false;
};

}  // namespace MultTabPage
