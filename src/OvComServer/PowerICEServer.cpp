// The users-and-permissions service's remote actions and the remote sessions.
#include "OvComServer/PowerICEServer.h"

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXPowerKey.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXXMLParam.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OvComClient/services/ISQLClient.h"
#include "OvComServer/IPowerServer.h"
#include "OvComServer/OvComServer.h"
#include "OvComServer/OvServerSupport.h"
#include "OvComServer/RemoteSessionTable.h"

using OvServer::Gate;
using OvServer::RemoteCaller;

namespace {

// Turns remote calls by action name into calls on the process's power server and ties each remote
// logon to a session token. ActInvoke hands the call to the action table, which applies the
// action's gate and runs the matching handler with the parameters and the caller. A logon opens a
// session and takes a desk; a logoff or the idle hook ends the desk and then the service's
// session. These three paths share m_logonLock, so that none sees another half done. Handlers take
// the user from the caller, not from the parameters, and answer an error document when no power
// server is registered.
CString Error(const CString& text) {
    return COXXMLReturnError(0, text).GetDoc();
}

CString NoService() {
    return Error(L"Power server is not registered");
}

// A parameter document holding "PAM_RESULT".
CString IntParamDoc(int value) {
    COXXMLParam document;
    document.SetIntParam(L"PAM_RESULT", value);
    return document.GetXML();
}

}  // namespace

CPowerICEServer::CPowerICEServer() {
    // The hook captures this object, so it must not outlive it; the destructor takes it out again.
    // The session table calls it to end a session on the service's side, and reads the answer as
    // ended or not.
    GetRemoteSessionTable().SetIdleHook([this](int userId, int sessionId, const CString& tokenHash) {
        return EndIdleSession(userId, sessionId, tokenHash);
    });
    m_actions.Add(L"GetPower", 0, &CPowerICEServer::GetPower, Gate::Session);
    m_actions.Add(L"LogoutAppServer", 1, &CPowerICEServer::LogoutAppServer, Gate::Session);
    // The only Open action: a client has no session until this one has answered. The Admin actions
    // are those that register users or change the permission tables.
    m_actions.Add(L"LogonAppServer", 2, &CPowerICEServer::LogonAppServer, Gate::Open);
    m_actions.Add(L"RegisterAppUser", 3, &CPowerICEServer::RegisterAppUser, Gate::Admin);
    m_actions.Add(L"ChangeUserPassword", 4, &CPowerICEServer::ChangeUserPassword, Gate::Session);
    m_actions.Add(L"EndUpgradeAppDBPower", 5, &CPowerICEServer::EndUpgradeAppDBPower, Gate::Admin);
    m_actions.Add(L"BeginUpgradeAppDBPower", 6, &CPowerICEServer::BeginUpgradeAppDBPower, Gate::Admin);
    m_actions.Add(L"UpgradeAppDBPowerConfig", 7, &CPowerICEServer::UpgradeAppDBPowerConfig, Gate::Admin);
    m_actions.Add(L"BeatAppSession", 8, &CPowerICEServer::BeatAppSession, Gate::Beat);
}

CPowerICEServer::~CPowerICEServer() {
    GetRemoteSessionTable().SetIdleHook(nullptr);
}

void CPowerICEServer::GetActionNames(CStringArray& names) {
    names.Append(m_actions.Names());
}

CString CPowerICEServer::ActInvoke(const wchar_t* function, const wchar_t* paramsXml) {
    // Runs before the grants are forgotten, so that grants read while the upload was under way are
    // dropped too.
    CString answer = m_actions.Invoke(*this, L"CPowerICEServer", function, paramsXml);
    // An upload of the permission tables changes the grants sessions hold.
    const CString name = function ? function : L"";
    // The answer is not looked at: a refused or failed upload also drops the grants, which costs
    // only a fresh read. The name is compared in any case.
    if (name.CompareNoCase(L"UpgradeAppDBPowerConfig") == 0)
        if (IPowerServer* service = GetPowerServer())
            service->ForgetGrants();
    return answer;
}

// Looks the name up in the comma-separated list, ignoring case and outer blanks. With "root, Ops"
// the pieces are "root" and " Ops", so "ops " matches the second. A blank name, or a list that is
// not set, gives FALSE, and empty pieces as in "root,,Ops" are skipped.
BOOL CPowerICEServer::IsRemoteAdmin(const CString& logonName) {
    CString name = logonName;
    name.Trim();
    if (name.IsEmpty())
        return FALSE;
    CStringArray names;
    COXStringHelper::Split(GetAppSysParam(CString(L"RMTADMINUSERS"), L""), L",", names);
    for (INT_PTR i = 0; i < names.GetSize(); ++i) {
        CString each = names[i];
        each.Trim();
        if (!each.IsEmpty() && each.CompareNoCase(name) == 0)
            return TRUE;
    }
    return FALSE;
}

CString CPowerICEServer::GetPower(COXXMLParam& params, const RemoteCaller& caller) {
    IPowerServer* service = GetPowerServer();
    if (!service)
        return NoService();
    int powerId = params.GetIntParam(L"PAM_POWERID");
    CString error;
    // An id of 1 or more wins and the code is not read; the code is looked up only for an id below
    // 1.
    if (powerId < 1)
        if (ISQLClient* client = GetSQLClient())
            powerId = OXPowerKey::AppPowerOfCode(*client, params.GetStringParam(L"PAM_POWERCODE"), &error);
    // A code that cannot be looked up (the database away) is no refusal: the client is told why.
    if (powerId < 1 && !error.IsEmpty())
        return Error(error);
    // A code that yields no id without an error answers empty text, as does an id below 1 when
    // there is no SQL client.
    return powerId > 0 ? service->GetPower(caller.userId, powerId) : CString();
}

CString CPowerICEServer::LogoutAppServer(COXXMLParam&, const RemoteCaller& caller) {
    IPowerServer* service = GetPowerServer();
    CRemoteSessionTable& sessions = GetRemoteSessionTable();
    // Taken before the session is closed, so that a logon of the same user cannot open a session
    // between the close and the test for other sessions below.
    ScopedLock<CCriticalSection> lock(m_logonLock);
    int sessionId = 0;
    // Closed meanwhile by a logoff of the same session: nothing left to end.
    if (!sessions.CloseSession(caller.token, &sessionId))
        return OvServer::ResultDoc(1);
    // The row goes first: the service's logout clears the mark only while no fresh desk names the user.
    sessions.EndDesk(HashSessionToken(caller.token), caller.userId);
    // Tested only now, so the remote session and its desk are gone even when the answer is the
    // error.
    if (!service)
        return NoService();
    // The user logged on at another desk too stays logged on there, and on line while that desk is
    // told (its client may be gone).
    const BOOL last = !sessions.HasUserSession(caller.userId);
    const CString answer = service->LogoutAppSession(caller.userId, sessionId, last);
    if (!last)
        sessions.LeaveUnlessAtDesk(caller.userId);
    return answer;
}

// Does for an idle session what LogoutAppServer does for a logoff, but closes nothing in the
// session table itself. True means the service has ended the session or had no logon left to end;
// false means it could not, and without a service nothing is touched.
bool CPowerICEServer::EndIdleSession(int userId, int sessionId, const CString& tokenHash) {
    IPowerServer* service = GetPowerServer();
    if (!service)
        return false;
    ScopedLock<CCriticalSection> lock(m_logonLock);
    CRemoteSessionTable& sessions = GetRemoteSessionTable();
    sessions.EndDesk(tokenHash, userId);
    const BOOL last = !sessions.HasUserSession(userId);
    const CString answer = service->LogoutAppSession(userId, sessionId, last);
    if (!last)
        sessions.LeaveUnlessAtDesk(userId);
    COXXMLReturnError status(answer.GetString());
    if (!answer.IsEmpty() && status.IsSuccessed())
        return true;
    // Logged out already (another of the user's sessions dropped in the same sweep): nothing to end.
    if (CString(status.GetErrorString()) == LoadModuleString(L"ID_POWERSERVER_NOUSERID", L"用户未登录"))
        return true;
    g_AppLogger.LogWarn(L"idle session of user %d not ended: %s", userId, status.GetErrorString());
    return false;
}

CString CPowerICEServer::LogonAppServer(COXXMLParam& params, const RemoteCaller&) {
    IPowerServer* service = GetPowerServer();
    if (!service)
        return NoService();
    COXObject logon;
    COXStringHelper::ParseProperty(params.GetStringParam(L"PAM_LOGONINFO"), &logon, 1);
    // The logon and its session are one step for a logoff at another desk.
    ScopedLock<CCriticalSection> lock(m_logonLock);
    CString answer = service->LogonAppServer(&logon);
    // A refused logon goes back to the client as the service worded it, and no session is opened.
    COXXMLReturnError status(answer.GetString());
    if (answer.IsEmpty() || !status.IsSuccessed())
        return answer;
    COXObject user;
    if (!COXStringHelper::ParseProperty(answer, &user, 1))
        return answer;
    int userId = COXStringHelper::ParseINT(user.GetValue(L"USERID"));
    int sessionId = COXStringHelper::ParseINT(user.GetValue(L"SESSIONID"));
    // Judged by the name the client logged on with, and only after the service accepted the logon;
    // the result is stored with the session.
    BOOL admin = IsRemoteAdmin(logon.GetValue(L"PAM_LOGONNAME"));
    CString token = GetRemoteSessionTable().OpenSession(userId, sessionId, admin);
    if (token.IsEmpty()) {
        // Logged on at another desk: only this logon's session ends.
        service->LogoutAppSession(userId, sessionId, !GetRemoteSessionTable().HasUserSession(userId));
        return Error(OvServer::NoSessionText());
    }
    GetRemoteSessionTable().TakeDesk(token, userId, sessionId);
    // The service's answer is sent on as the user's properties, so the password field is taken out
    // before the token and the admin mark are added.
    user.RemoveKey(L"LOGONPSWD");
    user.SetAt(L"PAM_SESSIONTOKEN", token);
    user.SetAt(L"PAM_SESSIONADMIN", admin ? L"1" : L"0");
    return COXStringHelper::toString(&user);
}

CString CPowerICEServer::BeatAppSession(COXXMLParam&, const RemoteCaller&) {
    // The gate marked the session beaten: the server's beat tells its desk.
    return OvServer::ResultDoc(1);
}

CString CPowerICEServer::RegisterAppUser(COXXMLParam& params, const RemoteCaller&) {
    IPowerServer* service = GetPowerServer();
    if (!service)
        return NoService();
    COXObject user;
    COXStringHelper::ParseProperty(params.GetStringParam(L"PAM_RESINSTPROPS"), &user, 1);
    return service->RegisterAppUser(&user);
}

CString CPowerICEServer::ChangeUserPassword(COXXMLParam& params, const RemoteCaller& caller) {
    IPowerServer* service = GetPowerServer();
    // The user id comes from the session, so a caller can change only the password of the user
    // logged on, whatever the parameters hold.
    return service ? service->ChangeUserPassword(caller.userId, params.GetStringParam(L"PAM_OLDPASSWORD"),
                                                 params.GetStringParam(L"PAM_NEWPASSWORD"))
                   : NoService();
}

CString CPowerICEServer::EndUpgradeAppDBPower(COXXMLParam& params, const RemoteCaller&) {
    IPowerServer* service = GetPowerServer();
    return service ? IntParamDoc(service->EndUpgradeAppDBPower(params.GetIntParam(L"APPREGID")))
                   : NoService();
}

CString CPowerICEServer::BeginUpgradeAppDBPower(COXXMLParam& params, const RemoteCaller&) {
    IPowerServer* service = GetPowerServer();
    return service ? IntParamDoc(service->BeginUpgradeAppDBPower(params.GetIntParam(L"APPREGID"),
                                                                 params.GetStringParam(L"APPPOWVERSION")))
                   : NoService();
}

CString CPowerICEServer::UpgradeAppDBPowerConfig(COXXMLParam& params, const RemoteCaller&) {
    IPowerServer* service = GetPowerServer();
    if (!service)
        return NoService();
    COXRecordSet rows;
    rows.RecordsFormXML(params.GetStringParam(L"POWERTABLE"));
    CString error;
    // The service works on the rows in place, and on success the same record set is sent back,
    // with whatever the service changed in it.
    if (!service->UpgradeAppDBPowerConfig(params.GetIntParam(L"APPREGID"), params.GetStringParam(L"RESCODE"),
                                          &rows, &error))
        return Error(error);
    return rows.RecordsToXML();
}
