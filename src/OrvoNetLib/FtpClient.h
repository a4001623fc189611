// CFtpClient: the FTP client of the network library, over COXSocket. One client serves any
// number of jobs; each job (a CFtpItem) runs on a worker thread of its own over a control
// connection of its own: connect, greeting, log-on, start directory, FEAT, REST probe, one
// operation, QUIT. The public calls run a job synchronously and retry a failed one up to the
// attempt limit. Results come back in the item and through the virtual notifications, which run
// on the worker threads (nice 19), several at a time, never on the caller's thread.
//
// Settings live in FtpClientSettings under the client's lock; each job copies them when it
// starts. Every wait of a job is bounded and cut into slices of at most a second that watch the
// stop flag, so StopFtpClient(1) ends a running job within about a second.
//
// Destroying a client while one of its jobs runs is not allowed (each context points to it).
#pragma once

#include <atomic>
#include <cstdint>

#include "OrvoNetLib/FTPFileStatus.h"
#include "OrvoNetLib/FtpItem.h"
#include "OrvoNetLib/OXSocket.h"
#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/Format.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/Sync.h"
#include "OrvoPlatform/core/ThreadSafety.h"
#include "OrvoPlatform/core/WinTypes.h"

class CFtpRequestContext;

// What a job reads; a plain value, copied into each job's context.
struct FtpClientSettings {
    DWORD waitTimeout = 60000;         // the caller's wait interval for a sign of life
    int maxRetry = 3;                  // highest attempt number of a synchronous call
    int resume = 0;                    // a download continues a local file with REST
    DWORD readResponseTimeout = 5000;  // stored and returned; reply reads use replyWaitMs
    CString hostName;                  // this machine's name and address for active mode
    CString hostIp;
    DWORD replyWaitMs = 30000;              // each piece of a reply
    DWORD dataWaitMs = 45000;               // download silence
    DWORD listWaitMs = 30000;               // listing silence
    DWORD acceptWaitMs = 30000;             // the server's data connection in active mode
    DWORD connectTimeout = 30000;           // control and data connections
    int usePasvAddress = 0;                 // 1: connect to the address of the PASV reply
    int maxListingSize = 32 * 1024 * 1024;  // <= 0: no limit
    long lowSpeedLimit = 10;                // bytes a second over lowSpeedTime seconds (0: no check)
    long lowSpeedTime = 30;
    int replyMaxBytes = COXSocket::kDefaultMaxReplyBytes;
    DWORD replyTotalMs = COXSocket::kDefaultReplyTotalMs;
};

class CFtpClient {
public:
    enum STATUS_TYPE { STATUS_INFO = 0, STATUS_COMMAND = 1, STATUS_REPLY = 2, STATUS_ERROR = 3 };
    enum TRANSFER_TYPE { TYPE_ASCII = 0, TYPE_IMAGE = 1 };
    enum TRANSFER_MODE { MODE_STREAM = 0, MODE_BLOCK = 1, MODE_COMPRESSED = 2 };
    enum TRANSFER_STRUCTURE { STRU_FILE = 0, STRU_RECORD = 1, STRU_PAGE = 2 };

    struct _tagFtpSvrFeat {
        int bFeat = 0;
        int bXcrc = 0;
        int bSize = 0;
        int bRest = 0;
        int bUtf8 = 0;  // UTF8 listed: names travel in UTF-8 (after "OPTS UTF8 ON")
    };

    // Folder depth and passes of a tree deletion.
    static constexpr int kMaxDeleteDepth = 64;
    static constexpr int kMaxDeletePasses = 3;

    CFtpClient();
    virtual ~CFtpClient();
    CFtpClient(const CFtpClient&) = delete;
    CFtpClient& operator=(const CFtpClient&) = delete;

    // ---- Notifications (worker threads).
    // The text of a message id; the base returns text.
    virtual CString GetStatusMessage(CString id, const wchar_t* text);
    // Runs instead of a job for an item with operation code 0.
    virtual void DoUndefineFtpCltOperater(CFtpItem& item);
    // The number of running jobs dropped to 0.
    virtual void OnFtpClientIdle();
    // A formatted status text: information, a command sent, a reply, an error.
    virtual void OnFtpClientStatus(CFtpItem& item, STATUS_TYPE type, const wchar_t* text);
    // The end of a job run that reached its operation.
    virtual void OnFtpClientComplete(CFtpItem& item);
    // The data of a transfer is about to flow.
    virtual void OnFtpClientStartOprt(CFtpItem& item);
    virtual void OnFtpClientProgress(CFtpItem& item, int percent);

    // ---- Settings.
    void SetHostNameAndIp(CString hostName, CString ip) EXCLUDES(m_csSettings);
    // Nonzero: running transfers end and later calls refuse to start; 0 clears the request.
    void StopFtpClient(int stop) { m_bStop = stop; }
    void SetReadResponseTimeout(unsigned long ms) EXCLUDES(m_csSettings);
    unsigned long GetReadResponseTimeout() EXCLUDES(m_csSettings);
    void SetFtpClientPortMode(int mode) EXCLUDES(m_csCount);
    int GetFtpClientPortMode() EXCLUDES(m_csCount);
    void SetFtpClientWaits(DWORD replyMs, DWORD dataMs, DWORD listMs, DWORD acceptMs) EXCLUDES(m_csSettings);
    void SetConnectTimeout(DWORD ms) EXCLUDES(m_csSettings);
    void SetMaxRetry(int attempts) EXCLUDES(m_csSettings);
    void SetFtpClientResume(int resume) EXCLUDES(m_csSettings);
    void SetUsePasvAddress(int use) EXCLUDES(m_csSettings);
    void SetMaxListingSize(int bytes) EXCLUDES(m_csSettings);
    void SetLowSpeedLimit(long bytesPerSecond, long seconds) EXCLUDES(m_csSettings);
    // Bounds of one reply on the control connection (256 KB and 120 s).
    void SetReplyLimits(int maxBytes, DWORD totalMs) EXCLUDES(m_csSettings);
    void SetWaitTimeout(DWORD ms) EXCLUDES(m_csSettings);
    FtpClientSettings Settings() const EXCLUDES(m_csSettings);

    // ---- Jobs, run synchronously on a worker thread.
    // Bytes received (the file's size), 0 on failure.
    unsigned long GetFileFromFtpSvr(CString host, int port, CString user, CString password,
                                    CString remotePath, CString localPath);
    // Bytes sent, 0 on failure.
    unsigned long PutFileToFtpSvr(CString host, int port, CString user, CString password, CString remotePath,
                                  CString localPath, int option, int createRemoteDir);
    int CreateFtpFolder(CString host, int port, CString user, CString password, CString folders);
    int DelFtpFolderFiles(CString host, int port, CString user, CString password, CString paths);
    // The raw listing, empty on failure.
    CString GetFtpFolderFiles(CString host, int port, CString user, CString password, CString folder);
    // 0 no log-on, 1 logged on, 2 logged on and the path reached.
    unsigned int TestFtpConnect(CString host, int port, CString user, CString password, CString remotePath);
    // Runs a copy of item; the outcome comes through the notifications.
    void StartFtpClientOperater(CFtpItem& item);
    // The job run of a worker thread.
    void DoXFtpClientOperater(CFtpRequestContext* context);
    static unsigned int _XFtpClientThread(void* context);

    // Appends the entries of the lines it recognises; the element count of entries.
    static int ParseFtpDirectoryInfo(CString listing, CArray<CFTPFileStatus>& entries);

protected:
    // ---- Status texts.
    template <class... Args>
    void ReportFtpStatus(CFtpItem& item, STATUS_TYPE type, const wchar_t* format, const Args&... args) {
        CString text(FormatText(format, args...));
        OnFtpClientStatus(item, type, text);
    }
    // The text of GetStatusMessage(id, defaultText), formatted with args.
    template <class... Args>
    void ReportFtpMessage(CFtpItem& item, STATUS_TYPE type, const wchar_t* id, const wchar_t* defaultText,
                          const Args&... args) {
        CString format = GetStatusMessage(id, defaultText);
        ReportFtpStatus(item, type, format, args...);
    }
    template <class... Args>
    CString FtpMessage(const wchar_t* id, const wchar_t* defaultText, const Args&... args) {
        CString format = GetStatusMessage(id, defaultText);
        return CString(FormatText(format.GetString(), args...));
    }

    // ---- Commands and replies on the control connection.
    // Formats and sends one command; a command whose arguments hold CR, LF or NUL is refused
    // without sending ("invalid character in FTP command argument" in m_strError). Nonzero sent.
    template <class... Args>
    int SendFtpCommand(COXSocket& control, CFtpItem& item, int hide, const wchar_t* format,
                       const Args&... args) {
        return SendFtpCommandText(control, item, hide, CString(FormatText(format, args...)));
    }
    int SendFtpCommandText(COXSocket& control, CFtpItem& item, int hide, const CString& command);
    // Reads one reply, reports it and answers whether its code is code.
    int ReadFtpResponse(COXSocket& control, CFtpItem& item, int code, CString& reply);
    int ReadFtpResponse(COXSocket& control, CFtpItem& item, int low, int high);
    // The code of the next reply (reported), or -1 when it could not be read.
    int ReadFtpReplyCode(COXSocket& control, CFtpItem& item, CString& reply);
    int SetFtpClientTransferType(COXSocket& control, CFtpItem& item, TRANSFER_TYPE type);
    int SetFtpClientTransferMode(COXSocket& control, CFtpItem& item, TRANSFER_MODE mode);
    int SetFtpClientTransferMode(COXSocket& control, CFtpItem& item, TRANSFER_STRUCTURE structure);
    int ParseFtpFeatResponse(CString reply, _tagFtpSvrFeat& feat);
    int IsSupportRest(COXSocket& control, CFtpItem& item);
    ULONGLONG GetFtpFileSize(COXSocket& control, CFtpItem& item, CString path);
    int GetCurrentDir(COXSocket& control, CFtpItem& item, CString& dir);
    int ChangeDirectory(COXSocket& control, CFtpItem& item, CString path);
    int SetCurrentDir(COXSocket& control, CFtpItem& item, CString path, CString& name);
    int CreateDirectoryW(COXSocket& control, CFtpItem& item, CString& path);
    static int GetDataConnectionInfo(CString reply, CString& ip, int& port);
    int GetLocalTcpPort() EXCLUDES(m_csLocalPort);
    void IncreaseFtpClientCount() EXCLUDES(m_csCount);
    void DecreaseFtpClientCount() EXCLUDES(m_csCount);
    int RecvDataFromFtpServerByPasv(COXSocket& control, CFtpRequestContext* context, CString& name, int flag);
    int RecvDataFromFtpServerByPort(COXSocket& control, CFtpRequestContext* context, CString& name, int flag);

    // ---- Operations of a job run; the outcome is in the context's item.
    void _GetFileFromFtpSvr(COXSocket& control, _tagFtpSvrFeat feat, CFtpRequestContext* context);
    void _PutFileToFtpSvr(COXSocket& control, _tagFtpSvrFeat feat, CFtpRequestContext* context);
    void _CreateFtpFolder(COXSocket& control, _tagFtpSvrFeat feat, CFtpRequestContext* context);
    void _DelFtpFolderFiles(COXSocket& control, _tagFtpSvrFeat feat, CFtpRequestContext* context);
    void _GetFtpFolderFiles(COXSocket& control, _tagFtpSvrFeat feat, CFtpRequestContext* context);
    void _TestFtpEnv(COXSocket& control, _tagFtpSvrFeat feat, CFtpRequestContext* context);
    int SendFileToFtpServerByPasv(COXSocket& control, CFtpRequestContext* context, CString name);
    int SendFileToFtpServerByPort(COXSocket& control, CFtpRequestContext* context, CString name);
    CString GetDirFileList(COXSocket& control, CFtpItem& item, CString dir);
    int DeleteDirectory(COXSocket& control, CFtpItem& item, CString dir);

    // ---- Synchronous attempts: attempt rises on each retry.
    unsigned long _GetFileFromFtpSvr(CFtpItem& item, int& attempt);
    unsigned long _PutFileToFtpSvr(CFtpItem& item, int& attempt);
    int _CreateFtpFolder(CFtpItem& item, int& attempt);
    int _DelFtpFolderFiles(CFtpItem& item, int& attempt);
    CString _GetFtpFolderFiles(CFtpItem& item, int& attempt);

    std::atomic<int> m_bStop{0};
    CCriticalSection m_csLocalPort;
    int m_nNextLocalPort GUARDED_BY(m_csLocalPort);

private:
    // Runs the worker on a context and waits until it ends.
    void RunContext(CFtpRequestContext& context);
    // One attempt of a synchronous call: a context with a copy of item, run to its end.
    void RunAttempt(CFtpItem& item, CFtpRequestContext& context);
    // Connects a data socket to the PASV reply's port at the right address (reported first).
    int ConnectData(COXSocket& control, CFtpItem& item, COXSocket& data, const CString& reply);
    // ABOR, and its reply read although the stop flag is set.
    void AbortTransfer(COXSocket& control, CFtpItem& item);
    // Sends an open local file on a data connection; the bytes sent.
    ULONGLONG SendLocalFile(COXSocket& control, CFtpItem& item, COXSocket& data, int fd, ULONGLONG length,
                            bool& stopped, bool& failed);
    // GetDirFileList, with tooLarge set (and the text dropped) when the listing went over its limit.
    CString ListDirectory(COXSocket& control, CFtpItem& item, CString dir, bool& tooLarge);
    // The settings of the job running on this thread (the client's when there is none).
    FtpClientSettings JobSettings() const;
    // A sign of life for the waiting caller.
    void SignalAlive();
    int DeleteDirectoryAt(COXSocket& control, CFtpItem& item, CString dir, int depth);
    // The name of the file a path names: the part behind its last "/".
    static CString FileNameOf(const CString& path);

    mutable CCriticalSection m_csSettings;
    FtpClientSettings m_settings GUARDED_BY(m_csSettings);
    CCriticalSection m_csCount;
    int m_nClientCount GUARDED_BY(m_csCount) = 0;
    int m_bPortMode GUARDED_BY(m_csCount) = 0;
};
