// IPowerServer: the users, logon and permission service, registered under "GUID_SYSPOWERSERVER" and found
// by GetPowerServer. The operations are in the interface's fixed order, which callers in other modules
// rely on.
//
// Every operation has a neutral body here (0, empty text), so that a test double overrides only what
// it needs; COvPowerServer implements them. The operations that answer a document answer a result
// document on success, an error document (code 0 and a message) on a refusal, and the empty text when
// something unexpected happened.
// The providing class derives from CObject and this interface, and registers its CObject face.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/String.h"

class COXObject;
class COXRecordSet;
class IResObject;

class IPowerServer {
public:
    virtual ~IPowerServer();

    // Switches the permission checks on (nonzero) or off; 1.
    virtual int EnablePower(int on) {
        (void)on;
        return 0;
    }
    // Switches the data log and the logon sessions on (nonzero) or off; 1.
    virtual int EnableDataLog(int on) {
        (void)on;
        return 0;
    }
    // Ends the user's logon; a result document with "PAM_RESULT" 1.
    virtual CString LogoutAppServer(int userId) {
        (void)userId;
        return CString();
    }
    // Logs a user on from "PAM_LOGONNAME", "PAM_LOGONPSWD" (as typed), "PAM_MACHINEIP",
    // "PAM_MACHINENAME" and "PAM_CLIENTVER": the user's row with "SESSIONID", without "LOGONPSWD".
    virtual CString LogonAppServer(COXObject* logonInfo) {
        (void)logonInfo;
        return CString();
    }
    // Passwords as typed; a result document with "PAM_RESULT" 1.
    virtual CString ChangeUserPassword(int userId, const wchar_t* oldPassword, const wchar_t* newPassword) {
        (void)userId, (void)oldPassword, (void)newPassword;
        return CString();
    }
    // Adds a SYSUSER row from the bag; the row as stored, without "LOGONPSWD".
    virtual CString RegisterAppUser(COXObject* user) {
        (void)user;
        return CString();
    }
    // 1 when the user may do the operation (powerType 1 browse, 2 add, 3 modify, 4 delete) on the
    // record, 0 when not.
    virtual int CheckResPower(IResObject* res, int userId, int recordId, int powerType, COXObject* record) {
        (void)res, (void)userId, (void)recordId, (void)powerType, (void)record;
        return 0;
    }
    // The grant row of the power for the user, the empty text without one, or an error document.
    virtual CString GetPower(int userId, int powerId) {
        (void)userId, (void)powerId;
        return CString();
    }
    // The data log of an added, changed or deleted record; 1 when written or not asked for.
    virtual int WriteAddNewDataLog(IResObject* res, int recordId, int userId, COXObject* record) {
        (void)res, (void)recordId, (void)userId, (void)record;
        return 0;
    }
    virtual int WriteUpdateDataLog(IResObject* res, int recordId, int userId, COXObject* record) {
        (void)res, (void)recordId, (void)userId, (void)record;
        return 0;
    }
    virtual int WriteDeleteDataLog(IResObject* res, int recordId, int userId, const wchar_t* recordName) {
        (void)res, (void)recordId, (void)userId, (void)recordName;
        return 0;
    }
    // Ends the application's permission upgrade; the version given at the begin is stored when
    // succeeded is nonzero and no copy of the upgrade failed. 1, or 0 when that write fails.
    virtual int EndUpgradeAppDBPower(int app, int succeeded = 1) {
        (void)app, (void)succeeded;
        return 0;
    }
    // 1 when the caller is to copy its permission tables (the version is newer than the stored
    // one and no upgrade of the application runs), else 0.
    virtual int BeginUpgradeAppDBPower(int app, const wchar_t* version) {
        (void)app, (void)version;
        return 0;
    }
    // Copies rows of the resource's table; each row's "PEERID" receives the key of its copy.
    virtual int UpgradeAppDBPowerConfig(int app, const wchar_t* resourceCode, COXRecordSet* rows,
                                        CString* error) {
        (void)app, (void)resourceCode, (void)rows, (void)error;
        return 0;
    }
    // The address and machine name the user logged on from; empty when not logged on here.
    virtual CString GetUserLogonIP(int userId) {
        (void)userId;
        return CString();
    }
    virtual CString GetUserLogonMacName(int userId) {
        (void)userId;
        return CString();
    }
    // The name-field value of the record; empty text when it cannot be read.
    virtual CString GetResInstName(IResObject* res, int recordId) {
        (void)res, (void)recordId;
        return CString();
    }
    // The application database was connected anew (maybe another one): the grants read from the
    // one before and its online users are forgotten.
    virtual void ForgetAppDatabase() {}
    // 1 when the user holds the power of the application database (the grant's expression over
    // values), 0 when not; a power id below 1 is no power: 1. Unlike CheckResPower it checks with
    // the permission checks switched off too, as the client checks an act's power.
    virtual int CheckUserPower(int userId, int powerId, COXObject* values) {
        (void)userId, (void)powerId, (void)values;
        return 0;
    }
    // The permission tables were written: every cached grant is read again at its next check.
    virtual void ForgetGrants() {}
    // Ends one logon session of a user logged on at several desks: with the data log on, the
    // session's row gets its "LOGOUTTIME"; when last is nonzero the user is logged out as by
    // LogoutAppServer. A result document with "PAM_RESULT" 1.
    virtual CString LogoutAppSession(int userId, int sessionId, int last) {
        (void)userId, (void)sessionId, (void)last;
        return CString();
    }
};
