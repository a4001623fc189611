// A thin wrapper over the SQLite 3 library: a database, result cursors and prepared statements.
// Every non-zero library result becomes a CppSQLite3Exception; error outputs (CString *, may be
// null) receive SQLite's own message as wide text. SQL, names and values are UTF-8; only the
// database path is wide. No locks: a database object and its cursors and statements are used by
// one thread at a time, and none of them may outlive the database object whose handle it uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "OrvoPlatform/core/String.h"

struct sqlite3;
struct sqlite3_stmt;

namespace SQLite3 {

// The wrapper's own error code.
constexpr int CPPSQLITE_ERROR = 1000;

// The name of a result code: "SQLITE_OK" .. "SQLITE_RANGE" for 0-25, "SQLITE_ROW", "SQLITE_DONE",
// "CPPSQLITE_ERROR" for 1000, "UNKNOWN_ERROR" for anything else.
const char* ErrorCodeName(int code);

class CppSQLite3Exception {
public:
    // The message is copied; null gives an empty message.
    CppSQLite3Exception(int code, const char* message);
    CppSQLite3Exception(const CppSQLite3Exception& other);
    CppSQLite3Exception& operator=(const CppSQLite3Exception&) = delete;
    virtual ~CppSQLite3Exception();

    int ErrorCode() const { return m_code; }
    // "%s[%d]: %s": the code's name, the code and the message.
    const char* ErrorMessage() const { return m_text; }
    // The message alone (UTF-8).
    const char* Message() const { return m_message; }

private:
    int m_code;
    char* m_message;  // sqlite3_mprintf
    char* m_text;     // sqlite3_mprintf
};

// A result cursor. Copying moves the statement: the source is left without one. A default
// cursor has no statement, is at its end, has no columns and owns nothing.
class CppSQLite3Query {
public:
    CppSQLite3Query() = default;
    CppSQLite3Query(sqlite3* db, sqlite3_stmt* stmt, bool atEnd, bool owns);
    CppSQLite3Query(CppSQLite3Query& other);
    CppSQLite3Query& operator=(CppSQLite3Query& other);
    virtual ~CppSQLite3Query();

    // The statement's column count; 0 without a statement.
    int ColumnCount() const;
    // The column operations below throw "Null Virtual Machine pointer" without a statement and
    // "Invalid field index requested" for an index outside 0 .. ColumnCount() - 1. Texts point
    // into the library's row buffer: valid until the next Step or Release.
    const char* ColumnText(int index) const;
    const char* ColumnText(const char* name) const;
    // The value's bytes and their count (a text or a blob).
    const unsigned char* ColumnBlob(int index, int* size) const;
    int ColumnBytes(int index) const;
    // The first column named name, compared without ASCII case; "Invalid field name requested"
    // for a null name or none matching.
    int ColumnIndex(const char* name) const;
    const char* ColumnName(int index) const;
    const char* ColumnDeclType(int index) const;
    int ColumnType(int index) const;
    double ColumnDouble(int index) const;
    // The value as a 64-bit integer (SQLite's conversion for other types).
    long long ColumnInt64(int index) const;
    // True with the value when SQLite holds an integer there; one check for a reader of each value.
    bool ColumnIfInteger(int index, long long& value) const;
    // The value's text (SQLite's conversion for other types) with its byte count, a null byte
    // after it; empty for a null.
    std::string_view ColumnTextView(int index) const;

    bool AtEnd() const { return m_atEnd; }
    // True when the cursor holds no statement (a default cursor, one copied away or released).
    bool IsNull() const { return m_stmt == nullptr; }
    // Steps to the next row; SQLITE_DONE sets the end. Any other result than a row or the end
    // finalises an owned statement (resets one it does not own) and throws with SQLite's code
    // and message.
    int Step();
    // Finalises an owned statement; a non-zero result throws.
    void Release();

private:
    void CheckStatement() const;
    void CheckIndex(int index) const;
    void ReleaseQuietly() noexcept;
    // Leaves this cursor as a default one, without finalising.
    void Forget();

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
    bool m_atEnd = true;
    int m_columns = 0;
    bool m_owns = false;
};

// A prepared statement, owned. Movable, not copyable.
class CppSQLite3Statement {
public:
    CppSQLite3Statement() = default;
    CppSQLite3Statement(sqlite3* db, sqlite3_stmt* stmt) : m_db(db), m_stmt(stmt) {}
    CppSQLite3Statement(CppSQLite3Statement&& other) noexcept;
    CppSQLite3Statement& operator=(CppSQLite3Statement&& other) noexcept;
    CppSQLite3Statement(const CppSQLite3Statement&) = delete;
    CppSQLite3Statement& operator=(const CppSQLite3Statement&) = delete;
    virtual ~CppSQLite3Statement();

    // Runs the statement to its end and resets it; returns the number of changed rows. A step
    // that does not end, or a failing reset, fills error and throws.
    int Execute(CString* error);
    // Binds a copy of size bytes to the 1-based parameter index.
    void BindBlob(int index, const void* data, int size);
    // Binds UTF-8 text to the 1-based parameter index without copying it: the bytes must stay
    // valid until the statement is reset or bound again.
    void BindText(int index, std::string_view utf8);
    // The same for count values, bound to the parameters 1 to count in order.
    void BindTexts(const std::string_view* values, std::size_t count);
    bool IsPrepared() const { return m_stmt != nullptr; }
    // The number of parameters ("?") of the statement; 0 without a statement.
    int ParameterCount() const;
    // Steps once: a cursor on the first row or at the end that uses the statement without owning
    // it, valid until Reset. A failing step resets the statement, fills error and throws.
    CppSQLite3Query ExecuteQuery(CString* error);
    // Runs the statement to its end, passing over any rows it gives, then resets it (keeping its
    // bindings, which the next run must bind anew); returns the number of changed rows. A failing
    // step resets the statement, clears its bindings, fills error and throws.
    int Run(CString* error);
    // Resets the statement and clears its bindings, so that it can run again.
    void Reset();
    // Finalises the statement; a non-zero result throws.
    void Release();
    // Hands the statement to the caller, who finalises it; this one is left without one.
    sqlite3_stmt* Take() {
        sqlite3_stmt* const stmt = m_stmt;
        m_stmt = nullptr;
        return stmt;
    }

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
};

// What tells whether the main database may have changed between two reads of it: its data and
// schema versions (which change with another connection's commits) and the connection's own
// total changes. Equal marks mean the same contents.
struct ChangeMark {
    long long dataVersion = 0;
    long long schemaVersion = 0;
    long long changes = 0;
    bool operator==(const ChangeMark&) const = default;
};

// A database connection; closed at construction and by the destructor.
class CppSQLite3DB {
public:
    CppSQLite3DB() = default;
    CppSQLite3DB(const CppSQLite3DB&) = delete;
    CppSQLite3DB& operator=(const CppSQLite3DB&) = delete;
    virtual ~CppSQLite3DB();

    // Opens (creating when missing) the file read-write and sets the busy time-out; returns 1.
    // The handle has no mutex of SQLite's own (SQLITE_OPEN_NOMUTEX): the database, its cursors
    // and statements must never be used by two threads at once.
    // A failure fills error, logs "Open database failed,error:%s db file: %s" and throws. An
    // open database is closed first.
    int OpenDatabase(const wchar_t* path, CString* error);
    void CloseDatabase();
    bool IsOpen() const { return m_db != nullptr; }

    // Every operation below throws "Database not open" while closed.
    // Runs one or more statements; changes (when given) receives the changes of the last one.
    // A failure fills error and throws. Returns 1.
    int ExecuteStatement(const char* sql, CString* error, int* changes);
    // Prepares the first statement and steps once: an owning cursor on the first row or at the
    // end. A statement that prepares but fails at its first step gives a default cursor and
    // fills error (no exception); one that cannot be prepared fills error and throws.
    CppSQLite3Query RunQuery(const char* sql, CString* error);
    // A failure to prepare throws with the library's code and an empty message.
    CppSQLite3Statement PrepareStatement(const char* sql);
    // The same, but a failure fills error and throws with SQLite's message; a text holding more
    // than one statement (anything but blanks and ";" after the first) is refused.
    CppSQLite3Statement PrepareStatement(const char* sql, CString* error);
    // sqlite3_table_column_metadata in any attached database; the texts point into the
    // library. A failure fills error and throws. Returns 1.
    int GetColumnMetadata(const char* table, const char* column, const char** declType,
                          const char** collation, int* notNull, int* primaryKey, int* autoIncrement,
                          CString* error);

    // The change mark of now; false while a transaction is open (its changes may still be rolled
    // back), while another database is attached, or when it cannot be read. Throws nothing.
    bool ReadChangeMark(ChangeMark& mark) const;

    // 60000 ms from construction.
    int BusyTimeout() const { return m_busyTimeoutMs; }

    // A commit that leaves a WAL at 1,000 frames or more checkpoints it (passive), as SQLite's own
    // hook does; deferred, it marks the checkpoint due instead, for CheckpointIfDue, once the WAL
    // holds 1,000 frames more than at the last deferred checkpoint (other writers of the file may
    // keep it from starting again).
    void DeferCheckpoints(bool defer) { m_deferCheckpoints = defer; }
    // The due checkpoint of every WAL database of the connection; true when it ran or none was due
    // (and while closed).
    bool CheckpointIfDue();

    // What an answer read from the schema (a column's declared type) is kept against. The epoch
    // moves whenever the schema may have changed without this connection seeing it: a statement
    // prepared or run by its text (MayChangeSchema; the wrapper's own RunQuery, ExecuteStatement
    // and PrepareStatement count), another connection's commit found at a write transaction's
    // begin, a rollback or a failed transaction step, an open or a close. A kept answer holds only
    // inside a write transaction whose begin compared the data version (SchemaChecked) and that is
    // still open (SQLite ends one on its own after some failed statements): there no other
    // connection can change the file until the commit.
    std::uint64_t SchemaEpoch() const { return m_schemaEpoch; }
    // False, and the epoch moved, once SQLite has ended the checked transaction on its own.
    bool SchemaChecked();
    void MayChangeSchema() { ++m_schemaEpoch; }
    // After BEGIN IMMEDIATE succeeded: another connection's commit since this connection's last
    // begin or commit (the main database's data version moved) moves the epoch; with another
    // database attached nothing is kept.
    void NoteWriteBegun();
    // After COMMIT succeeded: the data version this connection's own commit left.
    void NoteCommitted();
    // After a rollback or a failed transaction step.
    void NoteTransactionLost() {
        ++m_schemaEpoch;
        m_schemaChecked = false;
    }

private:
    void CheckDB() const;
    void FillError(CString* error) const;
    static int OnWalCommit(void* self, sqlite3* db, const char* name, int frames);

    sqlite3* m_db = nullptr;
    int m_busyTimeoutMs = 60000;
    bool m_deferCheckpoints = false;
    bool m_checkpointDue = false;
    // The WAL's frames after the last commit, and at the last deferred checkpoint.
    int m_walFrames = 0;
    int m_checkpointedFrames = 0;
    std::uint64_t m_schemaEpoch = 1;
    bool m_schemaChecked = false;
    // The main database's data version after the last NoteWriteBegun or NoteCommitted.
    unsigned m_dataVersion = 0;
};

}  // namespace SQLite3
