// COXSocket over POSIX sockets: descriptors made with SOCK_CLOEXEC, sends with MSG_NOSIGNAL,
// waits with poll, the time-out connect as a non-blocking connect.
#include "OrvoNetLib/OXSocket.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "OrvoNetLib/OXNetLibHelper.h"

namespace {

// Longest slice of a wait, so that a cancel flag is seen within a second.
constexpr DWORD kSliceMs = 1000;

void SetError(CString* error, const CString& text) {
    if (error)
        *error = text;
}

CString AddressText(const sockaddr_in& address) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address.sin_addr, text, sizeof(text));
    return CString::FromAnsi(text);
}

}  // namespace

// The monotonic clock keeps deadlines right when the wall clock is set forward or back. 5 s and
// 250000000 ns give 5250.
unsigned long long MonotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<unsigned long long>(now.tv_sec) * 1000ULL +
           static_cast<unsigned long long>(now.tv_nsec) / 1000000ULL;
}

COXSocketProxySet::~COXSocketProxySet() {
    RemoveAll();
}

// The set owns its proxies, so they are deleted before the array forgets the pointers. The array
// is empty afterwards, so the destructor's own call deletes nothing twice.
void COXSocketProxySet::RemoveAll() {
    for (INT_PTR i = 0; i < GetSize(); ++i)
        delete GetAt(i);
    CArray::RemoveAll();
}

COXSocket::~COXSocket() {
    Close();
}

COXSocket::COXSocket(COXSocket&& other) noexcept
    : m_hSocket(other.m_hSocket),
      m_ssl(other.m_ssl),
      m_pending(std::move(other.m_pending)),
      m_readTimeout(other.m_readTimeout),
      m_maxReplyBytes(other.m_maxReplyBytes),
      m_replyTotalMs(other.m_replyTotalMs),
      m_cancel(other.m_cancel),
      m_utf8Text(other.m_utf8Text) {
    // Descriptor and TLS session now belong to this object. Without these resets the destructor of
    // other would close both under the new owner.
    other.m_hSocket = INVALID_SOCKET;
    other.m_ssl = nullptr;
}

COXSocket& COXSocket::operator=(COXSocket&& other) noexcept {
    if (this != &other) {
        // Ends the session and closes the descriptor held so far, which would leak once the
        // members are overwritten. The self-assignment test above keeps a socket from closing
        // itself here.
        Close();
        m_hSocket = other.m_hSocket;
        m_ssl = other.m_ssl;
        other.m_hSocket = INVALID_SOCKET;
        other.m_ssl = nullptr;
        m_pending = std::move(other.m_pending);
        m_readTimeout = other.m_readTimeout;
        m_maxReplyBytes = other.m_maxReplyBytes;
        m_replyTotalMs = other.m_replyTotalMs;
        m_cancel = other.m_cancel;
        m_utf8Text = other.m_utf8Text;
    }
    return *this;
}

int COXSocket::Create(int udp) {
    return Create(udp ? SOCK_DGRAM : SOCK_STREAM, 0, AF_INET);
}

int COXSocket::Create(int type, int protocol, int family) {
    // SOCK_CLOEXEC keeps the descriptor out of programs started by exec. On failure the socket
    // held so far stays open, because Attach runs only after success.
    SOCKET handle = socket(family, type | SOCK_CLOEXEC, protocol);
    if (handle == INVALID_SOCKET)
        return 0;
    Attach(handle);
    return 1;
}

void COXSocket::Attach(SOCKET handle) {
    // Close also drops m_pending, so bytes of the former connection cannot be taken for a reply on
    // the new one. The handle passed in must not be the one already owned, since that one is
    // closed here.
    Close();
    m_hSocket = handle;
}

SOCKET COXSocket::Detach() {
    // The session ends while the descriptor is still held, so the caller receives a plain socket.
    // Bytes kept for the next ReadResponse are discarded with it.
    EndTls();
    SOCKET handle = m_hSocket;
    m_hSocket = INVALID_SOCKET;
    m_pending.clear();
    return handle;
}

void COXSocket::Close() {
    // The TLS session says goodbye over the descriptor, so it has to end before close.
    EndTls();
    if (m_hSocket != INVALID_SOCKET)
        close(m_hSocket);
    // Marking the socket as not created makes a repeated Close harmless, such as the destructor's
    // after an explicit one. It also matters because the system may reuse the number for another
    // descriptor.
    m_hSocket = INVALID_SOCKET;
    m_pending.clear();
}

// Family and port are filled in first, so they are set even when the result is false. A dotted
// address is converted directly, and only other names reach the system resolver.
bool COXSocket::ResolveHost(const wchar_t* host, int port, sockaddr_in& address) {
    address = sockaddr_in{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (!host || !*host)
        return false;
    CStringA bytes = CString(host).ToAnsi();
    if (inet_pton(AF_INET, bytes.GetString(), &address.sin_addr) == 1)
        return true;
    addrinfo hints{};
    // Restricting the lookup to IPv4 is what makes the cast of ai_addr to sockaddr_in valid below.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(bytes.GetString(), nullptr, &hints, &found) != 0 || !found)
        return false;
    // Copies the address alone, which keeps the port set above, and does so before the result list
    // is freed.
    address.sin_addr = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return true;
}

int COXSocket::Bind(const sockaddr* address, socklen_t length) {
    return bind(m_hSocket, address, length) == 0 ? 1 : 0;
}

int COXSocket::Bind(int port, const wchar_t* host) {
    sockaddr_in address{};
    if (host) {
        if (!ResolveHost(host, port, address))
            return 0;
    } else {
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_ANY);
    }
    return Bind(reinterpret_cast<const sockaddr*>(&address), sizeof(address));
}

int COXSocket::Listen(int backlog) {
    return listen(m_hSocket, backlog) == 0 ? 1 : 0;
}

int COXSocket::ShutDown(int how) {
    return shutdown(m_hSocket, how) == 0 ? 1 : 0;
}

int COXSocket::IOCtl(long command, unsigned long* argument) {
    // Goes through SetBlocking, where an argument of 1 means non-blocking. A null argument answers
    // 0.
    if (command == static_cast<long>(FIONBIO))
        return argument && SetBlocking(*argument == 0) ? 1 : 0;
    return ioctl(m_hSocket, static_cast<unsigned long>(command), argument) == 0 ? 1 : 0;
}

int COXSocket::SetBlocking(bool blocking) {
    int flags = fcntl(m_hSocket, F_GETFL, 0);
    if (flags < 0)
        return 0;
    // Changes the one bit and writes the other status flags back as they were read.
    flags = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
    return fcntl(m_hSocket, F_SETFL, flags) == 0 ? 1 : 0;
}

int COXSocket::Accept(COXSocket& client, sockaddr_in* address) {
    sockaddr_in peer{};
    socklen_t length = sizeof(peer);
    // The close-on-exec flag is not inherited from the listening socket, so it is asked for again.
    // When accept fails, client keeps its former descriptor.
    SOCKET handle = accept4(m_hSocket, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
    if (handle == INVALID_SOCKET)
        return 0;
    client.Attach(handle);
    if (address)
        *address = peer;
    return 1;
}

int COXSocket::WaitForAccept(int seconds) {
    // Zero or negative seconds make a single check without waiting. A time-out, a cancelled wait
    // and an error all answer 0.
    return WaitFor(POLLIN, seconds > 0 ? static_cast<DWORD>(seconds) * 1000 : 0) == 1 ? 1 : 0;
}

int COXSocket::GetPeerName(sockaddr* address, socklen_t* length) {
    return getpeername(m_hSocket, address, length) == 0 ? 1 : 0;
}

int COXSocket::GetPeerName(CString& address, int& port) {
    sockaddr_in peer{};
    socklen_t length = sizeof(peer);
    if (!GetPeerName(reinterpret_cast<sockaddr*>(&peer), &length))
        return 0;
    address = AddressText(peer);
    port = ntohs(peer.sin_port);
    return 1;
}

int COXSocket::GetSockName(sockaddr* address, socklen_t* length) {
    return getsockname(m_hSocket, address, length) == 0 ? 1 : 0;
}

int COXSocket::GetSockName(CString& address, int& port) {
    sockaddr_in own{};
    socklen_t length = sizeof(own);
    if (!GetSockName(reinterpret_cast<sockaddr*>(&own), &length))
        return 0;
    address = AddressText(own);
    port = ntohs(own.sin_port);
    return 1;
}

int COXSocket::SetSockOpt(int option, const void* value, socklen_t length, int level) {
    return setsockopt(m_hSocket, level, option, value, length) == 0 ? 1 : 0;
}

int COXSocket::GetSockOpt(int option, void* value, socklen_t* length, int level) {
    return getsockopt(m_hSocket, level, option, value, length) == 0 ? 1 : 0;
}

int COXSocket::Receive(void* buffer, int size, int flags) {
    // With a session open the bytes must pass through TLS, and flags has no effect then.
    if (m_ssl)
        return TlsReceive(buffer, size);
    while (true) {
        // A negative size is raised to 0, because converted to size_t it would become a huge
        // length. A call interrupted by a signal is repeated.
        ssize_t n = recv(m_hSocket, buffer, static_cast<size_t>(std::max(size, 0)), flags);
        if (n < 0 && errno == EINTR)
            continue;
        return n < 0 ? SOCKET_ERROR : static_cast<int>(n);
    }
}

int COXSocket::Send(const void* buffer, int size, int flags) {
    if (m_ssl)
        return TlsSend(buffer, size);
    while (true) {
        // MSG_NOSIGNAL turns a write to a connection closed by the peer into an error instead of a
        // signal that would end the process. Fewer bytes than size may be accepted, which
        // SendCommand handles by looping.
        ssize_t n = send(m_hSocket, buffer, static_cast<size_t>(std::max(size, 0)), flags | MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        return n < 0 ? SOCKET_ERROR : static_cast<int>(n);
    }
}

int COXSocket::ReceiveFrom(void* buffer, int size, sockaddr* address, socklen_t* length, int flags) {
    ssize_t n = recvfrom(m_hSocket, buffer, static_cast<size_t>(std::max(size, 0)), flags, address, length);
    return n < 0 ? SOCKET_ERROR : static_cast<int>(n);
}

int COXSocket::ReceiveFrom(void* buffer, int size, CString& address, int& port, int flags) {
    sockaddr_in from{};
    socklen_t length = sizeof(from);
    int n = ReceiveFrom(buffer, size, reinterpret_cast<sockaddr*>(&from), &length, flags);
    // On an error, address and port keep the caller's values.
    if (n != SOCKET_ERROR) {
        address = AddressText(from);
        port = ntohs(from.sin_port);
    }
    return n;
}

int COXSocket::SendTo(const void* buffer, int size, const sockaddr* address, socklen_t length, int flags) {
    ssize_t n = sendto(m_hSocket, buffer, static_cast<size_t>(std::max(size, 0)), flags | MSG_NOSIGNAL,
                       address, length);
    return n < 0 ? SOCKET_ERROR : static_cast<int>(n);
}

int COXSocket::SendTo(const void* buffer, int size, int port, const wchar_t* host, int flags) {
    sockaddr_in address{};
    if (host) {
        if (!ResolveHost(host, port, address))
            return -1;
    } else {
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        // The system refuses broadcast sends unless SO_BROADCAST was switched on, for instance
        // through SetSockOpt.
        address.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    }
    int n = SendTo(buffer, size, reinterpret_cast<const sockaddr*>(&address), sizeof(address), flags);
    return n == SOCKET_ERROR ? -1 : n;
}

int COXSocket::WaitFor(short events, DWORD ms) {
    if (m_hSocket == INVALID_SOCKET)
        return -1;
    // The deadline is fixed once, so neither slices nor interrupted polls lengthen the whole wait.
    const unsigned long long deadline = MonotonicMs() + ms;
    while (true) {
        // The flag is looked at before each poll, so a cancelled socket answers 0 even if data is
        // ready.
        if (IsCancelled())
            return 0;
        unsigned long long now = MonotonicMs();
        DWORD left = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
        // With a cancel flag, a wait of 2500 ms runs as polls of about 1000, 1000 and 500 ms;
        // without one it is a single poll.
        DWORD slice = m_cancel ? std::min(left, kSliceMs) : left;
        pollfd entry{m_hSocket, events, 0};
        // The cap keeps the value from turning negative as an int, which poll would take as
        // waiting forever.
        int ready = poll(&entry, 1, static_cast<int>(std::min<DWORD>(slice, 0x7fffffff)));
        // Poll also reports errors and hang-ups here, so 1 means that the next socket call will
        // not block, not that it will succeed.
        if (ready > 0)
            return 1;
        if (ready < 0 && errno != EINTR)
            return -1;
        // Time is up only if this poll covered all that was left. After a shorter slice the loop
        // goes on.
        if (ready == 0 && left <= slice)
            return 0;
    }
}

int COXSocket::IsReadible(DWORD ms) {
    // Bytes already decrypted inside the session are invisible to poll, which would wait for more
    // from the network.
    if (m_ssl && TlsPending() > 0)
        return 1;
    return WaitFor(POLLIN, ms) == 1 ? 1 : 0;
}

int COXSocket::IsWritable(DWORD ms) {
    return WaitFor(POLLOUT, ms) == 1 ? 1 : 0;
}

int COXSocket::Connect(const sockaddr* address, socklen_t length, CString* error) {
    if (!IsCreated())
        return 0;
    int result;
    do {
        result = connect(m_hSocket, address, length);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        SetError(error, L"connect failed");
        return 0;
    }
    return 1;
}

int COXSocket::Connect(const wchar_t* host, int port, CString* error) {
    if (!IsCreated() || !host || !*host)
        return 0;
    sockaddr_in address;
    if (!ResolveHost(host, port, address)) {
        SetError(error, CString(FormatText(L"cannot get host: %s ip address", host)));
        return 0;
    }
    return Connect(reinterpret_cast<const sockaddr*>(&address), sizeof(address), error);
}

int COXSocket::Connect(const sockaddr* address, socklen_t length, DWORD timeoutMs, int resetToBlocking,
                       CString* error) {
    if (!IsCreated())
        return 0;
    if (!SetBlocking(false)) {
        SetError(error, COXNetLibHelper::GetErrorCodeMessage(static_cast<unsigned long>(errno)));
        return 0;
    }
    // EINPROGRESS is the normal answer of a non-blocking connect: the attempt goes on in the
    // background and the wait below observes it.
    if (connect(m_hSocket, address, length) != 0 && errno != EINPROGRESS) {
        SetError(error, COXNetLibHelper::GetErrorCodeMessage(static_cast<unsigned long>(errno)));
        return 0;
    }
    int ready = WaitFor(POLLOUT, timeoutMs);
    // A cancelled wait also gives 0 and so carries the time-out text. From here on, a failure
    // leaves the socket open and non-blocking, and closing it is up to the caller.
    if (ready != 1) {
        SetError(error, COXNetLibHelper::GetErrorCodeMessage(ready == 0 ? ETIMEDOUT
                                                                        : static_cast<unsigned long>(errno)));
        return 0;
    }
    // Writable only means that the attempt has finished. SO_ERROR holds its outcome: 0 for
    // connected, otherwise the error code, such as a refused connection.
    int code = 0;
    socklen_t codeLength = sizeof(code);
    if (getsockopt(m_hSocket, SOL_SOCKET, SO_ERROR, &code, &codeLength) != 0)
        code = errno;
    if (code != 0) {
        SetError(error, COXNetLibHelper::GetErrorCodeMessage(static_cast<unsigned long>(code)));
        return 0;
    }
    if (resetToBlocking && !SetBlocking(true)) {
        SetError(error, L"could not reset the socket to blocking mode");
        return 0;
    }
    return 1;
}

int COXSocket::Connect(const wchar_t* host, int port, DWORD timeoutMs, int resetToBlocking, CString* error) {
    sockaddr_in address;
    // The name lookup comes before the timed part, so timeoutMs does not limit it.
    if (!ResolveHost(host, port, address)) {
        SetError(error, L"could not get the host address");
        return 0;
    }
    return Connect(reinterpret_cast<const sockaddr*>(&address), sizeof(address), timeoutMs, resetToBlocking,
                   error);
}

int COXSocket::SendCommand(const CStringA& bytes) {
    if (!IsCreated())
        return 0;
    const char* data = bytes.GetString();
    int left = bytes.GetLength();
    int sent = 0;
    // Send may take only part of the bytes. With 10 bytes and a first send of 6, the next one
    // starts at offset 6 with 4 left.
    while (left > 0) {
        int n = Send(data + sent, left);
        if (n <= 0) {
            // A non-blocking socket whose buffer is full waits to drain.
            if (n == SOCKET_ERROR && (errno == EAGAIN || errno == EWOULDBLOCK) && IsWritable(m_readTimeout))
                continue;
            return n == SOCKET_ERROR ? SOCKET_ERROR : 0;
        }
        sent += n;
        left -= n;
    }
    // Empty input counts as success with 1, since a sent count of 0 would read as a failure.
    return bytes.IsEmpty() ? 1 : sent;
}

void COXSocket::SetReplyLimits(int maxBytes, DWORD totalMs) {
    m_maxReplyBytes = maxBytes;
    m_replyTotalMs = totalMs;
}

int COXSocket::ReadResponse(CString& text) {
    return ReadResponse(text, nullptr);
}

// Searches the bytes left by the previous call before waiting for new ones, so a reply that has
// already arrived is returned without touching the network. It then alternates between scanning
// whole lines and receiving another piece.
int COXSocket::ReadResponse(CString& text, CString* error) {
    if (!IsCreated())
        return 0;
    text.Empty();
    const unsigned long long start = MonotonicMs();
    // Remembers how far lines were examined, so a new piece does not cause earlier lines to be
    // decoded again. An unfinished last line is searched from its start.
    size_t lineStart = 0;  // start of the first line of m_pending not yet looked at
    while (true) {
        // A complete line ends the reply when it is a last line.
        size_t end;
        while ((end = m_pending.find('\n', lineStart)) != std::string::npos) {
            CString line = ProtocolText(std::string_view(m_pending).substr(lineStart, end - lineStart));
            lineStart = end + 1;
            // For "220-Hello", "220 ready" and then "X", with CR LF after the first two, the first
            // line does not end the reply and the second does. Both lines, 22 bytes, become text,
            // and "X" stays in m_pending.
            if (COXNetLibHelper::IsResponseEnd(line)) {
                text = ProtocolText(std::string_view(m_pending).substr(0, end + 1));
                m_pending.erase(0, end + 1);
                return 1;
            }
        }
        // Reached only when the buffer holds no finished reply, so one that is completed by the
        // piece crossing the limit is still delivered.
        if (m_maxReplyBytes > 0 && m_pending.size() > static_cast<size_t>(m_maxReplyBytes)) {
            m_pending.clear();
            SetError(error, L"server reply too long");
            return 0;
        }
        DWORD wait = m_readTimeout;
        if (m_replyTotalMs > 0) {
            unsigned long long spent = MonotonicMs() - start;
            if (spent >= m_replyTotalMs) {
                m_pending.clear();
                SetError(error, L"server reply too slow");
                return 0;
            }
            // Waits for the shorter of the piece wait and the time remaining. With the defaults,
            // after 100000 ms the wait is 20000 instead of 30000.
            wait = static_cast<DWORD>(std::min<unsigned long long>(wait, m_replyTotalMs - spent));
        }
        int ready = WaitFor(POLLIN, wait);
        // WaitFor answers 0 for a time-out and for a stop alike, so the flag is asked here.
        // Otherwise a stop would pass for silence and return 1. The bytes received so far stay in
        // m_pending.
        if (IsCancelled()) {
            SetError(error, L"stopped");
            return 0;
        }
        // Returns to the top of the loop, where the total limit is reported as an error. Falling
        // through would present the partial reply as a success.
        if (ready == 0 && m_replyTotalMs > 0 && MonotonicMs() - start >= m_replyTotalMs)
            continue;  // the total limit ran out before the piece wait
        if (ready != 1)
            break;
        char buffer[4096];
        int n = Receive(buffer, sizeof(buffer));
        if (n <= 0)
            break;
        m_pending.append(buffer, static_cast<size_t>(n));
    }
    // Silence, an error or the end of the stream: what came is the reply.
    text = ProtocolText(m_pending);
    // The partial bytes have been handed out, so they must not appear again in the next reply.
    m_pending.clear();
    return 1;
}

CString COXSocket::ProtocolText(std::string_view bytes) const {
    return m_utf8Text ? CString::FromUtf8(bytes) : CString::FromAnsi(bytes);
}

CStringA COXSocket::ProtocolBytes(const CString& text) const {
    return m_utf8Text ? text.ToUtf8() : text.ToAnsi();
}

void COXSocket::SecureEmptyString(CStringA& text) {
    if (!text.IsEmpty()) {
        char* data = text.GetBuffer(text.GetLength());
        // Unlike a plain memset, explicit_bzero is not removed by the optimizer when the memory is
        // not read afterwards. It has to run before the length is set to 0, which would hide how
        // much to wipe.
        explicit_bzero(data, static_cast<size_t>(text.GetLength()));
        text.ReleaseBuffer(0);
    }
    text.Empty();
}

void COXSocket::SecureEmptyString(CString& text) {
    if (!text.IsEmpty()) {
        wchar_t* data = text.GetBuffer(text.GetLength());
        // The size is in bytes, not characters: 8 characters of a 4-byte wchar_t need 32.
        explicit_bzero(data, static_cast<size_t>(text.GetLength()) * sizeof(wchar_t));
        text.ReleaseBuffer(0);
    }
    text.Empty();
}

// Wipes up to the first zero byte, so text must be terminated, and anything behind the terminator
// is left as it is. Null is ignored.
void COXSocket::SecureEmptyString(char* text) {
    if (text)
        explicit_bzero(text, strlen(text));
}
