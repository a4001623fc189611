// The servant: request checks, the peer's address, the logon throttle and the dispatch by name.
#include "OvIceComMod/OXRemoteGate.h"

#include <Ice/Ice.h>
#include <IceSSL/IceSSL.h>

#include "OrvoAppLib/IActInvokeBase.h"
#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXRemoteInvoke.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OvComServer/ISQLServer.h"
#include "OvIceComMod/IceText.h"

namespace {

constexpr auto kLogonWindow = std::chrono::seconds(60);
// Past this many entries a map of failures is swept of the ones that hold nothing.
constexpr size_t kSweepAbove = 4096;

CString BadRequest() {
    return COXXMLReturnError(0, OvIce::ModuleText(L"ID_ICESERVER_BADREQUEST", L"请求格式无效")).GetDoc();
}

// The peer's IP address from the connection; TLS keeps it in the underlying info.
CString AskPeerAddress(const Ice::Connection& connection) {
    std::shared_ptr<Ice::ConnectionInfo> info = connection.getInfo();
    while (info) {
        if (auto ip = std::dynamic_pointer_cast<Ice::IPConnectionInfo>(info))
            return CString::FromUtf8(ip->remoteAddress);
        info = info->underlying;
    }
    return CString();
}

// The peer's address of the call's connection. Asking the connection takes the lock its reader
// holds and builds a new info object with its texts, so each server thread keeps the address of
// the connection it served last. The
// connections are compared by their control blocks: the weak pointer keeps its block from being
// reused by another connection, and no reference count is touched.
CString PeerAddress(const Ice::Current& current) {
    if (!current.con)
        return CString();
    struct Served {
        std::weak_ptr<Ice::Connection> connection;
        CString address;
    };
    thread_local Served last;
    if (last.connection.owner_before(current.con) || current.con.owner_before(last.connection)) {
        last.address = AskPeerAddress(*current.con);
        last.connection = current.con;
    }
    return last.address;
}

// Sets the child of the root (and the one in the logon bag) to the peer's address.
CString WithPeerAddress(COXMarkup& document, const CString& peer) {
    document.ResetPos();
    document.FindElem();
    document.ResetChildPos();
    while (document.FindChildElem(L"PAM_MACHINEIP"))
        document.SetChildData(peer);
    document.ResetChildPos();
    if (document.FindChildElem(L"PAM_LOGONINFO")) {
        COXObject logon;
        if (COXStringHelper::ParseProperty(document.GetChildData(), &logon, 1)) {
            logon.SetAt(L"PAM_MACHINEIP", peer);
            document.SetChildData(COXStringHelper::toString(&logon));
        }
    }
    return document.GetDoc();
}

bool IsLogon(const CString& service, const CString& action) {
    return service == L"GUID_POWERICESERVER" && action.CompareNoCase(L"LogonAppServer") == 0;
}

// The logon name of the logon bag, as sent.
CString LogonName(COXMarkup& document) {
    document.ResetPos();
    document.FindElem();
    document.ResetChildPos();
    CString name;
    if (document.FindChildElem(L"PAM_LOGONINFO")) {
        COXObject logon;
        if (COXStringHelper::ParseProperty(document.GetChildData(), &logon, 1))
            name = logon.GetValue(L"PAM_LOGONNAME");
    }
    return name;
}

// The account a logon names: its logon name, trailing blanks dropped and lower-cased (the
// database may compare names without case or trailing blanks).
std::wstring LogonAccount(CString name) {
    name.TrimRight();
    name.MakeLower();
    return std::wstring(name.GetString());
}

// A logon name as the log shows it: control characters as "?" (a name never starts a line of its
// own), at most 64 characters.
CString LoggedName(const CString& name) {
    constexpr int kShown = 64;
    CString shown = name.Left(kShown);
    for (int i = 0; i < shown.GetLength(); ++i)
        if (shown[i] < 0x20 || shown[i] == 0x7F)
            shown.SetAt(i, L'?');
    if (name.GetLength() > kShown)
        shown += L"...";
    return shown;
}

}  // namespace

const char* const COXRemoteGate::kHello = "ORVO-REMOTE 1";

COXRemoteGate::COXRemoteGate(COXIceSettings settings, Clock clock)
    : m_settings(std::move(settings)), m_clock(std::move(clock)) {
    if (!m_clock)
        m_clock = [] { return std::chrono::steady_clock::now(); };
}

std::string COXRemoteGate::hello(const Ice::Current&) {
    return kHello;
}

std::string COXRemoteGate::call(std::string service, std::string action, std::string params,
                                const Ice::Current& current) {
    const auto started = std::chrono::steady_clock::now();
    const CString peer = PeerAddress(current);
    CString serviceText = OvIce::IsValidUtf8(service) ? CString::FromUtf8(service) : CString(L"?");
    CString actionText = OvIce::IsValidUtf8(action) ? CString::FromUtf8(action) : CString(L"?");
    CString answer;
    try {
        answer = Run(serviceText, actionText, params, peer);
    } catch (...) {
        g_AppLogger.LogError(L"remote call %s.%s from %s take place unknown error.", serviceText.GetString(),
                             actionText.GetString(), peer.GetString());
        answer.Empty();
    }
    // The client tells its user when the database behind the server does not answer.
    if (ISQLServer* database = GetSQLServer(); database && database->IsAppDatabaseAway())
        answer = OXMarkAppDBAway(answer);
    std::string reply = OvIce::ToUtf8(answer);
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
            .count();
    g_AppLogger.LogDebug(L"remote call %s.%s from %s: %d ms, %d bytes in, %d bytes out",
                         serviceText.GetString(), actionText.GetString(), peer.GetString(),
                         static_cast<int>(elapsed), static_cast<int>(params.size()),
                         static_cast<int>(reply.size()));
    return reply;
}

CString COXRemoteGate::Run(const CString& service, const CString& action, const std::string& params,
                           const CString& peer) {
    if (!m_settings.IsServiceAllowed(service) || !IsValidActionName(action) || !OvIce::IsValidUtf8(params))
        return BadRequest();
    COXMarkup document;
    if (!document.SetDoc(CString::FromUtf8(params)) || !document.FindElem() ||
        document.GetTagName() != L"ROOT")
        return BadRequest();
    const CString request = WithPeerAddress(document, peer);

    if (!IsLogon(service, action))
        return Dispatch(service, action, request);

    // The log names the account and the peer of a refused logon, never its password, nor the
    // service's reason (a failed read's text may hold the statement).
    const CString name = LogonName(document);
    const std::wstring account = LogonAccount(name);
    const std::wstring address(peer.GetString());
    if (!BeginLogon(account, address)) {
        g_AppLogger.LogWarn(L"remote logon of \"%s\" from %s refused: too many failed logons",
                            LoggedName(name).GetString(), peer.GetString());
        return COXXMLReturnError(
                   0, OvIce::ModuleText(L"ID_ICESERVER_TOOMANYLOGONS", L"登录失败次数过多，请稍后再试"))
            .GetDoc();
    }
    try {
        CString answer = Dispatch(service, action, request);
        const bool failed = answer.IsEmpty() || !COXXMLReturnError(answer.GetString()).IsSuccessed();
        EndLogon(account, address, failed);
        if (failed)
            g_AppLogger.LogWarn(L"remote logon of \"%s\" from %s failed", LoggedName(name).GetString(),
                                peer.GetString());
        return answer;
    } catch (...) {
        EndLogon(account, address, true);
        g_AppLogger.LogWarn(L"remote logon of \"%s\" from %s failed", LoggedName(name).GetString(),
                            peer.GetString());
        throw;
    }
}

CString COXRemoteGate::Dispatch(const CString& service, const CString& action, const CString& request) {
    IOXWinApp* app = GetAppInterface();
    auto* dispatcher = app ? dynamic_cast<IActInvokeBase*>(app->QueryInterface(service)) : nullptr;
    if (!dispatcher)
        return CString();
    try {
        return dispatcher->ActInvoke(action, request);
    } catch (...) {
        g_AppLogger.LogError(L"%s %s take place unknown error.", service.GetString(), action.GetString());
        return CString();
    }
}

bool COXRemoteGate::IsBlocked(Failures& failures, TimePoint now) const {
    while (!failures.times.empty() && now - failures.times.front() > kLogonWindow)
        failures.times.pop_front();
    return now < failures.blockedUntil ||
           static_cast<int>(failures.times.size()) + failures.pending >= m_settings.logonFailLimit;
}

bool COXRemoteGate::CountFailure(Failures& failures, TimePoint now) const {
    failures.times.push_back(now);
    while (!failures.times.empty() && now - failures.times.front() > kLogonWindow)
        failures.times.pop_front();
    if (static_cast<int>(failures.times.size()) < m_settings.logonFailLimit)
        return false;
    failures.blockedUntil = now + kLogonWindow;
    failures.times.clear();
    return true;
}

void COXRemoteGate::Sweep(FailureMap& map, TimePoint now) {
    for (auto it = map.begin(); it != map.end();) {
        Failures& failures = it->second;
        while (!failures.times.empty() && now - failures.times.front() > kLogonWindow)
            failures.times.pop_front();
        if (failures.pending == 0 && failures.times.empty() && now >= failures.blockedUntil)
            it = map.erase(it);
        else
            ++it;
    }
}

bool COXRemoteGate::BeginLogon(const std::wstring& account, const std::wstring& peer) {
    ScopedLock<BasicLock<std::mutex>> lock(m_logonLock);
    const TimePoint now = m_clock();
    if (m_accountFailures.size() > kSweepAbove)
        Sweep(m_accountFailures, now);
    if (m_addressFailures.size() > kSweepAbove)
        Sweep(m_addressFailures, now);
    Failures& byAccount = m_accountFailures[account];
    Failures& byAddress = m_addressFailures[peer];
    if (IsBlocked(byAccount, now) || IsBlocked(byAddress, now))
        return false;
    ++byAccount.pending;
    ++byAddress.pending;
    return true;
}

void COXRemoteGate::EndLogon(const std::wstring& account, const std::wstring& peer, bool failed) {
    ScopedLock<BasicLock<std::mutex>> lock(m_logonLock);
    const TimePoint now = m_clock();
    Failures& byAccount = m_accountFailures[account];
    Failures& byAddress = m_addressFailures[peer];
    --byAccount.pending;
    --byAddress.pending;
    if (!failed) {
        byAccount.times.clear();
        return;
    }
    if (CountFailure(byAccount, now))
        g_AppLogger.LogWarn(
            L"remote logons to one account refused for 60 s after %d failures (the last from %s)",
            m_settings.logonFailLimit, peer.c_str());
    if (CountFailure(byAddress, now))
        g_AppLogger.LogWarn(L"remote logons from %s refused for 60 s after %d failures", peer.c_str(),
                            m_settings.logonFailLimit);
}
