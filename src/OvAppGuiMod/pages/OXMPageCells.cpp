// The cell container, the page-cell view and the split frame of the multi-page windows.
#include "OvAppGuiMod/pages/OXMPageCells.h"

#include <wx/dcclient.h>
#include <wx/sizer.h>
#include <wx/wupdlock.h>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/gui/WindowHandles.h"
#include "OvAppGuiMod/pages/SplitLayout.h"
#include "OvComClient/metadata/ActContextFrame.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/ISysActInst.h"
#include "OvComClient/metadata/ISysActInstContext.h"
#include "OvComClient/metadata/ISysMPageCell.h"
#include "OvComClient/metadata/ISysTabPage.h"
#include "OvComClient/metadata/OXSysTabSpliter.h"

namespace MultTabPage {

namespace {

// Turns the cells of one tab page into live windows, placed either at their own rectangles or in
// nested splitters. LoadPageCells picks the way: a container per cell, or a split frame whose leaf
// views each make one cell's window. Both ways run the act instance through InvokeCellWindow and
// record the window in one map, owned by the cell view and held by pointer in the frame. Messages
// 5120-9215 climb from container or leaf to the cell view, and from there to its message window.
constexpr UINT kFirstSystemMessage = 5120;
constexpr UINT kLastSystemMessage = 9215;
constexpr UINT kCacheControlMessage = 5144;
// Bounds the recursion of BuildSplitter: a record reached at depth 32 becomes a leaf view even
// when it has children, so a looping record tree still ends.
constexpr int kMaxSplitDepth = 32;

// Both ends count: 5120 and 9215 pass, 5119 and 9216 do not. The cache control message 5144 lies
// inside the range, so a handler that answers it must test for it before this.
bool IsSystemMessage(UINT message) {
    return message >= kFirstSystemMessage && message <= kLastSystemMessage;
}

wxRect ToWx(const CRect& rect) {
    return wxRect(rect.left, rect.top, rect.Width(), rect.Height());
}

// The cell's answer to 5144 wParam 100.
void FillCellAnswer(COXObject* answer, ISysMPageCell* cell, const CString& context) {
    // With either pointer null the caller's bag stays as it was, though the message itself still
    // returns 1.
    if (!answer || !cell)
        return;
    answer->SetAt(L"RESULT", L"1");
    answer->SetAt(L"CELLID", COXStringHelper::toString(cell->GetCellID()));
    answer->SetAt(L"MPAGEID", COXStringHelper::toString(cell->GetMPageID()));
    answer->SetAt(L"XML", context);
}

}  // namespace

// The host must exist before the call, since its handle goes into the parameters as text.
// contextXml is filled before the act instance runs, so it can hold a document even when the
// result is null.
HWND InvokeCellWindow(IMPageCellOwner* owner, ISysMPageCell* cell, HWND host, const COXObject* pageValues,
                      bool plainFlag, CString& contextXml) {
    IComClientObject* metadata = ::GetClientObject();
    IOXWinApp* app = GetAppInterface();
    if (!owner || !cell || !metadata || !app)
        return nullptr;
    ISysActInst* actInst = metadata->GetSysActInst(cell->GetActInsID());
    if (!actInst)
        return nullptr;
    // Stays empty when the owner has no creation context; the cell then starts without owner
    // arguments.
    COXObject ownerArgs;
    if (ISysActInstContext* context = owner->GetOwnerContext())
        context->CopyArgs(&ownerArgs);
    COXObject own;
    actInst->GetParams(&own);
    int flag = COXStringHelper::ParseINT(own.GetValue(L"PAM_CREATEFLAG"));
    COXObject params = CPageCellPlan::CellParams(ownerArgs, HandleToText(host), flag, pageValues);
    // Set after CellParams has merged everything, so "64" replaces whatever flag came from the act
    // instance or the page values.
    if (plainFlag)
        params.SetAt(L"PAM_CREATEFLAG", L"64");
    // An exception ends here as a logged null result, so one cell that fails to start does not
    // stop the loop that makes its neighbours.
    try {
        contextXml = owner->BuildCellContext(cell->GetActInsID(), &params);
        HWND window = HandleFromText(app->ActInvoke(cell->GetActInsID(), contextXml));
        // The act instance answers its handle as text. A handle that maps to no window counts as
        // no window, so callers can use a non-null result directly.
        return GetHandleWindow(window) ? window : nullptr;
    } catch (...) {
        g_AppLogger.LogError(L"Cell %d made no window:%s", cell->GetCellID(),
                             CurrentExceptionText().GetString());
        return nullptr;
    }
}

// ---- COXMCellContainer ----

COXMCellContainer::COXMCellContainer(wxWindow* parent, const wxRect& rect, HWND owner, ISysMPageCell* cell)
    : wxPanel(parent, GetGlobalResourceID(), rect.GetPosition(), rect.GetSize(), wxTAB_TRAVERSAL),
      m_owner(owner),
      m_cell(cell) {
    // AttachCellWindow uses GetSizer() without a test, so the sizer has to be there from the
    // start.
    SetSizer(new wxBoxSizer(wxVERTICAL));
}

// Changes nothing when the handle maps to no window: context, hosted handle and sizer keep their
// earlier state.
void COXMCellContainer::AttachCellWindow(const CString& contextXml, HWND hosted) {
    wxWindow* window = GetHandleWindow(hosted);
    if (!window)
        return;
    m_context = contextXml;
    m_hosted = hosted;
    // A sizer manages children of its own window, so a window made under another parent is moved
    // here before it is added.
    if (window->GetParent() != this)
        window->Reparent(this);
    // Empties the sizer without destroying the windows in it, so that the new window is its single
    // item and gets the whole area.
    GetSizer()->Clear(false);
    GetSizer()->Add(window, 1, wxEXPAND);
    Layout();
}

LRESULT COXMCellContainer::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Tested first because 5144 is also a system message; after the next test it would go to the
    // owner instead of being answered here. lParam is an HWND* for 50 and a COXObject* for 100.
    if (message == kCacheControlMessage) {
        if (wParam == 50 && lParam)
            *reinterpret_cast<HWND*>(lParam) = m_hosted;
        else if (wParam == 100)
            FillCellAnswer(reinterpret_cast<COXObject*>(lParam), m_cell, m_context);
        return 1;
    }
    // The owner's result is dropped and the sender gets 1, with or without an owner. The cell
    // view, in contrast, hands back what its message window returned.
    if (IsSystemMessage(message) || message == kCommandMessage) {
        if (m_owner)
            SendMessage(m_owner, message, wParam, lParam);
        return 1;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// ---- COXMPageCellView ----

COXMPageCellView::COXMPageCellView(wxWindow* parent, const wxRect& rect)
    : wxPanel(parent, GetGlobalResourceID(), rect.GetPosition(), rect.GetSize(), wxTAB_TRAVERSAL) {
    Bind(wxEVT_SIZE, &COXMPageCellView::OnSize, this);
}

LRESULT COXMPageCellView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (IsSystemMessage(message) && m_messageWnd)
        return SendMessage(m_messageWnd, message, wParam, lParam);
    return CWnd::WindowProc(message, wParam, lParam);
}

// Null arguments keep what an earlier call set, so a tab can be activated later with just the
// owner and new values. Values are added before the loaded test, so cells still deferred get them
// too when they are made.
void COXMPageCellView::LoadPageCells(ISysTabPage* page, IMPageCellOwner* owner, HWND messageWnd,
                                     const COXObject* pageValues, bool force) {
    if (page)
        m_page = page;
    if (owner)
        m_owner = owner;
    if (messageWnd)
        m_messageWnd = messageWnd;
    if (pageValues)
        m_pageValues.Append(*pageValues);
    if (!m_page || !m_owner || m_plan.IsLoaded())
        return;
    // A refused load returns before any window is made.
    if (!m_plan.BeginLoad(m_page->GetLoadDataFlag() != 0, force))
        return;
    wxWindowUpdateLocker noRedraw(this);
    COXSysTabSpliter* root = m_page->GetRootSpliter();
    // A root record with one child has nothing to divide: with 1 child the cells are placed at
    // their rectangles, with 2 the split frame takes over.
    if (root && root->m_arrChildren.GetSize() > 1) {
        // The frame gets the address of this view's window map, so lookups work the same for split
        // pages. Passing this view's handle sends the leaves' messages through WindowProc above.
        m_split = new COXMPageSplitFrame(this, m_owner, GetSafeHwnd(), m_page, &m_cellWindows);
        // Sized before Build, because Build applies the ratios to the frame's client size. The
        // size event raised here does nothing yet, as the frame has no root record.
        m_split->SetSize(GetClientSize());
        m_split->Build();
        return;
    }
    CArray<ISysMPageCell*> cells;
    m_page->GetCells(cells);
    wxSize size = GetClientSize();
    CRect area(0, 0, size.GetWidth(), size.GetHeight());
    for (INT_PTR i = 0; i < cells.GetSize(); ++i) {
        // Guards each cell by itself: when one throws, it is logged and the loop goes on with the
        // next.
        try {
            CreateCellWindow(cells[i], area, false);
        } catch (...) {
            g_AppLogger.LogError(L"Page cell failed:%s", CurrentExceptionText().GetString());
        }
    }
}

// A cell whose rectangle comes out empty fills the whole view, so it cannot end up invisible.
// OnSize and CreateDeferredCell call this with the current client size.
CRect COXMPageCellView::CellRect(ISysMPageCell* cell, int width, int height) const {
    CRect whole(0, 0, width, height);
    CRect rect = COXStringHelper::ParseRect(cell->GetCellRect(), whole);
    return rect.IsRectEmpty() ? whole : rect;
}

int COXMPageCellView::CreateCellWindow(ISysMPageCell* cell, const CRect& defaultRect, bool force) {
    if (!cell)
        return 0;
    // A deferred cell gets neither container nor window now; it waits in m_deferred until
    // CreateDeferredCell calls back with force set.
    if (CPageCellPlan::IsDeferred(cell->GetCreateType(), force)) {
        m_deferred[cell] = defaultRect;
        return 0;
    }
    // Keeps a cell to one window: a second request for a cell that has one returns 0 and makes no
    // new container.
    if (auto found = m_cellWindows.find(cell); found != m_cellWindows.end() && found->second)
        return 0;
    CRect rect = COXStringHelper::ParseRect(cell->GetCellRect(), defaultRect);
    if (rect.IsRectEmpty())
        rect = defaultRect;
    // The container comes before the act instance runs because its handle is the host. That is why
    // the failure branch below has a container to remove.
    auto* container = new COXMCellContainer(this, ToWx(rect), GetSafeHwnd(), cell);
    CString context;
    HWND window = InvokeCellWindow(m_owner, cell, container->GetSafeHwnd(), &m_pageValues, false, context);
    if (!window) {
        IComClientObject* metadata = ::GetClientObject();
        // A missing act instance keeps its empty container.
        if (metadata && metadata->GetSysActInst(cell->GetActInsID()))
            container->Destroy();
        return 0;
    }
    container->AttachCellWindow(context, window);
    // Both maps are written after success, so a container that OnSize finds in m_containers has
    // had a window attached.
    m_cellWindows[cell] = window;
    m_containers[cell] = container;
    return 1;
}

// True means the id was found among the deferred cells, not that a window was made; a failed cell
// is no longer deferred.
bool COXMPageCellView::CreateDeferredCell(int cellId) {
    for (auto it = m_deferred.begin(); it != m_deferred.end(); ++it) {
        if (it->first->GetCellID() != cellId)
            continue;
        // The pointer is copied out first because erase invalidates the iterator.
        ISysMPageCell* cell = it->first;
        m_deferred.erase(it);
        wxSize size = GetClientSize();
        // Worked out afresh from the current size, since the view may have been resized after the
        // rectangle in m_deferred was stored.
        CRect area = CellRect(cell, size.GetWidth(), size.GetHeight());
        wxWindowUpdateLocker noRedraw(this);
        CreateCellWindow(cell, area, true);
        return true;
    }
    return false;
}

// Appends without clearing, so a caller can gather the windows of several views into one vector.
void COXMPageCellView::GetCellWindows(std::vector<HWND>& windows) const {
    for (const auto& [cell, window] : m_cellWindows)
        if (window)
            windows.push_back(window);
}

ISysMPageCell* COXMPageCellView::FindCellOfWindow(HWND window) const {
    for (const auto& [cell, hosted] : m_cellWindows)
        if (hosted == window)
            return cell;
    return nullptr;
}

void COXMPageCellView::OnSize(wxSizeEvent& event) {
    event.Skip();
    wxSize size = event.GetSize();
    if (m_split) {
        m_split->SetSize(0, 0, size.GetWidth(), size.GetHeight());
        return;
    }
    for (auto& [cell, container] : m_containers)
        container->SetSize(ToWx(CellRect(cell, size.GetWidth(), size.GetHeight())));
}

// ---- COXMPageSplitterWnd ----

COXMPageSplitterWnd::COXMPageSplitterWnd(wxWindow* parent, bool rows)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxFULL_REPAINT_ON_RESIZE),
      m_rows(rows) {
    SetBackgroundColour(wxColour(200, 200, 200));
    Bind(wxEVT_SIZE, &COXMPageSplitterWnd::OnSize, this);
    Bind(wxEVT_LEFT_DOWN, &COXMPageSplitterWnd::OnMouse, this);
    Bind(wxEVT_LEFT_UP, &COXMPageSplitterWnd::OnMouse, this);
    Bind(wxEVT_MOTION, &COXMPageSplitterWnd::OnMouse, this);
}

wxWindow* COXMPageSplitterWnd::GetPane(int index) const {
    return index >= 0 && index < GetPaneCount() ? m_panes[static_cast<size_t>(index)] : nullptr;
}

// Sizes below 1 become 1: a drag that asks for -20 stores 1, so a pane never gets a negative
// extent. An index out of range is ignored.
void COXMPageSplitterWnd::SetIdealSize(int index, int size) {
    if (index >= 0 && index < GetPaneCount())
        m_ideal[static_cast<size_t>(index)] = size < 1 ? 1 : size;
}

int COXMPageSplitterWnd::GetExtent() const {
    wxSize size = GetClientSize();
    return m_rows ? size.GetHeight() : size.GetWidth();
}

// -1 tells a missing pane from a pane that has an extent of 0.
int COXMPageSplitterWnd::PaneExtent(int index) const {
    wxWindow* pane = GetPane(index);
    if (!pane)
        return -1;
    wxSize size = pane->GetSize();
    return m_rows ? size.GetHeight() : size.GetWidth();
}

// The last pane ignores its ideal size and takes the rest. Three columns in 300 pixels with ideals
// 100 and 80: the first at 0, the second at 105, the third at 190 with 300 - 190 = 110 pixels.
void COXMPageSplitterWnd::LayoutPanes() {
    wxSize client = GetClientSize();
    int extent = m_rows ? client.GetHeight() : client.GetWidth();
    int across = m_rows ? client.GetWidth() : client.GetHeight();
    int position = 0;
    for (int i = 0; i < GetPaneCount(); ++i) {
        bool last = i == GetPaneCount() - 1;
        int size = last ? extent - position : m_ideal[static_cast<size_t>(i)];
        // Covers an ideal still at the 0 set by AddPane and a last pane for which no room is left.
        if (size < 1)
            size = 1;
        wxWindow* pane = m_panes[static_cast<size_t>(i)];
        if (m_rows)
            pane->SetSize(0, position, across, size);
        else
            pane->SetSize(position, 0, size, across);
        position += size + kGap;
    }
}

void COXMPageSplitterWnd::OnSize(wxSizeEvent& event) {
    LayoutPanes();
    event.Skip();
}

// Works on ideal sizes, as LayoutPanes does. With ideals 100 and 80 the gaps are 100-104 and
// 185-189; the loop stops before the last pane because no gap follows it. -1 means the position is
// on no gap.
int COXMPageSplitterWnd::GapAt(int position) const {
    int running = 0;
    for (int i = 0; i + 1 < GetPaneCount(); ++i) {
        running += m_ideal[static_cast<size_t>(i)];
        if (position >= running && position < running + kGap)
            return i;
        running += kGap;
    }
    return -1;
}

void COXMPageSplitterWnd::OnMouse(wxMouseEvent& event) {
    int position = m_rows ? event.GetY() : event.GetX();
    if (event.LeftDown()) {
        m_dragging = GapAt(position);
        // Capture keeps the moves coming here while the pointer is over the panes, which are
        // windows of their own.
        if (m_dragging >= 0)
            CaptureMouse();
    } else if (event.LeftUp()) {
        if (m_dragging >= 0 && HasCapture())
            ReleaseMouse();
        m_dragging = -1;
    } else if (event.Dragging() && m_dragging >= 0) {
        // Start of the pane before the dragged gap. Dragging gap 1 with a first ideal of 100:
        // start is 105, so a pointer at 200 gives pane 1 an ideal of 95.
        int start = 0;
        for (int i = 0; i < m_dragging; ++i)
            start += m_ideal[static_cast<size_t>(i)] + kGap;
        SetIdealSize(m_dragging, position - start);
        LayoutPanes();
    }
    SetCursor(GapAt(position) >= 0 || m_dragging >= 0 ? wxCursor(m_rows ? wxCURSOR_SIZENS : wxCURSOR_SIZEWE)
                                                      : wxNullCursor);
}

// ---- COXMPageSplitView ----

COXMPageSplitView::COXMPageSplitView(wxWindow* parent, IMPageCellOwner* owner, HWND messageWnd,
                                     CellWindowMap* cellWindows)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(100, 100), wxTAB_TRAVERSAL),
      m_owner(owner),
      m_messageWnd(messageWnd),
      m_cellWindows(cellWindows) {
    SetSizer(new wxBoxSizer(wxVERTICAL));
}

LRESULT COXMPageSplitView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kCacheControlMessage) {
        if (wParam == 100 && m_cell)
            FillCellAnswer(reinterpret_cast<COXObject*>(lParam), m_cell, m_context);
        return 1;
    }
    if (IsSystemMessage(message) && m_messageWnd)
        return SendMessage(m_messageWnd, message, wParam, lParam);
    return CWnd::WindowProc(message, wParam, lParam);
}

// Unlike the cell view, this passes no page values and asks for the plain flag "64".
void COXMPageSplitView::CreateCellWindow(ISysMPageCell* cell) {
    if (!cell)
        return;
    // Kept before the type test, so message 5144 can name the cell of a pane that has no window.
    m_cell = cell;
    if (cell->GetCreateType() == -1)
        return;
    CString context;
    HWND window = InvokeCellWindow(m_owner, cell, GetSafeHwnd(), nullptr, true, context);
    wxWindow* hosted = GetHandleWindow(window);
    if (!hosted)
        return;
    m_hosted = window;
    m_context = context;
    if (m_cellWindows)
        (*m_cellWindows)[cell] = window;
    if (hosted->GetParent() != this)
        hosted->Reparent(this);
    GetSizer()->Add(hosted, 1, wxEXPAND);
    Layout();
    if (cell->GetCreateType() == 1)
        hosted->Hide();
}

// ---- COXMPageSplitFrame ----

COXMPageSplitFrame::COXMPageSplitFrame(wxWindow* parent, IMPageCellOwner* owner, HWND messageWnd,
                                       ISysTabPage* page, CellWindowMap* cellWindows)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, parent ? parent->GetClientSize() : wxDefaultSize,
              wxTAB_TRAVERSAL),
      m_owner(owner),
      m_messageWnd(messageWnd),
      m_page(page),
      m_cellWindows(cellWindows) {
    Bind(wxEVT_SIZE, &COXMPageSplitFrame::OnSize, this);
}

// Saved in this body because the child windows are destroyed later, in the base destructor; here
// the splitters can still be measured.
COXMPageSplitFrame::~COXMPageSplitFrame() {
    SaveRatios();
}

bool COXMPageSplitFrame::Build() {
    m_root = m_page ? m_page->GetRootSpliter() : nullptr;
    if (!m_root)
        return false;
    BuildSplitter(this, m_root, 0);
    m_top = m_root
                ? (m_splitters.count(m_root) ? static_cast<wxWindow*>(m_splitters[m_root]) : m_panes[m_root])
                : nullptr;
    wxSize size = GetClientSize();
    ApplyRatios(size.GetWidth(), size.GetHeight());
    return true;
}

// Goes down the record tree, making a splitter for a record with children and a leaf view for one
// without. A splitter is entered in both maps: m_splitters for the ratios, m_panes so that its
// parent finds it like a leaf.
void COXMPageSplitFrame::BuildSplitter(wxWindow* parent, COXSysTabSpliter* record, int depth) {
    if (!parent || !record)
        return;
    if (record->m_arrChildren.GetSize() > 0 && depth < kMaxSplitDepth) {
        auto* splitter = new COXMPageSplitterWnd(parent, CSplitLayout::IsRows(*record));
        m_splitters[record] = splitter;
        m_panes[record] = splitter;
        for (INT_PTR i = 0; i < record->m_arrChildren.GetSize(); ++i) {
            COXSysTabSpliter* child = record->m_arrChildren[i];
            BuildSplitter(splitter, child, depth + 1);
            auto pane = m_panes.find(child);
            // A null child still gets an empty panel. Pane i must stand for m_arrChildren[i],
            // because ApplyRatios and SaveRatios address panes by that index.
            splitter->AddPane(pane == m_panes.end() ? new wxPanel(splitter) : pane->second);
        }
        return;
    }
    auto* view = new COXMPageSplitView(parent, m_owner, m_messageWnd, m_cellWindows);
    m_panes[record] = view;
    view->CreateCellWindow(m_page ? m_page->GetSplitCell(record->m_nPageSplitID) : nullptr);
}

// Turns the layout's rectangles into ideal sizes: the height for rows, the width for columns. A
// child without a rectangle keeps its earlier ideal size.
void COXMPageSplitFrame::ApplyRatios(int width, int height) {
    if (!m_root || !CSplitLayout::ShouldResize(width, height))
        return;
    if (m_top)
        m_top->SetSize(0, 0, width, height);
    CSplitLayout layout(::GetClientObject());
    std::map<int, SplitRect> rects = layout.Layout(m_root, width, height);
    for (auto& [record, splitter] : m_splitters) {
        for (INT_PTR i = 0; i < record->m_arrChildren.GetSize(); ++i) {
            COXSysTabSpliter* child = record->m_arrChildren[i];
            auto rect = child ? rects.find(child->m_nPageSplitID) : rects.end();
            if (rect != rects.end())
                splitter->SetIdealSize(static_cast<int>(i),
                                       splitter->IsRows() ? rect->second.Height() : rect->second.Width());
        }
        splitter->LayoutPanes();
    }
}

// Runs once: the flag is set before measuring, so a later call, such as the one from the
// destructor, returns 0 and does not store again.
int COXMPageSplitFrame::SaveRatios() {
    if (m_saved || !m_root)
        return 0;
    m_saved = true;
    CSplitLayout layout(::GetClientObject());
    return layout.SaveRatios(
        m_root,
        [&](COXSysTabSpliter* record) {
            COXMPageSplitterWnd* splitter = GetSplitter(record);
            return splitter ? splitter->GetExtent() : 0;
        },
        [&](COXSysTabSpliter* child) {
            for (auto& [record, splitter] : m_splitters)
                for (INT_PTR i = 0; i < record->m_arrChildren.GetSize(); ++i)
                    if (record->m_arrChildren[i] == child)
                        return splitter->PaneExtent(static_cast<int>(i));
            return -1;
        });
}

COXMPageSplitterWnd* COXMPageSplitFrame::GetSplitter(COXSysTabSpliter* record) const {
    auto found = m_splitters.find(record);
    return found == m_splitters.end() ? nullptr : found->second;
}

void COXMPageSplitFrame::OnSize(wxSizeEvent& event) {
    ApplyRatios(event.GetSize().GetWidth(), event.GetSize().GetHeight());
    event.Skip();
}

}  // namespace MultTabPage
