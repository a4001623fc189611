// The last few prepared statements of one connection, keyed by their text, so that a bound
// statement run many times is prepared once. The most recently used comes first; the least
// recently used one beyond the capacity is destroyed (which finalises it). Internal to the
// module; used by the connection's thread only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "OrvoPlatform/core/CodePage.h"
#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"

template <class Statement>
class DBStatementCache {
public:
    static constexpr std::size_t kCapacity = 16;

    // The statement kept for sql, moved to the front; null when none is kept.
    Statement* Find(std::wstring_view sql) {
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            if (m_entries[i].first.view() == sql) {
                if (i > 0) {
                    auto entry = std::move(m_entries[i]);
                    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(i));
                    m_entries.insert(m_entries.begin(), std::move(entry));
                }
                return &m_entries.front().second;
            }
        }
        return nullptr;
    }

    // Keeps statement under sql at the front; valid until the next Add or Clear.
    Statement& Add(std::wstring_view sql, Statement statement) {
        if (m_entries.size() >= kCapacity)
            m_entries.pop_back();
        m_entries.insert(m_entries.begin(), {CString(sql), std::move(statement)});
        return m_entries.front().second;
    }

    // Destroys every statement kept.
    void Clear() { m_entries.clear(); }

    std::size_t Size() const { return m_entries.size(); }

private:
    std::vector<std::pair<CString, Statement>> m_entries;
};

// The values of one bound statement as UTF-8, each converted once into one buffer that keeps its
// room from one statement to the next (it grows, zero-filled, only for longer values than any
// before). A view stays valid until the next Assign.
class DBBoundValues {
public:
    void Assign(const CStringArray& values) {
        std::size_t room = 0;
        for (INT_PTR i = 0; i < values.GetSize(); ++i)
            room += values.GetAt(i).view().size() * 4;
        if (m_bytes.size() < room)
            m_bytes.resize(room);
        m_ends.clear();
        char* const begin = m_bytes.data();
        char* p = begin;
        for (INT_PTR i = 0; i < values.GetSize(); ++i) {
            p = WriteWideAsUtf8(p, values.GetAt(i).view());
            m_ends.push_back(static_cast<std::size_t>(p - begin));
        }
    }
    std::size_t Size() const { return m_ends.size(); }
    std::string_view operator[](std::size_t i) const {
        std::size_t begin = i == 0 ? 0 : m_ends[i - 1];
        return std::string_view(m_bytes).substr(begin, m_ends[i] - begin);
    }

private:
    std::string m_bytes;
    std::vector<std::size_t> m_ends;
};

// The failure text of a bound statement whose placeholders and values differ in number.
inline CString PlaceholderMismatchText(int placeholders, std::size_t values) {
    CString text;
    text.Format(L"The statement has %d placeholders but %d values were given", placeholders,
                static_cast<int>(values));
    return text;
}
