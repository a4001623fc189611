// CFtpClient: settings, notifications, commands and replies, directories and the passive address.
#include "OrvoNetLib/FtpClient.h"

#include <time.h>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoNetLib/FtpRequestContext.h"
#include "OrvoNetLib/OXNetLibHelper.h"

CFtpItem& CFtpItem::operator=(const CFtpItem& other) {
    if (this == &other)
        return *this;
    const int reserved = m_nReserved;
    m_strHost = other.m_strHost;
    m_nPort = other.m_nPort;
    m_strUser = other.m_strUser;
    m_strPassword = other.m_strPassword;
    m_nOption = other.m_nOption;
    m_strRemotePath = other.m_strRemotePath;
    m_strLocalPath = other.m_strLocalPath;
    m_strFileList = other.m_strFileList;
    m_strReserved = other.m_strReserved;
    m_nTestResult = other.m_nTestResult;
    m_bCreateRemoteDir = other.m_bCreateRemoteDir;
    m_nTransferred = other.m_nTransferred;
    m_nOperation = other.m_nOperation;
    m_bCompleted = other.m_bCompleted;
    m_strError = other.m_strError;
    m_strRootDir = other.m_strRootDir;
    m_nStatus = other.m_nStatus;
    m_nReserved = reserved;
    return *this;
}

CFtpItem::~CFtpItem() = default;

CFtpClient::CFtpClient() {
    ScopedLock<CCriticalSection> guard(m_csLocalPort);
    m_nNextLocalPort = static_cast<int>(MonotonicMs() % 20000) + 10000;
}

CFtpClient::~CFtpClient() = default;

CString CFtpClient::GetStatusMessage(CString, const wchar_t* text) {
    return CString(text ? text : L"");
}

void CFtpClient::DoUndefineFtpCltOperater(CFtpItem&) {}

void CFtpClient::OnFtpClientIdle() {}

void CFtpClient::OnFtpClientStatus(CFtpItem&, STATUS_TYPE, const wchar_t* text) {
    CString message(text ? text : L"");
    message.TrimRight(L"\r\n");
    g_AppLogger.LogTrace(L"====CFtpClient::OnFtpClientStatus===%s\n", message);
}

void CFtpClient::OnFtpClientComplete(CFtpItem&) {}

void CFtpClient::OnFtpClientStartOprt(CFtpItem&) {}

void CFtpClient::OnFtpClientProgress(CFtpItem& item, int percent) {
    g_AppLogger.LogTrace(L"====CFtpClient::OnFtpClientProgress=== file %s trans progress:%d\n",
                         item.m_strLocalPath, percent);
}

// ---- Settings.

void CFtpClient::SetHostNameAndIp(CString hostName, CString ip) {
    ScopedLock<CCriticalSection> guard(m_csSettings);
    m_settings.hostName = hostName;
    m_settings.hostIp = ip;
}

void CFtpClient::SetReadResponseTimeout(unsigned long ms) {
    ScopedLock<CCriticalSection> guard(m_csSettings);
    m_settings.readResponseTimeout = static_cast<DWORD>(ms);
}

unsigned long CFtpClient::GetReadResponseTimeout() {
    ScopedLock<CCriticalSection> guard(m_csSettings);
    return m_settings.readResponseTimeout;
}

void CFtpClient::SetFtpClientPortMode(int mode) {
    ScopedLock<CCriticalSection> guard(m_csCount);
    m_bPortMode = mode;
}

int CFtpClient::GetFtpClientPortMode() {
    ScopedLock<CCriticalSection> guard(m_csCount);
    return m_bPortMode;
}

void CFtpClient::SetFtpClientWaits(DWORD replyMs, DWORD dataMs, DWORD listMs, DWORD acceptMs) {
    ScopedLock<CCriticalSection> guard(m_csSettings);
    m_settings.replyWaitMs = replyMs;
    m_settings.dataWaitMs = dataMs;
    m_settings.listWaitMs = listMs;
    m_settings.acceptWaitMs = acceptMs;
}

void CFtpClient::SetConnectTimeout(DWORD ms) {
    ScopedLock<CCriticalSection> guard(m_csSettings);
    m_settings.connectTimeout = ms;
}

void CFtpClient::SetMaxRetry(int attempts) {
    ScopedLock<CCriticalSection> guard(m_csSettings);
    m_settings.maxRetry = attempts;
}

void CFtpClient::SetFtpClientResume(int resume) {
    ScopedLock<CCriticalSection> guard(m_csSettings);
    m_settings.resume = resume;
}

void CFtpClient::SetUsePasvAddress(int use) {
    ScopedLock<CCriticalSection> guard(m_csSettings);
    m_settings.usePasvAddress = use;
}

void CFtpClient::SetMaxListingSize(int bytes) {
    ScopedLock<CCriticalSection> guard(m_csSettings);
    m_settings.maxListingSize = bytes;
}

void CFtpClient::SetLowSpeedLimit(long bytesPerSecond, long seconds) {
    ScopedLock<CCriticalSection> guard(m_csSettings);
    m_settings.lowSpeedLimit = bytesPerSecond;
    m_settings.lowSpeedTime = seconds;
}

void CFtpClient::SetReplyLimits(int maxBytes, DWORD totalMs) {
    ScopedLock<CCriticalSection> guard(m_csSettings);
    m_settings.replyMaxBytes = maxBytes;
    m_settings.replyTotalMs = totalMs;
}

void CFtpClient::SetWaitTimeout(DWORD ms) {
    ScopedLock<CCriticalSection> guard(m_csSettings);
    m_settings.waitTimeout = ms;
}

FtpClientSettings CFtpClient::Settings() const {
    ScopedLock<CCriticalSection> guard(m_csSettings);
    return m_settings;
}

// ---- Commands and replies.

int CFtpClient::SendFtpCommandText(COXSocket& control, CFtpItem& item, int hide, const CString& command) {
    if (!control.IsCreated())
        return 0;
    // Only the closing CR LF may break the line: a name that carries its own line breaks would
    // add commands of its own.
    CString body = command;
    if (body.Right(2) == L"\r\n")
        body = body.Left(body.GetLength() - 2);
    for (int i = 0; i < body.GetLength(); ++i) {
        if (body[i] == L'\r' || body[i] == L'\n' || body[i] == L'\0') {
            item.m_strError = L"invalid character in FTP command argument";
            return 0;
        }
    }
    CStringA bytes = control.ProtocolBytes(command);
    int sent = control.SendCommand(bytes);
    if (hide)
        COXSocket::SecureEmptyString(bytes);
    if (sent <= 0)
        return 0;
    ReportFtpStatus(item, STATUS_COMMAND, L"%s", hide ? CString(L"PASS *****\r\n") : command);
    return sent;
}

int CFtpClient::ReadFtpReplyCode(COXSocket& control, CFtpItem& item, CString& reply) {
    CString error;
    if (!control.ReadResponse(reply, &error)) {
        if (item.m_strError.IsEmpty() && !error.IsEmpty())
            item.m_strError = error;
        return -1;
    }
    ReportFtpStatus(item, STATUS_REPLY, L"%s", reply);
    return COXNetLibHelper::GetResponseCode(reply);
}

int CFtpClient::ReadFtpResponse(COXSocket& control, CFtpItem& item, int code, CString& reply) {
    return ReadFtpReplyCode(control, item, reply) == code ? 1 : 0;
}

int CFtpClient::ReadFtpResponse(COXSocket& control, CFtpItem& item, int low, int high) {
    CString reply;
    int code = ReadFtpReplyCode(control, item, reply);
    return code >= 0 && low <= code && code <= high ? 1 : 0;
}

int CFtpClient::SetFtpClientTransferType(COXSocket& control, CFtpItem& item, TRANSFER_TYPE type) {
    if (!SendFtpCommand(control, item, 0, type == TYPE_ASCII ? L"TYPE A\r\n" : L"TYPE I\r\n"))
        return 0;
    return ReadFtpResponse(control, item, 200, 299);
}

int CFtpClient::SetFtpClientTransferMode(COXSocket& control, CFtpItem& item, TRANSFER_MODE mode) {
    const wchar_t* command = mode == MODE_STREAM  ? L"MODE S\r\n"
                             : mode == MODE_BLOCK ? L"MODE B\r\n"
                                                  : L"MODE C\r\n";
    if (!SendFtpCommand(control, item, 0, command))
        return 0;
    return ReadFtpResponse(control, item, 200, 299);
}

int CFtpClient::SetFtpClientTransferMode(COXSocket& control, CFtpItem& item, TRANSFER_STRUCTURE structure) {
    const wchar_t* command = structure == STRU_FILE     ? L"STRU F\r\n"
                             : structure == STRU_RECORD ? L"STRU R\r\n"
                                                        : L"STRU P\r\n";
    if (!SendFtpCommand(control, item, 0, command))
        return 0;
    return ReadFtpResponse(control, item, 200, 299);
}

int CFtpClient::ParseFtpFeatResponse(CString reply, _tagFtpSvrFeat& feat) {
    if (reply.IsEmpty())
        return 0;
    feat.bFeat = 1;
    reply.MakeUpper();
    if (reply.Find(L"SIZE") >= 0)
        feat.bSize = 1;
    if (reply.Find(L"REST") >= 0)
        feat.bRest = 1;
    if (reply.Find(L"XCRC") >= 0)
        feat.bXcrc = 1;
    // UTF8 only as a feature line of its own (RFC 2640).
    int start = 0;
    while (start >= 0) {
        CString line = reply.Tokenize(L"\r\n", start);
        if (line.Trim() == L"UTF8")
            feat.bUtf8 = 1;
    }
    return 1;
}

int CFtpClient::IsSupportRest(COXSocket& control, CFtpItem& item) {
    if (!control.IsCreated() || !SendFtpCommand(control, item, 0, L"REST 100\r\n"))
        return 0;
    CString reply;
    int supported = ReadFtpResponse(control, item, 350, reply);
    if (!SendFtpCommand(control, item, 0, L"REST 0\r\n"))
        return 0;
    ReadFtpResponse(control, item, 350, reply);
    return supported;
}

CString CFtpClient::FileNameOf(const CString& path) {
    int slash = path.ReverseFind(L'/');
    return slash >= 0 ? path.Mid(slash + 1) : path;
}

ULONGLONG CFtpClient::GetFtpFileSize(COXSocket& control, CFtpItem& item, CString path) {
    if (!SendFtpCommand(control, item, 0, L"SIZE %s\r\n", FileNameOf(path)))
        return 0;
    CString reply;
    if (!ReadFtpResponse(control, item, 213, reply))
        return 0;
    int blank = reply.Find(L' ');
    if (blank <= 0)
        return 0;
    ULONGLONG size = 0;
    for (int i = blank + 1; i < reply.GetLength() && reply[i] >= L'0' && reply[i] <= L'9'; ++i) {
        const ULONGLONG digit = static_cast<ULONGLONG>(reply[i] - L'0');
        if (size > (~0ULL - digit) / 10)
            return 0;  // beyond 64 bits
        size = size * 10 + digit;
    }
    return size;
}

int CFtpClient::GetCurrentDir(COXSocket& control, CFtpItem& item, CString& dir) {
    SendFtpCommand(control, item, 0, L"PWD\r\n");
    CString reply;
    if (ReadFtpReplyCode(control, item, reply) != 257)
        return 0;
    int first = reply.Find(L'"');
    int second = first >= 0 ? reply.Find(L'"', first + 1) : -1;
    if (second > first)
        dir = reply.Mid(first + 1, second - first - 1);
    return 1;
}

int CFtpClient::ChangeDirectory(COXSocket& control, CFtpItem& item, CString path) {
    if (path.Find(item.m_strRootDir) != 0) {
        CString root = item.m_strRootDir;
        root.TrimRight(L'/');
        CString rest = path;
        rest.TrimLeft(L'/');
        path = root + L"/" + rest;
    }
    if (!SendFtpCommand(control, item, 0, L"CWD %s\r\n", path))
        return 0;
    CString reply;
    return ReadFtpResponse(control, item, 250, reply);
}

int CFtpClient::SetCurrentDir(COXSocket& control, CFtpItem& item, CString path, CString& name) {
    const int dot = path.ReverseFind(L'.');
    const int slash = path.ReverseFind(L'/');
    CString dir;
    if (dot >= 1 && slash >= 0 && dot > slash) {
        dir = slash == 0 ? CString() : path.Left(slash);
        name = path.Mid(slash + 1);
    } else {
        dir = path;
        name = path;
    }
    return ChangeDirectory(control, item, dir);
}

int CFtpClient::CreateDirectoryW(COXSocket& control, CFtpItem& item, CString& path) {
    if (path.IsEmpty())
        return 0;
    CString current;
    GetCurrentDir(control, item, current);
    current.TrimRight(L'/');
    path = COXAppUtility::GetRelativeFilePath(current, path);
    // A path that is still absolute names its folders from the root, not from wherever the
    // previous path of a list left the server.
    if (path.Left(1) == L"/")
        current.Empty();
    int result = 0;
    int start = 0;
    CString token = path.Tokenize(L"/", start);
    while (start >= 0) {
        SignalAlive();
        CString candidate;
        candidate.Format(L"%s/%s", current, token);
        CString name;
        if (SetCurrentDir(control, item, candidate, name)) {
            current = candidate;
            result = 1;
        } else {
            SetCurrentDir(control, item, current, name);
            CString reply;
            if (!SendFtpCommand(control, item, 0, L"MKD %s\r\n", token) ||
                !ReadFtpResponse(control, item, 257, reply))
                return 0;
            current = candidate;
            result = 1;
        }
        token = path.Tokenize(L"/", start);
    }
    return result;
}

int CFtpClient::GetDataConnectionInfo(CString reply, CString& ip, int& port) {
    CString numbers = COXStringHelper::ExtractParamName(reply, L"(", L")");
    if (numbers.IsEmpty())
        return 0;
    CUIntArray parts;
    COXStringHelper::Split(numbers, L",", parts);
    if (parts.GetSize() != 6)
        return 0;
    ip.Format(L"%d.%d.%d.%d", parts[0], parts[1], parts[2], parts[3]);
    port = static_cast<int>(parts[4] * 256 + parts[5]);
    return port > 0 ? 1 : 0;
}

int CFtpClient::GetLocalTcpPort() {
    ScopedLock<CCriticalSection> guard(m_csLocalPort);
    int port = m_nNextLocalPort;
    ++m_nNextLocalPort;
    if (m_nNextLocalPort > 32000 || m_nNextLocalPort < 0)
        m_nNextLocalPort = 10000;
    return port;
}

void CFtpClient::IncreaseFtpClientCount() {
    ScopedLock<CCriticalSection> guard(m_csCount);
    ++m_nClientCount;
}

void CFtpClient::DecreaseFtpClientCount() {
    int count;
    {
        ScopedLock<CCriticalSection> guard(m_csCount);
        count = --m_nClientCount;
    }
    if (count <= 0)
        OnFtpClientIdle();
}

int CFtpClient::RecvDataFromFtpServerByPasv(COXSocket&, CFtpRequestContext*, CString&, int) {
    return 1;
}

int CFtpClient::RecvDataFromFtpServerByPort(COXSocket&, CFtpRequestContext*, CString&, int) {
    return 1;
}
