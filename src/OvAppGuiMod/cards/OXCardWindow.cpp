// The card window's shared hooks and messages, and the card made in place.
#include "OvAppGuiMod/cards/OXCardWindow.h"

#include <wx/toplevel.h>

#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoPlatform/gui/WindowHandles.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvAppGuiMod/cards/IOXWndControl.h"
#include "OvAppGuiMod/cards/OXCardWx.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/ISysActDealer.h"
#include "OvComClient/metadata/ISysActInst.h"

namespace AutoCardDialog {

namespace {

// Binds a card model to the widgets of whatever window shows it. Most model hooks run the base
// version first and then repeat the change on the wx window, so the model's state stays right even
// for an element without a widget. Messages enter through the window's WindowProc and pass to
// CardWindowMessage, which answers a few from the model, relays commands and the other private
// messages to the elements, and reports the rest as not handled. The in-place card loads its
// context, then creates the panel, then opens the card, and the model is driven through
// ICardWindow throughout.
constexpr UINT kGetValuesMessage = 5145;
constexpr UINT kSetValuesMessage = 5146;

}  // namespace

// The element gets a plain function as its context builder instead of a pointer to this model.
// BuildCardElementContext finds the model again from the window handle at the time of the call.
BOOL COXCardWindowModel::CreateElementWindow(IOXWndControl* control, COXObject* properties) {
    return control->CreateFromProperties(m_window.GetCardWnd(), properties, &BuildCardElementContext,
                                         nullptr);
}

void COXCardWindowModel::ShowElement(IOXWndControl* control, bool show) {
    COXCardModel::ShowElement(control, show);
    if (wxWindow* window = CommonControl::WxWindowOf(control->GetAttachWnd()))
        window->Show(show);
}

void COXCardWindowModel::EnableElement(IOXWndControl* control, bool enable) {
    COXCardModel::EnableElement(control, enable);
    if (wxWindow* window = CommonControl::WxWindowOf(control->GetAttachWnd()))
        window->Enable(enable);
}

void COXCardWindowModel::EndDialog(int code) {
    // The base runs first because the window call can end in Destroy() for a modeless dialog, and
    // the dialog owns this model.
    COXCardModel::EndDialog(code);
    m_window.EndCardWindow(code);
}

void COXCardWindowModel::SetCaptionText(const CString& text) {
    COXCardModel::SetCaptionText(text);
    // Only a top-level window has a title. For an in-place card, which is a panel, the cast gives
    // null and the caption lives in the model alone.
    if (auto* frame = dynamic_cast<wxTopLevelWindow*>(m_window.GetCardWindow()))
        frame->SetTitle(ToWx(text));
}

CString COXCardWindowModel::GetCaptionText() {
    if (auto* frame = dynamic_cast<wxTopLevelWindow*>(m_window.GetCardWindow()))
        return FromWx(frame->GetTitle());
    return COXCardModel::GetCaptionText();
}

void COXCardWindowModel::SetElementText(IOXWndControl* control, const CString& text) {
    COXCardModel::SetElementText(control, text);
    if (wxWindow* window = CommonControl::WxWindowOf(control->GetAttachWnd()))
        window->SetLabel(ToWx(text));
}

LRESULT CardWindowMessage(ICardWindow& window, UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    COXCardModel& model = window.Model();
    HWND self = window.GetCardWnd()->GetSafeHwnd();
    // Set up front so that each return below counts as an answer; only the fall-through at the end
    // resets it.
    handled = true;
    switch (message) {
        case WM_ACTCONTEXTMSG:
            return model.HandleActContextMessage(reinterpret_cast<ACTMSGCONTEXT*>(lParam), self);
        case WM_DEALERQUERY:
            return model.HandleDealerQuery(reinterpret_cast<DEALERMSGCONTEXT*>(lParam), self);
        case kGetValuesMessage:
            // lParam points to a CString of the sender that receives the document. With a null
            // pointer nothing is written, and the answer is still 1.
            if (lParam)
                *reinterpret_cast<CString*>(lParam) = model.GetCardValuesXml();
            return 1;
        case kSetValuesMessage:
            return model.SetCardValuesXml(reinterpret_cast<const wchar_t*>(lParam));
        default:
            break;
    }
    // The value messages lie inside the private range too (5145 is 0x1419), so the switch must
    // come first or they would be relayed to the elements instead of answered here.
    if (message == CWnd::kCommandMessage ||
        (message >= CWnd::kFirstPrivateMessage && message <= CWnd::kLastPrivateMessage)) {
        // The elements' own windows answer the rest.
        for (IOXWndControl* control : model.GetControls()) {
            CWnd* element = control->GetAttachWnd();
            // An element attached to the card's own window would bring the message straight back
            // here and recurse without end. The elements' answers are dropped.
            if (element && element != window.GetCardWnd())
                element->WindowProc(message, wParam, lParam);
        }
        return 0;
    }
    handled = false;
    return 0;
}

CString BuildCardElementContext(COXObject* values, int actInstId, uintptr_t cookie) {
    // The cookie is looked up as a handle and never cast to an object. If it yields no card
    // window, or the act instance is not found, the result is an empty string.
    auto* window = dynamic_cast<ICardWindow*>(GetHandleWindow(reinterpret_cast<HWND>(cookie)));
    IComClientObject* metadata = ::GetClientObject();
    ISysActInst* actInst = window && metadata ? metadata->GetSysActInst(actInstId) : nullptr;
    return actInst ? window->Model().BuildCurrentContext(values, actInst) : CString();
}

COXInPlaceCard::COXInPlaceCard() : m_model(std::make_unique<COXCardWindowModel>(*this)) {
    m_timer.SetOwner(this);
}

COXInPlaceCard::~COXInPlaceCard() {
    m_timer.Stop();
    // The elements go before the widgets they are attached to.
    m_model->ReleaseCardElements();
}

BOOL COXInPlaceCard::CreateInPlace(wxWindow* host, const CString& contextXml) {
    // These checks run in this order before any widget exists, so a context that fails to load
    // leaves nothing behind in the host.
    if (!host || !m_model->SetContextText(contextXml) || !m_model->InitCardDialog() || !m_model->GetCard())
        return FALSE;
    if (!wxPanel::Create(host, wxID_ANY, wxPoint(0, 0), host->GetClientSize(),
                         wxBORDER_NONE | wxTAB_TRAVERSAL))
        return FALSE;
    // The handle exists only after Create. It and the event handlers are in place before OpenCard,
    // so a timer started while the card opens already has its receiver.
    m_model->SetHandlerWnd(GetSafeHwnd());
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        // The wxTimer repeats until stopped; a false answer from the model ends it.
        if (!m_model->OnCardTimer())
            m_timer.Stop();
    });
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
        m_model->RunCardEventList(L"WM_LBUTTONDOWN");
        event.Skip();
    });
    m_model->OpenCard();
    return TRUE;
}

LRESULT COXInPlaceCard::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    bool handled = false;
    LRESULT answer = CardWindowMessage(*this, message, wParam, lParam, handled);
    return handled ? answer : CWnd::WindowProc(message, wParam, lParam);
}

}  // namespace AutoCardDialog
