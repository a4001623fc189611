// The proxy handshakes of COXSocket: SOCKS4, SOCKS5 (RFC 1928, RFC 1929) and HTTP CONNECT. Each
// handshake's time-out bounds the whole of the proxy's answer, not each byte of it; user names
// and passwords are wiped after use and never written to a log.
#include <arpa/inet.h>
#include <errno.h>
#include <poll.h>

#include <cstring>
#include <vector>

#include "OrvoCmnDll/foundation/OXDataEncrypt.h"
#include "OrvoNetLib/OXSocket.h"

namespace {

// A caller that wants no text passes null; the return value alone then reports the failure.
void SetError(CString* error, const wchar_t* text) {
    if (error)
        *error = text;
}

// Wipes bytes on every way out of a scope.
struct WipeBytes {
    // Held by reference, so the wipe acts on what the vector contains at the end of the scope. The
    // guard has to be declared after its vector: locals are destroyed in reverse order, and the
    // bytes must still exist when the wipe runs.
    std::vector<unsigned char>& bytes;
    ~WipeBytes() {
        // Unlike memset, explicit_bzero is not dropped by the optimizer as a write to memory that
        // is about to be freed.
        if (!bytes.empty())
            explicit_bzero(bytes.data(), bytes.size());
    }
};

// Send may take just part of the data, so the loop resumes at data + sent. With 300 bytes and a
// first send of 200, the second call offers the last 100. A size of 0 succeeds without a send.
bool SendAll(COXSocket& socket, const unsigned char* data, int size) {
    int sent = 0;
    while (sent < size) {
        int n = socket.Send(data + sent, size - sent);
        // A full send buffer is no failure: the same bytes are tried again once there is room. The
        // 30 seconds apply to each wait and are separate from the handshake's time-out.
        if (n == SOCKET_ERROR && (errno == EAGAIN || errno == EWOULDBLOCK) && socket.IsWritable(30000))
            continue;
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

// The proxy connection: a time-out connect, left blocking.
int ConnectProxy(COXSocket& socket, COXSocketProxy& proxy, DWORD timeoutMs, CString* error) {
    // A socket the caller has already created is kept, with whatever was set on it.
    if (!socket.IsCreated() && !socket.Create())
        return 0;
    if (proxy.m_strProxyHost.IsEmpty())
        return 0;
    return socket.Connect(proxy.m_strProxyHost, proxy.m_nProxyPort, timeoutMs, 1, error);
}

bool IsDottedAddress(const CStringA& host, in_addr& address) {
    return !host.IsEmpty() && inet_pton(AF_INET, host.GetString(), &address) == 1;
}

}  // namespace

// Returns 1 when size bytes have arrived, 0 at the deadline, -1 when the peer closed and -2 on a
// socket error; the callers choose their error text by these values. The deadline is a point on
// the MonotonicMs clock, not a duration, so several calls can share one time budget. After a
// failure the buffer may be partly filled.
int COXSocket::ReadExactly(unsigned char* buffer, int size, unsigned long long deadline) {
    int received = 0;
    while (received < size) {
        unsigned long long now = MonotonicMs();
        if (now >= deadline)
            return 0;
        // Waits just for the time that is left, so a proxy trickling single bytes cannot stretch
        // the total. With the deadline at 5000 and the clock at 4200, this wait ends after 800 ms
        // at the latest.
        int ready = WaitFor(POLLIN, static_cast<DWORD>(deadline - now));
        if (ready == 0)
            return 0;
        if (ready < 0)
            return -2;
        int n = Receive(buffer + received, size - received);
        if (n == 0)
            return -1;
        if (n < 0) {
            // Readiness does not guarantee data, so a would-block result goes back to the wait,
            // where the deadline check still ends the loop.
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            return -2;
        }
        received += n;
    }
    return 1;
}

// The SOCKS4 request has room for an IPv4 address but not for a name, so the target is resolved
// here and not by the proxy. A failure returns 0 without closing the socket; that is left to the
// caller.
int COXSocket::ConnectViaSocks4(const wchar_t* host, int port, COXSocketProxy& proxy, DWORD timeoutMs,
                                CString* error) {
    if (!ConnectProxy(*this, proxy, timeoutMs, error))
        return 0;
    sockaddr_in target;
    if (!ResolveHost(host, port, target)) {
        SetError(error, L"could not get the host address");
        return 0;
    }
    // Version 4, command 1 (connect), then the port at offset 2 and the address at offset 4. A
    // sockaddr_in holds both in network byte order, so they are copied unchanged.
    unsigned char request[9] = {4, 1};
    memcpy(request + 2, &target.sin_port, 2);
    memcpy(request + 4, &target.sin_addr, 4);
    // The user id is sent empty, which leaves just its terminating zero and makes the request 9
    // bytes long.
    request[8] = 0;
    if (!SendAll(*this, request, sizeof(request))) {
        SetError(error, L"send to proxy server failed");
        return 0;
    }
    unsigned char reply[8] = {};
    // The answer gets a full timeoutMs of its own, counted from here and not from the start of the
    // connect.
    int read = ReadExactly(reply, sizeof(reply), MonotonicMs() + timeoutMs);
    if (read == 0) {
        SetError(error, L"connect proxy server time out");
        return 0;
    }
    if (read < 0) {
        SetError(error, read == -1 ? L"connection to proxy server was graceful disconnect"
                                   : L"receive from proxy server failed");
        return 0;
    }
    // A SOCKS4 reply starts with 0, not 4, and 90 means granted. The other six bytes carry nothing
    // needed here but had to be read, or they would show up as the first bytes of the tunnel.
    if (reply[0] != 0 || reply[1] != 90) {
        SetError(error, L"connect proxy server was refused");
        return 0;
    }
    return 1;
}

int COXSocket::ConnectViaSocks5(const wchar_t* host, int port, COXSocketProxy& proxy, DWORD timeoutMs,
                                int udp, CString* error) {
    if (!ConnectProxy(*this, proxy, timeoutMs, error))
        return 0;
    // Taken after the connect, so the method choice, the login status and the final reply share
    // one timeoutMs.
    const unsigned long long deadline = MonotonicMs() + timeoutMs;
    const bool withUser = !proxy.m_strProxyUser.IsEmpty();
    const unsigned char greetingPlain[3] = {5, 1, 0};
    // The second byte counts the methods that follow. With a user name, both "no authentication"
    // (0) and "user name and password" (2) are offered and the proxy picks one.
    const unsigned char greetingUser[4] = {5, 2, 0, 2};
    bool sent = withUser ? SendAll(*this, greetingUser, 4) : SendAll(*this, greetingPlain, 3);
    if (!sent) {
        SetError(error, L"send to proxy server failed");
        return 0;
    }
    unsigned char method[2] = {};
    int read = ReadExactly(method, 2, deadline);
    if (read != 1) {
        SetError(error, read == 0    ? L"Timed out waiting for response from socket"
                        : read == -1 ? L"connection to proxy server was graceful disconnect"
                                     : L"receive from proxy server failed");
        return 0;
    }
    // A proxy that picks 2 without having been offered it falls through to the refusal below, as
    // does 255, "no acceptable method".
    if (method[1] == 2 && withUser) {
        std::vector<unsigned char> user, password, packet;
        WipeBytes wipeUser{user}, wipePassword{password}, wipePacket{packet};
        CStringA userBytes = proxy.m_strProxyUser.ToAnsi();
        CStringA passwordBytes = proxy.m_strProxyPassword.ToAnsi();
        user.assign(userBytes.GetString(), userBytes.GetString() + userBytes.GetLength());
        password.assign(passwordBytes.GetString(), passwordBytes.GetString() + passwordBytes.GetLength());
        SecureEmptyString(userBytes);
        SecureEmptyString(passwordBytes);
        // Each length travels in a single byte: 256 would be cast to 0 and the proxy would misread
        // the rest of the packet.
        if (user.size() > 255 || password.size() > 255) {
            SetError(error, L"connection to proxy server username or password is wrong");
            return 0;
        }
        // The login has its own version number, 1. User "ab" with password "xyz" becomes 1, 2, a,
        // b, 3, x, y, z: 8 bytes.
        packet.push_back(1);
        packet.push_back(static_cast<unsigned char>(user.size()));
        packet.insert(packet.end(), user.begin(), user.end());
        packet.push_back(static_cast<unsigned char>(password.size()));
        packet.insert(packet.end(), password.begin(), password.end());
        if (!SendAll(*this, packet.data(), static_cast<int>(packet.size()))) {
            SetError(error, L"send to proxy server failed");
            return 0;
        }
        unsigned char status[2] = {};
        read = ReadExactly(status, 2, deadline);
        if (read != 1) {
            SetError(error, read == 0    ? L"timed out waiting for response from socket"
                            : read == -1 ? L"connection to proxy server was graceful disconnect"
                                         : L"receive from proxy server failed");
            return 0;
        }
        if (status[1] != 0) {
            SetError(error, L"connection to proxy server was denied");
            return 0;
        }
    } else if (method[1] != 0) {
        SetError(error, L"cannot connect proxy server,server refuse to accept connection");
        return 0;
    }

    std::vector<unsigned char> request;
    CStringA name = CString(host ? host : L"").ToAnsi();
    in_addr address;
    const uint16_t netPort = htons(static_cast<uint16_t>(port));
    if (IsDottedAddress(name, address)) {
        request = {5, 1, 0, 1};
        const auto* b = reinterpret_cast<const unsigned char*>(&address);
        request.insert(request.end(), b, b + 4);
    } else {
        // A name is passed on for the proxy to resolve, behind a one-byte length, hence the limit
        // of 255.
        if (name.GetLength() > 255) {
            SetError(
                error,
                L"the host name is less than 256 bytes which is the limit of the hostname which Socks5 can "
                L"accomadate");
            return 0;
        }
        request = {5, static_cast<unsigned char>(udp ? 3 : 1), 0, 3,
                   static_cast<unsigned char>(name.GetLength())};
        request.insert(request.end(), name.GetString(), name.GetString() + name.GetLength());
    }
    const auto* p = reinterpret_cast<const unsigned char*>(&netPort);
    request.insert(request.end(), p, p + 2);
    if (!SendAll(*this, request.data(), static_cast<int>(request.size()))) {
        SetError(error, L"send to proxy server failed");
        return 0;
    }
    // The reader takes a duration, so the rest of the budget is handed on. A deadline already
    // passed must become 0, because the unsigned subtraction would wrap round to a huge wait.
    unsigned long long now = MonotonicMs();
    return ReadSocks5ConnectReply(now >= deadline ? 0 : static_cast<DWORD>(deadline - now), error);
}

// The reply's length depends on the address type in its fourth byte, so it is read in steps: four
// bytes, the name length if there is one, then exactly the rest. Reading more would swallow tunnel
// data.
int COXSocket::ReadSocks5ConnectReply(DWORD timeoutMs, CString* error) {
    const unsigned long long deadline = MonotonicMs() + timeoutMs;
    // Room for the longest reply: 4 head bytes, 1 length byte, a name of 255 and 2 port bytes.
    unsigned char reply[262] = {};
    auto fail = [&](int read) {
        SetError(error, read == 0    ? L"timed out waiting for response from socket"
                        : read == -1 ? L"connection to proxy server was graceful disconnect"
                                     : L"receive from proxy server failed");
        return 0;
    };
    int read = ReadExactly(reply, 4, deadline);
    if (read != 1)
        return fail(read);
    int total;
    switch (reply[3]) {
        case 1:
            total = 10;
            break;
        case 3:
            read = ReadExactly(reply + 4, 1, deadline);
            if (read != 1)
                return fail(read);
            // A name of 11 bytes gives 18 in total; 5 of them are already read, so 13 remain.
            total = reply[4] + 7;
            break;
        case 4:
            total = 22;
            break;
        default:
            SetError(error, L"proxy server cannot response invalid parameter");
            return 0;
    }
    const int have = reply[3] == 3 ? 5 : 4;
    read = ReadExactly(reply + have, total - have, deadline);
    if (read != 1)
        return fail(read);
    // Checked after the whole reply is in, so a refusal is reported only once its address part has
    // arrived too.
    if (reply[1] != 0) {
        SetError(error, L"proxy server error bad net response");
        return 0;
    }
    return 1;
}

int COXSocket::ConnectViaHTTPProxy(const wchar_t* host, int port, COXSocketProxy& proxy, DWORD timeoutMs,
                                   CString* error) {
    if (!ConnectProxy(*this, proxy, timeoutMs, error))
        return 0;
    CString request;
    request.Format(L"CONNECT %s:%d HTTP/1.0\r\n", host ? host : L"", port);
    if (!proxy.m_strProxyUser.IsEmpty()) {
        // One header line: RFC 7617 credentials carry no line breaks.
        CString credentials;
        credentials.Format(L"%s:%s", proxy.m_strProxyUser.GetString(), proxy.m_strProxyPassword.GetString());
        CStringA bytes = credentials.ToAnsi();
        SecureEmptyString(credentials);
        // Padded Base64 takes 4 characters for each started group of 3 bytes. For 10 bytes this
        // reserves 3 * 4 + 8 = 20, while the text needs 16 and a terminator.
        std::vector<char> base64(static_cast<size_t>(bytes.GetLength()) / 3 * 4 + 8, 0);
        DataEncrypt::COXDataEncrypt::EncryptDataByBase64(
            reinterpret_cast<const unsigned char*>(bytes.GetString()), bytes.GetLength(), base64.data());
        SecureEmptyString(bytes);
        CString encoded = CString::FromAnsi(base64.data());
        explicit_bzero(base64.data(), base64.size());
        request += L"Proxy-authorization: Basic ";
        request += encoded;
        request += L"\r\n";
        SecureEmptyString(encoded);
    }
    if (!proxy.m_strUserAgent.IsEmpty()) {
        request += L"User-Agent: ";
        request += proxy.m_strUserAgent;
        request += L"\r\n";
    }
    request += L"\r\n";
    CStringA bytes = request.ToAnsi();
    SecureEmptyString(request);
    bool sent = SendAll(*this, reinterpret_cast<const unsigned char*>(bytes.GetString()), bytes.GetLength());
    // Wiped before the result is looked at, so the failure path is covered as well.
    SecureEmptyString(bytes);
    if (!sent) {
        SetError(error, L"send to proxy server failed");
        return 0;
    }
    CStringA response;
    if (!ReadHTTPProxyResponse(timeoutMs, response, error))
        return 0;
    // "HTTP/1.x NNN ..." with NNN 200 opens the tunnel.
    const std::string& head = response.str();
    // The size test comes first because the indexes up to 11 depend on it; "HTTP/1.1 200" is
    // exactly 12 characters. Whatever follows must be a space or a carriage return, so "HTTP/1.1
    // 2000" is rejected.
    bool statusLine = head.size() >= 12 && head.compare(0, 7, "HTTP/1.") == 0 && head[7] >= '0' &&
                      head[7] <= '9' && head[8] == ' ' && isdigit(static_cast<unsigned char>(head[9])) &&
                      isdigit(static_cast<unsigned char>(head[10])) &&
                      isdigit(static_cast<unsigned char>(head[11])) &&
                      (head.size() == 12 || head[12] == ' ' || head[12] == '\r');
    if (!statusLine || head.compare(9, 3, "200") != 0) {
        SetError(error, L"connect proxy server was refused");
        return 0;
    }
    return 1;
}

// Reads up to and including the blank line that ends the head; response is assigned on success
// only.
int COXSocket::ReadHTTPProxyResponse(DWORD timeoutMs, CStringA& response, CString* error) {
    const unsigned long long deadline = MonotonicMs() + timeoutMs;
    std::string head;
    head.reserve(4096);
    // The size test guards the unsigned size() - 4, which would wrap round for a shorter head.
    while (head.size() < 4 || head.compare(head.size() - 4, 4, "\r\n\r\n") != 0) {
        if (head.size() >= static_cast<size_t>(kMaxProxyResponse)) {
            SetError(error, L"proxy response too long");
            return 0;
        }
        // One byte at a time: nothing of the tunnel behind the head is taken.
        unsigned char byte = 0;
        int read = ReadExactly(&byte, 1, deadline);
        if (read != 1) {
            SetError(error, read == 0    ? L"timed out waiting for response from socket"
                            : read == -1 ? L"connection from proxy was graceful disconnect"
                                         : L"receive from proxy server failed");
            return 0;
        }
        head.push_back(static_cast<char>(byte));
    }
    response = CStringA(head);
    return 1;
}
