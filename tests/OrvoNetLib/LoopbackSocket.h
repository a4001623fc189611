// Small POSIX socket helpers for the loopback test servers: every socket here listens on or
// connects to 127.0.0.1 only.
#pragma once

#include <string>

namespace loopback {

// A socket that closes itself.
class Socket {
public:
    Socket() = default;
    explicit Socket(int fd) : m_fd(fd) {}
    ~Socket() { Close(); }
    Socket(Socket&& other) noexcept : m_fd(other.Release()) {}
    Socket& operator=(Socket&& other) noexcept {
        if (this != &other) {
            Close();
            m_fd = other.Release();
        }
        return *this;
    }

    int fd() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int Release() {
        int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void Close();

private:
    int m_fd = -1;
};

// A listening socket on 127.0.0.1 at a port the system picks; port is set.
Socket Listen(int& port);
// The next connection, or an invalid socket when none came within timeoutMs.
Socket Accept(const Socket& listener, int timeoutMs);
// A connection to 127.0.0.1:port, or an invalid socket.
Socket ConnectLoopback(int port);
// Sends all bytes; false when the peer went away.
bool SendAll(const Socket& socket, const std::string& bytes);
// Reads up to and including the blank line that ends a request or response head, within
// timeoutMs; what was read past it stays in rest. False at end of stream or time-out.
bool ReadHead(const Socket& socket, std::string& head, std::string& rest, int timeoutMs);
// Reads until the buffer holds length bytes; false when the stream ends first.
bool ReadExactly(const Socket& socket, std::string& buffer, size_t length, int timeoutMs);
// The value of a header in a head (name without case), or empty.
std::string HeaderValue(const std::string& head, const std::string& name);
// Copies bytes both ways until one side closes or nothing moves for idleMs.
void Pipe(const Socket& a, const Socket& b, int idleMs);

}  // namespace loopback
