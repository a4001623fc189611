// The last few prepared statements of one connection, keyed by their text, so that a bound
// statement run many times is prepared once. A kept statement stays where it is, so one handed
// out (a reader's) stays valid while other statements are found and added, until it is the least
// recently used of a full cache when another is added, which destroys (finalises) it. Internal
// to the module; used by the connection's thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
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

    DBStatementCache() { m_entries.reserve(kCapacity); }

    // The statement kept for sql, marked as the most recently used; null when none is kept.
    Statement* Find(std::wstring_view sql) {
        for (Entry& entry : m_entries) {
            if (entry.sql.view() == sql) {
                entry.used = ++m_clock;
                return &entry.statement;
            }
        }
        return nullptr;
    }

    // Keeps statement under sql, in place of the least recently used one when the cache is full.
    Statement& Add(std::wstring_view sql, Statement statement) {
        CString key(sql);
        if (m_entries.size() < kCapacity) {
            m_entries.push_back({std::move(key), std::move(statement), ++m_clock});
            return m_entries.back().statement;
        }
        Entry* oldest = &m_entries.front();
        for (Entry& entry : m_entries) {
            if (entry.used < oldest->used)
                oldest = &entry;
        }
        oldest->sql = std::move(key);
        oldest->statement = std::move(statement);
        oldest->used = ++m_clock;
        return oldest->statement;
    }

    // Destroys every statement kept.
    void Clear() { m_entries.clear(); }

    std::size_t Size() const { return m_entries.size(); }

private:
    struct Entry {
        CString sql;
        Statement statement;
        std::uint64_t used;
    };
    // Never past kCapacity, so entries never move.
    std::vector<Entry> m_entries;
    std::uint64_t m_clock = 0;
};

// The values of one bound statement as UTF-8, each converted once into one buffer that keeps its
// room from one statement to the next (it grows, zero-filled, only for longer values than any
// before). The views stay valid until the next Assign.
class DBBoundValues {
public:
    void Assign(const CStringArray& values) {
        const CString* const first = values.GetData();
        Convert(first, first + values.GetSize());
    }
    void Assign(std::span<const std::wstring_view> values) {
        Convert(values.data(), values.data() + values.size());
    }
    std::size_t Size() const { return m_views.size(); }
    std::string_view operator[](std::size_t i) const { return m_views[i]; }
    // The values in order, Size() of them.
    const std::string_view* Views() const { return m_views.data(); }

private:
    static std::wstring_view View(const CString& value) { return value.view(); }
    static std::wstring_view View(std::wstring_view value) { return value; }
    template <class Value>
    void Convert(const Value* first, const Value* last) {
        std::size_t room = 0;
        for (const Value* value = first; value != last; ++value)
            room += View(*value).size() * 4;
        if (m_bytes.size() < room)
            m_bytes.resize(room);
        m_views.resize(static_cast<std::size_t>(last - first));
        char* p = m_bytes.data();
        std::string_view* view = m_views.data();
        for (const Value* value = first; value != last; ++value, ++view) {
            char* const start = p;
            p = WriteWideAsUtf8(p, View(*value));
            *view = std::string_view(start, static_cast<std::size_t>(p - start));
        }
    }

    std::string m_bytes;
    std::vector<std::string_view> m_views;
};

// The failure text of a bound statement whose placeholders and values differ in number.
inline CString PlaceholderMismatchText(int placeholders, std::size_t values) {
    CString text;
    text.Format(L"The statement has %d placeholders but %d values were given", placeholders,
                static_cast<int>(values));
    return text;
}
