/*
 * Carries a window message through wx event handling. QueueWindowMessage hands the event to wx,
 * and its destructor releases the payload unless a handler called SetResult.
 */
#include "OrvoPlatform/gui/WindowMessage.h"

wxDEFINE_EVENT(wxEVT_OX_WINDOW_MESSAGE, COXWindowMessageEvent);

COXWindowMessageEvent::COXWindowMessageEvent(UINT message, WPARAM wParam, LPARAM lParam,
                                             PostedMessageRelease release)
    : wxEvent(0, wxEVT_OX_WINDOW_MESSAGE),
      m_message(message),
      m_wParam(wParam),
      m_lParam(lParam),
      m_release(release) {}

COXWindowMessageEvent::~COXWindowMessageEvent() {
    if (!m_handled && m_release)
        m_release(m_message, m_wParam, m_lParam);
}

wxEvent* COXWindowMessageEvent::Clone() const {
    // The copy gets no release function; otherwise the payload would be released twice.
    auto* copy = new COXWindowMessageEvent(m_message, m_wParam, m_lParam, nullptr);
    copy->SetEventObject(GetEventObject());
    return copy;
}

void QueueWindowMessage(wxEvtHandler* handler, UINT message, WPARAM wParam, LPARAM lParam,
                        PostedMessageRelease release) {
    auto* event = new COXWindowMessageEvent(message, wParam, lParam, release);
    if (!handler) {
        // Without a handler, deleting the event releases the payload at once.
        delete event;
        return;
    }
    wxQueueEvent(handler, event);
}
