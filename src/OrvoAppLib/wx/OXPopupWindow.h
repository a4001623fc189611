// COXPopupWindow: the popup message window: caption "Message", the text (shown as text), the link
// text, an optional legend icon, transparency and an automatic close. It opens at the frame's last
// popup position (-1, -1: the bottom right of the screen) and reports its position when it closes.
// The link runs OnClickLinkButton: the act instances of the system parameter "ClickActInsIDs".
//
// COXNotifyBar is the same window over a background image (the notify bar); without an image the
// frame uses popup windows.
//
// Thread safety: GUI thread only.
#pragma once

#include <functional>
#include <memory>

#include <wx/bitmap.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include "OrvoAppLib/IOXFrameView.h"

class wxStaticText;

class COXPopupWindow : public wxFrame {
public:
    // onClosed receives the window's last screen position. icon: the legend's 32-pixel icon or
    // null bitmap; background: the notify bar's image or null bitmap.
    COXPopupWindow(wxWindow* owner, const _tagPopupMessageParam& message, wxPoint lastPosition,
                   const wxBitmap& icon, std::function<void(wxPoint)> onClosed,
                   const wxBitmap& background = wxNullBitmap);
    ~COXPopupWindow() override;

    // Runs "ClickActInsIDs" (empty: nothing); 1 when act instances were run.
    static int OnClickLinkButton(unsigned int linkId);

    wxString GetMessageText() const;
    // The auto-close timer (not running when the popup stays open).
    wxTimer& GetCloseTimer() { return m_closeTimer; }
    // Clicks the link as the user would.
    void ClickLink();

private:
    void OnClose(wxCloseEvent& event);
    void OnPaintBackground(wxPaintEvent& event);

    std::function<void(wxPoint)> m_onClosed;
    wxTimer m_closeTimer;
    wxStaticText* m_text = nullptr;
    wxBitmap m_background;
    bool m_reported = false;
};

class COXNotifyBar : public COXPopupWindow {
public:
    using COXPopupWindow::COXPopupWindow;
};

// What a frame keeps of its popup messages: the notify bar's image, the last popup window and
// where the user left the last one (the next opens there).
class COXPopupHost {
public:
    COXPopupHost();
    ~COXPopupHost();
    COXPopupHost(const COXPopupHost&) = delete;
    COXPopupHost& operator=(const COXPopupHost&) = delete;

    // Reads "NOTIFYBARBKGNDIMAGE" from the application folder; a warning when it cannot.
    void LoadNotifyImage();
    // Opens the message as a notify bar (with an image and "USENOTIFYBAR" not "0") or a popup
    // window, owned by owner (null: none), and shows it.
    COXPopupWindow* Show(wxWindow* owner, const _tagPopupMessageParam& message);
    wxWindow* GetLastPopup() const { return m_lastWindow; }

private:
    std::shared_ptr<bool> m_alive;
    wxWindow* m_lastWindow = nullptr;
    wxPoint m_lastPosition{-1, -1};
    wxBitmap m_notifyImage;
};
