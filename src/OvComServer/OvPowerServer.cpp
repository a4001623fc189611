// COvPowerServer: logon, logout, passwords, registration and the permission decision.
#include "OvComServer/OvPowerServer.h"

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXDataEncrypt.h"
#include "OrvoCmnDll/foundation/OXGuards.h"
#include "OrvoCmnDll/foundation/OXProgramBeat.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/foundation/OXUserDesk.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoPlatform/core/OleDateTime.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/services/ISQLClient.h"
#include "OvComServer/ISQLServer.h"
#include "OvComServer/OvComServer.h"
#include "OvComServer/OvServerSupport.h"

using DataEncrypt::COXDataEncrypt;
using OvServer::ErrorDoc;
using OvServer::ResultDoc;

namespace {

CString Refusal(const wchar_t* id, const wchar_t* defaultText) {
    return ErrorDoc(LoadModuleString(id, defaultText));
}

CString NoUserId() {
    return Refusal(L"ID_POWERSERVER_NOUSERID", L"用户未登录");
}

CString NoSessionTable() {
    return Refusal(L"ID_POWERSERVER_NOSESSIONTABLE", L"未定义用户登录会话");
}

CString NoService() {
    return ErrorDoc(L"SQL service is not available");
}

// The year comes first and the parts are zero-padded, so these texts sort in time order, for
// example 2024-03-05 09:07:02 before 2024-11-01 08:00:00.
CString Now() {
    return COleDateTime::GetCurrentTime().Format(L"%Y-%m-%d %H:%M:%S");
}

bool Flag(const COXObject& row, const wchar_t* key) {
    return COXStringHelper::ParseINT(row.GetValue(key)) != 0;
}

// The template of the code at position 0; null without one.
IResObject* TemplateByCode(const wchar_t* code) {
    IComClientObject* metadata = GetClientObject();
    return metadata ? metadata->GetResObjectByCode(code, 0, nullptr) : nullptr;
}

// True for exactly 32 hexadecimal digits in either letter case. StoredPasswordForm uses it to tell
// a finished digest from a plain password.
bool IsMd5Text(const CString& text) {
    if (text.GetLength() != 32)
        return false;
    for (int i = 0; i < text.GetLength(); ++i) {
        wchar_t c = text[i];
        bool hex = (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
        if (!hex)
            return false;
    }
    return true;
}

// The power fills the high 32 bits and the user the low 32: user 7 with power 2 gives
// 0x0000000200000007. Each id is cast to 32 unsigned bits first, so a negative one cannot spread
// its sign into the other half.
std::uint64_t GrantKey(int userId, int powerId) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(powerId)) << 32) |
           static_cast<std::uint32_t>(userId);
}

}  // namespace

COvPowerServer::COvPowerServer() = default;

COvPowerServer::~COvPowerServer() {
    {
        // The two locks are taken one after the other and never together, so no order between them
        // has to be kept. The inner block exists to release the first.
        _OX_MUTX_GUARD guard(m_onlineLock);
        m_online.clear();
        m_upgrades.clear();
    }
    _OX_MUTX_GUARD guard(m_grantLock);
    m_grants.clear();
}

// Both maps are keyed by ids of the application database. After a switch to another database the
// same numbers may mean other users and powers, so entries kept from before would give wrong
// answers.
void COvPowerServer::ForgetAppDatabase() {
    {
        _OX_MUTX_GUARD guard(m_onlineLock);
        m_online.clear();
    }
    _OX_MUTX_GUARD guard(m_grantLock);
    m_grants.clear();
}

int COvPowerServer::EnablePower(int on) {
    // While this is 0, CheckResPower allows every operation on an existing template.
    // CheckUserPower does not look at it, so a direct call there still reads the grants.
    m_power = on;
    return 1;
}

int COvPowerServer::EnableDataLog(int on) {
    // Decides whether a logon writes a SYSSESSION row and a logout closes one. It can change while
    // users are logged on, which is why the logout methods cope with session ids that have no row
    // behind them.
    m_dataLog = on;
    return 1;
}

// Registration may bring a plain password or a digest already made. A digest is kept and only put
// in upper case, the form the logon compares in; anything else is hashed. Hashing a digest again
// would store a value no logon could match.
CString COvPowerServer::StoredPasswordForm(const CString& password) {
    if (IsMd5Text(password)) {
        CString upper = password;
        return upper.MakeUpper();
    }
    return COXDataEncrypt::EncryptStringByMd5(password);
}

CString COvPowerServer::CheckPeriod(COXObject& row) {
    // The time is read once, so both ends are compared with the same moment.
    const COleDateTime now = COleDateTime::GetCurrentTime();
    const CString refusal = LoadModuleString(L"ID_POWERSERVER_USERUNVALID", L"登录用户已过期或未激活");
    struct End {
        const wchar_t* key;
        bool start;
    };
    for (End end : {End{L"STVALIDDATE", true}, End{L"ENDVALIDDATE", false}}) {
        CString text = row.GetValue(end.key);
        text.Trim();
        if (text.IsEmpty())
            continue;  // an open end
        COleDateTime at;
        // A date that cannot be read refuses the logon; it does not count as an open end.
        if (!at.ParseDateTime(text))
            return refusal;
        // Both ends belong to the period: with ENDVALIDDATE at 2024-06-30 18:00:00 a logon at
        // exactly that second passes and one at 18:00:01 is refused.
        if (end.start ? now < at : now > at)
            return refusal;
    }
    return CString();
}

// Checks the account first and writes only after every check has passed: the online flag, then the
// entry in m_online, then the session row. Success answers the SYSUSER row as XML, without its
// password and with a SESSIONID added; a refusal answers the error document, and an exception
// empty text.
CString COvPowerServer::LogonAppServer(COXObject* logonInfo) {
    try {
        if (!logonInfo)
            return Refusal(L"ID_POWERSERVER_NOLOGONNAME", L"用户登录账号不允许为空");
        const CString name = logonInfo->GetValue(L"PAM_LOGONNAME");
        const CString password = logonInfo->GetValue(L"PAM_LOGONPSWD");
        const CString address = logonInfo->GetValue(L"PAM_MACHINEIP");
        const CString machine = logonInfo->GetValue(L"PAM_MACHINENAME");
        const CString version = logonInfo->GetValue(L"PAM_CLIENTVER");
        if (name.IsEmpty())
            return Refusal(L"ID_POWERSERVER_NOLOGONNAME", L"用户登录账号不允许为空");
        if (password.IsEmpty())
            return Refusal(L"ID_POWERSERVER_NOLOGONPSWD", L"用户登录密码不允许为空");
        ISQLServer* sql = GetSQLServer();
        if (!sql)
            return NoService();

        const CString digest = COXDataEncrypt::EncryptStringByMd5(password);
        CStringArray values;
        values.Add(name);
        values.Add(digest);
        COXObject row;
        CString error;
        // A false result with no error text means no row matched, while a text means the statement
        // failed. An unknown name and a wrong password get the same message, so the answer does
        // not tell which of the two was wrong.
        if (!sql->ReadQueryRecord(L"SELECT * FROM SYSUSER WHERE LOGONNAME=? AND LOGONPSWD=?", values, &row,
                                  -1, &error))
            return error.IsEmpty()
                       ? Refusal(L"ID_POWERSERVER_NOLOGONUSER", L"登录用户不存在,用户名或密码错误")
                       : ErrorDoc(error);
        CString stored = row.GetValue(L"LOGONPSWD");
        stored.MakeUpper();
        // The row is sent to the client at the end, so the digest is taken out as soon as it has
        // been copied to stored.
        row.RemoveKey(L"LOGONPSWD");
        const int userId = COXStringHelper::ParseINT(row.GetValue(L"USERID"));
        // The digest is compared again here because the match made in SQL follows the database's
        // own comparison rules, which may ignore letter case. The stored value was put in upper
        // case to fit the computed digest.
        if (userId <= 0 || !COXDataEncrypt::IsSameSecret(digest, stored))
            return Refusal(L"ID_POWERSERVER_NOLOGONUSER", L"登录用户不存在,用户名或密码错误");
        if (!Flag(row, L"ENABLEFLAG"))
            return Refusal(L"ID_POWERSERVER_USERDIABLE", L"登录用户已被禁用");
        // The addresses are compared as text, so the stored one must be written exactly as the
        // client reports it.
        if (Flag(row, L"IPRESTRICT") && row.GetValue(L"USERLOGONIP") != address)
            return Refusal(L"ID_POWERSERVER_USERIPRESTRICT", L"用户必须在指定的IP地址登录");
        // The validity dates count only when LOCKBYTIME is set; without it, dates in the row are
        // ignored.
        if (Flag(row, L"LOCKBYTIME")) {
            CString refusal = CheckPeriod(row);
            if (!refusal.IsEmpty())
                return ErrorDoc(refusal);
        }

        COXObject online;
        online.SetAt(L"ONLINEFLAG", L"1");
        // ACTIVETIME is set only while it is empty, so it keeps the time of the first logon and
        // later ones leave it alone.
        if (row.GetValue(L"ACTIVETIME").IsEmpty())
            online.SetAt(L"ACTIVETIME", Now());
        // Without the user template the online flag is not written and the logon still goes on,
        // unlike a missing session template below, which ends it when the data log is on.
        if (IResObject* users = TemplateByCode(L"RES_SYSUSER")) {
            error.Empty();
            if (!sql->UpdateResTableRecord(users->GetSYSRESID(), userId, &online, 0, -1, &error, nullptr))
                return ErrorDoc(error);
        }
        {
            _OX_MUTX_GUARD guard(m_onlineLock);
            // There is one entry for each user, so a second logon of the same user replaces the
            // address and machine name of the first. The block ends the lock before the session
            // row is written, so that SQL call does not hold up other users of the map.
            COXObject& entry = m_online[userId];
            entry.SetAt(L"LOGONIP", address);
            entry.SetAt(L"LOGONMACNAME", machine);
        }
        if (m_dataLog) {
            IResObject* sessions = TemplateByCode(L"RES_SYSSESSION");
            if (!sessions)
                return NoSessionTable();
            COXObject session;
            session.SetAt(L"USERID", COXStringHelper::toString(userId));
            session.SetAt(L"CLIENTIP", address);
            session.SetAt(L"CLIENTNAME", machine);
            session.SetAt(L"CLIENTVER", version);
            session.SetAt(L"LOGONTIME", Now());
            int sessionId = 0;
            error.Empty();
            if (!sql->AddNewResTableRecord(sessions->GetSYSRESID(), &sessionId, &session, 0, -1, &error,
                                           nullptr))
                return ErrorDoc(error);
            row.SetAt(L"SESSIONID", COXStringHelper::toString(sessionId));
        } else {
            // With the data log off there is no session row, and the user id stands in: user 42
            // gets SESSIONID 42. CloseSessionRow must therefore be able to recognise an id that is
            // not a session of this user.
            row.SetAt(L"SESSIONID", COXStringHelper::toString(userId));
        }
        return row.ToXML();
    } catch (...) {
        g_AppLogger.LogError(L"LogonAppServer take place unknown error.");
        return CString();
    }
}

CString COvPowerServer::LogoutAppServer(int userId) {
    try {
        // Session 0 names no session, so Logout closes the user's latest one.
        return Logout(userId, 0);
    } catch (...) {
        g_AppLogger.LogError(L"LogoutAppServer take place unknown error.");
        return CString();
    }
}

CString COvPowerServer::LogoutAppSession(int userId, int sessionId, int last) {
    try {
        // A nonzero last takes the user off line completely. Otherwise only the named session is
        // closed, and the online flag and the entry in m_online stay for the user's other
        // sessions.
        if (last)
            return Logout(userId, sessionId);
        if (userId <= 0)
            return NoUserId();
        ISQLServer* sql = GetSQLServer();
        if (!sql)
            return NoService();
        // With the data log off or no positive session id there is no row to close, and the call
        // still answers success.
        if (m_dataLog && sessionId > 0) {
            CString answer = CloseSessionRow(*sql, userId, sessionId, true);
            if (!answer.IsEmpty())
                return answer;
        }
        return ResultDoc(1);
    } catch (...) {
        g_AppLogger.LogError(L"LogoutAppSession take place unknown error.");
        return CString();
    }
}

// Works in a fixed order: find evidence that the user is logged on, clear the stored flag, drop
// the entry from m_online, then close the session row. An error in any step ends the method with
// its document, leaving the later steps undone.
CString COvPowerServer::Logout(int userId, int sessionId) {
    if (userId <= 0)
        return NoUserId();
    ISQLServer* sql = GetSQLServer();
    if (!sql)
        return NoService();
    CString query;
    query.Format(L"SELECT MAX(SESSIONID) AS SESSIONID FROM SYSSESSION WHERE USERID=%d", userId);
    COXObject row;
    CString error;
    // A failed read counts as 0, the same as having no session row, and leaves the decision to
    // m_online and the stored flag.
    const int latest = sql->ReadQueryRecord(query, &row, -1, &error)
                           ? COXStringHelper::ParseINT(row.GetValue(L"SESSIONID"))
                           : 0;
    bool online = false;
    {
        _OX_MUTX_GUARD guard(m_onlineLock);
        online = m_online.count(userId) != 0;
    }
    // Without a session row (the data log off), the online-user table says who is logged on,
    // or, for a logon made before this server started (a remote session kept across a
    // restart), the user's stored flag.
    if (latest <= 0 && !online) {
        CStringArray user;
        user.Add(COXStringHelper::toString(userId));
        COXObject stored;
        error.Empty();
        // A failed statement answers its own error, while an unknown user is answered as not
        // logged on.
        if (!sql->ReadQueryRecord(L"SELECT ONLINEFLAG FROM SYSUSER WHERE USERID=?", user, &stored, -1,
                                  &error))
            return error.IsEmpty() ? NoUserId() : ErrorDoc(error);
        if (COXStringHelper::ParseINT(stored.GetValue(L"ONLINEFLAG")) != 1)
            return NoUserId();
    }
    CString update;
    update.Format(L"UPDATE SYSUSER SET ONLINEFLAG=0 WHERE USERID=%d", userId);
    error.Empty();
    // A user still at a desk of a program in process on this database stays on line.
    CStringArray desk;
    // The desk condition is added only where its table exists, since the statement would fail
    // without it. The user id and then the time text are added in the order the condition binds
    // them.
    if (sql->IsHasTable(L"SYSUSERDESK", -1, nullptr)) {
        update += CString(L" AND ") + kNoFreshUserDesk;
        desk.Add(COXStringHelper::toString(userId));
        desk.Add(OXProgramBeat::FreshSinceText());
    }
    // An empty list means the condition was not added, so the form without bound values is used.
    if (!(desk.IsEmpty() ? sql->ExecuteSQL(update, -1, &error, nullptr)
                         : sql->ExecuteSQL(update, desk, -1, &error, nullptr)))
        return ErrorDoc(error);
    {
        // The entry goes only after the update has succeeded. If the update fails, the user is
        // still found here, and a repeated logout passes the check above.
        _OX_MUTX_GUARD guard(m_onlineLock);
        m_online.erase(userId);
    }
    // The caller's own session when named, else the user's latest.
    if (m_dataLog && (sessionId > 0 || latest > 0)) {
        // A named session comes from the caller and must be checked for owner and state. The
        // latest one was found by this user's id, so it is closed without that check.
        CString answer = sessionId > 0 ? CloseSessionRow(*sql, userId, sessionId, true)
                                       : CloseSessionRow(*sql, userId, latest, false);
        if (!answer.IsEmpty())
            return answer;
    }
    return ResultDoc(1);
}

// Empty text means the row was closed or there was nothing to close; any other text is an error
// document the callers pass on. With onlyOpen the row is first read and left alone unless it
// belongs to the user and has no LOGOUTTIME.
CString COvPowerServer::CloseSessionRow(ISQLServer& sql, int userId, int sessionId, bool onlyOpen) {
    IResObject* sessions = TemplateByCode(L"RES_SYSSESSION");
    if (!sessions)
        return NoSessionTable();
    CString error;
    if (onlyOpen) {
        // A session id kept from before the data log was on is no session row of the user's.
        CStringArray key;
        key.Add(COXStringHelper::toString(sessionId));
        COXObject row;
        if (!sql.ReadQueryRecord(L"SELECT USERID, LOGOUTTIME FROM SYSSESSION WHERE SESSIONID=?", key, &row,
                                 -1, &error))
            return error.IsEmpty() ? CString() : ErrorDoc(error);
        // Example: user 42 logged on while the data log was off and holds session id 42. If row 42
        // belongs to user 7, the owner differs and that user's session stays open. A row already
        // closed keeps its first logout time.
        if (COXStringHelper::ParseINT(row.GetValue(L"USERID")) != userId ||
            !row.GetValue(L"LOGOUTTIME").IsEmpty())
            return CString();
    }
    COXObject session;
    session.SetAt(L"LOGOUTTIME", Now());
    error.Empty();
    if (!sql.UpdateResTableRecord(sessions->GetSYSRESID(), sessionId, &session, 0, userId, &error, nullptr))
        return ErrorDoc(error);
    return CString();
}

CString COvPowerServer::ChangeUserPassword(int userId, const wchar_t* oldPassword,
                                           const wchar_t* newPassword) {
    try {
        // A null pointer becomes empty text here, so it is refused by the same checks as a missing
        // password.
        const CString oldText = oldPassword ? oldPassword : L"";
        const CString newText = newPassword ? newPassword : L"";
        if (oldText.IsEmpty())
            return Refusal(L"ID_POWERSERVER_NOOLDPASSWORD", L"请输入原来的密码");
        if (newText.IsEmpty())
            return Refusal(L"ID_POWERSERVER_NONEWPASSWORD", L"请输入新的密码");
        ISQLServer* sql = GetSQLServer();
        if (!sql)
            return NoService();
        CString query;
        query.Format(L"SELECT LOGONPSWD FROM SYSUSER WHERE USERID=%d", userId);
        COXObject row;
        CString error;
        if (!sql->ReadQueryRecord(query, &row, -1, &error))
            return ErrorDoc(error);
        CString stored = row.GetValue(L"LOGONPSWD");
        stored.MakeUpper();
        // An empty stored password is refused before the comparison. The old password is always
        // hashed as typed, as in the logon, so sending the digest in its place does not match.
        if (stored.IsEmpty() ||
            !COXDataEncrypt::IsSameSecret(COXDataEncrypt::EncryptStringByMd5(oldText), stored))
            return Refusal(L"ID_POWERSERVER_UNMATCHPASSWORD", L"输入的密码与原密码不符");
        CStringArray values;
        // The digest is bound as a value; only the integer id is written into the statement text.
        values.Add(COXDataEncrypt::EncryptStringByMd5(newText));
        CString update;
        update.Format(L"UPDATE SYSUSER SET LOGONPSWD=? WHERE USERID=%d", userId);
        error.Empty();
        if (!sql->ExecuteSQL(update, values, -1, &error, nullptr))
            return ErrorDoc(error);
        return ResultDoc(1);
    } catch (...) {
        g_AppLogger.LogError(L"ChangeUserPassword take place unknown error.");
        return CString();
    }
}

// Checks the required fields, then inserts the user through the RES_SYSUSER template and answers
// the new row as XML. As in the logon, the password is removed before the answer is built.
CString COvPowerServer::RegisterAppUser(COXObject* user) {
    try {
        if (!user || user->GetValue(L"LOGONNAME").IsEmpty())
            return Refusal(L"ID_POWERSERVER_NOLOGONNAME", L"用户登录账号不允许为空");
        if (user->GetValue(L"LOGONPSWD").IsEmpty())
            return Refusal(L"ID_POWERSERVER_NOLOGONPSWD", L"用户登录密码不允许为空");
        if (user->GetValue(L"USERNAME").IsEmpty())
            return Refusal(L"ID_POWERSERVER_NOUSERNAME", L"用户真实姓名不允许为空");
        IResObject* users = TemplateByCode(L"RES_SYSUSER");
        if (!users)
            return Refusal(L"ID_POWERSERVER_NOUSERTEMPL", L"未定义用户信息表单");
        ISQLServer* sql = GetSQLServer();
        if (!sql)
            return NoService();
        COXObject row(*user);
        // The stored form is set in row and not in the caller's object, which is still read below
        // for the logon name.
        row.SetAt(L"LOGONPSWD", StoredPasswordForm(user->GetValue(L"LOGONPSWD")));
        int userId = 0;
        CString error;
        int code = 0;
        if (!sql->AddNewResTableRecord(users->GetSYSRESID(), &userId, &row, 0, -1, &error, &code)) {
            // A logon name another user has is said by name, not as "a record like it".
            if (code != 1)
                return ErrorDoc(error);
            CString taken =
                LoadModuleString(L"ID_POWERSERVER_LOGONNAMETAKEN", L"登录名“%s”已被使用，请换一个登录名。");
            // The name is put in by replacement and not by formatting, so a translated text with
            // another percent sign, or without the placeholder, does no harm.
            taken.Replace(L"%s", user->GetValue(L"LOGONNAME"));
            return ErrorDoc(taken);
        }
        row.RemoveKey(L"LOGONPSWD");
        return row.ToXML();
    } catch (...) {
        g_AppLogger.LogError(L"RegisterAppUser take place unknown error.");
        return CString();
    }
}

// Looks for a grant in three places: the user's own, then those of the user's groups, then those
// of roles held directly or through a group. Answers the first row found as XML, empty text when
// there is none, or an error document when a read fails.
CString COvPowerServer::GetPower(int userId, int powerId) {
    try {
        ISQLClient* client = GetSQLClient();
        if (!client)
            return ErrorDoc(L"SQL client is not available");
        CString queries[3];
        queries[0].Format(L"SELECT * FROM SYSUSER2POWER WHERE POWERID=%d AND USERID=%d", powerId, userId);
        queries[1].Format(
            L"SELECT * FROM SYSUSERGROUP2POWER WHERE POWERID=%d AND GROUPID IN (SELECT GROUPID FROM "
            L"SYSUSER2GROUP WHERE USERID=%d)",
            powerId, userId);
        queries[2].Format(
            L"SELECT * FROM SYSROLE2POWER WHERE POWERID=%d AND (( ROLEID IN (SELECT ROLEID FROM "
            L"SYSUSER2ROLE WHERE USERID=%d)) OR (ROLEID IN (SELECT ROLEID FROM SYSUSERGROUP2ROLE s "
            L"WHERE GROUPID IN (SELECT GROUPID FROM SYSUSER2GROUP WHERE USERID=%d))))",
            powerId, userId, userId);
        // The order sets the precedence. If the user's own row has AVAILABLE 0 and a group's has
        // 1, the own row is returned and the group's is never read, so a personal entry can take
        // away what a group gives.
        for (const CString& query : queries) {
            COXRecordSet rows;
            CString error;
            if (!client->ReadQueryRecords(query, &rows, 1, &error))
                return ErrorDoc(error);
            if (rows.GetCount() > 0)
                return rows.GetAt(0)->ToXML();
        }
        return CString();
    } catch (...) {
        g_AppLogger.LogError(L"GetPower take place unknown error.");
        return CString();
    }
}

// Chooses the power id that guards the operation and leaves the decision to CheckUserPower.
// powerType is 1 to browse, 2 to add, 3 to modify and 4 to delete. The null test comes first, so a
// missing template is refused even while permission checks are switched off.
int COvPowerServer::CheckResPower(IResObject* res, int userId, int recordId, int powerType,
                                  COXObject* record) {
    if (!res)
        return 0;
    if (userId < 1 || !m_power)
        return 1;
    try {
        ISQLServer* sql = GetSQLServer();
        int powerId = 0;
        // A record being added has no id yet, so only the template can name its power.
        if (powerType == 2) {
            powerId = res->GetAddNewPowerID();
        } else {
            if (res->GetNeedCheckResInsPower() && sql) {
                CString query;
                // A power tied to this record goes before the template's. If record 15 has a
                // modify power 88 of its own, 88 decides; if none is found, the id stays 0 and the
                // template's modify power is taken below.
                query.Format(
                    L"SELECT POWERID FROM SYSPOWER WHERE POWERID IN (SELECT POWERID FROM SYSRES2POWER "
                    L"WHERE RESID=%d AND INSTID=%d AND RESATPOS=0) AND POWERTYPE=%d",
                    res->GetSYSRESID(), recordId, powerType);
                COXObject row;
                if (sql->ReadQueryRecord(query, &row, -1, nullptr))
                    powerId = COXStringHelper::ParseINT(row.GetValue(L"POWERID"));
            }
            // A template that names no power for the operation leaves 0 here, which CheckUserPower
            // takes as unrestricted.
            if (powerId <= 0)
                powerId = powerType == 4   ? res->GetDeletePowerID()
                          : powerType == 3 ? res->GetModifyPowerID()
                          : powerType == 1 ? res->GetBrowsePowerID()
                                           : 0;
        }
        return CheckUserPower(userId, powerId, record);
    } catch (...) {
        g_AppLogger.LogError(L"CheckResPower take place unknown error.");
        return 0;
    }
}

// CheckUserPower reuses a cached grant without reading the database again, so a change to grants
// already cached shows only after this call.
void COvPowerServer::ForgetGrants() {
    _OX_MUTX_GUARD guard(m_grantLock);
    m_grants.clear();
}

int COvPowerServer::CheckUserPower(int userId, int powerId, COXObject* record) {
    if (powerId < 1 || userId < 1)
        return 1;
    try {
        ISQLServer* sql = GetSQLServer();
        COXObject grant;
        {
            // The map keeps the grant row and not the verdict, because a conditional grant may
            // come out differently for each record. The row is copied out under the lock, so the
            // evaluation below runs without it.
            _OX_MUTX_GUARD guard(m_grantLock);
            auto cached = m_grants.find(GrantKey(userId, powerId));
            if (cached != m_grants.end()) {
                grant = cached->second;
            } else {
                CString answer = GetPower(userId, powerId);
                // Only a readable, non-empty grant is kept. A missing grant or a failed read is
                // looked up again next time, so a newly given right works at once; for this call
                // it leaves grant empty, which refuses.
                if (!answer.IsEmpty() && COXXMLReturnError(answer).IsSuccessed() && grant.FromXML(answer) &&
                    !grant.IsEmpty())
                    m_grants[GrantKey(userId, powerId)] = grant;
            }
        }
        if (grant.IsEmpty())
            return 0;
        // AVAILABLE 1 allows outright, 2 allows subject to ENABLEEXPRESS, and any other value
        // refuses. With 2 and a blank expression there is no condition to fail, so the answer is
        // 1.
        const int available = COXStringHelper::ParseINT(grant.GetValue(L"AVAILABLE"));
        if (available == 1)
            return 1;
        if (available != 2)
            return 0;
        CString expression = grant.GetValue(L"ENABLEEXPRESS");
        expression.Trim();
        if (expression.IsEmpty())
            return 1;
        // Type 0 is a logical expression worked out here against the record; type 1 is a query run
        // on the database. Any other type refuses.
        const int type = COXStringHelper::ParseINT(grant.GetValue(L"EXPRESSTYPE"));
        if (type == 0)
            return COXStringHelper::CalcBOOLExpress(expression, record) == 1
                       ? 1
                       : 0;  // -1, a broken one, refuses
        if (type != 1 || !sql)
            return 0;
        CStringArray values;
        // Rewrites the expression for the record and collects in values what the query binds. The
        // text is trimmed and tested again because nothing may be left of it, which counts as no
        // condition.
        COXStringHelper::ReplaceSQLParam(expression, values, record, L"");
        expression.Trim();
        if (expression.IsEmpty())
            return 1;
        COXObject row;
        // The query must return a row with a PAM_POWERENABLE column that reads as true. A failed
        // query or one without a row refuses.
        if (!sql->ReadQueryRecord(expression, values, &row, -1, nullptr))
            return 0;
        return COXStringHelper::ParseBOOL(row.GetValue(L"PAM_POWERENABLE")) ? 1 : 0;
    } catch (...) {
        g_AppLogger.LogError(L"CheckUserPower take place unknown error.");
        return 0;
    }
}

// Answers from m_online alone, so the text is empty for a user who is not in it, such as one whose
// logon was made before this server started.
CString COvPowerServer::GetUserLogonIP(int userId) {
    _OX_MUTX_GUARD guard(m_onlineLock);
    auto it = m_online.find(userId);
    return it == m_online.end() ? CString() : it->second.GetValue(L"LOGONIP");
}

CString COvPowerServer::GetUserLogonMacName(int userId) {
    _OX_MUTX_GUARD guard(m_onlineLock);
    auto it = m_online.find(userId);
    // Looked up with find, because indexing the map would add an empty entry and make Logout take
    // the user for logged on.
    return it == m_online.end() ? CString() : it->second.GetValue(L"LOGONMACNAME");
}

CString COvPowerServer::GetResInstName(IResObject* res, int recordId) {
    ISQLServer* sql = GetSQLServer();
    // Without the SQL service or a template the name is empty text, not an error document.
    return sql && res ? sql->GetResInstName(res, recordId) : CString();
}
