// COXDBConnection over unixODBC (engine kinds 0 Access, 1 SQL Server, 2 Oracle, 5 Sybase):
// connecting, statements, readers, bound values, table lists, column lists and long values.
// Access statements and readers and all long-value work hold the connection's ODBC lock.
#include <cstring>
#include <memory>
#include <vector>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXField.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/core/Format.h"
#include "OvAppDBAMod/DBReaderBackends.h"
#include "OvAppDBAMod/OXDBConnection.h"
#include "OvAppDBAMod/OXOdbcConnString.h"
#include "OvAppDBAMod/OXOdbcConnection.h"
#include "OvAppDBAMod/OXSQLDialect.h"
#include "OvAppDBAMod/OvAppDBAMod.h"

namespace {

// A connection text as the logs show it: every password masked.
CString ShownConnText(const CString& connText) {
    DBCONNINFO shown;
    shown.UseConnectionStr = 1;
    shown.DBConnectionStr = connText;
    return COXStringHelper::DBConnToString(shown);
}

}  // namespace

// The text argument carries the reason of whichever step failed: Build explains unusable
// connection settings, Open a refused connection. Only a failed Open is logged here, because a
// failed Build leaves no connection text to show.
int COXDBConnection::OpenOdbc(CString& text) {
    CString connText;
    if (!COXOdbcConnString::Build(m_info, connText, &text))
        return 0;
    if (m_odbc->Open(connText, text))
        return 1;
    g_SQLLogger.LogError(L"连接数据库时发生错误:[%s] 连接串:%s", text, ShownConnText(connText));
    return 0;
}

// Acts for ODBC kinds alone, so an SQLite, MySQL or web connection never has m_odbc touched. It
// closes and does not reopen.
void COXDBConnection::CloseWhenDead() {
    if (IsOdbcKind(m_info.DatabaseType) && m_odbc->IsDead())
        m_odbc->Close();
}

int COXDBConnection::ExecuteOdbc(const CString& sql, CString& text, int* affected) {
    if (m_info.DatabaseType == 0) {
        // The scoped lock lasts until the return value is computed, so the whole Access statement
        // runs under it. The other kinds make the same call without taking it.
        ScopedLock<CCriticalSection> lock(m_odbcLock);
        return m_odbc->Execute(sql, affected, text);
    }
    return m_odbc->Execute(sql, affected, text);
}

// For ODBC kinds ExecuteReader adds no limit clause, so page and pageSize travel to Query instead.
// The caller owns the returned reader and gives it back with Release; on failure the result is
// freed here and null is returned.
IDataReader* COXDBConnection::ReaderOdbc(const CString& sql, int page, int pageSize, CString& text) {
    auto result = std::make_unique<COXOdbcResult>();
    int ok;
    if (m_info.DatabaseType == 0) {
        ScopedLock<CCriticalSection> lock(m_odbcLock);
        ok = m_odbc->Query(sql, page, pageSize, *result, text);
    } else {
        ok = m_odbc->Query(sql, page, pageSize, *result, text);
    }
    // By now the lock is released: it covers filling the result, not the later walk over its rows.
    return ok ? new COXDBRecordReader(MakeOdbcReaderBackend(std::move(result))) : nullptr;
}

int COXDBConnection::ExecuteOdbcBound(const wchar_t* sql, const CStringArray& values, CString& text,
                                      int* affected) {
    if (m_info.DatabaseType == 0) {
        ScopedLock<CCriticalSection> lock(m_odbcLock);
        return m_odbc->ExecuteBound(sql, values, affected, text);
    }
    return m_odbc->ExecuteBound(sql, values, affected, text);
}

// Takes no page, so the bound ReadRecords skips rows itself: page 3 of size 20 steps over 20 * 2 =
// 40 rows first.
IDataReader* COXDBConnection::ReaderOdbcBound(const wchar_t* sql, const CStringArray& values, CString& text) {
    auto result = std::make_unique<COXOdbcResult>();
    int ok;
    if (m_info.DatabaseType == 0) {
        ScopedLock<CCriticalSection> lock(m_odbcLock);
        ok = m_odbc->QueryBound(sql, values, *result, text);
    } else {
        ok = m_odbc->QueryBound(sql, values, *result, text);
    }
    return ok ? new COXDBRecordReader(MakeOdbcReaderBackend(std::move(result))) : nullptr;
}

int COXDBConnection::TablesOdbc(CStringArray& out, CString& text) {
    if (m_info.DatabaseType != 2)
        return m_odbc->Tables(out, text);
    // Oracle: its own catalog view, reported as a statement.
    const wchar_t* sql = L"select * from user_all_tables";
    COXOdbcResult result;
    int ok = m_odbc->Query(sql, 0, 0, result, text);
    // Reported before the outcome is tested, so a failed catalog query is reported too.
    OnExecuteSQL(sql, ok, text);
    if (!ok)
        return 0;
    // An index below 0 keeps the loop from starting, and the method still returns 1 with nothing
    // added to out.
    int column = result.FindColumn(L"TABLE_NAME");
    for (int row = 0; column >= 0 && row < result.RowCount(); ++row)
        out.Add(result.Value(row, column));
    return 1;
}

int COXDBConnection::FieldsOdbc(const CString& table, CArray<COXField*>& out, CString& text) {
    std::vector<COXOdbcConnection::Column> columns;
    // The condition 1=0 matches no row, so the statement yields the table's columns without its
    // data.
    if (!m_odbc->Describe(FormatText(L"SELECT * FROM %s WHERE 1=0", table), columns, text))
        return 0;
    for (const COXOdbcConnection::Column& column : columns) {
        auto field = std::make_unique<COXField>();
        field->SetFieldName(column.name);
        int type = COXSQLDialect::FieldTypeFromOdbc(column.type, column.digits);
        field->SetFieldType(type);
        // Only types up to 3 keep the reported size: a column of size 50 gets 50 as type 3 but 0
        // as type 4.
        field->SetFieldSize(type <= 3 ? static_cast<int>(column.size) : 0);
        // A driver that cannot tell whether nulls are allowed leaves the flag at 0, as for a
        // nullable column.
        field->SetNotNullFlag(column.nullable == SQL_NO_NULLS ? 1 : 0);
        // Ownership passes to out here; the caller must delete the fields.
        out.Add(field.release());
    }
    return 1;
}

int COXDBConnection::RefuseAccessRename(const CString& logText, CString* error) {
    CString text = GetAppDBModuleText(
        L"ID_DBAMOD_NOACCESSRENAME", L"Renaming Access tables and columns is not available on this platform");
    // No statement runs; the refusal is reported as one that failed, under the caller's logText.
    OnExecuteSQL(logText, 0, text);
    if (error)
        *error = text;
    return 0;
}

int COXDBConnection::SetBlobOdbc(const CString& sql, const void* data, int size, int rawBytes,
                                 CString& text) {
    ScopedLock<CCriticalSection> lock(m_odbcLock);
    SQLLEN rows = 0;
    if (!m_odbc->PutLong(sql, data, static_cast<size_t>(size), rawBytes != 0, rows, text))
        return -1;
    // Three outcomes: -1 for a failure, 0 when the statement ran but reported no changed row, 1
    // for one row or more (3 rows also give 1).
    return rows > 0 ? 1 : 0;
}

// Returns 1 also when no record matched; found tells the two apart. For a missing or empty value,
// data and size are left untouched, so the caller must set them beforehand.
int COXDBConnection::GetBlobOdbc(const CString& sql, char** data, int* size, bool& found, CString& text) {
    ScopedLock<CCriticalSection> lock(m_odbcLock);
    std::string bytes;
    if (!m_odbc->GetLong(sql, bytes, found, text))
        return 0;
    if (found && !bytes.empty()) {
        // The copy has exactly the value's length, with no terminator, and must be freed with
        // delete[] by the caller.
        char* copy = new char[bytes.size()];
        std::memcpy(copy, bytes.data(), bytes.size());
        // The size is set even when data is null, which lets a caller ask for the length alone;
        // the copy is then freed below.
        if (size)
            *size = static_cast<int>(bytes.size());
        if (data)
            *data = copy;
        else
            delete[] copy;
    }
    return 1;
}
