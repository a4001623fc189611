// A loopback HTTP server (127.0.0.1 only) whose one page "/held" is held back: a request for it
// waits until the test releases it (or 60 s pass, a bound against hangs), then gets "late". The
// test waits until a request has arrived, so it knows a client is in the middle of a fetch.
#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "OrvoPlatform/core/String.h"

class HeldPageServer {
public:
    HeldPageServer() {
        m_server.Get("/held", [this](const httplib::Request&, httplib::Response& response) {
            std::unique_lock<std::mutex> hold(m_mutex);
            ++m_arrived;
            m_changed.notify_all();
            m_changed.wait_for(hold, std::chrono::seconds(60), [this] { return m_released; });
            response.set_content("late", "text/plain");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::yield();
    }
    ~HeldPageServer() {
        Release();
        m_server.stop();
        m_thread.join();
    }
    HeldPageServer(const HeldPageServer&) = delete;
    HeldPageServer& operator=(const HeldPageServer&) = delete;

    CString Url() const {
        CString url;
        url.Format(L"http://127.0.0.1:%d/held", m_port);
        return url;
    }
    // Whether a request arrived within 60 s.
    bool WaitForRequest() {
        std::unique_lock<std::mutex> hold(m_mutex);
        return m_changed.wait_for(hold, std::chrono::seconds(60), [this] { return m_arrived > 0; });
    }
    // Lets every held request (and every later one) answer.
    void Release() {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_arrived = 0;
    bool m_released = false;
};
