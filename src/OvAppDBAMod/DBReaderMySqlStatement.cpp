// The MariaDB back end of COXDBRecordReader over an executed prepared statement: its rows are
// stored on the client and every column is fetched as text.
#include <mysql.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "OvAppDBAMod/DBReaderBackends.h"
#include "OvAppDBAMod/DBText.h"

namespace {

class MySqlStatementBackend : public COXDBRecordReader::Backend {
public:
    // statement has stored rows; meta is its result metadata, owned from here on.
    MySqlStatementBackend(MYSQL_STMT* statement, MYSQL_RES* meta) : m_statement(statement), m_meta(meta) {
        unsigned count = mysql_num_fields(m_meta);
        MYSQL_FIELD* fields = mysql_fetch_fields(m_meta);
        m_names.reserve(count);
        m_binds.resize(count);
        m_buffers.resize(count);
        m_lengths.resize(count);
        m_nulls.resize(count);
        for (unsigned i = 0; i < count; ++i) {
            m_names.push_back(DBText::FromEngine(std::string_view(fields[i].name, fields[i].name_length)));
            CString key = m_names.back();
            m_index.emplace(key.MakeUpper(), static_cast<int>(i));
            // The longest stored value (numbers and dates as text fit in 64 bytes).
            m_buffers[i].resize(std::max<unsigned long>(fields[i].max_length, 64) + 1);
            Bind(i);
        }
    }
    ~MySqlStatementBackend() override {
        mysql_stmt_free_result(m_statement);
        mysql_free_result(m_meta);
    }
    MySqlStatementBackend(const MySqlStatementBackend&) = delete;
    MySqlStatementBackend& operator=(const MySqlStatementBackend&) = delete;

    // 0 with the engine's text when the result buffers are refused.
    int BindResult(CString& text) {
        if (!m_binds.empty() && mysql_stmt_bind_result(m_statement, m_binds.data())) {
            text = DBText::FromEngine(mysql_stmt_error(m_statement));
            return 0;
        }
        return 1;
    }

    int MoveNext(bool) override {
        int rc = mysql_stmt_fetch(m_statement);
        m_row = rc == 0 || rc == MYSQL_DATA_TRUNCATED;
        if (!m_row)
            return 0;
        // A value longer than its buffer is fetched again into a buffer that holds it.
        bool grown = false;
        for (std::size_t i = 0; i < m_binds.size(); ++i) {
            if (m_nulls[i] || m_lengths[i] < m_buffers[i].size())
                continue;
            m_buffers[i].resize(m_lengths[i] + 1);
            Bind(i);
            mysql_stmt_fetch_column(m_statement, &m_binds[i], static_cast<unsigned>(i), 0);
            grown = true;
        }
        if (grown)
            mysql_stmt_bind_result(m_statement, m_binds.data());
        return 1;
    }

    int FieldCount() override { return static_cast<int>(m_names.size()); }

    int RecordCount() override { return static_cast<int>(mysql_stmt_num_rows(m_statement)); }

    CString FieldName(int index) override { return m_names[index]; }

    CString FieldValue(int index) override {
        if (!m_row || m_nulls[index])
            return CString();
        return DBText::FromEngine(std::string_view(m_buffers[index].data(), m_lengths[index]));
    }

    // A name the result lacks gives empty text.
    CString FieldValue(const wchar_t* name) override {
        CString key(name ? name : L"");
        auto found = m_index.find(key.MakeUpper());
        return found == m_index.end() ? CString() : FieldValue(found->second);
    }

private:
    void Bind(std::size_t i) {
        MYSQL_BIND& bind = m_binds[i];
        bind = MYSQL_BIND{};
        bind.buffer_type = MYSQL_TYPE_STRING;
        bind.buffer = m_buffers[i].data();
        bind.buffer_length = static_cast<unsigned long>(m_buffers[i].size());
        bind.length = &m_lengths[i];
        bind.is_null = &m_nulls[i];
    }

    MYSQL_STMT* m_statement;
    MYSQL_RES* m_meta;
    bool m_row = false;
    std::vector<CString> m_names;
    std::unordered_map<CString, int> m_index;
    std::vector<MYSQL_BIND> m_binds;
    std::vector<std::vector<char>> m_buffers;
    std::vector<unsigned long> m_lengths;
    std::vector<my_bool> m_nulls;
};

}  // namespace

std::unique_ptr<COXDBRecordReader::Backend> MakeMySqlStatementReaderBackend(st_mysql_stmt* statement,
                                                                            CString& text) {
    MYSQL_RES* meta = mysql_stmt_result_metadata(statement);
    if (!meta) {
        // A statement without rows: an empty reader, as the text form gives one.
        if (mysql_stmt_errno(statement)) {
            text = DBText::FromEngine(mysql_stmt_error(statement));
            return nullptr;
        }
        return MakeMySqlReaderBackend(nullptr);
    }
    if (mysql_stmt_store_result(statement)) {
        text = DBText::FromEngine(mysql_stmt_error(statement));
        mysql_free_result(meta);
        mysql_stmt_free_result(statement);
        // Rows the server ended with an error (a lock wait given up, a deadlock) leave the kept
        // statement waiting for more: without a reset its next run never comes back.
        mysql_stmt_reset(statement);
        return nullptr;
    }
    auto backend = std::make_unique<MySqlStatementBackend>(statement, meta);
    if (!backend->BindResult(text))
        return nullptr;
    return backend;
}
