// The plain socket server.
#include "RawHttpServer.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

// Serves one connection at a time on a background thread: it reads a request, stores it, sends the
// responder's bytes and drops the connection. Storing comes before answering, so a client that has
// its response will find the request in Requests(). A mutex guards the stored list between the
// server thread and the tests. The helpers on a request take its header lines from the untouched
// head, and RawResponse builds bytes that a responder can return.
std::vector<std::string> RawRequest::HeaderLines() const {
    std::vector<std::string> lines;
    size_t start = head.find("\r\n");
    while (start != std::string::npos) {
        size_t end = head.find("\r\n", start + 2);
        // Two line ends in a row are the blank line that closes the head.
        if (end == std::string::npos || end == start + 2)
            break;
        lines.push_back(head.substr(start + 2, end - start - 2));
        start = end;
    }
    return lines;
}

int RawRequest::CountHeader(const std::string& name) const {
    auto lower = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
        return s;
    };
    int count = 0;
    for (const std::string& line : HeaderLines())
        count += lower(line.substr(0, line.find(':'))) == lower(name);
    return count;
}

RawHttpServer::RawHttpServer(Responder responder) : m_responder(std::move(responder)) {
    // Listening comes before the thread starts, so Run finds a ready socket and Url() has its port
    // once the constructor returns.
    m_listener = loopback::Listen(m_port);
    m_thread = std::thread([this] { Run(); });
}

RawHttpServer::~RawHttpServer() {
    // Run notices the flag between connections, and the join keeps the members alive until it has
    // left.
    m_stop = true;
    m_thread.join();
}

std::string RawHttpServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::vector<RawRequest> RawHttpServer::Requests() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_requests;
}

void RawHttpServer::Run() {
    while (!m_stop) {
        // The 50 ms limit lets an idle server look at m_stop regularly.
        loopback::Socket connection = loopback::Accept(m_listener, 50);
        if (!connection.valid())
            continue;
        RawRequest request;
        std::string rest;
        if (!loopback::ReadHead(connection, request.head, rest, 2000))
            continue;
        size_t length =
            std::strtoul(loopback::HeaderValue(request.head, "Content-Length").c_str(), nullptr, 10);
        // Bytes that arrived together with the head are the start of the body.
        request.body = std::move(rest);
        loopback::ReadExactly(connection, request.body, length, 2000);
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_requests.push_back(request);
        }
        // The responder runs without the lock held, so it may call Requests() itself.
        loopback::SendAll(connection, m_responder(request));
    }
}

std::string RawResponse(const std::string& status, const std::vector<std::string>& headers,
                        const std::string& body, bool withLength) {
    std::string response = "HTTP/1.1 " + status + "\r\n";
    for (const std::string& line : headers)
        response += line + "\r\n";
    if (withLength)
        response += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    response += "Connection: close\r\n\r\n";
    return response + body;
}
