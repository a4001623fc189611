/*
 * Builds a panel with a page bar on top and one record list view below, and carries traffic
 * between them. Create checks the context, makes the bar, then the view, and only then starts
 * forwarding window messages. Page buttons go down to the view's handler, while page values come
 * back through UpdateMiniToolContextData, which keeps a copy and writes the label. At most one of
 * the three view pointers is set, and ViewWindow and GetListHandler hide which one from the other
 * methods.
 */
#include "OvAppGuiMod/lists/OXGridContainer.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoPlatform/core/MessageTarget.h"
#include "OrvoPlatform/gui/WindowHandles.h"
#include "OrvoPlatform/gui/WindowMessage.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvAppGuiMod/lists/OXBCGPListCtrl.h"
#include "OvAppGuiMod/lists/OXGridListCtrl.h"
#include "OvAppGuiMod/lists/OXIconListCtrl.h"
#include "OvAppGuiMod/pages/OXHandlerBase.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/ISysActInst.h"
#include "OvComClient/metadata/ISysDBGrid.h"

namespace GridListCtrl {

bool COXGridContainer::Create(wxWindow* parent, const wxRect& rect, const CString& contextXml) {
    ReleaseObjectPtr<ISysActInstContext> context(CreateActInstContext());
    if (!context || !context->InitFromXML(contextXml) || !context->GetActInst())
        return false;
    IComClientObject* metadata = ::GetClientObject();
    // A grid an act hands the list (a sheet's) is no row; its reference grid, when named, gives the bar.
    const bool loaded = context->GetIntParam(L"PAM_LOADGRIDMTHD", 1) != 0;
    // A nonzero PAM_LOADGRIDMTHD takes the grid id from PAM_REFDBGIRDID, zero takes it from
    // DBGridID.
    ISysDBGrid* grid =
        metadata ? metadata->GetSysDBGrid(context->GetIntParam(loaded ? L"PAM_REFDBGIRDID" : L"DBGridID", 1))
                 : nullptr;
    if (!grid && !loaded)
        return false;
    if (!wxPanel::Create(parent, wxID_ANY, rect.GetPosition(), rect.GetSize(), wxTAB_TRAVERSAL))
        return false;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // The bar and label exist before the view because the view receives this panel as its
    // container and can call back while it is being created.
    m_bar = new wxPanel(this);
    auto* barSizer = new wxBoxSizer(wxHORIZONTAL);
    const std::pair<int, const wchar_t*> buttons[] = {
        {kPageFirstId, L"|<"}, {kPagePrevId, L"<"}, {kPageNextId, L">"}, {kPageLastId, L">|"}};
    for (auto [id, text] : buttons) {
        auto* button = new wxButton(m_bar, id, text, wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
        barSizer->Add(button, 0, wxALL, 1);
        button->Bind(wxEVT_BUTTON, &COXGridContainer::OnPageButton, this);
    }
    m_text = new wxStaticText(m_bar, kPageTextId, wxString());
    barSizer->Add(m_text, 1, wxALIGN_CENTER_VERTICAL | wxLEFT, 6);
    m_bar->SetSizer(barSizer);
    sizer->Add(m_bar, 0, wxEXPAND);
    if (!CreateView(grid->GetGridStyle(), contextXml))
        return false;
    sizer->Add(ViewWindow(), 1, wxEXPAND);
    SetSizer(sizer);
    // Runs after the view is made, so the grid's own setting has the last word over any call the
    // view made meanwhile.
    ShowDBGridMiniToolBar(grid ? grid->GetShowMiniToolBar() : 0, grid ? grid->GetMiniToolBarID() : 0);
    Bind(wxEVT_OX_WINDOW_MESSAGE, &COXGridContainer::OnWindowMessage, this);
    Layout();
    return true;
}

// Style 4 makes the tree, 6 the icons, and 3, 8 or a negative value the grid. The pointer is
// stored before the view's Create runs, so a callback during it already finds the view.
bool COXGridContainer::CreateView(int gridStyle, const CString& contextXml) {
    bool made = false;
    if (gridStyle == 0 || gridStyle == 4) {
        m_tree = new BCGPListCtrl::COXBCGPListCtrl;
        made = m_tree->Create(this, wxID_ANY, contextXml, this);
    } else if (gridStyle >= 5 && gridStyle <= 7) {
        m_icons = new IconListCtrl::COXIconListCtrl;
        made = m_icons->Create(this, wxID_ANY, contextXml, gridStyle, this);
    } else {
        m_grid = new COXGridListCtrl;
        made = m_grid->Create(this, wxID_ANY, contextXml, this);
    }
    if (!made) {
        // ViewWindow still returns the failed view here, so the delete must come before the
        // pointers are cleared.
        delete ViewWindow();
        m_grid = nullptr, m_tree = nullptr, m_icons = nullptr;
    }
    return made;
}

wxWindow* COXGridContainer::ViewWindow() {
    if (m_tree)
        return m_tree;
    if (m_icons)
        return m_icons;
    return m_grid;
}

COXListHandler* COXGridContainer::GetListHandler() {
    if (m_tree)
        return m_tree->GetHandler();
    if (m_icons)
        return m_icons->GetHandler();
    return m_grid ? m_grid->GetHandler() : nullptr;
}

void COXGridContainer::ShowDBGridMiniToolBar(int show, int) {
    if (m_bar) {
        // A sizer gives a hidden window no room, so the new layout lets the view take over the
        // bar's height or give it back.
        m_bar->Show(show != 0);
        Layout();
    }
}

void COXGridContainer::SetDBGridListMiniToolCaption(const CString& caption) {
    // Only stored: the label shows it from the next UpdateMiniToolContextData on.
    m_caption = caption;
}

void COXGridContainer::UpdateMiniToolContextData(COXObject* values) {
    if (!values)
        return;
    // Copied before the label check, so GetMiniToolValues has the values even when there is no
    // label.
    m_values = *values;
    if (!m_text)
        return;
    CString text;
    // An error text wins over page values. Page 2 of 5 with 93 records reads "2/5 (93)", and a
    // caption "Orders" makes it "Orders 2/5 (93)".
    if (values->GetValue(L"READERROR") == L"1")
        text = values->GetValue(L"READERRORTEXT");
    else if (values->GetValue(L"PAGEREAD") == L"1")
        text.Format(L"%s/%s (%s)", values->GetValue(L"PAGENO").GetString(),
                    values->GetValue(L"PAGECOUNT").GetString(), values->GetValue(L"RECORDCOUNT").GetString());
    else
        text = values->GetValue(L"RECORDCOUNT");
    // One line in the bar (a transport's reason may hold line breaks), given its room again: the
    // text before it (a page count) left the label its own width.
    text.Replace(L"\r\n", L" ");
    // The pair is replaced first, so a CR LF break becomes one space and not two.
    text.Replace(L"\n", L" ");
    text.Replace(L"\r", L" ");
    const wxString label = ToWx(m_caption.IsEmpty() ? text : m_caption + L" " + text);
    m_text->SetLabel(label);
    if (m_bar)
        m_bar->Layout();
}

void COXGridContainer::OnPageButton(wxCommandEvent& event) {
    COXListHandler* handler = GetListHandler();
    if (!handler)
        return;
    switch (event.GetId()) {
        case kPageFirstId:
            handler->ShowGridListFirstPage();
            break;
        case kPagePrevId:
            handler->ShowGridListPrevPage();
            break;
        case kPageNextId:
            handler->ShowGridListNextPage();
            break;
        case kPageLastId:
            handler->ShowGridListLastPage();
            break;
        default:
            break;
    }
}

void COXGridContainer::OnWindowMessage(COXWindowMessageEvent& event) {
    UINT message = event.GetMessage();
    wxWindow* view = ViewWindow();
    // Both bounds are passed on: 5120 and 9215 reach the view, 5119 and 9216 are skipped to other
    // handlers.
    if (message < 5120 || message > 9215 || !view) {
        event.Skip();
        return;
    }
    ::SendMessage(GetWindowHandle(view), message, event.GetWParam(), event.GetLParam());
    // The sender gets 1 for each forwarded message, whatever the view answered.
    event.SetResult(1);
}

}  // namespace GridListCtrl
