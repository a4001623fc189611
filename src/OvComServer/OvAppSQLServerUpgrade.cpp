// COvAppSQLServer: the application database upgrade. Tables listed in the configuration
// database's table dictionary are created or aligned with their resource templates when the
// application's version ("APPVERSION") differs from the database's. Every value goes into the
// statements as a bound value; table names come from the dictionary and pass the name check.
#include <initializer_list>
#include <map>
#include <set>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXField.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysTableDict.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/metadata/ISysTableFields.h"
#include "OvComClient/services/ISQLBuilder.h"
#include "OvComClient/services/ISQLClient.h"
#include "OvComServer/OvAppSQLServer.h"

namespace {

// Holds one row for the database itself and one for each table that was upgraded or marked as
// failed. OBJVERSION's width of 40 and kVersionLength must change together, because failure marks
// are cut to that length.
const wchar_t kCreateVersionTable[] =
    L"CREATE TABLE SYSDBVERSION(OBJECTID INT,OBJECTNAME VARCHAR(50),OBJVERSION VARCHAR(40))";
const wchar_t kCreateFlowTable[] =
    L"CREATE TABLE SYSDBFLOWID(TABLENAME VARCHAR(50),FIELDNAME VARCHAR(50) NULL,MAXRECDID INT)";
// ORDER BY SYSTABLEID fixes the order in which tables are upgraded. The inner SELECT is a scalar
// subquery, so two templates naming the same table would make the whole read fail.
const wchar_t kReadDictionary[] =
    L"SELECT TABLENAME,TABLEVERSION,ENBLEPUBFLAG,CHECKVERFLAG,(SELECT SYSRESTYPE FROM SYSRESTEMPL a where "
    L"a.TABLENAME=b.TABLENAME) AS SYSRESTYPE FROM SYSTABLEDICT b WHERE CHECKVERFLAG=1 ORDER BY SYSTABLEID";
// Serves twice: as the name of the version table, and as the OBJECTNAME of the row that carries
// the database's own version.
const wchar_t kDatabaseObject[] = L"SYSDBVERSION";
// The version of a table whose upgrade failed starts with this; the version it had follows.
const wchar_t kFailedMark[] = L"FAILED:";
// OBJVERSION's width.
const int kVersionLength = 40;

// Compares the first seven characters without regard to case. A shorter or empty version gives a
// shorter prefix and so does not match.
bool IsFailedMark(const CString& version) {
    return version.Left(CString(kFailedMark).GetLength()).CompareNoCase(kFailedMark) == 0;
}

// Lets callers pass a null error when they do not want the text.
void CopyError(CString* error, const CString& text) {
    if (error)
        *error = text;
}

// The items take the place of the question marks from left to right, so their order must follow
// the statement's.
CStringArray Values(std::initializer_list<CString> items) {
    CStringArray values;
    for (const CString& item : items)
        values.Add(item);
    return values;
}

// Deletes the items of a batch at the end of a scope.
struct BatchOwner {
    // Filled by the SQL builder. The destructor frees the items on early returns and when an
    // exception passes through.
    CArray<EXESQLITEM*> items;
    ~BatchOwner() {
        for (EXESQLITEM* item : items)
            delete item;
    }
};

// Deletes the fields of a field list at the end of a scope.
struct FieldsOwner {
    // UpgradeResTable keeps plain pointers to these fields in a map, so the owner has to live as
    // long as that map.
    CArray<COXField*> items;
    ~FieldsOwner() {
        for (COXField* item : items)
            delete item;
    }
};

// The version row of an object: a new OBJECTID, then the row. 0 with the reason in text.
int InsertVersionRow(COvAppSQLServer& service, const CString& object, const CString& version, CString& text) {
    // Ids start at 1, and a lower result counts as failure. The callers rely on this when they
    // take an OBJECTID above 0 as proof that a row exists.
    int id = service.GetNextRecordID(L"SYSDBVERSION", L"OBJECTID", &text, 0);
    if (id < 1)
        return 0;
    return service.ExecuteSQL(L"INSERT INTO SYSDBVERSION(OBJECTID,OBJECTNAME,OBJVERSION) VALUES(?,?,?)",
                              Values({COXStringHelper::toString(id), object, version}), -1, &text, nullptr);
}

}  // namespace

// TRUE means there was nothing to do or the start may go on, even if some tables failed and were
// marked; error can then still hold their text. FALSE means the version table could not be read or
// written, a table that had to be created was not, or an exception was caught.
BOOL COvAppSQLServer::UpgradeAppDatabase(DBCONNINFO* info, CString* error) {
    try {
        CString appVersion = GetAppSysParam(CString(L"APPVERSION"), L"");
        if (appVersion.IsEmpty())
            return TRUE;
        // Runs before the versions are compared, so it also happens on starts where the database
        // is already up to date.
        if (info)
            ConvertTextTables(*info);
        CString text;
        // This value is for a database without a version table, whose new row is written with it.
        // The other branch clears it before reading.
        CString dbVersion = L"0";
        // Upper-cased names of the tables whose last upgrade failed.
        std::set<CString> failedBefore;
        if (IsHasTable(kDatabaseObject, -1, &text)) {
            // One read gives the database's row and the rows of failed tables.
            COXRecordSet rows;
            // The second value is the mark followed by a percent sign, so it finds rows such as
            // FAILED:4.2 whatever version follows the mark.
            if (!ReadQueryRecords(L"SELECT OBJECTNAME,OBJVERSION FROM SYSDBVERSION WHERE OBJECTNAME=? OR "
                                  L"OBJVERSION LIKE ?",
                                  Values({kDatabaseObject, CString(kFailedMark) + L"%"}), &rows, -1, &text)) {
                CopyError(error, text);
                return FALSE;
            }
            // Cleared so that an empty value after the loop tells that no database version was
            // found.
            dbVersion.Empty();
            for (int i = 0; i < rows.GetCount(); ++i) {
                COXObject* row = rows.GetAt(i);
                CString name = row->GetValue(L"OBJECTNAME");
                // The database's row is tested first, which keeps it out of the set of failed
                // tables.
                if (name.CompareNoCase(kDatabaseObject) == 0)
                    dbVersion = row->GetValue(L"OBJVERSION");
                else if (IsFailedMark(row->GetValue(L"OBJVERSION")))
                    failedBefore.insert(COXObject::MakeKey(name));
            }
            // Versions are tested for equality, not order: with 5.2 in the database, both 5.3 and
            // 5.1 start an upgrade.
            if (!dbVersion.IsEmpty() && dbVersion.CompareNoCase(appVersion) == 0) {
                if (failedBefore.empty())
                    return TRUE;
                // The version scripts ran with this version; only the failed tables are tried again.
                g_AppLogger.LogInfo(L"Upgrading the tables that failed at version:%s", appVersion);
                // An unreadable dictionary (0) also gives TRUE here. The marks stay in place, so
                // the next start tries those tables again.
                return UpgradeTables(info, &failedBefore, error) < 0 ? FALSE : TRUE;
            }
            if (dbVersion.IsEmpty()) {
                dbVersion = L"0";
                // The flow table is ensured before the row is inserted, the same order as for a
                // new database below.
                if (!EnsureFlowTable(text) || !InsertVersionRow(*this, kDatabaseObject, dbVersion, text)) {
                    CopyError(error, text);
                    return FALSE;
                }
            }
        } else {
            // The row says "0" until the tables are done, so that a start that stops on the way
            // upgrades again.
            if (!CreateDBTable(kCreateVersionTable, -1, &text) || !EnsureFlowTable(text) ||
                !InsertVersionRow(*this, kDatabaseObject, dbVersion, text)) {
                CopyError(error, text);
                return FALSE;
            }
        }
        g_AppLogger.LogInfo(L"Upgrading database from version:%s to version:%s", dbVersion, appVersion);

        // Null instead of a set of names means that the whole dictionary is walked.
        int walked = UpgradeTables(info, nullptr, error);
        // The database row keeps its old version here, so the next start walks the dictionary
        // again. Tables finished in this run then have equal versions and are passed over.
        if (walked < 0)
            return FALSE;
        if (walked == 0)
            return TRUE;  // no dictionary: the next start tries the whole upgrade again
        // Written even when some tables failed: their marks, not this row, bring them back. With
        // 5.1 in the database and 5.2 in the application, the row becomes 5.2 and the next start
        // takes the branch that upgrades only marked tables.
        if (!ExecuteSQL(L"UPDATE SYSDBVERSION SET OBJVERSION=? WHERE OBJECTNAME=?",
                        Values({appVersion, kDatabaseObject}), -1, &text, nullptr)) {
            CopyError(error, text);
            return FALSE;
        }
        // Once per version: the row now holds the version, so the next start does not come here.
        RunVersionScripts(error);
        return TRUE;
    } catch (...) {
        g_AppLogger.LogError(L"UpgradeAppDatabase take place unknown error.");
        return FALSE;
    }
}

// Returns 1 when the walk reached the end, even with failed tables, 0 when the dictionary could
// not be read, and -1 when a table stopped the walk. The names in only must be made with
// COXObject::MakeKey, as the lookup uses the same key.
int COvAppSQLServer::UpgradeTables(DBCONNINFO* info, const std::set<CString>* only, CString* error) {
    CString text;
    ISQLClient* client = GetSQLClient();
    COXRecordSet tables;
    if (!client || !client->ReadQueryRecords(kReadDictionary, &tables, 0, &text, 0)) {
        if (!client)
            text = L"No SQL client to read the table dictionary";
        g_AppLogger.LogError(L"Read table dictionary error:%s", text);
        CopyError(error, text);
        return 0;
    }
    CString failed;
    for (int i = 0; i < tables.GetCount(); ++i) {
        COXObject* row = tables.GetAt(i);
        CString table = row->GetValue(L"TABLENAME");
        // The walk follows the dictionary, not the set, so a marked table that the dictionary no
        // longer lists is not tried and its mark stays.
        if (only && !only->count(COXObject::MakeKey(table)))
            continue;
        int done = UpgradeOneTable(info, table, row->GetValue(L"TABLEVERSION"),
                                   COXStringHelper::ParseINT(row->GetValue(L"SYSRESTYPE")),
                                   COXStringHelper::ParseBOOL(row->GetValue(L"ENBLEPUBFLAG")), error);
        // Stops without a mark. The tables after this one are left for the next start.
        if (done < 0)
            return -1;
        // A failed table does not hold up the others: it is marked, its name joins the log line
        // and the walk goes on.
        if (done == 0) {
            MarkTableFailed(table);
            failed += (failed.IsEmpty() ? L"" : L",") + table;
        }
    }
    if (!failed.IsEmpty())
        g_AppLogger.LogError(L"Tables not upgraded, tried again at the next start: %s", failed);
    return 1;
}

// Turns a version of 4.2 into FAILED:4.2, or inserts a marked row for a table that had none.
// UpgradeAppDatabase looks for these marks when the database version is already current.
void COvAppSQLServer::MarkTableFailed(const CString& table) {
    CString text;
    COXObject current;
    ReadQueryRecord(L"SELECT OBJECTID,OBJVERSION FROM SYSDBVERSION WHERE OBJECTNAME=?", Values({table}),
                    &current, -1, nullptr);
    // The mark keeps the version the table had.
    CString oldVersion = current.GetValue(L"OBJVERSION");
    // Without removing the earlier mark, a second failure would give FAILED:FAILED:4.2, and
    // repeated failures would push the version out of the column.
    if (IsFailedMark(oldVersion))
        oldVersion = oldVersion.Mid(CString(kFailedMark).GetLength());
    // The mark takes 7 of the 40 characters, so at most 33 characters of the old version are kept.
    CString mark = (CString(kFailedMark) + oldVersion).Left(kVersionLength);
    int objectId = COXStringHelper::ParseINT(current.GetValue(L"OBJECTID"));
    int written = objectId > 0
                      ? ExecuteSQL(L"UPDATE SYSDBVERSION SET OBJVERSION=? WHERE OBJECTID=?",
                                   Values({mark, COXStringHelper::toString(objectId)}), -1, &text, nullptr)
                      : InsertVersionRow(*this, table, mark, text);
    if (!written)
        g_AppLogger.LogError(L"Cannot mark the failed upgrade of table %s: %s", table, text);
}

// Nonzero when the table exists or was created. The text is set only by a failed creation, since
// the existence check passes no error target.
int COvAppSQLServer::EnsureFlowTable(CString& text) {
    if (IsHasTable(L"SYSDBFLOWID", -1, nullptr))
        return 1;
    return CreateDBTable(kCreateFlowTable, -1, &text);
}

// Returns 1 when the table is done or needs nothing, 0 when it failed but the walk may go on, and
// -1 when a missing table could not be created or recorded. UpgradeTables marks the table only for
// 0.
int COvAppSQLServer::UpgradeOneTable(DBCONNINFO* info, const CString& table, const CString& tableVersion,
                                     int resType, int publish, CString* error) {
    CString text;
    // Must come before any statement built with the name, because an identifier cannot be a bound
    // value. The mark written after this failure is still possible, since there the name is bound
    // as data.
    if (!COXStringHelper::IsSQLName(table)) {
        text.Format(L"Invalid table name in the table dictionary: [%s]", table);
        g_AppLogger.LogError(L"升级数据表: %s 结构发生错误: %s", table, text);
        CopyError(error, text);
        return 0;
    }
    // If no row is found, the version stays empty and the id is not above 0, which makes
    // writeVersion insert a row.
    COXObject current;
    ReadQueryRecord(L"SELECT OBJECTID,OBJVERSION FROM SYSDBVERSION WHERE OBJECTNAME=?", Values({table}),
                    &current, -1, nullptr);
    CString currentVersion = current.GetValue(L"OBJVERSION");
    int objectId = COXStringHelper::ParseINT(current.GetValue(L"OBJECTID"));
    // The table's version row: updated when it has one (a failure mark), else inserted.
    auto writeVersion = [&] {
        // Overwriting the row with the plain version also removes a failure mark, which ends the
        // retries for this table.
        return objectId > 0 ? ExecuteSQL(L"UPDATE SYSDBVERSION SET OBJVERSION=? WHERE OBJECTID=?",
                                         Values({tableVersion, COXStringHelper::toString(objectId)}), -1,
                                         &text, nullptr)
                            : InsertVersionRow(*this, table, tableVersion, text);
    };
    // The publish flag matters only for a missing table. An unpublished table that exists goes on
    // to the version check and is aligned like the others.
    if (!publish && !IsHasTable(table, -1, nullptr)) {
        // An unpublished table that is not there has nothing to upgrade; a failure mark an
        // earlier start left for it goes, so that it is not tried again.
        g_AppLogger.LogInfo(L"表: %s 未发布, 不更新数据表结构", table);
        // Only a marked row is deleted; a row with a plain version stays. A failed delete is
        // logged and does not fail the table.
        if (objectId > 0 && IsFailedMark(currentVersion) &&
            !ExecuteSQL(L"DELETE FROM SYSDBVERSION WHERE OBJECTID=?",
                        Values({COXStringHelper::toString(objectId)}), -1, &text, nullptr))
            g_AppLogger.LogWarn(L"Cannot clear the failure mark of table %s: %s", table, text);
        return 1;
    }
    // Comes before the version check, so a table that was dropped is created again even if its row
    // already shows the current version.
    if (publish && !IsHasTable(table, -1, nullptr)) {
        if (!CreateResTable(info, table, resType, &text)) {
            g_AppLogger.LogError(L"创建数据表: %s ,发生错误: %s", table, text);
            CopyError(error, text);
            return -1;
        }
        // If this write fails, the next start finds the table present but without the new version,
        // and goes through UpgradeResTable before it records the version.
        if (!writeVersion()) {
            g_AppLogger.LogError(L"升级数据表: %s 结构发生错误: %s", table, text);
            CopyError(error, text);
            return -1;
        }
        return 1;
    }
    // An exact, case-sensitive comparison, unlike the one for the database version. FAILED:4.2
    // differs from 4.2, so a marked table is aligned again. A changed template reaches an existing
    // table only when TABLEVERSION changes too.
    if (tableVersion == currentVersion) {
        g_AppLogger.LogInfo(L"表: %s 不需要更新数据表结构,发行版本:%s 当前版本:%s", table, tableVersion,
                            currentVersion);
        return 1;
    }
    g_AppLogger.LogInfo(L"表: %s 需要更新数据表结构,  发行版本:%s 当前版本:%s", table, tableVersion,
                        currentVersion);
    if (!UpgradeResTable(info, table, &text)) {
        g_AppLogger.LogError(L"升级数据表: %s 结构发生错误: %s", table, text);
        CopyError(error, text);
        return 0;
    }
    // The version is recorded after the columns are aligned, so an interrupted alignment is
    // repeated. Returning 0 lets the walk continue and has the table marked.
    if (!writeVersion()) {
        g_AppLogger.LogError(L"升级数据表: %s 结构发生错误: %s", table, text);
        return 0;
    }
    return 1;
}

// The parameter is a comma-separated list of script ids: 12,15 stands for scripts 12 and 15.
// Problems do not change the result of the upgrade, as nothing is returned.
void COvAppSQLServer::RunVersionScripts(CString* error) {
    CString list = GetAppSysParam(CString(L"CHECKAPPDBVERSCRIPT"), L"");
    if (list.IsEmpty())
        return;
    // The scripts reach the application database through the SQL client: in a remote client that is
    // the server's, which runs them itself.
    if (GetAppUserParam(CString(L"AppDBConnMthd"), 0) != 0) {
        g_AppLogger.LogInfo(L"The version scripts run on the server's application database, not here");
        return;
    }
    CUIntArray ids;
    COXStringHelper::Split(list, L",", ids);
    IComClientObject* metadata = GetClientObject();
    ISQLClient* client = GetSQLClient();
    if (!metadata || !client)
        return;
    // An id without script text is passed over, and the result of one script does not decide
    // whether the next one runs.
    for (UINT id : ids) {
        CString script = metadata->GetAppScript(static_cast<int>(id));
        if (!script.IsEmpty())
            client->RunScriptSQL(script, 1, error);
    }
}

// Returns a template only after checking that it has a table dictionary and a nonempty field list,
// so callers use both without testing them. They do not delete the returned object.
IResObject* COvAppSQLServer::FindTemplate(const CString& table, int* resId, CString* error) {
    CString text;
    ISQLClient* client = GetSQLClient();
    int id = client ? client->ReadIntegerField(L"SELECT SYSRESID FROM SYSRESTEMPL WHERE TABLENAME=?",
                                               Values({table}), L"SYSRESID", 0, &text)
                    : -1;
    // Set before the checks, so after a failure it may hold 0 or -1. Use it only when a template
    // is returned.
    if (resId)
        *resId = id;
    if (id <= 0) {
        // The text is still empty when the lookup reported no error but gave no usable id, or when
        // there is no client. The caller then gets a reason all the same.
        if (text.IsEmpty())
            text.Format(L"No resource template names the table %s", table);
        g_AppLogger.LogError(L"未能找到数据表:%s 所引用的资源模板,错误信息:%s", table, text);
        CopyError(error, text);
        return nullptr;
    }
    IComClientObject* metadata = GetClientObject();
    IResObject* resObject = metadata ? metadata->GetResObject(id, 0, nullptr) : nullptr;
    if (!resObject) {
        g_AppLogger.LogError(L"未能找到数据表:%s 所引用的资源模板,引用资源编号:%d", table, id);
        text.Format(L"未能找到数据表:%s 所引用的资源模板,引用资源编号:%d", table, id);
        CopyError(error, text);
        return nullptr;
    }
    ISysTableFields* fields = resObject->GetTableFields();
    if (!fields || !resObject->GetTableDict()) {
        text.Format(L"未能找到数据表:%s 所引用的资源模板的配置字典", table);
        g_AppLogger.LogError(L"%s", text);
        CopyError(error, text);
        return nullptr;
    }
    if (!fields->GetFields() || fields->GetFields()->IsEmpty()) {
        text.Format(L"未能找到数据表:%s 所引用的资源模板的配置字典为空", table);
        g_AppLogger.LogError(L"%s", text);
        CopyError(error, text);
        return nullptr;
    }
    return resObject;
}

// Finds the template, has the builder turn it into statements and runs them as one batch.
// UpgradeOneTable records the version only after TRUE.
BOOL COvAppSQLServer::CreateResTable(DBCONNINFO* info, const wchar_t* table, int resType, CString* error) {
    try {
        CString name(table ? table : L"");
        int resId = 0;
        IResObject* resObject = FindTemplate(name, &resId, error);
        if (!resObject)
            return FALSE;
        ISQLBuilder* builder = GetSQLBuilder();
        CString text;
        BatchOwner batch;
        if (!builder) {
            CopyError(error, L"No SQL builder is registered");
            return FALSE;
        }
        // The type in info takes precedence; without info, the type of the current connection
        // decides which SQL is built.
        int kind = info ? info->DatabaseType : GetConnDatabaseType(0);
        // An empty batch counts as failure even if the builder reports success. Otherwise a
        // version would be recorded for a table that was not created.
        if (!builder->BuildTableDDL(resObject, kind, &batch.items, &text) || batch.items.IsEmpty()) {
            CopyError(error, text.IsEmpty() ? CString(L"The template gives no table definition") : text);
            return FALSE;
        }
        if (!ExecuteBatchSQL(&batch.items, -1, &text, GetConnDatabaseType(0) != 5 ? 1 : 0)) {
            CopyError(error, text);
            return FALSE;
        }
        // The copy needs the table to exist, so it follows the batch. It reports nothing back: the
        // table counts as created even if rows could not be copied.
        if (resType == 3)
            CopyShippedRows(resObject, resId);
        return TRUE;
    } catch (...) {
        g_AppLogger.LogError(L"CreateResTable take place unknown error.");
        return FALSE;
    }
}

// Reads the keys and records from the configuration database (0) and writes them to the
// application database (1), one record at a time.
void COvAppSQLServer::CopyShippedRows(IResObject* resObject, int resId) {
    ISQLClient* client = GetSQLClient();
    CString key = resObject->GetTableDict()->GetKeyFieldName();
    CString table = resObject->GetTableName();
    // The key and table names are formatted into the statements below, so both have to pass the
    // name check first.
    if (!client || key.IsEmpty() || !COXStringHelper::IsSQLName(key) || !COXStringHelper::IsSQLName(table))
        return;
    CString sql;
    sql.Format(L"SELECT %s FROM %s ORDER BY %s", key, table, key);
    CUIntArray keys;
    if (!client->ReadIntegerFields(sql, key, 0, &keys, nullptr))
        return;
    CString remove;
    remove.Format(L"DELETE FROM %s WHERE %s=?", table, key);
    for (UINT each : keys) {
        // The array holds unsigned values; the cast gives back the signed id that the record calls
        // take.
        int recordId = static_cast<int>(each);
        COXObject record;
        // Reading comes before deleting, so a record that cannot be read leaves the row in the
        // application database untouched.
        if (!client->ReadResTableRecord(resId, recordId, 0, 0, &record, nullptr))
            continue;
        // The old row goes first so that the insert does not meet a row with the same key. If the
        // delete fails, the insert is left out.
        if (client->ExecuteSQL(remove, Values({COXStringHelper::toString(recordId)}), 1, nullptr, nullptr))
            client->AddNewResTableRecord(resId, &recordId, &record, 1, 0, nullptr, nullptr);
    }
}

// Adds missing columns and alters those whose type or length differs. Columns that the template
// does not name are left alone, so no column is dropped here.
BOOL COvAppSQLServer::UpgradeResTable(DBCONNINFO* info, const wchar_t* table, CString* error) {
    try {
        CString name(table ? table : L"");
        CString text;
        FieldsOwner existing;
        if (!GetTableFields(name, &existing.items, -1, &text)) {
            g_AppLogger.LogError(L"获取数据库中数据表:%s的字段信息错误:%s", name, text);
            CopyError(error, text);
            return FALSE;
        }
        IResObject* resObject = FindTemplate(name, nullptr, error);
        if (!resObject)
            return FALSE;
        std::map<CString, COXField*> columns;
        // The keys make the match independent of letter case: a column named Amount is found for a
        // template field AMOUNT. The map borrows the pointers from existing.
        for (COXField* column : existing.items)
            columns[COXObject::MakeKey(column->GetFieldName())] = column;

        int kind = info ? info->DatabaseType : GetConnDatabaseType(0);
        bool allAltered = true;
        for (ISysTableField* field : *resObject->GetTableFields()->GetFields()) {
            if (!field || field->GetLogicFlag())
                continue;  // no column of its own
            CString fieldName = field->GetFieldName();
            int type = field->GetFieldType();
            int length = field->GetFieldLen();
            auto found = columns.find(COXObject::MakeKey(fieldName));
            if (found == columns.end()) {
                // A failed addition ends the work at once, unlike a failed alteration. A later try
                // reads the columns afresh and finds those already added.
                if (!CreateTableField(name, fieldName, type, length, -1, &text)) {
                    g_AppLogger.LogError(L"添加数据表:%s 字段:%s失败,错误信息:%s", name, fieldName, text);
                    CopyError(error, text);
                    return FALSE;
                }
                // Reached only for a column added just now, so values in columns that already
                // existed are not overwritten with the default.
                if (!field->GetDefaultValue().IsEmpty())
                    FillNewColumn(resObject, kind, fieldName, field->GetDefaultValue());
                continue;
            }
            COXField* column = found->second;
            // Length counts only for type 0: there, 50 against 100 leads to an alteration, while
            // for another type a different size is ignored. A name that differs only in letter
            // case does not cause an alteration by itself.
            if (column->GetFieldType() == type && (type != 0 || column->GetFieldSize() == length))
                continue;
            // Gets both the name found in the database and the template's, as the two may differ
            // in letter case.
            if (!AlterTableField(name, column->GetFieldName(), fieldName, type, length, -1, &text)) {
                g_AppLogger.LogError(L"更新数据表:%s 字段:%s失败,错误信息:%s", name, fieldName, text);
                CopyError(error, text);
                // The remaining fields are still handled, but the result is FALSE, so the table is
                // marked. The next try skips the columns that match by then.
                allAltered = false;
            }
        }
        return allAltered ? TRUE : FALSE;
    } catch (...) {
        g_AppLogger.LogError(L"UpgradeResTable take place unknown error.");
        return FALSE;
    }
}

// Puts the template's default into a newly added column. It returns nothing, so a failure here
// does not fail the table's upgrade.
void COvAppSQLServer::FillNewColumn(IResObject* resObject, int kind, const CString& field,
                                    const CString& value) {
    ISQLBuilder* builder = GetSQLBuilder();
    if (!builder)
        return;
    // Holds just the new field, so the builder is given no value for the table's other columns.
    COXObject values;
    values.SetAt(field, value);
    BatchOwner batch;
    if (builder->BuildUpdateSQL(resObject, kind, &values, &batch.items, L"") && !batch.items.IsEmpty())
        ExecuteBatchSQL(&batch.items, -1, nullptr, 1);
}
