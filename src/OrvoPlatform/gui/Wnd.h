// The class-library names that the application interface hands around, over wx.
//
// CWnd: the base of every window the framework passes as a CWnd: it answers window messages in
// WindowProc, and its handle (GetSafeHwnd) is registered on first use as a window target, so
// SendMessage and PostMessage from any thread reach WindowProc on the GUI thread. The handle is
// unregistered when the wx window is destroyed or the CWnd goes, whichever comes first.
// CFrameWnd: the base of act-instance windows, made in place inside a parent wx window.
// CWinApp, CView, CMultiDocTemplate: names without behaviour of their own.
//
// Thread safety: GUI thread, except GetSafeHwnd of a window whose handle already exists.
#pragma once

#include <atomic>

#include "OrvoPlatform/core/MessageTarget.h"
#include "OrvoPlatform/core/Object.h"
#include "OrvoPlatform/core/RuntimeClass.h"
#include "OrvoPlatform/core/WinTypes.h"

class wxWindow;

class CWnd : public CObject, public IMessageTarget {
public:
    // The private messages a window answers, and the command message.
    static constexpr UINT kFirstPrivateMessage = 0x1400;
    static constexpr UINT kLastPrivateMessage = 0x23FF;
    static constexpr UINT kCommandMessage = 0x0111;

    CWnd() = default;
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // The wx window; null while there is none.
    virtual wxWindow* GetWxWindow() { return nullptr; }
    // The handle, registered on first use; null without a wx window.
    HWND GetSafeHwnd();
    // The window's answer to a message; 0 by default.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
        return WindowProc(msg, wParam, lParam);
    }

private:
    std::atomic<HWND> m_hWnd{nullptr};
};

class CFrameWnd : public CWnd {
public:
    // The initialisation message of an act-instance window (lParam: the caller-contexts document,
    // a wide text valid during the call).
    static constexpr UINT kInitFromContextMessage = 0x140B;

    // Makes the wx window as a child of parent; 1 when made. The default makes nothing.
    virtual int CreateInPlace(wxWindow* parent, UINT resourceId, const wchar_t* contextXml);
    // Builds the content from the caller-contexts document; the default does nothing.
    virtual void OnInitFromContext(const wchar_t* contextXml);
    // 0x140B calls OnInitFromContext; the rest as CWnd.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CWinApp {
public:
    virtual ~CWinApp();
};

class CView : public CWnd {
public:
    ~CView() override;
};

class CMultiDocTemplate : public CObject {
public:
    ~CMultiDocTemplate() override;
};
