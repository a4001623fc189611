// The SQLite back end of COXDBRecordReader: an owned wrapper cursor.
#include <vector>

#include "OvAppDBAMod/DBReaderBackends.h"
#include "OvAppDBAMod/DBText.h"

namespace {

class SQLiteBackend : public COXDBRecordReader::Backend {
public:
    explicit SQLiteBackend(SQLite3::CppSQLite3Query& query) : m_query(query) {}

    int MoveNext(bool first) override {
        if (m_query.IsNull() || m_query.AtEnd())
            return 0;
        if (!first)
            m_query.Step();
        return m_query.AtEnd() ? 0 : 1;
    }

    int FieldCount() override { return m_query.ColumnCount(); }

    // Steps to the end: nothing is left to read afterwards.
    int RecordCount() override {
        int count = 0;
        while (!m_query.IsNull() && !m_query.AtEnd()) {
            ++count;
            m_query.Step();
        }
        return count;
    }

    CString FieldName(int index) override {
        if (m_names.empty()) {
            // Converted once per reader.
            int count = m_query.ColumnCount();
            m_names.reserve(count);
            for (int i = 0; i < count; ++i)
                m_names.push_back(DBText::FromEngine(m_query.ColumnName(i)));
        }
        return m_names[index];
    }

    CString FieldValue(int index) override {
        if (m_query.AtEnd())
            return CString();
        const char* text = m_query.ColumnText(index);
        return text ? DBText::FromEngine(std::string_view(text, m_query.ColumnBytes(index))) : CString();
    }

    // A name the result lacks raises the wrapper's "Invalid field name requested".
    CString FieldValue(const wchar_t* name) override {
        if (m_query.AtEnd())
            return CString();
        CStringA utf8 = CString(name ? name : L"").ToUtf8();
        return FieldValue(m_query.ColumnIndex(utf8.GetString()));
    }

private:
    SQLite3::CppSQLite3Query m_query;
    std::vector<CString> m_names;
};

// A cursor over a bound statement of the connection's cache.
class SQLiteStatementBackend : public SQLiteBackend {
public:
    SQLiteStatementBackend(SQLite3::CppSQLite3Statement& statement, SQLite3::CppSQLite3Query& query,
                           std::unique_ptr<DBBoundValues> values)
        : SQLiteBackend(query), m_statement(statement), m_values(std::move(values)) {}
    ~SQLiteStatementBackend() override { m_statement.Reset(); }
    SQLiteStatementBackend(const SQLiteStatementBackend&) = delete;
    SQLiteStatementBackend& operator=(const SQLiteStatementBackend&) = delete;

private:
    SQLite3::CppSQLite3Statement& m_statement;
    // Bound without copying: kept until the statement is reset.
    std::unique_ptr<DBBoundValues> m_values;
};

}  // namespace

std::unique_ptr<COXDBRecordReader::Backend> MakeSQLiteReaderBackend(SQLite3::CppSQLite3Query& query) {
    return std::make_unique<SQLiteBackend>(query);
}

std::unique_ptr<COXDBRecordReader::Backend> MakeSQLiteStatementReaderBackend(
    SQLite3::CppSQLite3Statement& statement, SQLite3::CppSQLite3Query& query,
    std::unique_ptr<DBBoundValues> values) {
    return std::make_unique<SQLiteStatementBackend>(statement, query, std::move(values));
}
