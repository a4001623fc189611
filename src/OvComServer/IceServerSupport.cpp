// The session gate and the checks the remote dispatchers share.
#include "OvComServer/IceServerSupport.h"

#include <set>
#include <utility>
#include <vector>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/markup/OXXMLParam.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysTableDict.h"
#include "OvComClient/services/ISQLClient.h"
#include "OvComServer/IPowerServer.h"
#include "OvComServer/OvComServer.h"
#include "OvComServer/RemoteSessionTable.h"

namespace OvServer {

// The text is looked up at the time of the refusal; the Chinese literal is the second argument,
// handed over next to the resource id.
CString NoSessionText() {
    return LoadModuleString(L"ID_ICESERVER_NOSESSION", L"会话无效，请重新登录");
}

CString NeedAdminText() {
    return LoadModuleString(L"ID_ICESERVER_NEEDADMIN", L"该操作需要管理员会话");
}

// A null document is parsed as empty text. The document has to load before the gate is tried,
// because PassGate takes the session token out of params. Behind Gate::Open the caller keeps its
// defaults, userId -1 and admin FALSE, so a handler there must not count on a user.
CString OpenCall(const wchar_t* paramsXml, Gate gate, COXXMLParam& params, RemoteCaller& caller) {
    if (!params.InitFromXML(paramsXml ? paramsXml : L""))
        return COXXMLReturnError(0, L"Invalid parameter document").GetDoc();
    return PassGate(params, gate, caller);
}

// Called from a catch block, so a null function name is logged as empty text and not handed to the
// formatter.
void LogActionFault(const wchar_t* dispatcher, const wchar_t* function) {
    g_AppLogger.LogError(L"%s %s take place unknown error.", dispatcher, function ? function : L"");
}

CString PassGate(COXXMLParam& params, Gate gate, RemoteCaller& caller) {
    if (gate == Gate::Open)
        return CString();
    caller.token = params.GetStringParam(L"PAM_SESSIONTOKEN");
    CRemoteSessionTable& sessions = GetRemoteSessionTable();
    // Either lookup writes the user id and the admin mark straight into caller. The admin test
    // further down reads that mark, so it has to stay behind the lookup and the check of found.
    const BOOL found = gate == Gate::Beat ? sessions.BeatSession(caller.token, &caller.userId, &caller.admin)
                                          : sessions.FindSession(caller.token, &caller.userId, &caller.admin);
    if (!found)
        return COXXMLReturnError(0, NoSessionText()).GetDoc();
    if (gate == Gate::Admin && !caller.admin)
        return COXXMLReturnError(0, NeedAdminText()).GetDoc();
    return CString();
}

CString BadNameDoc(const CString& name) {
    return COXXMLReturnError(
               0, LoadModuleString(L"ID_SQLSERVER_INVALIDNAME", L"无效的表名或字段名") + L": [" + name + L"]")
        .GetDoc();
}

// An empty list answers TRUE. With allowEmpty an empty name is passed over and the names after it
// are still checked, so {"T1", "", "A B"} is judged by its first and third names.
BOOL AreSQLNames(std::initializer_list<CString> names, bool allowEmpty) {
    for (const CString& name : names) {
        if (name.IsEmpty() && allowEmpty)
            continue;
        if (!COXStringHelper::IsSQLName(name))
            return FALSE;
    }
    return TRUE;
}

namespace {

// The data log's table name; empty without its template.
CString DataLogTable() {
    // The client, the template and its table description may each be absent; any of them missing
    // gives the empty name, which IsGuardedName takes as "no data log to guard".
    IComClientObject* metadata = GetClientObject();
    IResObject* log = metadata ? metadata->GetResObjectByCode(L"RES_SYSDATALOG", 0, nullptr) : nullptr;
    return log && log->GetTableDict() ? CString(log->GetTableDict()->GetTableName()) : CString();
}

// Compares whole names after trimming, without case: " sysuser " is guarded, SYSUSERS is not.
// MayWriteGrants searches for parts of names instead, so the two do not accept the same texts.
bool IsGuardedName(const CString& table, const CString& logTable) {
    CString name = table;
    name.Trim();
    static const wchar_t* const kGuarded[] = {
        L"SYSUSER",       L"SYSUSERUNIT",   L"SYSROLE",           L"SYSUSERGROUP", L"SYSPOWER",
        L"SYSSESSION",    L"SYSUSER2ROLE",  L"SYSUSERGROUP2ROLE", L"SYSRES2POWER", L"SYSROLE2POWER",
        L"SYSUSER2GROUP", L"SYSUSER2POWER", L"SYSUSERGROUP2POWER"};
    for (const wchar_t* guarded : kGuarded)
        if (name.CompareNoCase(guarded) == 0)
            return true;
    // Without the test for an empty log name, an empty table name would equal it and count as
    // guarded.
    return !logTable.IsEmpty() && name.CompareNoCase(logTable) == 0;
}

// These characters decide where CheckStatement cuts words. A dot is not among them, so
// MAIN.SYSUSER falls into MAIN and SYSUSER and the table is recognised behind its qualifier.
bool IsNamePart(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'_' ||
           c == L'$';
}

}  // namespace

// Looks up the data log's name on each call. CheckStatement tests many words, so it fetches that
// name once and calls IsGuardedName itself.
BOOL IsGuardedTable(const CString& table) {
    return IsGuardedName(table, DataLogTable()) ? TRUE : FALSE;
}

BOOL IsGuardedResource(int resId, int resPosition) {
    IComClientObject* metadata = GetClientObject();
    if (!metadata)
        return FALSE;
    IResObject* res = metadata->GetResObject(resId, resPosition, nullptr);
    if (!res || !res->GetTableDict())
        return FALSE;
    return IsGuardedTable(res->GetTableDict()->GetTableName());
}

namespace {

// The templates whose table is one of the words, at the configuration (0) and the application
// database (1): (template id, position); a database whose template table cannot be read holds none.
// False without the SQL client.
bool TemplatesNamed(const std::set<CString>& words, std::vector<std::pair<int, int>>& found, CString& error) {
    ISQLClient* sql = GetSQLClient();
    if (!sql) {
        error = L"no SQL client";
        return false;
    }
    // The words arrive in upper case from CheckStatement, which is what the comparison with
    // UPPER(TABLENAME) relies on.
    std::vector<CString> names(words.begin(), words.end());
    // Limits the bound values of one query: 250 words are asked for in three queries of 100, 100
    // and 50.
    constexpr size_t kChunk = 100;
    for (int position : {0, 1}) {
        for (size_t from = 0; from < names.size(); from += kChunk) {
            CStringArray values;
            CString marks;
            for (size_t i = from; i < names.size() && i < from + kChunk; ++i) {
                values.Add(names[i]);
                // Builds one mark for each value, so three values give "?,?,?"; marks and values
                // have to stay equal in number.
                marks += marks.IsEmpty() ? L"?" : L",?";
            }
            COXRecordSet rows;
            if (!sql->ReadQueryRecords(
                    L"SELECT SYSRESID FROM SYSRESTEMPL WHERE UPPER(TABLENAME) IN (" + marks + L")", values,
                    &rows, position, &error)) {
                // A database without a template table holds no templates.
                g_AppLogger.LogDebug(L"The templates at %d cannot be read: %s", position, error.GetString());
                // An unreadable template table is no failure here, so its text must not reach the
                // caller. The break leaves the chunks of this database and the loop goes on with
                // the next position.
                error.Empty();
                break;
            }
            for (int r = 0; r < rows.GetCount(); ++r)
                found.emplace_back(COXStringHelper::ParseINT(rows.GetAt(r)->GetValue(L"SYSRESID")), position);
        }
    }
    return true;
}

// The session's user needs the right of each kind of write (2 add, 3 modify, 4 delete) on every
// template whose table the statement names, as a record action of that template would: empty text
// when it holds them, else the refusal's error document.
CString CheckWriteRights(const std::set<int>& kinds, const std::set<CString>& words,
                         const RemoteCaller& caller) {
    IPowerServer* power = GetPowerServer();
    if (kinds.empty() || !power)
        return CString();
    std::vector<std::pair<int, int>> templates;
    CString error;
    if (!TemplatesNamed(words, templates, error)) {
        g_AppLogger.LogError(L"The templates of a statement cannot be read: %s", error.GetString());
        return COXXMLReturnError(0, error).GetDoc();
    }
    IComClientObject* metadata = GetClientObject();
    // Keywords, column names and other words that are no template's table found no row, so they
    // ask for no right. Two templates and the kinds 2 and 3 make up to four checks, and the first
    // missing right ends them with its own text.
    for (const auto& [resId, position] : templates) {
        IResObject* res = metadata ? metadata->GetResObject(resId, position, nullptr) : nullptr;
        if (!res)
            continue;
        for (int kind : kinds) {
            // Any answer other than 1 counts as a missing right.
            if (power->CheckResPower(res, caller.userId, 0, kind, nullptr) == 1)
                continue;
            const CString format =
                kind == 2 ? LoadModuleString(L"ID_SQLSERVER_USERNOPOWERTOADDNEW", L"没有新增 %s 记录的权限")
                : kind == 3
                    ? LoadModuleString(L"ID_SQLSERVER_USERNOPOWERTOMODIFY", L"您没有修改 %s 记录的权限")
                    : LoadModuleString(L"ID_SQLSERVER_USERNOPOWERTODELETE", L"您没有删除 %s 记录的权限");
            CString text;
            text.Format(format, res->GetSysResName().GetString());
            return COXXMLReturnError(0, text).GetDoc();
        }
    }
    return CString();
}

}  // namespace

CString CheckStatement(const CString& sql, const RemoteCaller& caller) {
    if (caller.admin)
        return CString();
    static const wchar_t* const kFirstWords[] = {L"SELECT", L"INSERT",  L"UPDATE",
                                                 L"DELETE", L"REPLACE", L"WITH"};
    static const wchar_t* const kFileWords[] = {L"OUTFILE", L"DUMPFILE", L"LOAD_FILE", L"ATTACH", L"PRAGMA"};
    // Every word of the text counts, also inside quotes and comments: a refusal too many is safe.
    const CString logTable = DataLogTable();
    CString first;
    std::set<CString> words;
    bool statementEnded = false;
    const int length = sql.GetLength();
    for (int i = 0; i < length;) {
        wchar_t c = sql[i];
        // The ";" alone refuses nothing; the next word after it does. "SELECT A FROM T1;" passes
        // this step, while "SELECT 1; DELETE FROM T1" is refused on reaching DELETE.
        if (c == L';') {
            statementEnded = true;
            ++i;
            continue;
        }
        if (!IsNamePart(c)) {
            ++i;
            continue;
        }
        int start = i;
        while (i < length && IsNamePart(sql[i]))
            ++i;
        CString word = sql.Mid(start, i - start);
        word.MakeUpper();
        if (statementEnded)
            return COXXMLReturnError(0, NeedAdminText()).GetDoc();
        // The first word found is kept apart from the set, since the set is sorted and loses the
        // order of the text.
        if (first.IsEmpty())
            first = word;
        words.insert(word);
        bool refused = IsGuardedName(word, logTable);
        for (const wchar_t* file : kFileWords)
            refused = refused || word == file;
        if (refused)
            return COXXMLReturnError(0, NeedAdminText()).GetDoc();
    }
    // A text without a single word leaves first empty, matches none of the allowed words and is
    // refused.
    bool allowed = false;
    for (const wchar_t* word : kFirstWords)
        allowed = allowed || first == word;
    if (!allowed)
        return COXXMLReturnError(0, NeedAdminText()).GetDoc();
    // The rights of what it writes: its first word's, and those of the writes it holds (an insert's
    // "ON DUPLICATE KEY UPDATE", the statement after a WITH); a read needs none.
    std::set<int> kinds;
    // "INSERT ... ON DUPLICATE KEY UPDATE" needs 2 and 3, REPLACE needs 2 and 3, and "WITH ...
    // DELETE" needs 4. The set also holds words from quoted values, so an UPDATE that stores the
    // text 'delete' asks for 3 and 4.
    if (first != L"SELECT") {
        if (first == L"INSERT" || first == L"REPLACE")
            kinds.insert(2);
        if (first == L"REPLACE" || words.count(L"UPDATE"))
            kinds.insert(3);
        if (words.count(L"INSERT"))
            kinds.insert(2);
        if (words.count(L"DELETE"))
            kinds.insert(4);
    }
    return CheckWriteRights(kinds, words, caller);
}

BOOL MayWriteGrants(const wchar_t* action, const wchar_t* paramsXml) {
    static const wchar_t* const kWrites[] = {
        L"ExecuteSQL",           L"ExecuteBatchSQL",      L"SetDBBlob",   L"AddNewResTableRecord",
        L"UpdateResTableRecord", L"DeleteResTableRecord", L"DropDBTable", L"RenameTableName"};
    const CString name = action ? action : L"";
    bool writes = false;
    for (const wchar_t* each : kWrites)
        writes = writes || name.CompareNoCase(each) == 0;
    if (!writes || !paramsXml)
        return FALSE;
    CString text = paramsXml;
    text.MakeUpper();
    // A mention is enough: a cache dropped once too often only costs a read.
    for (const wchar_t* table : {L"SYSUSER", L"SYSROLE", L"SYSPOWER", L"SYSRES2POWER"})
        if (text.Find(table) >= 0)
            return TRUE;
    if (name.Find(L"ResTableRecord") < 0)
        return FALSE;
    // A record action names its template by id and position, so the table may not appear in the
    // document's text; it is found through the template instead.
    COXXMLParam params;
    return params.InitFromXML(paramsXml) &&
                   IsGuardedResource(params.GetIntParam(L"PAM_RESID"), params.GetIntParam(L"PAM_RESPOSITION"))
               ? TRUE
               : FALSE;
}

// The index is stored as text and parsed back. Null, empty and unknown names give -1, which
// GatedActions::Invoke tests before it uses the index on its entries.
int ActionTable::Find(const wchar_t* name) const {
    if (!name || !*name)
        return -1;
    CString index;
    if (!m_names.Lookup(name, index) || index.IsEmpty())
        return -1;
    return COXStringHelper::ParseINT(index);
}

}  // namespace OvServer
