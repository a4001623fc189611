/*
 * Passes one length-prefixed document between processes of the same user over a local stream
 * socket, with both ends in this code. The sender calls SendDocument, which connects, writes and
 * waits for a one-byte verdict. The receiver calls Start, which binds the path and runs Serve on a
 * thread; Serve takes clients one at a time through ServeClient, which posts accepted documents to
 * the GUI thread. Stop wakes that thread through a pipe and must join it before the descriptors it
 * polls are closed. Both ends need the same path, so they must pass SocketPath the same name and
 * folder.
 */
#include "OrvoAppLib/wx/CopyDataSocket.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoPlatform/core/Path.h"
#include "OrvoPlatform/gui/GuiThread.h"

namespace {

// Bounds each single wait for readiness, not a whole transfer: a peer that keeps delivering a few
// bytes restarts it each time.
constexpr int kIoBoundMs = 10000;

// FNV-1a over the folder's UTF-8 bytes, as 16 hex digits.
std::string FolderHash(const CString& folder) {
    uint64_t hash = 1469598103934665603ull;
    CStringA bytes = folder.ToUtf8();
    for (int i = 0; i < bytes.GetLength(); ++i) {
        // The cast keeps bytes of 0x80 and above from being sign-extended, which would disturb the
        // upper bits of the hash.
        hash ^= static_cast<unsigned char>(bytes[i]);
        hash *= 1099511628211ull;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// The length is counted in UTF-8 bytes, not characters, and must leave room for the terminating
// zero that the memset supplies. With the 108-byte sun_path of Linux, the longest path accepted is
// 107 bytes.
bool FillAddress(const CString& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    CStringA bytes = path.ToUtf8();
    if (bytes.GetLength() <= 0 || static_cast<size_t>(bytes.GetLength()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, bytes.GetString(), bytes.GetLength());
    return true;
}

// Waits until the descriptor is ready for the events; false on timeout or error.
bool WaitFd(int fd, short events, int timeoutMs) {
    pollfd entry{fd, events, 0};
    for (;;) {
        int ready = poll(&entry, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        // A wake that carries only an error or hang-up flag counts as not ready.
        return ready > 0 && (entry.revents & events);
    }
}

// A stream may deliver the data in pieces, so this loops until length is used up. An end of stream
// before that is a failure, while a length of 0 succeeds at once, which lets an empty document
// through.
bool ReadAll(int fd, void* data, size_t length) {
    auto* bytes = static_cast<char*>(data);
    while (length > 0) {
        if (!WaitFd(fd, POLLIN, kIoBoundMs))
            return false;
        ssize_t got = read(fd, bytes, length);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        bytes += got;
        length -= static_cast<size_t>(got);
    }
    return true;
}

bool WriteAll(int fd, const void* data, size_t length) {
    auto* bytes = static_cast<const char*>(data);
    while (length > 0) {
        if (!WaitFd(fd, POLLOUT, kIoBoundMs))
            return false;
        // MSG_NOSIGNAL turns a write to a closed peer into an error return; without it SIGPIPE
        // would by default end the process.
        ssize_t put = send(fd, bytes, length, MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        bytes += put;
        length -= static_cast<size_t>(put);
    }
    return true;
}

}  // namespace

CString COXCopyDataSocket::SocketFolder(CString* error) {
    std::string folder;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime == '/') {
        folder = std::string(runtime) + "/orvo";
    } else {
        std::error_code ec;
        std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
        folder = (ec ? std::string("/tmp") : temp.string()) + "/orvo-" + std::to_string(getuid());
    }
    // An existing folder is no error here, because the check below judges new and old folders
    // alike.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        if (error)
            *error = CString(L"cannot make the socket folder ") + CString::FromUtf8(folder);
        return CString();
    }
    struct stat info {};
    // lstat does not follow a link, so a link to a proper folder still fails S_ISDIR. Mode 0755 &
    // 077 leaves 055 and is refused; 0700 leaves 0 and passes.
    bool refused = lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid() ||
                   (info.st_mode & 077) != 0;
    if (refused) {
        if (error)
            *error = CString(L"the socket folder ") + CString::FromUtf8(folder) +
                     L" is not a folder of this user that only this user can open";
        return CString();
    }
    return CString::FromUtf8(folder);
}

CString COXCopyDataSocket::SocketPath(const CString& appName, const CString& appFolder, CString* error) {
    CString folder = SocketFolder(error);
    if (folder.IsEmpty())
        return CString();
    CString name = appName + L"-" + CString::FromUtf8(FolderHash(appFolder)) + L".sock";
    return folder + L"/" + name;
}

int COXCopyDataSocket::SendDocument(const CString& socketPath, const CStringA& document, CString* error) {
    auto fail = [&](const wchar_t* reason) {
        if (error)
            *error = reason;
        return 0;
    };
    sockaddr_un address{};
    if (!FillAddress(socketPath, address))
        return fail(L"the socket path is too long");
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return fail(L"cannot make a socket");
    int result = 0;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        fail(L"the application is not running (no socket to connect to)");
    } else {
        uint32_t length = static_cast<uint32_t>(document.GetLength());
        // The lowest byte goes first whatever the machine's byte order: a length of 300 (0x12C) is
        // sent as 2C 01 00 00.
        unsigned char prefix[4] = {
            static_cast<unsigned char>(length), static_cast<unsigned char>(length >> 8),
            static_cast<unsigned char>(length >> 16), static_cast<unsigned char>(length >> 24)};
        char answer = 0;
        // A refused document may be answered before it is sent whole.
        bool sent = WriteAll(fd, prefix, sizeof prefix) && WriteAll(fd, document.GetString(), length);
        bool answered = ReadAll(fd, &answer, 1);
        // A send that broke off without an answer is also reported as a refusal, since the server
        // may close the connection before reading the whole document.
        if (answered && answer == '1')
            result = 1;
        else if (answered || !sent)
            fail(L"the application refused the document");
        else
            fail(L"the application did not answer");
    }
    close(fd);
    return result;
}

// Stop has to run before the members go, as destroying a std::thread that is still joinable
// terminates the process.
COXCopyDataSocket::~COXCopyDataSocket() {
    Stop();
}

int COXCopyDataSocket::Start(const CString& socketPath, std::function<void(const CStringA&)> handler) {
    Stop();
    sockaddr_un address{};
    if (!FillAddress(socketPath, address)) {
        g_AppLogger.LogError(L"Copy-data socket path too long: %s", socketPath.GetString());
        return 0;
    }
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno == EADDRINUSE) {
        // A socket file is there: a live server keeps it, a stale one is replaced.
        int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Only a successful connect proves a live server. That server sees the probe as a client
        // that sends no length and counts it as refused.
        bool live = probe >= 0 && connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        if (probe >= 0)
            close(probe);
        if (live) {
            g_AppLogger.LogWarn(L"Copy-data socket %s is served by another process", socketPath.GetString());
            close(fd);
            return 0;
        }
        // bind fails on any existing file, even one with no listener, so the leftover must be
        // removed before the second try.
        unlink(address.sun_path);
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(fd);
            return 0;
        }
    }
    if (listen(fd, 8) != 0 || pipe2(m_wake, O_CLOEXEC) != 0) {
        g_AppLogger.LogError(L"Cannot listen on the copy-data socket %s", socketPath.GetString());
        close(fd);
        return 0;
    }
    m_listen = fd;
    m_path = socketPath;
    m_handler = std::move(handler);
    // The thread starts last because Serve reads the descriptors and the handler without a lock.
    m_thread = std::thread([this] { Serve(); });
    return 1;
}

// Does nothing when not listening, so Start and the destructor can call it at any time. The join
// waits for a client that is being served to finish first.
void COXCopyDataSocket::Stop() {
    if (m_listen < 0)
        return;
    // Serve polls without a timeout, so this byte is what ends its wait.
    char byte = 0;
    (void)!write(m_wake[1], &byte, 1);
    if (m_thread.joinable())
        m_thread.join();
    close(m_listen);
    close(m_wake[0]);
    close(m_wake[1]);
    m_listen = -1;
    m_wake[0] = m_wake[1] = -1;
    // With the file gone, later senders fail at connect and the next Start can bind without
    // probing.
    unlink(m_path.ToUtf8().GetString());
}

void COXCopyDataSocket::Serve() {
    for (;;) {
        pollfd entries[2] = {{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        int ready = poll(entries, 2, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        // The wake pipe is checked before the listening socket, so a stop wins over a client that
        // is already waiting.
        if (ready < 0 || (entries[1].revents & POLLIN))
            return;
        if (!(entries[0].revents & POLLIN))
            continue;
        int client = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        ServeClient(client);
        close(client);
    }
}

// Each way out leaves the descriptor open, as Serve closes it. Refusals raise an atomic counter
// because RefusedCount may be called from another thread.
void COXCopyDataSocket::ServeClient(int client) {
    auto refuse = [&](const wchar_t* reason) {
        ++m_refused;
        g_AppLogger.LogWarn(L"Copy-data document refused: %s", reason);
        char answer = '0';
        WriteAll(client, &answer, 1);
    };
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != getuid()) {
        refuse(L"the peer is another user");
        return;
    }
    unsigned char prefix[4];
    if (!ReadAll(client, prefix, sizeof prefix)) {
        refuse(L"no length");
        return;
    }
    // The top byte is widened to unsigned before its shift, since 0x80 or more moved up 24 bits
    // would reach the sign bit of an int. 2C 01 00 00 gives 300.
    uint32_t length =
        prefix[0] | (prefix[1] << 8) | (prefix[2] << 16) | (static_cast<uint32_t>(prefix[3]) << 24);
    // Tested before the buffer is made, so a bogus prefix cannot ask for up to 4 GiB.
    if (length > kMaxDocument) {
        refuse(L"over 1 MiB");
        return;
    }
    std::string bytes(length, '\0');
    if (!ReadAll(client, bytes.data(), length)) {
        refuse(L"short document");
        return;
    }
    // '1' tells the sender that the document arrived whole, not that the handler has run.
    char answer = '1';
    WriteAll(client, &answer, 1);
    // The posted function holds its own copies of handler and document, so it does not depend on
    // this object or the local buffer when it runs.
    auto handler = m_handler;
    CStringA document(bytes.data(), static_cast<int>(bytes.size()));
    PostToGuiThread([handler, document] {
        if (handler)
            handler(document);
    });
}
