// Remote calls with the process's session token.
#include "OrvoCmnDll/foundation/OXRemoteInvoke.h"

#include <atomic>
#include <cwchar>
#include <utility>

#include "OrvoAppLib/IOXWinApp.h"

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OrvoCmnDll/markup/OXXMLParam.h"
#include "OrvoPlatform/core/Sync.h"
#include "OrvoPlatform/core/ThreadSafety.h"
#include "OvComClient/services/IIceComClient.h"
#include "OvComClient/services/ILanguagePackage.h"

namespace {

// Guards the token's text, since one thread may set it while another reads it.
// GetRemoteSessionToken hands back its own CString made under the lock, so OXRemoteInvoke holds no
// lock during the call itself.
CCriticalSection g_tokenLock;
CString g_token GUARDED_BY(g_tokenLock);

// The parameter text with the token as the last child of its root; false when it does not parse.
bool AddToken(const wchar_t* params, const CString& token, CString& out) {
    if (!params || !*params) {
        COXXMLParam document;
        document.SetStringParam(L"PAM_SESSIONTOKEN", token);
        out = document.GetXML();
        return true;
    }
    // Parsing alone does not choose a place in the document: FindElem moves to the root, and
    // AddChildElem then adds the token beneath it. A text without a root element fails here too.
    COXMarkup document;
    if (!document.SetDoc(params) || !document.FindElem())
        return false;
    document.AddChildElem(L"PAM_SESSIONTOKEN", token);
    out = document.GetDoc();
    return true;
}

}  // namespace

void SetRemoteSessionToken(const wchar_t* token) {
    ScopedLock<CCriticalSection> lock(g_tokenLock);
    g_token = token ? token : L"";
}

CString GetRemoteSessionToken() {
    ScopedLock<CCriticalSection> lock(g_tokenLock);
    return g_token;
}

namespace {
// Only ever counts up, one count per thread, so a caller takes the difference of two readings and
// sees no calls of other threads.
thread_local int tUnansweredCalls = 0;

// The server's application database as its last answer told it.
std::atomic<bool> g_appDBAway{false};
// One change and its notice at a time, so that the notices arrive in the order of the changes.
CCriticalSection g_appDBLock;
// Marked answers since the outage began; the answer that ends it logs the number and sets it back
// to 0.
int g_appDBAwayAnswers GUARDED_BY(g_appDBLock) = 0;

// Takes the server's mark off the answer and tells a change of its database's state.
void NoteServerDatabase(CString& answer) {
    const int length = static_cast<int>(std::wcslen(kRemoteAppDBAwayMark));
    // Compares only the mark's length, so whatever answer follows the mark does not matter. An
    // unmarked answer while no outage is noted returns below without taking the lock, which keeps
    // the usual call cheap.
    const bool away = std::wcsncmp(answer.GetString(), kRemoteAppDBAwayMark, length) == 0;
    if (away)
        answer = answer.Mid(length);
    else if (!g_appDBAway.load(std::memory_order_acquire))
        return;
    // Held until the notice is posted; released earlier, an outage and its end noted by two
    // threads could reach the main window in reverse.
    ScopedLock<CCriticalSection> lock(g_appDBLock);
    IOXWinApp* app = GetAppInterface();
    if (away) {
        ++g_appDBAwayAnswers;
        // The exchange gives the state before: only the answer that turns false into true logs and
        // posts, later marked ones just raise the count.
        if (g_appDBAway.exchange(true, std::memory_order_acq_rel))
            return;
        g_AppLogger.LogError(L"The communication server's application database cannot be reached");
        if (app)
            app->PostMDIMainFrameHandle(app->GetAppSysParam(L"APPDBOUTAGEACTINSTIDS", L"").GetString(),
                                        nullptr);
        return;
    }
    // Several threads can see the outage flag before the lock. The first one in clears it and
    // tells the end, the others find false here and leave.
    if (!g_appDBAway.exchange(false, std::memory_order_acq_rel))
        return;
    // After three marked answers and then a plain one this logs 3, and the next outage counts from
    // 0.
    g_AppLogger.LogInfo(
        L"The communication server's application database answers again after %d answers "
        L"without it",
        std::exchange(g_appDBAwayAnswers, 0));
    if (app)
        app->PostMDIMainFrameHandle(app->GetAppSysParam(L"APPDBREACHEDACTINSTIDS", L"").GetString(), nullptr);
}

}  // namespace

const wchar_t* const kRemoteAppDBAwayMark = L"<!--APPDBAWAY-->";

CString OXMarkAppDBAway(const CString& answer) {
    return kRemoteAppDBAwayMark + answer;
}

int OXRemoteUnansweredCalls() {
    return tUnansweredCalls;
}

CString OXRemoteInvoke(const wchar_t* service, const wchar_t* action, const wchar_t* params, bool* answered) {
    // Set before anything can fail, so the early returns below leave it false.
    if (answered)
        *answered = false;
    try {
        IIceComClient* transport = GetICEClient();
        if (!transport)
            return CString();
        CString document;
        if (!AddToken(params, GetRemoteSessionToken(), document)) {
            g_AppLogger.LogError(L"Remote call %s.%s: the parameter document does not parse.",
                                 service ? service : L"", action ? action : L"");
            return CString();
        }
        CString answer;
        // A result of 0 means no answer came; the text alone cannot show that, as an empty answer
        // can be the server's own.
        const int done = transport->Invoke(answer, service ? service : L"", action ? action : L"",
                                           document.GetString(), 0);
        if (answered)
            *answered = done != 0;
        if (!done)
            ++tUnansweredCalls;
        else
            NoteServerDatabase(answer);
        return answer;
    } catch (...) {
        // No exception leaves this function: the caller gets empty text and the log names the
        // call.
        g_AppLogger.LogError(L"Remote call %s.%s take place unknown error.", service ? service : L"",
                             action ? action : L"");
        return CString();
    }
}

bool OXRemoteServerAway() {
    IIceComClient* transport = GetICEClient();
    return transport && transport->IsServerAway();
}

CString OXRemoteNoAnswerText() {
    CString text = GetLanguageText(L"ID_REMOTE_NOSERVERANSWER", L"通信服务器没有应答", L"APPCOMCLIENT");
    IIceComClient* transport = GetICEClient();
    // Without a transport or a reason the text stands alone, with no trailing colon.
    CString reason = transport ? transport->GetLastErrorText() : CString();
    if (!reason.IsEmpty())
        text += L": " + reason;
    return text;
}
