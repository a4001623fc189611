// COXRemoteGate: the servant behind the identity "OrvoRemoteGate". It checks each request before
// any dispatcher sees it (a listed service, an action name, a UTF-8 "ROOT" document), writes the
// peer's address into "PAM_MACHINEIP", throttles logons that keep failing from one address, and
// runs the action on the object registered under the service name. Internal to the module (it
// derives from the generated servant class). Thread-safe: calls run on Ice's server threads.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "OrvoRemote.h"
#include "OvIceComMod/OXIceSettings.h"

class COXRemoteGate : public OrvoRemote::RemoteGate {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit COXRemoteGate(COXIceSettings settings, Clock clock = nullptr);

    std::string call(std::string service, std::string action, std::string params,
                     const Ice::Current& current) override;
    std::string hello(const Ice::Current& current) override;

    // The answer of hello.
    static const char* const kHello;

private:
    // The request checked and run; the peer's address as text.
    CString Run(const CString& service, const CString& action, const std::string& params,
                const CString& peer);
    // TRUE while the address may not log on.
    bool IsLogonBlocked(const CString& peer);
    void CountLogon(const CString& peer, bool failed);

    COXIceSettings m_settings;
    Clock m_clock;

    struct Failures {
        std::deque<std::chrono::steady_clock::time_point> times;
        std::chrono::steady_clock::time_point blockedUntil{};
    };
    std::mutex m_logonLock;
    std::map<std::wstring, Failures> m_logonFailures;  // guarded by m_logonLock
};
