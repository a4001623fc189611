/*
 * Builds the main window of the wx GUI, with its menu, tool bars, tab book, status bar, tray icon
 * and docked bars, and leaves the decisions to m_handler. Menu events and window messages go from
 * the frame to the handler, which has the frame as its view. CreateFrame has to run before the
 * window is used, since it creates the parts in an order that later steps rely on. Work queued for
 * later shares the m_alive flag, which the destructor clears, so a late call finds out that the
 * frame is gone.
 */
#include "OrvoAppLib/wx/OXMDIFrameWnd.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include <wx/display.h>
#include <wx/menu.h>
#include <wx/stdpaths.h>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoAppLib/OXAppBase.h"
#include "OrvoAppLib/OXFrameParams.h"
#include "OrvoAppLib/OXMDITabOptions.h"
#include "OrvoAppLib/OXMainFrameHandler.h"
#include "OrvoAppLib/OXToolBarModel.h"
#include "OrvoAppLib/wx/CopyDataSocket.h"
#include "OrvoAppLib/wx/OXBCGPToolBar.h"
#include "OrvoAppLib/wx/OXChildFrame.h"
#include "OrvoAppLib/wx/OXLookStyle.h"
#include "OrvoAppLib/wx/OXPopupWindow.h"
#include "OrvoAppLib/wx/OXStatusBar.h"
#include "OrvoAppLib/wx/OXTrayIcon.h"
#include "OrvoAppLib/wx/WxResources.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/core/IniFile.h"
#include "OrvoPlatform/core/Path.h"
#include "OrvoPlatform/gui/GuiThread.h"
#include "OrvoPlatform/gui/LegendImages.h"
#include "OrvoPlatform/gui/TimerDriver.h"
#include "OrvoPlatform/gui/WindowHandles.h"
#include "OrvoPlatform/gui/WindowMessage.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvComClient/metadata/ISysActInst.h"
#include "OvComClient/metadata/ISysActInstContext.h"

namespace {

// A COLORREF keeps red in its lowest byte: 0x00C8966E becomes red 110, green 150, blue 200. The
// value -1 stands for "no colour" and becomes the null colour.
wxColour FromColorRef(COLORREF colour) {
    if (colour == static_cast<COLORREF>(-1))
        return wxNullColour;
    return wxColour(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

void AppendMenuItems(wxMenu* menu, const COXMenuItem& parent);

wxMenuItem* MakeCommand(wxMenu* menu, const COXMenuItem& item) {
    // A node's radio expression marks its item as a check mark does: the nodes are no wx group.
    wxItemKind kind = item.bRadioGroup ? wxITEM_RADIO : item.bCheckable ? wxITEM_CHECK : wxITEM_NORMAL;
    auto* entry =
        new wxMenuItem(menu, static_cast<int>(item.nCmdID), ToWx(item.strText), ToWx(item.strTip), kind);
    // Pictures go on plain items; check and radio items show their mark instead.
    if (item.nLegendID > 0 && kind == wxITEM_NORMAL) {
        wxBitmap image = COXLegendImages::GetIcon(item.nLegendID, 16, 16).IsOk()
                             ? wxBitmap(COXLegendImages::GetIcon(item.nLegendID, 16, 16))
                             : wxNullBitmap;
        if (image.IsOk())
            entry->SetBitmap(image);
    }
    return entry;
}

void AppendMenuItems(wxMenu* menu, const COXMenuItem& parent) {
    for (int i = 0; i < parent.children.GetSize(); ++i) {
        const COXMenuItem& item = parent.children[i];
        // Kind 1 is a separator and kind 2 a submenu, filled by recursion; anything else is taken
        // as a command.
        switch (item.nKind) {
            case 1:
                menu->AppendSeparator();
                break;
            case 2: {
                auto* sub = new wxMenu;
                AppendMenuItems(sub, item);
                menu->AppendSubMenu(sub, ToWx(item.strText), ToWx(item.strTip));
                break;
            }
            default:
                // An item without a positive id is dropped. TrackMenu returns 0 for "nothing
                // chosen", so a command with id 0 could not be told apart from a cancelled menu.
                if (item.nCmdID > 0)
                    menu->Append(MakeCommand(menu, item));
                break;
        }
    }
}

// Sends the message to root and to every window below it, depth first, until done() holds.
void SendToWindowsUntil(wxWindow* root, UINT message, WPARAM wParam, LPARAM lParam,
                        const std::function<bool()>& done) {
    // Tested before each window, so once a window has satisfied done() the rest of the recursion
    // unwinds without sending anything more.
    if (done())
        return;
    SendMessage(GetWindowHandle(root), message, wParam, lParam);
    for (wxWindow* child : root->GetChildren())
        SendToWindowsUntil(child, message, wParam, lParam, done);
}

}  // namespace

COXMDIFrameWnd::COXMDIFrameWnd(COXAppBase* app)
    : m_handler(std::make_unique<COXMainFrameHandler>(app, this)), m_alive(std::make_shared<bool>(true)) {
    if (app)
        app->AttachMainFrame(m_handler.get());
}

COXMDIFrameWnd::~COXMDIFrameWnd() {
    *m_alive = false;
    // Child frames go first, while the tab book they unhook from is still there.
    if (wxAuiMDIClientWindow* book = GetClientWindow()) {
        // The last page is deleted each time and the count read again, since deleting a child
        // changes the book. The counter left limits the passes to the number of pages at the
        // start, so the loop ends even if a page stays in the book.
        for (size_t left = book->GetPageCount(); left > 0 && book->GetPageCount() > 0; --left)
            delete book->GetPage(book->GetPageCount() - 1);
    }
    // The socket, the timers and the tray icon hold the handler's raw pointer or its scheduler, so
    // they must be gone before m_handler is reset below.
    if (m_copyData)
        m_copyData->Stop();
    m_timers.reset();
    m_tray.reset();
    // The managed window is set only once CreateFrame has created the frame. wxAUI needs UnInit
    // before that window is destroyed, because the manager hooks into its event handling.
    if (m_dock.GetManagedWindow())
        m_dock.UnInit();
    // The waker and the view are cut off first, so that nothing the handler does while it is torn
    // down reaches a frame that is half destroyed.
    m_handler->SetPostWaker(nullptr);
    m_handler->SetView(nullptr);
    m_handler.reset();  // detaches from the application
}

// Returns 1 on success and 0 when the window, the menu bar or the tool bars fail. Status bar, tray
// icon and socket are optional: without them the start goes on. After a 0 the parts built so far
// stay in place, and the destructor copes with those that are missing.
int COXMDIFrameWnd::CreateFrame(UINT resourceId) {
    (void)resourceId;
    bool maximised = false;
    const wxRect placement = InitialPlacement(maximised);
    if (!wxAuiMDIParentFrame::Create(nullptr, wxID_ANY, "OrvoSpider", placement.GetPosition(),
                                     placement.GetSize(), wxDEFAULT_FRAME_STYLE | wxFRAME_NO_WINDOW_MENU))
        return 0;
    if (maximised)
        Maximize();
    // Stored with release order, so a thread that loads the handle with acquire order also sees
    // the writes made before this point.
    m_handle.store(GetSafeHwnd(), std::memory_order_release);
    m_dock.SetManagedWindow(this);
    // The tab book is the centre pane: it takes the space that the docked bars leave free.
    m_dock.AddPane(GetClientWindow(), wxAuiPaneInfo().Name("tabs").CenterPane().PaneBorder(false));
    Bind(wxEVT_CLOSE_WINDOW, &COXMDIFrameWnd::OnClose, this);
    Bind(wxEVT_MENU, &COXMDIFrameWnd::OnMenu, this);
    Bind(wxEVT_UPDATE_UI, &COXMDIFrameWnd::OnUpdateUI, this);
    Bind(wxEVT_OX_WINDOW_MESSAGE, &COXMDIFrameWnd::OnWindowMessage, this);
    GetNotebook()->Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, &COXMDIFrameWnd::OnPageChanged, this);
    // A veto keeps the tab of a child marked as no-close; Skip lets the book close the tab as
    // usual.
    GetNotebook()->Bind(wxEVT_AUINOTEBOOK_PAGE_CLOSE, [this](wxAuiNotebookEvent& event) {
        auto* child = dynamic_cast<COXChildFrame*>(GetNotebook()->GetPage(event.GetSelection()));
        if (child && child->IsNoClose())
            event.Veto();
        else
            event.Skip();
    });

    wxIcon icon = LoadAppIcon(128);
    if (icon.IsOk())
        SetIcon(icon);

    // The handler's waker and timers: posted messages and window timers run on this thread.
    std::weak_ptr<bool> alive = m_alive;
    COXMainFrameHandler* handler = m_handler.get();
    // The waker only queues the dispatch for the GUI thread. The flag is tested when the queued
    // call runs, not when it is queued, because the frame may be destroyed in between; the raw
    // handler pointer is used only after that test.
    m_handler->SetPostWaker([alive, handler] {
        PostToGuiThread([alive, handler] {
            auto live = alive.lock();
            if (live && *live)
                handler->DispatchFrameMessages();
        });
    });
    m_timers = std::make_unique<COXTimerDriver>(m_handler->GetTimerScheduler());

    UpdateMDITabs();
    SetTitle(ToWx(m_handler->BuildFrameTitle()));
    if (!CreateMenuBar())
        return 0;
    if (!m_handler->CreateToolBar())
        return 0;
    if (!CreateFrameStatusBar())
        return 0;
    CreateTray();
    CreateNotifyBar();
    StartCopyDataSocket();
    // Comes after the bars are made, because it colours the status bar and the tool bars that
    // exist at this moment.
    ApplyLook(COXLookStyle::GetCurrentStyle());
    m_dock.Update();
    // Posted as the last step of the build, so that whoever handles the message finds the menu,
    // bars and tabs in place.
    m_handler->PostFrameMessage(COXMainFrameHandler::kStartupMessage, 0, 0);
    // Runs after the start-up message: posted calls keep their order.
    PostToGuiThread([alive, this] {
        auto live = alive.lock();
        if (live && *live)
            AfterStartupMessage();
    });
    return 1;
}

void COXMDIFrameWnd::AfterStartupMessage() {
    m_startupDone = true;
    const char* benchmark = std::getenv("ORVO_BENCH_EXIT_ON_FIRST_PAINT");
    if (!benchmark || std::string(benchmark) != "1")
        return;
    // bench_startup: the frame is painted at once after the start-up message, reported, and closed.
    if (m_firstPaintReported)
        return;
    m_firstPaintReported = true;
    // Refresh only marks the window as dirty; Update paints it at once, so the line below is
    // printed after the paint. The flush matters when stdout is a pipe, where the text would
    // otherwise wait in the buffer.
    Refresh();
    Update();
    std::printf("first-paint\n");
    std::fflush(stdout);
    // Closing is put off until this call has returned, so the frame is not closed from inside its
    // own method.
    CallAfter([this] { CloseFrame(); });
}

int COXMDIFrameWnd::CreateMenuBar() {
    COXMenuItem root;
    int built = m_handler->BuildMainMenu(root);
    if (built == 0)
        return 0;
    auto* bar = new wxMenuBar;
    for (int i = 0; i < root.children.GetSize(); ++i) {
        const COXMenuItem& item = root.children[i];
        // A wx menu bar holds menus only, so just the submenus of the root are taken over. A
        // command at this level is logged and dropped, a separator is dropped silently.
        if (item.nKind == 2) {
            auto* menu = new wxMenu;
            AppendMenuItems(menu, item);
            bar->Append(menu, ToWx(item.strText));
        } else if (item.nKind == 0) {
            g_AppLogger.LogWarn(L"Main menu command \"%s\" at the top level is left out",
                                item.strText.GetString());
        }
    }
    SetMenuBar(bar);
    return 1;
}

int COXMDIFrameWnd::CreateFrameStatusBar() {
    m_statusBar = new COXStatusBar(this);
    SetStatusBar(m_statusBar);
    // A failed Init is no reason to stop the start: the bar stays as a hidden window, HasStatusBar
    // answers 0, and the pane methods still have an object to work on.
    if (!m_statusBar->Init(*m_handler))
        m_statusBar->Hide();
    return 1;
}

void COXMDIFrameWnd::CreateTray() {
    COXMainFrameHandler* handler = m_handler.get();
    m_tray = std::make_unique<COXTrayIcon>([handler](UINT mouse) { handler->HandleTrayNotify(mouse); });
    // m_tray stays set only when the icon is really installed. OnClose relies on this to decide
    // whether the frame may be hidden.
    if (!m_tray->Install(LoadAppIcon(128), FromWx(GetTitle())))
        m_tray.reset();
}

void COXMDIFrameWnd::CreateNotifyBar() {
    m_popups.LoadNotifyImage();
}

void COXMDIFrameWnd::StartCopyDataSocket() {
    IOXWinApp* app = GetAppInterface();
    if (!app)
        return;
    CString error;
    CString path = COXCopyDataSocket::SocketPath(app->GetAppFileName(), app->GetAppFilePath(), &error);
    // An empty path means that no socket can be had; the reason is logged and the program runs on
    // without one.
    if (path.IsEmpty()) {
        g_AppLogger.LogError(L"No copy-data socket: %s", error.GetString());
        return;
    }
    m_copyData = std::make_unique<COXCopyDataSocket>();
    std::weak_ptr<bool> alive = m_alive;
    COXMainFrameHandler* handler = m_handler.get();
    // Uses the same liveness test as the waker. When Start fails the object is dropped, so a set
    // m_copyData means a started socket.
    if (!m_copyData->Start(path, [alive, handler](const CStringA& document) {
            auto live = alive.lock();
            if (live && *live)
                handler->HandleCopyData(document);
        }))
        m_copyData.reset();
}

void COXMDIFrameWnd::UpdateMDITabs() {
    IOXWinApp* app = GetAppInterface();
    COXObject* sys = app ? app->GetAppSysParams() : nullptr;
    // Without system parameters the options keep their defaults, and the book still gets a
    // complete style.
    COXMDITabOptions options;
    if (sys)
        options.LoadFromAppConfig(*sys);
    wxAuiNotebook* book = GetNotebook();
    if (!book)
        return;
    // SetWindowStyleFlag replaces the whole style, so it is put together from nothing each time; a
    // flag left out here is switched off. That makes the method fit for repeated calls after the
    // options change.
    long style = wxAUI_NB_SCROLL_BUTTONS | wxAUI_NB_WINDOWLIST_BUTTON;
    style |= options.m_bTabsOnTop ? wxAUI_NB_TOP : wxAUI_NB_BOTTOM;
    if (options.m_bMaximizeMDIChild)
        style |= wxAUI_NB_CLOSE_ON_ACTIVE_TAB;
    if (options.m_bDragMDITabs)
        style |= wxAUI_NB_TAB_MOVE;
    book->SetWindowStyleFlag(style);
    book->Refresh();
}

LRESULT COXMDIFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The command id is in the low 16 bits: a wParam of 0x00018003 routes command 0x8003. The
    // answer is 0 whether or not the command was handled.
    if (message == kCommandMessage) {
        m_handler->RouteCommand(static_cast<UINT>(wParam & 0xFFFF));
        return 0;
    }
    if (message >= kFirstPrivateMessage && message <= kLastPrivateMessage)
        return m_handler->HandleFrameMessage(message, wParam, lParam);
    if (message == COXMainFrameHandler::kShowAndClickMessage)
        return m_handler->HandleFrameMessage(message, wParam, lParam);
    // Messages outside the ranges above are not passed on and answer 0.
    return 0;
}

void COXMDIFrameWnd::OnWindowMessage(COXWindowMessageEvent& event) {
    event.SetResult(WindowProc(event.GetMessage(), event.GetWParam(), event.GetLParam()));
}

void COXMDIFrameWnd::OnClose(wxCloseEvent& event) {
    // A close that can be vetoed, such as a click on the close button, does not end the program
    // directly: it hides the frame or starts the quit. The frame is destroyed only when CloseFrame
    // has set m_closing or when the close cannot be vetoed.
    if (event.CanVeto() && !m_closing) {
        event.Veto();
        if (m_tray) {
            Hide();
            return;
        }
        // Without a tray icon a hidden window could not be brought back, and a new start is refused
        // while this one runs: closing exits as 文件 → 退出 does, asking first when that asks.
        CallAfter([this] { m_handler->QuitMainApp(L""); });
        return;
    }
    // Has to come before Destroy, while size and state can still be read from the window.
    SavePlacement();
    Destroy();
}

// For a path /opt/app and a file name Main this gives /opt/app/config/Main_window.ini. Without an
// application the result is empty, which callers take as "nothing stored".
CString COXMDIFrameWnd::PlacementFile() {
    IOXWinApp* app = GetAppInterface();
    if (!app)
        return CString();
    return app->GetAppFilePath() + L"/config/" + app->GetAppFileName() + L"_window.ini";
}

// The size the user left the window at, kept on the screen; else most of the screen.
wxRect COXMDIFrameWnd::InitialPlacement(bool& maximised) {
    // Takes the screen under the mouse pointer, or the first one when the pointer is on none.
    const int index = wxDisplay::GetFromPoint(wxGetMousePosition());
    const wxRect screen = wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetClientArea();
    const CString file = PlacementFile();
    auto read = [&file](const wchar_t* key) {
        wchar_t text[32] = {};
        // A missing file or key reads as "0", so a first start comes out as not maximised with
        // size 0 x 0 and falls through to the default size below.
        GetPrivateProfileString(L"MainFrame", key, L"0", text, 32, file.GetString());
        return COXStringHelper::ParseINT(text);
    };
    maximised = !file.IsEmpty() && read(L"Maximized") != 0;
    wxSize size(file.IsEmpty() ? 0 : read(L"Width"), file.IsEmpty() ? 0 : read(L"Height"));
    const wxSize least = FromDIP(wxSize(640, 480));
    // One side below the minimum discards both. On a client area of 1920 x 1080 the default is
    // 1728 x 972, and centring puts it at offset (96, 54).
    if (size.x < least.x || size.y < least.y)
        size = wxSize(screen.width * 9 / 10, screen.height * 9 / 10);
    // A size saved on a larger screen is cut down to this one. The position is not stored; the
    // window is centred at every start.
    size.DecTo(screen.GetSize());
    return wxRect(screen.x + (screen.width - size.x) / 2, screen.y + (screen.height - size.y) / 2, size.x,
                  size.y);
}

void COXMDIFrameWnd::SavePlacement() {
    const CString file = PlacementFile();
    if (file.IsEmpty())
        return;
    const bool maximised = IsMaximized();
    WritePrivateProfileString(L"MainFrame", L"Maximized", maximised ? L"1" : L"0", file.GetString());
    // The size of a maximised or minimised window is not one the user chose, so the last normal
    // width and height stay in the file.
    if (maximised || IsIconized())
        return;
    const wxSize size = GetSize();
    WritePrivateProfileString(L"MainFrame", L"Width", COXStringHelper::toString(size.x).GetString(),
                              file.GetString());
    WritePrivateProfileString(L"MainFrame", L"Height", COXStringHelper::toString(size.y).GetString(),
                              file.GetString());
}

void COXMDIFrameWnd::OnMenu(wxCommandEvent& event) {
    // An unrouted command is skipped, so that wx goes on looking for another handler.
    if (!m_handler->RouteCommand(static_cast<UINT>(event.GetId())))
        event.Skip();
}

void COXMDIFrameWnd::OnUpdateUI(wxUpdateUIEvent& event) {
    // -1 means "no statement" and leaves that property of the item alone. A check state wins over
    // a radio state: check -1 with radio 1 sets the mark, check 0 with radio 1 clears it.
    int enable = -1, check = -1, radio = -1;
    if (!m_handler->GetCommandUI(static_cast<UINT>(event.GetId()), enable, check, radio)) {
        event.Skip();
        return;
    }
    if (enable >= 0)
        event.Enable(enable != 0);
    if (check >= 0 && event.IsCheckable())
        event.Check(check != 0);
    else if (radio >= 0 && event.IsCheckable())
        event.Check(radio != 0);
}

void COXMDIFrameWnd::OnPageChanged(wxAuiNotebookEvent& event) {
    // Skipped first, so the book's own handling of the event still runs on each of the early
    // returns below.
    event.Skip();
    wxAuiNotebook* book = GetNotebook();
    int index = event.GetSelection();
    if (!book || index < 0 || static_cast<size_t>(index) >= book->GetPageCount())
        return;
    auto* child = dynamic_cast<COXChildFrame*>(book->GetPage(index));
    if (!child || !child->GetView())
        return;
    // Sent at every change to a tab with a view, not just the first.
    child->GetView()->SendRelayInitInst();
    if (child->GetActInsId() > 0)
        m_handler->ShowOrHideCellControlBar(child->GetActInsId());
}

void COXMDIFrameWnd::DoGiveHelp(const wxString& text, bool show) {
    // The bar draws its own panes, so the frame's status text would never be seen.
    if (!m_statusBar)
        return;
    if (show)
        m_statusBar->ShowMenuHelp(FromWx(text));
    else
        m_statusBar->HideMenuHelp();
}

int COXMDIFrameWnd::HasStatusBar() {
    return m_statusBar && m_statusBar->IsShown() ? 1 : 0;
}

int COXMDIFrameWnd::GetPanePosition(int indicatorId) {
    return m_statusBar ? m_handler->FindPanePosition(indicatorId) : -1;
}

void COXMDIFrameWnd::SetPaneText(int position, const wchar_t* text) {
    if (m_statusBar)
        m_statusBar->SetPaneText(position, CString(text ? text : L""));
}

void COXMDIFrameWnd::SetPaneColors(int position, COLORREF text, COLORREF background) {
    // A colour of -1 arrives at the bar as the null colour.
    if (m_statusBar)
        m_statusBar->SetPaneColours(position, FromColorRef(text), FromColorRef(background));
}

void COXMDIFrameWnd::SetPaneLegend(int position, int legendId) {
    if (m_statusBar)
        m_statusBar->SetPaneLegend(position, legendId);
}

void COXMDIFrameWnd::SetPaneTip(int position, const wchar_t* tip) {
    if (m_statusBar)
        m_statusBar->SetPaneTip(position, CString(tip ? tip : L""));
}

// Only the first bar colour is used; the display text flag, the end colour and the text colour are
// accepted and ignored.
void COXMDIFrameWnd::StartPaneProgress(int position, int rangeMax, int displayText, COLORREF bar,
                                       COLORREF barEnd, COLORREF text) {
    (void)displayText, (void)barEnd, (void)text;
    if (m_statusBar)
        m_statusBar->StartProgress(position, rangeMax, FromColorRef(bar));
}

void COXMDIFrameWnd::SetPaneProgress(int position, int value) {
    if (m_statusBar)
        m_statusBar->SetProgress(position, value);
}

void COXMDIFrameWnd::EndPaneProgress(int position) {
    if (m_statusBar)
        m_statusBar->EndProgress(position);
}

void COXMDIFrameWnd::ShowPopupMessage(const _tagPopupMessageParam& message) {
    m_popups.Show(this, message)->SetIcon(LoadAppIcon(128));
}

void COXMDIFrameWnd::ShowFrame(int how) {
    switch (how) {
        case kHide:
            Hide();
            break;
        case kToggle:
            if (IsShown()) {
                Hide();
            } else {
                Show();
                Raise();
            }
            break;
        case kMaximizeToFront:
            Show();
            Maximize();
            Raise();
            break;
        default:
            Show();
            Raise();
            break;
    }
}

// Returns the state after the change, 1 shown or 0 hidden, and -1 when there is no bar. The size
// event makes the frame lay itself out again, so the space is given up or taken back.
int COXMDIFrameWnd::ToggleStatusBar() {
    if (!m_statusBar)
        return -1;
    m_statusBar->Show(!m_statusBar->IsShown());
    SendSizeEvent();
    return m_statusBar->IsShown() ? 1 : 0;
}

COXBCGPToolBar* COXMDIFrameWnd::GetToolBarWindow(int toolBarId) {
    auto it = m_toolBars.find(toolBarId);
    return it == m_toolBars.end() ? nullptr : it->second;
}

int COXMDIFrameWnd::ToggleControlBar(int toolBarId) {
    COXBCGPToolBar* bar = GetToolBarWindow(toolBarId);
    if (!bar)
        return -1;
    wxAuiPaneInfo& pane = m_dock.GetPane(bar);
    pane.Show(!pane.IsShown());
    m_dock.Update();
    // The handler is told of the new state here, so its record follows the window. ShowControlBar
    // does not report back, so a caller has to keep that record itself.
    m_handler->SetToolBarVisible(toolBarId, pane.IsShown() ? 1 : 0);
    return pane.IsShown() ? 1 : 0;
}

void COXMDIFrameWnd::ShowControlBar(int toolBarId, int show) {
    COXBCGPToolBar* bar = GetToolBarWindow(toolBarId);
    if (!bar)
        return;
    m_dock.GetPane(bar).Show(show != 0);
    m_dock.Update();
}

int COXMDIFrameWnd::CreateToolBarWindow(COXToolBarModel& model, int visible) {
    int toolBarId = model.GetToolBarID();
    // A second call for the same id makes no new window; it only shows or hides the existing one.
    if (GetToolBarWindow(toolBarId)) {
        ShowControlBar(toolBarId, visible);
        return 1;
    }
    auto* bar = new COXBCGPToolBar(this, model, GetWindowHandle());
    bar->ApplyLook(COXLookStyle::GetCurrentStyle());
    // The map holds plain pointers: the bar is a child window of the frame, which destroys it.
    m_toolBars[toolBarId] = bar;
    // The bar is already in the map, so size minus one gives each new bar a row of its own: the
    // first gets row 0, the third row 2.
    m_dock.AddPane(bar, wxAuiPaneInfo()
                            .Name(wxString::Format("toolbar%d", toolBarId))
                            .Caption(bar->GetTitle())
                            .ToolbarPane()
                            .Top()
                            .Row(static_cast<int>(m_toolBars.size()) - 1)
                            .Show(visible != 0));
    m_dock.Update();
    return 1;
}

void COXMDIFrameWnd::CloseAllChildFrames() {
    wxAuiNotebook* book = GetNotebook();
    if (!book)
        return;
    // Runs from the last page to the first, so a page that goes away does not shift the indices
    // still to come. The forced close cannot be vetoed.
    for (int i = static_cast<int>(book->GetPageCount()) - 1; i >= 0; --i) {
        wxWindow* page = book->GetPage(i);
        if (auto* child = dynamic_cast<wxAuiMDIChildFrame*>(page))
            child->Close(true);
    }
}

void COXMDIFrameWnd::ActivateTab(int index) {
    wxAuiNotebook* book = GetNotebook();
    if (book && index >= 0 && static_cast<size_t>(index) < book->GetPageCount())
        book->SetSelection(index);
}

int COXMDIFrameWnd::GetTabCount() {
    wxAuiNotebook* book = GetNotebook();
    return book ? static_cast<int>(book->GetPageCount()) : 0;
}

void COXMDIFrameWnd::AfterLookChanged() {
    m_dock.Update();
    Refresh();
}

void COXMDIFrameWnd::ApplyLook(int style) {
    COXLookStyle::Apply(style, &m_dock, this);
    // GetColours falls back to style 0 in the same way as Apply, so an unknown style gives the bar
    // and the frame matching colours.
    if (m_statusBar)
        m_statusBar->SetBackgroundColour(COXLookStyle::GetColours(style).background);
    for (auto& [id, bar] : m_toolBars)
        bar->ApplyLook(style);
    m_dock.Update();
    Refresh();
}

void COXMDIFrameWnd::CloseFrame() {
    // Must be set before Close: it keeps OnClose out of the branch that hides the frame.
    m_closing = true;
    Close(true);
}

LONG_PTR COXMDIFrameWnd::ForwardToActiveChild(UINT message, WPARAM wParam, LPARAM lParam) {
    auto* child = dynamic_cast<COXChildFrame*>(GetActiveChild());
    if (!child || !child->GetView())
        return 0;
    return child->GetView()->WindowProc(message, wParam, lParam);
}

// The active child gets the message first and without asking done(); after it come the other tabs,
// the docked panes and the other visible top-level windows, until done() holds. The result is that
// of the last tab view called, since answers from panes and top-level windows are not collected. A
// caller that needs to know whether someone took the message must rely on done().
LONG_PTR COXMDIFrameWnd::ForwardToChildrenUntil(UINT message, WPARAM wParam, LPARAM lParam,
                                                const std::function<bool()>& done) {
    LONG_PTR result = ForwardToActiveChild(message, wParam, lParam);
    wxWindow* active = GetActiveChild();
    wxAuiNotebook* book = GetNotebook();
    for (size_t i = 0; book && i < book->GetPageCount() && !done(); ++i) {
        auto* child = dynamic_cast<COXChildFrame*>(book->GetPage(i));
        if (child && child != active && child->GetView())
            result = child->GetView()->WindowProc(message, wParam, lParam);
    }
    // A docked bar (the navigation tree) deals messages too.
    wxAuiPaneInfoArray& panes = m_dock.GetAllPanes();
    for (size_t i = 0; i < panes.GetCount() && !done(); ++i)
        if (panes[i].window && panes[i].window != book)
            SendToWindowsUntil(panes[i].window, message, wParam, lParam, done);
    // An act's window may stand on its own too, as a modeless grid dialog does.
    for (wxWindow* top : wxTopLevelWindows)
        if (top != this && top->IsShown() && !done())
            SendToWindowsUntil(top, message, wParam, lParam, done);
    return result;
}

COXChildFrame* COXMDIFrameWnd::FindChildOfActInst(int actInsId) {
    return COXChildFrame::FindOfActInst(this, actInsId);
}

CPoint COXMDIFrameWnd::GetCursorPosition() {
    wxPoint point = wxGetMousePosition();
    return CPoint(point.x, point.y);
}

CFrameWnd* COXMDIFrameWnd::FindCellWindow(int actInsId) {
    COXChildFrame* child = FindChildOfActInst(actInsId);
    return child && child->GetView() ? child->GetView()->GetCellWindow() : nullptr;
}

CFrameWnd* COXMDIFrameWnd::CreateFrameDirect(HINSTANCE module, UINT resourceId, CRuntimeClass* frameClass,
                                             const wchar_t* contextXml) {
    (void)module;
    // The mutex is recursive, so a cell that opens another frame while it is being created does
    // not block its own thread.
    std::lock_guard<std::recursive_mutex> hold(m_frameMutex);
    // The act instance in the context identifies the tab; without one nothing is created and the
    // result is null.
    FrameParams context(GetAppInterface(), contextXml);
    ISysActInst* actInst = context.ActInst();
    if (!actInst)
        return nullptr;
    int actInsId = actInst->GetActInsID();
    // An open tab of the act instance is activated; its window is the answer.
    if (COXChildFrame* existing = FindChildOfActInst(actInsId)) {
        wxAuiNotebook* book = GetNotebook();
        int index = book->GetPageIndex(existing);
        if (index >= 0)
            book->SetSelection(index);
        return existing->GetView() ? existing->GetView()->GetCellWindow() : nullptr;
    }
    if (!frameClass)
        return nullptr;
    CObject* object = nullptr;
    try {
        object = frameClass->CreateObject();
    } catch (...) {
        // An exception from the class counts as "no object", and the cast below then yields null.
        // An object of another type is deleted there, so nothing is left behind.
        object = nullptr;
    }
    auto* cell = dynamic_cast<CFrameWnd*>(object);
    if (!cell) {
        delete object;
        return nullptr;
    }
    auto* child = new COXChildFrame(this, ActInstCaption(actInst), actInsId);
    child->SetNoClose(context.Int(L"PAM_NOCLOSE") > 0);
    COXChildView* view = child->GetView();
    // Both failures are undone here, before the view is given the cell: the cell is deleted and
    // the new tab destroyed, so no empty tab remains.
    if (!cell->CreateInPlace(view, resourceId, contextXml) || !cell->GetWxWindow()) {
        delete cell;
        child->Destroy();
        return nullptr;
    }
    // Set before the initialisation, so that FindCellWindow already finds the cell while its init
    // message runs.
    view->SetCellWindow(cell);
    child->Layout();
    // With the delay parameter above 0 the view receives the context and the act instance, and no
    // init message is sent here. Otherwise the message goes out as a direct call, so the pointer
    // to the context text only has to last until it returns.
    if (context.Int(L"PAM_SYSAPPCELL_INIT_DElAYLOAD") > 0)
        view->DelayInit(contextXml ? contextXml : L"", actInst);
    else
        cell->WindowProc(CFrameWnd::kInitFromContextMessage, 0,
                         reinterpret_cast<LPARAM>(contextXml ? contextXml : L""));
    child->SetFocus();
    return cell;
}

CWnd* COXMDIFrameWnd::CreateFrameDockBar(HINSTANCE module, CRuntimeClass* barClass, const wchar_t* caption,
                                         DWORD dockStyle, CRect* rect, const wchar_t* text) {
    (void)module, (void)text;
    if (!barClass)
        return nullptr;
    CObject* object = nullptr;
    try {
        object = barClass->CreateObject();
    } catch (...) {
        object = nullptr;
    }
    auto* bar = dynamic_cast<CFrameWnd*>(object);
    if (!bar) {
        delete object;
        return nullptr;
    }
    wxSize size = rect ? wxSize(rect->Width(), rect->Height()) : wxSize(250, 400);
    // Left bars after the first become tabs of one notebook.
    constexpr DWORD kDockLeft = 0x1000;
    bool left = (dockStyle & kDockLeft) != 0;
    wxWindow* parent = this;
    // With left bars A, B and C, A is docked as its own pane, B causes the notebook to be made
    // with A as its first page, and C is added as a further page.
    if (left && m_firstLeftBar) {
        if (!m_leftBook) {
            // The caption is copied before DetachPane, which removes the pane that holds it.
            // Detaching also has to precede Reparent, or the manager would go on laying out a
            // window that now belongs to the notebook.
            wxString firstCaption = m_dock.GetPane(m_firstLeftBar).caption;
            m_dock.DetachPane(m_firstLeftBar);
            m_leftBook = new wxAuiNotebook(this, wxID_ANY, wxDefaultPosition, size, wxAUI_NB_BOTTOM);
            m_firstLeftBar->Reparent(m_leftBook);
            m_leftBook->AddPage(m_firstLeftBar, firstCaption);
            m_dock.AddPane(m_leftBook,
                           wxAuiPaneInfo().Name("leftbars").Caption(firstCaption).Left().BestSize(size));
        }
        parent = m_leftBook;
    }
    if (!bar->CreateInPlace(parent, 0, L"") || !bar->GetWxWindow()) {
        delete bar;
        return nullptr;
    }
    wxString title = ToWx(CString(caption ? caption : L""));
    if (parent == m_leftBook) {
        m_leftBook->AddPage(bar->GetWxWindow(), title);
    } else {
        wxAuiPaneInfo pane = wxAuiPaneInfo().Caption(title).BestSize(size);
        if (left) {
            pane.Left();
            m_firstLeftBar = bar->GetWxWindow();
        } else {
            // Every dock style without the left bit ends up at the bottom.
            pane.Bottom();
        }
        m_dock.AddPane(bar->GetWxWindow(), pane);
    }
    m_dock.Update();
    return bar;
}

// Shows the menu and waits for the choice, returning the command id, or 0 when the user cancels or
// there is nothing to show.
UINT COXMDIFrameWnd::TrackMenu(wxWindow* owner, const COXMenuItem& menu, wxPoint screenPoint) {
    if (!owner || menu.children.GetSize() == 0)
        return 0;
    wxMenu popup;
    AppendMenuItems(&popup, menu);
    // The model may have had children that were all left out, such as commands without an id; an
    // empty popup is not opened.
    if (popup.GetMenuItemCount() == 0)
        return 0;
    int chosen = owner->GetPopupMenuSelectionFromUser(popup, owner->ScreenToClient(screenPoint));
    return chosen == wxID_NONE ? 0 : static_cast<UINT>(chosen);
}
