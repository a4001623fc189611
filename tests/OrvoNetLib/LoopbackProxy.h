// An HTTP proxy on 127.0.0.1 for tests: it keeps the head of every request it receives,
// forwards plain requests (absolute address) to their server on 127.0.0.1 without the
// Proxy-Authorization and Proxy-Connection lines, as a proxy does, and tunnels CONNECT. Targets
// other than 127.0.0.1 are refused.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackSocket.h"

class LoopbackProxy {
public:
    LoopbackProxy();
    ~LoopbackProxy();
    LoopbackProxy(const LoopbackProxy&) = delete;
    LoopbackProxy& operator=(const LoopbackProxy&) = delete;

    int port() const { return m_port; }
    // The heads received, in order.
    std::vector<std::string> Heads() const;

private:
    void Run();
    void Serve(loopback::Socket client);

    int m_port = 0;
    loopback::Socket m_listener;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_lock;
    std::vector<std::string> m_heads;
    std::vector<std::thread> m_workers;
    std::thread m_thread;
};
