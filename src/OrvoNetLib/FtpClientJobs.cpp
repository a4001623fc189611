// The FTP job run, its worker thread at the lowest priority, the synchronous attempts with their messages and
// the public operations.
#include <system_error>
#include <thread>

#include "OrvoNetLib/FtpClient.h"
#include "OrvoNetLib/FtpRequestContext.h"
#include "OrvoPlatform/core/ThreadPriority.h"

namespace {

// The context of the job running on this thread.
thread_local CFtpRequestContext* t_context = nullptr;

// The password of an anonymous log-on.
constexpr const wchar_t* kAnonymousPassword = L"orvo@localhost";

}  // namespace

// Helpers that receive just a socket and an item reach the job's settings this way. On a worker
// with a running job this is the copy taken at its start, read without the lock, so a setter
// called meanwhile does not change that job. On a thread without a job it is a fresh copy of the
// client's settings.
FtpClientSettings CFtpClient::JobSettings() const {
    return t_context ? t_context->m_settings : Settings();
}

// Called between the steps of a job so that the caller blocked in RunContext sees progress. On a
// thread that runs no job t_context is null and nothing happens.
void CFtpClient::SignalAlive() {
    if (t_context)
        t_context->m_hAliveEvent.Set();
}

// Takes one job through its session on a socket local to this call. The order matters: log-on
// comes before any path command, FEAT before the choice of text encoding, and the image type
// before the REST probe. The outcome is left in the context's item. An early return leaves
// m_bCompleted as it was and skips both QUIT and OnFtpClientComplete, so a caller learns of such
// an end from the item alone.
void CFtpClient::DoXFtpClientOperater(CFtpRequestContext* context) {
    CFtpItem& item = context->m_item;
    const FtpClientSettings& settings = context->m_settings;
    SignalAlive();
    COXSocket control;
    control.Create();
    // The connection test runs whatever the stop flag says.
    if (item.m_nOperation != CFtpItem::kTest)
        control.SetCancelFlag(&m_bStop);
    // Both limits come from the job's copy of the settings and must be set before the greeting is
    // read, since that is the first reply they bound.
    control.SetReadTimeout(settings.replyWaitMs);
    control.SetReplyLimits(settings.replyMaxBytes, settings.replyTotalMs);

    ReportFtpMessage(item, STATUS_INFO, L"ID_FTPCLIENT_STARTCONNFTP", L"正在连接到FTP服务器:%s[%d]...",
                     item.m_strHost, item.m_nPort);
    CString error;
    if (!control.Connect(item.m_strHost, item.m_nPort, settings.connectTimeout, 1, &error)) {
        control.Close();
        // Status 5 marks a job that failed at connecting, at the greeting or at log-on. The
        // attempt functions give up at once on 2 and 3 only, so a 5 is tried again while attempts
        // remain.
        item.m_nStatus = 5;
        // A retried item starts as a copy of the failed one, so it can arrive with an error text
        // already set; that text is kept and the connect error fills the field only when it is
        // empty.
        if (item.m_strError.IsEmpty())
            item.m_strError = error;
        return;
    }
    SignalAlive();
    ReportFtpMessage(item, STATUS_INFO, L"ID_FTPCLIENT_CONNECTSUCCESS",
                     L"连接FTP服务器:%s[%d]已成功,正在等待欢迎消息...", item.m_strHost, item.m_nPort);
    CString reply;
    if (!ReadFtpResponse(control, item, 220, reply)) {
        control.Close();
        item.m_nStatus = 5;
        return;
    }
    SignalAlive();
    ReportFtpMessage(item, STATUS_INFO, L"ID_FTPCLIENT_STARTLOGIN", L"未登录。");

    // The flag chains the steps: once one fails, the && stops the later commands from being sent
    // or read, while the signs of life still go out. PASS passes 1 for hide, USER passes 0; keep
    // that difference when changing either branch.
    bool loggedOn;
    if (item.m_strUser.IsEmpty()) {
        loggedOn = SendFtpCommand(control, item, 0, L"USER anonymous\r\n") != 0;
        SignalAlive();
        loggedOn = loggedOn && ReadFtpResponse(control, item, 331, reply);
        SignalAlive();
        loggedOn = loggedOn && SendFtpCommand(control, item, 1, L"PASS %s\r\n", kAnonymousPassword) &&
                   ReadFtpResponse(control, item, 230, reply);
    } else {
        loggedOn = SendFtpCommand(control, item, 0, L"USER %s\r\n", item.m_strUser) != 0;
        SignalAlive();
        loggedOn = loggedOn && ReadFtpResponse(control, item, 331, reply);
        SignalAlive();
        loggedOn = loggedOn && SendFtpCommand(control, item, 1, L"PASS %s\r\n", item.m_strPassword) &&
                   ReadFtpResponse(control, item, 230, reply);
    }
    if (!loggedOn) {
        control.Close();
        item.m_nStatus = 5;
        CString text = FtpMessage(L"ID_FTPCLIENT_LOGINFAIL", L"未登录。");
        ReportFtpStatus(item, STATUS_ERROR, L"%s", text);
        if (!item.m_strUser.IsEmpty())
            item.m_strError = text;
        return;
    }
    ReportFtpMessage(item, STATUS_INFO, L"ID_FTPCLIENT_LOGINSUCCESS", L"登录成功。");
    GetCurrentDir(control, item, item.m_strRootDir);

    _tagFtpSvrFeat feat;
    SignalAlive();
    // Failing to send FEAT ends the job, because the control connection itself did not take the
    // command. A server that answers FEAT with a refusal is different: the job goes on with no
    // features.
    if (!SendFtpCommand(control, item, 0, L"FEAT\r\n")) {
        item.m_nStatus = 1;
        control.Close();
        return;
    }
    SignalAlive();
    if (ReadFtpResponse(control, item, 211, reply) && ParseFtpFeatResponse(reply, feat)) {
        if (feat.bFeat)
            ReportFtpMessage(item, STATUS_INFO, L"ID_FTPCLIENT_SUPPORTFEAT", L"该站点支持 features。");
        if (feat.bXcrc)
            ReportFtpMessage(item, STATUS_INFO, L"ID_FTPCLIENT_SUPPORTXCRC", L"该站点支持 XCRC。");
        if (feat.bSize)
            ReportFtpMessage(item, STATUS_INFO, L"ID_FTPCLIENT_SUPPORTSIZE", L"该站点支持 SIZE。");
        if (feat.bRest)
            ReportFtpMessage(item, STATUS_INFO, L"ID_FTPCLIENT_SUPPORTREST", L"该站点可以续传中断。");
    } else {
        // Parsing may have filled some fields before it failed, so the whole set goes back to zero
        // rather than being half trusted.
        feat = _tagFtpSvrFeat();
    }
    if (feat.bUtf8) {
        // Names travel in UTF-8 both ways from here on. Servers that use UTF-8 for ever refuse
        // the OPTS; it is sent for those that switch only when asked.
        SignalAlive();
        // The reply is read even though its code is ignored. Left unread, it would be taken for
        // the answer to the next command.
        if (SendFtpCommand(control, item, 0, L"OPTS UTF8 ON\r\n"))
            ReadFtpResponse(control, item, 200, 299);
        control.SetUtf8Text(true);
        // The start directory was read as ANSI text: read it again when it is not ASCII.
        bool ascii = true;
        // ASCII characters have the same bytes in ANSI and UTF-8, so a directory such as "/pub" is
        // already right. One character of 0x80 or above is enough to ask for the directory again,
        // now decoded as UTF-8.
        for (int i = 0; i < item.m_strRootDir.GetLength(); ++i)
            ascii = ascii && item.m_strRootDir[i] < 0x80;
        if (!ascii)
            GetCurrentDir(control, item, item.m_strRootDir);
    }
    // Image type first: servers refuse REST in ASCII mode, which made the probe say no.
    SignalAlive();
    if (SendFtpCommand(control, item, 0, L"TYPE I\r\n"))
        ReadFtpResponse(control, item, 200, 299);
    SignalAlive();
    // The probe's answer replaces what FEAT listed, so the operations below rely on what the
    // server did and not on what it announced.
    feat.bRest = IsSupportRest(control, item);
    SignalAlive();

    switch (item.m_nOperation) {
        case CFtpItem::kDownload:
            _GetFileFromFtpSvr(control, feat, context);
            break;
        case CFtpItem::kUpload:
            _PutFileToFtpSvr(control, feat, context);
            break;
        case CFtpItem::kCreateFolders:
            _CreateFtpFolder(control, feat, context);
            break;
        case CFtpItem::kDelete:
            _DelFtpFolderFiles(control, feat, context);
            break;
        case CFtpItem::kList:
            _GetFtpFolderFiles(control, feat, context);
            break;
        case CFtpItem::kTest:
            _TestFtpEnv(control, feat, context);
            break;
        // An unknown operation code counts as completed with status 4: nothing is transferred, but
        // the session still ends with QUIT and the completion notification. The code kNone does
        // not come here from the worker thread, which handles it before the job run.
        default:
            item.m_bCompleted = 1;
            item.m_nStatus = 4;
            break;
    }

    // The operation has already stored its outcome in the item, so the results of QUIT and of
    // reading its reply are ignored; a server that hangs up first does not turn a finished job
    // into a failed one.
    control.SendCommand(CStringA("QUIT\r\n"));
    control.ReadResponse(reply);
    control.Close();
    ReportFtpStatus(item, STATUS_REPLY, L"%s", reply);
    OnFtpClientComplete(item);
}

// Entry point of the worker. Whatever the job does, a non-null context must end with m_hDoneEvent
// set, because RunContext has no other way out of its wait loop.
unsigned int CFtpClient::_XFtpClientThread(void* parameter) {
    auto* context = static_cast<CFtpRequestContext*>(parameter);
    if (!context)
        return 0;
    CFtpClient* client = context->m_pClient;
    try {
        // A job without an operation opens no connection: it is handed to the virtual handler, is
        // not counted as running and has no t_context, so JobSettings would give the handler the
        // client's settings.
        if (context->m_item.m_nOperation != CFtpItem::kNone) {
            client->IncreaseFtpClientCount();
            t_context = context;
            // The inner try keeps the bookkeeping balanced: after an exception t_context is still
            // cleared and the running count still drops. The outer one catches what the counting
            // calls or the virtual handler throw, since an exception leaving a std::thread
            // function terminates the process.
            try {
                client->DoXFtpClientOperater(context);
            } catch (...) {
                // Status 1 is neither 2 nor 3, so an attempt that threw before the item was marked
                // completed is tried again.
                context->m_item.m_nStatus = 1;
            }
            t_context = nullptr;
            client->DecreaseFtpClientCount();
        } else {
            client->DoUndefineFtpCltOperater(context->m_item);
        }
    } catch (...) {
    }
    context->m_hDoneEvent.Set();
    return 0;
}

// Blocks the calling thread for the whole job. The context belongs to the caller, often on its
// stack, and the worker holds a plain pointer to it, so this must not return while the worker
// still runs. Settings are copied and both events reset before the thread exists, which leaves no
// moment when the two threads write them together.
void CFtpClient::RunContext(CFtpRequestContext& context) {
    context.m_pClient = this;
    context.m_settings = Settings();
    context.m_hAliveEvent.Reset();
    context.m_hDoneEvent.Reset();
    std::thread worker;
    try {
        worker = std::thread([&context] {
            SetThreadLowestPriority();
            _XFtpClientThread(&context);
        });
    } catch (const std::system_error&) {
        // No thread exists here, so nobody would ever set the done event; waiting would hang, and
        // there is nothing to join. Status 1 lets the attempt functions try again.
        context.m_item.m_nStatus = 1;
        context.m_item.m_strError = L"cannot start the FTP worker thread";
        return;
    }
    const DWORD interval = context.m_settings.waitTimeout;
    while (true) {
        // The result is the position in the list: 0 is a sign of life and starts a new interval, 1
        // is the end of the job, a negative value means neither came. With waitTimeout at 60000, a
        // worker silent for a minute gets m_bTimedOut set, but the loop keeps waiting, because the
        // worker still uses the context.
        int signalled = WaitAny({&context.m_hAliveEvent, &context.m_hDoneEvent}, interval);
        if (signalled == 1)
            break;
        if (signalled < 0)
            context.m_bTimedOut = 1;
    }
    // The done event is set just before the thread function returns; joining makes sure the thread
    // is gone before the caller destroys the context.
    worker.join();
}

// ---- Synchronous attempts.

unsigned long CFtpClient::_GetFileFromFtpSvr(CFtpItem& item, int& attempt) {
    // One call is one attempt, and a failure calls the function again with attempt raised. With
    // maxRetry 3, attempts 1, 2 and 3 run; the third failure makes it 4, and 4 > 3 reports the
    // final message and returns 0. A limit of 0 runs no job at all. The limit is read anew each
    // time, so a change takes effect between attempts.
    const int limit = Settings().maxRetry;
    // Checked on every level, so a stop requested during an attempt also prevents the retry that
    // would follow it.
    if (m_bStop) {
        ReportFtpMessage(item, STATUS_ERROR, L"ID_FTPCLIENT_DOWNLOADBREAK", L"下载文件:%s时受到用户中断退出",
                         item.m_strRemotePath);
        return 0;
    }
    if (attempt > limit) {
        ReportFtpMessage(item, STATUS_ERROR, L"ID_FTPCLIENT_DOWNLOADFAILED",
                         L"向%s请求数据已超过%d次，已不再作尝试!", item.m_strRemotePath, limit);
        return 0;
    }
    CFtpRequestContext context;
    context.m_item = item;
    RunContext(context);
    CFtpItem& outcome = context.m_item;
    if (outcome.m_bCompleted)
        return static_cast<unsigned long>(outcome.m_nTransferred);
    ReportFtpMessage(outcome, STATUS_ERROR, L"ID_FTPCLIENT_DOWNLOADERROR", L"第%d次下载:%s发生错误:%s",
                     attempt, outcome.m_strRemotePath, outcome.m_strError);
    // Statuses 2 and 3 are final and end the call after this one error message; any other status
    // of an unfinished job leads to the next attempt.
    if (outcome.m_nStatus == 2 || outcome.m_nStatus == 3)
        return static_cast<unsigned long>(item.m_nTransferred);
    ++attempt;
    // The next attempt gets the failed outcome, not the original item, so what the last run left
    // in it carries over. There is no pause in between, and each level keeps its context on the
    // stack until the deeper ones return.
    return _GetFileFromFtpSvr(outcome, attempt);
}

// Follows the same attempt scheme as the download, with the stop flag and the limit tested before
// a context is built.
unsigned long CFtpClient::_PutFileToFtpSvr(CFtpItem& item, int& attempt) {
    const int limit = Settings().maxRetry;
    if (m_bStop) {
        ReportFtpMessage(item, STATUS_ERROR, L"ID_FTPCLIENT_UPLOADBREAK", L"上传文件:%s时受到用户中断退出",
                         item.m_strLocalPath);
        return 0;
    }
    if (attempt > limit) {
        ReportFtpMessage(item, STATUS_ERROR, L"ID_FTPCLIENT_UPLOADFAILED",
                         L"向%s上传文件%s已超过%d次，已不再作尝试!", item.m_strRemotePath,
                         item.m_strLocalPath, limit);
        return 0;
    }
    CFtpRequestContext context;
    context.m_item = item;
    RunContext(context);
    CFtpItem& outcome = context.m_item;
    if (outcome.m_bCompleted)
        return static_cast<unsigned long>(outcome.m_nTransferred);
    ReportFtpMessage(outcome, STATUS_ERROR, L"ID_FTPCLIENT_UPLOADERROR", L"第%d次上传:%s发生异常%s", attempt,
                     outcome.m_strLocalPath, outcome.m_strError);
    if (outcome.m_nStatus == 2 || outcome.m_nStatus == 3)
        return static_cast<unsigned long>(item.m_nTransferred);
    ++attempt;
    return _PutFileToFtpSvr(outcome, attempt);
}

// Success is judged by m_bCompleted alone, and the answer is 1 or 0. A retry runs the whole job
// again on a new connection.
int CFtpClient::_CreateFtpFolder(CFtpItem& item, int& attempt) {
    const int limit = Settings().maxRetry;
    if (m_bStop) {
        ReportFtpMessage(item, STATUS_ERROR, L"ID_FTPCLIENT_CREATEDIRBREAK",
                         L"创建文件夹:%s时受到用户中断退出", item.m_strRemotePath);
        return 0;
    }
    if (attempt > limit) {
        ReportFtpMessage(item, STATUS_ERROR, L"ID_FTPCLIENT_CREATEDIRFAILED",
                         L"向%s创建文件夹%s已超过%d次，已不再作尝试!", item.m_strRemotePath,
                         item.m_strLocalPath, limit);
        return 0;
    }
    CFtpRequestContext context;
    context.m_item = item;
    RunContext(context);
    CFtpItem& outcome = context.m_item;
    if (outcome.m_bCompleted)
        return 1;
    ReportFtpMessage(outcome, STATUS_ERROR, L"ID_FTPCLIENT_CREATEDIRERROR", L"第%d次创建文件夹:%s发生异常%s",
                     attempt, outcome.m_strRemotePath, outcome.m_strError);
    if (outcome.m_nStatus == 2 || outcome.m_nStatus == 3)
        return 0;
    ++attempt;
    return _CreateFtpFolder(outcome, attempt);
}

// Same scheme as folder creation: each attempt logs on afresh and starts the operation again from
// the item's full path text.
int CFtpClient::_DelFtpFolderFiles(CFtpItem& item, int& attempt) {
    const int limit = Settings().maxRetry;
    if (m_bStop) {
        ReportFtpMessage(item, STATUS_ERROR, L"ID_FTPCLIENT_DELETEDIRBREAK", L"删除文件:%s时受到用户中断退出",
                         item.m_strRemotePath);
        return 0;
    }
    if (attempt > limit) {
        ReportFtpMessage(item, STATUS_ERROR, L"FTPCLIENT_DELETEDIRFAILED",
                         L"删除文件:%s已超过%d次，已不再作尝试!", item.m_strRemotePath, limit);
        return 0;
    }
    CFtpRequestContext context;
    context.m_item = item;
    RunContext(context);
    CFtpItem& outcome = context.m_item;
    if (outcome.m_bCompleted)
        return 1;
    ReportFtpMessage(outcome, STATUS_ERROR, L"ID_FTPCLIENT_DELETEDIRERROR", L"第%d次删除文件:%s发生异常%s",
                     attempt, outcome.m_strRemotePath, outcome.m_strError);
    if (outcome.m_nStatus == 2 || outcome.m_nStatus == 3)
        return 0;
    ++attempt;
    return _DelFtpFolderFiles(outcome, attempt);
}

// The listing travels in the item: the worker stores it in its copy, and it is returned from
// there. A stop, a used-up limit and a final status all give an empty string.
CString CFtpClient::_GetFtpFolderFiles(CFtpItem& item, int& attempt) {
    const int limit = Settings().maxRetry;
    if (m_bStop) {
        ReportFtpMessage(item, STATUS_ERROR, L"ID_FTPCLIENT_LISTDIRBREAK",
                         L"获取文件列表:%s时受到用户中断退出", item.m_strRemotePath);
        return CString();
    }
    if (attempt > limit) {
        ReportFtpMessage(item, STATUS_ERROR, L"ID_FTPCLIENT_LISTDIRFAILED",
                         L"获取文件列表:%s已超过%d次，已不再作尝试!", item.m_strRemotePath, limit);
        return CString();
    }
    CFtpRequestContext context;
    context.m_item = item;
    RunContext(context);
    CFtpItem& outcome = context.m_item;
    if (outcome.m_bCompleted)
        return outcome.m_strFileList;
    ReportFtpMessage(outcome, STATUS_ERROR, L"ID_FTPCLIENT_LISTDIRERROR", L"第%d次获取文件列表:%s发生异常%s",
                     attempt, outcome.m_strRemotePath, outcome.m_strError);
    if (outcome.m_nStatus == 2 || outcome.m_nStatus == 3)
        return CString();
    ++attempt;
    return _GetFtpFolderFiles(outcome, attempt);
}

// ---- Public operations.

namespace {

// Fills what all operations share and leaves the other fields as CFtpItem builds them. It sets
// m_nOption to 0, so a caller with an option of its own must store it afterwards, as the upload
// does.
CFtpItem MakeItem(const CString& host, int port, const CString& user, const CString& password,
                  const CString& remotePath, int operation) {
    CFtpItem item;
    item.m_strHost = host;
    item.m_nPort = port;
    item.m_strUser = user;
    item.m_strPassword = password;
    item.m_strRemotePath = remotePath;
    item.m_nOption = 0;
    item.m_nOperation = operation;
    return item;
}

}  // namespace

unsigned long CFtpClient::GetFileFromFtpSvr(CString host, int port, CString user, CString password,
                                            CString remotePath, CString localPath) {
    CFtpItem item = MakeItem(host, port, user, password, remotePath, CFtpItem::kDownload);
    item.m_strLocalPath = localPath;
    // Attempts count from 1 because the number is compared with maxRetry and shown in the error
    // messages.
    int attempt = 1;
    return _GetFileFromFtpSvr(item, attempt);
}

unsigned long CFtpClient::PutFileToFtpSvr(CString host, int port, CString user, CString password,
                                          CString remotePath, CString localPath, int option,
                                          int createRemoteDir) {
    CFtpItem item = MakeItem(host, port, user, password, remotePath, CFtpItem::kUpload);
    item.m_strLocalPath = localPath;
    item.m_nOption = option;
    item.m_bCreateRemoteDir = createRemoteDir;
    int attempt = 1;
    return _PutFileToFtpSvr(item, attempt);
}

// The folder text goes into m_strRemotePath unchanged; splitting it, if needed, is up to the
// operation.
int CFtpClient::CreateFtpFolder(CString host, int port, CString user, CString password, CString folders) {
    CFtpItem item = MakeItem(host, port, user, password, folders, CFtpItem::kCreateFolders);
    int attempt = 1;
    return _CreateFtpFolder(item, attempt);
}

int CFtpClient::DelFtpFolderFiles(CString host, int port, CString user, CString password, CString paths) {
    CFtpItem item = MakeItem(host, port, user, password, paths, CFtpItem::kDelete);
    int attempt = 1;
    return _DelFtpFolderFiles(item, attempt);
}

CString CFtpClient::GetFtpFolderFiles(CString host, int port, CString user, CString password,
                                      CString folder) {
    CFtpItem item = MakeItem(host, port, user, password, folder, CFtpItem::kList);
    int attempt = 1;
    return _GetFtpFolderFiles(item, attempt);
}

// Runs the context directly, without the attempt functions: one try, no retry and no look at the
// stop flag. A run that ends before its operation, say at log-on, leaves m_nTestResult as the item
// was built with.
unsigned int CFtpClient::TestFtpConnect(CString host, int port, CString user, CString password,
                                        CString remotePath) {
    CFtpRequestContext context;
    context.m_item = MakeItem(host, port, user, password, remotePath, CFtpItem::kTest);
    context.m_item.m_nReserved = 0;
    RunContext(context);
    return static_cast<unsigned int>(context.m_item.m_nTestResult);
}

// Returns only when the job has ended, after a single run with no retry. The worker changes the
// copy, so the caller's item stays as it was.
void CFtpClient::StartFtpClientOperater(CFtpItem& item) {
    CFtpRequestContext context;
    context.m_item = item;
    RunContext(context);
}
