// The SQLite back end of COXDBRecordReader: an owned wrapper cursor.
#include <sqlite3.h>

#include <algorithm>
#include <iterator>
#include <string_view>
#include <vector>

#include "OvAppDBAMod/DBReaderBackends.h"
#include "OvAppDBAMod/DBText.h"

namespace {

// The decimal text of an integer, as SQLite gives it, written into out.
void IntegerText(long long value, CString& out) {
    wchar_t digits[24];
    wchar_t* const end = digits + std::size(digits);
    wchar_t* p = end;
    // Counted in the negative range, which holds the smallest value too.
    long long rest = value < 0 ? value : -value;
    do {
        *--p = static_cast<wchar_t>(L'0' - rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (value < 0)
        *--p = L'-';
    out.str().assign(p, static_cast<size_t>(end - p));
}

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
        CString value;
        ReadFieldValue(index, value);
        return value;
    }

    void ReadFieldValue(int index, CString& out) override {
        if (m_query.AtEnd()) {
            out.Empty();
            return;
        }
        // An integer's digits are made here, where SQLite would print them and the text be decoded;
        // only the columns declared as integers are asked for the type, text columns are not.
        if (!m_typesRead)
            ReadDeclaredTypes();
        if (static_cast<size_t>(index) < m_integers.size() && m_integers[static_cast<size_t>(index)] &&
            m_query.ColumnType(index) == SQLITE_INTEGER) {
            IntegerText(m_query.ColumnInt64(index), out);
            return;
        }
        const char* text = m_query.ColumnText(index);
        if (text)
            DBText::FromEngine(std::string_view(text, m_query.ColumnBytes(index)), out);
        else
            out.Empty();
    }

    int RawValue(int index, DbRawValue& out) override {
        if (m_query.AtEnd())
            return 0;
        if (!m_typesRead)
            ReadDeclaredTypes();
        if (static_cast<size_t>(index) < m_integers.size() && m_integers[static_cast<size_t>(index)] &&
            m_query.ColumnIfInteger(index, out.integer)) {
            out.kind = 1;
            return 1;
        }
        const std::string_view text = m_query.ColumnTextView(index);
        out.kind = text.empty() ? 0 : 2;
        out.text = text.data() ? text : std::string_view("", 0);
        return 1;
    }

    // A name the result lacks raises the wrapper's "Invalid field name requested".
    CString FieldValue(const wchar_t* name) override {
        if (m_query.AtEnd())
            return CString();
        CStringA utf8 = CString(name ? name : L"").ToUtf8();
        return FieldValue(m_query.ColumnIndex(utf8.GetString()));
    }

private:
    // Marks each column whose declared type holds "INT" in any case, as SQLite's integer affinity
    // reads it.
    void ReadDeclaredTypes() {
        const int count = m_query.ColumnCount();
        m_integers.assign(static_cast<size_t>(count), 0);
        for (int i = 0; i < count; ++i) {
            const char* declared = m_query.ColumnDeclType(i);
            const std::string_view type(declared ? declared : "");
            for (size_t k = 0; k + 3 <= type.size() && !m_integers[static_cast<size_t>(i)]; ++k)
                m_integers[static_cast<size_t>(i)] =
                    (type[k] | 0x20) == 'i' && (type[k + 1] | 0x20) == 'n' && (type[k + 2] | 0x20) == 't';
        }
        if (std::find(m_integers.begin(), m_integers.end(), 1) == m_integers.end())
            m_integers.clear();  // nothing to look at for each value
        m_typesRead = true;
    }

    SQLite3::CppSQLite3Query m_query;
    std::vector<CString> m_names;
    std::vector<unsigned char> m_integers;
    bool m_typesRead = false;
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
