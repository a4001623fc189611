// COXDBConnection: table definitions (create, drop, probe, columns, renames, table and column
// lists) with the statement texts of COXSQLDialect. Names are checked before anything runs.
#include <cwchar>
#include <map>
#include <memory>
#include <vector>

#include "OrvoCmnDll/foundation/OXColumnIndexName.h"
#include "OrvoCmnDll/foundation/OXField.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoPlatform/core/Format.h"
#include "OvAppDBAMod/OXDBConnection.h"
#include "OvAppDBAMod/OXSQLDialect.h"
#include "OvAppDBAMod/OvAppDBAMod.h"

namespace {

bool IsEmpty(const wchar_t* text) {
    return !text || !*text;
}

// Returns 0 so that a caller can end with this call's result as its own failure.
int UnknownType(int fieldType, CString* error) {
    if (error)
        *error =
            FormatText(GetAppDBModuleText(L"ID_DBAMOD_FIELDTYPEUNKNOWN", L"未知的字段类型 %d"), fieldType);
    return 0;
}

}  // namespace

int COXDBConnection::GetTableRecordCount(const wchar_t* table, CString* error) {
    // A table name can't be a bound value and goes into the statement as text, so CheckNames has
    // to pass it first.
    if (IsEmpty(table) || !CheckNames(error, {table}))
        return 0;
    return ExecuteProbe(CString(FormatText(L"SELECT COUNT(*) FROM %s", table)), error);
}

// Needs no schema query: an engine refuses COUNT on a column the table lacks, so the probe itself
// fails for an unknown field.
int COXDBConnection::IsTableHasField(const wchar_t* table, const wchar_t* field, CString* error) {
    if (IsEmpty(table) || IsEmpty(field) || !CheckNames(error, {table, field}))
        return 0;
    return ExecuteProbe(CString(FormatText(L"SELECT COUNT(%s) FROM %s", field, table)), error);
}

// The table name is a bound value: PRAGMA index_list and index_info as table-valued functions on
// SQLite, the information schema on MySQL.
int COXDBConnection::GetTableIndexes(const wchar_t* table, COXRecordSet* indexes, CString* error) {
    if (!indexes || IsEmpty(table) || !CheckNames(error, {table}) || !CheckEngine(error))
        return 0;
    CStringArray values;
    values.Add(table);
    // Both statements return the same four columns with one row per indexed column, ordered by
    // index and position, so CreateColumnIndex and DropColumn can read the result without knowing
    // the engine.
    switch (m_info.DatabaseType) {
        case 4:
            // SQLite counts seqno from 0 and flags unique indexes, while MySQL counts from 1 and
            // flags the others. The arithmetic brings SQLite to MySQL's form: the first column
            // gets SEQNO 1, and a unique index gets NONUNIQUE 0.
            return ReadQueryRecords(
                L"SELECT l.name AS INDEXNAME, i.seqno + 1 AS SEQNO, i.name AS COLUMNNAME, "
                L"1 - l.\"unique\" AS NONUNIQUE "
                L"FROM pragma_index_list(?) AS l, pragma_index_info(l.name) AS i ORDER BY l.name, i.seqno",
                values, indexes, error);
        case 3:
            return ReadQueryRecords(
                L"SELECT INDEX_NAME AS INDEXNAME, SEQ_IN_INDEX AS SEQNO, COLUMN_NAME AS COLUMNNAME, "
                L"NON_UNIQUE AS NONUNIQUE FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() "
                L"AND TABLE_NAME = ? ORDER BY INDEX_NAME, SEQ_IN_INDEX",
                values, indexes, error);
        default:
            // Other engine kinds fail here with a text, and so does CreateColumnIndex on them, as
            // it starts with this list.
            if (error)
                *error = FormatText(
                    GetAppDBModuleText(L"ID_DBAMOD_NOINDEXLIST", L"数据库类型 %d 不能列出表的索引"),
                    m_info.DatabaseType);
            return 0;
    }
}

// Makes sure an index leads with the field, followed by the key if one is given. It returns 1
// without running any change when a suitable index exists under whatever name; otherwise it
// creates one or replaces the column's own index that lacks the key.
int COXDBConnection::CreateColumnIndex(const wchar_t* table, const wchar_t* field, const wchar_t* key,
                                       CString* error) {
    // A key that is empty or equals the field apart from case counts as no key: field "Name" with
    // key "NAME" asks for an index on Name alone, as a column can't be listed twice in one index.
    const bool keyed = !IsEmpty(key) && CString(key).CompareNoCase(field ? field : L"") != 0;
    if (IsEmpty(table) || IsEmpty(field) || !CheckNames(error, {table, field}) ||
        (keyed && !CheckNames(error, {key})))
        return 0;
    COXRecordSet indexes;
    if (!GetTableIndexes(table, &indexes, error))
        return 0;
    // MySQL quotes names with backquotes and takes 64 characters at most.
    const bool mySql = m_info.DatabaseType == 3;
    const CString quote = mySql ? L"`" : L"\"";
    auto quoted = [&quote](const CString& name) { return quote + name + quote; };
    const CString name = ColumnIndexName(table, field);
    // A long name was cut to its first 64 characters before, or kept whole on SQLite: such an
    // index on the column alone is this column's own too.
    const CString whole = CString(table) + L"_" + field + L"IDX";
    // For a name of 64 characters or fewer this equals whole, and the two comparisons below come
    // to the same.
    const CString cut = whole.Left(64);
    // The first two columns of each index.
    std::map<CString, std::pair<CString, CString>> columns;
    for (int i = 0; i < indexes.GetCount(); ++i) {
        COXObject* row = indexes.GetAt(i);
        if (!row)
            continue;
        const CString seqNo = row->GetValue(L"SEQNO");
        // Later positions are ignored: an index on (a, b, c) is kept as the pair (a, b), which is
        // enough for the test below. An index on one column keeps an empty second name.
        if (seqNo == L"1")
            columns[row->GetValue(L"INDEXNAME")].first = row->GetValue(L"COLUMNNAME");
        else if (seqNo == L"2")
            columns[row->GetValue(L"INDEXNAME")].second = row->GetValue(L"COLUMNNAME");
    }
    CString replaced;
    for (const auto& [index, lead] : columns) {
        // Without a key, any index that leads with the field ends the search. With key ID, an
        // index on (Code, ID) ends it, while one on (Code) can only be marked for replacement, and
        // the loop goes on in case a suitable one follows.
        const bool onField = lead.first.CompareNoCase(field) == 0;
        if (onField && (!keyed || lead.second.CompareNoCase(key) == 0))
            return 1;
        // Only an index under one of the column's own names may be replaced. One that leads with
        // the field under a foreign name stays, and the new index is added beside it.
        if (keyed && onField &&
            (index.CompareNoCase(name) == 0 || index.CompareNoCase(cut) == 0 ||
             index.CompareNoCase(whole) == 0))
            replaced = index;
    }
    // MySQL indexes a long text, and a string whose utf8mb4 bytes with the key pass the key's
    // 3072 bytes (a VARCHAR(1000)), by its first 191 characters only; a shorter string keeps its
    // whole index, which can serve a sort.
    CString column = quoted(field);
    if (mySql) {
        CStringArray values;
        values.Add(table);
        values.Add(field);
        COXRecordSet types;
        if (!ReadQueryRecords(
                L"SELECT DATA_TYPE AS DATATYPE, CHARACTER_MAXIMUM_LENGTH AS MAXLENGTH FROM "
                L"information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ? "
                L"AND COLUMN_NAME = ?",
                values, &types, error))
            return 0;
        // If the column isn't listed, the type name stays empty and the length 0, so no prefix is
        // added and the statement itself reports the missing column.
        COXObject* type = types.GetCount() > 0 ? types.GetAt(0) : nullptr;
        CString name = type ? type->GetValue(L"DATATYPE") : CString();
        name.MakeLower();
        const long long length =
            type ? std::wcstoll(type->GetValue(L"MAXLENGTH").GetString(), nullptr, 10) : 0;
        // At four bytes a character plus 8, a length of 766 comes to 3072 and is indexed whole,
        // while 767 comes to 3076 and gets the prefix. Text and blob types get it whatever their
        // length, since MySQL demands a prefix for them.
        if (name.Find(L"text") >= 0 || name.Find(L"blob") >= 0 || length * 4 + 8 > 3072)
            column += L"(191)";
    }
    // The key goes second, so the index still serves look-ups by the field alone.
    if (keyed)
        column += L", " + quoted(key);
    if (replaced.IsEmpty())
        return ExecuteSQL(L"CREATE INDEX " + quoted(name) + L" ON " + quoted(table) + L"(" + column + L")",
                          error, nullptr);
    // The index of the name that lacks the key (a checked column's, made before) gives way to the
    // keyed one, which serves the same look-ups; one statement or one transaction, so a failure
    // keeps it.
    if (mySql)
        return ExecuteSQL(L"ALTER TABLE " + quoted(table) + L" DROP INDEX " + quoted(replaced) +
                              L", ADD INDEX " + quoted(name) + L"(" + column + L")",
                          error, nullptr);
    // The drop goes first because the new index may have the same name. SQLite can roll both
    // statements back together; MySQL commits at each definition statement, which is why it gets a
    // single ALTER TABLE above.
    CStringArray statements;
    statements.Add(L"DROP INDEX " + quoted(replaced));
    statements.Add(L"CREATE INDEX " + quoted(name) + L" ON " + quoted(table) + L"(" + column + L")");
    return ExecuteSQLs(&statements, error, 1);
}

int COXDBConnection::DropTable(const wchar_t* table, CString* error) {
    if (!CheckNames(error, {table}) || !CheckEngine(error))
        return 0;
    return ExecuteSQL(FormatText(L"DROP TABLE %s", table).c_str(), error, nullptr);
}

int COXDBConnection::CreateTable(const wchar_t* sql, CString* error) {
    if (!CheckEngine(error))
        return 0;
    CString ddl;
    CString text;
    if (!COXSQLDialect::TranslateCreateTable(sql, GetDBType(), m_info.DatabaseType, ddl, &text)) {
        // A failed translation never reaches ExecuteSQL, so the caller's original statement is
        // reported here along with the reason.
        OnExecuteSQL(sql, 0, text);
        if (error)
            *error = text;
        return 0;
    }
    return ExecuteSQL(ddl, error, nullptr);
}

int COXDBConnection::AddColumn(const wchar_t* table, const wchar_t* field, int fieldType, int size,
                               CString* error) {
    if (!CheckNames(error, {table, field}) || !CheckEngine(error))
        return 0;
    CString typeName = COXSQLDialect::GetFieldTypeName(fieldType, size, GetDBType());
    // An empty type name is how the dialect marks a field type it doesn't know; the call stops
    // before any statement is built.
    if (typeName.IsEmpty())
        return UnknownType(fieldType, error);
    CString sql = COXSQLDialect::AddColumnSQL(table, field, typeName, GetDBType(), m_info.DatabaseType);
    return ExecuteSQL(sql, error, nullptr);
}

// SQLite refuses to drop a column an index covers: the indexes on it go first, in the same
// transaction, so a refused drop keeps them.
int COXDBConnection::DropColumn(const wchar_t* table, const wchar_t* field, CString* error) {
    if (!CheckNames(error, {table, field}) || !CheckEngine(error))
        return 0;
    CStringArray statements;
    if (m_info.DatabaseType == 4) {
        COXRecordSet indexes;
        if (!GetTableIndexes(table, &indexes, error))
            return 0;
        for (int i = 0; i < indexes.GetCount(); ++i) {
            COXObject* row = indexes.GetAt(i);
            // An index on several columns matches if any of them is the field and is dropped
            // whole, so its other columns lose it too. A column occurs once per index, so no index
            // is listed twice.
            if (!row || row->GetValue(L"COLUMNNAME").CompareNoCase(field) != 0)
                continue;
            CString index = row->GetValue(L"INDEXNAME");
            // The engine's own indexes (primary key, unique) cannot be dropped: the drop says so.
            if (index.Left(16).CompareNoCase(L"sqlite_autoindex") == 0)
                continue;
            // Inside a quoted name a quote is written twice: an index called a"b is dropped as
            // "a""b".
            index.Replace(L"\"", L"\"\"");
            statements.Add(L"DROP INDEX \"" + index + L"\"");
        }
    }
    statements.Add(COXSQLDialect::DropColumnSQL(table, field, m_info.DatabaseType));
    if (statements.GetSize() == 1)
        return ExecuteSQL(statements[0], error, nullptr);
    return ExecuteSQLs(&statements, error, 1);
}

int COXDBConnection::ChangeColumn(const wchar_t* table, const wchar_t* oldField, const wchar_t* newField,
                                  int fieldType, int size, CString* error) {
    if (!CheckNames(error, {table, oldField, newField}) || !CheckEngine(error) || m_info.DatabaseType == 6)
        return 0;
    // Kind 0 can't rename a column. A new name that differs only in case is not treated as a
    // rename and goes on to the type change.
    if (m_info.DatabaseType == 0 && CString(oldField).CompareNoCase(newField) != 0)
        return RefuseAccessRename(
            FormatText(L"ALTER TABLE %s RENAME COLUMN %s TO %s", table, oldField, newField), error);
    if (COXSQLDialect::GetFieldTypeName(fieldType, size, m_info.DatabaseType).IsEmpty())
        return UnknownType(fieldType, error);
    // The present type and size are read so that ChangeColumnSQLs gets them beside the wanted
    // ones. Both stay 0 if the old field isn't in the table.
    CArray<COXField*> fields;
    if (!GetTableFields(table, &fields, error))
        return 0;
    int curType = 0;
    int curSize = 0;
    // The loop also frees the fields, which are owned here after GetTableFields, so it must not
    // stop at the match.
    for (COXField* field : fields) {
        if (CString(field->GetFieldName()).CompareNoCase(oldField) == 0) {
            curType = field->GetFieldType();
            curSize = field->GetFieldSize();
        }
        delete field;
    }
    CStringArray statements;
    COXSQLDialect::ChangeColumnSQLs(m_info.DatabaseType, table, oldField, newField, fieldType, size, curType,
                                    curSize, statements);
    return ExecuteSQLs(&statements, error, 1);
}

int COXDBConnection::RenameTable(const wchar_t* oldName, const wchar_t* newName, CString* error) {
    if (!CheckNames(error, {oldName, newName}) || !CheckEngine(error))
        return 0;
    if (m_info.DatabaseType == 6)
        return 0;
    // Names that differ only in case count as the same table: the call succeeds and nothing runs.
    // This comes before the refusal for kind 0, so such a call succeeds there too.
    if (CString(oldName).CompareNoCase(newName) == 0)
        return 1;
    if (m_info.DatabaseType == 0)
        return RefuseAccessRename(FormatText(L"RENAME TABLE '%s' TO '%s'", oldName, newName), error);
    if (m_info.DatabaseType == 2) {
        // Reported under the rename's own log text.
        CString sql = COXSQLDialect::RenameTableSQL(oldName, newName, 2);
        return RunStatement(FormatText(L"RENAME TABLE '%s' TO '%s'", oldName, newName).c_str(), error,
                            [&](CString& text) { return ExecuteOdbc(sql, text, nullptr); });
    }
    return ExecuteSQL(COXSQLDialect::RenameTableSQL(oldName, newName, m_info.DatabaseType), error, nullptr);
}

// The names are gathered in a local array and appended only after full success, so a failure part
// way leaves the caller's array unchanged. Names it already held are kept.
int COXDBConnection::GetDataBaseTables(CStringArray* names, CString* error) {
    if (!names || !CheckEngine(error))
        return 0;
    CString text;
    CStringArray found;
    int ok = 0;
    try {
        if (ConnectOnDemand(text)) {
            switch (m_info.DatabaseType) {
                case 4:
                    ok = TablesSQLite(found, text);
                    break;
                case 3:
                    ok = TablesMySql(found, text);
                    break;
                case 6:
                    ok = m_web.GetDataBaseTables(&found, &text);
                    // TablesSQLite reports its own statement; the web list has no SQL behind it
                    // here, so a stand-for text is reported with the outcome.
                    OnExecuteSQL(L"SELECT * FROM WEBDBTABLES", ok, text);
                    break;
                default:
                    ok = TablesOdbc(found, text);
                    break;
            }
        }
    } catch (...) {
        // An exception counts as an ordinary failure; the error then carries whatever text had
        // been set by that time.
        ok = 0;
    }
    if (!ok) {
        CloseWhenDead();
        if (error)
            *error = text;
        return 0;
    }
    names->Append(found);
    return 1;
}

// On success the caller owns the appended fields and has to delete them, as ChangeColumn does. On
// failure nothing is appended.
int COXDBConnection::GetTableFields(const wchar_t* table, CArray<COXField*>* fields, CString* error) {
    if (!fields || !CheckNames(error, {table}) || !CheckEngine(error))
        return 0;
    CString text;
    CArray<COXField*> found;
    int ok = 0;
    try {
        if (ConnectOnDemand(text)) {
            switch (m_info.DatabaseType) {
                case 4:
                    ok = FieldsSQLite(table, found, text);
                    break;
                case 3:
                    ok = FieldsMySql(table, found, text);
                    break;
                case 6:
                    ok = m_web.GetTableFields(table, &found, &text);
                    break;
                default:
                    ok = FieldsOdbc(table, found, text);
                    break;
            }
        }
    } catch (...) {
        ok = 0;
    }
    if (!ok)
        CloseWhenDead();
    // Built for the report only, as the reading is already done. A failed connection is reported
    // under this text too.
    CString query = FormatText(
        IsOdbcKind(m_info.DatabaseType) ? L"SELECT * FROM %s WHERE 1=0" : L"SELECT * FROM %s", table);
    OnExecuteSQL(query, ok, text);
    if (!ok) {
        // The helpers may have added fields before they failed; nobody else holds them, so they
        // are deleted here.
        for (COXField* field : found)
            delete field;
        if (error)
            *error = text;
        return 0;
    }
    fields->Append(found);
    return 1;
}
