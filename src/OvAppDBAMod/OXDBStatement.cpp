// COXDBStatement: a statement kept for its caller. A run on SQLite binds the values, steps and
// resets the statement it holds, without the connection's frame (the connection check, the
// statement found by its text, the frame's call) between two runs.
#include "OvAppDBAMod/OXDBStatement.h"

#include <algorithm>
#include <memory>
#include <string>

#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/core/CodePage.h"
#include "OvAppDBAMod/DBStatementCache.h"
#include "OvAppDBAMod/DBText.h"
#include "OvAppDBAMod/IDataReader.h"
#include "OvAppDBAMod/OXDBConnection.h"

namespace {

std::size_t Count(const CStringArray& values) {
    return static_cast<std::size_t>(values.GetSize());
}
std::size_t Count(std::span<const std::wstring_view> values) {
    return values.size();
}
std::size_t Count(std::span<const std::string_view> values) {
    return values.size();
}

// The values as SQLite binds them: converted to UTF-8 into the connection's room, or as given.
const std::string_view* Utf8Values(DBBoundValues& room, const CStringArray& values) {
    room.Assign(values);
    return room.Views();
}
const std::string_view* Utf8Values(DBBoundValues& room, std::span<const std::wstring_view> values) {
    room.Assign(values);
    return room.Views();
}
const std::string_view* Utf8Values(DBBoundValues&, std::span<const std::string_view> values) {
    return values.data();
}

// The values as the bound ExecuteSQL of the other engines takes them.
const CStringArray& AsArray(const CStringArray& values, CStringArray&) {
    return values;
}
const CStringArray& AsArray(std::span<const std::wstring_view> values, CStringArray& room) {
    room.SetSize(static_cast<INT_PTR>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i)
        room[static_cast<INT_PTR>(i)] = CString(values[i]);
    return room;
}
const CStringArray& AsArray(std::span<const std::string_view> values, CStringArray& room) {
    room.SetSize(static_cast<INT_PTR>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i)
        room[static_cast<INT_PTR>(i)] = CString::FromUtf8(values[i]);
    return room;
}

// True with *whole set when text is a whole number in its plain form (a minus sign only before a
// digit other than 0, no leading 0, at most 18 digits): the text SQLite's integer affinity turns
// into that integer. Other digits stay text, so that binding them changes nothing.
bool WholeNumberOf(std::string_view text, long long& whole) {
    const size_t sign = !text.empty() && text[0] == '-' ? 1 : 0;
    const size_t digits = text.size() - sign;
    if (digits == 0 || digits > 18 || (text[sign] == '0' && (digits > 1 || sign)))
        return false;
    long long value = 0;
    for (size_t at = sign; at < text.size(); ++at) {
        const unsigned digit = static_cast<unsigned char>(text[at]) - unsigned{'0'};
        if (digit > 9)
            return false;
        value = value * 10 + digit;
    }
    whole = sign ? -value : value;
    return true;
}

// True when a column of the declared type turns a whole number's text into the integer: SQLite's
// affinity by the type's name is INTEGER ("INT" in it) or NUMERIC (none of "CHAR", "CLOB", "TEXT",
// "BLOB", "REAL", "FLOA", "DOUB" in it, and not empty).
bool DeclaredTypeTakesWholes(const char* declared) {
    const std::string_view type = declared ? declared : "";
    // Whether part (upper case) is in the type, its letters in any case.
    auto has = [&](std::string_view part) {
        for (size_t at = 0; at + part.size() <= type.size(); ++at) {
            size_t i = 0;
            while (i < part.size() && (type[at + i] & ~0x20) == part[i])
                ++i;
            if (i == part.size())
                return true;
        }
        return false;
    };
    if (has("INT"))
        return true;
    if (type.empty())
        return false;
    for (const char* part : {"CHAR", "CLOB", "TEXT", "BLOB", "REAL", "FLOA", "DOUB"})
        if (has(part))
            return false;
    return true;
}

// True when the statement's first word makes it a query or a row change (SELECT, INSERT, UPDATE,
// DELETE, REPLACE), which leaves the schema as it is.
bool ReadsOrChangesRows(std::wstring_view sql) {
    size_t at = 0;
    while (at < sql.size() && (sql[at] == L' ' || sql[at] == L'\t' || sql[at] == L'\r' || sql[at] == L'\n'))
        ++at;
    size_t end = at;
    while (end < sql.size() && ((sql[end] | 0x20) >= L'a' && (sql[end] | 0x20) <= L'z'))
        ++end;
    if (end < sql.size() && sql[end] != L' ' && sql[end] != L'\t' && sql[end] != L'\r' && sql[end] != L'\n' &&
        sql[end] != L'(')
        return false;
    const std::wstring_view word = sql.substr(at, end - at);
    for (std::wstring_view known : {L"SELECT", L"INSERT", L"UPDATE", L"DELETE", L"REPLACE"}) {
        bool same = word.size() == known.size();
        for (size_t i = 0; same && i < word.size(); ++i)
            same = static_cast<wchar_t>(word[i] & ~0x20) == known[i];
        if (same)
            return true;
    }
    return false;
}

}  // namespace

COXDBStatement::COXDBStatement(COXDBConnection& connection, const wchar_t* sql)
    : m_connection(&connection), m_sql(sql), m_mayChangeSchema(!ReadsOrChangesRows(m_sql.view())) {}

COXDBStatement::~COXDBStatement() {
    Finalise();
}

void COXDBStatement::Release() {
    if (m_connection)
        std::erase(m_connection->m_prepared, this);
    delete this;
}

void COXDBStatement::Finalise() {
    sqlite3_finalize(m_sqlite);
    m_sqlite = nullptr;
    m_answer.epoch = 0;
}

void COXDBStatement::NoteRun() {
    if (sqlite3_stmt_status(m_sqlite, SQLITE_STMTSTATUS_REPREPARE, 0) == m_answer.reprepares) {
        m_answer.confirmed = true;
        return;
    }
    // Prepared again inside the run: the schema changed after the ask.
    m_answer.epoch = 0;
    m_connection->m_sqlite.MayChangeSchema();
}

int COXDBStatement::ColumnTakesWholes(std::wstring_view table, std::wstring_view column) {
    COXDBConnection* const connection = m_connection;
    if (!connection || connection->m_info.DatabaseType != 4)
        return 0;
    // SQLite tells a statement of another connection's schema change only when it runs, and the
    // declared type is read from the connection's copy of the schema: an answer is kept only
    // inside a checked write transaction, and used once a run after the ask showed that the
    // statement's schema was still the file's.
    SQLite3::CppSQLite3DB& db = connection->m_sqlite;
    const bool keep = m_sqlite && db.SchemaChecked();
    if (keep && m_answer.confirmed && m_answer.epoch == db.SchemaEpoch() && m_answer.table == table &&
        m_answer.column == column)
        return m_answer.takesWholes;
    m_answer.epoch = 0;
    try {
        const char* declared = nullptr;
        const char* collation = nullptr;
        int notNull = 0, primaryKey = 0, autoIncrement = 0;
        // The names in UTF-8 on the stack (names of up to 64 characters), else as strings.
        constexpr std::size_t kShort = 64;
        if (table.size() <= kShort && column.size() <= kShort) {
            char tableBytes[kShort * 4 + 1];
            char columnBytes[kShort * 4 + 1];
            *WriteWideAsUtf8(tableBytes, table) = 0;
            *WriteWideAsUtf8(columnBytes, column) = 0;
            connection->m_sqlite.GetColumnMetadata(tableBytes, columnBytes, &declared, &collation, &notNull,
                                                   &primaryKey, &autoIncrement, nullptr);
        } else {
            connection->m_sqlite.GetColumnMetadata(
                CString(table).ToUtf8().GetString(), CString(column).ToUtf8().GetString(), &declared,
                &collation, &notNull, &primaryKey, &autoIncrement, nullptr);
        }
        const int takesWholes = DeclaredTypeTakesWholes(declared) ? 1 : 0;
        if (keep) {
            m_answer.table.assign(table);
            m_answer.column.assign(column);
            m_answer.epoch = db.SchemaEpoch();
            m_answer.reprepares = sqlite3_stmt_status(m_sqlite, SQLITE_STMTSTATUS_REPREPARE, 0);
            m_answer.confirmed = false;
            m_answer.takesWholes = takesWholes;
        }
        return takesWholes;
    } catch (...) {
        return 0;
    }
}

int COXDBStatement::Execute(std::span<const std::wstring_view> values, CString* error, int* affected) {
    return Run(values, error, affected, nullptr);
}

int COXDBStatement::Execute(const CStringArray& values, CString* error, int* affected) {
    return Run(values, error, affected, nullptr);
}

int COXDBStatement::ReadInteger(std::span<const std::wstring_view> values, long long* value, CString* error) {
    long long read = 0;
    const int ok = Run(values, error, nullptr, &read);
    if (ok && value)
        *value = read;
    return ok;
}

int COXDBStatement::ExecuteUtf8(std::span<const std::string_view> values, CString* error, int* affected,
                                std::uint64_t wholes) {
    return Run(values, error, affected, nullptr, wholes);
}

int COXDBStatement::ReadIntegerUtf8(std::span<const std::string_view> values, long long* value,
                                    CString* error) {
    long long read = 0;
    const int ok = Run(values, error, nullptr, &read);
    if (ok && value)
        *value = read;
    return ok;
}

template <class Values>
int COXDBStatement::Run(const Values& values, CString* error, int* affected, long long* integer,
                        std::uint64_t wholes) {
    COXDBConnection* const connection = m_connection;
    // Prepared only while the connection's SQLite database is open.
    if (!m_sqlite || Count(values) != static_cast<std::size_t>(m_parameters))
        return RunFramed(values, error, affected, integer, wholes);
    try {
        if (error)
            error->Empty();
        if (!StepSQLite(Utf8Values(*connection->m_boundValues, values), affected, integer, wholes))
            [[unlikely]] {
            CString text = EngineText();
            return Failed(text, error);
        }
        if (connection->m_logSQL)
            connection->OnExecuteSQL(m_sql, 1, nullptr);
        return 1;
    } catch (...) {
        CString text = L"ExecuteSQL Unknown Error";
        return Failed(text, error);
    }
}

bool COXDBStatement::StepSQLite(const std::string_view* values, int* affected, long long* integer,
                                std::uint64_t wholes) {
    sqlite3_stmt* const statement = m_sqlite;
    int rc = SQLITE_OK;
    for (int i = 0; rc == SQLITE_OK && i < m_parameters; ++i) {
        long long whole = 0;
        if (i < 64 && (wholes >> i & 1) && WholeNumberOf(values[i], whole))
            rc = sqlite3_bind_int64(statement, i + 1, whole);
        else
            rc = sqlite3_bind_text(statement, i + 1, values[i].data(), static_cast<int>(values[i].size()),
                                   SQLITE_STATIC);
    }
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(statement);
        if (integer) {
            *integer = rc == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : 0;
            if (rc == SQLITE_ROW)
                rc = SQLITE_DONE;
        }
        while (rc == SQLITE_ROW)
            rc = sqlite3_step(statement);
    }
    if (m_mayChangeSchema)
        m_connection->m_sqlite.MayChangeSchema();
    if (rc == SQLITE_DONE) [[likely]] {
        if (m_answer.epoch)
            NoteRun();
        if (affected)
            *affected = sqlite3_changes(sqlite3_db_handle(statement));
        // The bindings stay: every run binds each value anew.
        sqlite3_reset(statement);
        return true;
    }
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return false;
}

CString COXDBStatement::EngineText() const {
    return DBText::FromEngine(sqlite3_errmsg(sqlite3_db_handle(m_sqlite)));
}

int COXDBStatement::Failed(CString& text, CString* error) {
    m_connection->OnExecuteSQL(m_sql, 0, text);
    if (error)
        *error = text;
    return 0;
}

template <class Values>
int COXDBStatement::RunFramed(const Values& values, CString* error, int* affected, long long* integer,
                              std::uint64_t wholes) {
    COXDBConnection* const connection = m_connection;
    if (!connection) {
        if (error)
            *error = L"The statement's connection is closed";
        return 0;
    }
    if (connection->m_info.DatabaseType != 4) {
        CStringArray room;
        const CStringArray& array = AsArray(values, room);
        if (!integer)
            return connection->ExecuteSQL(m_sql, array, error, affected);
        IDataReader* reader = connection->ExecuteBoundReader(m_sql, array, error);
        if (!reader)
            return 0;
        *integer = reader->MoveNext() ? COXStringHelper::ParseLONGLONG(reader->GetFieldValue(0)) : 0;
        reader->Release();
        return 1;
    }
    return connection->RunStatement(m_sql, error, [&](CString& text) {
        if (!m_sqlite) {
            m_sqlite = connection->m_sqlite.PrepareStatement(m_sql.ToUtf8().GetString(), &text).Take();
            m_parameters = sqlite3_bind_parameter_count(m_sqlite);
        }
        if (Count(values) != static_cast<std::size_t>(m_parameters)) {
            text = PlaceholderMismatchText(m_parameters, Count(values));
            return 0;
        }
        if (StepSQLite(Utf8Values(*connection->m_boundValues, values), affected, integer, wholes))
            return 1;
        text = EngineText();
        return 0;
    });
}
