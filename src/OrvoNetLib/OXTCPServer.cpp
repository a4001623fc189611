// COXTCPServer: the listening socket, the connection table and the poll thread.
#include "OrvoNetLib/OXTCPServer.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoNetLib/OXMessage.h"
#include "OrvoNetLib/OXNetLibHelper.h"

namespace {

// The server whose thread runs on this thread, for the stop request made from a callback.
thread_local const COXTCPServer* t_serving = nullptr;

// One wait in poll, in milliseconds. It bounds how long an idle server thread takes to notice
// m_bStopRequest, and it is also the slice of the pause after a failed poll.
constexpr int kPollMs = 50;

void SetError(CString* error, const CString& text) {
    if (error)
        *error = text;
}

// errno is copied before anything else runs, because the lookup and the formatting may change it.
// Callers for the same reason build the text before they close a socket.
CString ErrnoText(const wchar_t* format) {
    const int code = errno;
    return FormatText(format, code, COXNetLibHelper::GetErrorCodeMessage(static_cast<unsigned long>(code)));
}

// Reads the current flags first so that the others survive F_SETFL. A failure of either fcntl
// gives -1, the value Valid treats as a failed step.
int SetNonBlocking(int socket) {
    int flags = fcntl(socket, F_GETFL, 0);
    return flags < 0 ? -1 : fcntl(socket, F_SETFL, flags | O_NONBLOCK);
}

}  // namespace

COXTCPServer::~COXTCPServer() {
    StopTcpServer();
    if (m_thread.joinable())
        m_thread.join();
    CloseListener();
    ScopedLock<CCriticalSection> guard(m_tableLock);
    // The map holds plain pointers into m_connections, so it is emptied before the objects go.
    m_slots.clear();
    m_connections.clear();  // each connection closes its socket
}

// Answers 1 until the thread has left its loop and OnTcpServerStop has returned, so a stop
// requested from a callback does not show here at once.
int COXTCPServer::IsTcpServerRun() {
    std::lock_guard<std::mutex> guard(m_runLock);
    return m_bRunning;
}

int COXTCPServer::GetConnectionCount() {
    ScopedLock<CCriticalSection> guard(m_tableLock);
    return static_cast<int>(m_connections.size());
}

void COXTCPServer::StopTcpServer() {
    m_bStopRequest = true;
    if (t_serving == this)
        return;  // the thread ends after this pass
    // The join lasts until the current pass ends, callbacks included. A caller must not hold a
    // lock that a callback waits for, or neither side goes on.
    if (m_thread.joinable())
        m_thread.join();
}

int COXTCPServer::StartTcpServer(CString address, int port, CString* error) {
    if (t_serving == this) {
        SetError(error, L"the server cannot be restarted from its own thread");
        return 0;
    }
    // The old thread must be joined before m_stopRequest is cleared below, or it could miss the
    // request and go on. Assigning to m_thread while it is still joinable would also end the
    // process.
    StopTcpServer();
    if (port <= 0) {
        SetError(error, L"监听服务器端口不允许为空");
        return 0;
    }
    m_bStopRequest = false;
    {
        std::lock_guard<std::mutex> guard(m_runLock);
        m_bRunning = 0;
    }
    // Runs on the caller's thread, so a failed bind or listen is reported through error and no
    // thread is started.
    if (!SetupTcpServer(address, port, error))
        return 0;
    m_strAddress = address;
    m_nPort = port;
    {
        // Set before the thread starts, so that IsTcpServerRun answers 1 as soon as this returns.
        std::lock_guard<std::mutex> guard(m_runLock);
        m_bRunning = 1;
    }
    m_thread = std::thread([this] { DoTcpServerThreadProc(); });
    return 1;
}

// The exchange hands the descriptor to one caller alone. The ending thread and the destructor both
// come here, and the second finds -1 and closes nothing.
void COXTCPServer::CloseListener() {
    int listener = m_hListen.exchange(-1);
    if (listener >= 0)
        close(listener);
}

// An empty address listens on every interface, a dotted one is taken as it is, and anything else
// is resolved as a host name, of which the first IPv4 result is used.
int COXTCPServer::SetupTcpServer(CString address, int port, CString* error) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<uint16_t>(port));
    const CStringA name = address.ToAnsi();
    if (name.IsEmpty()) {
        local.sin_addr.s_addr = htonl(INADDR_ANY);
    } else if (inet_pton(AF_INET, name.GetString(), &local.sin_addr) != 1) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (getaddrinfo(name.GetString(), nullptr, &hints, &found) != 0 || !found) {
            SetError(error, ErrnoText(L"gethostbyname failed , errno:%d, error:%s"));
            return 0;
        }
        local.sin_addr = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
        freeaddrinfo(found);
    }
    CloseListener();
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) {
        SetError(error, ErrnoText(L"socket(AF_INET, SOCK_STREAM, 0) failed , errno:%d, error:%s"));
        return 0;
    }
    const int reuse = 1;
    // Lets a restarted server bind its port again while old connections on it are still in
    // TIME_WAIT.
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse));
    const struct {
        const wchar_t* step;
        const wchar_t* message;
    } steps[] = {{L"bind serverAddr", L"bind socket failed , errno:%d, error:%s"},
                 {L"listen socket", L"listen socket failed , errno:%d, error:%s"},
                 {L"listen socket", L"ioctlsocket socket failed , errno:%d, error:%s"}};
    // The listener is made non-blocking because a pending client can vanish between poll and
    // accept4; a blocking accept would then hold the server thread and the table lock.
    for (int i = 0; i < 3; ++i) {
        int rc = i == 0   ? bind(listener, reinterpret_cast<const sockaddr*>(&local), sizeof(local))
                 : i == 1 ? listen(listener, 255)
                          : SetNonBlocking(listener);
        if (!Valid(steps[i].step, rc)) {
            SetError(error, ErrnoText(steps[i].message));
            close(listener);
            return 0;
        }
    }
    // Published only after all three steps succeeded, so m_hListen is either -1 or a listening
    // socket.
    m_hListen = listener;
    return 1;
}

// The table keeps ownership: the pointer ends when RemoveConnection erases the entry.
COXTCPConnection* COXTCPServer::GetConnection(int slot) {
    ScopedLock<CCriticalSection> guard(m_tableLock);
    auto found = m_slots.find(slot);
    return found == m_slots.end() ? nullptr : found->second;
}

int COXTCPServer::GetConnectionSlot() {
    ScopedLock<CCriticalSection> guard(m_tableLock);
    if (m_nMaxConnections > 0 && static_cast<int>(m_connections.size()) >= m_nMaxConnections)
        return -1;
    // One above the highest slot in use, so gaps are not refilled: with slots 1, 2 and 5 taken the
    // answer is 6. An empty table starts again at 1.
    return m_slots.empty() ? 1 : m_slots.rbegin()->first + 1;
}

// Only closes the socket and leaves the entry in place, since the call may come from a callback
// while ReadConnection still uses the object. RemoveIdle takes the entry out later.
int COXTCPServer::BreakTcpConnection(int slot) {
    ScopedLock<CCriticalSection> guard(m_tableLock);
    COXTCPConnection* connection = GetConnection(slot);
    return connection ? connection->CloseConnection() : 0;
}

int COXTCPServer::CreateNewConnection() {
    const int listener = m_hListen;
    if (listener < 0)
        return 0;
    ScopedLock<CCriticalSection> guard(m_tableLock);
    // The slot is settled before accept4, so that with a full table the client stays in the
    // backlog instead of being accepted and dropped.
    const int slot = GetConnectionSlot();
    if (slot < 0)
        return 0;
    sockaddr_in peer{};
    socklen_t length = sizeof(peer);
    int socket = accept4(listener, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (socket < 0)
        return 0;
    auto connection = std::make_unique<COXTCPConnection>(socket, peer, slot);
    connection->SetMaxMessageSize(m_nMaxMessageSize);
    // Both tables are filled before OnNewTcpConnection, so the callback can already look up or
    // break the slot. The pointer is taken before the move empties the unique_ptr.
    m_slots[slot] = connection.get();
    m_connections.push_back(std::move(connection));
    char dotted[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &peer.sin_addr, dotted, sizeof(dotted));
    OnNewTcpConnection(slot, CString::FromAnsi(dotted));
    return 1;
}

void COXTCPServer::RemoveConnection(int slot) {
    // The callback comes first, while the slot can still be looked up.
    OnTcpConnectionBroken(slot);
    m_slots.erase(slot);
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
        if ((*it)->GetSlot() == slot) {
            m_connections.erase(it);  // closes the socket
            break;
        }
    }
}

void COXTCPServer::RemoveIdle() {
    const std::int64_t now = TcpClockSeconds();
    // Slots are collected first because RemoveConnection erases from m_connections, which would
    // invalidate the loop above it.
    std::vector<int> gone;
    for (const auto& connection : m_connections) {
        if (connection->GetSocket() < 0 || now > connection->GetDeadline())
            gone.push_back(connection->GetSlot());
    }
    for (int slot : gone)
        RemoveConnection(slot);
}

int COXTCPServer::SetMask(std::vector<pollfd>& set) {
    set.clear();
    const int listener = m_hListen;
    if (listener < 0)
        return 0;
    ScopedLock<CCriticalSection> guard(m_tableLock);
    RemoveIdle();
    // A full table leaves the listener out; a waiting client would otherwise make every poll
    // return at once.
    if (m_nMaxConnections <= 0 || static_cast<int>(m_connections.size()) < m_nMaxConnections)
        set.push_back(pollfd{listener, POLLIN, 0});
    for (const auto& connection : m_connections)
        set.push_back(pollfd{connection->GetSocket(), POLLIN, 0});
    return static_cast<int>(set.size());
}

bool COXTCPServer::ReadConnection(COXTCPConnection& connection) {
    m_readBuffer.resize(kReadSize);
    ssize_t n;
    do {
        n = recv(connection.GetSocket(), m_readBuffer.data(), m_readBuffer.size(), 0);
    } while (n < 0 && errno == EINTR);
    // Nothing to read after all, which is no reason to drop the connection.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return true;
    // Zero means the peer closed its side; a negative value here is a real socket error.
    if (n <= 0)
        return false;
    connection.Touch();
    const int slot = connection.GetSlot();
    bool gone = false;
    const int handed = connection.m_stream.Feed(
        *this, m_readBuffer.data(), static_cast<int>(n), m_nMessageStream, [&](COXPacket& packet) {
            OnReceiveTcpMessage(slot, packet);
            // A callback that broke it ends the reading.
            gone = GetConnection(slot) != &connection || connection.GetSocket() < 0;
            return !gone;
        });
    if (handed < 0 && !gone) {
        g_AppLogger.LogError(L"COXTCPServer: slot %d sent bytes that form no packet; connection broken",
                             slot);
        return false;
    }
    // A connection closed by its callback also answers true, so that its removal and its one
    // broken callback are left to RemoveIdle.
    return true;
}

void COXTCPServer::Read(std::vector<pollfd>& set) {
    ScopedLock<CCriticalSection> guard(m_tableLock);
    const int listener = m_hListen;
    for (const pollfd& entry : set) {
        if (entry.revents == 0)
            continue;
        if (entry.fd == listener) {
            CreateNewConnection();
            continue;
        }
        // The set is a snapshot taken before poll, so the descriptor is looked up again: a
        // connection closed since then is no longer found and its entry is passed over.
        COXTCPConnection* connection = nullptr;
        for (const auto& candidate : m_connections) {
            if (candidate->GetSocket() == entry.fd) {
                connection = candidate.get();
                break;
            }
        }
        if (!connection)
            continue;
        if (!ReadConnection(*connection))
            RemoveConnection(connection->GetSlot());
    }
}

void COXTCPServer::DoTcpServerThreadProc() {
    t_serving = this;
    OnTcpServerStart();
    std::vector<pollfd> set;
    while (!m_bStopRequest) {
        SetMask(set);
        // SetMask has released the table lock by now, so other threads can reach the table during
        // the wait.
        int ready = poll(set.data(), set.size(), kPollMs);
        if (ready < 0 && errno != EINTR) {
            // Pauses 20 times 50 ms, about a second, after a poll error, in slices so that a stop
            // request is still noticed quickly.
            for (int i = 0; i < 20 && !m_bStopRequest; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
            continue;
        }
        if (ready > 0)
            Read(set);
    }
    CloseListener();
    OnTcpServerStop();
    {
        std::lock_guard<std::mutex> guard(m_runLock);
        m_bRunning = 0;
    }
    t_serving = nullptr;
}
