// COvPowerServer: the users, logon sessions and permissions service (IPowerServer). The module keeps
// one instance, registered under "GUID_SYSPOWERSERVER"; tests may make their own.
//
// It reaches the application database through the SQL service (GetSQLServer) and, for the grant
// reads and the permission upgrade, the SQL client at position 1. Values that come from callers go
// into statements as bound values. A password's MD5 text ("LOGONPSWD") never leaves the service:
// answers, log lines and the data log do not carry it, and it is compared in constant time.
//
// Thread safety: any thread may call it. The online lock guards the online-user table and the
// upgrade table, the grant lock the grant cache; a grant-cache miss holds the grant lock during its
// reads. The two switches are atomics.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/Object.h"
#include "OrvoPlatform/core/Sync.h"
#include "OvComServer/IPowerServer.h"

class ISQLServer;

class COvPowerServer : public IPowerServer, public CObject {
public:
    // Both switches on, empty tables.
    COvPowerServer();
    ~COvPowerServer() override;
    COvPowerServer(const COvPowerServer&) = delete;
    COvPowerServer& operator=(const COvPowerServer&) = delete;

    int EnablePower(int on) override;
    int EnableDataLog(int on) override;
    // A user with a session row, in the online-user table or stored as online (ONLINEFLAG 1) is
    // logged out: ONLINEFLAG 0, the entry removed, the session's LOGOUTTIME written (data log on).
    CString LogoutAppServer(int userId) override;
    // The session's row, when it is the user's and still open, is the one closed (data log on);
    // the online state is left alone unless last.
    CString LogoutAppSession(int userId, int sessionId, int last) override;
    CString LogonAppServer(COXObject* logonInfo) override;
    CString ChangeUserPassword(int userId, const wchar_t* oldPassword, const wchar_t* newPassword) override;
    // "LOGONPSWD" is stored as an MD5 text: 32 hexadecimal digits are kept (upper-cased), any
    // other text is hashed. The caller's bag is not changed.
    CString RegisterAppUser(COXObject* user) override;
    int CheckResPower(IResObject* res, int userId, int recordId, int powerType, COXObject* record) override;
    CString GetPower(int userId, int powerId) override;
    int WriteAddNewDataLog(IResObject* res, int recordId, int userId, COXObject* record) override;
    int WriteUpdateDataLog(IResObject* res, int recordId, int userId, COXObject* record) override;
    int WriteDeleteDataLog(IResObject* res, int recordId, int userId, const wchar_t* recordName) override;
    int EndUpgradeAppDBPower(int app, int succeeded = 1) override;
    // Decides and marks the upgrade; the version is written only by EndUpgradeAppDBPower.
    int BeginUpgradeAppDBPower(int app, const wchar_t* version) override;
    int UpgradeAppDBPowerConfig(int app, const wchar_t* resourceCode, COXRecordSet* rows,
                                CString* error) override;
    CString GetUserLogonIP(int userId) override;
    CString GetUserLogonMacName(int userId) override;
    CString GetResInstName(IResObject* res, int recordId) override;
    // Empties the grant cache and the online-user table.
    void ForgetAppDatabase() override;
    int CheckUserPower(int userId, int powerId, COXObject* values) override;
    // Empties the grant cache.
    void ForgetGrants() override;

    // "LOGONPSWD" as stored: the text upper-cased when it is 32 hexadecimal digits, else its MD5
    // text.
    static CString StoredPasswordForm(const CString& password);
    // The validity-period refusal text, or empty text when the row's period ("STVALIDDATE",
    // "ENDVALIDDATE") holds now.
    static CString CheckPeriod(COXObject& row);

private:
    // An upgrade between its begin and its end.
    struct Upgrade {
        CString version;
        bool hasRow = false;  // a SYSDBVERSION row exists: UPDATE, else INSERT
        bool failed = false;  // a copy failed since the begin
    };

    // Logs the user out; with the data log on the session's row, or the user's latest (0), gets
    // its LOGOUTTIME.
    CString Logout(int userId, int sessionId);
    // Writes the session row's LOGOUTTIME (only an open row of the user's when onlyOpen); empty
    // text, or the error document.
    static CString CloseSessionRow(ISQLServer& sql, int userId, int sessionId, bool onlyOpen);
    // One data-log row of the operation (2 added, 3 changed, 4 deleted).
    int WriteDataLog(IResObject* res, int flag, int opType, int recordId, int userId, const CString& name,
                     COXObject* record);
    // The version row's write at the end of an upgrade; 1 on success.
    int StoreVersion(int app, const Upgrade& upgrade) REQUIRES(m_onlineLock);

    std::atomic<int> m_power{1};
    std::atomic<int> m_dataLog{1};
    // Guards the online-user and upgrade tables.
    CMutex m_onlineLock;
    // User id -> "LOGONIP", "LOGONMACNAME".
    std::map<int, COXObject> m_online GUARDED_BY(m_onlineLock);
    // Application number -> the upgrade in progress.
    std::map<int, Upgrade> m_upgrades GUARDED_BY(m_onlineLock);
    // Guards the grant cache.
    CMutex m_grantLock;
    // (power id << 32 | user id) -> grant row.
    std::map<std::uint64_t, COXObject> m_grants GUARDED_BY(m_grantLock);
};
