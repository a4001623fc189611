// COXSocket: one IPv4 socket of the FTP and mail clients: plain socket calls, a connect with a
// time-out, SOCKS4, SOCKS5 and HTTP CONNECT handshakes, and the line protocol of text replies.
// Every operation reports success as an integer flag and, where it takes one, writes an English
// error text through the caller's pointer (nothing when the pointer is null). Host names and
// commands go onto the wire as bytes of the ANSI code page.
//
// Ownership: a socket owns its descriptor and closes it; it can be moved, not copied (a copy
// would close a descriptor number that the system has handed out again). Attach and Detach move
// a descriptor explicitly.
//
// Reading: every byte of a connection goes through Send and Receive; after StartTls they go
// through the TLS session (OpenSSL). ReadResponse keeps the bytes that follow a reply for the
// next call.
//
// Threads: one thread uses a socket at a time. A cancel flag (SetCancelFlag) may be set by any
// thread: every wait of the socket is then cut into slices of at most a second and ends early
// once the flag is nonzero.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <string>
#include <string_view>

#include "OrvoNetLib/OXSocketProxy.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

struct ssl_st;

using SOCKET = int;
constexpr SOCKET INVALID_SOCKET = -1;
constexpr int SOCKET_ERROR = -1;

class COXSocket {
public:
    // Bounds of ReadResponse.
    static constexpr DWORD kDefaultReadTimeout = 30000;
    static constexpr int kDefaultMaxReplyBytes = 256 * 1024;
    static constexpr DWORD kDefaultReplyTotalMs = 120000;
    // An HTTP proxy's response head longer than this fails the handshake.
    static constexpr int kMaxProxyResponse = 16 * 1024;

    COXSocket() = default;
    virtual ~COXSocket();
    COXSocket(COXSocket&& other) noexcept;
    COXSocket& operator=(COXSocket&& other) noexcept;
    COXSocket(const COXSocket&) = delete;
    COXSocket& operator=(const COXSocket&) = delete;

    // Lifetime and plain calls: 1 on success, 0 when the socket call fails.
    int Create(int udp = 0);
    int Create(int type, int protocol, int family);
    // Closes the current descriptor, then owns handle.
    void Attach(SOCKET handle);
    // Gives the descriptor up without closing it.
    SOCKET Detach();
    void Close();
    int IsCreated() const { return m_hSocket != INVALID_SOCKET; }
    SOCKET GetHandle() const { return m_hSocket; }

    int Bind(const sockaddr* address, socklen_t length);
    // Binds to port at host (any local address when null); 0 when host cannot be resolved.
    int Bind(int port, const wchar_t* host = nullptr);
    int Listen(int backlog);
    int ShutDown(int how);
    // FIONBIO (nonzero argument: non-blocking) through fcntl; other commands through ioctl.
    int IOCtl(long command, unsigned long* argument);
    // Accepts one connection into client (its former descriptor is closed).
    int Accept(COXSocket& client, sockaddr_in* address = nullptr);
    // 1 when a connection waits within seconds.
    int WaitForAccept(int seconds);
    int GetPeerName(sockaddr* address, socklen_t* length);
    int GetPeerName(CString& address, int& port);
    int GetSockName(sockaddr* address, socklen_t* length);
    int GetSockName(CString& address, int& port);
    int SetSockOpt(int option, const void* value, socklen_t length, int level = SOL_SOCKET);
    int GetSockOpt(int option, void* value, socklen_t* length, int level = SOL_SOCKET);

    // The byte count, or SOCKET_ERROR; Send never raises SIGPIPE.
    int Receive(void* buffer, int size, int flags = 0);
    int Send(const void* buffer, int size, int flags = 0);
    int ReceiveFrom(void* buffer, int size, sockaddr* address, socklen_t* length, int flags = 0);
    int ReceiveFrom(void* buffer, int size, CString& address, int& port, int flags = 0);
    int SendTo(const void* buffer, int size, const sockaddr* address, socklen_t length, int flags = 0);
    // A null host sends to the broadcast address; -1 when host cannot be resolved or the send fails.
    int SendTo(const void* buffer, int size, int port, const wchar_t* host = nullptr, int flags = 0);
    // 1 when the socket is ready within ms (0 also when the cancel flag ended the wait).
    // 1 when the socket is ready within ms (0 also when the cancel flag ended the wait); bytes
    // pending in a TLS session count as readable.
    int IsReadible(DWORD ms);
    int IsWritable(DWORD ms);

    // Runs a TLS 1.2+ client session over the connected socket. The peer's chain is verified
    // against the system's CA store plus caFile (a PEM file; null or empty: none), and its name
    // against host (an address is checked as an IP address), unless ignoreCertErrors is
    // nonzero. The handshake is bounded by the read wait (SetReadTimeout). 0 with the reason in
    // *error (the verification text for a certificate that does not verify).
    int StartTls(const wchar_t* host, const wchar_t* caFile, int ignoreCertErrors, CString* error);
    int IsTls() const { return m_ssl != nullptr; }

    // Connecting.
    int Connect(const sockaddr* address, socklen_t length, CString* error = nullptr);
    // 0 without a text when the socket is not created or host is null or empty.
    int Connect(const wchar_t* host, int port, CString* error = nullptr);
    // Non-blocking connect bounded by timeoutMs; the socket stays non-blocking unless
    // resetToBlocking is nonzero.
    int Connect(const sockaddr* address, socklen_t length, DWORD timeoutMs, int resetToBlocking,
                CString* error = nullptr);
    int Connect(const wchar_t* host, int port, DWORD timeoutMs, int resetToBlocking,
                CString* error = nullptr);
    // Connects to the proxy of proxy, then opens a tunnel to host:port. timeoutMs bounds the
    // connect and, separately, the whole of the proxy's answers.
    int ConnectViaSocks4(const wchar_t* host, int port, COXSocketProxy& proxy, DWORD timeoutMs,
                         CString* error = nullptr);
    int ConnectViaSocks5(const wchar_t* host, int port, COXSocketProxy& proxy, DWORD timeoutMs, int udp,
                         CString* error = nullptr);
    int ConnectViaHTTPProxy(const wchar_t* host, int port, COXSocketProxy& proxy, DWORD timeoutMs,
                            CString* error = nullptr);

    // Line protocol. Sends all bytes; the send result, or 0 without a socket.
    int SendCommand(const CStringA& bytes);
    // Reads one reply: up to the end of the first line (ended by LF) that holds three digits and
    // a blank; bytes behind it stay for the next call. 1 also when nothing arrived within the
    // read wait (text empty or partial); 0 without a socket, on a stop request, and when the
    // reply is longer than the byte limit ("server reply too long") or takes longer than the
    // total limit ("server reply too slow").
    int ReadResponse(CString& text);
    int ReadResponse(CString& text, CString* error);
    // The wait for each piece of a reply (30000 ms).
    void SetReadTimeout(DWORD ms) { m_readTimeout = ms; }
    // The text of the line protocol: the ANSI code page (the default) or UTF-8 (an FTP server
    // that lists UTF8). ReadResponse decodes with it; callers encode their commands with it.
    void SetUtf8Text(bool utf8) { m_utf8Text = utf8; }
    bool IsUtf8Text() const { return m_utf8Text; }
    // Bytes of the line protocol as text, and text as its bytes, in the protocol's encoding.
    CString ProtocolText(std::string_view bytes) const;
    CStringA ProtocolBytes(const CString& text) const;
    // Bounds of one reply: bytes and total time (256 KB and 120000 ms); <= 0 means no bound.
    void SetReplyLimits(int maxBytes, DWORD totalMs);
    // Waits end early while *flag is nonzero; null turns the check off. flag outlives the socket.
    void SetCancelFlag(const std::atomic<int>* flag) { m_cancel = flag; }
    bool IsCancelled() const { return m_cancel && m_cancel->load() != 0; }

    // Overwrite a secret with zeros and leave it empty.
    static void SecureEmptyString(CStringA& text);
    static void SecureEmptyString(CString& text);
    static void SecureEmptyString(char* text);

    // Host resolution of every operation that takes a host: a dotted IPv4 address as it is,
    // otherwise the first IPv4 address of the name. False when it cannot be resolved.
    static bool ResolveHost(const wchar_t* host, int port, sockaddr_in& address);

protected:
    int ReadSocks5ConnectReply(DWORD timeoutMs, CString* error);
    int ReadHTTPProxyResponse(DWORD timeoutMs, CStringA& response, CString* error);

private:
    // Waits until the socket is ready for events within ms, in slices that watch the cancel flag.
    // 1 ready, 0 time-out or cancelled, -1 error.
    int WaitFor(short events, DWORD ms);
    // Reads exactly size bytes by deadline (ms since an arbitrary start); 1 done, 0 time-out,
    // -1 closed, -2 error.
    int ReadExactly(unsigned char* buffer, int size, unsigned long long deadline);
    int SetBlocking(bool blocking);
    // Ends the TLS session (a close_notify without waiting for the peer's).
    void EndTls();
    int TlsSend(const void* buffer, int size);
    int TlsReceive(void* buffer, int size);
    int TlsPending() const;

    SOCKET m_hSocket = INVALID_SOCKET;
    ssl_st* m_ssl = nullptr;
    std::string m_pending;  // bytes received after the last reply
    DWORD m_readTimeout = kDefaultReadTimeout;
    int m_maxReplyBytes = kDefaultMaxReplyBytes;
    DWORD m_replyTotalMs = kDefaultReplyTotalMs;
    const std::atomic<int>* m_cancel = nullptr;
    bool m_utf8Text = false;
};

// Milliseconds of CLOCK_MONOTONIC.
unsigned long long MonotonicMs();
