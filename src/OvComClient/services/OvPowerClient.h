// COvPowerClient: the permission client: logs the user on and off, registers users, changes
// passwords, answers permission checks and copies the configuration's permission tables into the
// application database. The user parameter "AppDBConnMthd" (read once) picks the road: 0 the
// permission service in process, 1 the remote dispatcher "GUID_POWERICESERVER" through
// OXRemoteInvoke, any other value neither.
//
// A remote logon keeps the session token of the answer (SetRemoteSessionToken) and, when the
// session is an admin one, then uploads the permission tables; an in-process logon uploads first.
// The grant cache (configuration power id -> grant) is emptied at every logon and logout, and by
// ForgetPowers, which the application calls as each action the user starts begins; a
// logout releases the user, so checks refuse until the next logon. A local logon (LogonLocalUser)
// takes the user's row without a password on the embedded default and marks it on line, as the
// service marks a logon. In process the logged-on user holds a desk (COXUserDesk) in the application
// database, so the mark stays while any desk of the user works and a killed program's goes. A new
// password under 8 characters is refused before any server is asked. The user bag never keeps "LOGONPSWD" or
// the token. The cache is guarded by a lock; the user and the flags are not.
#pragma once

#include <map>

#include "OrvoCmnDll/foundation/OXUserDesk.h"
#include "OrvoPlatform/core/Object.h"
#include "OrvoPlatform/core/Sync.h"
#include "OrvoPlatform/core/ThreadSafety.h"
#include "OvComClient/services/IPowerClient.h"

class CSysUser;
class COXXMLParam;

class COvPowerClient : public CObject, public IPowerClient {
public:
    COvPowerClient() = default;
    ~COvPowerClient() override;
    COvPowerClient(const COvPowerClient&) = delete;
    COvPowerClient& operator=(const COvPowerClient&) = delete;

    int CheckPower(int powerId, COXObject* values) override;
    CString GetCheckError() override;
    ISysUser* GetLogonUser() override;
    int GetLogonUserID() override;
    int IsLogon() override;
    int LogoutAppServer(CString* error) override;
    int LogonAppServer(const wchar_t* logonName, const wchar_t* password, CString* error) override;
    int RegisterAppUser(COXObject* user, CString* error) override;
    int ChangeUserPassword(const wchar_t* oldPassword, const wchar_t* newPassword, CString* error) override;
    int GetCurUserID() override;
    CString RemoteInvoke(const wchar_t* action, const wchar_t* params) override;
    ISysPower* GetPower(int powerId) override;
    // Empties the grant cache (and in process the service's grants): each right is read again
    // when next asked.
    void ForgetPowers() override;
    int UpgradeAppDBPower(CString* error) override;
    int BeginUpgradeAppDBPower() override;
    int EndUpgradeAppDBPower() override;
    int UploadPowerTables(CString* error) override;
    // A configuration row with no copy yet: a configuration database made anew beside an
    // application database that holds its version.
    bool HasUncopiedPowerRows();
    int UpgradeAppDBPowerConfig(const wchar_t* resourceCode, const wchar_t* table, COXRecordSet* rows,
                                COXObject* peerMap, CString* error) override;
    // Only with "AppDBConnMthd" 0: uploads the permission tables as a logon does, then takes the
    // user's row (its copy in the application database when uploaded, else the configuration's);
    // a disabled or missing user is refused. Its logout asks no server.
    int LogonLocalUser(int userId, CString* error) override;
    // Only with "AppDBConnMthd" 0 does more than drop the grants: the tables are copied whatever
    // version the database records, and a user of the configuration is taken as its copy (as a
    // local logon is); a user registered only in the database left is not taken.
    int FollowAppDatabase(CString* error) override;
    // Links every row of the configuration's base tables to its copy in the application database
    // (found by "PEERID" and "APPID" there) without writing that database; false when a row has
    // no copy there or a statement failed.
    bool RelinkPowerCopies();
    // Only with "AppDBConnMthd" 0: ends the desk in the database connected; a logon through the
    // service is logged out there (its session row closed), a local one marked off line unless the
    // user is at another desk.
    void LeaveAppDatabase() override;
    // Another key for this client's desk (tests: two desks in one process).
    void SetDeskCode(const CString& code) { m_desk.SetCode(code); }

    // The connection method, read from "AppDBConnMthd" the first time after ResetConnMethod
    // (called when the module is initialised for an application).
    int GetConnMethod();
    void ResetConnMethod() { m_method = -1; }
    // This machine's name and its first IPv4 address of an interface that is up and not the
    // loopback ("127.0.0.1" without one).
    static CString GetMachineName();
    static CString GetMachineIP();

private:
    // The remote answer of the action, judged: 1 with the answer, or 0 (its text in *error).
    int CallRemote(const wchar_t* action, COXXMLParam& params, CString& answer, CString* error);
    // The user bag of a logon answer becomes the logged-on user.
    void TakeUser(COXObject& bag);
    void DropUser();
    // The local user's copy in the application database on line (1) or not (0), as the service
    // writes a logon's: the user grid shows who works. The configuration's row is never marked (it
    // is what the copies are made from). A failed write is logged, the logon or logout goes on.
    void MarkLocalOnline(int on);
    // A local logon leaves the database connected: its desk ended with the mark, or without a desk
    // (a database not upgraded) the mark cleared as before.
    void LeaveLocalDesk();
    void ClearCache();
    // GetPower with the cache's lock held.
    ISysPower* FindPower(int powerId) REQUIRES(m_cacheLock);
    int AppNumber();

    CSysUser* m_user = nullptr;
    int m_logged = 0;
    bool m_localLogon = false;
    // The database position of the local user's row: 1 its copy in the application database.
    int m_localPosition = 0;
    // Set by LeaveAppDatabase until the user is taken again (FollowAppDatabase, a logon).
    bool m_leftDatabase = false;
    int m_method = -1;
    // With "AppDBConnMthd" 0, the user's desk in the application database while logged on.
    COXUserDesk m_desk;
    CCriticalSection m_cacheLock;
    std::map<int, ISysPower*> m_cache GUARDED_BY(m_cacheLock);
};
