#include "OrvoAppLib/wx/OXChildFrame.h"

#include <wx/sizer.h>
#include <wx/utils.h>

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
    if (forwarded && m_cell && m_cell->GetWxWindow())
        return m_cell->WindowProc(message, wParam, lParam);
    return 0;
}

void COXChildView::SetCellWindow(CFrameWnd* cell) {
    m_cell.reset(cell);
    if (m_cell && m_cell->GetWxWindow()) {
        m_cell->GetWxWindow()->SetSize(GetClientSize());
        m_cell->GetWxWindow()->Show();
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
    m_initialised = 1;
    m_cell->WindowProc(CFrameWnd::kInitFromContextMessage, 0,
                       reinterpret_cast<LPARAM>(m_initContext.GetString()));
}

void COXChildView::OnSize(wxSizeEvent& event) {
    if (m_cell && m_cell->GetWxWindow())
        m_cell->GetWxWindow()->SetSize(GetClientSize());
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
