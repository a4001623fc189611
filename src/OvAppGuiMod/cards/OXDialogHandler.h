// AutoCardDialog::COXDialogHandler: the window of a card dialog. A wxDialog at absolute positions
// that owns a COXCardModel: it makes the card's elements as children at their rectangles, keeps
// their shown and enabled states in the widgets, moves elements with "NeedAnchor" by their
// "TopLeft" and "BottomRight" anchor codes when the window is resized, runs the card timer on one wxTimer,
// and answers the card's messages (5132 act message, 5142 dealer query, 5145/5146 values as a property
// document; the other private messages and WM_COMMAND go on to the elements).
//
// Enter runs the "WM_ENTERKEYDOWN" list and Esc goes to the focused element; neither closes the
// card. A left click on the dialog runs "WM_LBUTTONDOWN". Closing saves the placement in the user
// GUI settings ("DIALOGPOSITON") and kills the timer.
//
// COXCardDialog, COXResizeDialog and COXNoneBorderDialog only choose the frame.
//
// Ownership: a modeless dialog made with autoDelete deletes itself after its window is destroyed
// (wxWindow::Destroy). Thread safety: GUI thread only.
#pragma once

#include <memory>

#include <wx/dialog.h>
#include <wx/timer.h>

#include "OrvoPlatform/gui/Wnd.h"
#include "OvAppGuiMod/cards/CardWindowLayout.h"
#include "OvAppGuiMod/cards/OXCardModel.h"
#include "OvAppGuiMod/cards/OXCardWindow.h"

namespace AutoCardDialog {

class COXDialogHandler : public wxDialog, public CWnd, public ICardWindow {
public:
    COXDialogHandler();
    ~COXDialogHandler() override;

    // Reads the context, makes the window under parent with the frame the card asks for and opens
    // the card. FALSE (no window) when the context does not load or names no card.
    BOOL CreateCardDialog(wxWindow* parent, const CString& contextXml);
    // Runs the card modally; the end code (IDOK 1, IDCANCEL 2).
    int RunModal();

    COXCardModel& Model() override;
    wxWindow* GetCardWindow() override { return this; }
    CWnd* GetCardWnd() override { return this; }
    void EndCardWindow(int code) override { EndCard(code); }
    void StartCardTimer(int milliseconds) override { m_timer.Start(milliseconds); }
    void StopCardTimer() override { m_timer.Stop(); }
    const CardFrame& Frame() const { return m_frame; }

    wxWindow* GetWxWindow() override { return this; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The window of a control's context builder cookie (the dialog's handle).
    static CString BuildElementContext(COXObject* values, int actInstId, uintptr_t cookie);

protected:
    // The frame style: caption and sizing frame by the card's "Border".
    virtual long FrameStyle(const CardFrame& frame) const;

private:
    // The window for the properties (the card's or the canvas's "Dialog"); FALSE when not made.
    BOOL CreateFrame(wxWindow* parent, COXObject& properties);
    // Test mode without a card: the window and elements of the canvas; FALSE (after an error box
    // for a canvas without "Dialog") when there is none.
    BOOL CreateCanvasDialog(wxWindow* parent);
    void OnCharHook(wxKeyEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnSize(wxSizeEvent& event);
    // Shrinks the client to a margin below the lowest element; never grows it.
    void FitBelowElements();
    void EndCard(int code);
    void SavePlacement();
    void RestorePlacement();

    std::unique_ptr<COXCardWindowModel> m_model;
    CardFrame m_frame;
    wxSize m_openClient;
    wxTimer m_timer;
    bool m_ended = false;
};

// A card with a caption bar and a fixed frame.
class COXCardDialog : public COXDialogHandler {
protected:
    long FrameStyle(const CardFrame& frame) const override;
};

// A card with a sizing frame.
class COXResizeDialog : public COXDialogHandler {
protected:
    long FrameStyle(const CardFrame& frame) const override;
};

// A card without a frame (embedded or "Border" 0).
class COXNoneBorderDialog : public COXDialogHandler {
protected:
    long FrameStyle(const CardFrame& frame) const override;
};

// The dialog class for a card's "Border" (0 none, 2 sizing, else caption).
COXDialogHandler* MakeCardDialogForBorder(int border);

}  // namespace AutoCardDialog
