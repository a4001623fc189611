/*
 * Hosts act-instance windows in the tabs of an MDI parent. Each COXChildFrame fills itself with
 * one COXChildView, which passes its size and the forwarded messages to either a cell it owns or a
 * hosted window known only by handle. OpenHosted reuses the tab with the same act instance and
 * page key, or makes a new one and lets the caller create the window inside its view. A cell's
 * start-up can be put off: DelayInit keeps the context and SendRelayInitInst delivers it.
 */
#include "OrvoAppLib/wx/OXChildFrame.h"

#include <wx/sizer.h>
#include <wx/utils.h>

#include "OrvoPlatform/gui/WindowHandles.h"
#include "OrvoPlatform/gui/WxText.h"

COXChildView::COXChildView(wxWindow* parent) : wxPanel(parent, wxID_ANY) {
    Bind(wxEVT_SIZE, &COXChildView::OnSize, this);
}

COXChildView::~COXChildView() {
    // The cell's wx window is a child of this panel and goes with it; the CWnd part goes here.
    m_cell.reset();
}

LRESULT COXChildView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    bool forwarded =
        message == kCommandMessage || (message >= kFirstPrivateMessage && message <= kLastPrivateMessage);
    // An owned cell with a live window takes precedence over a hosted one. Messages outside the
    // forwarded set answer 0 here.
    if (forwarded && m_cell && m_cell->GetWxWindow())
        return m_cell->WindowProc(message, wParam, lParam);
    // The handle is looked up on each use because wx owns the hosted window and may have destroyed
    // it since.
    if (forwarded && m_hosted && GetHandleWindow(m_hosted))
        return SendMessage(m_hosted, message, wParam, lParam);
    return 0;
}

void COXChildView::SetCellWindow(CFrameWnd* cell) {
    m_cell.reset(cell);
    if (m_cell && m_cell->GetWxWindow()) {
        // Sized at once, since the view may not get another size event soon.
        m_cell->GetWxWindow()->SetSize(GetClientSize());
        m_cell->GetWxWindow()->Show();
    }
}

void COXChildView::SetHostedWindow(HWND window) {
    m_hosted = window;
    if (wxWindow* hosted = GetHandleWindow(window)) {
        hosted->SetSize(GetClientSize());
        hosted->Show();
    }
}

void COXChildView::DelayInit(const CString& contextXml, ISysActInst* actInst) {
    m_initContext = contextXml;
    m_actInst = actInst;
    m_delayed = 1;
    m_initialised = 0;
}

void COXChildView::SendRelayInitInst() {
    if (!m_delayed || m_initialised || !m_cell || !m_cell->GetWxWindow())
        return;
    wxBusyCursor wait;
    // Marked before the call, so that a nested call during the initialisation returns at the guard
    // above and the context isn't sent twice.
    m_initialised = 1;
    m_cell->WindowProc(CFrameWnd::kInitFromContextMessage, 0,
                       reinterpret_cast<LPARAM>(m_initContext.GetString()));
}

void COXChildView::OnSize(wxSizeEvent& event) {
    if (m_cell && m_cell->GetWxWindow())
        m_cell->GetWxWindow()->SetSize(GetClientSize());
    if (wxWindow* hosted = m_hosted ? GetHandleWindow(m_hosted) : nullptr)
        hosted->SetSize(GetClientSize());
    event.Skip();
}

COXChildFrame::COXChildFrame(wxAuiMDIParentFrame* parent, const CString& title, int actInsId)
    : wxAuiMDIChildFrame(parent, wxID_ANY, ToWx(title)), m_actInsId(actInsId) {
    m_view = new COXChildView(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_view, 1, wxEXPAND);
    SetSizer(sizer);
}

COXChildFrame::~COXChildFrame() = default;

COXChildFrame* COXChildFrame::FindOfActInst(wxAuiMDIParentFrame* parent, int actInsId,
                                            const CString* pageKey) {
    wxAuiNotebook* book = parent ? parent->GetNotebook() : nullptr;
    // An id of 0 or below finds nothing, even if a tab was made with that id. Without a page key,
    // the first tab of the act instance is taken.
    if (!book || actInsId <= 0)
        return nullptr;
    for (size_t i = 0; i < book->GetPageCount(); ++i) {
        auto* child = dynamic_cast<COXChildFrame*>(book->GetPage(i));
        if (child && child->GetActInsId() == actInsId && (!pageKey || child->m_pageKey == *pageKey))
            return child;
    }
    return nullptr;
}

HWND COXChildFrame::OpenHosted(wxAuiMDIParentFrame* parent, const CString& title, int actInsId,
                               const CString& pageKey, const std::function<HWND(HWND host)>& make) {
    if (!parent || !make)
        return nullptr;
    if (COXChildFrame* open = FindOfActInst(parent, actInsId, &pageKey)) {
        int index = parent->GetNotebook()->GetPageIndex(open);
        if (index >= 0)
            parent->GetNotebook()->SetSelection(static_cast<size_t>(index));
        HWND hosted = open->GetView()->GetHostedWindow();
        // If the tab is still open but its window is gone, the answer is null and make isn't
        // called.
        return GetHandleWindow(hosted) ? hosted : nullptr;
    }
    auto* child = new COXChildFrame(parent, title, actInsId);
    child->m_pageKey = pageKey;
    COXChildView* view = child->GetView();
    // Runs the sizer before make, so the new window is created in a view that already has its
    // size.
    child->Layout();
    HWND made = make(view->GetSafeHwnd());
    wxWindow* window = GetHandleWindow(made);
    // The made window must be a direct child of the view; otherwise the new tab is destroyed and
    // null returned.
    if (!window || window->GetParent() != view) {
        child->Destroy();
        return nullptr;
    }
    view->SetHostedWindow(made);
    int index = parent->GetNotebook()->GetPageIndex(child);
    if (index >= 0)
        parent->GetNotebook()->SetSelection(static_cast<size_t>(index));
    return made;
}
