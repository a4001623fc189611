// COvAppSQLServer: records read, added, changed and deleted through their resource templates, with
// the permission check, the data log and the linked records kept consistent.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cwchar>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/core/CodePage.h"
#include "OrvoPlatform/core/Number.h"
#include "OrvoPlatform/core/OleDateTime.h"
#include "OrvoPlatform/core/ThreadLocal.h"
#include "OvAppDBAMod/IDbConnection.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysResLink.h"
#include "OvComClient/metadata/ISysTableDict.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/metadata/ISysTableFields.h"
#include "OvComClient/metadata/ResWritePlan.h"
#include "OvComClient/services/ISQLBuilder.h"
#include "OvComClient/services/ISQLClient.h"
#include "OvComServer/IPowerServer.h"
#include "OvComServer/OvAppSQLServer.h"
#include "OvComServer/OvComServer.h"
#include "OvComServer/OvPowerServer.h"
#include "OvComServer/OvServerSupport.h"

using OvServer::EngineKind;
using OvServer::ItemBatch;

namespace {

CString KeyFieldOf(IResObject* res) {
    ISysTableDict* dict = res ? res->GetTableDict() : nullptr;
    return dict ? dict->GetKeyFieldName() : CString();
}

// The tables whose rows decide who holds the power over users and roles ("POW_USERS"), the
// power's own row among them.
bool DecidesAdministrators(const CString& table) {
    static const wchar_t* const kTables[] = {
        L"SYSUSER",           L"SYSUSER2ROLE",  L"SYSUSER2GROUP",      L"SYSUSER2POWER",
        L"SYSUSERGROUP2ROLE", L"SYSROLE2POWER", L"SYSUSERGROUP2POWER", L"SYSPOWER"};
    // All of them begin so; most tables are told at the first letters.
    if (table.GetLength() < 7 || (table[0] != L'S' && table[0] != L's'))
        return false;
    for (const wchar_t* name : kTables)
        if (table.CompareNoCase(name) == 0)
            return true;
    return false;
}

bool DecidesAdministrators(IResObject* res) {
    return res && DecidesAdministrators(res->GetTableName());
}

// A statement's text with the values of its marks in their order.
struct BoundSql {
    CString text;
    CStringArray values;

    BoundSql& operator+=(const wchar_t* more) {
        text += more;
        return *this;
    }
    BoundSql& operator+=(const BoundSql& more) {
        text += more.text;
        values.Append(more.values);
        return *this;
    }
};

// A change the count is to see as made, where the store keeps no transaction to undo a write: the
// row of the key in the table deleted (no record), given the record's values, or added with them
// (inserts), and the linked rows its statements change with it.
struct PendingChange {
    CString table;
    CString keyField;
    int instId = 0;
    COXObject* record = nullptr;
    const CResWritePlan* plan = nullptr;
    bool inserts = false;
    const std::vector<COvAppSQLServer::LinkedEdit>* linked = nullptr;
};

// The columns the count reads of each table that decides the administrators.
const std::vector<const wchar_t*>& CountedColumns(const CString& table) {
    static const struct {
        const wchar_t* table;
        std::vector<const wchar_t*> columns;
    } kColumns[] = {
        {L"SYSPOWER", {L"POWERID", L"POWERCODE"}},
        {L"SYSUSER",
         {L"USERID", L"ENABLEFLAG", L"LOGONPSWD", L"LOCKBYTIME", L"STVALIDDATE", L"ENDVALIDDATE"}},
        {L"SYSUSER2POWER", {L"RECORDID", L"USERID", L"POWERID", L"AVAILABLE"}},
        {L"SYSUSERGROUP2POWER", {L"RECORDID", L"GROUPID", L"POWERID", L"AVAILABLE"}},
        {L"SYSROLE2POWER", {L"RECORDID", L"ROLEID", L"POWERID", L"AVAILABLE"}},
        {L"SYSUSER2GROUP", {L"USERID", L"GROUPID"}},
        {L"SYSUSER2ROLE", {L"USERID", L"ROLEID"}},
        {L"SYSUSERGROUP2ROLE", {L"GROUPID", L"ROLEID"}},
    };
    static const std::vector<const wchar_t*> kNone;
    for (const auto& each : kColumns)
        if (table.CompareNoCase(each.table) == 0)
            return each.columns;
    return kNone;
}

// The value a changed column would hold, as the builder writes it: a whole number as its digits,
// an empty one as NULL, any other value bound as text.
BoundSql ChangedValue(const CResWritePlan::Field& field, const CString& given) {
    BoundSql value;
    CString text = given;
    text.Trim();
    if (field.type == 2) {
        // The value passed the conversion check before the count.
        value +=
            text.IsEmpty() ? L"NULL" : COXStringHelper::toString(COXStringHelper::ParseINT(text)).GetString();
        return value;
    }
    value += L"?";
    value.values.Add(given);
    return value;
}

// A stored value a linked row is matched by or given: a whole number as its digits, so that it
// equals the number a derived column holds, any other text bound; empty text as NULL.
BoundSql StoredValue(const CString& given) {
    BoundSql value;
    CString text = given;
    text.Trim();
    bool whole = !text.IsEmpty() && text.GetLength() <= 18;
    for (int i = 0; whole && i < text.GetLength(); ++i)
        whole = (text[i] >= L'0' && text[i] <= L'9') || (i == 0 && text[i] == L'-' && text.GetLength() > 1);
    if (text.IsEmpty())
        value += L"NULL";
    else if (whole)
        value += text.GetString();
    else {
        value += L"?";
        value.values.Add(given);
    }
    return value;
}

// The plan's field a change writes into the column, with the value given; null when it writes none
// (neither the key, nor a read-only or logic field; on an add a missing value takes the default).
const CResWritePlan::Field* WrittenField(const PendingChange& change, const wchar_t* column, CString& given) {
    const CResWritePlan::Field* written = nullptr;
    for (const CResWritePlan::Field& field : change.plan->fields) {
        if (!field.field || field.readonly || field.logic || field.name.CompareNoCase(column) != 0 ||
            field.name.CompareNoCase(change.keyField) == 0)
            continue;
        if (const CString* found = change.record->Find(field.key)) {
            written = &field;
            given = *found;
        } else if (change.inserts && !field.defaultValue.IsEmpty()) {
            written = &field;
            given = field.defaultValue;
        }
    }
    return written;
}

// The table under the alias (none: its own name) as the count reads it: the table itself, or, for
// a table the pending change touches, its rows as they would be after the change: the change's
// own row first, then the linked rows its statements delete, then those they give a value.
BoundSql Source(const wchar_t* table, const wchar_t* alias, const PendingChange* change) {
    const bool own = change && change->table.CompareNoCase(table) == 0;
    std::vector<const COvAppSQLServer::LinkedEdit*> edits;
    if (change && change->linked)
        for (const COvAppSQLServer::LinkedEdit& edit : *change->linked)
            if (edit.table.CompareNoCase(table) == 0)
                edits.push_back(&edit);
    BoundSql source;
    if (!own && edits.empty()) {
        source += table;
        if (alias) {
            source += L" ";
            source += alias;
        }
        return source;
    }
    // Every step keeps the counted columns and those a later step reads.
    std::vector<CString> columns;
    auto keep = [&columns](const CString& column) {
        for (const CString& kept : columns)
            if (kept.CompareNoCase(column) == 0)
                return;
        columns.push_back(column);
    };
    for (const wchar_t* column : CountedColumns(table))
        keep(column);
    if (own)
        keep(change->keyField);
    for (const COvAppSQLServer::LinkedEdit* edit : edits)
        keep(edit->field);
    BoundSql rows;
    rows += table;
    int steps = 0;  // the derived tables made so far
    // The rows so far as a FROM item: a derived one takes an alias of its own.
    auto from = [&rows, &steps] {
        BoundSql item;
        item += rows;
        if (steps > 0) {
            item += L" P";
            item += COXStringHelper::toString(steps).GetString();
        }
        return item;
    };
    if (own) {
        const BoundSql key = StoredValue(COXStringHelper::toString(change->instId));
        BoundSql next;
        if (!change->record) {
            next += L"(SELECT * FROM ";
            next += from();
            next += (L" WHERE " + change->keyField + L" <> ").GetString();
            next += key;
        } else if (change->inserts) {
            next += L"(SELECT ";
            for (size_t i = 0; i < columns.size(); ++i)
                next += ((i ? L", " : L"") + columns[i]).GetString();
            next += L" FROM ";
            next += from();
            next += L" UNION ALL SELECT ";
            for (size_t i = 0; i < columns.size(); ++i) {
                if (i)
                    next += L", ";
                CString given;
                if (columns[i].CompareNoCase(change->keyField) == 0)
                    next += key;
                else if (const CResWritePlan::Field* written = WrittenField(*change, columns[i], given))
                    next += ChangedValue(*written, given);
                else
                    next += L"NULL";
            }
        } else {
            // The row of the key given the written values.
            next += L"(SELECT ";
            for (size_t i = 0; i < columns.size(); ++i) {
                if (i)
                    next += L", ";
                CString given;
                const CResWritePlan::Field* written = WrittenField(*change, columns[i], given);
                if (!written) {
                    next += columns[i].GetString();
                    continue;
                }
                next += (L"CASE WHEN " + change->keyField + L" = ").GetString();
                next += key;
                next += L" THEN ";
                next += ChangedValue(*written, given);
                next += (L" ELSE " + columns[i] + L" END AS " + columns[i]).GetString();
            }
            next += L" FROM ";
            next += from();
        }
        next += L")";
        rows = next;
        ++steps;
    }
    for (int pass = 0; pass < 2; ++pass)
        for (const COvAppSQLServer::LinkedEdit* edit : edits) {
            if ((edit->kind == 0) != (pass == 0))
                continue;
            BoundSql next;
            if (edit->kind == 0) {
                next += L"(SELECT * FROM ";
                next += from();
                next += (L" WHERE " + edit->field + L" IS NULL OR " + edit->field + L" <> ").GetString();
                next += StoredValue(edit->match);
                next += L")";
            } else {
                next += L"(SELECT ";
                const BoundSql from_ = from();
                for (size_t i = 0; i < columns.size(); ++i) {
                    if (i)
                        next += L", ";
                    if (columns[i].CompareNoCase(edit->field) != 0) {
                        next += columns[i].GetString();
                        continue;
                    }
                    next += (L"CASE WHEN " + edit->field + L" = ").GetString();
                    next += StoredValue(edit->match);
                    next += L" THEN ";
                    next += edit->kind == 1 ? StoredValue(CString()) : StoredValue(edit->value);
                    next += (L" ELSE " + edit->field + L" END AS " + edit->field).GetString();
                }
                next += L" FROM ";
                next += from_;
                next += L")";
            }
            rows = next;
            ++steps;
        }
    source += rows;
    source += L" ";
    source += alias ? alias : table;
    return source;
}

// The grant rows of the power of the id, by user: a user's own grants, their groups' grants, then
// the grants of their roles and their groups' roles. K orders them as the permission check reads
// them: by that level, then by RECORDID; the first row decides. On MariaDB every SELECT is a
// locking read (a clause on the outer one leaves derived tables to the unit's snapshot), so that
// the rows last committed are counted.
BoundSql GrantRows(int kind, const CString& powerId, const PendingChange* change) {
    auto part = [kind](BoundSql select) {
        if (kind != 3)
            return select;
        BoundSql locked;
        locked += L"(";
        locked += select;
        locked += L" LOCK IN SHARE MODE)";
        return locked;
    };
    auto from = [change](const wchar_t* table, const wchar_t* alias) { return Source(table, alias, change); };
    // As digits: a column of a derived table holding an added row equals no text.
    auto power = [&powerId] { return StoredValue(powerId); };
    BoundSql own;
    own += L"SELECT USERID, RECORDID AS K, AVAILABLE FROM ";
    own += from(L"SYSUSER2POWER", nullptr);
    own += L" WHERE POWERID = ";
    own += power();
    BoundSql groups;
    groups += L"SELECT M.USERID, 4294967296 + G.RECORDID, G.AVAILABLE FROM ";
    groups += from(L"SYSUSERGROUP2POWER", L"G");
    groups += L" JOIN ";
    groups += from(L"SYSUSER2GROUP", L"M");
    groups += L" ON M.GROUPID = G.GROUPID WHERE G.POWERID = ";
    groups += power();
    BoundSql userRoles;
    userRoles += L"SELECT USERID, ROLEID FROM ";
    userRoles += from(L"SYSUSER2ROLE", nullptr);
    BoundSql groupRoles;
    groupRoles += L"SELECT M.USERID, L.ROLEID FROM ";
    groupRoles += from(L"SYSUSER2GROUP", L"M");
    groupRoles += L" JOIN ";
    groupRoles += from(L"SYSUSERGROUP2ROLE", L"L");
    groupRoles += L" ON L.GROUPID = M.GROUPID";
    BoundSql roles;
    roles += L"SELECT H.USERID, 8589934592 + R.RECORDID, R.AVAILABLE FROM ";
    roles += from(L"SYSROLE2POWER", L"R");
    roles += L" JOIN (";
    roles += part(userRoles);
    roles += L" UNION ";
    roles += part(groupRoles);
    roles += L") H ON H.ROLEID = R.ROLEID WHERE R.POWERID = ";
    roles += power();
    BoundSql rows = part(own);
    rows += L" UNION ALL ";
    rows += part(groups);
    rows += L" UNION ALL ";
    rows += part(roles);
    return rows;
}

// The enabled users with a password whose first grant of the power holds (AVAILABLE 1 or 2).
BoundSql AdministratorsSql(int kind, const CString& powerId, const PendingChange* change) {
    const BoundSql grants = GrantRows(kind, powerId, change);
    BoundSql sql;
    sql += L"SELECT U.USERID, U.LOCKBYTIME, U.STVALIDDATE, U.ENDVALIDDATE FROM ";
    sql += Source(L"SYSUSER", L"U", change);
    sql += L" JOIN (";
    sql += grants;
    sql += L") G ON G.USERID = U.USERID JOIN (SELECT USERID, MIN(K) AS K FROM (";
    sql += grants;
    sql +=
        L") A GROUP BY USERID) F ON F.USERID = G.USERID AND F.K = G.K WHERE U.ENABLEFLAG <> 0 AND "
        L"U.LOGONPSWD <> '' AND G.AVAILABLE IN (1, 2)";
    if (kind == 3)
        sql += L" LOCK IN SHARE MODE";
    return sql;
}

// The users who can log on and hold "POW_USERS" as the permission check reads it, with the pending
// change seen as made when one is given; -1 when the tables cannot answer (a database without them
// guards nothing), with the reason in error. On MariaDB the power's row is locked first, so that
// guarded writes of two processes take turns (SQLite's write lock already serialises them).
int LogonAdministrators(COvAppSQLServer& service, CString& error, const PendingChange* change = nullptr) {
    const int kind = EngineKind(&service);
    BoundSql sql;
    sql += L"SELECT POWERID FROM ";
    sql += Source(L"SYSPOWER", nullptr, change);
    sql += L" WHERE POWERCODE = 'POW_USERS'";
    if (kind == 3)
        sql += L" FOR UPDATE";
    COXObject power;
    error.Empty();
    const bool read = sql.values.IsEmpty()
                          ? service.ReadQueryRecord(sql.text, &power, -1, &error)
                          : service.ReadQueryRecord(sql.text, sql.values, &power, -1, &error);
    if (!read)
        return error.IsEmpty() ? 0 : -1;
    const CString powerId = power.GetValue(L"POWERID");
    if (powerId.IsEmpty())
        return 0;
    const BoundSql count = AdministratorsSql(kind, powerId, change);
    COXRecordSet rows;
    if (!service.ReadQueryRecords(count.text, count.values, &rows, -1, &error)) {
        if (error.IsEmpty())
            error = L"the administrators of users cannot be read";
        return -1;
    }
    std::set<int> users;
    for (int i = 0; i < rows.GetCount(); ++i) {
        COXObject& row = *rows.GetAt(i);
        // Logon refuses a user locked by time outside their period.
        if (COXStringHelper::ParseINT(row.GetValue(L"LOCKBYTIME")) != 0 &&
            !COvPowerServer::CheckPeriod(row).IsEmpty())
            continue;
        users.insert(COXStringHelper::ParseINT(row.GetValue(L"USERID")));
    }
    return static_cast<int>(users.size());
}

// The columns of a user's row that decide whether they can log on and administer, and the code
// that names a power. A logon's own writes (ONLINEFLAG, ACTIVETIME) touch none of them.
bool TouchesAdministrators(IResObject* res, COXObject* record) {
    if (!DecidesAdministrators(res))
        return false;
    CString value;
    if (res->GetTableName().CompareNoCase(L"SYSPOWER") == 0)
        return record->Lookup(L"POWERID", value) || record->Lookup(L"POWERCODE", value);
    if (res->GetTableName().CompareNoCase(L"SYSUSER") != 0)
        return true;
    for (const wchar_t* column :
         {L"USERID", L"ENABLEFLAG", L"LOGONPSWD", L"LOCKBYTIME", L"STVALIDDATE", L"ENDVALIDDATE"})
        if (record->Lookup(column, value))
            return true;
    return false;
}

// Whether the linked rows a change of the template's record writes with it (an update: the links
// whose own field the record holds; a delete: every link, and the links of the rows it deletes) lie
// in the tables that decide the administrators.
bool LinksReachAdministrators(IResObject* res, int resPosition, COXObject* record, std::set<int>& seen) {
    IComClientObject* metadata = GetClientObject();
    if (!res || !metadata || !seen.insert(res->GetSYSRESID()).second)
        return false;
    CArray<ISysResLink*>* links = res->GetResLinks();
    for (INT_PTR i = 0; links && i < links->GetSize(); ++i) {
        ISysResLink* link = links->GetAt(i);
        CString value;
        if (link->GetSysResField().IsEmpty() || link->GetLinkResField().IsEmpty() ||
            (record && !record->Lookup(link->GetSysResField(), value)))
            continue;
        IResObject* linked = metadata->GetResObject(link->GetLinkResID(), resPosition, nullptr);
        if (DecidesAdministrators(linked))
            return true;
        if (!record && link->GetResLinkType() == 0 &&
            LinksReachAdministrators(linked, resPosition, nullptr, seen))
            return true;
    }
    return false;
}

bool LinksReachAdministrators(IResObject* res, int resPosition, COXObject* record) {
    CArray<ISysResLink*>* links = res ? res->GetResLinks() : nullptr;
    if (!links || links->IsEmpty())
        return false;
    std::set<int> seen;
    return LinksReachAdministrators(res, resPosition, record, seen);
}

// The columns the count reads; a database without one of them guards nothing.
bool AdministratorTablesPresent(COvAppSQLServer& service) {
    static const wchar_t* const kColumns[][2] = {
        {L"SYSPOWER", L"POWERCODE"},      {L"SYSUSER", L"LOGONPSWD"},
        {L"SYSUSER", L"LOCKBYTIME"},      {L"SYSUSER", L"STVALIDDATE"},
        {L"SYSUSER", L"ENDVALIDDATE"},    {L"SYSUSER", L"ENABLEFLAG"},
        {L"SYSUSER2POWER", L"AVAILABLE"}, {L"SYSUSERGROUP2POWER", L"AVAILABLE"},
        {L"SYSROLE2POWER", L"AVAILABLE"}, {L"SYSUSER2GROUP", L"GROUPID"},
        {L"SYSUSER2ROLE", L"ROLEID"},     {L"SYSUSERGROUP2ROLE", L"ROLEID"}};
    for (const auto& column : kColumns) {
        CString error;
        if (service.IsTableHasField(column[0], column[1], -1, &error) == 0)
            return false;
    }
    return true;
}

// Before a guarded write: the administrators counted into before, or the refusal when they cannot
// be counted though their tables are there (a lock wait that timed out, a deadlock).
CString AdministratorsBefore(COvAppSQLServer& service, int& before) {
    CString error;
    before = LogonAdministrators(service, error);
    if (before >= 0 || !AdministratorTablesPresent(service))
        return CString();
    return error.IsEmpty() ? CString(L"the administrators of users cannot be read") : error;
}

// After a guarded write, or before it with the change seen as made: the refusal when there were
// administrators before and none is left, or when they cannot be counted; empty text when the
// write may stay.
CString AdministratorsLeft(COvAppSQLServer& service, int before, const PendingChange* change = nullptr) {
    if (before <= 0)
        return CString();
    CString error;
    const int after = LogonAdministrators(service, error, change);
    if (after > 0)
        return CString();
    return after == 0
               ? LoadModuleString(L"ID_SQLSERVER_LASTADMIN", L"此操作后将没有可以管理用户的启用用户，未保存")
               : error;
}

// A store that keeps no transaction (the remote web database, kind 6): a write refused after it
// was made would stay, so the guard decides before the write, counting as if it were made.
bool KeepsNoTransaction(COvAppSQLServer& service) {
    DBCONNINFO info;
    service.GetAppDBConnInfo(&info, 0);
    return info.DatabaseType == 6;
}

bool OwnAccount(IResObject* res, int instId, int userId) {
    return userId > 0 && instId == userId && res->GetTableName().CompareNoCase(L"SYSUSER") == 0;
}

// A user switching their own account off while logged on.
bool DisablesOwnAccount(IResObject* res, int instId, int userId, COXObject* record) {
    CString flag;
    return OwnAccount(res, instId, userId) && record->Lookup(L"ENABLEFLAG", flag) &&
           std::wcstol(flag.Trim().GetString(), nullptr, 10) == 0;
}

// What a write needs before it starts.
struct WriteCheck {
    bool keyAbove0 = false;  // the key argument must be above 0
    bool record = false;     // the record must hold properties
};

// The template of a write, or null with the message of the first check that fails in text. With
// plan, the template's write plan is kept there and the key column read from it.
IResObject* WriteTemplate(int resId, int resPosition, int instId, COXObject* record, WriteCheck check,
                          CString& text, std::shared_ptr<const CResWritePlan>* plan = nullptr) {
    IComClientObject* metadata = GetClientObject();
    if (!metadata) {
        text =
            LoadModuleString(L"ID_APPDBACCESSOR_ADDRECD_NOCLIENTOBJECT", L"应用数据服务未配置资源通信模块");
        return nullptr;
    }
    if (check.keyAbove0 && instId <= 0) {
        text = LoadModuleString(L"ID_APPDBACCESSOR_ADDRECD_RESINSIDISNULL", L"资源记录ID小等于0");
        return nullptr;
    }
    if (resId < 1) {
        text = LoadModuleString(L"ID_APPDBACCESSOR_ADDRECD_NOSYSRESID", L"未设定资源类型");
        return nullptr;
    }
    if (check.record && (!record || record->IsEmpty())) {
        text = LoadModuleString(L"ID_APPDBACCESSOR_ADDRECD_PROPISEMPTY", L"未设定资源记录属性");
        return nullptr;
    }
    IResObject* res = metadata->GetResObject(resId, resPosition, nullptr);
    if (!res) {
        text.Format(LoadModuleString(L"ID_APPDBACCESSOR_ADDRECD_NORESTEMPL",
                                     L"未找到资源模板,资源ID=%d，它可能已被其他用户删除"),
                    resId);
        return nullptr;
    }
    if (plan)
        *plan = res->GetWritePlan();
    if (plan ? (*plan)->keyField.IsEmpty() : KeyFieldOf(res).IsEmpty()) {
        text.Format(
            LoadModuleString(L"ID_APPDBACCESSOR_ADDRECD_NOKEYFIELD", L"资源模板: [%s] 未设置主键字段"),
            res->GetSysResName().GetString());
        return nullptr;
    }
    return res;
}

// The power service's decision; without a power service nothing is checked.
bool Allowed(IResObject* res, int userId, int instId, int powerType, COXObject* record) {
    IPowerServer* power = GetPowerServer();
    return !power || power->CheckResPower(res, userId, instId, powerType, record) == 1;
}

// The record's values of date, integer and floating-point fields must convert, since the SQL
// builder would write a value that does not as now, 0 or 0.0. Empty text when they do, else the
// message of the first that does not.
CString UnconvertedValue(const CResWritePlan& plan, COXObject* record) {
    for (const size_t at : plan.converted) {
        const CResWritePlan::Field& planned = plan.fields[at];
        const int type = planned.type;
        const CString* found = record->Find(planned.key);
        if (!found)
            continue;
        CString value = *found;
        value.Trim();
        if (value.IsEmpty())
            continue;
        bool converts = true;
        CString kind;
        if (type == 1) {
            COleDateTime parsed;
            converts = parsed.ParseDateTime(value);
            kind = LoadModuleString(L"ID_APPDBACCESSOR_KINDDATETIME", L"日期时间");
        } else if (type == 2) {
            errno = 0;
            wchar_t* end = nullptr;
            long long number = std::wcstoll(value.GetString(), &end, 10);
            converts = errno == 0 && end && *end == 0 && number >= INT_MIN && number <= INT_MAX;
            kind = LoadModuleString(L"ID_APPDBACCESSOR_KINDINTEGER", L"整数");
        } else {
            errno = 0;
            const wchar_t* end = nullptr;
            double number = TextToDouble(value.GetString(), &end);
            converts = errno == 0 && end && *end == 0 && std::isfinite(number);
            kind = LoadModuleString(L"ID_APPDBACCESSOR_KINDNUMBER", L"数字");
        }
        if (!converts) {
            CString name = planned.field->GetFieldChnName();
            CString text;
            text.Format(LoadModuleString(L"ID_APPDBACCESSOR_BADFIELDVALUE", L"字段[%s]的值[%s]不是有效的%s")
                            .GetString(),
                        (name.IsEmpty() ? planned.name : name).GetString(),
                        COXStringHelper::MidWordCount(value, 40, L"...").GetString(), kind.GetString());
            return text;
        }
    }
    return CString();
}

CString UnconvertedValue(IResObject* res, COXObject* record) {
    return UnconvertedValue(*res->GetWritePlan(), record);
}

// The builder writes an empty number as NULL (a new record's as the column's default, when it has
// one): one given empty (or blanks) for a column that may not be NULL is refused in words. Empty
// text when there is none.
CString EmptiedRequiredNumber(const CResWritePlan& plan, COXObject* record, bool adding) {
    for (const size_t at : plan.notNullChecked) {
        const CResWritePlan::Field& planned = plan.fields[at];
        if ((planned.type != 2 && planned.type != 3) || (adding && !planned.defaultValue.IsEmpty()))
            continue;
        const CString* found = record->Find(planned.key);
        if (!found)
            continue;
        CString value = *found;
        value.Trim();
        if (!value.IsEmpty())
            continue;
        const CString name = planned.field->GetFieldChnName();
        CString text;
        text.Format(LoadModuleString(L"ID_APPDBACCESSOR_FIELDNOTNULL", L"字段[%s]不允许为空").GetString(),
                    (name.IsEmpty() ? planned.name : name).GetString());
        return text;
    }
    return CString();
}

// Two values of a field as a save writes them: earlier versions wrote a number left empty as 0, so
// an empty read and a stored 0 (such a client saved the record unchanged) are the same.
bool SameStoredValue(int fieldType, const CString& read, const CString& stored) {
    if (read == stored)
        return true;
    if (fieldType != 2 && fieldType != 3)
        return false;
    auto number = [](const CString& text, double& value) {
        CString trimmed = text;
        trimmed.Trim();
        if (trimmed.IsEmpty()) {
            value = 0;
            return true;
        }
        const wchar_t* end = nullptr;
        value = TextToDouble(trimmed.GetString(), &end);
        return end && *end == 0;
    };
    double a = 0;
    double b = 0;
    return number(read, a) && number(stored, b) && a == b;
}

// A write unit of the service for one operation: rolled back unless committed.
class WriteUnitScope {
public:
    explicit WriteUnitScope(COvAppSQLServer& service) : m_service(service) {}
    ~WriteUnitScope() {
        if (m_open)
            m_service.EndWriteUnit(0, nullptr);
    }
    WriteUnitScope(const WriteUnitScope&) = delete;
    WriteUnitScope& operator=(const WriteUnitScope&) = delete;

    bool Open(CString* error) {
        m_open = m_service.BeginWriteUnit(error) != 0;
        return m_open;
    }
    bool Commit(CString* error) {
        m_open = false;
        return m_service.EndWriteUnit(1, error) != 0;
    }

private:
    COvAppSQLServer& m_service;
    bool m_open = false;
};

// Room an add keeps for its thread, reused record after record: the INSERT's text and the
// record's views as the builder tells them, their UTF-8 and the duplicate check's share of it.
struct AddRoom {
    CString viewedSql;
    std::vector<std::wstring_view> wide;
    std::string buffer;
    std::vector<std::string_view> bytes;
    std::vector<std::string_view> checkBytes;
};
thread_local AddRoom t_addRoom;

CString BuilderMissingText() {
    return L"SQL builder is not available";
}

// True when the table holds a row of that key. The names passed the name check.
bool KeyTaken(COvAppSQLServer& service, const CString& table, const CString& keyField, int key) {
    if (table.IsEmpty() || keyField.IsEmpty())
        return false;
    CStringArray values;
    values.Add(COXStringHelper::toString(key));
    COXObject row;
    const CString sql = CString(L"SELECT COUNT(*) AS N FROM ") + table + L" WHERE " + keyField + L"=?";
    return service.ReadQueryRecord(sql, values, &row, -1, nullptr) &&
           COXStringHelper::ParseINT(row.GetValue(L"N")) > 0;
}

}  // namespace

int COvAppSQLServer::ReadTableRecord(int resId, int instId, int resPosition, COXObject* out, int position,
                                     CString* error) {
    try {
        IComClientObject* metadata = GetClientObject();
        IResObject* res = metadata ? metadata->GetResObject(resId, resPosition, error) : nullptr;
        const CString key = KeyFieldOf(res);
        ISQLBuilder* builder = GetSQLBuilder();
        if (!res || key.IsEmpty() || !builder)
            return FALSE;
        CString where;
        where.Format(L"%s = %d", key.GetString(), instId);
        ItemBatch batch;
        builder->BuildSelectSQL(res, EngineKind(this), 1, batch.get(), where, nullptr);
        if (batch.IsEmpty())
            return FALSE;
        return ReadBatchQuery(batch.get(), out, position, error);
    } catch (...) {
        g_AppLogger.LogError(L"SQL serrver unknown error in ReadTableRecord");
        return FALSE;
    }
}

int COvAppSQLServer::AddNewResTableRecord(int resId, int* instId, COXObject* record, int resPosition,
                                          int userId, CString* error, int* failCode) {
    auto fail = [&](const CString& text, int code) {
        if (code && failCode)
            *failCode = code;
        if (error)
            *error = text;
        g_AppLogger.LogDebug(L"Add New Res Table Record:%s", text);
        return FALSE;
    };
    try {
        CString text;
        std::shared_ptr<const CResWritePlan> plan;
        IResObject* res = WriteTemplate(resId, resPosition, 1, record, WriteCheck{false, true}, text, &plan);
        if (!res)
            return fail(text, 0);
        // The steps below read the template through this one plan, and the engine kind once.
        OvServer::WritePlanScope planScope(res, plan);
        OvServer::EngineKindScope kindScope(this);
        const int given = instId ? *instId : 0;
        if (!Allowed(res, userId, given, 2, record)) {
            text.Format(LoadModuleString(L"ID_SQLSERVER_USERNOPOWERTOADDNEW", L"没有新增 %s 记录的权限"),
                        res->GetSysResName().GetString());
            return fail(text, 2);
        }
        if (!MakeAutoValues(res, record, &text))
            return fail(text, 0);
        if (!CheckNotNullFields(res, record, &text))
            return fail(text, 3);
        text = EmptiedRequiredNumber(*plan, record, true);
        if (!text.IsEmpty())
            return fail(text, 3);
        text = UnconvertedValue(*plan, record);
        if (!text.IsEmpty())
            return fail(text, 0);
        // The duplicate check, the id and the insert run in one write transaction: no other
        // writer of this process or another comes between check and insert. What comes before
        // holds no write lock, so that writers of other threads overlap it: the check's statement
        // is made before, and only run inside.
        DuplicateCheck check;
        if (!plan->disableCheckExist &&
            !PrepareDuplicateCheck(res, record, TRUE, true, check, nullptr, &text) && check.refused)
            return fail(text, 1);
        // So is the INSERT when only its key waits for the id: the unit binds the id alone.
        ISQLBuilder* builder = GetSQLBuilder();
        const int kind = EngineKind(this);
        ItemBatch keyed;
        INT_PTR keyIndex = -1;
        auto buildKeyed = [&] {
            return builder && builder->BuildKeyedInsertSQL(res, plan, kind, record, keyed.get(), &keyIndex) &&
                   keyed.items.GetSize() == 1 && keyIndex >= 0 && keyIndex < keyed.items[0]->VALUES.GetSize();
        };
        // On SQLite the builder most often tells the statement and the record's texts it binds
        // without making them (the same columns as this thread's last record of the template).
        AddRoom& addRoom = ThreadOwn(t_addRoom);
        CString& viewedSql = addRoom.viewedSql;
        std::vector<std::wstring_view>& wide = addRoom.wide;
        const bool viewed =
            builder && kind == 4 &&
            builder->BuildKeyedInsertViews(res, plan, kind, record, &viewedSql, &wide, &keyIndex) &&
            keyIndex >= 0 && static_cast<size_t>(keyIndex) < wide.size();
        const bool early = viewed || buildKeyed();
        // On SQLite its values are converted for the engine before too, and the unit runs it as a
        // statement kept for its connection.
        std::string& buffer = addRoom.buffer;
        std::vector<std::string_view>& bytes = addRoom.bytes;
        bytes.clear();
        if (early && kind == 4) {
            auto viewOf = [](const auto& value) -> std::wstring_view {
                if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::wstring_view>)
                    return value;
                else
                    return value.view();
            };
            auto convert = [&](const auto& values) {
                size_t room = 0;
                for (const auto& value : values)
                    room += viewOf(value).size() * 4;
                if (buffer.size() < room)
                    buffer.resize(room);
                char* p = buffer.data();
                for (const auto& value : values) {
                    char* const start = p;
                    p = WriteWideAsUtf8(p, viewOf(value));
                    bytes.emplace_back(start, static_cast<size_t>(p - start));
                }
            };
            if (viewed)
                convert(wide);
            else
                convert(keyed.items[0]->VALUES);
            // The check's values are most often among the INSERT's, viewed in the same record:
            // their UTF-8 is made once.
            std::vector<std::string_view>& checkBytes = addRoom.checkBytes;
            checkBytes.clear();
            if (viewed && check.steady && !check.views.empty()) {
                for (std::wstring_view value : check.views) {
                    size_t i = 0;
                    while (i < wide.size() &&
                           (wide[i].data() != value.data() || wide[i].size() != value.size()))
                        ++i;
                    if (i == wide.size())
                        break;
                    checkBytes.push_back(bytes[i]);
                }
                if (checkBytes.size() == check.views.size())
                    check.utf8 = checkBytes;
            }
        }
        WriteUnitScope unit(*this);
        if (!unit.Open(&text))
            return fail(text, 0);
        // An add to the tables that decide who administers (a user's own grant withholding the
        // power over users, say) is counted as a change is: before it, and after it inside the
        // unit, or, where no transaction undoes it, before it as if it were made.
        int admins = -1;
        if (DecidesAdministrators(plan->tableName)) {
            text = AdministratorsBefore(*this, admins);
            if (!text.IsEmpty())
                return fail(text, 0);
        }
        const bool decidedFirst = admins >= 0 && KeepsNoTransaction(*this);
        if (!check.Sql().IsEmpty()) {
            int found = 0;
            if (RunDuplicateCheck(check, &found, &text)) {
                if (found > 0 && instId)
                    *instId = found;
                return fail(text, 1);
            }
        }
        const CString& table = plan->tableName;
        const CString& keyField = plan->keyField;
        int key = given;
        CString keyText;
        // The record's key and template; keyText is made again before any further use.
        auto markRecord = [&] {
            static const COXObject::MadeKey instKey(L"PAM_RESINSTID"), resKey(L"PAM_RESID");
            (*record)[plan->keyFieldKey] = keyText;
            (*record)[instKey] = std::move(keyText);
            (*record)[resKey] = plan->resIdText;
        };
        // A second try when the id mark stood behind rows stored by other means: every new
        // record would fail on the same id, so the mark moves past them inside this unit.
        for (bool retried = false;; retried = true) {
            key = given;
            if (key <= 0) {
                text.Empty();
                key = GetNextRecordID(table, keyField, &text, 0);
                if (key < 1) {
                    if (instId)
                        *instId = 0;
                    if (text.IsEmpty())
                        text.Format(
                            LoadModuleString(L"ID_APPDBACCESSOR_NONEWRECORDID", L"无法取得表 %s 的新记录编号")
                                .GetString(),
                            table.GetString());
                    return fail(text, 0);
                }
            }
            keyText = COXStringHelper::toString(key);
            if (decidedFirst) {
                const PendingChange change{table, keyField, key, record, plan.get(), true, nullptr};
                text = AdministratorsLeft(*this, admins, &change);
                if (!text.IsEmpty()) {
                    if (instId)
                        *instId = 0;
                    return fail(text, 0);
                }
            }
            // A keyed INSERT reads none of them: they are written after the unit.
            if (!early)
                markRecord();

            ItemBatch batch;
            IDbStatement* kept = nullptr;
            if (early) {
                kept = bytes.empty() ? nullptr : UnitStatement(viewed ? viewedSql : keyed.items[0]->SQL);
                // Without a kept statement the INSERT runs from its batch, made now if the texts were viewed.
                if (!kept && keyed.IsEmpty() && !buildKeyed()) {
                    if (instId)
                        *instId = 0;
                    text.Format(
                        LoadModuleString(L"ID_APPDBACCESSOR_NOINSERTSQL", L"资源 %s 的记录无法生成插入语句")
                            .GetString(),
                        res->GetSysResName().GetString());
                    return fail(text, 0);
                }
                if (!kept)
                    keyed.items[0]->VALUES[keyIndex] = keyText;
            } else if (!builder ||
                       !builder->BuildBoundInsertSQL(res, EngineKind(this), record, key, batch.get()) ||
                       batch.IsEmpty()) {
                if (instId)
                    *instId = 0;
                if (!builder)
                    text = BuilderMissingText();
                else
                    text.Format(
                        LoadModuleString(L"ID_APPDBACCESSOR_NOINSERTSQL", L"资源 %s 的记录无法生成插入语句")
                            .GetString(),
                        res->GetSysResName().GetString());
                return fail(text, 0);
            }
            text.Empty();
            if (kept) {
                // The key's digits (the id is at least 1).
                char digits[16];
                char* end = digits + sizeof digits;
                char* start = end;
                for (unsigned rest = static_cast<unsigned>(key); rest; rest /= 10)
                    *--start = static_cast<char>('0' + rest % 10);
                bytes[static_cast<size_t>(keyIndex)] =
                    std::string_view(start, static_cast<size_t>(end - start));
                // The key bound as the integer it is stored as, where its column stores one.
                const std::uint64_t keyBit =
                    keyIndex < 64 && kept->ColumnTakesWholes(plan->StatementTable().view(), keyField.view())
                        ? std::uint64_t{1} << keyIndex
                        : 0;
                if (kept->ExecuteUtf8(bytes, &text, nullptr, keyBit))
                    break;
            } else if (ExecuteBatchSQL(early ? keyed.get() : batch.get(), userId, &text, TRUE)) {
                break;
            }
            CString moveText;
            if (!retried && given <= 0 && KeyTaken(*this, table, keyField, key) &&
                MoveIdMarkPastStored(table, keyField, &moveText))
                continue;
            if (early)
                markRecord();
            if (instId)
                *instId = 0;
            if (error)
                *error = text;
            g_AppLogger.LogError(L"Add New Res Table Record:%s", text);
            return FALSE;
        }
        if (admins >= 0 && !decidedFirst) {
            text = AdministratorsLeft(*this, admins);
            if (!text.IsEmpty()) {
                if (instId)
                    *instId = 0;
                return fail(text, 0);
            }
        }
        if (early && plan->logInsert)
            markRecord();
        if (plan->logInsert)
            if (IPowerServer* power = GetPowerServer())
                power->WriteAddNewDataLog(res, key, userId, record);
        text.Empty();
        const bool committed = unit.Commit(&text);
        if (early && !plan->logInsert)
            markRecord();
        if (!committed) {
            if (instId)
                *instId = 0;
            if (error)
                *error = text;
            g_AppLogger.LogError(L"Add New Res Table Record:%s", text);
            return FALSE;
        }
        if (instId)
            *instId = key;
        FillNewRecordRefTexts(res, record, error);
        return TRUE;
    } catch (...) {
        const CString text = L"SQL serrver unknown error in AddNewResTableRecord";
        g_AppLogger.LogError(L"%s", text);
        if (error)
            *error = text;
        return FALSE;
    }
}

int COvAppSQLServer::UpdateResTableRecord(int resId, int instId, COXObject* record, int resPosition,
                                          int userId, CString* error, int* failCode) {
    auto fail = [&](const CString& text) {
        if (error)
            *error = text;
        g_AppLogger.LogError(L"Update table record:%s", text);
        return FALSE;
    };
    try {
        CString text;
        IResObject* res = WriteTemplate(resId, resPosition, instId, record, WriteCheck{true, true}, text);
        if (!res)
            return fail(text);
        if (!Allowed(res, userId, instId, 3, record)) {
            text.Format(LoadModuleString(L"ID_SQLSERVER_USERNOPOWERTOMODIFY", L"您没有修改 %s 记录的权限"),
                        GetResInstName(res, instId).GetString());
            return fail(text);
        }
        text = EmptiedRequiredNumber(*res->GetWritePlan(), record, false);
        if (text.IsEmpty())
            text = UnconvertedValue(res, record);
        if (!text.IsEmpty())
            return fail(text);
        if (DisablesOwnAccount(res, instId, userId, record))
            return fail(LoadModuleString(L"ID_SQLSERVER_DISABLESELF", L"不能停用当前登录的用户自己"));
        // A record is written only while its row is stored, and one sent with the values it was
        // read with only while the row still holds them: the check and the update run in one
        // write unit.
        CString readValues;
        const bool checkRead = record->Lookup(kReadValuesKey, readValues);
        if (checkRead)
            record->RemoveKey(kReadValuesKey);
        WriteUnitScope unit(*this);
        if (!unit.Open(&text))
            return fail(text);
        // The last administrator is kept: counted before the change and after it, the unit rolls
        // back a change that leaves none. A logon's own writes are not counted.
        int admins = -1;
        if (TouchesAdministrators(res, record) || LinksReachAdministrators(res, resPosition, record)) {
            text = AdministratorsBefore(*this, admins);
            if (!text.IsEmpty())
                return fail(text);
        }
        COXObject stored;
        if (checkRead ? !StillAsRead(res, instId, resPosition, readValues, text)
                      : !StillStored(res, instId, stored, text)) {
            if (failCode)
                *failCode = kChangedSinceRead;
            return fail(text);
        }
        int found = 0;
        if (CheckDuplicateFields(res, record, FALSE, &found, &text) && found > 0) {
            // Code 1 as for an add, so a card refuses it in its own words.
            if (failCode)
                *failCode = 1;
            return fail(text);
        }
        ISQLBuilder* builder = GetSQLBuilder();
        if (!builder)
            return fail(BuilderMissingText());
        const int kind = EngineKind(this);
        CString where;
        where.Format(L" %s = %d", KeyFieldOf(res).GetString(), instId);
        ItemBatch batch;
        if (!builder->BuildUpdateSQL(res, kind, record, batch.get(), where)) {
            text.Format(LoadModuleString(L"ID_APPDBACCESSOR_NOUPDATESQL", L"资源 %s 的记录无法生成更新语句")
                            .GetString(),
                        res->GetSysResName().GetString());
            return fail(text);
        }
        std::vector<LinkedEdit> linked;
        UpdateLinkedRecords(res, instId, resPosition, record, batch.get(), &linked);
        // Where no transaction undoes the write, the count decides before it, as if it and the
        // linked rows' changes were made.
        const bool decidedFirst = admins >= 0 && KeepsNoTransaction(*this);
        if (decidedFirst) {
            const std::shared_ptr<const CResWritePlan> plan = res->GetWritePlan();
            const PendingChange change{res->GetTableName(), KeyFieldOf(res), instId, record,
                                       plan.get(),          false,           &linked};
            text = AdministratorsLeft(*this, admins, &change);
            if (!text.IsEmpty())
                return fail(text);
        }
        text.Empty();
        if (!ExecuteBatchSQL(batch.get(), userId, &text, TRUE))
            return fail(text);
        if (!decidedFirst) {
            text = AdministratorsLeft(*this, admins);
            if (!text.IsEmpty())
                return fail(text);
        }
        if (res->GetTableDict()->GetLogupdateFlag())
            if (IPowerServer* power = GetPowerServer())
                power->WriteUpdateDataLog(res, instId, userId, record);
        text.Empty();
        if (!unit.Commit(&text))
            return fail(text);
        FillUpdatedRecordRefTexts(res, record, error);
        return TRUE;
    } catch (...) {
        const CString text = L"SQL serrver unknown error in UpdateResTableRecord";
        g_AppLogger.LogError(L"%s", text);
        if (error)
            *error = text;
        return FALSE;
    }
}

bool COvAppSQLServer::StillStored(IResObject* res, int instId, COXObject& stored, CString& text) {
    const CString key = KeyFieldOf(res);
    CString sql;
    sql.Format(L"SELECT %s FROM %s WHERE %s = %d", key.GetString(), res->GetTableName().GetString(),
               key.GetString(), instId);
    // The lock keeps other writers off the row until the update commits.
    if (EngineKind(this) == 3)
        sql += L" FOR UPDATE";
    if (ReadQueryRecord(sql, &stored, -1, &text) && !stored.GetValue(key).IsEmpty())
        return true;
    text = LoadModuleString(L"ID_SQLSERVER_RECORDGONE", L"记录已不存在，可能已被其他用户删除");
    return false;
}

bool COvAppSQLServer::StillAsRead(IResObject* res, int instId, int resPosition, const CString& readValues,
                                  CString& text) {
    COXObject read;
    read.FromXML(readValues);
    const CString key = KeyFieldOf(res);
    COXObject stored;
    if (!StillStored(res, instId, stored, text))
        return false;
    if (!ReadTableRecord(res->GetSYSRESID(), instId, resPosition, &stored, -1, &text) ||
        stored.GetValue(key).IsEmpty()) {
        text = LoadModuleString(L"ID_SQLSERVER_RECORDGONE", L"记录已不存在，可能已被其他用户删除");
        return false;
    }
    ISysTableFields* fields = res->GetTableFields();
    CArray<ISysTableField*>* list = fields ? fields->GetFields() : nullptr;
    for (INT_PTR i = 0; list && i < list->GetSize(); ++i) {
        ISysTableField* field = list->GetAt(i);
        CString before;
        CString now;
        if (field->GetLogicFlag() || !read.Lookup(field->GetFieldName(), before) ||
            !stored.Lookup(field->GetFieldName(), now) || SameStoredValue(field->GetFieldType(), before, now))
            continue;
        g_AppLogger.LogInfo(L"Record %d of %s changed since it was read: field %s", instId,
                            res->GetTableName().GetString(), field->GetFieldName().GetString());
        text =
            LoadModuleString(L"ID_SQLSERVER_RECORDCHANGED", L"记录在读取后已被其他用户修改，本次修改未保存");
        return false;
    }
    return true;
}

int COvAppSQLServer::DeleteResTableRecord(int resId, int instId, int resPosition, int userId,
                                          CString* error) {
    auto fail = [&](const CString& text) {
        if (error)
            *error = text;
        g_AppLogger.LogError(L"delete table record:%s", text);
        return FALSE;
    };
    try {
        CString text;
        IResObject* res = WriteTemplate(resId, resPosition, instId, nullptr, WriteCheck{true, false}, text);
        if (!res)
            return fail(text);
        if (!Allowed(res, userId, instId, 4, nullptr)) {
            text.Format(LoadModuleString(L"ID_SQLSERVER_USERNOPOWERTODELETE", L"您没有删除 %s 记录的权限"),
                        GetResInstName(res, instId).GetString());
            return fail(text);
        }
        if (OwnAccount(res, instId, userId))
            return fail(LoadModuleString(L"ID_SQLSERVER_DELETESELF", L"不能删除当前登录的用户自己"));
        ISQLBuilder* builder = GetSQLBuilder();
        if (!builder)
            return fail(BuilderMissingText());
        CString where;
        where.Format(L" %s = %d", KeyFieldOf(res).GetString(), instId);
        const CString sql = builder->BuildDeleteSQL(res, EngineKind(this), where);
        if (sql.IsEmpty()) {
            text.Format(LoadModuleString(L"ID_APPDBACCESSOR_NODELETESQL", L"资源 %s 的记录无法生成删除语句")
                            .GetString(),
                        res->GetSysResName().GetString());
            return fail(text);
        }
        ItemBatch batch;
        batch.Append(sql);
        // Named before anything is deleted.
        const CString name = GetResInstName(res, instId);
        std::set<std::pair<int, int>> visited;
        std::vector<LinkedEdit> linked;
        if (!DeleteLinkedRecords(res, instId, resPosition, batch.get(), visited, &text, &linked) &&
            !text.IsEmpty())
            return fail(text);
        text.Empty();
        // A delete from the tables that decide who administers, or of rows linked there, runs in one
        // unit, undone when it leaves no enabled user holding the power over users.
        const bool guarded =
            DecidesAdministrators(res) || LinksReachAdministrators(res, resPosition, nullptr);
        WriteUnitScope unit(*this);
        if (guarded && !unit.Open(&text))
            return fail(text);
        int admins = -1;
        if (guarded) {
            text = AdministratorsBefore(*this, admins);
            if (!text.IsEmpty())
                return fail(text);
        }
        // Where no transaction undoes the delete, the count decides before it, as if it were made.
        const bool decidedFirst = admins >= 0 && KeepsNoTransaction(*this);
        if (decidedFirst) {
            const PendingChange change{
                res->GetTableName(), KeyFieldOf(res), instId, nullptr, nullptr, false, &linked};
            text = AdministratorsLeft(*this, admins, &change);
            if (!text.IsEmpty())
                return fail(text);
        }
        if (!ExecuteBatchSQL(batch.get(), userId, &text, TRUE))
            return fail(text);
        if (!decidedFirst) {
            text = AdministratorsLeft(*this, admins);
            if (!text.IsEmpty())
                return fail(text);
        }
        if (guarded && !unit.Commit(&text))
            return fail(text);
        // The log follows the stored delete, outside its unit.
        if (res->GetTableDict()->GetLogdeleteFlag())
            if (IPowerServer* power = GetPowerServer())
                power->WriteDeleteDataLog(res, instId, userId, name);
        return TRUE;
    } catch (...) {
        const CString text = L"SQL serrver unknown error in DeleteResTableRecord";
        g_AppLogger.LogError(L"%s", text);
        if (error)
            *error = text;
        return FALSE;
    }
}

BOOL COvAppSQLServer::UpdateLinkedRecords(IResObject* res, int instId, int resPosition, COXObject* record,
                                          CArray<EXESQLITEM*>* batch, std::vector<LinkedEdit>* edits) {
    const CString key = KeyFieldOf(res);
    IComClientObject* metadata = GetClientObject();
    ISQLBuilder* builder = GetSQLBuilder();
    if (!res || key.IsEmpty() || !record || !batch || !metadata || !builder)
        return FALSE;
    const int kind = EngineKind(this);
    CArray<ISysResLink*>* links = res->GetResLinks();
    for (INT_PTR i = 0; links && i < links->GetSize(); ++i) {
        ISysResLink* link = links->GetAt(i);
        const CString ownField = link->GetSysResField();
        const CString linkField = link->GetLinkResField();
        if (ownField.IsEmpty() || linkField.IsEmpty())
            continue;
        IResObject* linked = metadata->GetResObject(link->GetLinkResID(), resPosition, nullptr);
        CString newValue;
        if (!linked || KeyFieldOf(linked).IsEmpty() || !record->Lookup(ownField, newValue))
            continue;
        CString sql;
        sql.Format(L"SELECT %s FROM %s WHERE %s = %d", ownField.GetString(), res->GetTableName().GetString(),
                   key.GetString(), instId);
        COXObject row;
        if (!ReadQueryRecord(sql, &row, -1, nullptr))
            continue;
        const CString stored = row.GetValue(ownField);
        if (stored.IsEmpty() || stored == newValue)
            continue;
        COXObject match;
        match.SetAt(linkField, stored);
        const CString where = builder->JoinWhere(linked, kind, &match);
        if (where.IsEmpty())
            continue;
        COXObject change;
        change.SetAt(linkField, newValue);
        if (builder->BuildUpdateSQL(linked, kind, &change, batch, where) && edits)
            edits->push_back({linked->GetTableName(), linkField, stored, newValue, 2});
    }
    return TRUE;
}

BOOL COvAppSQLServer::DeleteLinkedRecords(IResObject* res, int instId, int resPosition,
                                          CArray<EXESQLITEM*>* batch, std::set<std::pair<int, int>>& visited,
                                          CString* error, std::vector<LinkedEdit>* edits) {
    if (!res || !batch || !visited.insert({res->GetSYSRESID(), instId}).second)
        return FALSE;
    const CString key = KeyFieldOf(res);
    IComClientObject* metadata = GetClientObject();
    ISQLBuilder* builder = GetSQLBuilder();
    if (key.IsEmpty() || !metadata || !builder)
        return FALSE;
    const int kind = EngineKind(this);
    CArray<ISysResLink*>* links = res->GetResLinks();
    for (INT_PTR i = 0; links && i < links->GetSize(); ++i) {
        ISysResLink* link = links->GetAt(i);
        const CString ownField = link->GetSysResField();
        const CString linkField = link->GetLinkResField();
        if (ownField.IsEmpty() || linkField.IsEmpty())
            continue;
        IResObject* linked = metadata->GetResObject(link->GetLinkResID(), resPosition, nullptr);
        const CString linkedKey = KeyFieldOf(linked);
        if (linkedKey.IsEmpty())
            continue;
        CString sql;
        sql.Format(L"SELECT %s FROM %s WHERE %s = %d", ownField.GetString(), res->GetTableName().GetString(),
                   key.GetString(), instId);
        COXObject row;
        if (!ReadQueryRecord(sql, &row, -1, nullptr))
            continue;
        const CString value = row.GetValue(ownField);
        if (value.IsEmpty())
            continue;
        COXObject match;
        match.SetAt(linkField, value);
        const CString where = builder->JoinWhere(linked, kind, &match);
        if (where.IsEmpty())
            continue;
        const int type = link->GetResLinkType();
        CString statement;
        if (type == 0) {
            statement.Format(L"DELETE FROM %s WHERE %s", linked->GetTableName().GetString(),
                             where.GetString());
        } else if (type == 1) {
            statement.Format(L"UPDATE %s SET %s=NULL WHERE %s", linked->GetTableName().GetString(),
                             linkField.GetString(), where.GetString());
        } else {
            // Neither delete nor detach: the delete is refused rather than guessed.
            if (error)
                error->Format(L"资源 %s 的关联类型 %d 无效,记录未删除", res->GetSysResName().GetString(),
                              type);
            return FALSE;
        }
        batch->InsertAt(0, [&] {
            auto* item = new EXESQLITEM;
            item->SQL = statement;
            return item;
        }());
        if (edits)
            edits->push_back({linked->GetTableName(), linkField, value, CString(), type});
        // Detached rows stay, and so do their own dependants.
        if (type != 0)
            continue;
        COXRecordSet rows;
        sql.Format(L"SELECT %s FROM %s WHERE %s", linkedKey.GetString(), linked->GetTableName().GetString(),
                   where.GetString());
        if (!ReadQueryRecords(sql, &rows, 1, nullptr, 0, 1))
            continue;
        for (int r = 0; r < rows.GetCount(); ++r) {
            int childKey = COXStringHelper::ParseINT(rows.GetAt(r)->GetValue(linkedKey));
            if (!DeleteLinkedRecords(linked, childKey, resPosition, batch, visited, error, edits) && error &&
                !error->IsEmpty())
                return FALSE;
        }
    }
    return TRUE;
}
