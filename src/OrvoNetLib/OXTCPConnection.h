// COXTCPConnection: one TCP connection of the server (or the client's own): its slot, activity
// deadline, peer address and socket, and the received bytes the framing has not consumed yet.
// A connection belongs to the thread that serves it (the server's thread under the table lock).
#pragma once

#include <netinet/in.h>

#include <cstdint>

#include "OrvoNetLib/OXTCPUtility.h"

class COXTCPConnection : public COXTCPUtility {
public:
    // Seconds a connection stays watched after its last data.
    static constexpr std::int64_t kActivitySeconds = 5000;

    COXTCPConnection() = default;
    COXTCPConnection(int socket, const sockaddr_in& peer, int slot);
    ~COXTCPConnection() override;
    COXTCPConnection(const COXTCPConnection&) = delete;
    COXTCPConnection& operator=(const COXTCPConnection&) = delete;

    // The receive result when the socket is open and readable within a second; otherwise 0.
    virtual int Read(char* buffer, int size);
    // The send result when the socket is open, length > 0 and it is writable at once;
    // otherwise 0.
    virtual int Write(char* data, int length);
    virtual int IsWritable();
    virtual int IsReadable();
    // Closes an open socket: 1; 0 when there was none.
    virtual int CloseConnection();

    int GetSlot() const { return m_nSlot; }
    int GetSocket() const { return m_hSocket; }
    const sockaddr_in& GetPeer() const { return m_peer; }
    // Seconds since 1970 (the process clock) after which the connection is no longer served.
    std::int64_t GetDeadline() const { return m_deadline; }
    void Touch();

    // Bytes received and not yet consumed by the framing.
    COXStreamBuffer m_stream;

protected:
    int m_nSlot = 0;
    std::int64_t m_deadline = 0;
    sockaddr_in m_peer{};
    int m_hSocket = -1;
};

// Seconds since 1970 of the process clock.
std::int64_t TcpClockSeconds();
