// The scripted loopback server of the socket and FTP tests.
#include "ScriptedServer.h"

#include <poll.h>
#include <sys/socket.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// Whole milliseconds, cut off at 0 because poll takes a negative timeout as an endless wait.
int LeftMs(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

}  // namespace

// Receives at most one chunk per call. The wait is split into slices of up to 100 ms so that
// m_stop is noticed soon: 250 ms runs as about 100, 100 and 50, then a last poll of 0. A timeout
// of 0 still picks up bytes that are already queued.
bool ScriptedConnection::Fill(int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!m_stop) {
        int left = LeftMs(deadline);
        pollfd p{m_socket.fd(), POLLIN, 0};
        int ready = poll(&p, 1, std::min(left, 100));
        if (ready > 0) {
            char chunk[65536];
            ssize_t n = recv(m_socket.fd(), chunk, sizeof(chunk), 0);
            if (n <= 0)
                return false;
            m_buffer.append(chunk, static_cast<size_t>(n));
            // Received() reads the log from other threads, so it needs the server's lock; m_buffer
            // belongs to this connection alone.
            std::lock_guard<std::mutex> guard(m_lock);
            m_log.append(chunk, static_cast<size_t>(n));
            return true;
        }
        if (ready < 0 || left == 0)
            return false;
    }
    return false;
}

std::string ScriptedConnection::Take(size_t n) {
    n = std::min(n, m_buffer.size());
    std::string out = m_buffer.substr(0, n);
    m_buffer.erase(0, n);
    return out;
}

// timeoutMs bounds each Fill, so every chunk that arrives starts the wait anew. Surplus bytes stay
// in m_buffer for the next read.
std::string ScriptedConnection::Read(size_t n, int timeoutMs) {
    while (m_buffer.size() < n && Fill(timeoutMs)) {
    }
    return Take(n);
}

std::string ScriptedConnection::ReadLine(int timeoutMs) {
    size_t end;
    while ((end = m_buffer.find('\n')) == std::string::npos && Fill(timeoutMs)) {
    }
    // With "USER a\r\nPASS" buffered, end is 7, so 8 bytes go out and "PASS" stays for the next
    // call.
    return Take(end == std::string::npos ? m_buffer.size() : end + 1);
}

std::string ScriptedConnection::ReadHead(int timeoutMs) {
    size_t end;
    while ((end = m_buffer.find("\r\n\r\n")) == std::string::npos && Fill(timeoutMs)) {
    }
    return Take(end == std::string::npos ? m_buffer.size() : end + 4);
}

std::string ScriptedConnection::ReadToEnd(int timeoutMs) {
    while (Fill(timeoutMs)) {
    }
    return Take(m_buffer.size());
}

bool ScriptedConnection::Send(const std::string& bytes) {
    return loopback::SendAll(m_socket, bytes);
}

void ScriptedConnection::Echo(int timeoutMs) {
    while (true) {
        // Sending comes first, so bytes left over from an earlier read are echoed before new ones
        // are awaited.
        if (!m_buffer.empty() && !Send(Take(m_buffer.size())))
            return;
        if (!Fill(timeoutMs))
            return;
    }
}

ScriptedServer::ScriptedServer(Handler handler) : m_handler(std::move(handler)) {
    m_listener = loopback::Listen(m_port);
    m_thread = std::thread([this] { Run(); });
}

ScriptedServer::~ScriptedServer() {
    m_stop = true;
    // The accept thread ends first: it adds to m_workers, which must not change while the loop
    // below joins them.
    m_thread.join();
    for (std::thread& worker : m_workers)
        worker.join();
}

void ScriptedServer::Run() {
    while (!m_stop) {
        loopback::Socket client = loopback::Accept(m_listener, 100);
        if (!client.valid())
            continue;
        std::string* log;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_logs.push_back(std::make_unique<std::string>());
            // The pointer stays valid while m_logs grows, since the vector moves the unique_ptrs
            // and not the strings.
            log = m_logs.back().get();
        }
        m_workers.emplace_back([this, log, socket = std::move(client)]() mutable {
            ScriptedConnection connection(std::move(socket), m_stop, *log, m_lock);
            m_handler(connection);
            ++m_handled;
        });
    }
}

std::vector<std::string> ScriptedServer::Received() const {
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<std::string> out;
    for (const auto& log : m_logs)
        out.push_back(*log);
    return out;
}

int ScriptedServer::Connections() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return static_cast<int>(m_logs.size());
}

bool ScriptedServer::WaitHandled(int count) const {
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    // count is a total since the server started; a connection counts once its handler has
    // returned.
    while (m_handled < count) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}
