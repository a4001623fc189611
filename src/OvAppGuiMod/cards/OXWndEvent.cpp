// COXWndEvent: one event of a card control.
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OvAppGuiMod/cards/OXWndControl.h"

namespace CommonControl {

// Stores what FireWndEvent passes and gives it back to the handlers. Null text for the event name
// or a parameter value becomes an empty string, so handlers read a string in either case.
COXWndEvent::COXWndEvent(IOXWndControl* control, const wchar_t* name)
    : m_control(control), m_name(name ? name : L"") {}

COXWndEvent::~COXWndEvent() = default;

IOXWndControl* COXWndEvent::GetWndControl() {
    return m_control;
}

CString COXWndEvent::GetEventName() {
    return m_name;
}

void COXWndEvent::SetEventParam(const wchar_t* name, const wchar_t* value) {
    m_params.SetAt(name, value ? value : L"");
}

CString COXWndEvent::GetEventParam(const wchar_t* name) {
    return m_params.GetValue(name);
}

}  // namespace CommonControl
