// CommonControl::COXWndEvent, the event object of the card controls, and the abstract
// CommonControl::COXWndControl, the base of the 22 kinds: the property map, the event handlers,
// the linked controls, the attached window and the common window updates.
//
// The property logic needs no window: without an attached window the window updates do nothing.
// A kind makes its wx window in CreateControlWnd and keeps it in a COXCtrlWnd; Release destroys
// the wx window before the control is deleted, and the wx side never deletes the control.
//
// Thread safety: GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/Object.h"
#include "OrvoPlatform/core/RuntimeClass.h"
#include "OrvoPlatform/gui/Wnd.h"
#include "OvAppGuiMod/cards/IOXWndControl.h"
#include "OvAppGuiMod/cards/IOXWndEvent.h"

class wxWindow;

namespace CommonControl {

class COXWndEvent : public IOXWndEvent {
public:
    COXWndEvent(IOXWndControl* control, const wchar_t* name);
    ~COXWndEvent() override;

    IOXWndControl* GetWndControl() override;
    CString GetEventName() override;
    void SetEventParam(const wchar_t* name, const wchar_t* value) override;
    CString GetEventParam(const wchar_t* name) override;

private:
    IOXWndControl* m_control;
    CString m_name;
    COXObject m_params;
};

// The CWnd face of a control's wx window. It follows the wx window: once that is destroyed (by the
// control or with its parent) GetWxWindow answers null. Messages sent to its handle reach
// WindowProc, which a kind may route (the hosted act-instance control relays them).
class COXCtrlWnd : public CWnd {
public:
    COXCtrlWnd();
    ~COXCtrlWnd() override;

    wxWindow* GetWxWindow() override;
    // Takes the window (made by the kind, a child of its parent); a window held before is destroyed.
    void SetWindow(wxWindow* window);
    // Destroys the wx window when it is still there.
    void DestroyWindow();

private:
    struct Tracker;
    std::unique_ptr<Tracker> m_tracker;
};

class COXWndControl : public IOXWndControl {
public:
    COXWndControl();
    ~COXWndControl() override;
    COXWndControl(const COXWndControl&) = delete;
    COXWndControl& operator=(const COXWndControl&) = delete;

    void HandleWndEvent(IOXWndEvent* event, COXObject* params) override;
    void GetControlRect(CRect& rect) override;
    int GetControlID() override;
    CString GetPropertyValue(const wchar_t* key) override;
    COXObject* GetProperties() override;
    CString GetControlValue() override;
    void SetControlValue(const wchar_t* value) override;
    CString GetControlName() override;
    void SetControlName(const wchar_t* name) override;
    void AttachWindow(CWnd* window) override;
    int DetachWindow() override;
    CWnd* GetAttachWnd() override;
    void SetControlFont(const LOGFONT* font) override;
    void EnableWndEvent(int enable) override;
    void SuspendWndEvent() override;
    void ResumeWndEvent() override;
    void AddEventHandler(IOXEventHandler* handler) override;
    void RemoveEventHandler(IOXEventHandler* handler) override;
    void RemoveAllEventHandlers() override;
    void AddLinkedControl(IOXWndControl* control) override;
    void RemoveLinkedControl(IOXWndControl* control) override;
    void RemoveAllLinkedControls() override;
    // Most kinds destroy an earlier window first (DestroysFirst), then SetProperties and
    // CreateControlWnd.
    BOOL CreateFromProperties(CWnd* parent, COXObject* properties, CONTEXTBUILDER builder,
                              COXObject* builderData) override;
    void UpdateControlWnd() override;
    void SetControlParam(const wchar_t* param) override;
    CString ActInvoke(const wchar_t* function, const wchar_t* paramsXml) override;
    void Release() override;
    void SetCheck(int check) override;
    int GetElementType() override;
    CString GetFieldName() override;
    CString GetCaption() override;
    CString GetDefaultValue() override;
    int IsVisible() override;
    int IsEnable() override;
    int IsReadOnly() override;
    int GetTabOrder() override;
    int GetTop() override;
    int GetLeft() override;
    int GetWidth() override;
    int GetHeight() override;
    int IsMultiValues() override;
    int IsValueToXML() override;
    CString GetValueToField() override;
    int IsEnableControl() override;
    CString GetEnableExpress() override;
    int IsVisibleControl() override;
    CString GetVisibleExpress() override;
    BOOL IsPositionChanged() override;
    void UpdateEnableState() override;
    void UpdateVisibleState() override;
    void SetProperties(COXObject* properties) override;
    void ApplyFontDesc() override;

    // Raises the named event on every handler, in the order added, while events are enabled.
    void FireWndEvent(const wchar_t* name);

    // The handlers and linked controls, in order (for owners and tests).
    size_t GetEventHandlerCount() const { return m_handlers.size(); }
    size_t GetLinkedControlCount() const { return m_linked.size(); }
    int IsWndEventEnabled() const { return m_bEnableEvent; }

protected:
    // An integer property: decimal text, empty or other text 0.
    int IntProperty(const wchar_t* key);
    // A colour property (0x00BBGGRR) when its switch is set; false otherwise.
    bool ColourProperty(const wchar_t* useKey, const wchar_t* colourKey, COLORREF& colour);
    // The attached window's wx side; null without one.
    wxWindow* AttachedWx();
    // The kind's window: made in CreateControlWnd through TakeWindow, destroyed by DestroyWindow
    // and before the control goes.
    COXCtrlWnd& CtrlWnd() { return m_ctrlWnd; }
    // Keeps the wx window the kind made as a child of parent and attaches it (or face, the CWnd
    // of that same window when the window is one); the attachment follows the wx window.
    void TakeWindow(wxWindow* window, CWnd* face = nullptr);
    // Destroys the kind's window and detaches it.
    void DestroyWindow();
    // The window text as UpdateControlWnd compares and sets it: the wx label by default.
    virtual CString GetWindowText();
    virtual void SetWindowText(const CString& text);
    // Whether CreateFromProperties destroys a window made earlier first.
    virtual bool DestroysFirst() { return true; }
    // The checks before a notification is mapped: events on, a window, the control's own id.
    bool AcceptsNotify(UINT commandId);
    // Remembers the owner's builder; the cookie is the parent window's handle.
    void KeepBuilder(CWnd* parent, CONTEXTBUILDER builder, COXObject* builderData);
    // The act-instance context of the owner, empty without a builder.
    CString BuildContext(COXObject* params, int actInstId);
    CONTEXTBUILDER Builder() const { return m_builder; }
    COXObject* BuilderData() const { return m_builderData; }
    // The parent wx window of a CWnd (null when it has none).
    static wxWindow* WxOf(CWnd* window);

    int m_nControlID = 0;
    CWnd* m_pAttachWnd = nullptr;
    const LOGFONT* m_pDefaultFont = nullptr;
    CString m_strControlName;
    int m_bEnableEvent = 1;
    int m_bSavedEvent = 1;
    std::vector<IOXEventHandler*> m_handlers;
    LOGFONT m_ownFont{};
    bool m_bHasOwnFont = false;
    std::vector<IOXWndControl*> m_linked;
    COXObject m_props;

private:
    COXCtrlWnd m_ctrlWnd;
    bool m_bTracked = false;
    CONTEXTBUILDER m_builder = nullptr;
    uintptr_t m_builderCookie = 0;
    COXObject* m_builderData = nullptr;
};

}  // namespace CommonControl
