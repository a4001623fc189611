// COXWndControl: what every card control kind shares.
#include "OvAppGuiMod/cards/OXWndControl.h"

#include <wx/weakref.h>
#include <wx/window.h>

#include <algorithm>

#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/gui/WindowHandles.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvAppGuiMod/cards/OXCardWx.h"

namespace CommonControl {

// ---- COXCtrlWnd

struct COXCtrlWnd::Tracker {
    // Turns null by itself when wx deletes the window, for example together with its parent, so
    // GetWxWindow does not hand out a pointer to a deleted window.
    wxWeakRef<wxWindow> window;
};

COXCtrlWnd::COXCtrlWnd() : m_tracker(std::make_unique<Tracker>()) {}

COXCtrlWnd::~COXCtrlWnd() {
    DestroyWindow();
}

wxWindow* COXCtrlWnd::GetWxWindow() {
    return m_tracker->window.get();
}

// Takes the window over and destroys the one held before. The same window passed twice is left
// alone; without that test it would be destroyed and then kept.
void COXCtrlWnd::SetWindow(wxWindow* window) {
    if (m_tracker->window.get() == window)
        return;
    DestroyWindow();
    m_tracker->window = window;
}

void COXCtrlWnd::DestroyWindow() {
    wxWindow* window = m_tracker->window.get();
    // Cleared before Destroy, so code that runs while the window goes already gets null from
    // GetWxWindow, and a repeated call does nothing.
    m_tracker->window = nullptr;
    // A child window is deleted at once; its handle goes with it.
    if (window)
        window->Destroy();
}

// ---- COXWndControl

COXWndControl::COXWndControl() = default;

COXWndControl::~COXWndControl() {
    DestroyWindow();
}

void COXWndControl::HandleWndEvent(IOXWndEvent*, COXObject*) {}

// Turns position and size into corners: Left 10, Top 20, Width 100, Height 30 give (10, 20, 110,
// 50).
void COXWndControl::GetControlRect(CRect& rect) {
    int left = GetLeft();
    int top = GetTop();
    rect.SetRect(left, top, left + GetWidth(), top + GetHeight());
}

int COXWndControl::GetControlID() {
    return m_nControlID;
}

CString COXWndControl::GetPropertyValue(const wchar_t* key) {
    return m_props.GetValue(key);
}

// Hands out the live map, not a copy. A change made through it reaches the window only with the
// next UpdateControlWnd.
COXObject* COXWndControl::GetProperties() {
    return &m_props;
}

CString COXWndControl::GetControlValue() {
    return CString();
}

void COXWndControl::SetControlValue(const wchar_t*) {}

// A name set through SetControlName wins; null or an empty one brings the "FieldName" property
// back.
CString COXWndControl::GetControlName() {
    return m_strControlName.IsEmpty() ? GetFieldName() : m_strControlName;
}

void COXWndControl::SetControlName(const wchar_t* name) {
    m_strControlName = name ? name : L"";
}

// Attaches a window the caller keeps: m_bTracked goes off, so AttachedWx asks this CWnd instead of
// m_ctrlWnd. The control id becomes the wx id, or 0 without a window.
void COXWndControl::AttachWindow(CWnd* window) {
    m_bTracked = false;
    m_pAttachWnd = window;
    wxWindow* wx = WxOf(window);
    m_nControlID = wx ? wx->GetId() : 0;
}

// Only lets go: nothing is destroyed here, and a window still held by m_ctrlWnd lives on until
// DestroyWindow or the destructor.
int COXWndControl::DetachWindow() {
    m_bTracked = false;
    m_pAttachWnd = nullptr;
    m_nControlID = 0;
    return 0;
}

CWnd* COXWndControl::GetAttachWnd() {
    // An own window destroyed with its parent is gone.
    if (m_bTracked && !m_ctrlWnd.GetWxWindow())
        return nullptr;
    return m_pAttachWnd;
}

// Keeps the pointer, not the font, so the LOGFONT must live as long as ApplyFontDesc may run.
void COXWndControl::SetControlFont(const LOGFONT* font) {
    m_pDefaultFont = font;
}

void COXWndControl::EnableWndEvent(int enable) {
    m_bEnableEvent = enable;
}

// Saves one level only, so the pairs do not nest: a second Suspend saves 0, and Resume then leaves
// events off.
void COXWndControl::SuspendWndEvent() {
    m_bSavedEvent = m_bEnableEvent;
    m_bEnableEvent = 0;
}

void COXWndControl::ResumeWndEvent() {
    m_bEnableEvent = m_bSavedEvent;
}

// Null and handlers already listed are ignored, so a handler runs once per event, in the order of
// adding. The list owns nothing; a handler has to be removed before it is deleted.
void COXWndControl::AddEventHandler(IOXEventHandler* handler) {
    if (handler && std::find(m_handlers.begin(), m_handlers.end(), handler) == m_handlers.end())
        m_handlers.push_back(handler);
}

void COXWndControl::RemoveEventHandler(IOXEventHandler* handler) {
    m_handlers.erase(std::remove(m_handlers.begin(), m_handlers.end(), handler), m_handlers.end());
}

void COXWndControl::RemoveAllEventHandlers() {
    m_handlers.clear();
}

// Holds borrowed pointers without null or duplicates; removing one does not release the control.
void COXWndControl::AddLinkedControl(IOXWndControl* control) {
    if (control && std::find(m_linked.begin(), m_linked.end(), control) == m_linked.end())
        m_linked.push_back(control);
}

void COXWndControl::RemoveLinkedControl(IOXWndControl* control) {
    m_linked.erase(std::remove(m_linked.begin(), m_linked.end(), control), m_linked.end());
}

void COXWndControl::RemoveAllLinkedControls() {
    while (!m_linked.empty()) {
        try {
            m_linked.erase(m_linked.begin());
        } catch (...) {
            // The entry is dropped below; the loop goes on.
        }
    }
}

// The id is passed by value after SetProperties has read it from the new properties. That matters
// because a CreateControlWnd that calls DestroyWindow resets m_nControlID to 0, and TakeWindow
// sets it again from the finished window.
BOOL COXWndControl::CreateFromProperties(CWnd* parent, COXObject* properties, CONTEXTBUILDER builder,
                                         COXObject* builderData) {
    if (DestroysFirst())
        DestroyWindow();
    SetProperties(properties);
    return CreateControlWnd(parent, m_nControlID, builder, builderData);
}

// Brings an existing window in line with the properties and touches only what differs. Does
// nothing before the window is made or after it is gone.
void COXWndControl::UpdateControlWnd() {
    wxWindow* window = AttachedWx();
    if (!window)
        return;
    if (IsPositionChanged()) {
        CRect rect;
        GetControlRect(rect);
        // Without the flag wx reads -1 as "keep the present value", and a control at Left -1 would
        // not move there.
        window->SetSize(rect.left, rect.top, rect.Width(), rect.Height(), wxSIZE_ALLOW_MINUS_ONE);
    }
    UpdateEnableState();
    CString caption = GetCaption();
    if (GetWindowText() != caption)
        SetWindowText(caption);
    // Comes last, so a control that is being shown appears with its place, enable state and
    // caption already set.
    UpdateVisibleState();
}

void COXWndControl::SetControlParam(const wchar_t*) {}

CString COXWndControl::ActInvoke(const wchar_t*, const wchar_t*) {
    return CString();
}

// Ends the object, which must come from new; the caller may not use it afterwards. Unlike in the
// destructor, the derived part is still whole while the window goes.
void COXWndControl::Release() {
    // The window goes before the control, so no wx event reaches a deleted control.
    DestroyWindow();
    delete this;
}

void COXWndControl::SetCheck(int) {}

// This and the getters below read the property map on each call; nothing is cached, so a changed
// property counts at once.
int COXWndControl::GetElementType() {
    return IntProperty(L"ElementType");
}
CString COXWndControl::GetFieldName() {
    return GetPropertyValue(L"FieldName");
}
CString COXWndControl::GetCaption() {
    return GetPropertyValue(L"Caption");
}
CString COXWndControl::GetDefaultValue() {
    return GetPropertyValue(L"DefaultValue");
}
int COXWndControl::IsVisible() {
    return IntProperty(L"Visible");
}
int COXWndControl::IsEnable() {
    return IntProperty(L"Enable");
}
int COXWndControl::IsReadOnly() {
    return IntProperty(L"ReadOnly");
}
int COXWndControl::GetTabOrder() {
    return IntProperty(L"TabOrder");
}
int COXWndControl::GetTop() {
    return IntProperty(L"Top");
}
int COXWndControl::GetLeft() {
    return IntProperty(L"Left");
}
int COXWndControl::GetWidth() {
    return IntProperty(L"Width");
}
int COXWndControl::GetHeight() {
    return IntProperty(L"Height");
}
int COXWndControl::IsMultiValues() {
    return IntProperty(L"MultiValues");
}
int COXWndControl::IsValueToXML() {
    return IntProperty(L"ValueToXML");
}
CString COXWndControl::GetValueToField() {
    return GetPropertyValue(L"ValueToField");
}
int COXWndControl::IsEnableControl() {
    return IntProperty(L"EnableControl");
}
CString COXWndControl::GetEnableExpress() {
    return GetPropertyValue(L"EnableExpress");
}
int COXWndControl::IsVisibleControl() {
    return IntProperty(L"VisibleControl");
}
CString COXWndControl::GetVisibleExpress() {
    return GetPropertyValue(L"VisibleExpress");
}

BOOL COXWndControl::IsPositionChanged() {
    wxWindow* window = AttachedWx();
    if (!window)
        return FALSE;
    wxRect now = window->GetRect();
    return now.width != GetWidth() || now.height != GetHeight() || now.x != GetLeft() || now.y != GetTop();
}

void COXWndControl::UpdateEnableState() {
    wxWindow* window = AttachedWx();
    if (!window)
        return;
    bool enable = IsEnable() != 0;
    // IsThisEnabled tells the window's own state. IsEnabled would also answer false under a
    // disabled parent and cause needless calls.
    if (window->IsThisEnabled() != enable)
        window->Enable(enable);
}

void COXWndControl::UpdateVisibleState() {
    wxWindow* window = AttachedWx();
    if (!window)
        return;
    bool visible = IsVisible() != 0;
    if (window->IsShown() != visible)
        window->Show(visible);
}

void COXWndControl::SetProperties(COXObject* properties) {
    // The owner may hand the control's own map back.
    COXObject copy;
    if (properties)
        copy = *properties;
    // Replaces the whole map: keys missing from the new properties are gone, and null leaves it
    // empty. A window that already exists is then updated from the new values.
    m_props.ClearAll();
    m_props.Append(copy);
    m_nControlID = IntProperty(L"RESOURCEID");
    UpdateControlWnd();
}

// A "FontDesc" that parses wins and is kept in m_ownFont; otherwise the default font is used if
// one was set, else the window keeps its font. Needs the window attached first.
void COXWndControl::ApplyFontDesc() {
    wxWindow* window = AttachedWx();
    if (!window)
        return;
    CString desc = GetPropertyValue(L"FontDesc");
    LOGFONT font{};
    if (!desc.IsEmpty() && COXStringHelper::ParseFont(desc, font)) {
        m_ownFont = font;
        m_bHasOwnFont = true;
        window->SetFont(MakeWxFont(m_ownFont));
        window->Refresh();
        return;
    }
    if (m_pDefaultFont)
        window->SetFont(MakeWxFont(*m_pDefaultFont));
}

// Calls the handlers one after another with the same event object, so a parameter set by one is
// seen by the next. The event lives on the stack and must not be kept. The copied list means a
// handler added meanwhile waits for the next event, and one removed meanwhile is still called.
void COXWndControl::FireWndEvent(const wchar_t* name) {
    if (!m_bEnableEvent || m_handlers.empty())
        return;
    COXWndEvent event(this, name);
    // A handler may change the list while it runs.
    std::vector<IOXEventHandler*> handlers = m_handlers;
    for (IOXEventHandler* handler : handlers)
        handler->HandleWndEvent(&event, nullptr);
}

int COXWndControl::IntProperty(const wchar_t* key) {
    return COXStringHelper::ParseINT(GetPropertyValue(key));
}

// Leaves colour untouched when the use flag is 0. The number is parsed as 64 bits because an
// unsigned COLORREF can exceed the range of an int.
bool COXWndControl::ColourProperty(const wchar_t* useKey, const wchar_t* colourKey, COLORREF& colour) {
    if (!IntProperty(useKey))
        return false;
    colour = static_cast<COLORREF>(COXStringHelper::ParseLONGLONG(GetPropertyValue(colourKey)));
    return true;
}

// The one way to the wx window: an own window comes from the weak reference and is null once
// deleted, a foreign one is asked from its CWnd.
wxWindow* COXWndControl::AttachedWx() {
    if (m_bTracked)
        return m_ctrlWnd.GetWxWindow();
    return WxOf(m_pAttachWnd);
}

// Makes the window the control's own, to be destroyed with it; face, when given, is the CWnd shown
// to callers instead of m_ctrlWnd.
void COXWndControl::TakeWindow(wxWindow* window, CWnd* face) {
    m_ctrlWnd.SetWindow(window);
    if (!window)
        return;
    AttachWindow(face ? face : &m_ctrlWnd);
    // Set after AttachWindow, which clears it.
    m_bTracked = true;
}

void COXWndControl::DestroyWindow() {
    // Detaches first, so a notification raised while the window goes finds no window and is
    // refused by AcceptsNotify. A foreign window stays attached and is not destroyed.
    if (m_bTracked || m_pAttachWnd == &m_ctrlWnd)
        DetachWindow();
    m_ctrlWnd.DestroyWindow();
}

// The cast brings negative wx ids back: -2001 arrives as 4294965295 and compares equal again.
bool COXWndControl::AcceptsNotify(UINT commandId) {
    return m_bEnableEvent && AttachedWx() && static_cast<int>(commandId) == m_nControlID;
}

// Keeps what BuildContext needs later; the parent's handle serves as cookie, 0 without a parent.
// builderData is borrowed.
void COXWndControl::KeepBuilder(CWnd* parent, CONTEXTBUILDER builder, COXObject* builderData) {
    m_builder = builder;
    m_builderData = builderData;
    m_builderCookie = parent ? reinterpret_cast<uintptr_t>(parent->GetSafeHwnd()) : 0;
}

CString COXWndControl::BuildContext(COXObject* params, int actInstId) {
    if (!m_builder)
        return CString();
    return m_builder(params, actInstId, m_builderCookie);
}

wxWindow* COXWndControl::WxOf(CWnd* window) {
    return window ? window->GetWxWindow() : nullptr;
}

// The label by default. Kinds whose caption sits elsewhere override this pair, through which
// UpdateControlWnd compares and writes the caption.
CString COXWndControl::GetWindowText() {
    wxWindow* window = AttachedWx();
    return window ? FromWx(window->GetLabel()) : CString();
}

void COXWndControl::SetWindowText(const CString& text) {
    if (wxWindow* window = AttachedWx())
        window->SetLabel(ToWx(text));
}

}  // namespace CommonControl
