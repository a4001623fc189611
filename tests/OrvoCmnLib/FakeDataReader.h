// A database reader over a table of rows held in memory, for the code that reads IDataReader.
#pragma once

#include <utility>
#include <vector>

#include "OvAppDBAMod/IDataReader.h"

class FakeDataReader : public IDataReader {
public:
    FakeDataReader(std::vector<CString> columns, std::vector<std::vector<CString>> rows)
        : m_columns(std::move(columns)), m_rows(std::move(rows)) {}

    CString GetValue(const wchar_t* name) override { return GetFieldValue(name); }
    CString GetValue(int index) override { return GetFieldValue(index); }
    int GetRecordCount() override { return static_cast<int>(m_rows.size()); }
    // Only for a reader made with new.
    void Release() override { delete this; }
    int MoveNext() override {
        if (m_row < static_cast<int>(m_rows.size()))
            ++m_row;
        return m_row < static_cast<int>(m_rows.size()) ? 1 : 0;
    }
    int GetFieldCount() override { return static_cast<int>(m_columns.size()); }
    CString GetFieldName(int index) override { return InRange(index) ? m_columns[index] : CString(); }
    CString GetFieldValue(int index) override {
        return Current() && InRange(index) ? m_rows[m_row][index] : CString();
    }
    // Column names compare without case, as the engines do; an unknown name gives empty text.
    CString GetFieldValue(const wchar_t* name) override {
        for (int i = 0; i < GetFieldCount(); ++i)
            if (m_columns[i].CompareNoCase(name) == 0)
                return GetFieldValue(i);
        return CString();
    }

private:
    bool InRange(int index) const { return index >= 0 && index < static_cast<int>(m_columns.size()); }
    bool Current() const { return m_row >= 0 && m_row < static_cast<int>(m_rows.size()); }

    std::vector<CString> m_columns;
    std::vector<std::vector<CString>> m_rows;
    int m_row = -1;
};
