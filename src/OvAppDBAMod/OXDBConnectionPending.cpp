// COXDBConnection: the table probe, a stand-in CreateTable that runs its statement unchanged, and
// the operations still to come (table definitions, long values, records by resource template),
// each answering 0 with "Not available yet".
#include "OvAppDBAMod/OXDBConnection.h"

namespace {

int NotAvailable(CString* error) {
    if (error)
        *error = L"Not available yet";
    return 0;
}

}  // namespace

int COXDBConnection::GetTableRecordCount(const wchar_t* table, CString* error) {
    if (!table || !*table)
        return 0;
    CString sql = CString(L"SELECT COUNT(*) FROM ") + table;
    return ExecuteSQL(sql.GetString(), error, nullptr);
}

int COXDBConnection::DropTable(const wchar_t*, CString* error) {
    return NotAvailable(error);
}

// Runs the statement as given: right for SQLite, the engine of the local databases.
int COXDBConnection::CreateTable(const wchar_t* sql, CString* error) {
    return ExecuteSQL(sql, error, nullptr);
}

int COXDBConnection::GetDataBaseTables(CStringArray*, CString* error) {
    return NotAvailable(error);
}

int COXDBConnection::DropColumn(const wchar_t*, const wchar_t*, CString* error) {
    return NotAvailable(error);
}

int COXDBConnection::IsTableHasField(const wchar_t*, const wchar_t*, CString* error) {
    return NotAvailable(error);
}

int COXDBConnection::GetTableFields(const wchar_t*, CArray<COXField*>*, CString* error) {
    return NotAvailable(error);
}

int COXDBConnection::RenameTable(const wchar_t*, const wchar_t*, CString* error) {
    return NotAvailable(error);
}

int COXDBConnection::AddColumn(const wchar_t*, const wchar_t*, int, int, CString* error) {
    return NotAvailable(error);
}

int COXDBConnection::ChangeColumn(const wchar_t*, const wchar_t*, const wchar_t*, int, int, CString* error) {
    return NotAvailable(error);
}

int COXDBConnection::GetDBBlob(const wchar_t*, const wchar_t*, const wchar_t*, char**, int*, CString* error) {
    return NotAvailable(error);
}

int COXDBConnection::SetDBBlob(const wchar_t*, const wchar_t*, const wchar_t*, const void*, int, int,
                               CString* error) {
    return NotAvailable(error);
}

int COXDBConnection::ReadBatchSQLRecord(CArray<EXESQLITEM*>*, COXObject*, CString* error) {
    return NotAvailable(error);
}

int COXDBConnection::AddResRecord(int, int*, COXObject*, CString* error) {
    return NotAvailable(error);
}

int COXDBConnection::UpdateResRecord(int, int, COXObject*, CString* error) {
    return NotAvailable(error);
}

int COXDBConnection::DeleteResRecord(int, int, CString* error) {
    return NotAvailable(error);
}
