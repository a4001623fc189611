// COXDBConnection: statements with bound values ("?" placeholders, each value bound as text).
// The SQL log shows the statement as given, with its placeholders.
#include <memory>

#include "OvAppDBAMod/DBStatementCache.h"
#include "OvAppDBAMod/IDataReader.h"
#include "OvAppDBAMod/OXDBConnection.h"
#include "OvAppDBAMod/OXDBStatement.h"

void COXDBConnection::DeferCheckpoints(int defer) {
    m_sqlite.DeferCheckpoints(defer != 0);
}

// A 0 means either that m_sqlite answered false or that it threw; no exception reaches the caller.
int COXDBConnection::CheckpointIfDue() {
    try {
        return m_sqlite.CheckpointIfDue() ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

IDbStatement* COXDBConnection::PrepareStatement(const wchar_t* sql) {
    if (!sql || !*sql)
        return nullptr;
    auto statement = std::make_unique<COXDBStatement>(*this, sql);
    // The unique_ptr still owns the statement here, so it is freed if push_back throws. After
    // release m_prepared keeps only a plain pointer, which must not outlive the statement.
    m_prepared.push_back(statement.get());
    return statement.release();
}

int COXDBConnection::ExecuteSQL(const wchar_t* sql, const CStringArray& values, CString* error,
                                int* affected) {
    if (!sql || !*sql)
        return 0;
    return RunStatement(sql, error, [&](CString& text) {
        // Runs inside the body so that RunStatement catches a throw from it. ODBC and the remote
        // database use values directly.
        m_boundValues->Assign(values);
        if (m_info.DatabaseType == 4)
            return ExecuteSQLiteBound(sql, *m_boundValues, text, affected);
        if (m_info.DatabaseType == 3)
            return ExecuteMySqlBound(sql, *m_boundValues, text, affected);
        if (m_info.DatabaseType == 6) {
            CString filled;
            return FillPlaceholders(sql, values, filled, text) ? ExecuteWeb(filled, text, affected) : 0;
        }
        return ExecuteOdbcBound(sql, values, text, affected);
    });
}

IDataReader* COXDBConnection::ExecuteBoundReader(const wchar_t* sql, const CStringArray& values,
                                                 CString* error) {
    if (!sql || !*sql)
        return nullptr;
    IDataReader* reader = nullptr;
    RunStatement(sql, error, [&](CString& text) {
        // Each reader gets its own values instead of m_boundValues, which the next bound
        // ExecuteSQL refills. SQLite takes them over; MySQL only borrows them, since
        // ReaderMySqlBound has executed the statement before it returns.
        auto bound = std::make_unique<DBBoundValues>();
        bound->Assign(values);
        if (m_info.DatabaseType == 4)
            reader = ReaderSQLiteBound(sql, std::move(bound), text);
        else if (m_info.DatabaseType == 3)
            reader = ReaderMySqlBound(sql, *bound, text);
        else if (m_info.DatabaseType == 6) {
            CString filled;
            if (FillPlaceholders(sql, values, filled, text))
                reader = ReaderWeb(filled, 0, 0, text);
        } else {
            reader = ReaderOdbcBound(sql, values, text);
        }
        // The reader leaves through the capture; RunStatement sees only this 1 or 0 for its log
        // and error text.
        return reader ? 1 : 0;
    });
    return reader;
}
