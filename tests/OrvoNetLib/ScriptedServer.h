// A TCP server on 127.0.0.1 whose handler plays a script on each accepted connection (its own
// thread) and keeps every byte the client sent, in accept order. Handlers are named after the
// faults they play. Every read is bounded (60 s by default), so a fault fails a test instead of
// hanging it.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackSocket.h"

class ScriptedConnection {
public:
    ScriptedConnection(loopback::Socket socket, const std::atomic<bool>& stop, std::string& log,
                       std::mutex& lock)
        : m_socket(std::move(socket)), m_stop(stop), m_log(log), m_lock(lock) {}

    // Exactly n bytes, or fewer when the client closed or the wait ran out.
    std::string Read(size_t n, int timeoutMs = 60000);
    // Up to and including the next LF (a command line), or what came before the end.
    std::string ReadLine(int timeoutMs = 60000);
    // Up to and including the blank line that ends a head.
    std::string ReadHead(int timeoutMs = 60000);
    // Everything until the client closes (or the wait ends).
    std::string ReadToEnd(int timeoutMs = 60000);
    bool Send(const std::string& bytes);
    // Sends back what comes until the client closes.
    void Echo(int timeoutMs = 60000);
    // The peer's address as the server sees it.
    int fd() const { return m_socket.fd(); }
    void Close() { m_socket.Close(); }
    bool Stopping() const { return m_stop; }

private:
    // Receives more bytes into m_buffer; false at the end, on an error or after timeoutMs.
    bool Fill(int timeoutMs);
    std::string Take(size_t n);

    loopback::Socket m_socket;
    const std::atomic<bool>& m_stop;
    std::string& m_log;
    std::mutex& m_lock;
    std::string m_buffer;
};

class ScriptedServer {
public:
    using Handler = std::function<void(ScriptedConnection&)>;

    explicit ScriptedServer(Handler handler);
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    int port() const { return m_port; }
    // Bytes received on each connection so far, in accept order.
    std::vector<std::string> Received() const;
    int Connections() const;
    // Waits (up to 60 s) until count handlers have ended.
    bool WaitHandled(int count) const;

private:
    void Run();

    Handler m_handler;
    int m_port = 0;
    loopback::Socket m_listener;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_lock;
    std::vector<std::unique_ptr<std::string>> m_logs;
    std::atomic<int> m_handled{0};
    std::vector<std::thread> m_workers;
    std::thread m_thread;
};
