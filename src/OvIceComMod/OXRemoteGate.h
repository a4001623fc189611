// COXRemoteGate: the servant behind the identity "OrvoRemoteGate". It checks each request before
// any dispatcher sees it (a listed service, an action name, a UTF-8 "ROOT" document), writes the
// peer's address into "PAM_MACHINEIP", throttles logons that keep failing for one account or from
// one address, and runs the action on the object registered under the service name. Internal to
// the module (it derives from the generated servant class). Thread-safe: calls run on Ice's
// server threads.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "OrvoPlatform/core/Sync.h"
#include "OrvoPlatform/core/ThreadSafety.h"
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
    // The answer of the dispatcher registered under the service name; empty without one or when
    // it throws.
    CString Dispatch(const CString& service, const CString& action, const CString& request);

    using TimePoint = std::chrono::steady_clock::time_point;
    // The failures of one account or one address within the window, the logons now between
    // their check and their count, and the end of a block.
    struct Failures {
        std::deque<TimePoint> times;
        int pending = 0;
        TimePoint blockedUntil{};
    };
    using FailureMap = std::map<std::wstring, Failures>;

    // Checks the account and the address and, when neither is blocked, counts the logon as
    // pending for both, in one step: logons sent at once never pass the limit together. False
    // when the logon is refused.
    bool BeginLogon(const std::wstring& account, const std::wstring& peer) EXCLUDES(m_logonLock);
    // Ends a pending logon: a failure counts for the account and the address, a success clears
    // the account's count only.
    void EndLogon(const std::wstring& account, const std::wstring& peer, bool failed) EXCLUDES(m_logonLock);
    // True while a block lasts or the failures and pending logons of the window reach the limit.
    bool IsBlocked(Failures& failures, TimePoint now) const;
    // Counts one failure; true when it starts a block.
    bool CountFailure(Failures& failures, TimePoint now) const;
    // Drops the entries that hold nothing any more.
    static void Sweep(FailureMap& map, TimePoint now);

    COXIceSettings m_settings;
    Clock m_clock;

    BasicLock<std::mutex> m_logonLock;
    FailureMap m_accountFailures GUARDED_BY(m_logonLock);  // by lower-cased logon name
    FailureMap m_addressFailures GUARDED_BY(m_logonLock);  // by peer address
};
