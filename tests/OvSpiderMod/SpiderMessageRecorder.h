// A message target that stands for the crawler's list windows: it keeps a copy of every spider
// message it receives (the payload's text) and frees the payload as a list window does.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/MessageTarget.h"
#include "OvSpiderMod/engine/SpiderMessages.h"

struct SpiderMessage {
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;  // 0 when the payload was a heap object
    COXObject bag;      // a COXObject payload
    CString text;       // a CString payload
    SPIDERURLLOGINFO row;
};

class SpiderMessageRecorder : public IMessageTarget {
public:
    SpiderMessageRecorder() : m_handle(RegisterMessageTarget(this)) {}
    ~SpiderMessageRecorder() override { UnregisterMessageTarget(m_handle); }
    SpiderMessageRecorder(const SpiderMessageRecorder&) = delete;
    SpiderMessageRecorder& operator=(const SpiderMessageRecorder&) = delete;

    HWND Handle() const { return m_handle; }

    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
        SpiderMessage message;
        message.msg = msg;
        message.wParam = wParam;
        switch (msg) {
            case WM_SPIDER_RUNSTATUS:
            case WM_SPIDER_SITEEVENT:
            case WM_SPIDER_SHEETCHANGE:
                if (lParam)
                    message.bag = *reinterpret_cast<COXObject*>(lParam);
                break;
            case WM_SPIDER_STATUSTEXT:
            case WM_SPIDER_NEWRECORD:
                if (lParam)
                    message.text = *reinterpret_cast<CString*>(lParam);
                break;
            case WM_SPIDER_URLLOG:
                if (lParam)
                    message.row = *reinterpret_cast<SPIDERURLLOGINFO*>(lParam);
                break;
            default:
                message.lParam = lParam;
                break;
        }
        ReleaseSpiderMessage(msg, wParam, lParam);
        {
            std::lock_guard<std::mutex> hold(m_mutex);
            m_messages.push_back(message);
        }
        m_changed.notify_all();
        return 0;
    }

    std::vector<SpiderMessage> Messages(UINT msg = 0) const {
        std::lock_guard<std::mutex> hold(m_mutex);
        std::vector<SpiderMessage> found;
        for (const SpiderMessage& message : m_messages)
            if (!msg || message.msg == msg)
                found.push_back(message);
        return found;
    }

    // Waits (at most timeout) until test holds for the messages received; its last answer.
    bool WaitFor(const std::function<bool(const std::vector<SpiderMessage>&)>& test,
                 std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        std::unique_lock<std::mutex> hold(m_mutex);
        return m_changed.wait_for(hold, timeout, [&] { return test(m_messages); });
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<SpiderMessage> m_messages;
    HWND m_handle;
};
