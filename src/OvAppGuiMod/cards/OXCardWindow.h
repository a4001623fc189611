// What every window that shows a card shares: ICardWindow (the window a card model drives),
// COXCardWindowModel (the model's window hooks on that window's widgets), the card's messages
// (5132 act message, 5142 dealer query, 5145/5146 values, the other private messages and commands
// relayed to the elements) and the elements' context builder.
//
// COXInPlaceCard: a card made in place inside a host window (bit 0x40 of "PAM_CREATEFLAG"): a
// panel without a frame at the host's client area, elements unshifted; the host's destruction
// deletes it. A card list's "CallDialogOnOK" or "CallDialogOnCancel" records the end code and
// leaves the panel to its host.
//
// Thread safety: GUI thread only.
#pragma once

#include <memory>

#include <wx/panel.h>
#include <wx/timer.h>

#include "OrvoPlatform/gui/Wnd.h"
#include "OvAppGuiMod/cards/OXCardModel.h"

namespace AutoCardDialog {

class ICardWindow {
public:
    virtual ~ICardWindow() = default;
    // The window the elements are children of, and its CWnd face.
    virtual wxWindow* GetCardWindow() = 0;
    virtual CWnd* GetCardWnd() = 0;
    virtual COXCardModel& Model() = 0;
    // The card's lists ended it with the code (IDOK 1, IDCANCEL 2).
    virtual void EndCardWindow(int code) = 0;
    virtual void StartCardTimer(int milliseconds) = 0;
    virtual void StopCardTimer() = 0;
};

class COXCardWindowModel : public COXCardModel {
public:
    explicit COXCardWindowModel(ICardWindow& window) : m_window(window) {}

protected:
    BOOL CreateElementWindow(IOXWndControl* control, COXObject* properties) override;
    void ShowElement(IOXWndControl* control, bool show) override;
    void EnableElement(IOXWndControl* control, bool enable) override;
    void EndDialog(int code) override;
    void SetCaptionText(const CString& text) override;
    CString GetCaptionText() override;
    void SetElementText(IOXWndControl* control, const CString& text) override;
    void StartTimer(int milliseconds) override { m_window.StartCardTimer(milliseconds); }
    void KillTimer() override { m_window.StopCardTimer(); }

private:
    ICardWindow& m_window;
};

// The card's answer to a message; handled is false for messages a card does not take.
LRESULT CardWindowMessage(ICardWindow& window, UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
// The context builder of the elements (cookie: the handle of the card window they were made on).
CString BuildCardElementContext(COXObject* values, int actInstId, uintptr_t cookie);

class COXInPlaceCard : public wxPanel, public CWnd, public ICardWindow {
public:
    COXInPlaceCard();
    ~COXInPlaceCard() override;

    // Reads the context, makes the panel over host's client area and opens the card. FALSE (no
    // window) when the context does not load or names no card.
    BOOL CreateInPlace(wxWindow* host, const CString& contextXml);

    wxWindow* GetWxWindow() override { return this; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    wxWindow* GetCardWindow() override { return this; }
    CWnd* GetCardWnd() override { return this; }
    COXCardModel& Model() override { return *m_model; }
    void EndCardWindow(int code) override { (void)code; }
    void StartCardTimer(int milliseconds) override { m_timer.Start(milliseconds); }
    void StopCardTimer() override { m_timer.Stop(); }

private:
    std::unique_ptr<COXCardWindowModel> m_model;
    wxTimer m_timer;
};

}  // namespace AutoCardDialog
