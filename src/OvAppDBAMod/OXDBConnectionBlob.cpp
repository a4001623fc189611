// COXDBConnection: long values written into and read from one column (SetDBBlob, GetDBBlob) and
// the batch reads that fill one bag (ReadBatchSQLRecord).
#include <cstring>
#include <memory>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/Format.h"
#include "OvAppDBAMod/DBText.h"
#include "OvAppDBAMod/IDataReader.h"
#include "OvAppDBAMod/OXDBConnection.h"

namespace {

// Readers end through Release, not delete; unique_ptr skips this call for a null pointer.
struct ReleaseReader {
    void operator()(IDataReader* reader) const { reader->Release(); }
};

}  // namespace

// Names go into the statement as text, so they pass CheckNames first; where is inserted unchanged,
// and the caller must quote the values in it. The engine helpers answer below 0 for failure, which
// becomes 0 here.
int COXDBConnection::SetDBBlob(const wchar_t* table, const wchar_t* field, const wchar_t* where,
                               const void* data, int size, int rawBytes, CString* error) {
    if (!table || !*table || !CheckNames(error, {table, field}) || !CheckEngine(error))
        return 0;
    CString condition(where ? where : L"");
    CString logText = FormatText(L"UPDATE %s SET %s=<BLOB> WHERE %s", table, field, condition);
    CString text;
    // Starting at -1 sends a refused size or a failed connect, neither of which assigns result, to
    // the failure branch below.
    int result = -1;
    try {
        if (size < 0 || (size > 0 && !data)) {
            text = L"SetDBBlob: no data";
        } else if (m_info.DatabaseType == 6) {
            // The remote database stores the bytes; the raw-bytes flag is not sent.
            result = m_web.SetDBBlob(table, field, condition, data, size, &text) ? 1 : -1;
        } else if (ConnectOnDemand(text)) {
            // Only the ODBC call gets rawBytes and has a 0 read as no matching row. SetBlobMySql
            // answers 1 once its statement ran, however many rows matched.
            if (IsOdbcKind(m_info.DatabaseType)) {
                result = SetBlobOdbc(FormatText(L"UPDATE %s SET %s=? WHERE %s", table, field, condition),
                                     data, size, rawBytes, text);
                if (result == 0) {
                    // No row changed: reported, and error stays as it was.
                    OnExecuteSQL(logText, 0, L"Cannot find record to update");
                    return 0;
                }
            } else if (m_info.DatabaseType == 4)
                result = SetBlobSQLite(FormatText(L"UPDATE %s SET %s=? WHERE %s;", table, field, condition),
                                       data, size, text);
            else
                result = SetBlobMySql(FormatText(L"UPDATE %s SET %s=? WHERE %s", table, field, condition),
                                      data, size, text);
        }
    } catch (...) {
        result = -1;
    }
    // text already holds the helper's message, so closing a dead connection first does not replace
    // it.
    if (result < 0) {
        CloseWhenDead();
        OnExecuteSQL(logText, 0, text);
        if (error)
            *error = text;
        return 0;
    }
    if (m_info.DatabaseType != 4)
        OnExecuteSQL(logText, 1, nullptr);  // SQLite writes no line on success
    return result;
}

// On MySQL the bytes arrive in a new[] buffer that the caller frees with delete[]. data and size
// are not reset here and a missing row also returns 1, so set them to null and 0 beforehand.
int COXDBConnection::GetDBBlob(const wchar_t* table, const wchar_t* field, const wchar_t* where, char** data,
                               int* size, CString* error) {
    if (!table || !*table || !CheckNames(error, {table, field}) || !CheckEngine(error))
        return 0;
    CString condition(where ? where : L"");
    CString query = FormatText(L"SELECT %s FROM %s WHERE %s", field, table, condition);
    // Log line of a successful read: table DOC, field BODY and condition ID=7 give SELECT
    // BODY<BLOB> FROM DOC WHERE ID=7. A failed read logs query itself.
    CString logText = FormatText(L"SELECT %s<BLOB> FROM %s WHERE %s", field, table, condition);
    CString text;
    bool found = false;
    int ok = 0;
    try {
        if (m_info.DatabaseType == 6) {
            ok = m_web.GetDBBlob(table, field, condition, data, size, &text);
            // The remote call is given no found flag, so the log counts its successful reads as
            // found.
            found = true;
        } else if (ConnectOnDemand(text)) {
            if (IsOdbcKind(m_info.DatabaseType))
                ok = GetBlobOdbc(query, data, size, found, text);
            else if (m_info.DatabaseType == 4)
                ok = GetBlobSQLite(query, data, size, found, text);
            else
                ok = GetBlobMySql(query, data, size, found, text);
        }
    } catch (...) {
        ok = 0;
    }
    if (!ok) {
        CloseWhenDead();
        OnExecuteSQL(query, 0, text);
        if (error)
            *error = text;
        return 0;
    }
    // A missing row is reported as a failure of the read, but the call succeeds.
    OnExecuteSQL(logText, found ? 1 : 0, nullptr);
    return 1;
}

// Items are read in list order. A statement adds the columns of its first row, or nothing when it
// has no reader or row, while a failed blob read ends the batch with 0 and leaves in out what
// earlier items put there.
int COXDBConnection::ReadBatchSQLRecord(CArray<EXESQLITEM*>* items, COXObject* out, CString* error) {
    if (!items || !out || !CheckEngine(error))
        return 0;
    if (m_info.DatabaseType == 6) {
        CString text;
        if (!ConnectOnDemand(text)) {
            if (error)
                *error = text;
            return 0;
        }
        return m_web.ReadBatchSQLRecord(items, out, error);
    }
    try {
        for (EXESQLITEM* item : *items) {
            if (!item)
                continue;
            if (item->SQLTYPE == 0) {
                std::unique_ptr<IDataReader, ReleaseReader> reader(ExecuteReader(item->SQL, error, 0, 0));
                if (reader && reader->MoveNext()) {
                    int count = reader->GetFieldCount();
                    for (int i = 0; i < count; ++i)
                        out->SetAt(reader->GetFieldName(i), reader->GetFieldValue(i));
                }
            } else if (item->SQLTYPE == 2) {
                char* data = nullptr;
                int size = 0;
                if (!GetDBBlob(item->TABLENAME, item->FIELDNAME, item->WHERE, &data, &size, error))
                    return 0;
                std::unique_ptr<char[]> bytes(data);
                // size counts bytes, two for each UTF-16 unit: AB is stored as 4. With size 0 the
                // field is not set in out.
                if (size >= 1)
                    out->SetAt(item->FIELDNAME,
                               DBText::FromUtf16Le(bytes.get(), static_cast<std::size_t>(size)));
            }
        }
        return 1;
    } catch (...) {
        return 0;
    }
}
