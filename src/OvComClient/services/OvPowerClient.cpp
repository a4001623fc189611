// The permission client: logon, logout, users, passwords and permission checks.
#include "OvComClient/services/OvPowerClient.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoAppLib/OXFirstStartPassword.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXPowerKey.h"
#include "OrvoCmnDll/foundation/OXRemoteInvoke.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXXMLParam.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoPlatform/core/Format.h"
#include "OrvoPlatform/core/OleDateTime.h"
#include "OvComClient/services/IIceComClient.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvComClient/services/ISQLClient.h"
#include "OvComClient/services/SysPower.h"
#include "OvComClient/services/SysUser.h"
#include "OvComServer/IPowerServer.h"

namespace {

// Why the thread's last permission check could not read the right; empty when it answered.
thread_local CString tCheckError;

CString NotLogonText() {
    return GetLanguageText(L"ID_POWERCLIENT_NOTLOGON", L"用户未登录", L"APPCOMCLIENT");
}

// Returns 0 so that a caller can set the text and fail in one statement; a null error drops the
// text.
int SetError(CString* error, const CString& text) {
    if (error)
        *error = text;
    return 0;
}

// The answer of an in-process call, judged as a remote one: 1, or 0 with its text.
int Judge(const CString& answer, CString* error) {
    // An empty answer fails without a text and leaves error as it was, so a caller that wants to
    // give a reason must test for it first, as LogonAppServer does.
    if (answer.IsEmpty())
        return 0;
    COXXMLReturnError status(answer.GetString());
    if (!status.IsSuccessed())
        return SetError(error, status.GetErrorString());
    return 1;
}

// "PAM_RESULT" of an answer document as an integer.
int ResultOf(const CString& answer) {
    // Judge only tells that the call went through; PAM_RESULT carries the outcome of the action
    // itself, so logout and password change test both.
    COXXMLParam reply;
    reply.InitFromXML(answer);
    return reply.GetIntParam(L"PAM_RESULT");
}

// The action's answer from the local service (method 0) or the remote one (method 1); FALSE when
// it cannot be asked (no local service, another method).
template <class Local>
BOOL AskServer(COvPowerClient& client, int method, Local local, const wchar_t* action,
               const COXXMLParam& params, CString& answer) {
    // The callable runs only for method 0, the action name and params only for method 1, so
    // callers prepare both. TRUE means the question was put, not that it was answered: the answer
    // may still be empty and has to be judged.
    if (method == 0) {
        IPowerServer* service = GetPowerServer();
        if (!service)
            return FALSE;
        answer = local(*service);
        return TRUE;
    }
    if (method == 1) {
        answer = client.RemoteInvoke(action, params.GetXML());
        return TRUE;
    }
    return FALSE;
}

// The text of a remote logon that got no answer, with the transport's reason when it has one.
CString NoServerAnswer() {
    CString text =
        GetLanguageText(L"ID_POWERCLIENT_NOSERVERANSWER", L"通信服务器没有应答，无法登录", L"APPCOMCLIENT");
    IIceComClient* transport = GetICEClient();
    // Asked for right after the failed call, before another remote call can put its own error in
    // place of this one.
    CString reason = transport ? transport->GetLastErrorText() : CString();
    if (!reason.IsEmpty())
        text += L": " + reason;
    return text;
}

}  // namespace

// Only frees the user and the cached powers. No logout is sent from here, so a caller that wants
// the session closed calls LogoutAppServer first.
COvPowerClient::~COvPowerClient() {
    DropUser();
    ClearCache();
}

int COvPowerClient::GetConnMethod() {
    // -1 means not read yet. The setting is read once and then kept in m_method: 0 asks the
    // service in this process, 1 the remote one.
    if (m_method == -1)
        m_method = GetAppUserParam(CString(L"AppDBConnMthd"), 0);
    return m_method;
}

int COvPowerClient::AppNumber() {
    return GetAppSysParam(CString(L"APPREGID"), 1);
}

CString COvPowerClient::GetMachineName() {
    // The buffer is zeroed and one byte is held back, so the name ends in a null even if
    // gethostname cuts it short without writing one.
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return CString();
    return CString::FromUtf8(name);
}

// Gives the first IPv4 address of an interface that is up and not loopback, in the order the
// system lists them. With no such interface, or when the list cannot be read, the loopback address
// stays.
CString COvPowerClient::GetMachineIP() {
    CString address = L"127.0.0.1";
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return address;
    for (ifaddrs* each = list; each; each = each->ifa_next) {
        // ifa_addr is null for an interface without an address, so it is tested before the family
        // is read.
        if (!each->ifa_addr || each->ifa_addr->sa_family != AF_INET)
            continue;
        if (!(each->ifa_flags & IFF_UP) || (each->ifa_flags & IFF_LOOPBACK))
            continue;
        char text[INET_ADDRSTRLEN] = {};
        auto* ipv4 = reinterpret_cast<sockaddr_in*>(each->ifa_addr);
        if (inet_ntop(AF_INET, &ipv4->sin_addr, text, sizeof text)) {
            address = CString::FromUtf8(text);
            break;
        }
    }
    // The entries and their addresses belong to this list, so it is freed only after the text has
    // been copied out.
    freeifaddrs(list);
    return address;
}

CString COvPowerClient::RemoteInvoke(const wchar_t* action, const wchar_t* params) {
    return OXRemoteInvoke(L"GUID_POWERICESERVER", action, params);
}

// The raw answer is handed back along with the verdict, so the caller can read its fields after a
// 1.
int COvPowerClient::CallRemote(const wchar_t* action, COXXMLParam& params, CString& answer, CString* error) {
    answer = RemoteInvoke(action, params.GetXML());
    return Judge(answer, error);
}

void COvPowerClient::ClearCache() {
    ScopedLock<CCriticalSection> lock(m_cacheLock);
    // An entry may be null: FindPower keeps a refusal that way. Pointers handed out by GetPower
    // must not be used after this.
    for (auto& [id, power] : m_cache)
        if (power)
            power->Release();
    m_cache.clear();
}

void COvPowerClient::ForgetPowers() {
    ClearCache();
    // In process the service's grants of record checks are read again too.
    if (GetConnMethod() == 0)
        if (IPowerServer* service = GetPowerServer())
            service->ForgetGrants();
}

// m_user becomes null even if Release throws. m_logged is left alone, so after a logout CheckPower
// still looks for a right, and finds none without a user.
void COvPowerClient::DropUser() {
    if (!m_user)
        return;
    try {
        m_user->Release();
    } catch (...) {
    }
    m_user = nullptr;
}

// Makes the bag the current user, whichever way the logon went. The password is taken out first
// because the bag is copied on into the run-time parameters, and the caller's own bag loses it
// too. The cache is emptied because its powers were answered for the user before.
void COvPowerClient::TakeUser(COXObject& bag) {
    bag.RemoveKey(L"LOGONPSWD");
    m_leftDatabase = false;
    DropUser();
    ClearCache();
    m_logged = 1;
    m_user = new CSysUser;
    m_user->InitProps(&bag);
    if (IOXWinApp* app = GetAppInterface())
        if (COXObject* params = app->GetAppRunTimeParams())
            params->Append(bag);
}

void COvPowerClient::MarkLocalOnline(int on) {
    ISQLClient* client = GetSQLClient();
    // Needs m_user and m_localPosition set, so a logon calls TakeUser first and a logout calls
    // this before DropUser. A user known only at position 0 has no mark to write.
    const int userId = GetCurUserID();
    if (!client || userId <= 0 || m_localPosition != 1)
        return;
    // The first logon's time is kept, as the service keeps it.
    const bool first = on && m_user && m_user->GetProp(L"ACTIVETIME").IsEmpty();
    // The values must follow the placeholders of the statement chosen below: a first logon of user
    // 42 binds "1", the time and "42"; a later one binds "1" and "42", and a logout "0" and "42".
    CStringArray values;
    values.Add(on ? L"1" : L"0");
    if (first)
        values.Add(COleDateTime::GetCurrentTime().Format(L"%Y-%m-%d %H:%M:%S"));
    values.Add(COXStringHelper::toString(userId));
    CString error;
    if (!client->ExecuteSQL(first ? L"UPDATE SYSUSER SET ONLINEFLAG=?, ACTIVETIME=? WHERE USERID=?"
                                  : L"UPDATE SYSUSER SET ONLINEFLAG=? WHERE USERID=?",
                            values, m_localPosition, &error, nullptr))
        g_AppLogger.LogWarn(L"The online mark of user %d not written: %s", userId, error);
}

ISysUser* COvPowerClient::GetLogonUser() {
    return m_user;
}

// Gives -1 without a user, so IsLogon and the other callers test for an id above 0.
int COvPowerClient::GetLogonUserID() {
    return m_user ? m_user->GetUserID() : -1;
}

int COvPowerClient::IsLogon() {
    return GetLogonUserID() > 0 ? 1 : 0;
}

int COvPowerClient::GetCurUserID() {
    ISysUser* user = GetLogonUser();
    return user ? user->GetUserID() : -1;
}

// Logs on through the service, in this process or remote, and returns 1 only once the user is
// taken. The request is built in both forms: the bag itself for the local call, its text in
// PAM_LOGONINFO for the remote one.
int COvPowerClient::LogonAppServer(const wchar_t* logonName, const wchar_t* password, CString* error) {
    try {
        int method = GetConnMethod();
        // In process the power tables are brought up to date before the logon. A remote client
        // does this after it, further down, and only for an administrator's session.
        if (method == 0) {
            CString upgradeError;
            if (!UpgradeAppDBPower(&upgradeError)) {
                SetError(error, upgradeError);
                g_AppLogger.LogError(L"Check application power version error:%s", upgradeError);
                return 0;
            }
        }
        COXObject logon;
        logon.SetAt(L"PAM_LOGONNAME", logonName ? logonName : L"");
        logon.SetAt(L"PAM_LOGONPSWD", password ? password : L"");
        logon.SetAt(L"PAM_MACHINEIP", GetMachineIP());
        logon.SetAt(L"PAM_MACHINENAME", GetMachineName());
        IOXWinApp* app = GetAppInterface();
        logon.SetAt(L"PAM_CLIENTVER", app ? app->GetAppVersion() : CString());
        COXXMLParam params;
        params.SetStringParam(L"PAM_LOGONINFO", COXStringHelper::toString(&logon));
        CString answer;
        if (!AskServer(
                *this, method, [&](IPowerServer& service) { return service.LogonAppServer(&logon); },
                L"LogonAppServer", params, answer))
            return 0;
        // A server that did not answer is said so, with the transport's reason: the logon
        // dialog showed an empty box.
        if (answer.IsEmpty() && method == 1)
            return SetError(error, NoServerAnswer());
        if (!Judge(answer, error))
            return 0;
        COXObject user;
        if (!COXStringHelper::ParseProperty(answer, &user, 1) || user.GetCount() == 0)
            return 0;
        // Token and administrator flag are read and removed before TakeUser, which would otherwise
        // copy them into the user and the run-time parameters.
        CString token = user.GetValue(L"PAM_SESSIONTOKEN");
        BOOL admin = COXStringHelper::ParseBOOL(user.GetValue(L"PAM_SESSIONADMIN")) ? TRUE : FALSE;
        user.RemoveKey(L"PAM_SESSIONTOKEN");
        user.RemoveKey(L"PAM_SESSIONADMIN");
        if (method == 1)
            SetRemoteSessionToken(token);
        TakeUser(user);
        // Sends the later logout through the service and not down the local path.
        m_localLogon = false;
        if (method == 0)
            m_desk.Enter(GetCurUserID(),
                         m_user ? COXStringHelper::ParseINT(m_user->GetProp(L"SESSIONID")) : 0);
        else if (method == 1)
            m_desk.EnterRemote(GetCurUserID());
        if (method == 1 && admin) {
            CString upgradeError;
            if (!UpgradeAppDBPower(&upgradeError)) {
                SetError(error, upgradeError);
                g_AppLogger.LogError(L"Check application power version error:%s", upgradeError);
                // The user is already taken at this point, so a failed upgrade has to undo the
                // logon. Passing nullptr keeps the upgrade's text in error, which a failed logout
                // could otherwise replace.
                LogoutAppServer(nullptr);
                return 0;
            }
        }
        return 1;
    } catch (...) {
        g_AppLogger.LogError(L"LogonAppServer take place unknown error.");
        return 0;
    }
}

// Takes a user by id straight from SYSUSER without asking the permission service, and only with
// connection method 0. The id is that of the row at position 0, the configuration, not of its copy
// in the application database.
int COvPowerClient::LogonLocalUser(int userId, CString* error) {
    try {
        if (GetConnMethod() != 0)
            return SetError(error, L"a local logon needs AppDBConnMthd 0");
        if (userId <= 0)
            return SetError(error, L"no user to log on");
        ISQLClient* client = GetSQLClient();
        if (!client)
            return SetError(error, L"no SQL client");
        CString upgradeError;
        if (!UpgradeAppDBPower(&upgradeError)) {
            g_AppLogger.LogError(L"Check application power version error:%s", upgradeError);
            return SetError(error, upgradeError);
        }
        CStringArray key;
        key.Add(COXStringHelper::toString(userId));
        COXObject user;
        CString readError;
        // A failed read and a missing row are told apart by readError: when it is empty, the user
        // does not exist.
        if (!client->ReadQueryRecord(L"SELECT * FROM SYSUSER WHERE USERID=?", key, &user, 0, &readError) ||
            user.GetCount() == 0)
            return SetError(error, readError.IsEmpty() ? GetLanguageText(L"ID_POWERCLIENT_NOUSER",
                                                                         L"登录用户不存在", L"APPCOMCLIENT")
                                                       : readError);
        // The uploaded copy is the user the application database knows, as after a logon.
        int peer = COXStringHelper::ParseINT(user.GetValue(L"PEERID"));
        // Position 0 is the configuration, 1 the application database. User 7 with PEERID 42
        // becomes user 42 at position 1 if row 42 can be read there; otherwise the logon goes on
        // as user 7 at position 0.
        int position = 0;
        if (peer > 0) {
            CStringArray peerKey;
            peerKey.Add(COXStringHelper::toString(peer));
            COXObject copy;
            if (client->ReadQueryRecord(L"SELECT * FROM SYSUSER WHERE USERID=?", peerKey, &copy, 1,
                                        nullptr) &&
                copy.GetCount() > 0) {
                user = copy;
                position = 1;
            }
        }
        // Tested on the row finally chosen, so a user disabled in the application database is
        // refused even if the configuration still allows him.
        if (!COXStringHelper::ParseBOOL(user.GetValue(L"ENABLEFLAG")))
            return SetError(
                error, GetLanguageText(L"ID_POWERCLIENT_USERDISABLED", L"登录用户已被禁用", L"APPCOMCLIENT"));
        // No service gave this logon a session, so the user's own id is put in SESSIONID: 42 for
        // user 42.
        user.SetAt(L"SESSIONID", user.GetValue(L"USERID"));
        TakeUser(user);
        m_localLogon = true;
        m_localPosition = position;
        // Only a user of the application database gets a desk. MarkLocalOnline makes the same test
        // itself, so it can be called either way.
        if (position == 1)
            m_desk.Enter(GetCurUserID());
        MarkLocalOnline(1);
        g_AppLogger.LogInfo(L"User %s logged on locally", user.GetValue(L"LOGONNAME"));
        return 1;
    } catch (...) {
        g_AppLogger.LogError(L"LogonLocalUser take place unknown error.");
        return 0;
    }
}

// Points PEERID of each configuration row at its copy in the application database now connected.
// It stops at the first row without a copy; links changed up to then stay, and FollowAppDatabase
// uploads the tables instead.
bool COvPowerClient::RelinkPowerCopies() {
    ISQLClient* client = GetSQLClient();
    if (!client)
        return false;
    const CString app = COXStringHelper::toString(AppNumber());
    const struct {
        const wchar_t* table;
        const wchar_t* key;
    } bases[] = {{L"SYSUSERUNIT", L"UNITID"},
                 {L"SYSUSER", L"USERID"},
                 {L"SYSROLE", L"ROLEID"},
                 {L"SYSUSERGROUP", L"GROUPID"},
                 {L"SYSPOWER", L"POWERID"}};
    for (const auto& base : bases) {
        CUIntArray keys;
        // Table and column names cannot be bound, so they are formatted in from the fixed list
        // above; the ids below are bound.
        if (!client->ReadIntegerFields(FormatText(L"SELECT %s AS K FROM %s", base.key, base.table).c_str(),
                                       L"K", 0, &keys, nullptr))
            return false;
        for (INT_PTR i = 0; i < keys.GetSize(); ++i) {
            CStringArray copyOf;
            copyOf.Add(COXStringHelper::toString(static_cast<int>(keys[i])));
            copyOf.Add(app);
            // PEERID points both ways. For configuration user 7 and application 3, the copy is the
            // row with PEERID 7 and APPID 3; if its id is 42, PEERID of user 7 becomes 42. ORDER
            // BY makes the lowest id win when several rows match.
            const int copy = client->ReadIntegerField(
                FormatText(L"SELECT %s AS COPYID FROM %s WHERE PEERID=? AND APPID=? ORDER BY %s", base.key,
                           base.table, base.key)
                    .c_str(),
                copyOf, L"COPYID", 1, nullptr);
            if (copy <= 0)
                return false;
            CStringArray link;
            link.Add(COXStringHelper::toString(copy));
            link.Add(COXStringHelper::toString(static_cast<int>(keys[i])));
            if (!client->ExecuteSQL(
                    FormatText(L"UPDATE %s SET PEERID=? WHERE %s=?", base.table, base.key).c_str(), link, 0,
                    nullptr, nullptr))
                return false;
        }
    }
    return true;
}

// Takes the logged-on user over into the application database just connected. Returns 1 with
// nothing more done when nobody is logged on or the service is remote; the cached powers are
// dropped even then.
int COvPowerClient::FollowAppDatabase(CString* error) {
    try {
        ClearCache();
        if (!m_logged || !m_user || GetConnMethod() != 0)
            return 1;
        // The configuration's links name the copies in the database left. A database whose
        // version asks for them gets the tables as at a logon; one that holds them already only
        // gets the links to its copies, so what was changed there (a password, a disabled user)
        // stays; a row without a copy there is copied.
        CString uploadError;
        int uploaded = 1;
        if (BeginUpgradeAppDBPower()) {
            uploaded = UploadPowerTables(&uploadError);
            // Closes the upgrade that BeginUpgradeAppDBPower opened, whether or not the upload
            // worked; uploaded carries the result on.
            EndUpgradeAppDBPower();
        } else if (!RelinkPowerCopies()) {
            uploaded = UploadPowerTables(&uploadError);
        }
        // Name and link are copied out now, because TakeUser and DropUser below free m_user while
        // the name is still needed for the log.
        const CString logonName = m_user->GetLogonName();
        const int configId = COXStringHelper::ParseINT(m_user->GetProp(L"PEERID"));
        ISQLClient* client = GetSQLClient();
        COXObject user;
        if (uploaded && client && configId > 0) {
            CStringArray key;
            key.Add(COXStringHelper::toString(configId));
            // The way leads through the configuration: user 42 of the old database has PEERID 7,
            // configuration row 7 was just linked to 15, so row 15 of the new database becomes the
            // user.
            const int copy = client->ReadIntegerField(L"SELECT PEERID FROM SYSUSER WHERE USERID=?", key,
                                                      L"PEERID", 0, nullptr);
            CStringArray copyKey;
            copyKey.Add(COXStringHelper::toString(copy));
            if (copy <= 0 ||
                !client->ReadQueryRecord(L"SELECT * FROM SYSUSER WHERE USERID=?", copyKey, &user, 1, nullptr))
                user.ClearAll();
        }
        // One test covers a failed upload, a missing link, an unreadable row and a disabled user.
        if (user.GetCount() == 0 || !COXStringHelper::ParseBOOL(user.GetValue(L"ENABLEFLAG"))) {
            // Nobody the new database knows: every right is refused until a new logon.
            m_desk.Leave(true);
            DropUser();
            ClearCache();
            m_localLogon = false;
            g_AppLogger.LogError(L"User %s was not taken into the database connected:%s", logonName,
                                 uploadError);
            // A failed upload gives its own reason; otherwise the user was missing or disabled in
            // the new database.
            return SetError(error, uploaded ? GetLanguageText(L"ID_POWERCLIENT_USERNOTINDB",
                                                              L"当前用户不在新连接的数据库中，请重新登录",
                                                              L"APPCOMCLIENT")
                                            : uploadError);
        }
        user.SetAt(L"SESSIONID", user.GetValue(L"USERID"));
        TakeUser(user);
        // Set even if the first logon went through the service: that session was closed in the
        // database left, so from here on the logout takes the local path.
        m_localLogon = true;
        m_localPosition = 1;
        m_desk.Enter(GetCurUserID());
        MarkLocalOnline(1);
        g_AppLogger.LogInfo(L"User %s taken into the database connected", logonName);
        return 1;
    } catch (...) {
        g_AppLogger.LogError(L"FollowAppDatabase take place unknown error.");
        return 0;
    }
}

// A desk that is held clears the mark itself and spares a user still at another desk; without one
// the mark is cleared directly.
void COvPowerClient::LeaveLocalDesk() {
    if (m_desk.Held())
        m_desk.Leave(true);
    else
        MarkLocalOnline(0);
}

// Has to run while the old database is still connected, because its writes go there. m_user is
// kept, since FollowAppDatabase needs its PEERID to find the user in the next database.
void COvPowerClient::LeaveAppDatabase() {
    try {
        if (!m_logged || !m_user || GetConnMethod() != 0 || m_leftDatabase)
            return;
        // Set before the work, so a second call does nothing even if this one fails part way.
        // TakeUser sets it back once a database has taken the user.
        m_leftDatabase = true;
        if (m_localLogon) {
            LeaveLocalDesk();
            return;
        }
        // A logon through the service: logged out of the database left (its session row closed,
        // its mark cleared unless at another desk); FollowAppDatabase takes the user on.
        m_desk.Leave(false);
        if (IPowerServer* service = GetPowerServer()) {
            CString error;
            if (!Judge(service->LogoutAppServer(GetCurUserID()), &error))
                g_AppLogger.LogWarn(L"User %d was not logged out of the database left: %s", GetCurUserID(),
                                    error);
        }
    } catch (...) {
        g_AppLogger.LogError(L"LeaveAppDatabase take place unknown error.");
    }
}

// Ends the session by one of three ways: locally, with nothing left to tell the service, or
// through the service. Returning 1 also covers nobody being logged on, so it can be called twice.
int COvPowerClient::LogoutAppServer(CString* error) {
    try {
        // Nobody to log out: never logged on, or logged out already (the exit after a log-off).
        if (!m_logged || !m_user)
            return 1;
        if (m_localLogon) {
            // The server never saw a local logon; one that left its database has nothing to end.
            if (!m_leftDatabase)
                LeaveLocalDesk();
            DropUser();
            ClearCache();
            m_localLogon = false;
            return 1;
        }
        int method = GetConnMethod();
        if (method == 0 && m_leftDatabase) {
            // Logged out of the database left already, and taken into none since.
            DropUser();
            ClearCache();
            return 1;
        }
        // The desk goes first: the service clears the mark unless the user is at another desk.
        m_desk.Leave(false);
        COXXMLParam params;
        params.SetIntParam(L"PAM_USERID", GetCurUserID());
        CString answer;
        if (!AskServer(
                *this, method, [&](IPowerServer& service) { return service.LogoutAppServer(GetCurUserID()); },
                L"LogoutAppServer", params, answer))
            return 0;
        // On a refusal or no answer m_user stays and 0 is returned, so the logout can be tried
        // again, although the desk has been left by then.
        if (!Judge(answer, error) || !ResultOf(answer))
            return 0;
        DropUser();
        ClearCache();
        // The token is emptied only after the remote logout has succeeded; a retry after a failure
        // still has it.
        if (method == 1)
            SetRemoteSessionToken(L"");
        return 1;
    } catch (...) {
        g_AppLogger.LogError(L"LogoutAppServer take place unknown error.");
        return 0;
    }
}

// Needs a logged-on user, and uses the object both ways: its properties go to the service, and the
// answer is read back into it.
int COvPowerClient::RegisterAppUser(COXObject* user, CString* error) {
    try {
        if (!m_logged || !m_user)
            return SetError(error, NotLogonText());
        if (!user)
            return 0;
        // The same rule as a first or changed password; the empty one is the server's refusal.
        const CString password = user->GetValue(L"LOGONPSWD");
        // An empty password passes this test on purpose and goes on to the service, which gives
        // the refusal.
        if (!password.IsEmpty() && password.GetLength() < COXFirstStartPassword::kMinLength)
            return SetError(error, GetLanguageText(L"ID_POWERCLIENT_SHORTPASSWORD", L"密码至少需要 8 个字符",
                                                   L"APPCOMCLIENT"));
        int method = GetConnMethod();
        COXXMLParam params;
        params.SetStringParam(L"PAM_RESINSTPROPS", COXStringHelper::toString(user));
        CString answer;
        if (!AskServer(
                *this, method, [&](IPowerServer& service) { return service.RegisterAppUser(user); },
                L"RegisterAppUser", params, answer))
            return 0;
        if (!Judge(answer, error))
            return 0;
        user->FromXML(answer);
        // The password is not left in the caller's object once the user is registered.
        user->RemoveKey(L"LOGONPSWD");
        return 1;
    } catch (...) {
        g_AppLogger.LogError(L"RegisterAppUser take place unknown error.");
        return 0;
    }
}

int COvPowerClient::ChangeUserPassword(const wchar_t* oldPassword, const wchar_t* newPassword,
                                       CString* error) {
    try {
        if (!m_logged || !m_user)
            return SetError(error, NotLogonText());
        int method = GetConnMethod();
        // Null counts as empty, so both the local and the remote call get a valid text.
        const wchar_t* oldText = oldPassword ? oldPassword : L"";
        const wchar_t* newText = newPassword ? newPassword : L"";
        // A new password is never weaker than a first one; the empty one is the server's refusal.
        if (*newText && CString(newText).GetLength() < COXFirstStartPassword::kMinLength)
            return SetError(error, GetLanguageText(L"ID_POWERCLIENT_SHORTNEWPASSWORD",
                                                   L"新密码至少需要 8 个字符", L"APPCOMCLIENT"));
        COXXMLParam params;
        // The id is always that of the logged-on user; the caller cannot name another one.
        params.SetIntParam(L"PAM_USERID", GetCurUserID());
        params.SetStringParam(L"PAM_OLDPASSWORD", oldText);
        params.SetStringParam(L"PAM_NEWPASSWORD", newText);
        CString answer;
        if (!AskServer(
                *this, method,
                [&](IPowerServer& service) {
                    return service.ChangeUserPassword(GetCurUserID(), oldText, newText);
                },
                L"ChangeUserPassword", params, answer))
            return 0;
        return Judge(answer, error) && ResultOf(answer) ? 1 : 0;
    } catch (...) {
        g_AppLogger.LogError(L"ChangeUserPassword take place unknown error.");
        return 0;
    }
}

ISysPower* COvPowerClient::GetPower(int powerId) {
    ScopedLock<CCriticalSection> lock(m_cacheLock);
    // The pointer comes without a reference of its own and holds only until the cache is next
    // cleared. CheckPower therefore does not use this method but reads the fields under the lock.
    return FindPower(powerId);
}

// The caller must hold m_cacheLock, as GetPower and CheckPower do. Null means either refused or
// not known; only the second sets tCheckError, and only the first is kept in the cache.
ISysPower* COvPowerClient::FindPower(int powerId) {
    try {
        if (powerId < 1)
            return nullptr;
        auto found = m_cache.find(powerId);
        // The entry found may be null: a refusal answered before, returned without asking again.
        if (found != m_cache.end())
            return found->second;
        ISQLClient* client = GetSQLClient();
        if (!client)
            return nullptr;
        CString sql;
        sql.Format(L"SELECT * FROM SYSPOWER WHERE POWERID=%d", powerId);
        COXObject local;
        CString readError;
        if (!client->ReadQueryRecord(sql, &local, 0, &readError)) {
            // The text marks the right as unknown, and returning before the cache is written lets
            // the next check read again.
            tCheckError = readError.IsEmpty() ? CString(L"SYSPOWER cannot be read") : readError;
            return nullptr;
        }
        CString code = local.GetValue(L"POWERCODE");
        code.Trim();
        const int method = GetConnMethod();
        // In process the power is found in the application database; a remote client whose tables
        // were never uploaded (only server administrators upload) names the power by its code, and
        // the server finds it by the same rule.
        const int peer = method == 0 ? OXPowerKey::AppPowerOfRow(*client, local)
                                     : COXStringHelper::ParseINT(local.GetValue(L"PEERID"));
        // A power without a peer goes on only remotely and with a code. With PEERID 0 and a code,
        // method 1 asks by that code, while method 0 stops here.
        if (peer < 1 && (method != 1 || code.IsEmpty()))
            return nullptr;
        CSysPower* power = nullptr;
        int userId = GetCurUserID();
        if (userId > 0) {
            CString answer;
            // Only the service's own answer is kept: a server away or a failed read is asked again.
            bool answered = false;
            if (method == 0) {
                if (IPowerServer* service = GetPowerServer()) {
                    answer = service->GetPower(userId, peer);
                    // In process the call itself counts as answered, even if the text is empty;
                    // for a remote call the transport tells.
                    answered = true;
                }
            } else if (method == 1) {
                COXXMLParam params;
                params.SetIntParam(L"PAM_USERID", userId);
                params.SetIntParam(L"PAM_POWERID", peer);
                if (peer < 1)
                    params.SetStringParam(L"PAM_POWERCODE", code);
                answer = OXRemoteInvoke(L"GUID_POWERICESERVER", L"GetPower", params.GetXML(), &answered);
            }
            CString refused;
            // An empty answer from a service that did reply is a refusal and goes on to be kept.
            // Only no reply, or an answer that reports an error, leaves through here.
            if (!answered || (!answer.IsEmpty() && !Judge(answer, &refused))) {
                // No answer, or a failed read there: the right is unknown, not refused.
                tCheckError = !answered           ? CString(L"the permission service did not answer")
                              : refused.IsEmpty() ? CString(L"the right cannot be read")
                                                  : refused;
                return nullptr;
            }
            COXObject bag;
            if (COXStringHelper::ParseProperty(answer, &bag, 1) && bag.GetCount() > 0) {
                power = new CSysPower;
                power->InitProps(&bag);
            }
        }
        // Stores the power, or null for a refusal, so the service is asked once for each id until
        // ClearCache. A null stored while nobody was logged on goes away when TakeUser clears the
        // cache.
        m_cache[powerId] = power;
        return power;
    } catch (...) {
        g_AppLogger.LogError(L"GetPower take place unknown error.");
        return nullptr;
    }
}

CString COvPowerClient::GetCheckError() {
    return tCheckError;
}

int COvPowerClient::CheckPower(int powerId, COXObject* values) {
    // Emptied first, so that after a 0 an empty GetCheckError means refused and a text means the
    // right could not be read. It belongs to the thread, so it must be read there before the next
    // check.
    tCheckError.Empty();
    try {
        if (!m_logged)
            return 1;
        int available = 0;
        CString expression;
        int type = 0;
        {
            // Read under the cache's lock: ForgetPowers on another thread frees the grants.
            ScopedLock<CCriticalSection> lock(m_cacheLock);
            ISysPower* power = FindPower(powerId);
            if (!power)
                return 0;
            // The three fields are copied so that the expression can be worked out below without
            // the lock and without touching the power again.
            available = power->GetAvailable();
            expression = power->GetEnableExpress();
            type = power->GetExpressType();
        }
        if (available == 1)
            return 1;
        // 1 grants outright, 2 leaves the decision to the expression, and every other value
        // refuses.
        if (available != 2)
            return 0;
        // Type 0 is a condition worked out in memory from the record's values, type 1 a query on
        // the application database. An empty condition grants, and another type refuses.
        if (type == 0) {
            if (expression.IsEmpty())
                return 1;
            return COXStringHelper::CalcBOOLExpress(expression, values) == 1 ? 1 : 0;
        }
        if (type != 1)
            return 0;
        // This filled-in copy only serves to see whether anything is left to run; if not, the
        // right is granted. The query below starts again from the untouched expression.
        CString replaced = expression;
        COXStringHelper::ReplaceParam(replaced, values, CString());
        replaced.Trim();
        if (replaced.IsEmpty())
            return 1;
        ISQLClient* client = GetSQLClient();
        if (!client)
            return 0;
        // Record values are bound, never pasted into the statement.
        CString sql = expression;
        CStringArray bound;
        COXObject row;
        CString readError;
        // ReplaceSQLParam rewrites sql and fills bound. When it reports nothing replaced, the
        // statement runs without parameters.
        int ok = COXStringHelper::ReplaceSQLParam(sql, bound, values, CString())
                     ? client->ReadQueryRecord(sql, bound, &row, 1, &readError)
                     : client->ReadQueryRecord(sql, &row, 1, &readError);
        if (!ok) {
            // A query that fails refuses the right but leaves a text, so the caller can tell it
            // from a condition that was not met.
            tCheckError = readError.IsEmpty() ? CString(L"the right's expression cannot be read") : readError;
            return 0;
        }
        return COXStringHelper::ParseBOOL(row.GetValue(L"PAM_POWERENABLE")) ? 1 : 0;
    } catch (...) {
        g_AppLogger.LogError(L"CheckPower take place unknown error.");
        return 0;
    }
}
