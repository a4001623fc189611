// The servant: request checks, the peer's address, the logon throttle and the dispatch by name.
#include "OvIceComMod/OXRemoteGate.h"

#include <Ice/Ice.h>
#include <IceSSL/IceSSL.h>

#include "OrvoAppLib/IActInvokeBase.h"
#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OvIceComMod/IceText.h"

namespace {

constexpr auto kLogonWindow = std::chrono::seconds(60);

CString BadRequest() {
    return COXXMLReturnError(0, OvIce::ModuleText(L"ID_ICESERVER_BADREQUEST", L"请求格式无效")).GetDoc();
}

// The peer's IP address from the connection; TLS keeps it in the underlying info.
CString PeerAddress(const Ice::Current& current) {
    if (!current.con)
        return CString();
    std::shared_ptr<Ice::ConnectionInfo> info = current.con->getInfo();
    while (info) {
        if (auto ip = std::dynamic_pointer_cast<Ice::IPConnectionInfo>(info))
            return CString::FromUtf8(ip->remoteAddress);
        info = info->underlying;
    }
    return CString();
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

    const bool logon = IsLogon(service, action);
    if (logon && IsLogonBlocked(peer))
        return COXXMLReturnError(
                   0, OvIce::ModuleText(L"ID_ICESERVER_TOOMANYLOGONS", L"登录失败次数过多，请稍后再试"))
            .GetDoc();

    IOXWinApp* app = GetAppInterface();
    auto* dispatcher = app ? dynamic_cast<IActInvokeBase*>(app->QueryInterface(service)) : nullptr;
    if (!dispatcher)
        return CString();
    CString answer;
    try {
        answer = dispatcher->ActInvoke(action, request);
    } catch (...) {
        g_AppLogger.LogError(L"%s %s take place unknown error.", service.GetString(), action.GetString());
        return CString();
    }
    if (logon) {
        COXXMLReturnError status(answer.GetString());
        CountLogon(peer, answer.IsEmpty() || !status.IsSuccessed());
    }
    return answer;
}

bool COXRemoteGate::IsLogonBlocked(const CString& peer) {
    std::lock_guard<std::mutex> lock(m_logonLock);
    auto found = m_logonFailures.find(std::wstring(peer.GetString()));
    return found != m_logonFailures.end() && m_clock() < found->second.blockedUntil;
}

void COXRemoteGate::CountLogon(const CString& peer, bool failed) {
    std::lock_guard<std::mutex> lock(m_logonLock);
    const std::wstring key(peer.GetString());
    if (!failed) {
        m_logonFailures.erase(key);
        return;
    }
    const auto now = m_clock();
    Failures& failures = m_logonFailures[key];
    failures.times.push_back(now);
    while (!failures.times.empty() && now - failures.times.front() > kLogonWindow)
        failures.times.pop_front();
    if (static_cast<int>(failures.times.size()) >= m_settings.logonFailLimit) {
        failures.blockedUntil = now + kLogonWindow;
        failures.times.clear();
        g_AppLogger.LogWarn(L"remote logons from %s refused for 60 s after %d failures", peer.GetString(),
                            m_settings.logonFailLimit);
    }
}
