// COXDBConnection: statements with bound values ("?" placeholders, each value bound as text).
// The SQL log shows the statement as given, with its placeholders.
#include <memory>

#include "OvAppDBAMod/DBStatementCache.h"
#include "OvAppDBAMod/DBText.h"
#include "OvAppDBAMod/IDataReader.h"
#include "OvAppDBAMod/OXDBConnection.h"

int COXDBConnection::ExecuteSQL(const wchar_t* sql, const CStringArray& values, CString* error,
                                int* affected) {
    if (!sql || !*sql)
        return 0;
    if (error)
        error->Empty();
    CString text;
    int ok = 0;
    try {
        if (ConnectOnDemand(text)) {
            m_boundValues->Assign(values);
            if (m_info.DatabaseType == 4)
                ok = ExecuteSQLiteBound(sql, *m_boundValues, text, affected);
            else if (m_info.DatabaseType == 3)
                ok = ExecuteMySqlBound(sql, *m_boundValues, text, affected);
        }
    } catch (const std::exception& e) {
        ok = 0;
        if (text.IsEmpty())
            text = DBText::FromEngine(e.what());
    } catch (...) {
        ok = 0;
    }
    OnExecuteSQL(sql, ok, text);
    if (!ok && error)
        *error = text;
    return ok;
}

IDataReader* COXDBConnection::ExecuteBoundReader(const wchar_t* sql, const CStringArray& values,
                                                 CString* error) {
    if (!sql || !*sql)
        return nullptr;
    if (error)
        error->Empty();
    CString text;
    IDataReader* reader = nullptr;
    try {
        if (ConnectOnDemand(text)) {
            auto bound = std::make_unique<DBBoundValues>();
            bound->Assign(values);
            if (m_info.DatabaseType == 4)
                reader = ReaderSQLiteBound(sql, std::move(bound), text);
            else if (m_info.DatabaseType == 3)
                reader = ReaderMySqlBound(sql, *bound, text);
        }
    } catch (const std::exception& e) {
        if (text.IsEmpty())
            text = DBText::FromEngine(e.what());
    } catch (...) {
        reader = nullptr;
    }
    OnExecuteSQL(sql, reader ? 1 : 0, text);
    if (!reader && error)
        *error = text;
    return reader;
}
