// The SQLite back end of COXDBRecordReader: an owned wrapper cursor.
#include <sqlite3.h>

#include <algorithm>
#include <iterator>
#include <string_view>
#include <vector>

#include "OrvoCmnDll/foundation/OXStringHelper.h"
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
        // a real number is written as its shortest text (1000, not SQLite's "1000.0"). Only the
        // columns that may hold numbers are asked for the type, text columns are not.
        if (!m_typesRead)
            ReadDeclaredTypes();
        if (static_cast<size_t>(index) < m_numbers.size() && m_numbers[static_cast<size_t>(index)] != kText) {
            const int type = m_query.ColumnType(index);
            if (type == SQLITE_INTEGER && m_numbers[static_cast<size_t>(index)] == kInteger) {
                IntegerText(m_query.ColumnInt64(index), out);
                return;
            }
            if (type == SQLITE_FLOAT) {
                out = COXStringHelper::NumberText(m_query.ColumnDouble(index));
                return;
            }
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
        unsigned char may = kText;
        if (static_cast<size_t>(index) < m_numbers.size())
            may = m_numbers[static_cast<size_t>(index)];
        if (may == kInteger && m_query.ColumnIfInteger(index, out.integer)) {
            out.kind = 1;
            return 1;
        }
        if (may != kText && m_query.ColumnType(index) == SQLITE_FLOAT) {
            out.kind = 3;  // its text is made by ReadFieldValue
            out.real = m_query.ColumnDouble(index);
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
    // What each column may hold, by SQLite's affinity of its declared type: "INT" in any case an
    // integer, "CHAR", "CLOB" or "TEXT" text only; any other (REAL, NUMERIC, none for an
    // expression) may hold a real number.
    enum : unsigned char { kText, kInteger, kNumber };
    // word in lower case, found in type in any case.
    static bool Holds(std::string_view type, std::string_view word) {
        for (size_t k = 0; k + word.size() <= type.size(); ++k) {
            size_t n = 0;
            while (n < word.size() && (type[k + n] | 0x20) == word[n])
                ++n;
            if (n == word.size())
                return true;
        }
        return false;
    }
    void ReadDeclaredTypes() {
        const int count = m_query.ColumnCount();
        m_numbers.assign(static_cast<size_t>(count), kText);
        for (int i = 0; i < count; ++i) {
            const char* declared = m_query.ColumnDeclType(i);
            const std::string_view type(declared ? declared : "");
            if (Holds(type, "int"))
                m_numbers[static_cast<size_t>(i)] = kInteger;
            else if (!Holds(type, "char") && !Holds(type, "clob") && !Holds(type, "text"))
                m_numbers[static_cast<size_t>(i)] = kNumber;
        }
        if (std::find_if(m_numbers.begin(), m_numbers.end(),
                         [](unsigned char kind) { return kind != kText; }) == m_numbers.end())
            m_numbers.clear();  // nothing to look at for each value
        m_typesRead = true;
    }

    SQLite3::CppSQLite3Query m_query;
    std::vector<CString> m_names;
    std::vector<unsigned char> m_numbers;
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
