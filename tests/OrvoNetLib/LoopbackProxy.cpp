// The loopback proxy.
#include "LoopbackProxy.h"

#include <cstdlib>
#include <sstream>

namespace {

// Splits "127.0.0.1:port" (with or without a scheme and path); port 0 when it is not loopback.
int LoopbackPort(std::string target) {
    size_t scheme = target.find("://");
    if (scheme != std::string::npos)
        target = target.substr(scheme + 3);
    target = target.substr(0, target.find('/'));
    const std::string host = "127.0.0.1:";
    if (target.compare(0, host.size(), host) != 0)
        return 0;
    // atoi stops at the first character that is no digit and gives 0 when there is none, which
    // Serve refuses like a foreign host.
    return std::atoi(target.c_str() + host.size());
}

}  // namespace

LoopbackProxy::LoopbackProxy() {
    // Listening comes before the thread starts, because Run polls m_listener at once and port()
    // must be known when the constructor returns.
    m_listener = loopback::Listen(m_port);
    m_thread = std::thread([this] { Run(); });
}

LoopbackProxy::~LoopbackProxy() {
    m_stop = true;
    // Run is joined before the workers: it alone adds to m_workers, so the vector no longer
    // changes in the loop below. Accept waits at most 50 ms, so the flag is soon seen.
    m_thread.join();
    for (std::thread& worker : m_workers)
        worker.join();
}

std::vector<std::string> LoopbackProxy::Heads() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_heads;
}

void LoopbackProxy::Run() {
    while (!m_stop) {
        loopback::Socket client = loopback::Accept(m_listener, 50);
        if (client.valid())
            m_workers.emplace_back([this, fd = client.Release()] { Serve(loopback::Socket(fd)); });
    }
}

void LoopbackProxy::Serve(loopback::Socket client) {
    std::string head, rest;
    if (!loopback::ReadHead(client, head, rest, 2000))
        return;
    {
        // The head is kept before the target is checked, so refused requests show up in Heads()
        // too. The lock ends before any forwarding, so a slow transfer does not block readers.
        std::lock_guard<std::mutex> guard(m_lock);
        m_heads.push_back(head);
    }
    std::istringstream line(head.substr(0, head.find("\r\n")));
    std::string method, target, version;
    line >> method >> target >> version;
    int port = LoopbackPort(target);
    loopback::Socket server = port > 0 ? loopback::ConnectLoopback(port) : loopback::Socket();
    if (!server.valid()) {
        loopback::SendAll(client, "HTTP/1.0 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
        return;
    }
    if (method == "CONNECT") {
        loopback::SendAll(client, "HTTP/1.0 200 Connection established\r\n\r\n");
        // Bytes that came right behind the CONNECT head were already taken from the socket, so
        // Pipe would not see them.
        if (!rest.empty())
            loopback::SendAll(server, rest);
        loopback::Pipe(client, server, 3000);
        return;
    }
    // Origin form, and the hop-by-hop proxy lines left out.
    size_t pathStart = target.find('/', target.find("://") + 3);
    std::string forwarded = method + " " + (pathStart == std::string::npos ? "/" : target.substr(pathStart)) +
                            " " + version + "\r\n";
    size_t start = head.find("\r\n");
    while (start != std::string::npos) {
        size_t end = head.find("\r\n", start + 2);
        // Two line ends in a row mark the blank line after the last header.
        if (end == std::string::npos || end == start + 2)
            break;
        std::string headerLine = head.substr(start + 2, end - start - 2);
        std::string name = headerLine.substr(0, headerLine.find(':'));
        // Only the copy used for comparing is put in lower case; the line itself is forwarded as
        // it came.
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name != "proxy-authorization" && name != "proxy-connection")
            forwarded += headerLine + "\r\n";
        start = end;
    }
    forwarded += "\r\n" + rest;
    loopback::SendAll(server, forwarded);
    loopback::Pipe(client, server, 3000);
}
