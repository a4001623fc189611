// The session gate and the checks the remote dispatchers share.
#include "OvComServer/IceServerSupport.h"

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/markup/OXXMLParam.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysTableDict.h"
#include "OvComServer/OvComServer.h"
#include "OvComServer/RemoteSessionTable.h"

namespace OvServer {

CString NoSessionText() {
    return LoadModuleString(L"ID_ICESERVER_NOSESSION", L"会话无效，请重新登录");
}

CString NeedAdminText() {
    return LoadModuleString(L"ID_ICESERVER_NEEDADMIN", L"该操作需要管理员会话");
}

CString OpenCall(const wchar_t* paramsXml, Gate gate, COXXMLParam& params, RemoteCaller& caller) {
    if (!params.InitFromXML(paramsXml ? paramsXml : L""))
        return COXXMLReturnError(0, L"Invalid parameter document").GetDoc();
    return PassGate(params, gate, caller);
}

void LogActionFault(const wchar_t* dispatcher, const wchar_t* function) {
    g_AppLogger.LogError(L"%s %s take place unknown error.", dispatcher, function ? function : L"");
}

CString PassGate(COXXMLParam& params, Gate gate, RemoteCaller& caller) {
    if (gate == Gate::Open)
        return CString();
    caller.token = params.GetStringParam(L"PAM_SESSIONTOKEN");
    if (!GetRemoteSessionTable().FindSession(caller.token, &caller.userId, &caller.admin))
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
    IComClientObject* metadata = GetClientObject();
    IResObject* log = metadata ? metadata->GetResObjectByCode(L"RES_SYSDATALOG", 0, nullptr) : nullptr;
    return log && log->GetTableDict() ? CString(log->GetTableDict()->GetTableName()) : CString();
}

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
    return !logTable.IsEmpty() && name.CompareNoCase(logTable) == 0;
}

bool IsNamePart(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'_' ||
           c == L'$';
}

}  // namespace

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

CString CheckStatement(const CString& sql, const RemoteCaller& caller) {
    if (caller.admin)
        return CString();
    static const wchar_t* const kFirstWords[] = {L"SELECT", L"INSERT",  L"UPDATE",
                                                 L"DELETE", L"REPLACE", L"WITH"};
    static const wchar_t* const kFileWords[] = {L"OUTFILE", L"DUMPFILE", L"LOAD_FILE", L"ATTACH", L"PRAGMA"};
    // Every word of the text counts, also inside quotes and comments: a refusal too many is safe.
    const CString logTable = DataLogTable();
    CString first;
    bool statementEnded = false;
    const int length = sql.GetLength();
    for (int i = 0; i < length;) {
        wchar_t c = sql[i];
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
        if (first.IsEmpty())
            first = word;
        bool refused = IsGuardedName(word, logTable);
        for (const wchar_t* file : kFileWords)
            refused = refused || word == file;
        if (refused)
            return COXXMLReturnError(0, NeedAdminText()).GetDoc();
    }
    for (const wchar_t* allowed : kFirstWords)
        if (first == allowed)
            return CString();
    return COXXMLReturnError(0, NeedAdminText()).GetDoc();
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
    COXXMLParam params;
    return params.InitFromXML(paramsXml) &&
                   IsGuardedResource(params.GetIntParam(L"PAM_RESID"), params.GetIntParam(L"PAM_RESPOSITION"))
               ? TRUE
               : FALSE;
}

int ActionTable::Find(const wchar_t* name) const {
    if (!name || !*name)
        return -1;
    CString index;
    if (!m_names.Lookup(name, index) || index.IsEmpty())
        return -1;
    return COXStringHelper::ParseINT(index);
}

}  // namespace OvServer
