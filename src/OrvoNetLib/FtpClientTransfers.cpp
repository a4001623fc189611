// The six operations of an FTP job run (download, upload, folders, deletion, listing, test) and
// their data connections. Data moves in blocks of up to 64 KB; every wait is bounded and watches
// the stop flag; a transfer counts as done only when every byte went and the server confirmed it.
#include <errno.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <vector>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoNetLib/FtpClient.h"
#include "OrvoNetLib/FtpRequestContext.h"
#include "OrvoNetLib/OXNetLibHelper.h"

namespace {

// Carries out the operations of an FTP job over a control connection that the caller passes in.
// Each operation takes its item from the request context, sends a command, reads the reply and
// writes the outcome back into that item. Downloads, passive uploads and listings share one path:
// PASV, connect, transfer command, move the bytes, close the data socket, then read the closing
// reply; an upload can also turn the connection round with PORT. Replies must be read in step with
// the commands, or a later command would take an earlier one's answer for its own.
constexpr int kBlockSize = 64 * 1024;
// Longest single wait on a data socket before a loop looks again at the stop flag and its own time
// limit.
constexpr DWORD kSliceMs = 1000;

// A transfer slower than limit bytes a second over seconds seconds.
class SpeedCheck {
public:
    // start is the byte count already reached, so a resumed download gets no credit for old bytes:
    // resuming at 5000 opens the first window at 5000, not at 0.
    SpeedCheck(long limit, long seconds, ULONGLONG start)
        : m_limit(limit), m_seconds(seconds), m_windowStart(MonotonicMs()), m_windowBytes(start) {}
    // Judges one time window at a time from the running total. With a limit of 100 and 30 seconds,
    // a window that moved 2999 bytes is slow and one that moved 3000 is not. Before the window is
    // over the answer is false, so a short stall does not end a transfer; a limit or time of zero
    // or less switches the check off.
    bool Slow(ULONGLONG total) {
        if (m_limit <= 0 || m_seconds <= 0)
            return false;
        const unsigned long long now = MonotonicMs();
        if (now - m_windowStart < static_cast<unsigned long long>(m_seconds) * 1000)
            return false;
        const bool slow =
            total - m_windowBytes < static_cast<ULONGLONG>(m_limit) * static_cast<ULONGLONG>(m_seconds);
        // Each verdict opens a new window, so a fast beginning cannot make up for a later crawl.
        m_windowStart = now;
        m_windowBytes = total;
        return slow;
    }

private:
    long m_limit, m_seconds;
    unsigned long long m_windowStart;
    ULONGLONG m_windowBytes;
};

// A local file descriptor that closes itself.
class LocalFile {
public:
    explicit LocalFile(int fd) : m_fd(fd) {}
    ~LocalFile() { Close(); }
    // Two owners of one descriptor would both close it, and the second close could hit a number
    // already given to another file.
    LocalFile(const LocalFile&) = delete;
    LocalFile& operator=(const LocalFile&) = delete;
    bool valid() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    void Close() {
        if (m_fd >= 0)
            close(m_fd);
        // The destructor calls Close again; -1 turns that second call into a no-op.
        m_fd = -1;
    }

private:
    int m_fd;
};

// write may take only part of the buffer, so the rest is offered again until nothing is left. An
// interrupted call is repeated and does not count as an error.
bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero counts as a failure too, since retrying without progress could loop forever.
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// 226 reports that the data connection is closing after a successful transfer, 250 that the
// requested file action was completed; any other code leaves the transfer unconfirmed.
bool IsTransferDone(int code) {
    return code == 226 || code == 250;
}

}  // namespace

// ---- Data connections.

int CFtpClient::ConnectData(COXSocket& control, CFtpItem& item, COXSocket& data, const CString& reply) {
    CString ip;
    // Stays 0 unless the PASV reply yields a port; the test before Connect turns that into a
    // failure.
    int port = 0;
    GetDataConnectionInfo(reply, ip, port);
    ReportFtpMessage(item, STATUS_INFO, L"ID_FTPCLIENT_CONNECTDATAPORT", L"正在连接 FTP 数据 socket %s:%d...",
                     ip, port);
    const FtpClientSettings settings = JobSettings();
    // The data connection goes to the server the control connection reached: a reply naming
    // another host could point the client at any machine of the server's network.
    CString target = ip;
    // With usePasvAddress off, only the port of the reply counts. The address in the reply remains
    // the fallback when the control connection's peer cannot be read.
    if (!settings.usePasvAddress) {
        CString peer;
        int peerPort = 0;
        if (control.GetPeerName(peer, peerPort))
            target = peer;
    }
    if (!data.Create())
        return 0;
    // Set before Connect, so that a stop request can also reach the wait for the connection.
    data.SetCancelFlag(&m_bStop);
    if (port <= 0 || target.IsEmpty())
        return 0;
    return data.Connect(target, port, settings.connectTimeout, 0, nullptr);
}

// Sends all bytes on a non-blocking data socket within the data wait; false on an error, a
// silent peer or a stop request.
static bool SendData(COXSocket& data, const char* bytes, int size, DWORD silenceMs,
                     const std::atomic<int>& stop) {
    int sent = 0;
    // The limit is on silence and not on the whole block: each accepted piece restarts the clock,
    // so a slow peer that keeps taking bytes is not cut off.
    unsigned long long lastProgress = MonotonicMs();
    while (sent < size) {
        if (stop)
            return false;
        int n = data.Send(bytes + sent, size - sent);
        if (n > 0) {
            // Send may accept less than was offered; the next round goes on at the first unsent
            // byte.
            sent += n;
            lastProgress = MonotonicMs();
            continue;
        }
        // A full send buffer is no error on a non-blocking socket. The loop waits for room one
        // slice at a time, so the stop flag is seen about once a second.
        if (n == SOCKET_ERROR && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (MonotonicMs() - lastProgress >= silenceMs)
                return false;
            data.IsWritable(kSliceMs);
            continue;
        }
        return false;
    }
    return true;
}

// Sends ABOR and reads one reply, expecting 426 for the broken-off transfer. The cancel flag is
// put back afterwards, because later reads on this connection rely on it again; the caller sets
// the item's status itself.
void CFtpClient::AbortTransfer(COXSocket& control, CFtpItem& item) {
    SendFtpCommand(control, item, 0, L"ABOR \r\n");
    // The reply to ABOR is read although the stop flag is set.
    control.SetCancelFlag(nullptr);
    CString reply;
    ReadFtpResponse(control, item, 426, reply);
    control.SetCancelFlag(&m_bStop);
}

// ---- Download.

void CFtpClient::_GetFileFromFtpSvr(COXSocket& control, _tagFtpSvrFeat feat, CFtpRequestContext* context) {
    CFtpItem& item = context->m_item;
    const FtpClientSettings& settings = context->m_settings;
    if (!control.IsCreated()) {
        item.m_nStatus = 1;
        return;
    }
    SignalAlive();
    CString name;
    // SetCurrentDir hands back the file's name in name, and RETR below uses that name relative to
    // the folder just entered. An empty name means there is no file to fetch.
    if (!SetCurrentDir(control, item, item.m_strRemotePath, name) || name.IsEmpty()) {
        item.m_nStatus = 3;
        item.m_strError = FtpMessage(L"ID_FTPCLIENT_NONEXSITFILE", L"服务器上不存在指定文件");
        return;
    }
    // TYPE I before SIZE: servers may refuse SIZE in ASCII mode (RFC 3659), and the size of
    // the binary form is the one a download and its resume count.
    SignalAlive();
    CString reply;
    if (!SendFtpCommand(control, item, 0, L"TYPE I\r\n") || !ReadFtpResponse(control, item, 200, reply)) {
        item.m_nStatus = 1;
        return;
    }
    SignalAlive();
    const ULONGLONG size = GetFtpFileSize(control, item, item.m_strRemotePath);
    // Where the server supports SIZE, 0 is taken as a missing file. After this test a size of 0
    // therefore means unknown, and the receive loop then runs until the server closes the
    // connection.
    if (feat.bSize && size == 0) {
        item.m_nStatus = 3;
        item.m_strError = FtpMessage(L"ID_FTPCLIENT_NONEXSITFILE", L"服务器上不存在指定文件");
        return;
    }
    SignalAlive();
    CString pasv;
    if (!SendFtpCommand(control, item, 0, L"PASV \r\n") || !ReadFtpResponse(control, item, 227, pasv)) {
        item.m_nStatus = 1;
        return;
    }

    // offset moves away from 0 only when the server accepted REST, so it decides both where the
    // file is written and whether it is truncated.
    ULONGLONG offset = 0;
    if (feat.bRest && settings.resume) {
        SignalAlive();
        const ULONGLONG local = COXAppUtility::GetFileLength(item.m_strLocalPath);
        // Only a shorter local file can be continued: with 300 of 1000 bytes on disk REST 300 is
        // sent, while a file of 1000 bytes or more is fetched anew. An unknown size of 0 never
        // passes this test.
        if (local > 0 && local < size) {
            SignalAlive();
            if (SendFtpCommand(control, item, 0, L"REST %I64i\r\n", static_cast<LONGLONG>(local)) &&
                ReadFtpResponse(control, item, 350, reply))
                offset = local;
        }
        // Puts the restart point back to the beginning when nothing is resumed. REST is sent after
        // PASV because the transfer command has to follow it directly.
        if (offset == 0 && SendFtpCommand(control, item, 0, L"REST 0\r\n"))
            ReadFtpResponse(control, item, 350, reply);
    }

    SignalAlive();
    COXSocket data;
    ConnectData(control, item, data, pasv);
    SignalAlive();
    if (!SendFtpCommand(control, item, 0, L"RETR %s\r\n", name)) {
        item.m_nStatus = 1;
        return;
    }
    const int retr = ReadFtpReplyCode(control, item, reply);
    // 125 and 150 are the preliminary replies that announce data; with anything else no transfer
    // has begun and there is nothing to receive.
    if (retr != 125 && retr != 150) {
        item.m_nStatus = 1;
        return;
    }

    SignalAlive();
    // Counts from the resume point, so that it can be compared with the size of the whole file.
    ULONGLONG received = offset;
    bool stopped = false, ended = false, failed = false;
    {
        // The inner block closes the file before the outcome is settled. O_TRUNC is used only for
        // a start from zero; on a resume it would wipe the bytes that REST told the server to
        // skip.
        LocalFile file(open(item.m_strLocalPath.ToUtf8().GetString(),
                            O_WRONLY | O_CREAT | O_CLOEXEC | (offset == 0 ? O_TRUNC : 0), 0644));
        if (!file.valid() || lseek(file.fd(), static_cast<off_t>(offset), SEEK_SET) < 0) {
            failed = true;
        } else {
            OnFtpClientStartOprt(item);
            std::vector<char> block(kBlockSize);
            SpeedCheck speed(settings.lowSpeedLimit, settings.lowSpeedTime, received);
            unsigned long long lastData = MonotonicMs();
            int lastPercent = 0;
            // With a known size the loop ends at the last byte without waiting for the server to
            // close.
            while (size == 0 || received < size) {
                if (m_bStop) {
                    item.m_nStatus = 2;
                    AbortTransfer(control, item);
                    stopped = true;
                    break;
                }
                // Receive first and wait only when nothing is there: one call a block.
                int n = data.Receive(block.data(), kBlockSize);
                if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                    // Data that has arrived or a stop request leads back to the top, where the
                    // flag is tested first; the time limits are looked at only after a slice
                    // without data.
                    if (data.IsReadible(kSliceMs) || m_bStop)
                        continue;
                    // Leaves both ended and failed false, so a timeout is reported as incomplete
                    // even when the size is unknown.
                    if (MonotonicMs() - lastData >= settings.dataWaitMs || speed.Slow(received))
                        break;
                    continue;
                }
                SignalAlive();
                if (n <= 0) {
                    // Only an orderly close sets ended. For an unknown size this is the sole sign
                    // that the whole file has arrived, so a socket error must not set it.
                    ended = n == 0;
                    break;
                }
                if (!WriteAll(file.fd(), block.data(), static_cast<size_t>(n))) {
                    failed = true;
                    break;
                }
                received += static_cast<ULONGLONG>(n);
                lastData = MonotonicMs();
                if (size > 0) {
                    int percent =
                        static_cast<int>(static_cast<double>(received) / static_cast<double>(size) * 100.0);
                    // Reports only when the whole percentage changes, so a large file does not
                    // cause a callback for every block.
                    if (percent != lastPercent) {
                        lastPercent = percent;
                        OnFtpClientProgress(item, percent);
                    }
                }
                if (speed.Slow(received))
                    break;
            }
        }
    }
    item.m_nTransferred = received;
    data.Close();
    // Read for failed and stopped transfers as well, since the server's closing reply would
    // otherwise be waiting when the next command looks for its answer.
    const int done = ReadFtpReplyCode(control, item, reply);
    if (stopped) {
        item.m_bCompleted = 1;
        return;
    }
    // All three conditions must hold. With a size of 1000, receiving 1000 bytes and then a 426 is
    // still incomplete, and so is a 226 after 900 bytes.
    const bool complete = !failed && (size > 0 ? received >= size : ended) && IsTransferDone(done);
    if (complete) {
        item.m_bCompleted = 1;
        return;
    }
    item.m_nStatus = 1;
    item.m_strError.Format(L"transfer incomplete: %I64u of %I64u bytes", received, size);
}

// ---- Upload.

// Sends the open local file on a connected data socket; the bytes sent, with stopped or failed
// set when the loop ended early.
ULONGLONG CFtpClient::SendLocalFile(COXSocket& control, CFtpItem& item, COXSocket& data, int fd,
                                    ULONGLONG length, bool& stopped, bool& failed) {
    // The caller keeps ownership of fd and data and closes both. Reading goes on to the end of the
    // file whatever length says; length serves only the percentage, and the callers compare it
    // with the returned count.
    const FtpClientSettings settings = JobSettings();
    OnFtpClientStartOprt(item);
    std::vector<char> block(kBlockSize);
    ULONGLONG sent = 0;
    int lastPercent = 0;
    while (true) {
        ssize_t n = read(fd, block.data(), block.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            break;
        if (n < 0) {
            failed = true;
            break;
        }
        if (m_bStop) {
            item.m_nStatus = 2;
            AbortTransfer(control, item);
            stopped = true;
            break;
        }
        SignalAlive();
        if (!SendData(data, block.data(), static_cast<int>(n), settings.dataWaitMs, m_bStop)) {
            failed = true;
            break;
        }
        sent += static_cast<ULONGLONG>(n);
        if (length > 0) {
            int percent = static_cast<int>(static_cast<double>(sent) / static_cast<double>(length) * 100.0);
            if (percent != lastPercent) {
                lastPercent = percent;
                OnFtpClientProgress(item, percent);
            }
        }
    }
    return sent;
}

void CFtpClient::_PutFileToFtpSvr(COXSocket& control, _tagFtpSvrFeat, CFtpRequestContext* context) {
    CFtpItem& item = context->m_item;
    if (!control.IsCreated()) {
        item.m_nStatus = 1;
        return;
    }
    SignalAlive();
    if (!COXAppUtility::IsExistFile(item.m_strLocalPath)) {
        item.m_nStatus = 3;
        item.m_strError = FtpMessage(L"ID_FTPCLIENT_NONEXSITLCLFILE", L"本地文件不存在");
        return;
    }
    // The remote file takes the local file's name; for an upload m_strRemotePath names the folder.
    const CString name = COXAppUtility::GetFileNameFromFilePath(item.m_strLocalPath);
    if (name.IsEmpty()) {
        item.m_nStatus = 3;
        return;
    }
    SignalAlive();
    CString dir;
    bool reached = SetCurrentDir(control, item, item.m_strRemotePath, dir) != 0;
    // A missing folder is created only if the item allows it, and then entered with a second
    // SetCurrentDir, because the DELE and STOR that follow give a bare file name.
    if (!reached && item.m_bCreateRemoteDir && CreateDirectoryW(control, item, dir)) {
        SignalAlive();
        item.m_strRemotePath = dir;
        reached = SetCurrentDir(control, item, item.m_strRemotePath, dir) != 0;
    }
    if (!reached) {
        item.m_nStatus = 3;
        item.m_strError = FtpMessage(L"ID_FTPCLIENT_NONEXSITFILE", L"不存在指定的文件夹");
        return;
    }
    SignalAlive();
    CString reply;
    // Removes an older file of the same name. The result is ignored, since a first upload finds
    // nothing to delete, but the reply must still be read.
    if (SendFtpCommand(control, item, 0, L"DELE %s\r\n", name))
        ReadFtpResponse(control, item, 250, reply);
    if (!SendFtpCommand(control, item, 0, L"TYPE I\r\n") || !ReadFtpResponse(control, item, 200, 299)) {
        item.m_nStatus = 4;
        return;
    }
    SignalAlive();
    // With the port mode set, PORT is tried first, and a return of 1 ends the job; otherwise the
    // passive way is tried next.
    if (GetFtpClientPortMode() && SendFileToFtpServerByPort(control, context, name) == 1)
        return;
    int result;
    // This PASV only finds out whether the server accepts passive mode. SendFileToFtpServerByPasv
    // sends its own and connects to the port of that second reply.
    if (SendFtpCommand(control, item, 0, L"PASV \r\n") && ReadFtpResponse(control, item, 200, 299)) {
        result = SendFileToFtpServerByPasv(control, context, name);
    } else {
        SetFtpClientPortMode(1);
        result = SendFileToFtpServerByPort(control, context, name);
    }
    // A stopped job keeps status 2; any other failure ends as 1, also where the PORT attempt had
    // set 4.
    if (result == 0 && item.m_nStatus != 2)
        item.m_nStatus = 1;
}

int CFtpClient::SendFileToFtpServerByPasv(COXSocket& control, CFtpRequestContext* context, CString name) {
    CFtpItem& item = context->m_item;
    if (!control.IsCreated()) {
        item.m_nStatus = 1;
        return 0;
    }
    SignalAlive();
    if (!SendFtpCommand(control, item, 0, L"PASV \r\n")) {
        item.m_nStatus = 1;
        return 0;
    }
    CString pasv;
    ReadFtpResponse(control, item, 200, pasv);
    // Taken before the sending starts. If the file grows from 1000 to 1200 bytes meanwhile, 1200
    // are sent, the comparison with length fails and the upload is reported as incomplete.
    const ULONGLONG length = COXAppUtility::GetFileLength(item.m_strLocalPath);
    SignalAlive();
    COXSocket data;
    ConnectData(control, item, data, pasv);
    SignalAlive();
    CString reply;
    if (SendFtpCommand(control, item, 0, L"DELE %s\r\n", name))
        ReadFtpResponse(control, item, 250, reply);
    if (!SendFtpCommand(control, item, 0, L"STOR %s\r\n", name) ||
        !ReadFtpResponse(control, item, 100, 299)) {
        item.m_nStatus = 1;
        return 0;
    }
    bool stopped = false, failed = false;
    ULONGLONG sent = 0;
    {
        LocalFile file(open(item.m_strLocalPath.ToUtf8().GetString(), O_RDONLY | O_CLOEXEC));
        if (file.valid())
            sent = SendLocalFile(control, item, data, file.fd(), length, stopped, failed);
        else
            failed = true;
    }
    item.m_nTransferred = sent;
    ReportFtpStatus(item, STATUS_INFO, L"upload file complete(filesize=%d sendsize=%d).", length, sent);
    // In stream mode closing the data connection is what marks the end of the file, so the
    // server's confirmation can only be read after it.
    data.Close();
    const int done = ReadFtpReplyCode(control, item, reply);
    if (stopped) {
        item.m_bCompleted = 1;
        return 1;
    }
    if (!failed && sent == length && IsTransferDone(done)) {
        item.m_bCompleted = 1;
        g_AppLogger.LogTrace(L"====CFtpClient::_PutFileToFtpSvr===文件传输完毕\n");
        return 1;
    }
    item.m_nStatus = 1;
    item.m_strError.Format(L"transfer incomplete: %I64u of %I64u bytes", sent, length);
    return 0;
}

int CFtpClient::SendFileToFtpServerByPort(COXSocket& control, CFtpRequestContext* context, CString name) {
    CFtpItem& item = context->m_item;
    const FtpClientSettings& settings = context->m_settings;
    if (!control.IsCreated()) {
        item.m_nStatus = 1;
        return 0;
    }
    SignalAlive();
    COXSocket listener;
    listener.Create();
    listener.SetCancelFlag(&m_bStop);
    SignalAlive();
    CString address;
    if (!settings.hostName.IsEmpty())
        address = COXNetLibHelper::GetHostIp(settings.hostName);
    // The address to announce is the configured host name resolved, then the configured address,
    // and last the local end of the control connection, which the server has already reached.
    if (address.IsEmpty())
        address = settings.hostIp;
    int ownPort = 0;
    if (address.IsEmpty())
        control.GetSockName(address, ownPort);  // this machine's name resolves to 127.0.1.1 here
    int port = 0;
    CString bound;
    // Port 0 lets the system pick a free port, which GetSockName then reads back. The socket must
    // be listening before PORT is sent, as the server may connect as soon as it gets STOR.
    if (!listener.Bind(0) || !listener.Listen(SOMAXCONN) || !listener.GetSockName(bound, port)) {
        item.m_nStatus = 1;
        return 0;
    }
    // PORT wants the address with commas and the port as two bytes: port 50000 becomes 195,80,
    // since 195 * 256 + 80 = 50000.
    address.Replace(L'.', L',');
    if (!SendFtpCommand(control, item, 0, L"PORT %s,%d,%d\r\n", address, (port >> 8) & 0xff, port & 0xff) ||
        !ReadFtpResponse(control, item, 200, 299)) {
        item.m_nStatus = 1;
        return 0;
    }
    if (m_bStop) {
        item.m_nStatus = 2;
        return 0;
    }
    SignalAlive();
    if (!SendFtpCommand(control, item, 0, L"STOR %s\r\n", name)) {
        item.m_nStatus = 1;
        return 0;
    }
    if (!ReadFtpResponse(control, item, 100, 299)) {
        item.m_nStatus = 4;
        return 0;
    }
    SignalAlive();
    // Only the control connection's server may connect; others are turned away within the wait.
    CString server;
    int serverPort = 0;
    control.GetPeerName(server, serverPort);
    COXSocket data;
    // One deadline covers all attempts, so connections that are turned away do not lengthen the
    // wait.
    const unsigned long long deadline = MonotonicMs() + settings.acceptWaitMs;
    bool accepted = false;
    while (!accepted && !m_bStop && MonotonicMs() < deadline) {
        if (!listener.IsReadible(std::min<unsigned long long>(kSliceMs, deadline - MonotonicMs())))
            continue;
        sockaddr_in peer{};
        if (!listener.Accept(data, &peer))
            continue;
        CString peerText;
        int peerPort = 0;
        data.GetPeerName(peerText, peerPort);
        if (peerText == server)
            accepted = true;
        else
            data.Close();
    }
    if (!accepted) {
        item.m_nStatus = m_bStop ? 2 : 4;
        return 0;
    }
    SignalAlive();
    data.SetCancelFlag(&m_bStop);
    unsigned long nonBlocking = 1;
    // On Linux an accepted socket does not inherit non-blocking mode. SendData needs it: a
    // blocking send could hang past both the silence limit and the stop flag.
    data.IOCtl(static_cast<long>(FIONBIO), &nonBlocking);
    const ULONGLONG length = COXAppUtility::GetFileLength(item.m_strLocalPath);
    bool stopped = false, failed = false;
    ULONGLONG sent = 0;
    {
        LocalFile file(open(item.m_strLocalPath.ToUtf8().GetString(), O_RDONLY | O_CLOEXEC));
        if (file.valid())
            sent = SendLocalFile(control, item, data, file.fd(), length, stopped, failed);
        else
            failed = true;
    }
    item.m_nTransferred = sent;
    if (stopped)
        return 0;
    data.Close();
    CString reply;
    const int done = ReadFtpReplyCode(control, item, reply);
    listener.Close();
    // The server did connect back, so an upload that finds this mode set starts with PORT.
    SetFtpClientPortMode(1);
    if (!failed && sent == length && IsTransferDone(done)) {
        item.m_bCompleted = 1;
        g_AppLogger.LogTrace(L"====CFtpClient::_PutFileToFtpSvr===文件传输完毕\n");
        return 1;
    }
    item.m_strError.Format(L"transfer incomplete: %I64u of %I64u bytes", sent, length);
    return 0;
}

// ---- Folders.

void CFtpClient::_CreateFtpFolder(COXSocket& control, _tagFtpSvrFeat, CFtpRequestContext* context) {
    CFtpItem& item = context->m_item;
    SignalAlive();
    int start = 0;
    CString token = item.m_strRemotePath.Tokenize(L";", start);
    // Tokenize turns start negative once no path is left, which ends the loop. The first folder
    // that fails ends the job without m_bCompleted; folders made before it remain.
    while (start >= 0) {
        SignalAlive();
        CString path = token;
        if (!CreateDirectoryW(control, item, path))
            return;
        token = item.m_strRemotePath.Tokenize(L";", start);
    }
    item.m_bCompleted = 1;
}

void CFtpClient::_DelFtpFolderFiles(COXSocket& control, _tagFtpSvrFeat, CFtpRequestContext* context) {
    CFtpItem& item = context->m_item;
    SignalAlive();
    int start = 0;
    CString token = item.m_strRemotePath.Tokenize(L";", start);
    while (start >= 0) {
        CString name;
        if (SetCurrentDir(control, item, token, name)) {
            SignalAlive();
            // A name that differs from the token is taken as a file in the folder just entered and
            // deleted there; a name equal to the token, ignoring case, means the path itself is a
            // folder and its whole tree goes. Paths that cannot be reached are skipped.
            if (name.CompareNoCase(token) != 0) {
                SignalAlive();
                CString reply;
                if (SendFtpCommand(control, item, 0, L"DELE %s\r\n", name))
                    ReadFtpResponse(control, item, 250, reply);
            } else {
                SignalAlive();
                DeleteDirectory(control, item, token);
            }
        }
        token = item.m_strRemotePath.Tokenize(L";", start);
    }
    item.m_bCompleted = 1;
}

int CFtpClient::DeleteDirectory(COXSocket& control, CFtpItem& item, CString dir) {
    return DeleteDirectoryAt(control, item, dir, 0);
}

int CFtpClient::DeleteDirectoryAt(COXSocket& control, CFtpItem& item, CString dir, int depth) {
    dir.TrimRight(L'/');
    // Trimming leaves nothing of "/", so the server's root is refused here. The depth limit bounds
    // the recursion on very deep trees.
    if (dir.IsEmpty() || depth > kMaxDeleteDepth)
        return 0;
    // Each pass lists the folder afresh, removes what it finds and lets the next listing show
    // whether anything is left. Failures of single entries are therefore not tracked, and the
    // folder is removed only after a listing without entries.
    for (int pass = 0;; ++pass) {
        SignalAlive();
        CArray<CFTPFileStatus> entries;
        ParseFtpDirectoryInfo(GetDirFileList(control, item, dir), entries);
        int remaining = 0;
        for (INT_PTR i = 0; i < entries.GetSize(); ++i)
            remaining += entries[i].IsDot() ? 0 : 1;
        if (remaining == 0) {
            const int slash = dir.ReverseFind(L'/');
            if (slash < 1)
                return 0;
            // "/a/b" splits into the parent "/a" and the folder "b". The listing made the folder
            // itself current, and a server may refuse to remove its current directory, so the
            // parent is entered first.
            CString parent = dir.Left(slash), name;
            const CString folder = dir.Mid(slash + 1);
            if (!SetCurrentDir(control, item, parent, name))
                return 0;
            CString reply;
            if (!SendFtpCommand(control, item, 0, L"RMD %s\r\n", folder))
                return 0;
            return ReadFtpResponse(control, item, 250, reply);
        }
        // Ends the passes when entries refuse to go away, or on a stop request, before another
        // round of deletions.
        if (pass >= kMaxDeletePasses || m_bStop)
            return 0;
        for (INT_PTR i = 0; i < entries.GetSize(); ++i) {
            const CFTPFileStatus& entry = entries[i];
            if (entry.IsDot() || entry.Name().IsEmpty())
                continue;
            // A link is removed, never entered: the folder it points to lies outside the tree.
            const bool link =
                entry.Attributes().Left(1) == L"l" || (entry.IsCwdPossible() && entry.IsRetrPossible());
            if (entry.IsCwdPossible() && !link) {
                DeleteDirectoryAt(control, item, dir + L"/" + entry.Name(), depth + 1);
            } else {
                // The full path: after a subfolder the server's directory may be another one.
                CString reply;
                if (SendFtpCommand(control, item, 0, L"DELE %s\r\n", dir + L"/" + entry.Name()))
                    ReadFtpResponse(control, item, 250, reply);
            }
        }
    }
}

// ---- Listing.

CString CFtpClient::GetDirFileList(COXSocket& control, CFtpItem& item, CString dir) {
    bool tooLarge = false;
    return ListDirectory(control, item, dir, tooLarge);
}

CString CFtpClient::ListDirectory(COXSocket& control, CFtpItem& item, CString dir, bool& tooLarge) {
    tooLarge = false;
    const FtpClientSettings settings = JobSettings();
    CString name, reply, pasv;
    // Failures return an empty text, just as an empty folder does; tooLarge is the one failure the
    // caller can tell apart.
    if (!SetCurrentDir(control, item, dir, name))
        return CString();
    if (!SendFtpCommand(control, item, 0, L"TYPE A\r\n") || !ReadFtpResponse(control, item, 200, reply) ||
        !SendFtpCommand(control, item, 0, L"PASV \r\n") || !ReadFtpResponse(control, item, 227, pasv))
        return CString();
    COXSocket data;
    ConnectData(control, item, data, pasv);
    if (!SendFtpCommand(control, item, 0, L"LIST \r\n"))
        return CString();
    const int list = ReadFtpReplyCode(control, item, reply);
    if (list != 125 && list != 150)
        return CString();
    std::string bytes;
    std::vector<char> block(kBlockSize);
    unsigned long long lastData = MonotonicMs();
    while (!m_bStop) {
        if (!data.IsReadible(kSliceMs)) {
            if (MonotonicMs() - lastData >= settings.listWaitMs)
                break;
            continue;
        }
        SignalAlive();
        int n = data.Receive(block.data(), kBlockSize);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (n <= 0)
            break;
        bytes.append(block.data(), static_cast<size_t>(n));
        lastData = MonotonicMs();
        // Tested after appending, so memory use can pass the limit by at most one block; a limit
        // of zero or less means none.
        if (settings.maxListingSize > 0 && bytes.size() > static_cast<size_t>(settings.maxListingSize)) {
            tooLarge = true;
            break;
        }
    }
    data.Close();
    ReadFtpReplyCode(control, item, reply);
    if (tooLarge) {
        item.m_strError = L"listing larger than the limit";
        return CString();
    }
    // Converted in one go at the end, because a multi-byte character may be split between two
    // blocks.
    return control.ProtocolText(bytes);
}

void CFtpClient::_GetFtpFolderFiles(COXSocket& control, _tagFtpSvrFeat, CFtpRequestContext* context) {
    CFtpItem& item = context->m_item;
    SignalAlive();
    bool tooLarge = false;
    item.m_strFileList = ListDirectory(control, item, item.m_strRemotePath, tooLarge);
    if (tooLarge) {
        item.m_nStatus = 1;
        return;
    }
    item.m_bCompleted = 1;
}

void CFtpClient::_TestFtpEnv(COXSocket& control, _tagFtpSvrFeat, CFtpRequestContext* context) {
    CFtpItem& item = context->m_item;
    // Set up front for the case without a path to check; reaching the path raises the result to 2.
    item.m_nTestResult = 1;
    item.m_bCompleted = 1;
    if (!control.IsCreated()) {
        item.m_nStatus = 1;
        return;
    }
    SignalAlive();
    if (item.m_strRemotePath.IsEmpty())
        return;
    CString name;
    if (SetCurrentDir(control, item, item.m_strRemotePath, name)) {
        item.m_nTestResult = 2;
    } else {
        item.m_nStatus = 3;
        item.m_strError = FtpMessage(L"ID_FTPCLIENT_NONEXSITFILE", L"服务器上不存在该文件");
    }
}
