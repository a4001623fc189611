// The WM_COPYDATA counterpart: another process of the same user hands the running application one
// document over a UNIX-domain socket.
//
// The socket is "<application name>-<hash of the application folder>.sock" in the folder
// "$XDG_RUNTIME_DIR/orvo", else "orvo-<uid>" in the system's temporary folder. The folder is made
// 0700 when missing; one that is not a folder, is a link, belongs to another user or can be
// opened by others is refused (an ERROR line; no socket). A client sends a 4-byte little-endian
// length and the document; the server answers one byte, '1' accepted, '0' refused. Refused: a
// peer of another user id (SO_PEERCRED), a document over 1 MiB, a short read (10 s bound).
//
// The server reads on a thread of its own and hands each accepted document to its handler on the
// GUI thread (PostToGuiThread); it never touches a window itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include "OrvoPlatform/core/String.h"

class COXCopyDataSocket {
public:
    static constexpr uint32_t kMaxDocument = 1024 * 1024;

    // The folder of the sockets; empty (and error set) when it cannot be made or is refused.
    static CString SocketFolder(CString* error);
    // The socket's path for the application; empty when the folder is refused.
    static CString SocketPath(const CString& appName, const CString& appFolder, CString* error);
    // The client: sends the document; 1 when the application accepted it, else 0 with the reason.
    static int SendDocument(const CString& socketPath, const CStringA& document, CString* error);

    COXCopyDataSocket() = default;
    ~COXCopyDataSocket();
    COXCopyDataSocket(const COXCopyDataSocket&) = delete;
    COXCopyDataSocket& operator=(const COXCopyDataSocket&) = delete;

    // Listens at the path; each accepted document goes to handler on the GUI thread. 1 when
    // listening; 0 (logged) when the path is taken by a live server or cannot be bound.
    int Start(const CString& socketPath, std::function<void(const CStringA&)> handler);
    // Stops listening, joins the thread and removes the socket file.
    void Stop();
    // Documents refused so far (for tests).
    int RefusedCount() const { return m_refused.load(); }

private:
    void Serve();
    void ServeClient(int client);

    CString m_path;
    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
    std::function<void(const CStringA&)> m_handler;
    std::atomic<int> m_refused{0};
};
