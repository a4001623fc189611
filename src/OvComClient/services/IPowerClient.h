// IPowerClient: the permission and logon client, registered under "GUID_SYSPOWERCLIENT" and found
// by GetPowerClient. The operations are in the interface's fixed order. Every operation has a
// neutral body (refusal, -1, null, empty text), so a test double overrides only what it needs.
// The providing class derives from CObject and this interface, and registers its CObject face.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/String.h"

class COXObject;
class COXRecordSet;
class ISysPower;
class ISysUser;

class IPowerClient {
public:
    virtual ~IPowerClient();

    // 1 when the logged-on user holds the power, 0 when refused. Neutral: 0.
    virtual int CheckPower(int powerId, COXObject* values) {
        (void)powerId;
        (void)values;
        return 0;
    }
    // Why the last CheckPower of this thread could not read the right (its read or the server's
    // answer failed, e.g. the application database away); empty when the check answered, granted
    // or refused. Neutral: empty.
    virtual CString GetCheckError() { return CString(); }
    // The logged-on user, owned by the client; null without one.
    virtual ISysUser* GetLogonUser() { return nullptr; }
    // The logged-on user's id; -1 without a logon. Neutral: -1.
    virtual int GetLogonUserID() { return -1; }
    // TRUE when a user is logged on.
    virtual int IsLogon() { return 0; }
    // The operations below answer 1 on success, 0 with the reason in *error (may be null).
    virtual int LogoutAppServer(CString* error) {
        (void)error;
        return 0;
    }
    virtual int LogonAppServer(const wchar_t* logonName, const wchar_t* password, CString* error) {
        (void)logonName, (void)password, (void)error;
        return 0;
    }
    // On success the bag is refilled with the stored user row.
    virtual int RegisterAppUser(COXObject* user, CString* error) {
        (void)user, (void)error;
        return 0;
    }
    virtual int ChangeUserPassword(const wchar_t* oldPassword, const wchar_t* newPassword, CString* error) {
        (void)oldPassword, (void)newPassword, (void)error;
        return 0;
    }
    // The logged-on user's id read through GetLogonUser; -1 without one.
    virtual int GetCurUserID() { return -1; }
    // The transport's answer to the action under "GUID_POWERICESERVER"; empty without one.
    virtual CString RemoteInvoke(const wchar_t* action, const wchar_t* params) {
        (void)action, (void)params;
        return CString();
    }
    // The logged-on user's grant of the configuration database's power, owned by the client's
    // cache; null when there is none.
    virtual ISysPower* GetPower(int powerId) {
        (void)powerId;
        return nullptr;
    }
    // Forgets the grants read so far, so that each is read again when next asked: a right another
    // program changed in the database applies from the next action the user starts.
    virtual void ForgetPowers() {}
    // The permission-table upload: the whole of it (1 when there is nothing to copy), its bracket,
    // the copy of every table and the copy of one table (peerMap: resource code "_" key -> copy).
    virtual int UpgradeAppDBPower(CString* error) {
        (void)error;
        return 0;
    }
    virtual int BeginUpgradeAppDBPower() { return 0; }
    virtual int EndUpgradeAppDBPower() { return 0; }
    virtual int UploadPowerTables(CString* error) {
        (void)error;
        return 0;
    }
    virtual int UpgradeAppDBPowerConfig(const wchar_t* resourceCode, const wchar_t* table, COXRecordSet* rows,
                                        COXObject* peerMap, CString* error) {
        (void)resourceCode, (void)table, (void)rows, (void)peerMap, (void)error;
        return 0;
    }
    // Logs on the configuration database's user without a password: the embedded default's one
    // local user. 1, or 0 with the reason in *error (may be null). Neutral: 0.
    virtual int LogonLocalUser(int userId, CString* error) {
        (void)userId, (void)error;
        return 0;
    }
    // After the application database was connected anew (maybe another one): the grants fetched
    // before are dropped, the permission tables copied into it and the logged-on user taken again
    // as its copy there. 1, or 0 with the reason in *error when the user cannot be taken again
    // (every right is refused then until a new logon). Neutral: 1.
    virtual int FollowAppDatabase(CString* error) {
        (void)error;
        return 1;
    }
    // Before the application database is let go for another (a switch): the logged-on user leaves
    // it as at a logout (off line there unless at another desk), and stays logged on in the program
    // until FollowAppDatabase takes the user into the database connected next. Neutral: nothing.
    virtual void LeaveAppDatabase() {}
};
