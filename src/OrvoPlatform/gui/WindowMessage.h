// COXWindowMessageEvent: a window message as a wx event (wxEVT_OX_WINDOW_MESSAGE). A window that
// answers messages binds the event and sets its result.
//
// A queued event owns its payload: unless the handler marks it handled (SetResult), its release
// runs when the event is deleted, also when the window is gone before delivery.
#pragma once

#include <wx/event.h>

#include "OrvoPlatform/core/MessageTarget.h"
#include "OrvoPlatform/core/WinTypes.h"

class COXWindowMessageEvent : public wxEvent {
public:
    COXWindowMessageEvent(UINT message = 0, WPARAM wParam = 0, LPARAM lParam = 0,
                          PostedMessageRelease release = nullptr);
    ~COXWindowMessageEvent() override;

    UINT GetMessage() const { return m_message; }
    WPARAM GetWParam() const { return m_wParam; }
    LPARAM GetLParam() const { return m_lParam; }
    LRESULT GetResult() const { return m_result; }
    // Sets the answer and marks the payload as taken by the handler.
    void SetResult(LRESULT result) {
        m_result = result;
        m_handled = true;
    }
    bool WasHandled() const { return m_handled; }
    // A copy that owns nothing.
    wxEvent* Clone() const override;

private:
    UINT m_message;
    WPARAM m_wParam;
    LPARAM m_lParam;
    PostedMessageRelease m_release;
    LRESULT m_result = 0;
    bool m_handled = false;
};

wxDECLARE_EVENT(wxEVT_OX_WINDOW_MESSAGE, COXWindowMessageEvent);

// Queues the message for the window's handler (GUI thread, or a window known to outlive the call).
void QueueWindowMessage(wxEvtHandler* handler, UINT message, WPARAM wParam, LPARAM lParam,
                        PostedMessageRelease release = nullptr);
