// COXListPageOptions: the options page window.
#include "OvAppGuiMod/pages/OXListPageOptions.h"

#include <wx/dcclient.h>
#include <wx/imaglist.h>

#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvAppGuiMod/cards/OXCardWx.h"
#include "OvAppGuiMod/pages/AppGuiModHelpers.h"
#include "OvAppGuiMod/pages/MPageTabFilter.h"
#include "OvAppGuiMod/pages/WxViewContainer.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/ISysMPage.h"
#include "OvComClient/metadata/ISysMPageCell.h"
#include "OvComClient/metadata/ISysTabPage.h"

namespace MultTabPage {

namespace {

// A 0x00BBGGRR colour.
wxColour FromColorRef(int value) {
    // Red is in the lowest byte: 0x00FF8000 gives red 0, green 128 and blue 255.
    return wxColour(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

}  // namespace

COXListPageOptions::COXListPageOptions(wxWindow* parent, const wxRect& rect)
    : wxPanel(parent, GetGlobalResourceID(), rect.GetPosition(), rect.GetSize()),
      m_handler(L"CTX_SEARCHRECORDDIALOG", L"ListPageOptions-%d") {
    // The action and the window are given to the handler before Init loads its context and the
    // page cells begin to use it.
    m_handler.AddSaveTabValuesAction();
    m_handler.SetHandlerWnd(GetSafeHwnd());
    m_list = new wxListCtrl(this, 8012, wxDefaultPosition, wxDefaultSize, wxLC_ICON | wxLC_SINGLE_SEL);
    m_list->SetTextColour(wxColour(0, 85, 229));
    m_list->SetBackgroundColour(wxColour(223, 223, 223));
    // The list control takes ownership of the image list and deletes it. Init adds the page icons
    // to this same list.
    m_list->AssignImageList(new wxImageList(32, 32, true, 2), wxIMAGE_LIST_NORMAL);
    m_titleBar = new wxPanel(this, 8014);
    m_titleBar->Bind(wxEVT_PAINT, &COXListPageOptions::OnPaintTitle, this);
    m_list->Bind(wxEVT_LIST_ITEM_SELECTED, &COXListPageOptions::OnSelected, this);
    Bind(wxEVT_SIZE, &COXListPageOptions::OnSize, this);
    // Lays out the children once by hand, so that they have their places before the first size
    // event arrives.
    wxSizeEvent size(GetSize());
    OnSize(size);
}

// The area right of the list and below the title bar. Dialog units follow the font; the list is 60
// wide and the title 15 high, so starting at 63 and 18 leaves a gap of 3 units. The size never
// drops below 1, even in a window smaller than the strip.
wxRect COXListPageOptions::ContentRect() const {
    wxSize client = GetClientSize();
    wxSize left = ConvertDialogToPixels(wxSize(63, 18));
    return wxRect(left.x, left.y, std::max(1, client.x - left.x), std::max(1, client.y - left.y));
}

void COXListPageOptions::OnSize(wxSizeEvent& event) {
    event.Skip();
    wxSize client = GetClientSize();
    wxSize listSize = ConvertDialogToPixels(wxSize(60, 15));
    wxSize titleAt = ConvertDialogToPixels(wxSize(63, 15));
    m_list->SetSize(0, 0, listSize.x, client.y);
    m_titleBar->SetSize(titleAt.x, 0, std::max(1, client.x - titleAt.x), titleAt.y);
    // Hidden pages are resized too, so ShowPage only has to switch visibility.
    for (auto& [page, view] : m_pages)
        view->SetSize(ContentRect());
    m_list->Refresh();
}

// The handler's context must load first, since the colours and the page id are read from it. False
// without that context or without the page; the colours may already be set by then.
bool COXListPageOptions::Init(const CString& contextXml) {
    if (!m_handler.Init(contextXml))
        return false;
    ISysActInstContext* context = m_handler.GetOwnContext();
    m_titleBk = FromColorRef(context->GetIntParam(L"PAM_TITLEBKCOLOR", 1));
    m_titleHi = FromColorRef(context->GetIntParam(L"PAM_TITLEHICOLOR", 1));
    m_titleText = FromColorRef(context->GetIntParam(L"PAM_TITLETEXTCOLOR", 1));
    m_titleBold = context->GetIntParam(L"PAM_TEXTFONTBOD", 1) != 0;
    IComClientObject* metadata = ::GetClientObject();
    int id = context->GetIntParam(L"PAM_MPAGEID", 1);
    ISysMPage* mpage = id > 0 && metadata ? metadata->GetSysMPage(id) : nullptr;
    if (!mpage)
        return false;
    CArray<ISysTabPage*> list;
    mpage->GetTabPages(&list);
    for (INT_PTR i = 0; i < list.GetSize(); ++i) {
        ISysTabPage* page = list[i];
        // A page left out gets neither a list item nor an entry in m_pages, which keeps the two in
        // step.
        if (!IsTabPageShown(page, nullptr))
            continue;
        // -1 means no image, so an item without a usable icon shows only its label.
        int image = -1;
        wxBitmap icon = page->GetLegendID() > 0 ? CommonControl::LegendBitmap(page->GetLegendID(), 0, 32, 32)
                                                : wxBitmap();
        if (icon.IsOk())
            image = m_list->GetImageList(wxIMAGE_LIST_NORMAL)->Add(icon);
        // Each item is added at the end in the same pass as its entry in m_pages, so an item's
        // index is also its page's index. ShowPage and GetView rely on this; sorting or removing
        // items would break it.
        long item = m_list->InsertItem(m_list->GetItemCount(), ToWx(TabPageLabelText(page)), image);
        auto* view = new COXMPageCellView(this, ContentRect());
        m_pages.emplace_back(page, view);
        view->LoadPageCells(page, &m_handler, GetSafeHwnd(), nullptr, i == 0);
        view->Show(i == 0);
        if (i == 0)
            m_title = TabPageLabelText(page);
        (void)item;
    }
    m_titleBar->Refresh();
    return true;
}

COXMPageCellView* COXListPageOptions::GetView(int item) const {
    return item >= 0 && item < static_cast<int>(m_pages.size()) ? m_pages[static_cast<size_t>(item)].second
                                                                : nullptr;
}

// An index out of range changes nothing. Otherwise exactly one view is left visible, and the title
// bar is repainted because it draws its text from m_title.
void COXListPageOptions::ShowPage(int item) {
    if (item < 0 || item >= static_cast<int>(m_pages.size()))
        return;
    m_title = TabPageLabelText(m_pages[static_cast<size_t>(item)].first);
    for (size_t i = 0; i < m_pages.size(); ++i)
        m_pages[i].second->Show(static_cast<int>(i) == item);
    m_titleBar->Refresh();
}

void COXListPageOptions::OnSelected(wxListEvent& event) {
    ShowPage(static_cast<int>(event.GetIndex()));
}

void COXListPageOptions::OnPaintTitle(wxPaintEvent&) {
    wxPaintDC dc(m_titleBar);
    wxRect rect(m_titleBar->GetClientSize());
    dc.GradientFillLinear(rect, m_titleBk, m_titleHi, wxEAST);
    // A copy of the font: making it bold does not change the font of the panel itself.
    wxFont font = m_titleBar->GetFont();
    if (m_titleBold)
        font.SetWeight(wxFONTWEIGHT_BOLD);
    dc.SetFont(font);
    dc.SetTextForeground(m_titleText);
    dc.DrawLabel(ToWx(m_title), rect.Deflate(4, 0), wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
}

LRESULT COXListPageOptions::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == 5142 && lParam) {
        // The cells of every page, hidden pages too.
        std::vector<CMPageHandler::DealerCandidate> candidates;
        // Each cell window is offered with its act instance id, so a window on a page not shown
        // now can be found as well.
        for (auto& [page, view] : m_pages)
            for (const auto& [cell, window] : view->GetCellWindowMap())
                candidates.push_back({cell->GetActInsID(), window});
        auto* query = reinterpret_cast<DEALERMSGCONTEXT*>(lParam);
        // The search among the candidates is passed as a function, so AnswerDealerOrPassDown
        // decides when it runs. It captures local variables by reference and may only be called
        // during this call.
        ViewContainer::AnswerDealerOrPassDown(
            this, GetSafeHwnd(), query, [&] { m_handler.AnswerDealer(query, GetSafeHwnd(), candidates, 0); });
        return 0;
    }
    // wParam must point to two strings in a row, and lParam to an existing string that the answer
    // is assigned to. Both belong to the sender.
    if (message == 5147 && wParam && lParam) {
        // A forwarded action call: wParam the function name and parameters, lParam the answer.
        const auto* call = reinterpret_cast<const CString*>(wParam);
        *reinterpret_cast<CString*>(lParam) = m_handler.ActInvoke(call[0], call[1]);
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

}  // namespace MultTabPage
