/*
 * Joins a wxDialog main window to its handler, which takes the messages, commands and tray clicks
 * while this class shows, hides and destroys the window. The constructor makes the handler first,
 * then the empty window; CreateDialog must follow to add the content panel, event bindings, timers
 * and tray icon. Hiding and showing go through HideToTray and ShowFromTray, which keep
 * m_keepHidden in step with the window. Callbacks posted for later check the shared m_alive flag
 * before touching the dialog or handler.
 */
#include "OrvoAppLib/wx/OXAppDialog.h"

#include <wx/panel.h>
#include <wx/sizer.h>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoAppLib/OXAppBase.h"
#include "OrvoAppLib/OXAppDialogHandler.h"
#include "OrvoAppLib/wx/OXPopupWindow.h"
#include "OrvoAppLib/wx/OXTrayIcon.h"
#include "OrvoAppLib/wx/WxResources.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoPlatform/gui/GuiThread.h"
#include "OrvoPlatform/gui/TimerDriver.h"
#include "OrvoPlatform/gui/WxText.h"

COXAppDialog::COXAppDialog(COXAppBase* app, wxWindow* parent)
    : m_handler(std::make_unique<COXAppDialogHandler>(app, this)), m_alive(std::make_shared<bool>(true)) {
    if (app)
        app->AttachMainFrame(m_handler.get());
    wxDialog::Create(parent, wxID_ANY, "OrvoSpider", wxDefaultPosition, wxSize(640, 480),
                     wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMINIMIZE_BOX | wxMAXIMIZE_BOX);
}

// The flag goes false first, so a callback still queued returns without using the handler. Timers
// and tray go before the handler because both were built over it.
COXAppDialog::~COXAppDialog() {
    *m_alive = false;
    m_timers.reset();
    m_tray.reset();
    m_handler->SetPostWaker(nullptr);
    m_handler->SetView(nullptr);
    m_handler.reset();
}

int COXAppDialog::CreateDialog() {
    m_handle.store(GetSafeHwnd(), std::memory_order_release);
    m_content = new wxPanel(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_content, 1, wxEXPAND);
    SetSizer(sizer);
    wxIcon icon = LoadAppIcon(128);
    if (icon.IsOk())
        SetIcon(icon);
    Bind(wxEVT_CLOSE_WINDOW, &COXAppDialog::OnClose, this);
    Bind(wxEVT_ICONIZE, &COXAppDialog::OnIconize, this);
    Bind(wxEVT_SHOW, &COXAppDialog::OnShow, this);

    std::weak_ptr<bool> alive = m_alive;
    COXAppDialogHandler* handler = m_handler.get();
    // The waker captures the raw handler pointer with a weak reference to the flag; the pointer is
    // used only while the flag is still true.
    m_handler->SetPostWaker([alive, handler] {
        PostToGuiThread([alive, handler] {
            auto live = alive.lock();
            if (live && *live)
                handler->DispatchFrameMessages();
        });
    });
    m_timers = std::make_unique<COXTimerDriver>(m_handler->GetTimerScheduler());
    SetTitle(ToWx(m_handler->BuildFrameTitle()));
    m_tray = std::make_unique<COXTrayIcon>([handler](UINT mouse) { handler->HandleTrayNotify(mouse); });
    if (!m_tray->Install(icon, FromWx(GetTitle())))
        m_tray.reset();
    m_popups.LoadNotifyImage();
    m_handler->InitDialog();
    Show();
    // The one visibility toggle after opening: the dialog goes to the tray.
    PostToGuiThread([alive, this] {
        auto live = alive.lock();
        if (!live || !*live)
            return;
        ShowFrame(kToggle);
        m_opened = true;
    });
    return 1;
}

LRESULT COXAppDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Only the low 16 bits are the command id: a wParam of 0x00018003 routes 0x8003.
    if (message == kCommandMessage) {
        m_handler->RouteCommand(static_cast<UINT>(wParam & 0xFFFF));
        return 0;
    }
    return m_handler->HandleFrameMessage(message, wParam, lParam);
}

void COXAppDialog::ShowPopupMessage(const _tagPopupMessageParam& message) {
    m_popups.Show(nullptr, message);
}

void COXAppDialog::ShowFrame(int how) {
    switch (how) {
        case kHide:
            HideToTray();
            break;
        case kToggle:
            // A window that is mapped although m_keepHidden is set counts as hidden, so the toggle
            // brings it up.
            if (IsShown() && !m_keepHidden)
                HideToTray();
            else
                ShowFromTray();
            break;
        default:
            ShowFromTray();
            break;
    }
}

void COXAppDialog::HideToTray() {
    m_keepHidden = true;
    Hide();
}

void COXAppDialog::ShowFromTray() {
    // Cleared before Show, because OnShow hides again whatever appears while the flag is set.
    m_keepHidden = false;
    Show();
    Iconize(false);
    Raise();
}

void COXAppDialog::CloseFrame() {
    m_closing = true;
    Destroy();
}

CPoint COXAppDialog::GetCursorPosition() {
    wxPoint point = wxGetMousePosition();
    return CPoint(point.x, point.y);
}

void COXAppDialog::OnClose(wxCloseEvent& event) {
    // A close that can't be vetoed, or one after CloseFrame set m_closing, falls through to
    // Destroy.
    if (event.CanVeto() && !m_closing) {
        event.Veto();
        HideToTray();
        return;
    }
    Destroy();
}

void COXAppDialog::OnIconize(wxIconizeEvent& event) {
    if (event.IsIconized())
        HideToTray();
    event.Skip();
}

void COXAppDialog::OnShow(wxShowEvent& event) {
    event.Skip();
    if (!event.IsShown() || !m_keepHidden)
        return;
    std::weak_ptr<bool> alive = m_alive;
    // The hide waits until the show event is done. The flag and visibility are tested again then,
    // since ShowFromTray may have run in between.
    CallAfter([this, alive] {
        auto live = alive.lock();
        if (live && *live && m_keepHidden && IsShown())
            Hide();
    });
}
