// The MariaDB back end of COXDBRecordReader: a stored result, freed with the reader.
#include <mysql.h>

#include <unordered_map>
#include <vector>

#include "OvAppDBAMod/DBReaderBackends.h"
#include "OvAppDBAMod/DBText.h"

namespace {

// The constructor builds the name tables, MoveNext fetches one row, and the value readers work on
// that row until the next fetch. A null result leaves both tables empty, so there are no fields,
// rows or values.
class MySqlBackend : public COXDBRecordReader::Backend {
public:
    explicit MySqlBackend(MYSQL_RES* result) : m_result(result) {
        if (!m_result)
            return;
        // Names are converted and mapped once, when the reader is made.
        unsigned count = mysql_num_fields(m_result);
        MYSQL_FIELD* fields = mysql_fetch_fields(m_result);
        m_names.reserve(count);
        for (unsigned i = 0; i < count; ++i) {
            m_names.push_back(DBText::FromEngine(std::string_view(fields[i].name, fields[i].name_length)));
            CString key = m_names.back();
            // emplace keeps the first entry for a key: with columns id, name, ID, a lookup of "ID"
            // finds index 0, and the third column is reached by index only.
            m_index.emplace(key.MakeUpper(), static_cast<int>(i));
        }
    }
    ~MySqlBackend() override {
        if (m_result)
            mysql_free_result(m_result);
    }
    MySqlBackend(const MySqlBackend&) = delete;
    MySqlBackend& operator=(const MySqlBackend&) = delete;

    int MoveNext(bool) override {
        m_row = m_result ? mysql_fetch_row(m_result) : nullptr;
        // The lengths belong to the row just fetched, so they are read again after each fetch;
        // past the end both pointers are null.
        m_lengths = m_row ? mysql_fetch_lengths(m_result) : nullptr;
        return m_row ? 1 : 0;
    }

    int FieldCount() override { return static_cast<int>(m_names.size()); }

    int RecordCount() override { return m_result ? static_cast<int>(mysql_num_rows(m_result)) : 0; }

    CString FieldName(int index) override { return m_names[index]; }

    CString FieldValue(int index) override {
        // No current row and an SQL NULL both give empty text. On a row, index must lie in 0 to
        // FieldCount() - 1.
        if (!m_row || !m_row[index])
            return CString();
        return DBText::FromEngine(std::string_view(m_row[index], m_lengths[index]));
    }

    // A name the result lacks gives empty text.
    CString FieldValue(const wchar_t* name) override {
        CString key(name ? name : L"");
        auto found = m_index.find(key.MakeUpper());
        return found == m_index.end() ? CString() : FieldValue(found->second);
    }

private:
    MYSQL_RES* m_result;
    MYSQL_ROW m_row = nullptr;
    unsigned long* m_lengths = nullptr;
    std::vector<CString> m_names;
    std::unordered_map<CString, int> m_index;
};

}  // namespace

std::unique_ptr<COXDBRecordReader::Backend> MakeMySqlReaderBackend(st_mysql_res* result) {
    return std::make_unique<MySqlBackend>(result);
}
