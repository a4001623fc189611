// COXDBConnection over SQLite (engine kind 4) through the SQLite3 wrapper. Texts go to the
// wrapper as UTF-8; its error outputs come back as wide text.
#include <cstring>
#include <memory>

#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXField.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/markup/OXRegExpression.h"
#include "OrvoPlatform/core/Format.h"
#include "OrvoPlatform/core/Number.h"
#include "OvAppDBAMod/DBReaderBackends.h"
#include "OvAppDBAMod/DBStatementCache.h"
#include "OvAppDBAMod/DBText.h"
#include "OvAppDBAMod/OXDBConnection.h"
#include "OvAppDBAMod/OXSQLDialect.h"

namespace {

// The wrapper fills its error output before it throws; for its own errors only the exception
// carries the text.
void TakeText(const SQLite3::CppSQLite3Exception& e, CString& text) {
    // Each caller passes the same variable it gave to the wrapper call, so a report the engine
    // already left there is kept and the exception's message only fills an empty one.
    if (text.IsEmpty())
        text = DBText::FromEngine(e.Message());
}

}  // namespace

int COXDBConnection::OpenSQLite(CString& text) {
    if (m_info.DBFilePath.IsEmpty())
        return 0;  // fails without text
    CString path = COXAppUtility::GetAbsoluteFilePath(m_info.DBFilePath);
    // A prepared SQLite statement belongs to the connection it was prepared on, so the cached ones
    // have to go before the database is opened again.
    ClearStatements();
    try {
        return m_sqlite.OpenDatabase(path, &text);
    } catch (const SQLite3::CppSQLite3Exception& e) {
        TakeText(e, text);
        return 0;
    }
}

int COXDBConnection::ExecuteSQLite(const CString& sql, CString& text, int* affected) {
    CStringA utf8 = sql.ToUtf8();
    try {
        // The count goes to a local first: *affected is written only once the statement has
        // succeeded, and a failed run leaves the caller's value as it was.
        int changes = 0;
        m_sqlite.ExecuteStatement(utf8.GetString(), &text, &changes);
        if (affected)
            *affected = changes;
        return 1;
    } catch (const SQLite3::CppSQLite3Exception& e) {
        TakeText(e, text);
        return 0;
    }
}

// Checks that a statement compiles without running it. A syntax error or an unknown table comes
// back as 0 with the engine's text, and no data is touched.
int COXDBConnection::PrepareSQLite(const CString& sql, CString& text) {
    CStringA utf8 = sql.ToUtf8();
    try {
        // Finalised as it goes out of scope.
        m_sqlite.PrepareStatement(utf8.GetString(), &text);
        return 1;
    } catch (const SQLite3::CppSQLite3Exception& e) {
        TakeText(e, text);
        return 0;
    }
}

// A query without rows still gives a reader; nullptr means failure. The reader is a heap object
// that the caller has to end with its Release.
IDataReader* COXDBConnection::ReaderSQLite(const CString& sql, CString& text) {
    CStringA utf8 = sql.ToUtf8();
    try {
        SQLite3::CppSQLite3Query query = m_sqlite.RunQuery(utf8.GetString(), &text);
        // A statement that prepares but fails at its first step is a failure, not an empty result.
        if (query.IsNull() && !text.IsEmpty())
            return nullptr;
        auto backend = MakeSQLiteReaderBackend(query);
        return new COXDBRecordReader(std::move(backend));
    } catch (const SQLite3::CppSQLite3Exception& e) {
        TakeText(e, text);
        return nullptr;
    }
}

// Returns a statement with its values bound, ready to run. It stays owned by m_sqliteStatements,
// so callers reset it after use and don't delete it. A wrong number of values gives nullptr with a
// text, while a failed prepare or bind leaves as an exception for the caller to turn into a text.
SQLite3::CppSQLite3Statement* COXDBConnection::BoundSQLiteStatement(const wchar_t* sql,
                                                                    const DBBoundValues& values,
                                                                    CString& text) {
    // A statement found by its text may change the schema at any run.
    m_sqlite.MayChangeSchema();
    // The cache is keyed by the SQL text as passed, so the UTF-8 conversion and the prepare are
    // paid for only on a miss.
    SQLite3::CppSQLite3Statement* statement = m_sqliteStatements->Find(sql);
    if (!statement) {
        CStringA utf8 = CString(sql).ToUtf8();
        statement = &m_sqliteStatements->Add(sql, m_sqlite.PrepareStatement(utf8.GetString(), &text));
    }
    // SQLite reads an unbound parameter as NULL, so too few values would run and quietly match the
    // wrong rows. With "a = ? AND b = ?" and one value, 2 is compared with 1 and nothing gets
    // bound.
    if (static_cast<std::size_t>(statement->ParameterCount()) != values.Size()) {
        text = PlaceholderMismatchText(statement->ParameterCount(), values.Size());
        return nullptr;
    }
    try {
        statement->BindTexts(values.Views(), values.Size());
    } catch (const SQLite3::CppSQLite3Exception&) {
        // The reset has to happen here: when this throws, the caller's assignment never completes,
        // so its own pointer is still null and its handler skips the reset.
        statement->Reset();
        throw;
    }
    return statement;
}

int COXDBConnection::ExecuteSQLiteBound(const wchar_t* sql, const DBBoundValues& values, CString& text,
                                        int* affected) {
    // Declared outside the try so that the handler can reach it. It is still null if
    // BoundSQLiteStatement threw, and set if the run itself failed.
    SQLite3::CppSQLite3Statement* statement = nullptr;
    try {
        statement = BoundSQLiteStatement(sql, values, text);
        if (!statement)
            return 0;
        int changes = statement->Run(&text);
        if (affected)
            *affected = changes;
        return 1;
    } catch (const SQLite3::CppSQLite3Exception& e) {
        // The statement stays in the cache after the failure, so it is reset for the next call
        // that finds it by the same text.
        if (statement)
            statement->Reset();
        TakeText(e, text);
        return 0;
    }
}

// Takes ownership of the values because the rows are stepped after this method has returned, and
// the bound bytes must last as long as the statement can still be stepped.
IDataReader* COXDBConnection::ReaderSQLiteBound(const wchar_t* sql, std::unique_ptr<DBBoundValues> values,
                                                CString& text) {
    SQLite3::CppSQLite3Statement* statement = nullptr;
    try {
        statement = BoundSQLiteStatement(sql, *values, text);
        if (!statement)
            return nullptr;
        SQLite3::CppSQLite3Query query = statement->ExecuteQuery(&text);
        // The reader keeps the bound bytes and resets the statement when it ends.
        auto backend = MakeSQLiteStatementReaderBackend(*statement, query, std::move(values));
        return new COXDBRecordReader(std::move(backend));
    } catch (const SQLite3::CppSQLite3Exception& e) {
        if (statement)
            statement->Reset();
        TakeText(e, text);
        return nullptr;
    }
}

// Copies the first row into out, one entry per column name, and ignores further rows. A query
// without rows also returns 1 and leaves out untouched, so the return value alone does not tell
// whether a row was there.
int COXDBConnection::ReadRowSQLiteBound(const wchar_t* sql, const DBBoundValues& values, COXObject& out,
                                        CString& text) {
    SQLite3::CppSQLite3Statement* statement = nullptr;
    try {
        statement = BoundSQLiteStatement(sql, values, text);
        if (!statement)
            return 0;
        SQLite3::CppSQLite3Query query = statement->ExecuteQuery(&text);
        if (!query.AtEnd()) {
            for (int i = 0; i < query.ColumnCount(); ++i) {
                const char* value = query.ColumnText(i);
                // The length comes from the engine and not from a terminator. A NULL column is
                // stored as an empty string, so it can't be told from an empty text afterwards.
                out.SetAt(
                    DBText::FromEngine(query.ColumnName(i)),
                    value ? DBText::FromEngine(std::string_view(value, query.ColumnBytes(i))) : CString());
            }
        }
        // The row has been copied by now and no reader will end the statement later, so it is
        // reset here. The query must not be read after this.
        statement->Reset();
        return 1;
    } catch (const SQLite3::CppSQLite3Exception& e) {
        if (statement)
            statement->Reset();
        TakeText(e, text);
        return 0;
    } catch (...) {
        // A failure while the row is taken (memory) still leaves the statement ready to run.
        if (statement)
            statement->Reset();
        throw;
    }
}

// Reports its statement to OnExecuteSQL itself on each way out, unlike FieldsSQLite, whose caller
// GetTableFields does the reporting.
int COXDBConnection::TablesSQLite(CStringArray& out, CString& text) {
    const wchar_t* sql = L"SELECT * FROM sqlite_master";
    try {
        SQLite3::CppSQLite3Query query = m_sqlite.RunQuery("SELECT * FROM sqlite_master", &text);
        if (query.IsNull() && !text.IsEmpty()) {
            OnExecuteSQL(sql, 0, text);
            return 0;
        }
        // A null query without a text passes the check above, so the loop tests for null again;
        // the list is then empty and the call succeeds. Since sqlite_master also holds indexes,
        // views and triggers, the rows are filtered by type.
        for (; !query.IsNull() && !query.AtEnd(); query.Step()) {
            if (CString(DBText::FromEngine(query.ColumnText("type"))).CompareNoCase(L"table") == 0)
                out.Add(DBText::FromEngine(query.ColumnText("name")));
        }
        OnExecuteSQL(sql, 1, nullptr);
        return 1;
    } catch (const SQLite3::CppSQLite3Exception& e) {
        TakeText(e, text);
        OnExecuteSQL(sql, 0, text);
        return 0;
    }
}

// The fields put into out are owned by the caller, even when 0 is returned: those added before a
// failure stay in the array, and GetTableFields deletes them.
int COXDBConnection::FieldsSQLite(const CString& table, CArray<COXField*>& out, CString& text) {
    try {
        CStringA tableUtf8 = table.ToUtf8();
        CStringA sql = CString(FormatText(L"SELECT * FROM %s", table)).ToUtf8();
        SQLite3::CppSQLite3Query query = m_sqlite.RunQuery(sql.GetString(), &text);
        if (query.IsNull())
            return text.IsEmpty() ? 1 : 0;
        for (int i = 0; i < query.ColumnCount(); ++i) {
            const char* column = query.ColumnName(i);
            const char* declared = nullptr;
            const char* collation = nullptr;
            int notNull = 0, primaryKey = 0, autoIncrement = 0;
            m_sqlite.GetColumnMetadata(tableUtf8.GetString(), column, &declared, &collation, &notNull,
                                       &primaryKey, &autoIncrement, &text);
            CString type = DBText::FromEngine(declared);
            auto field = std::make_unique<COXField>();
            field->SetFieldName(DBText::FromEngine(column));
            field->SetFieldType(COXSQLDialect::FieldTypeFromDeclared(type));
            // The pattern's group takes the digits that follow the opening parenthesis: 50 in
            // VARCHAR(50), 10 in DECIMAL(10,2). Field types 4 and 5 are left without a size from
            // the declaration.
            if (field->GetFieldType() != 4 && field->GetFieldType() != 5)
                field->SetFieldSize(
                    TextToInt(COXRegExpression::GetFirstMatchValue(type, L"\\((\\d+).*?\\)")));
            field->SetNotNullFlag(notNull);
            field->SetPrimaryFlag(primaryKey);
            // Ownership passes to the array only after the setters are done, so a field is freed
            // if one of them throws.
            out.Add(field.release());
        }
        return 1;
    } catch (const SQLite3::CppSQLite3Exception& e) {
        TakeText(e, text);
        return 0;
    }
}

// The statement needs a placeholder as its first parameter, which takes the bytes. The result is
// what Execute reports, with -1 for a failure, so it must not be tested like the 0 or 1 of the
// neighbouring methods.
int COXDBConnection::SetBlobSQLite(const CString& sql, const void* data, int size, CString& text) {
    try {
        // One statement only: a condition cannot carry a second one.
        CStringA utf8 = sql.ToUtf8();
        SQLite3::CppSQLite3Statement statement = m_sqlite.PrepareStatement(utf8.GetString(), &text);
        statement.BindBlob(1, data, size);
        return statement.Execute(&text);
    } catch (const SQLite3::CppSQLite3Exception& e) {
        TakeText(e, text);
        return -1;
    }
}

// Returns 1 when the query ran, and found tells whether there was a row. A row whose value is NULL
// or has no bytes sets found but leaves *data and *size as they were, so callers should set them
// beforehand. The array handed out is the caller's to free with delete[].
int COXDBConnection::GetBlobSQLite(const CString& sql, char** data, int* size, bool& found, CString& text) {
    try {
        CStringA utf8 = sql.ToUtf8();
        SQLite3::CppSQLite3Query query = m_sqlite.RunQuery(utf8.GetString(), &text);
        if (query.IsNull())
            return text.IsEmpty() ? 1 : 0;
        found = !query.AtEnd();
        if (found) {
            int count = 0;
            // These bytes belong to the query and die with it, hence the copy below.
            const unsigned char* bytes = query.ColumnBlob(0, &count);
            if (count >= 1) {
                char* copy = new char[static_cast<std::size_t>(count)]();
                std::memcpy(copy, bytes, static_cast<std::size_t>(count));
                if (data)
                    *data = copy;
                else
                    delete[] copy;
                if (size)
                    *size = count;
            }
        }
        return 1;
    } catch (const SQLite3::CppSQLite3Exception& e) {
        TakeText(e, text);
        return 0;
    }
}
