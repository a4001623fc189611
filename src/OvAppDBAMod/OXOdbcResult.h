// COXOdbcResult: the rows of one ODBC query held in memory (the cursor is closed once they are
// read), so that a driver with one active statement per connection takes the next statement
// while a reader lives. Values are wide text; a null is the empty text. Used by one thread.
#pragma once

#include <utility>
#include <vector>

#include "OrvoPlatform/core/String.h"

class COXOdbcResult {
public:
    int FieldCount() const { return static_cast<int>(m_names.size()); }
    int RowCount() const { return m_names.empty() ? 0 : static_cast<int>(m_values.size() / m_names.size()); }
    const CString& FieldName(int column) const { return m_names[static_cast<size_t>(column)]; }
    const CString& Value(int row, int column) const {
        return m_values[static_cast<size_t>(row) * m_names.size() + static_cast<size_t>(column)];
    }
    CString TakeValue(int row, int column) {
        return std::move(m_values[static_cast<size_t>(row) * m_names.size() + static_cast<size_t>(column)]);
    }
    // The index of the column named name (any case), -1 when none.
    int FindColumn(const wchar_t* name) const {
        for (size_t i = 0; i < m_names.size(); ++i)
            if (m_names[i].CompareNoCase(name ? name : L"") == 0)
                return static_cast<int>(i);
        return -1;
    }

    void AddColumn(CString name) { m_names.push_back(std::move(name)); }
    // Values are appended row by row, FieldCount() of them a row.
    void AddValue(CString value) { m_values.push_back(std::move(value)); }
    void Reserve(size_t rows) { m_values.reserve(rows * m_names.size()); }

private:
    std::vector<CString> m_names;
    std::vector<CString> m_values;
};
