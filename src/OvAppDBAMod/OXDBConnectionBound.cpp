// COXDBConnection: statements with bound values ("?" placeholders, each value bound as text).
// The SQL log shows the statement as given, with its placeholders.
#include <vector>

#include "OvAppDBAMod/DBText.h"
#include "OvAppDBAMod/IDataReader.h"
#include "OvAppDBAMod/OXDBConnection.h"

namespace {

// Every value as UTF-8, converted once.
std::vector<CStringA> Utf8Values(const CStringArray& values) {
    std::vector<CStringA> utf8;
    utf8.reserve(static_cast<std::size_t>(values.GetSize()));
    for (INT_PTR i = 0; i < values.GetSize(); ++i)
        utf8.push_back(values.GetAt(i).ToUtf8());
    return utf8;
}

}  // namespace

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
            if (m_info.DatabaseType == 4)
                ok = ExecuteSQLiteBound(sql, Utf8Values(values), text, affected);
            else if (m_info.DatabaseType == 3)
                ok = ExecuteMySqlBound(sql, Utf8Values(values), text, affected);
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
            if (m_info.DatabaseType == 4)
                reader = ReaderSQLiteBound(sql, Utf8Values(values), text);
            else if (m_info.DatabaseType == 3)
                reader = ReaderMySqlBound(sql, Utf8Values(values), text);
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
