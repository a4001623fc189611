// CommonControl::COXWndEvent, the event object of the card controls.
#pragma once

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OvAppGuiMod/cards/IOXWndControl.h"
#include "OvAppGuiMod/cards/IOXWndEvent.h"

namespace CommonControl {

// Carries one event from a control to its handlers: the sender, a name and a map of text
// parameters. FireWndEvent makes it on the stack, and the control pointer is borrowed, so neither
// outlasts the call.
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

}  // namespace CommonControl
