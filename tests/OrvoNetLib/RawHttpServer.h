// A plain socket HTTP server on 127.0.0.1 for tests where exact bytes matter: it keeps every
// request exactly as received (head and the body its Content-Length announces) and answers each
// with the bytes its responder gives, then closes the connection.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackSocket.h"

// One request as received.
struct RawRequest {
    std::string head;  // request line and header lines, ending with the blank line
    std::string body;

    std::string RequestLine() const { return head.substr(0, head.find("\r\n")); }
    // The header lines as sent, without CR LF.
    std::vector<std::string> HeaderLines() const;
    // How many header lines carry that name (without case).
    int CountHeader(const std::string& name) const;
    std::string Header(const std::string& name) const { return loopback::HeaderValue(head, name); }
};

class RawHttpServer {
public:
    // The full response bytes for a request.
    using Responder = std::function<std::string(const RawRequest&)>;

    explicit RawHttpServer(Responder responder);
    ~RawHttpServer();
    RawHttpServer(const RawHttpServer&) = delete;
    RawHttpServer& operator=(const RawHttpServer&) = delete;

    int port() const { return m_port; }
    // "http://127.0.0.1:<port><path>".
    std::string Url(const std::string& path) const;
    std::vector<RawRequest> Requests() const;

private:
    void Run();

    Responder m_responder;
    int m_port = 0;
    loopback::Socket m_listener;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_lock;
    std::vector<RawRequest> m_requests;
    std::thread m_thread;
};

// A response: status line, header lines (each without CR LF) and body; a Content-Length line is
// added unless withLength is false.
std::string RawResponse(const std::string& status, const std::vector<std::string>& headers,
                        const std::string& body, bool withLength = true);
