// LoopbackRelay: a TCP relay on 127.0.0.1 (a port of the system's choosing) to a server on the
// loopback, which a test switches off and on while its clients stay pointed at the relay: switched
// off, every relayed connection is cut and new ones are closed at once, as a stopped server does.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Accepts connections on one thread and gives each relayed pair of sockets a pump thread of its
// own, which copies bytes both ways and closes both sockets at the end. The switch and the stop
// flag are atomics that the accepting thread reads without a lock, while m_lock guards the list of
// open sockets and the list of pumps. Cutting a connection only shuts its sockets down, which
// wakes the pump to clean up. Clients need the port from Port(), which is settled once the
// constructor returns.
class LoopbackRelay {
public:
    LoopbackRelay(std::string host, int port) : m_host(std::move(host)), m_targetPort(port) {
        // Close-on-exec keeps a child program started by the test from inheriting the socket and
        // holding it open after the relay closes it.
        m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port field is still 0 here, which lets the system pick a free one. On failure no
        // thread is started and m_port stays 0.
        if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            listen(m_listener, 16) != 0)
            return;
        socklen_t length = sizeof(address);
        // Reads back the port the system picked; it arrives in network byte order, hence ntohs.
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        // Started last, in the constructor body, when all members are built, including the lock
        // and lists declared after the thread.
        m_accepter = std::thread([this] { Accept(); });
    }
    ~LoopbackRelay() {
        // Set before the listener is shut down, so that when accept4 fails the accepting loop sees
        // the flag and returns instead of trying again.
        m_stopping = true;
        SetOn(false);
        // Wakes an accept4 that is blocked on the listener; closing the descriptor alone would not
        // reliably do so.
        shutdown(m_listener, SHUT_RDWR);
        close(m_listener);
        // No thread exists when listening failed. Joining it before the pumps are collected
        // matters, as only this thread adds to m_pumps.
        if (m_accepter.joinable())
            m_accepter.join();
        std::vector<std::thread> pumps;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            // The threads are moved out under the lock but joined without it: each pump takes
            // m_lock to clean up, so joining while holding it would deadlock.
            pumps.swap(m_pumps);
        }
        for (std::thread& pump : pumps)
            pump.join();
    }
    LoopbackRelay(const LoopbackRelay&) = delete;
    LoopbackRelay& operator=(const LoopbackRelay&) = delete;

    // The relay's port; 0 when it could not listen.
    int Port() const { return m_port; }
    // Off cuts every relayed connection; on relays new ones again.
    void SetOn(bool on) {
        // The flag changes before the cut, so a client accepted from here on is closed by Accept
        // and not relayed.
        m_on = on;
        if (on)
            return;
        std::lock_guard<std::mutex> lock(m_lock);
        // Shutdown, not close: the pump's poll wakes, its read ends, and the pump itself closes
        // the descriptors.
        for (int fd : m_open)
            shutdown(fd, SHUT_RDWR);
    }

private:
    void Accept() {
        while (!m_stopping) {
            int client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) {
                if (m_stopping)
                    return;
                continue;
            }
            // Switched off and target unreachable look alike to the client: its connection is
            // accepted and then closed.
            int server = m_on ? Connect() : -1;
            if (server < 0) {
                close(client);
                continue;
            }
            std::lock_guard<std::mutex> lock(m_lock);
            m_open.push_back(client);
            m_open.push_back(server);
            // Finished pumps stay in the list until the destructor joins them.
            m_pumps.emplace_back([this, client, server] { Pump(client, server); });
        }
    }
    int Connect() const {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(m_targetPort));
        // The host must be a numeric IPv4 address, since inet_pton resolves no names.
        inet_pton(AF_INET, m_host.c_str(), &address.sin_addr);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            close(fd);
            return -1;
        }
        return fd;
    }
    // Copies both ways until either side ends or the relay cuts them.
    void Pump(int a, int b) {
        pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
        char buffer[16384];
        bool open = true;
        while (open && poll(fds, 2, -1) > 0) {
            for (int i = 0; i < 2 && open; ++i) {
                // POLLHUP and POLLERR are reported even though only POLLIN was asked for; the read
                // below then yields the remaining bytes or the end.
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                ssize_t got = read(fds[i].fd, buffer, sizeof(buffer));
                // End of stream from one side ends both directions, so a client that closes only
                // its sending half gets no further answer.
                if (got <= 0) {
                    open = false;
                    break;
                }
                for (ssize_t sent = 0; sent < got && open;) {
                    // A write may take only part: of 10000 bytes read, if 6000 go out, the next
                    // round sends 4000 from offset 6000.
                    ssize_t wrote = write(fds[1 - i].fd, buffer + sent, static_cast<size_t>(got - sent));
                    if (wrote <= 0)
                        open = false;
                    else
                        sent += wrote;
                }
            }
        }
        std::lock_guard<std::mutex> lock(m_lock);
        // Removing and closing happen under one lock, so SetOn cannot shut down a descriptor
        // number that was closed and reused elsewhere.
        for (int fd : {a, b}) {
            for (auto it = m_open.begin(); it != m_open.end(); ++it)
                if (*it == fd) {
                    m_open.erase(it);
                    break;
                }
            close(fd);
        }
    }

    std::string m_host;
    int m_targetPort;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_on{true};
    std::atomic<bool> m_stopping{false};
    std::thread m_accepter;
    std::mutex m_lock;
    std::vector<int> m_open;
    std::vector<std::thread> m_pumps;
};
