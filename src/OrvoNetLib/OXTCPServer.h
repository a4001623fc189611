// COXTCPServer: listens on a port, accepts connections into numbered slots and runs one thread
// that waits on every socket with poll, reads what arrives, reassembles packet streams and hands
// them to the overridable callbacks.
//
// Threads: the server thread makes every callback with the connection-table lock held (it is
// owner-recursive, so a callback may call the table operations); StartTcpServer, StopTcpServer,
// IsTcpServerRun, BreakTcpConnection and GetConnection may be called from any thread. A derived
// class calls StopTcpServer first thing in its destructor, so that no callback runs on a
// half-destroyed object; the base destructor stops and joins the thread and closes every
// connection.
#pragma once

#include <poll.h>

#include <atomic>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "OrvoNetLib/OXTCPConnection.h"
#include "OrvoPlatform/core/Sync.h"

class COXTCPServer : public COXTCPUtility {
public:
    // Bytes taken from a socket at a time.
    static constexpr int kReadSize = 64 * 1024;

    COXTCPServer() = default;
    ~COXTCPServer() override;
    COXTCPServer(const COXTCPServer&) = delete;
    COXTCPServer& operator=(const COXTCPServer&) = delete;

    virtual int CreateNewConnection();
    // Closes that slot's socket; the connection leaves the table at the next pass with one
    // OnTcpConnectionBroken.
    virtual int BreakTcpConnection(int slot);
    virtual int SetupTcpServer(CString address, int port, CString* error);
    virtual void OnTcpServerStart() {}
    virtual void OnTcpServerStop() {}
    virtual void OnTcpConnectionBroken(int /*slot*/) {}
    virtual void OnNewTcpConnection(int /*slot*/, CString /*address*/) {}
    virtual void OnReceiveTcpMessage(int /*slot*/, COXPacket& /*packet*/) {}

    // Stops a running server first; a port <= 0 fails with "监听服务器端口不允许为空".
    int StartTcpServer(CString address, int port, CString* error);
    // Asks the thread to stop and joins it; from a callback it only asks.
    void StopTcpServer();
    int IsTcpServerRun();

    // At most that many connections (100; <= 0: no limit). While the table is full the pending
    // connection waits in the listen backlog.
    void SetMaxConnections(int count) { m_nMaxConnections = count; }
    // 0: connections carry COXPacket streams; 1: COXMessage streams.
    void SetMessageStream(int messages) { m_nMessageStream = messages; }
    int GetConnectionCount();

protected:
    COXTCPConnection* GetConnection(int slot);
    int GetConnectionSlot();
    // Fills the watch list: the listening socket while the table has room, then every open
    // connection whose deadline has not passed. Answers the number of entries.
    int SetMask(std::vector<pollfd>& set);
    // Serves the sockets poll reported ready.
    void Read(std::vector<pollfd>& set);
    void DoTcpServerThreadProc();

private:
    // Connections closed or past their deadline leave the table, each with one callback.
    void RemoveIdle() REQUIRES(m_tableLock);
    void RemoveConnection(int slot) REQUIRES(m_tableLock);
    // Reads once and hands every whole stream on; false when the connection broke.
    bool ReadConnection(COXTCPConnection& connection) REQUIRES(m_tableLock);
    void CloseListener();

    std::mutex m_runLock;
    int m_bRunning = 0;  // guarded by m_runLock
    std::atomic<bool> m_bStopRequest{false};
    CString m_strAddress;
    int m_nPort = 0;
    std::atomic<int> m_hListen{-1};
    int m_nMaxConnections = 100;
    int m_nMessageStream = 0;
    CCriticalSection m_tableLock;
    std::vector<std::unique_ptr<COXTCPConnection>> m_connections GUARDED_BY(m_tableLock);
    std::map<int, COXTCPConnection*> m_slots GUARDED_BY(m_tableLock);
    std::vector<char> m_readBuffer;  // the server thread's
    std::thread m_thread;
};
