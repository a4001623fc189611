// COXTCPUtility, COXTCPConnection and COXTCPClient over POSIX sockets.
#include "OrvoNetLib/OXTCPConnection.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoNetLib/OXMessage.h"
#include "OrvoNetLib/OXNetLibHelper.h"
#include "OrvoNetLib/OXSocket.h"
#include "OrvoNetLib/OXTCPClient.h"
#include "OrvoPlatform/core/Clock.h"

namespace {

void SetError(CString* error, const CString& text) {
    if (error)
        *error = text;
}

CString ErrnoText(const wchar_t* format) {
    // Saved first, because the calls below may change errno.
    const int code = errno;
    return FormatText(format, code, COXNetLibHelper::GetErrorCodeMessage(static_cast<unsigned long>(code)));
}

// Reads the flags and writes them back with one bit changed, so other status flags survive.
// Returns -1 on failure, like fcntl.
int SetNonBlocking(int socket, bool on) {
    int flags = fcntl(socket, F_GETFL, 0);
    if (flags < 0)
        return -1;
    return fcntl(socket, F_SETFL, on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK));
}

// A positive result can also mean an error or a hang-up on the socket, which poll reports without
// being asked; the following recv, send or SO_ERROR query tells them apart.
int PollOne(int socket, short events, int timeoutMs) {
    pollfd entry{socket, events, 0};
    while (true) {
        int ready = poll(&entry, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        return ready;
    }
}

}  // namespace

std::int64_t TcpClockSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(Clock::CurrentTime().time_since_epoch()).count();
}

// COXTCPUtility.

COXTCPUtility::~COXTCPUtility() = default;

int COXTCPUtility::Valid(CString /*step*/, int result) {
    return result != -1 ? 1 : 0;
}

void COXTCPUtility::OnConnectionBroken(int /*slot*/) {}

// A frame is a 4-byte length, which does not count itself, followed by that many bytes. Returns
// the bytes used, 0 when more are needed, or -1 when no packet can come of them. A length field of
// 10 needs 14 bytes: with 13 present the result is 0, with 14 it is 14.
int COXTCPUtility::DecodeStream(COXPacket& packet, char* bytes, int length) {
    if (length < 4)
        return 0;
    std::int32_t size = 0;
    std::memcpy(&size, bytes, 4);  // little-endian on every supported machine
    // Tested before waiting for the body, so a bad length fails at once instead of making the
    // caller collect bytes for it.
    if (size < 0 || size > m_nMaxMessageSize)
        return -1;
    // Written as a subtraction because size + 4 could overflow for a size near the integer
    // maximum.
    if (length - 4 < size)
        return 0;
    if (!packet.FromStream(bytes + 4, size))
        return -1;
    return size + 4;
}

int COXTCPUtility::EncodeStream(COXPacket& packet, char* buffer, int& length) {
    return packet.ToStream(buffer, length);
}

// Appends the new bytes, then decodes packets from m_consumed on until the data runs short or
// ready returns false. Returns the number handed over, or -1 on an undecodable frame, even if
// earlier packets of the same call were delivered. Each packet is destroyed after its callback, so
// ready must take what it wants to keep.
int COXStreamBuffer::Feed(COXTCPUtility& framing, const char* bytes, int length, int messages,
                          const std::function<bool(COXPacket&)>& ready) {
    if (length > 0)
        m_bytes.append(bytes, static_cast<size_t>(length));
    int handed = 0;
    while (m_consumed < m_bytes.size()) {
        std::unique_ptr<COXPacket> packet =
            messages ? std::make_unique<COXMessage>() : std::make_unique<COXPacket>();
        const int used = framing.DecodeStream(*packet, m_bytes.data() + m_consumed,
                                              static_cast<int>(m_bytes.size() - m_consumed));
        if (used < 0)
            return -1;
        if (used == 0)
            break;
        // Advanced before the callback, so a packet that stops the loop is not delivered again;
        // whole packets behind it stay buffered for the next call.
        m_consumed += static_cast<size_t>(used);
        ++handed;
        if (!ready(*packet))
            break;
    }
    // Moving the remainder to the front is put off until more than half is consumed, which limits
    // copying. Of 100 bytes, 40 consumed are left in place; at 60 the last 40 move up and
    // m_consumed returns to 0.
    if (m_consumed == m_bytes.size())
        Clear();
    else if (m_consumed > m_bytes.size() / 2)
        m_bytes.erase(0, std::exchange(m_consumed, 0));
    return handed;
}

// COXTCPConnection.

COXTCPConnection::COXTCPConnection(int socket, const sockaddr_in& peer, int slot)
    : m_nSlot(slot), m_peer(peer), m_hSocket(socket) {
    Touch();
}

COXTCPConnection::~COXTCPConnection() {
    if (m_hSocket >= 0)
        close(m_hSocket);
}

void COXTCPConnection::Touch() {
    m_deadline = TcpClockSeconds() + kActivitySeconds;
}

// Waits up to one second for data, whereas IsWritable asks without waiting.
int COXTCPConnection::IsReadable() {
    return m_hSocket >= 0 && PollOne(m_hSocket, POLLIN, 1000) > 0 ? 1 : 0;
}

int COXTCPConnection::IsWritable() {
    if (m_hSocket < 0)
        return 0;
    int rc = PollOne(m_hSocket, POLLOUT, 0);
    if (rc > 0)
        return 1;
    g_AppLogger.LogDebug(L"COXTCPConnection::IsWritable() check socket is enable select return rc=%d\n", rc);
    return 0;
}

// Returns 0 for a closed socket, for no data within IsReadable's second and for a peer that
// closed; -1 is a receive error.
int COXTCPConnection::Read(char* buffer, int size) {
    if (m_hSocket < 0 || !IsReadable())
        return 0;
    while (true) {
        ssize_t n = recv(m_hSocket, buffer, static_cast<size_t>(size), 0);
        if (n < 0 && errno == EINTR)
            continue;
        return static_cast<int>(n);
    }
}

// Makes one send, which may take fewer than length bytes; the caller has to compare the result.
int COXTCPConnection::Write(char* data, int length) {
    if (m_hSocket < 0 || length <= 0 || !IsWritable())
        return 0;
    while (true) {
        ssize_t n = send(m_hSocket, data, static_cast<size_t>(length), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        return static_cast<int>(n);
    }
}

int COXTCPConnection::CloseConnection() {
    if (m_hSocket < 0)
        return 0;
    close(m_hSocket);
    // Marks the socket as gone, so a second close, or the destructor, cannot hit a descriptor
    // number that has since been reused.
    m_hSocket = -1;
    return 1;
}

// COXTCPClient.

COXTCPClient::~COXTCPClient() {
    // Runs before the base destructor, which then finds -1 and does not close again.
    CloseConnection();
}

int COXTCPClient::CloseConnection() {
    return COXTCPConnection::CloseConnection();
}

// Non-blocking mode lets poll bound the connect, which could otherwise block for the system's own
// time. On failure the socket is left for ConnectServer to close.
int COXTCPClient::Connect(const sockaddr_in& address) {
    if (SetNonBlocking(m_hSocket, true) != 0)
        return 0;
    int rc = connect(m_hSocket, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    if (rc != 0) {
        if (errno != EINPROGRESS)
            return 0;
        if (PollOne(m_hSocket, POLLOUT, m_nConnectTimeOut * 1000) <= 0)
            return 0;
        int pending = 0;
        socklen_t length = sizeof(pending);
        // Writable just means the attempt has ended. A refused connection is reported as writable
        // too, with ECONNREFUSED in pending.
        if (getsockopt(m_hSocket, SOL_SOCKET, SO_ERROR, &pending, &length) != 0 || pending != 0)
            return 0;
    }
    return SetNonBlocking(m_hSocket, false) == 0 ? 1 : 0;
}

int COXTCPClient::ConnectServer(CString address, int port, CString* error) {
    CloseConnection();
    // Bytes left from the previous connection would otherwise be decoded as the start of the new
    // one.
    m_stream.Clear();
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(static_cast<uint16_t>(port));
    const CStringA dotted = address.ToAnsi();
    const bool parsed = inet_pton(AF_INET, dotted.GetString(), &target.sin_addr) == 1;
    m_hSocket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_hSocket < 0) {
        SetError(error, ErrnoText(L"创建socket失败,错误号:%d, 错误:%s"));
        return 0;
    }
    // An address that does not parse is reported with the same text as a failed connect.
    if (!parsed || !Connect(target)) {
        CloseConnection();
        SetError(error, L"无法连接到指定的服务器");
        return 0;
    }
    if (!Valid(L"ioctlsocket", SetNonBlocking(m_hSocket, true))) {
        // The text is built before the close, which could overwrite errno.
        SetError(error, ErrnoText(L"设置socket为非阻塞模式失败,错误号:%d 错误:%s"));
        CloseConnection();
        return 0;
    }
    m_peer = target;
    Touch();
    return 1;
}

// Returns length or 0, not a partial count. A 0 can follow a partial send, so the peer may already
// hold the beginning of the data.
int COXTCPClient::Write(char* data, int length) {
    if (m_hSocket < 0 || length <= 0)
        return 0;
    int sent = 0;
    while (sent < length) {
        ssize_t n = send(m_hSocket, data + sent, static_cast<size_t>(length - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
            PollOne(m_hSocket, POLLOUT, m_nConnectTimeOut * 1000) > 0)
            continue;
        return 0;
    }
    return sent;
}

int COXTCPClient::SendPacket(COXPacket& packet) {
    int length = 0;
    // The first pass, without a buffer, obtains the stream's length; the second fills a buffer of
    // that size.
    EncodeStream(packet, nullptr, length);
    if (length <= 0)
        return 0;
    std::vector<char> stream(static_cast<size_t>(length));
    if (!EncodeStream(packet, stream.data(), length))
        return 0;
    return Write(stream.data(), length) == length ? 1 : 0;
}

int COXTCPClient::ReceivePacket(COXPacket& packet, DWORD timeoutMs) {
    const unsigned long long deadline = MonotonicMs() + timeoutMs;
    // Makes Feed build COXMessage objects exactly when the caller's packet is one, which is what
    // the static_cast in take relies on.
    const int messages = dynamic_cast<COXMessage*>(&packet) != nullptr;
    const auto take = [&packet](COXPacket& ready) {
        if (auto* message = dynamic_cast<COXMessage*>(&packet))
            message->FromMessage(static_cast<COXMessage&>(ready));
        else
            packet.FromStream(ready.GetData(), ready.GetPacketSize());
        return false;  // one at a time
    };
    std::vector<char> buffer(64 * 1024);
    // Buffered bytes are tried before the socket: a whole packet may be left from the last read,
    // and polling for it could wait in vain. It is therefore returned even with a timeoutMs of 0.
    int got = m_stream.Pending() > 0 ? m_stream.Feed(*this, nullptr, 0, messages, take) : 0;
    // Goes on only while Feed reports an incomplete packet; 1 and -1 both end the loop, and the
    // return below turns -1 into 0.
    while (got == 0 && m_hSocket >= 0) {
        unsigned long long now = MonotonicMs();
        if (now >= deadline || PollOne(m_hSocket, POLLIN, static_cast<int>(deadline - now)) <= 0)
            return 0;
        ssize_t n = recv(m_hSocket, buffer.data(), buffer.size(), 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (n <= 0)
            return 0;
        got = m_stream.Feed(*this, buffer.data(), static_cast<int>(n), messages, take);
    }
    return got > 0 ? 1 : 0;
}
