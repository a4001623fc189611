// COXTCPClient: a connection to a TCP server at a dotted IPv4 address with a connect time-out,
// which sends and receives packet streams through the server's framing. One thread at a time.
#pragma once

#include "OrvoNetLib/OXTCPConnection.h"
#include "OrvoPlatform/core/WinTypes.h"

class COXTCPClient : public COXTCPConnection {
public:
    COXTCPClient() = default;
    ~COXTCPClient() override;

    // Connects to address (dotted, no name lookup) within the connect time-out; the socket stays
    // non-blocking. 0 with "无法连接到指定的服务器" when the connection cannot be made.
    int ConnectServer(CString address, int port, CString* error);
    void SetConnectTimeOut(int seconds) { m_nConnectTimeOut = seconds; }
    int CloseConnection() override;
    // Sends all of data, waiting for writability (each wait up to the connect time-out); the
    // byte count, or 0 when the socket closed or stayed full.
    int Write(char* data, int length) override;

    // Writes the packet's whole stream: 1, or 0.
    int SendPacket(COXPacket& packet);
    // Reads one stream within timeoutMs into packet (a COXMessage for message streams): 1; 0 on
    // time-out, a closed connection or bytes that can never form a packet.
    int ReceivePacket(COXPacket& packet, DWORD timeoutMs);

protected:
    int Connect(const sockaddr_in& address);

    int m_nConnectTimeOut = 30;
};
