// COXDialogHandler: the card dialog's window over its model.
#include "OvAppGuiMod/cards/OXDialogHandler.h"

#include <wx/app.h>

#include <algorithm>

#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/gui/WindowHandles.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvAppGuiMod/cards/IOXWndControl.h"
#include "OvAppGuiMod/cards/OXCardWx.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/ISysActDealer.h"
#include "OvComClient/metadata/ISysActInst.h"
#include "OvComClient/metadata/ISysActInstContext.h"
#include "OvComClient/metadata/ISysCard.h"
#include "OvComClient/metadata/ISysCardField.h"
#include "OvComClient/services/ILanguagePackage.h"

namespace AutoCardDialog {

namespace {

// Runs a card dialog from creation to close. CreateCardDialog loads the context into the model,
// builds the frame, restores the saved placement, opens the card and only then records the client
// size that later resizing is measured against. From there wx events and card messages are passed
// to the model, and the model acts back on the window through ICardWindow. Closing by the user and
// ending by the card both arrive in EndCard, which saves the placement under the config type
// looked up here. The subclasses change nothing but the frame style.
int CardConfigType() {
    IComClientObject* metadata = ::GetClientObject();
    return metadata ? metadata->GetResObjectID(L"RES_SYSCARD", 0) : 0;
}

}  // namespace

COXDialogHandler::COXDialogHandler() : m_model(std::make_unique<COXCardWindowModel>(*this)) {
    m_timer.SetOwner(this);
}

COXDialogHandler::~COXDialogHandler() {
    // Stopped first so that no tick reaches the model while its elements are being released.
    m_timer.Stop();
    // The elements go before the widgets they are attached to.
    if (m_model)
        m_model->ReleaseCardElements();
}

COXCardModel& COXDialogHandler::Model() {
    return *m_model;
}

long COXDialogHandler::FrameStyle(const CardFrame& frame) const {
    // A borderless card gets this style alone; the resizable, system menu, box and topmost
    // settings are not looked at.
    if (frame.borderKind == 0)
        return wxBORDER_NONE;
    long style = wxCAPTION | wxCLOSE_BOX;
    if (frame.resizable)
        style |= wxRESIZE_BORDER;
    if (frame.systemMenu)
        style |= wxSYSTEM_MENU;
    if (frame.maximizeBox)
        style |= wxMAXIMIZE_BOX;
    if (frame.minimizeBox)
        style |= wxMINIMIZE_BOX;
    if (frame.topMost)
        style |= wxSTAY_ON_TOP;
    return style;
}

BOOL COXDialogHandler::CreateCardDialog(wxWindow* parent, const CString& contextXml) {
    if (!m_model->SetContextText(contextXml) || !m_model->InitCardDialog())
        return FALSE;
    ISysCard* card = m_model->GetCard();
    // A context without a card is a failure except in test mode, where the canvas supplies the
    // dialog instead.
    if (!card)
        return m_model->IsTestMode() ? CreateCanvasDialog(parent) : FALSE;
    if (!CreateFrame(parent, *card->GetProps()))
        return FALSE;
    RestorePlacement();
    m_model->OpenCard();
    FitBelowElements();
    // Must stay the last step. Until this is set its width is 0 and OnSize returns early, so the
    // size changes made while opening do not shift anchored elements.
    m_openClient = GetClientSize();
    return TRUE;
}

// The card's height counts a caption bar that a window here draws outside its client area: the
// client ends a margin below the lowest element instead of leaving an empty band.
void COXDialogHandler::FitBelowElements() {
    if (m_model->IsEmbedded() || !m_frame.caption || m_frame.resizable)
        return;
    int bottom = 0;
    for (IOXWndControl* control : m_model->GetControls()) {
        wxWindow* window = CommonControl::WxWindowOf(control->GetAttachWnd());
        // GetBottom() is the last row inside the rectangle, hence the + 1: an element at top 100
        // with height 20 gives 120. With a margin of 16 pixels the client is cut to 136 if it was
        // 160 high, and left alone if it was 130.
        if (window && window->IsShown())
            bottom = std::max(bottom, window->GetRect().GetBottom() + 1);
    }
    const wxSize client = GetClientSize();
    const int wanted = bottom + FromDIP(16);
    if (bottom > 0 && wanted < client.GetHeight())
        SetClientSize(client.GetWidth(), wanted);
}

BOOL COXDialogHandler::CreateFrame(wxWindow* parent, COXObject& properties) {
    m_frame = ComputeCardFrame(properties, m_model->IsEmbedded(), m_model->IsTestMode(), 0, 0);
    m_model->SetBorderKind(m_frame.borderKind);
    if (!wxDialog::Create(parent, wxID_ANY, ToWx(properties.GetValue(L"Caption")), wxDefaultPosition,
                          wxSize(m_frame.width, m_frame.height), FrameStyle(m_frame)))
        return FALSE;
    // The handle exists only once Create has succeeded, and the model needs it before any element
    // is made by OpenCard or CreateCanvasElements.
    m_model->SetHandlerWnd(GetSafeHwnd());
    Bind(wxEVT_CHAR_HOOK, &COXDialogHandler::OnCharHook, this);
    Bind(wxEVT_LEFT_DOWN, &COXDialogHandler::OnLeftDown, this);
    Bind(wxEVT_CLOSE_WINDOW, &COXDialogHandler::OnClose, this);
    Bind(wxEVT_TIMER, &COXDialogHandler::OnTimer, this);
    Bind(wxEVT_SIZE, &COXDialogHandler::OnSize, this);
    // Widgets paint their own background where the card wants it transparent.
    if (m_frame.transparent)
        SetBackgroundStyle(wxBG_STYLE_TRANSPARENT);
    if (m_frame.center)
        CentreOnParent();
    else
        Move(m_frame.x, m_frame.y);
    return TRUE;
}

BOOL COXDialogHandler::CreateCanvasDialog(wxWindow* parent) {
    COXObject properties;
    CString error;
    // Three outcomes: a negative result fails silently, 0 fails with the error text in a box, and
    // a positive one has filled the properties.
    int read = m_model->ReadCanvasDialog(properties, &error);
    if (read < 0)
        return FALSE;
    if (read == 0) {
        if (ILanguagePackage* language = GetLanguagePackage())
            language->ShowErrorBox(parent ? GetWindowHandle(parent) : nullptr, L"%s", error);
        return FALSE;
    }
    if (!CreateFrame(parent, properties))
        return FALSE;
    // As with a real card, the elements come before the opening size is recorded. No saved
    // placement is applied here.
    m_model->CreateCanvasElements();
    m_openClient = GetClientSize();
    return TRUE;
}

int COXDialogHandler::RunModal() {
    // EndCard sets this flag and then ignores further calls, so it is cleared for a dialog that is
    // run again.
    m_ended = false;
    return ShowModal();
}

void COXDialogHandler::EndCard(int code) {
    // The close box and the card's own lists can both get here. The guard keeps a second call from
    // saving the placement again or ending the modal loop twice.
    if (m_ended)
        return;
    m_ended = true;
    m_timer.Stop();
    // Has to come before the window goes away, since it reads the window's rectangle and maximized
    // state.
    SavePlacement();
    // A modal run hands the code back through ShowModal and leaves the object to its caller. A
    // modeless dialog destroys itself and the code is dropped.
    if (IsModal())
        EndModal(code);
    else
        Destroy();
}

void COXDialogHandler::OnCharHook(wxKeyEvent& event) {
    int key = event.GetKeyCode();
    if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
        // A multi-line edit keeps its new lines.
        wxWindow* focus = wxWindow::FindFocus();
        if (focus && focus->HasFlag(wxTE_MULTILINE)) {
            event.Skip();
            return;
        }
        m_model->RunCardEventList(L"WM_ENTERKEYDOWN");
        // Returning without Skip() consumes the key, so wxDialog's own Enter handling does not
        // press a default button.
        return;
    }
    if (key == WXK_ESCAPE) {
        // The focused element sees Esc; the card stays open.
        if (wxWindow* focus = wxWindow::FindFocus(); focus && focus != this) {
            // The hook gets the key before the focused window does, so a copy is retyped as a
            // key-down and delivered directly. The original is not skipped, which keeps wxDialog
            // from treating Esc as cancel.
            wxKeyEvent copy(event);
            copy.SetEventType(wxEVT_KEY_DOWN);
            focus->GetEventHandler()->ProcessEvent(copy);
        }
        return;
    }
    event.Skip();
}

void COXDialogHandler::OnLeftDown(wxMouseEvent& event) {
    m_model->RunCardEventList(L"WM_LBUTTONDOWN");
    event.Skip();
}

void COXDialogHandler::OnClose(wxCloseEvent&) {
    // The close event is not skipped, so EndCard alone decides how the window ends; 2 is IDCANCEL.
    EndCard(2);
}

void COXDialogHandler::OnSize(wxSizeEvent& event) {
    event.Skip();
    if (m_openClient.GetWidth() <= 0)
        return;
    wxSize now = GetClientSize();
    // The growth is the total since the card opened, not the change since the last size event, and
    // it is negative when the window is now smaller.
    int dw = now.GetWidth() - m_openClient.GetWidth();
    int dh = now.GetHeight() - m_openClient.GetHeight();
    // Anchored elements keep their corners at a share of the growth: 0, 50 or 100 percent.
    for (IOXWndControl* control : m_model->GetControls()) {
        wxWindow* window = CommonControl::WxWindowOf(control->GetAttachWnd());
        if (!window || !COXStringHelper::ParseBOOL(control->GetPropertyValue(L"NeedAnchor")))
            continue;
        int x1, y1, x2, y2;
        GetAnchorPoint(COXStringHelper::ParseINT(control->GetPropertyValue(L"TopLeft")), x1, y1);
        GetAnchorPoint(COXStringHelper::ParseINT(control->GetPropertyValue(L"BottomRight")), x2, y2);
        if (x1 < 0 || x2 < 0)
            continue;
        CRect rect;
        control->GetControlRect(rect);
        // Each edge moves by its own share. With left 10, right 110 and a growth of 50, shares of
        // 0 and 100 stretch the element to 10..160, 100 and 100 move it to 60..160, and 50 and 50
        // center the shift at 35..135.
        int left = rect.left + dw * x1 / 100;
        int top = rect.top + dh * y1 / 100;
        int right = rect.right + dw * x2 / 100;
        int bottom = rect.bottom + dh * y2 / 100;
        // When the window shrinks, the right or bottom edge can pass the opposite one, so the size
        // is held to at least 1.
        window->SetSize(left, top, std::max(right - left, 1), std::max(bottom - top, 1));
    }
}

void COXDialogHandler::OnTimer(wxTimerEvent&) {
    if (!m_model->OnCardTimer())
        m_timer.Stop();
}

void COXDialogHandler::SavePlacement() {
    IComClientObject* metadata = ::GetClientObject();
    int type = CardConfigType();
    if (!metadata || type <= 0 || m_frame.borderKind == 0 || m_model->IsTestMode())
        return;
    wxRect rect = GetRect();
    // Right and bottom are stored as exclusive edges. A window at 100 with width 300 has
    // GetRight() 399 and is stored as 400, and RestorePlacement gets the width back as 400 - 100.
    CardPlacement placement{rect.GetLeft(),       rect.GetTop(),         rect.GetRight() + 1,
                            rect.GetBottom() + 1, IsMaximized() ? 3 : 1, 0};
    COXObject bag;
    // The stored bag is read first so that other settings kept under the same card are written
    // back along with the position.
    metadata->GetUserGUIConfig(type, m_model->GetCardID(), &bag);
    // The key must be spelled exactly as in RestorePlacement, or saved positions are no longer
    // found.
    bag.SetAt(L"DIALOGPOSITON", FormatDialogPosition(placement));
    metadata->SaveUserGUIConfig(type, m_model->GetCardID(), &bag);
}

void COXDialogHandler::RestorePlacement() {
    IComClientObject* metadata = ::GetClientObject();
    int type = CardConfigType();
    COXObject bag;
    // The same conditions as in SavePlacement: borderless cards and test mode neither store nor
    // take a position.
    if (!metadata || type <= 0 || m_frame.borderKind == 0 || m_model->IsTestMode() ||
        !metadata->GetUserGUIConfig(type, m_model->GetCardID(), &bag))
        return;
    CardPlacement placement;
    // A short or broken entry is ignored.
    if (!ParseDialogPosition(bag.GetValue(L"DIALOGPOSITON"), placement))
        return;
    // Only a resizable frame takes the stored size. A fixed one keeps the size its card asks for
    // and takes just the corner.
    if (m_frame.resizable)
        SetSize(placement.left, placement.top, placement.right - placement.left,
                placement.bottom - placement.top);
    else
        Move(placement.left, placement.top);
}

LRESULT COXDialogHandler::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    bool handled = false;
    LRESULT answer = CardWindowMessage(*this, message, wParam, lParam, handled);
    return handled ? answer : CWnd::WindowProc(message, wParam, lParam);
}

CString COXDialogHandler::BuildElementContext(COXObject* values, int actInstId, uintptr_t cookie) {
    return BuildCardElementContext(values, actInstId, cookie);
}

long COXCardDialog::FrameStyle(const CardFrame& frame) const {
    long style = COXDialogHandler::FrameStyle(frame);
    // The caption is forced on and the sizing border off whatever the base style says, so a
    // resizable setting in the card has no effect on the border here.
    return (style | wxCAPTION) & ~wxRESIZE_BORDER;
}

long COXResizeDialog::FrameStyle(const CardFrame& frame) const {
    return COXDialogHandler::FrameStyle(frame) | wxCAPTION | wxRESIZE_BORDER;
}

long COXNoneBorderDialog::FrameStyle(const CardFrame&) const {
    return wxBORDER_NONE;
}

// Makes only the object; no window exists until CreateCardDialog succeeds on it.
COXDialogHandler* MakeCardDialogForBorder(int border) {
    if (border == 0)
        return new COXNoneBorderDialog;
    if (border == 2)
        return new COXResizeDialog;
    return new COXCardDialog;
}

}  // namespace AutoCardDialog
