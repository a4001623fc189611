// IOXWndControl: the card field control as its owners drive it. Owners create a control by class
// id through the application's registry, cast the created object to this interface, register
// themselves as event handlers and delete the control with Release.
//
// Properties are text values of a COXObject (case-insensitive keys); integers and flags read as
// decimal text, empty or other text as 0. Windows are CWnd pointers that the control does not own
// unless its kind made them.
//
// The context builder is the owner's function that answers the context document of an act
// instance; the builder data is the owner's value bag, handed on unchanged (not owned). The owner
// travels as the builder's cookie: its window handle, never an address.
//
// Thread safety: GUI thread only. The destructor is defined in the common library, so the type has
// one identity in the process.
#pragma once

#include <cstdint>

#include "OrvoCmnDll/foundation/OXActCtxBuilders.h"
#include "OrvoPlatform/core/Rect.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"
#include "OvAppGuiMod/cards/IOXEventHandler.h"

class CWnd;
class COXObject;

// A second name for the act-context builder of the act-instance table.
using CONTEXTBUILDER = ACTCTXBUILDER;

class IOXWndControl : public IOXEventHandler {
public:
    ~IOXWndControl() override;

    virtual void GetControlRect(CRect& rect) = 0;
    virtual int GetControlID() = 0;
    virtual CString GetPropertyValue(const wchar_t* key) = 0;
    // The property map itself; the owner may add keys.
    virtual COXObject* GetProperties() = 0;
    virtual CString GetControlValue() = 0;
    virtual void SetControlValue(const wchar_t* value) = 0;
    // The control name, or "FieldName" when no name was set; empty for kinds without a name.
    virtual CString GetControlName() = 0;
    virtual void SetControlName(const wchar_t* name) = 0;
    virtual void AttachWindow(CWnd* window) = 0;
    virtual int DetachWindow() = 0;
    virtual CWnd* GetAttachWnd() = 0;
    // The owner's font (not owned).
    virtual void SetControlFont(const LOGFONT* font) = 0;
    virtual void EnableWndEvent(int enable) = 0;
    virtual void SuspendWndEvent() = 0;
    virtual void ResumeWndEvent() = 0;
    virtual void AddEventHandler(IOXEventHandler* handler) = 0;
    virtual void RemoveEventHandler(IOXEventHandler* handler) = 0;
    virtual void RemoveAllEventHandlers() = 0;
    virtual void AddLinkedControl(IOXWndControl* control) = 0;
    virtual void RemoveLinkedControl(IOXWndControl* control) = 0;
    virtual void RemoveAllLinkedControls() = 0;
    // Makes the window as a child of parent; FALSE when it could not be made.
    virtual BOOL CreateControlWnd(CWnd* parent, int controlId, CONTEXTBUILDER builder,
                                  COXObject* builderData) = 0;
    virtual BOOL CreateFromProperties(CWnd* parent, COXObject* properties, CONTEXTBUILDER builder,
                                      COXObject* builderData) = 0;
    virtual void UpdateControlWnd() = 0;
    // TRUE when the notification is claimed.
    virtual BOOL OnControlNotify(UINT commandId, int code, void* extra, void* handlerInfo) = 0;
    virtual void SetControlParam(const wchar_t* param) = 0;
    virtual CString ActInvoke(const wchar_t* function, const wchar_t* paramsXml) = 0;
    // Deletes the control (its window first).
    virtual void Release() = 0;
    virtual void SetCheck(int check) = 0;
    virtual int GetElementType() = 0;
    virtual CString GetFieldName() = 0;
    virtual CString GetCaption() = 0;
    virtual CString GetDefaultValue() = 0;
    virtual int IsVisible() = 0;
    virtual int IsEnable() = 0;
    virtual int IsReadOnly() = 0;
    virtual int GetTabOrder() = 0;
    virtual int GetTop() = 0;
    virtual int GetLeft() = 0;
    virtual int GetWidth() = 0;
    virtual int GetHeight() = 0;
    virtual int IsMultiValues() = 0;
    virtual int IsValueToXML() = 0;
    virtual CString GetValueToField() = 0;
    virtual int IsEnableControl() = 0;
    virtual CString GetEnableExpress() = 0;
    virtual int IsVisibleControl() = 0;
    virtual CString GetVisibleExpress() = 0;
    virtual BOOL IsPositionChanged() = 0;
    virtual void UpdateEnableState() = 0;
    virtual void UpdateVisibleState() = 0;
    virtual void SetProperties(COXObject* properties) = 0;
    virtual void ApplyFontDesc() = 0;
};
