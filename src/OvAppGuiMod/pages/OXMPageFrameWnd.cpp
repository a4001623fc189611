// The multi-page frame panel, its tabbed view and its outlook bar.
#include "OvAppGuiMod/pages/OXMPageFrameWnd.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>
#include <wx/wupdlock.h>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoAppLib/OXToolBarModel.h"
#include "OrvoAppLib/wx/OXBCGPToolBar.h"
#include "OrvoAppLib/wx/OXStatusBar.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/gui/WindowHandles.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvAppGuiMod/cards/OXCardWx.h"
#include "OvAppGuiMod/lists/OXGridContainer.h"
#include "OvAppGuiMod/lists/OXListHandler.h"
#include "OvAppGuiMod/pages/AppGuiModHelpers.h"
#include "OvAppGuiMod/pages/MPageTabFilter.h"
#include "OvAppGuiMod/pages/WxViewContainer.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/ISysActDealer.h"
#include "OvComClient/metadata/ISysMPage.h"
#include "OvComClient/metadata/ISysMPageCell.h"
#include "OvComClient/metadata/ISysStatusBar.h"
#include "OvComClient/metadata/ISysStatusBarPane.h"
#include "OvComClient/metadata/ISysTabPage.h"
#include "OvComClient/metadata/ISysToolBar.h"
#include "OvComClient/metadata/ISysToolBarBtn.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvComClient/services/IPowerClient.h"

namespace MultTabPage {

namespace {

// Runs a multi-page window in one of two forms chosen by page type: type 1 is an outlook bar whose
// pages get their windows when needed, other types are tool bars and a status bar around a tabbed
// view. Message 5131 brings the context document and builds the content; the frame passes the same
// document on to its tabbed view. Each form keeps a table of tab pages beside the control that
// shows them. Later messages are answered here, sent to the hosted cell windows or handed to the
// handler, with marks that stop a message from circling between nested windows.
constexpr UINT kInitMessage = 5131;
constexpr UINT kActMessage = 5132;
constexpr UINT kCachedVarsMessage = 5140;
constexpr UINT kOutlookQuery = 5141;
constexpr UINT kDealerMessage = 5142;
constexpr UINT kContextNotify = 5143;
constexpr UINT kCacheControl = 5144;
constexpr UINT kGetValue = 5145;
constexpr UINT kSetValue = 5146;

// Null without a context, without metadata or when MPAGEID is 0; both forms then build nothing.
ISysMPage* LoadMPage(ISysActInstContext* context) {
    IComClientObject* metadata = ::GetClientObject();
    int id = context ? context->GetIntParam(L"MPAGEID", 1) : 0;
    return id && metadata ? metadata->GetSysMPage(id) : nullptr;
}

// A null multi-page gives an empty vector, so callers can loop over the result without a test.
std::vector<ISysTabPage*> TabPages(ISysMPage* mpage) {
    std::vector<ISysTabPage*> pages;
    CArray<ISysTabPage*> list;
    if (mpage)
        mpage->GetTabPages(&list);
    for (INT_PTR i = 0; i < list.GetSize(); ++i)
        pages.push_back(list[i]);
    return pages;
}

// The first record list in the window or below it, children in order.
GridListCtrl::COXGridContainer* FindRecordList(wxWindow* window) {
    if (auto* list = dynamic_cast<GridListCtrl::COXGridContainer*>(window))
        return list;
    for (wxWindow* child : window->GetChildren())
        if (GridListCtrl::COXGridContainer* list = FindRecordList(child))
            return list;
    return nullptr;
}

// An outlook page shows one cell, its first. Null when the page is null or has no cells.
ISysMPageCell* FirstCell(ISysTabPage* page) {
    CArray<ISysMPageCell*> cells;
    if (!page || page->GetCells(cells) < 1)
        return nullptr;
    return cells[0];
}

}  // namespace

// ---- COXMPageTabedView ----

COXMPageTabedView::COXMPageTabedView(wxWindow* parent, COXMPageFrameWnd* frame)
    : wxAuiNotebook(parent, 1, wxDefaultPosition, parent ? parent->GetClientSize() : wxDefaultSize,
                    wxAUI_NB_TOP | wxAUI_NB_SCROLL_BUTTONS),
      m_frame(frame),
      m_handler(L"CTX_MPageTabedView", L"MPAGETABVIEW-%d") {
    // The handler is wired before any context arrives, since BuildTabs and the message handlers
    // rely on its actions and window handle.
    m_handler.AddTabActions(this);
    m_handler.SetHandlerWnd(GetSafeHwnd());
    Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, &COXMPageTabedView::OnPageChanged, this);
}

// The base destructor runs after this body, so unbinding first keeps a page change raised there
// from calling a part of the object that is already gone.
COXMPageTabedView::~COXMPageTabedView() {
    Unbind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, &COXMPageTabedView::OnPageChanged, this);
}

// False also when tabs exist already, so a second init message leaves the notebook alone.
bool COXMPageTabedView::BuildTabs(const CString& contextXml) {
    // The tabs are made once.
    if (!m_tabs.empty() || !m_handler.Init(contextXml))
        return false;
    m_mpage = LoadMPage(m_handler.GetOwnContext());
    if (!m_mpage)
        return false;
    m_handler.SetContextName(CMPageRouter::ContextName(m_mpage->GetMPageName()));
    // The frame's context values serve twice: they decide which pages are shown and go to each
    // page's cells. Null without a frame.
    COXObject* values = m_frame ? &m_frame->GetHandler().GetContextValues() : nullptr;
    // Adding pages can raise page-changed events; while this is false OnPageChanged ignores them,
    // so no tab is activated half built.
    m_ready = false;
    {
        wxWindowUpdateLocker noRedraw(this);
        bool first = true;
        for (ISysTabPage* page : TabPages(m_mpage)) {
            if (!IsTabPageShown(page, values))
                continue;
            auto* view = new COXMPageCellView(this, wxRect(GetClientSize()));
            AddPage(view, ToWx(TabPageLabelText(page)), false);
            wxBitmap icon = page->GetLegendID() > 0
                                ? CommonControl::LegendBitmap(page->GetLegendID(), 0, 16, 16)
                                : wxBitmap();
            if (icon.IsOk())
                SetPageBitmap(GetPageCount() - 1, icon);
            m_tabs.push_back(Tab{page, view, TabPageLabelText(page), true});
            // This window's handle becomes the view's message window, so cell messages arrive in
            // WindowProc below. The first shown page is forced to load; the others depend on their
            // load flag.
            view->LoadPageCells(page, &m_handler, GetSafeHwnd(), values, first);
            if (first)
                ResizeTargetTo(page);
            first = false;
        }
    }
    m_ready = true;
    if (!m_tabs.empty()) {
        SetSelection(0);
        // Called directly because selecting a page that is already current may raise no event. If
        // the event did come, this second call finds the same last view and sends no second
        // notice.
        ActivateTab(0);
    }
    Refresh();
    return true;
}

// Takes the size from WINRECT and ignores its position: a rectangle from 10,10 to 410,310 makes
// the target 400 by 300. Does nothing without a target or for an empty rectangle.
void COXMPageTabedView::ResizeTargetTo(ISysTabPage* page) {
    if (!m_resizeTarget || !page)
        return;
    wxSize client = GetClientSize();
    CRect rect = COXStringHelper::ParseRect(page->GetProp(L"WINRECT"), CRect(0, 0, client.x, client.y));
    if (!rect.IsRectEmpty())
        m_resizeTarget->SetSize(rect.Width(), rect.Height());
}

COXMPageCellView* COXMPageTabedView::GetCellView(int tab) const {
    return tab >= 0 && tab < static_cast<int>(m_tabs.size()) ? m_tabs[static_cast<size_t>(tab)].view
                                                             : nullptr;
}

// The event's index counts the pages now in the notebook, while m_tabs also holds hidden ones, so
// the window is compared instead. With tab 1 of 3 hidden, notebook page 1 is m_tabs[2].
void COXMPageTabedView::OnPageChanged(wxAuiNotebookEvent& event) {
    event.Skip();
    if (!m_ready)
        return;
    wxWindow* page = GetPage(static_cast<size_t>(event.GetSelection()));
    for (size_t i = 0; i < m_tabs.size(); ++i)
        if (m_tabs[i].view == page)
            ActivateTab(static_cast<int>(i));
}

// Loads the tab if it still needs it, then resizes the target and announces the change when the
// view differs from the last one. m_lastView is set at the end because both steps compare with it.
void COXMPageTabedView::ActivateTab(int index) {
    COXMPageCellView* view = GetCellView(index);
    if (!view)
        return;
    COXObject* values = m_frame ? &m_frame->GetHandler().GetContextValues() : nullptr;
    // The null page and message window keep those given in BuildTabs; the current context values
    // are added once more.
    view->LoadPageCells(nullptr, &m_handler, nullptr, values, false);
    if (view != m_lastView)
        ResizeTargetTo(m_tabs[static_cast<size_t>(index)].page);
    COXObject variables;
    ISysActInstContext* context = m_handler.GetOwnContext();
    // The view is compared first, so the router is not asked about a repeated activation of the
    // same tab. It fills the variables that travel with the message.
    if (view != m_lastView && m_handler.GetRouter().TakeTabChange(index, variables) && context) {
        wxBusyCursor wait;
        // The message and its bag live on the stack, so the pointers in it are good just for the
        // length of the dispatch.
        ACTMSGCONTEXT message;
        message.nCode = 5149;
        message.nMsgID = 5154;
        message.pValues = &variables;
        message.hSender = GetSafeHwnd();
        message.nSrcActInstID = m_handler.GetActInst() ? m_handler.GetActInstID() : -1;
        context->DispatchActMessage(&message);
    }
    m_lastView = view;
}

// True means that a tab has this id. A hidden tab is shown first, because the notebook can select
// only a page it contains.
bool COXMPageTabedView::ActivateTabPage(int tabPageId) {
    for (size_t i = 0; i < m_tabs.size(); ++i) {
        if (!m_tabs[i].page || m_tabs[i].page->GetTabPageID() != tabPageId)
            continue;
        if (!m_tabs[i].shown)
            ShowTab(static_cast<int>(i), true);
        int at = GetPageIndex(m_tabs[i].view);
        if (at != wxNOT_FOUND)
            SetSelection(static_cast<size_t>(at));
        return true;
    }
    return false;
}

void COXMPageTabedView::ShowTab(int index, bool show) {
    if (index < 0 || index >= static_cast<int>(m_tabs.size()) ||
        m_tabs[static_cast<size_t>(index)].shown == show)
        return;
    Tab& tab = m_tabs[static_cast<size_t>(index)];
    tab.shown = show;
    if (!show) {
        int at = GetPageIndex(tab.view);
        // RemovePage takes the page out without destroying it, so the view keeps its cells and
        // loaded state for the next time it is shown. It is hidden because it stays a child
        // window.
        if (at != wxNOT_FOUND)
            RemovePage(static_cast<size_t>(at));
        tab.view->Hide();
        return;
    }
    // Counts the shown tabs before this one to get its place in the notebook. Showing tab 3 while
    // tab 1 is hidden counts tabs 0 and 2 and inserts at position 2.
    size_t position = 0;
    for (int i = 0; i < index; ++i)
        position += m_tabs[static_cast<size_t>(i)].shown ? 1 : 0;
    InsertPage(position, tab.view, ToWx(tab.label), false);
}

void COXMPageTabedView::SetTabLabel(int index, const CString& label) {
    if (index < 0 || index >= static_cast<int>(m_tabs.size()))
        return;
    Tab& tab = m_tabs[static_cast<size_t>(index)];
    // Stored even while the tab is hidden; ShowTab uses it when the page goes back in.
    tab.label = label;
    int at = GetPageIndex(tab.view);
    if (at != wxNOT_FOUND)
        SetPageText(static_cast<size_t>(at), ToWx(label));
}

bool COXMPageTabedView::SetStatusBarPaneText(int indicatorId, const CString& text) {
    return m_frame && m_frame->SetStatusBarPaneText(indicatorId, text);
}

// Hidden tabs are included, so values and messages reach their cells as well.
std::vector<HWND> COXMPageTabedView::HostedWindows() const {
    std::vector<HWND> windows;
    for (const Tab& tab : m_tabs)
        tab.view->GetCellWindows(windows);
    return windows;
}

// A message with its own context document goes to the handler. One without is broadcast to the
// hosted windows, at most once per message for this window and id. 0 means nothing was sent.
LRESULT COXMPageTabedView::OnActMessage(ACTMSGCONTEXT* message) {
    if (!message || !m_mpage)
        return 0;
    HWND self = GetSafeHwnd();
    if (!message->strContext.IsEmpty())
        return m_handler.HandleActContextMessage(message, self);
    CString name;
    // The mark carries the message id: 5154 gives "MPAGETABVIEW-CTX-5154".
    name.Format(L"MPAGETABVIEW-CTX-%d", message->nMsgID);
    if (IsContextMsgReceiverFlag(message, self, name))
        return 0;
    // Set before the broadcast, because a hosted window may send the same message back here during
    // it; without the mark that would recurse.
    SetContextMsgReceiverFlag(message, self, name, TRUE);
    std::vector<CMPageRouter::Window> hosted;
    for (HWND window : HostedWindows())
        hosted.push_back(reinterpret_cast<intptr_t>(window));
    // Asks a window for the cells nested in it. One that does not know the query leaves the map
    // empty and counts as having none; an outlook frame fills it from its containers.
    auto children = [](CMPageRouter::Window window) {
        std::vector<CMPageRouter::Window> nested;
        BOOL outlook = FALSE;
        CellWindowMap cells;
        SendMessage(reinterpret_cast<HWND>(static_cast<intptr_t>(window)), kOutlookQuery,
                    reinterpret_cast<WPARAM>(&outlook), reinterpret_cast<LPARAM>(&cells));
        for (auto& [cell, nestedWindow] : cells)
            nested.push_back(reinterpret_cast<intptr_t>(nestedWindow));
        return nested;
    };
    m_handler.GetRouter().Broadcast(reinterpret_cast<intptr_t>(message->hSender), hosted, children,
                                    [&](CMPageRouter::Window window) {
                                        SendMessage(reinterpret_cast<HWND>(static_cast<intptr_t>(window)),
                                                    kActMessage, 0, reinterpret_cast<LPARAM>(message));
                                    });
    return 1;
}

// Returns 0 in every case. Candidates are gathered afresh on each query, so cells made since the
// last one are found.
LRESULT COXMPageTabedView::OnDealerQuery(DEALERMSGCONTEXT* query) {
    // The cells' windows tab by tab, then the windows nested in them, then the notified ones.
    std::vector<CMPageHandler::DealerCandidate> candidates;
    for (const Tab& tab : m_tabs)
        for (const auto& [cell, window] : tab.view->GetCellWindowMap())
            candidates.push_back({cell->GetActInsID(), window});
    for (const Tab& tab : m_tabs) {
        for (const auto& [cell, window] : tab.view->GetCellWindowMap()) {
            BOOL outlook = FALSE;
            CellWindowMap nested;
            SendMessage(window, kOutlookQuery, reinterpret_cast<WPARAM>(&outlook),
                        reinterpret_cast<LPARAM>(&nested));
            for (const auto& [nestedCell, nestedWindow] : nested)
                candidates.push_back({nestedCell->GetActInsID(), nestedWindow});
        }
    }
    // Notified windows are kept by handle and may have gone since, so the ones that no longer map
    // to a window are left out.
    for (const auto& [window, actInsId] : m_notified)
        if (GetHandleWindow(window))
            candidates.push_back({actInsId, window});
    int active = GetSelection();
    ViewContainer::AnswerDealerOrPassDown(this, GetSafeHwnd(), query, [&] {
        m_handler.AnswerDealer(query, GetSafeHwnd(), candidates, active);
    });
    return 0;
}

// Describes each tab by the act instance ids of its cells and lets the router search them; the
// callback then collects the values of the tab it names. A null request still returns 1.
LRESULT COXMPageTabedView::OnCacheControl(MPAGECTRLVARCONTEXT* request) {
    if (!request)
        return 1;
    std::vector<std::vector<int>> tabs;
    for (const Tab& tab : m_tabs) {
        std::vector<int> ids;
        CArray<ISysMPageCell*> cells;
        if (tab.page)
            tab.page->GetCells(cells);
        for (INT_PTR i = 0; i < cells.GetSize(); ++i)
            ids.push_back(cells[i]->GetActInsID());
        // Pushed even when empty, so that an index in this list is the same index in m_tabs, which
        // the callback relies on.
        tabs.push_back(ids);
    }
    // The window's handle as a number marks this view in the request and tells it from other views
    // the request may visit.
    CString mark = COXStringHelper::toString(static_cast<int>(reinterpret_cast<intptr_t>(GetSafeHwnd())));
    CMPageRouter::SearchCacheControl(*request, mark, tabs, [&](size_t tab, COXObject& bag) {
        std::vector<HWND> windows;
        m_tabs[tab].view->GetCellWindows(windows);
        for (HWND window : windows) {
            CString answer;
            SendMessage(window, kGetValue, 0, reinterpret_cast<LPARAM>(&answer));
            if (!answer.IsEmpty())
                COXStringHelper::ParseProperty(answer, &bag, 1);
        }
    });
    return 1;
}

// Tells whether a window belongs to one of the tabs and, if so, remembers it for dealer queries. 0
// means not found here, already handled or already visited.
LRESULT COXMPageTabedView::OnContextNotify(CTXNOTIFYCONTEXT* notify) {
    if (!notify || notify->bHandled)
        return 0;
    CString mark = COXStringHelper::toString(static_cast<int>(reinterpret_cast<intptr_t>(GetSafeHwnd())));
    CString visited;
    if (notify->mapMarks.Lookup(mark, visited))
        return 0;
    // Set before the search, so a notice that comes round again is turned away even if the window
    // was not found here.
    notify->mapMarks.SetAt(mark, L"1");
    HWND window = reinterpret_cast<HWND>(static_cast<intptr_t>(notify->nValue1));
    for (const Tab& tab : m_tabs) {
        if (!tab.view->FindCellOfWindow(window))
            continue;
        notify->bHandled = 1;
        // nValue2 is kept as the window's act instance id for OnDealerQuery. With 0 or less the
        // notice is still handled, but nothing is stored.
        if (notify->nValue2 > 0)
            m_notified[window] = notify->nValue2;
        return 1;
    }
    return 0;
}

LRESULT COXMPageTabedView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case kInitMessage:
            // lParam is the context document as wide text. The answer is 1 whether or not tabs
            // were built, so the sender cannot tell failure from it.
            if (lParam)
                BuildTabs(reinterpret_cast<const wchar_t*>(lParam));
            return 1;
        case kActMessage:
            return OnActMessage(reinterpret_cast<ACTMSGCONTEXT*>(lParam));
        case kCachedVarsMessage:
            if (lParam && !m_handler.GetRouter().GetCachedVars().IsEmpty())
                reinterpret_cast<COXObject*>(lParam)->Append(m_handler.GetRouter().GetCachedVars());
            return 1;
        case kDealerMessage:
            return OnDealerQuery(reinterpret_cast<DEALERMSGCONTEXT*>(lParam));
        case kContextNotify:
            return OnContextNotify(reinterpret_cast<CTXNOTIFYCONTEXT*>(lParam));
        case kCacheControl:
            // wParam 200, a debug hook calling an address from a bag, is not built.
            return wParam == 1 ? OnCacheControl(reinterpret_cast<MPAGECTRLVARCONTEXT*>(lParam)) : 1;
        // Merges the property text of the hosted windows in one bag and writes it back as text
        // through the CString in lParam. Windows that answer nothing add nothing; without lParam
        // the result is 0.
        case kGetValue: {
            if (!lParam)
                return 0;
            COXObject merged;
            for (HWND window : HostedWindows()) {
                CString answer;
                SendMessage(window, kGetValue, 0, reinterpret_cast<LPARAM>(&answer));
                if (!answer.IsEmpty())
                    COXStringHelper::ParseProperty(answer, &merged, 1);
            }
            *reinterpret_cast<CString*>(lParam) = COXStringHelper::toString(&merged);
            return 1;
        }
        // Each hosted window gets the same value unchanged, those on hidden tabs too.
        case kSetValue:
            for (HWND window : HostedWindows())
                SendMessage(window, kSetValue, wParam, lParam);
            return 1;
        default:
            return CWnd::WindowProc(message, wParam, lParam);
    }
}

// ---- COXMPageOutlookBar ----

COXMPageOutlookBar::COXMPageOutlookBar(wxWindow* parent, COXMPageFrameWnd* frame)
    : wxPanel(parent, GetGlobalResourceID(), wxDefaultPosition,
              parent ? parent->GetClientSize() : wxDefaultSize),
      m_frame(frame) {
    // The button column keeps its own height (proportion 0) and the book below takes the rest
    // (proportion 1).
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_buttons = new wxPanel(this);
    m_buttons->SetSizer(new wxBoxSizer(wxVERTICAL));
    m_book = new wxSimplebook(this);
    sizer->Add(m_buttons, 0, wxEXPAND);
    sizer->Add(m_book, 1, wxEXPAND);
    SetSizer(sizer);
}

// The index is taken before anything is added. Button, table entry and book page are appended
// together, so this one number fits all three and the click handler can keep it by value.
int COXMPageOutlookBar::AddPage(wxWindow* page, const CString& label, ISysTabPage* tabPage) {
    int index = GetPageCount();
    auto* button = new wxButton(m_buttons, wxID_ANY, ToWx(label));
    m_buttons->GetSizer()->Add(button, 0, wxEXPAND);
    button->Bind(wxEVT_BUTTON, [this, index](wxCommandEvent&) { SetActivePage(index); });
    m_pages.emplace_back(button, tabPage);
    m_book->AddPage(page, ToWx(label), false);
    Layout();
    return index;
}

ISysTabPage* COXMPageOutlookBar::GetTabPage(int index) const {
    return index >= 0 && index < GetPageCount() ? m_pages[static_cast<size_t>(index)].second : nullptr;
}

wxButton* COXMPageOutlookBar::GetPageButton(int index) const {
    return index >= 0 && index < GetPageCount() ? m_pages[static_cast<size_t>(index)].first : nullptr;
}

int COXMPageOutlookBar::GetActivePage() const {
    return m_book->GetSelection();
}

// Marks the active button in bold, switches the book, then tells the frame, which may have to make
// the page's window now. An index out of range does nothing.
void COXMPageOutlookBar::SetActivePage(int index) {
    if (index < 0 || index >= GetPageCount())
        return;
    for (int i = 0; i < GetPageCount(); ++i) {
        wxFont font = m_pages[static_cast<size_t>(i)].first->GetFont();
        font.SetWeight(i == index ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
        m_pages[static_cast<size_t>(i)].first->SetFont(font);
    }
    // ChangeSelection raises no page event, so the frame is called directly below.
    m_book->ChangeSelection(static_cast<size_t>(index));
    if (m_frame)
        m_frame->OnPageActivated(index);
    Refresh();
}

// ---- COXMPageFrameWnd ----

COXMPageFrameWnd::COXMPageFrameWnd(wxWindow* parent, const wxRect& rect, int pageType)
    : wxPanel(parent, GetGlobalResourceID(), rect.GetPosition(), rect.GetSize()),
      m_pageType(pageType),
      m_handler(L"CTX_MPageFrameWnd", L"OutlookBar-%d") {
    m_handler.AddActivateAction(this);
    m_handler.SetHandlerWnd(GetSafeHwnd());
    // The tabbed view exists from construction, while the outlook bar waits for the context. Type
    // 1 therefore has no m_view, and other types have no m_outlook.
    if (m_pageType != 1)
        m_view = new COXMPageTabedView(this, this);
    // The list is looked up at each call, so offered values come from the list that is active
    // then. Without one, the values are left alone.
    m_handler.SetOfferSource([this](const CString& paramsText, COXObject& values) {
        if (GridListCtrl::COXListHandler* list = GetActiveListHandler())
            list->GetOfferedValues(paramsText, values);
    });
    Bind(wxEVT_SIZE, &COXMPageFrameWnd::OnSize, this);
    Bind(wxEVT_CHILD_FOCUS, &COXMPageFrameWnd::OnChildFocus, this);
}

// Members are destroyed right after this body, but child windows only in the base destructor, so
// bars left to that would outlive their models.
COXMPageFrameWnd::~COXMPageFrameWnd() {
    // The bars go before the models they show.
    for (COXBCGPToolBar* bar : m_toolBars)
        bar->Destroy();
}

// An outlook bar takes the whole client area. Otherwise tool bar rows are stacked from the top,
// the status bar sits at the bottom and the view gets the space between.
void COXMPageFrameWnd::OnSize(wxSizeEvent& event) {
    event.Skip();
    wxSize size = GetClientSize();
    if (m_outlook)
        m_outlook->SetSize(0, 0, size.x, size.y);
    if (!m_view)
        return;
    int top = 0;
    // A row is as high as its tallest shown bar. Hidden bars take no part, so a row with none
    // shown adds no height.
    for (const std::vector<int>& row : m_toolBarRows) {
        std::vector<COXBCGPToolBar*> shown;
        int height = 0;
        for (int id : row) {
            COXBCGPToolBar* bar = m_toolBarOfId[id];
            if (bar && bar->IsShown()) {
                shown.push_back(bar);
                height = std::max(height, bar->GetBestSize().y);
            }
        }
        // Bars of a row side by side at their best width; the last takes the rest.
        int left = 0;
        // In 1000 pixels, two bars with best widths 200 and 300 get 200 and 800.
        for (size_t i = 0; i < shown.size(); ++i) {
            int width = i + 1 == shown.size() ? std::max(1, size.x - left) : shown[i]->GetBestSize().x;
            shown[i]->SetSize(left, top, width, height);
            left += width;
        }
        top += height;
    }
    int bottom = m_statusBar && m_statusBar->IsShown() ? m_statusBar->GetBestSize().y : 0;
    if (m_statusBar)
        m_statusBar->SetSize(0, size.y - bottom, size.x, bottom);
    // With 600 pixels, one row of 30 and a status bar of 20, the view starts at 30 and is 550
    // high. The floor of 1 keeps the height positive in a very small window.
    m_view->SetSize(0, top, size.x, std::max(1, size.y - top - bottom));
}

// Needs the handler's own context, so it runs after Init. For each id it loads a model, records
// its commands, makes the bar and then groups the bars that were made into rows.
void COXMPageFrameWnd::CreateToolBars() {
    IComClientObject* metadata = ::GetClientObject();
    ISysActInstContext* context = m_handler.GetOwnContext();
    if (!metadata || !context)
        return;
    std::vector<int> ids =
        CMPageFrameModel::ToolBarsToCreate(context->GetParam(L"PAM_TOOLBARIDS", 1), [&](int id) {
            ISysToolBar* bar = metadata->GetSysToolBar(id);
            // An id without metadata is reported as type -1.
            return bar ? bar->GetToolBarType() : -1;
        });
    IOXWinApp* app = GetAppInterface();
    for (int id : ids) {
        ISysToolBar* bar = metadata->GetSysToolBar(id);
        auto model = std::make_unique<COXToolBarModel>();
        CMap<UINT, UINT, ISysToolBarBtn*, ISysToolBarBtn*> buttons;
        // A bar whose buttons do not load is skipped and gets no entry in m_toolBarOfId, which is
        // how the row step below leaves it out.
        if (!model->LoadToolBarButtons(bar, &buttons, &CMPageHandler::ToolBarContextCallback,
                                       m_handler.GetCookie()))
            continue;
        POSITION pos = buttons.GetStartPosition();
        while (pos) {
            UINT command = 0;
            ISysToolBarBtn* button = nullptr;
            buttons.GetNextAssoc(pos, command, button);
            // The commands of all bars go into one map, so a command id alone is enough to find
            // its button.
            m_commands[static_cast<int>(command)] = button;
        }
        // The bar is given the model by reference. The model lives on the heap, so moving its
        // pointer into m_toolBarModels later does not change its address.
        auto* toolBar = new COXBCGPToolBar(this, *model, GetSafeHwnd());
        bool hidden = COXStringHelper::ParseINT(bar->GetProp(L"InitUnvisible")) != 0;
        // The starting visibility is also published as an application parameter under a name made
        // from the bar's id.
        if (app)
            app->SetAppRunTimeParam(CMPageFrameModel::VisibleParamName(id),
                                    CMPageFrameModel::VisibleParamValue(hidden));
        toolBar->Show(!hidden);
        for (const auto& [command, button] : m_commands) {
            CString tip;
            if (toolBar->FindTool(command) && GetToolBarTipText(command, tip))
                toolBar->SetToolShortHelp(command, ToWx(tip));
        }
        // A command that is not in the map is skipped, so other handlers can still update it.
        toolBar->Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
            if (!OnToolBarCmdUI(event))
                event.Skip();
        });
        m_toolBarModels.push_back(std::move(model));
        m_toolBars.push_back(toolBar);
        m_toolBarOfId[id] = toolBar;
    }
    std::vector<int> made;
    for (int id : ids)
        if (m_toolBarOfId.count(id))
            made.push_back(id);
    m_toolBarRows = CMPageFrameModel::ToolBarRows(made, [&](int id) {
        ISysToolBar* bar = metadata->GetSysToolBar(id);
        return bar ? COXStringHelper::ParseINT(bar->GetProp(L"DockToControlBar")) : 0;
    });
}

bool COXMPageFrameWnd::GetToolBarTipText(int commandId, CString& text) const {
    ISysToolBarBtn* button = m_toolBars.empty() ? nullptr : FindCommandButton(commandId);
    return button && CMPageFrameModel::ToolBarTipText(button->GetButtonType(), button->GetBtnToolTip(), text);
}

// Copies the button's enable, check and radio settings into a rule and lets the model decide.
// Expressions are computed from the current context values, so a changed value shows at the next
// update event.
bool COXMPageFrameWnd::OnToolBarCmdUI(wxUpdateUIEvent& event) {
    ISysToolBarBtn* button = m_toolBars.empty() ? nullptr : FindCommandButton(event.GetId());
    if (!button)
        return false;
    CMPageFrameModel::ButtonRule rule;
    rule.buttonType = button->GetButtonType();
    rule.enableControl = button->GetEnableControl() != 0;
    rule.enableExpress = button->GetEnableExpress();
    rule.checkControl = button->GetCheckControl() != 0;
    rule.checkExpress = button->GetCheckExpress();
    rule.radioControl = button->GetRadioControl() != 0;
    rule.radioExpress = button->GetRadioExpress();
    COXObject* values = &m_handler.GetContextValues();
    CMPageFrameModel::CommandState state = CMPageFrameModel::CommandUpdate(
        rule, [&](const CString& express) { return COXStringHelper::CalcBOOLExpress(express, values) == 1; });
    // Enable and check are applied when the rule sets them; otherwise the event keeps its state.
    if (state.setEnable)
        event.Enable(state.enable);
    if (state.setCheck)
        event.Check(state.check);
    return true;
}

bool COXMPageFrameWnd::CreateFrameStatusBar() {
    ISysActInstContext* context = m_handler.GetOwnContext();
    IComClientObject* metadata = ::GetClientObject();
    int id = context ? CMPageFrameModel::StatusBarId(context->GetParam(L"PAM_STATUSBARIDS", 1)) : 0;
    ISysStatusBar* bar = id > 0 && metadata ? metadata->GetSysStatusBar(id) : nullptr;
    // A status bar is optional: no id or no metadata is not a failure, and m_statusBar stays as it
    // is.
    if (!bar)
        return true;
    m_statusBar = new COXStatusBar(this);
    IOXWinApp* app = GetAppInterface();
    COXObject* runtime = app ? app->GetAppRunTimeParams() : nullptr;
    IPowerClient* power = GetPowerClient();
    CString section = CMPageFrameModel::StatusSection(id);
    CArray<ISysStatusBarPane*>& panes = bar->GetPanes();
    std::vector<CMPageFrameModel::PaneRule> rules;
    for (INT_PTR i = 0; i < panes.GetSize(); ++i) {
        ISysStatusBarPane* pane = panes[i];
        CMPageFrameModel::PaneRule rule;
        // Both conditions must hold. A pane without visible control passes the first, a power id
        // below 1 passes the second. With power id 7 and no power client the pane is hidden.
        rule.shown = (!pane->GetVisibleControl() ||
                      COXStringHelper::CalcBOOLExpress(pane->GetVisibleExpress(), runtime) == 1) &&
                     (pane->GetPowerID() < 1 || (power && power->CheckPower(pane->GetPowerID(), runtime)));
        rule.stretch = pane->GetStretch() != 0;
        rule.indicatorId = pane->GetIndicatorID();
        rules.push_back(rule);
    }
    // Gets the rules of all panes, hidden ones included, while the loop below passes just the
    // shown ones to the status bar.
    CMPageFrameModel::PaneIds ids = CMPageFrameModel::AssignPaneIds(rules);
    m_paneIds = ids.commandIds;
    m_indicatorToIndex = ids.indicatorToIndex;
    std::vector<COXStatusBar::Pane> shown;
    for (INT_PTR i = 0; i < panes.GetSize(); ++i) {
        if (!rules[static_cast<size_t>(i)].shown)
            continue;
        ISysStatusBarPane* pane = panes[i];
        COXStatusBar::Pane look;
        look.indicatorId = pane->GetIndicatorID();
        look.text = GetLanguageText(pane->GetIndicatorCode(), pane->GetIndicatorText(), section);
        // Parameters in the text are filled from the runtime values once, at creation; later
        // changes come through SetStatusBarPaneText.
        if (!look.text.IsEmpty())
            COXStringHelper::ReplaceParam(look.text, runtime, CString());
        look.tip = pane->GetTooltip();
        // A width of 0 or less falls back to 80.
        look.width = pane->GetWidth() > 0 ? pane->GetWidth() : 80;
        look.stretch = pane->GetStretch() != 0;
        look.noBorders = pane->GetNoborders() != 0;
        look.bold = pane->GetFontBold() != 0;
        look.align = pane->GetTextAlign();
        shown.push_back(look);
    }
    m_statusBar->SetPanes(std::move(shown));
    return true;
}

// False without a status bar or for an indicator that has no entry in the index map.
bool COXMPageFrameWnd::SetStatusBarPaneText(int indicatorId, const CString& text) {
    auto index = m_indicatorToIndex.find(indicatorId);
    if (!m_statusBar || index == m_indicatorToIndex.end())
        return false;
    m_statusBar->SetPaneText(index->second, text);
    return true;
}

// False for an empty document, one that does not load, or an outlook frame already built. The
// handler must be initialised first, since the bars and pages read their ids from its context.
bool COXMPageFrameWnd::InitFromContext(const CString& contextXml) {
    if (m_outlook || contextXml.IsEmpty() || !m_handler.Init(contextXml))
        return false;
    if (m_pageType == 1)
        return BuildOutlookBar();
    CreateToolBars();
    CreateFrameStatusBar();
    SendMessage(m_view->GetSafeHwnd(), kInitMessage, 0, reinterpret_cast<LPARAM>(contextXml.GetString()));
    // The bars were made after the last size event, so one is sent by hand; otherwise they would
    // wait for the next resize to be placed.
    wxSizeEvent size(GetSize());
    OnSize(size);
    return true;
}

// A value under an existing key replaces it, and empty keys are skipped. Which pages are shown is
// decided while they are built, so values added afterwards do not bring a page in or out.
void COXMPageFrameWnd::AddContextValues(COXObject* values) {
    if (!values)
        return;
    POSITION pos = values->GetStartPosition();
    while (pos) {
        CString key, value;
        values->GetNextAssoc(pos, key, value);
        if (!key.IsEmpty())
            m_handler.GetContextValues().SetAt(key, value);
    }
}

bool COXMPageFrameWnd::BuildOutlookBar() {
    ISysMPage* mpage = LoadMPage(m_handler.GetOwnContext());
    if (!mpage)
        return false;
    bool mode2003 = COXStringHelper::ParseINT(mpage->GetProp(L"Mode2003")) != 0;
    m_outlook = new COXMPageOutlookBar(this, this);
    m_outlook->SetSize(GetClientSize());
    m_outlook->SetMode2003(COutlookPlan::IsMode2003(mode2003, GetAppUserParam(CString(L"APPSKINSTYLE"), 0)));
    wxWindowUpdateLocker noRedraw(this);
    // Counts the hidden pages too, so force goes to the first page of the list and not to the
    // first shown. If page 0 is hidden, page 1 is not forced and gets its window from
    // SetActivePage(0) below.
    int position = 0;
    for (ISysTabPage* page : TabPages(mpage)) {
        // The count before the call is the new page's index. If it has not changed, the page was
        // hidden or had no usable cell, and there is no button to give an icon.
        int before = m_outlook->GetPageCount();
        if (IsTabPageShown(page, &m_handler.GetContextValues()))
            CreateOutlookPage(page, position == 0);
        ++position;
        if (m_outlook->GetPageCount() == before)
            continue;
        // The tab's icon: the large legend in the 2003 style, the small one otherwise.
        wxBitmap icon = m_outlook->IsMode2003()
                            ? CommonControl::LegendBitmap(
                                  COXStringHelper::ParseINT(page->GetProp(L"LargeLegendID")), 0, 24, 22)
                            : CommonControl::LegendBitmap(page->GetLegendID(), 0, 16, 16);
        if (icon.IsOk())
            m_outlook->GetPageButton(before)->SetBitmap(icon);
    }
    m_outlook->Layout();
    // Runs after the loop so that the frame can find the page; activating it makes its window if
    // that is still pending.
    if (m_outlook->GetPageCount() > 0)
        m_outlook->SetActivePage(0);
    return true;
}

// Type 1 pages become a column of shortcut buttons. Others become a container for their first
// cell, whose window is made now if forced or flagged, and otherwise on first activation.
void COXMPageFrameWnd::CreateOutlookPage(ISysTabPage* page, bool force) {
    wxSimplebook* book = m_outlook->GetBook();
    if (page->GetTabPageType() == 1) {
        auto* pane = new wxPanel(book, GetGlobalResourceID());
        pane->SetSizer(new wxBoxSizer(wxVERTICAL));
        AddOutlookPaneButtons(page, pane);
        m_outlook->AddPage(pane, TabPageLabelText(page), page);
        // OnPageActivated ignores type 1 pages, so this mark does not lead to a cell window.
        m_pending[page] = true;
        return;
    }
    ISysMPageCell* cell = FirstCell(page);
    // No page is added here, so the tab gets no button in the bar either.
    if (!cell || cell->GetCreateType() == -1)
        return;
    wxSize client = book->GetClientSize();
    CRect whole(0, 0, client.x, client.y);
    CRect rect = COXStringHelper::ParseRect(cell->GetCellRect(), whole);
    if (rect.IsRectEmpty())
        rect = whole;
    auto* container = new COXMCellContainer(book, wxRect(rect.left, rect.top, rect.Width(), rect.Height()),
                                            GetSafeHwnd(), cell);
    // Registered before the cell is made, because CreateOutlookCell finds its host in this map.
    m_containers[cell] = container;
    m_outlook->AddPage(container, TabPageLabelText(page), page);
    m_pending[page] = true;
    if (force || page->GetLoadDataFlag())
        CreateOutlookCell(page);
}

void COXMPageFrameWnd::CreateOutlookCell(ISysTabPage* page) {
    ISysMPageCell* cell = FirstCell(page);
    auto found = cell ? m_containers.find(cell) : m_containers.end();
    if (found == m_containers.end())
        return;
    // Cleared before the act instance runs: an activation during the run finds nothing pending,
    // and a cell that fails is not tried again each time its page is opened.
    m_pending[page] = false;
    CString context;
    HWND window = InvokeCellWindow(&m_handler, cell, found->second->GetSafeHwnd(), nullptr, true, context);
    if (window)
        found->second->AttachCellWindow(context, window);
}

void COXMPageFrameWnd::AddOutlookPaneButtons(ISysTabPage* page, wxPanel* pane) {
    IComClientObject* metadata = ::GetClientObject();
    ISysToolBar* bar = metadata ? metadata->GetSysToolBar(page->GetShortCutBarID()) : nullptr;
    if (!bar)
        return;
    CString section;
    // Ids below 10 get a leading zero: 7 gives APPTOOLBAR07 and 12 gives APPTOOLBAR12. The label
    // is looked up under this section.
    section.Format(bar->GetToolBarID() < 10 ? L"APPTOOLBAR0%d" : L"APPTOOLBAR%d", bar->GetToolBarID());
    CArray<ISysToolBarBtn*>& buttons = bar->GetButtons();
    for (INT_PTR i = 0; i < buttons.GetSize(); ++i) {
        ISysToolBarBtn* button = buttons[i];
        // Buttons of type 110 with a legend are used; those whose picture does not load are passed
        // over below, as a shortcut is shown by its picture.
        if (!button || button->GetButtonType() != 110 || button->GetLegendID() <= 0)
            continue;
        wxBitmap image = CommonControl::LegendBitmap(button->GetLegendID(), 0, 32, 32);
        if (!image.IsOk())
            continue;
        CString label = GetLanguageText(button->GetButtonCode(), button->GetButtonText(), section);
        // Each shortcut gets a fresh command id, entered in the same map as the tool bar commands,
        // so a click and a command message both end in RunCommand.
        int command = GetGlobalResourceID();
        m_commands[command] = button;
        auto* bitmapButton = new wxBitmapButton(pane, command, image);
        bitmapButton->SetName(ToWx(label));
        bitmapButton->Bind(wxEVT_BUTTON, [this, command](wxCommandEvent&) { RunCommand(command); });
        pane->GetSizer()->Add(bitmapButton, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP, 8);
        pane->GetSizer()->Add(new wxStaticText(pane, wxID_ANY, ToWx(label)), 0, wxALIGN_CENTER_HORIZONTAL);
    }
    pane->Layout();
}

ISysToolBarBtn* COXMPageFrameWnd::FindCommandButton(int commandId) const {
    auto found = m_commands.find(commandId);
    return found == m_commands.end() ? nullptr : found->second;
}

// False for an unknown command, which lets WindowProc pass it on to the tabbed view.
bool COXMPageFrameWnd::RunCommand(int commandId) {
    ISysToolBarBtn* button = FindCommandButton(commandId);
    if (!button)
        return false;
    m_handler.HandleToolBarActInstIDs(button->GetBtnActInsIDs(), nullptr);
    return true;
}

// Climbs from the focused window to this frame and remembers the first record list on the way.
// Focus outside a list changes nothing, so a click on a button keeps the last list active.
void COXMPageFrameWnd::OnChildFocus(wxChildFocusEvent& event) {
    event.Skip();
    for (wxWindow* window = event.GetWindow(); window && window != this; window = window->GetParent()) {
        if (dynamic_cast<GridListCtrl::COXGridContainer*>(window)) {
            m_lastList = window;
            return;
        }
    }
}

GridListCtrl::COXListHandler* COXMPageFrameWnd::GetActiveListHandler() {
    wxWindow* page =
        m_outlook ? m_outlook->GetBook()->GetCurrentPage() : (m_view ? m_view->GetCurrentPage() : nullptr);
    if (!page)
        return nullptr;
    auto* last = dynamic_cast<GridListCtrl::COXGridContainer*>(m_lastList.get());
    // The remembered list counts only while it lies on the current page; after a page change the
    // first list found on the new page is used. Null when the page has none.
    GridListCtrl::COXGridContainer* list = last && page->IsDescendant(last) ? last : FindRecordList(page);
    return list ? list->GetListHandler() : nullptr;
}

// Makes the page's window the first time the page is opened. A tabbed frame has no outlook bar and
// returns at once.
void COXMPageFrameWnd::OnPageActivated(int index) {
    ISysTabPage* page = m_outlook ? m_outlook->GetTabPage(index) : nullptr;
    if (!page || page->GetTabPageType() == 1)
        return;
    auto pending = m_pending.find(page);
    if (pending != m_pending.end() && pending->second)
        CreateOutlookCell(page);
}

// Serves the outlook form; a tabbed frame returns false. Selecting the page through the bar also
// makes its window if it is pending.
bool COXMPageFrameWnd::ActivateTabPage(int tabPageId) {
    if (!m_outlook)
        return false;
    for (int i = 0; i < m_outlook->GetPageCount(); ++i) {
        ISysTabPage* page = m_outlook->GetTabPage(i);
        if (page && page->GetTabPageID() == tabPageId) {
            m_outlook->SetActivePage(i);
            return true;
        }
    }
    return false;
}

// The order matters: 5131 and 5141 lie in the range sent on to the tabbed view at the end, so the
// frame must answer them first.
LRESULT COXMPageFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kInitMessage) {
        if (lParam)
            InitFromContext(reinterpret_cast<const wchar_t*>(lParam));
        return 1;
    }
    if (message == kOutlookQuery) {
        if (wParam)
            *reinterpret_cast<BOOL*>(wParam) = m_pageType == 1 ? TRUE : FALSE;
        // The nested cells are reported for an outlook frame alone. A page not opened yet is
        // listed with a null handle, because its container hosts nothing.
        if (lParam && m_pageType == 1)
            for (auto& [cell, container] : m_containers)
                (*reinterpret_cast<CellWindowMap*>(lParam))[cell] = container->GetHostedWnd();
        return 0;
    }
    if (message == kCommandMessage && RunCommand(static_cast<int>(wParam)))
        return 1;
    // The outlook form has no view to broadcast to, so its handler takes the act message itself.
    if (m_pageType == 1 && message == kActMessage)
        return m_handler.HandleActContextMessage(reinterpret_cast<ACTMSGCONTEXT*>(lParam), GetSafeHwnd());
    // Whatever the frame has not taken goes to the tabbed view, whose result is returned. In the
    // outlook form m_view is null and the message falls through to CWnd.
    if (m_view && ((message >= 5120 && message <= 9215) || message == kCommandMessage))
        return SendMessage(m_view->GetSafeHwnd(), message, wParam, lParam);
    return CWnd::WindowProc(message, wParam, lParam);
}

}  // namespace MultTabPage
