/*
 * Shows popup messages and remembers where the last closed one stood. COXPopupHost::Show picks the
 * plain window or the notify bar, and passes in the remembered position, the icon and a callback.
 * The window builds itself from the message, and both the user's close and the timer end in
 * OnClose, which reports the position to the host before the window is destroyed. LoadNotifyImage
 * has to succeed before Show can choose the notify bar. A click on the link goes to the
 * application interface and leaves the popup open.
 */
#include "OrvoAppLib/wx/OXPopupWindow.h"

#include <wx/dcbuffer.h>
#include <wx/display.h>
#include <wx/filefn.h>
#include <wx/hyperlink.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoPlatform/core/Path.h"
#include "OrvoPlatform/gui/LegendImages.h"
#include "OrvoPlatform/gui/WxText.h"

COXPopupWindow::COXPopupWindow(wxWindow* owner, const _tagPopupMessageParam& message, wxPoint lastPosition,
                               const wxBitmap& icon, std::function<void(wxPoint)> onClosed,
                               const wxBitmap& background)
    : wxFrame(owner, wxID_ANY, "Message", wxDefaultPosition, wxDefaultSize,
              wxCAPTION | wxCLOSE_BOX | wxFRAME_NO_TASKBAR | wxSTAY_ON_TOP | wxFRAME_TOOL_WINDOW |
                  wxFRAME_FLOAT_ON_PARENT),
      m_onClosed(std::move(onClosed)),
      m_background(background) {
    wxPanel* panel = new wxPanel(this);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    if (icon.IsOk())
        row->Add(new wxStaticBitmap(panel, wxID_ANY, icon), 0, wxALL, 8);
    auto* column = new wxBoxSizer(wxVERTICAL);
    m_text = new wxStaticText(panel, wxID_ANY, wxEmptyString);
    m_text->SetLabelText(ToWx(message.strMessageText));  // as text: no mnemonics, no format
    // Wrap works on the label already set, so it has to follow SetLabelText.
    m_text->Wrap(FromDIP(260));
    column->Add(m_text, 1, wxEXPAND | wxALL, 8);
    if (!message.strMessageURL.IsEmpty()) {
        auto* link = new wxHyperlinkCtrl(panel, wxID_ANY, ToWx(message.strMessageURL), "orvo:link");
        link->Bind(wxEVT_HYPERLINK, [this](wxHyperlinkEvent&) { ClickLink(); });
        column->Add(link, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
    }
    row->Add(column, 1, wxEXPAND);
    panel->SetSizer(row);
    // With an image the client area takes the image's pixel size, whatever the length of the text.
    // The paint background style is what the buffered DC in OnPaintBackground requires.
    if (m_background.IsOk()) {
        panel->SetBackgroundStyle(wxBG_STYLE_PAINT);
        panel->Bind(wxEVT_PAINT, &COXPopupWindow::OnPaintBackground, this);
        SetClientSize(m_background.GetWidth(), m_background.GetHeight());
    } else {
        auto* outer = new wxBoxSizer(wxVERTICAL);
        outer->Add(panel, 1, wxEXPAND);
        SetSizerAndFit(outer);
        // Keeps the window at 300 by 120 DIP or more: at 100% scaling a fitted 200 by 150 becomes
        // 300 by 150.
        SetSize(wxSize(std::max(GetSize().GetWidth(), FromDIP(300)),
                       std::max(GetSize().GetHeight(), FromDIP(120))));
    }
    // Runs after sizing because the corner position depends on the final size. In a client area of
    // 1920 by 1040 at 0, 0 a window of 300 by 120 moves to 1619, 919.
    if (lastPosition.x == -1 && lastPosition.y == -1) {
        wxRect area = wxDisplay(owner ? owner : static_cast<wxWindow*>(this)).GetClientArea();
        Move(area.GetRight() - GetSize().GetWidth(), area.GetBottom() - GetSize().GetHeight());
    } else {
        Move(lastPosition);
    }
    // Only 1 to 254 make the window translucent; 0 and 255 leave it opaque.
    if (message.nTransparency > 0 && message.nTransparency < 255 && CanSetTransparent())
        SetTransparent(static_cast<wxByte>(message.nTransparency));
    Bind(wxEVT_CLOSE_WINDOW, &COXPopupWindow::OnClose, this);
    // Goes through OnClose like a close by the user, so the position is reported here too.
    m_closeTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Close(true); });
    if (message.nAutoClose && message.nAutoCloseSecond > 0)
        m_closeTimer.StartOnce(message.nAutoCloseSecond * 1000);
}

COXPopupWindow::~COXPopupWindow() {
    m_closeTimer.Stop();
}

wxString COXPopupWindow::GetMessageText() const {
    return m_text ? m_text->GetLabelText() : wxString();
}

// Destroy deletes a frame later, from the event loop, so another close event can still arrive;
// m_reported keeps the callback to one call.
void COXPopupWindow::OnClose(wxCloseEvent&) {
    m_closeTimer.Stop();
    if (!m_reported && m_onClosed) {
        m_reported = true;
        m_onClosed(GetPosition());
    }
    Destroy();
}

// The handler belongs to the frame but is bound to the panel, so the DC must be made for the
// event's object, not for this.
void COXPopupWindow::OnPaintBackground(wxPaintEvent& event) {
    auto* panel = static_cast<wxWindow*>(event.GetEventObject());
    wxAutoBufferedPaintDC dc(panel);
    dc.DrawBitmap(m_background, 0, 0);
}

void COXPopupWindow::ClickLink() {
    OnClickLinkButton(0);
}

int COXPopupWindow::OnClickLinkButton(unsigned int linkId) {
    (void)linkId;
    IOXWinApp* app = GetAppInterface();
    if (!app)
        return 0;
    CString ids = app->GetAppSysParam(L"ClickActInsIDs", L"");
    if (ids.IsEmpty())
        return 0;
    app->HandleActInstIDs(ids, nullptr, nullptr, nullptr);
    return 1;
}

COXPopupHost::COXPopupHost() : m_alive(std::make_shared<bool>(true)) {}

// Popups belong to their owner window, not to the host, and may close after it; the cleared flag
// stops their callbacks from touching it.
COXPopupHost::~COXPopupHost() {
    *m_alive = false;
}

void COXPopupHost::LoadNotifyImage() {
    IOXWinApp* app = GetAppInterface();
    CString image = app ? app->GetAppSysParam(L"NOTIFYBARBKGNDIMAGE", L"") : CString();
    if (image.IsEmpty() || !app)
        return;
    // An empty result means the configured path leaves the application folder. After any failure
    // m_notifyImage stays as it was, and without a valid image Show uses plain popups.
    CString path = PathJoinInside(app->GetAppFilePath(), image);
    if (path.IsEmpty()) {
        g_AppLogger.LogWarn(L"Notify bar image outside the application folder: %s", image.GetString());
        return;
    }
    wxImage loaded;
    wxLogNull quiet;  // a broken image is a warning, not a message box
    if (wxFileExists(ToWx(path)) && loaded.LoadFile(ToWx(path)))
        m_notifyImage = wxBitmap(loaded);
    else
        g_AppLogger.LogWarn(L"Notify bar image cannot be read: %s", path.GetString());
}

COXPopupWindow* COXPopupHost::Show(wxWindow* owner, const _tagPopupMessageParam& message) {
    IOXWinApp* app = GetAppInterface();
    bool useNotifyBar = app && app->GetAppSysParam(L"USENOTIFYBAR", L"1") != L"0" && m_notifyImage.IsOk();
    wxBitmap icon;
    if (message.nImageLegendID > 0) {
        wxIcon legend = COXLegendImages::GetIcon(message.nImageLegendID, 32, 32);
        if (legend.IsOk())
            icon = wxBitmap(legend);
    }
    // The callback holds a weak reference, so an open popup does not keep the flag alive; a failed
    // lock means the host is gone.
    std::weak_ptr<bool> alive = m_alive;
    auto onClosed = [this, alive](wxPoint position) {
        auto live = alive.lock();
        if (!live || !*live)
            return;
        m_lastPosition = position;
        m_lastWindow = nullptr;
    };
    COXPopupWindow* popup =
        useNotifyBar ? new COXNotifyBar(owner, message, m_lastPosition, icon, onClosed, m_notifyImage)
                     : new COXPopupWindow(owner, message, m_lastPosition, icon, onClosed);
    m_lastWindow = popup;
    popup->Show();
    return popup;
}
