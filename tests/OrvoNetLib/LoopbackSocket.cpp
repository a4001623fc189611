// POSIX sockets on 127.0.0.1 for the test servers.
#include "LoopbackSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

namespace loopback {

namespace {

// Wraps blocking IPv4 stream sockets so that test servers can listen, connect, read with time-outs
// and relay bytes. Sockets are returned as owning objects, and an invalid one stands for failure
// or time-out. Reads wait in poll before calling recv, so a silent peer cannot hold them for good.
// ReadHead hands back the bytes it read past the head, and a caller must use these before reading
// the socket again.
sockaddr_in LoopbackAddress(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return address;
}

// A hang-up or socket error also makes poll return a positive count, so true means that recv will
// not wait, not that there are bytes to read.
bool WaitReadable(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, timeoutMs) > 0;
}

}  // namespace

void Socket::Close() {
    if (m_fd >= 0) {
        ::close(m_fd);
        // Marking the socket as empty makes a second Close harmless, such as the destructor's
        // after an explicit one; the number may by then belong to another descriptor.
        m_fd = -1;
    }
}

Socket Listen(int& port) {
    Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    int yes = 1;
    setsockopt(s.fd(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    sockaddr_in address = LoopbackAddress(0);
    if (::bind(s.fd(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(s.fd(), 16) != 0)
        return Socket();
    // The address was bound with port 0, so the port the system chose has to be read back.
    socklen_t length = sizeof(address);
    getsockname(s.fd(), reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return s;
}

Socket Accept(const Socket& listener, int timeoutMs) {
    if (!WaitReadable(listener.fd(), timeoutMs))
        return Socket();
    return Socket(::accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC));
}

Socket ConnectLoopback(int port) {
    Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address = LoopbackAddress(port);
    if (::connect(s.fd(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
        return Socket();
    return s;
}

bool SendAll(const Socket& socket, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error result instead of a SIGPIPE that would end the test process.
        ssize_t n = ::send(socket.fd(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

bool ReadHead(const Socket& socket, std::string& head, std::string& rest, int timeoutMs) {
    // Reading starts with what an earlier call left in rest, so a second request that arrived
    // together with the first is not lost.
    std::string buffer = std::move(rest);
    rest.clear();
    char chunk[4096];
    while (true) {
        // The whole buffer is searched after each read, so a blank line split between two reads is
        // still found.
        size_t end = buffer.find("\r\n\r\n");
        if (end != std::string::npos) {
            head = buffer.substr(0, end + 4);
            rest = buffer.substr(end + 4);
            return true;
        }
        // The time-out starts anew with each wait for bytes.
        if (!WaitReadable(socket.fd(), timeoutMs))
            return false;
        ssize_t n = ::recv(socket.fd(), chunk, sizeof(chunk), 0);
        if (n <= 0)
            return false;
        buffer.append(chunk, static_cast<size_t>(n));
    }
}

bool ReadExactly(const Socket& socket, std::string& buffer, size_t length, int timeoutMs) {
    char chunk[4096];
    while (buffer.size() < length) {
        if (!WaitReadable(socket.fd(), timeoutMs))
            return false;
        // No more than the missing bytes are asked for, so whatever follows them stays in the
        // socket for the next read.
        ssize_t n = ::recv(socket.fd(), chunk, std::min(sizeof(chunk), length - buffer.size()), 0);
        if (n <= 0)
            return false;
        buffer.append(chunk, static_cast<size_t>(n));
    }
    return true;
}

std::string HeaderValue(const std::string& head, const std::string& name) {
    auto lower = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
        return s;
    };
    // With the colon in the key, "Content" does not match a "Content-Length:" line.
    const std::string key = lower(name) + ":";
    size_t start = head.find("\r\n");
    while (start != std::string::npos && start + 2 < head.size()) {
        size_t end = head.find("\r\n", start + 2);
        std::string line = head.substr(start + 2, end - start - 2);
        if (lower(line.substr(0, key.size())) == key) {
            std::string value = line.substr(key.size());
            // For a value of blanks only, the search gives npos and erase clears the whole string.
            value.erase(0, value.find_first_not_of(' '));
            return value;
        }
        start = end;
    }
    return std::string();
}

void Pipe(const Socket& a, const Socket& b, int idleMs) {
    pollfd fds[2] = {{a.fd(), POLLIN, 0}, {b.fd(), POLLIN, 0}};
    char chunk[16384];
    while (poll(fds, 2, idleMs) > 0) {
        for (int i = 0; i < 2; ++i) {
            // A hang-up or error must lead to recv as well: it reports the end of the stream,
            // while skipping it would make poll return at once again and again.
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            ssize_t n = ::recv(fds[i].fd, chunk, sizeof(chunk), 0);
            if (n <= 0)
                return;
            if (!SendAll(i == 0 ? b : a, std::string(chunk, static_cast<size_t>(n))))
                return;
        }
    }
}

}  // namespace loopback
