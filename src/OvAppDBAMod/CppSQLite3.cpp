/*
 * Wraps SQLite's C interface in connection, statement and cursor objects that turn most failing
 * result codes into CppSQLite3Exception. RunQuery returns a cursor that owns its statement, while
 * ExecuteQuery returns one that only borrows it, so a CppSQLite3Statement must outlive its
 * cursors. Both take the first step themselves: a new cursor already stands on its first row or is
 * at its end, and Step moves it on. The connection also follows the size of the WAL through a
 * commit hook, to decide when a checkpoint is due. Around write transactions it compares data
 * versions and raises m_schemaEpoch when the schema may have changed unnoticed; NoteWriteBegun
 * comes before NoteCommitted.
 */
#include "OvAppDBAMod/CppSQLite3.h"

#include <sqlite3.h>
#include <strings.h>

#include <cstring>
#include <iterator>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OvAppDBAMod/DBText.h"

namespace SQLite3 {

namespace {

// The position in the table is the result code itself, so the order must not change: code 5 finds
// SQLITE_BUSY and code 19 SQLITE_CONSTRAINT.
const char* const kCodeNames[] = {
    "SQLITE_OK",       "SQLITE_ERROR",   "SQLITE_INTERNAL", "SQLITE_PERM",     "SQLITE_ABORT",
    "SQLITE_BUSY",     "SQLITE_LOCKED",  "SQLITE_NOMEM",    "SQLITE_READONLY", "SQLITE_INTERRUPT",
    "SQLITE_IOERR",    "SQLITE_CORRUPT", "SQLITE_NOTFOUND", "SQLITE_FULL",     "SQLITE_CANTOPEN",
    "SQLITE_PROTOCOL", "SQLITE_EMPTY",   "SQLITE_SCHEMA",   "SQLITE_TOOBIG",   "SQLITE_CONSTRAINT",
    "SQLITE_MISMATCH", "SQLITE_MISUSE",  "SQLITE_NOLFS",    "SQLITE_AUTH",     "SQLITE_FORMAT",
    "SQLITE_RANGE"};

// The exception copies the message, so the pointer from sqlite3_errmsg can be passed straight in.
// Being noreturn, it also lets functions such as ColumnIndex end without a return value.
[[noreturn]] void Throw(int code, const char* message) {
    throw CppSQLite3Exception(code, message);
}

void Fill(CString* error, const char* message) {
    if (error)
        *error = DBText::FromEngine(message);
}

}  // namespace

// Extended codes are not cut down to their primary code: 517 (SQLITE_BUSY_SNAPSHOT) gives
// UNKNOWN_ERROR, not SQLITE_BUSY.
const char* ErrorCodeName(int code) {
    if (code >= 0 && code < static_cast<int>(std::size(kCodeNames)))
        return kCodeNames[code];
    switch (code) {
        case SQLITE_ROW:
            return "SQLITE_ROW";
        case SQLITE_DONE:
            return "SQLITE_DONE";
        case CPPSQLITE_ERROR:
            return "CPPSQLITE_ERROR";
        default:
            return "UNKNOWN_ERROR";
    }
}

// ---- CppSQLite3Exception

CppSQLite3Exception::CppSQLite3Exception(int code, const char* message)
    : m_code(code),
      m_message(sqlite3_mprintf("%s", message ? message : "")),
      m_text(sqlite3_mprintf("%s[%d]: %s", ErrorCodeName(code), code, message ? message : "")) {}

// Each exception frees its own strings, so a copy needs strings of its own. sqlite3_mprintf
// answers null when memory runs out, hence the checks on the source.
CppSQLite3Exception::CppSQLite3Exception(const CppSQLite3Exception& other)
    : m_code(other.m_code),
      m_message(sqlite3_mprintf("%s", other.m_message ? other.m_message : "")),
      m_text(sqlite3_mprintf("%s", other.m_text ? other.m_text : "")) {}

CppSQLite3Exception::~CppSQLite3Exception() {
    sqlite3_free(m_message);
    sqlite3_free(m_text);
}

// ---- CppSQLite3Query

CppSQLite3Query::CppSQLite3Query(sqlite3* db, sqlite3_stmt* stmt, bool atEnd, bool owns)
    : m_db(db),
      m_stmt(stmt),
      m_atEnd(atEnd),
      m_columns(stmt ? sqlite3_column_count(stmt) : 0),
      m_owns(owns) {}

// Copying moves the cursor: the source is emptied, so a statement is never finalised by two
// cursors. That is why the parameter is not const.
CppSQLite3Query::CppSQLite3Query(CppSQLite3Query& other)
    : m_db(other.m_db),
      m_stmt(other.m_stmt),
      m_atEnd(other.m_atEnd),
      m_columns(other.m_columns),
      m_owns(other.m_owns) {
    other.Forget();
}

CppSQLite3Query& CppSQLite3Query::operator=(CppSQLite3Query& other) {
    if (this != &other) {
        ReleaseQuietly();
        m_db = other.m_db;
        m_stmt = other.m_stmt;
        m_atEnd = other.m_atEnd;
        m_columns = other.m_columns;
        m_owns = other.m_owns;
        other.Forget();
    }
    return *this;
}

// m_db stays, but without a statement each column read or Step on this cursor throws.
void CppSQLite3Query::Forget() {
    m_stmt = nullptr;
    m_atEnd = true;
    m_columns = 0;
    m_owns = false;
}

CppSQLite3Query::~CppSQLite3Query() {
    ReleaseQuietly();
}

void CppSQLite3Query::CheckStatement() const {
    if (!m_stmt)
        Throw(CPPSQLITE_ERROR, "Null Virtual Machine pointer");
}

// Checks only the range, 0 to m_columns - 1. That the cursor stands on a row is for the caller to
// ensure.
void CppSQLite3Query::CheckIndex(int index) const {
    CheckStatement();
    if (index < 0 || index >= m_columns)
        Throw(CPPSQLITE_ERROR, "Invalid field index requested");
}

int CppSQLite3Query::ColumnCount() const {
    return m_columns;
}

// Null stands for SQL NULL. The text belongs to SQLite and lasts only until the next Step, the end
// of the statement or a conversion of the same column, so copy what must be kept.
const char* CppSQLite3Query::ColumnText(int index) const {
    CheckIndex(index);
    return reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, index));
}

const char* CppSQLite3Query::ColumnText(const char* name) const {
    return ColumnText(ColumnIndex(name));
}

// The size is asked for after the bytes, because fetching the bytes may convert the value and
// change its length. A blob of length zero also gives a null pointer, so null alone does not prove
// SQL NULL.
const unsigned char* CppSQLite3Query::ColumnBlob(int index, int* size) const {
    CheckIndex(index);
    const void* bytes = sqlite3_column_blob(m_stmt, index);
    if (size)
        *size = sqlite3_column_bytes(m_stmt, index);
    return static_cast<const unsigned char*>(bytes);
}

long long CppSQLite3Query::ColumnInt64(int index) const {
    CheckIndex(index);
    return sqlite3_column_int64(m_stmt, index);
}

double CppSQLite3Query::ColumnDouble(int index) const {
    CheckIndex(index);
    return sqlite3_column_double(m_stmt, index);
}

// Tests the stored type and converts nothing: the text '12' answers false and leaves value as it
// was. Ask before reading the column as text, since SQLite leaves the type undefined after a
// conversion.
bool CppSQLite3Query::ColumnIfInteger(int index, long long& value) const {
    CheckIndex(index);
    if (sqlite3_column_type(m_stmt, index) != SQLITE_INTEGER)
        return false;
    value = sqlite3_column_int64(m_stmt, index);
    return true;
}

// The length comes from SQLite and not from a terminator, so text with embedded zero characters
// stays whole. SQL NULL gives a view with a null data pointer, an empty string one with a valid
// pointer.
std::string_view CppSQLite3Query::ColumnTextView(int index) const {
    CheckIndex(index);
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, index));
    if (!text)
        return std::string_view();
    return std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(m_stmt, index)));
}

// A number is converted to text to be measured: the integer 123 answers 3.
int CppSQLite3Query::ColumnBytes(int index) const {
    CheckIndex(index);
    return sqlite3_column_bytes(m_stmt, index);
}

// Case is ignored, and when two columns share a name, as in a join, the leftmost wins. The search
// runs anew on each call, so a loop over many rows does better to look the index up once.
int CppSQLite3Query::ColumnIndex(const char* name) const {
    CheckStatement();
    if (name) {
        for (int i = 0; i < m_columns; ++i) {
            const char* column = sqlite3_column_name(m_stmt, i);
            if (column && strcasecmp(column, name) == 0)
                return i;
        }
    }
    Throw(CPPSQLITE_ERROR, "Invalid field name requested");
}

const char* CppSQLite3Query::ColumnName(int index) const {
    CheckIndex(index);
    return sqlite3_column_name(m_stmt, index);
}

// Null for a column that is an expression and not a plain table column.
const char* CppSQLite3Query::ColumnDeclType(int index) const {
    CheckIndex(index);
    return sqlite3_column_decltype(m_stmt, index);
}

int CppSQLite3Query::ColumnType(int index) const {
    CheckIndex(index);
    return sqlite3_column_type(m_stmt, index);
}

// Answers SQLITE_ROW or SQLITE_DONE and throws for everything else. Callers must stop at the end,
// because SQLite starts a finished statement over when it is stepped again. After a failure the
// cursor has no statement left.
int CppSQLite3Query::Step() {
    CheckStatement();
    int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_DONE) {
        m_atEnd = true;
    } else if (rc != SQLITE_ROW) {
        // A statement the cursor does not own stays with its owner, reset.
        rc = m_owns ? sqlite3_finalize(m_stmt) : sqlite3_reset(m_stmt);
        m_stmt = nullptr;
        m_atEnd = true;
        Throw(rc, sqlite3_errmsg(m_db));
    }
    return rc;
}

// A borrowed statement is only let go, not reset, so it stays where it was until its owner resets
// it. For an owned one the pointer is cleared before the throw, or the destructor would finalise
// it a second time.
void CppSQLite3Query::Release() {
    if (m_owns && m_stmt) {
        int rc = sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        if (rc != SQLITE_OK)
            Throw(rc, sqlite3_errmsg(m_db));
    }
    m_stmt = nullptr;
}

void CppSQLite3Query::ReleaseQuietly() noexcept {
    try {
        Release();
    } catch (const CppSQLite3Exception&) {
        // A finaliser reports the statement's last error again; the statement is gone anyway.
    }
}

// ---- CppSQLite3Statement

CppSQLite3Statement::CppSQLite3Statement(CppSQLite3Statement&& other) noexcept
    : m_db(other.m_db), m_stmt(other.m_stmt) {
    other.m_stmt = nullptr;
}

CppSQLite3Statement& CppSQLite3Statement::operator=(CppSQLite3Statement&& other) noexcept {
    if (this != &other) {
        // Finalised directly and not through Release, which may throw and would end the program
        // from a noexcept function.
        if (m_stmt)
            sqlite3_finalize(m_stmt);
        m_db = other.m_db;
        m_stmt = other.m_stmt;
        other.m_stmt = nullptr;
    }
    return *this;
}

CppSQLite3Statement::~CppSQLite3Statement() {
    try {
        Release();
    } catch (const CppSQLite3Exception&) {
        // The statement is finalised whatever the result.
    }
}

// Meant for statements that return no rows: a first step that yields a row is treated as a
// failure. Run is the one that accepts rows.
int CppSQLite3Statement::Execute(CString* error) {
    if (!m_db)
        Throw(CPPSQLITE_ERROR, "Database not open");
    if (!m_stmt)
        Throw(CPPSQLITE_ERROR, "Null Virtual Machine pointer");
    int rc = sqlite3_step(m_stmt);
    int changes = 0;
    // The count is read before the reset, and only after a finished step, as sqlite3_changes would
    // otherwise still show an earlier statement's number.
    if (rc == SQLITE_DONE)
        changes = sqlite3_changes(m_db);
    int reset = sqlite3_reset(m_stmt);
    if (rc != SQLITE_DONE || reset != SQLITE_OK) {
        const char* message = sqlite3_errmsg(m_db);
        Fill(error, message);
        Throw(reset != SQLITE_OK ? reset : rc, message);
    }
    return changes;
}

// Parameters count from 1. SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller may free
// them at once, unlike with BindText.
void CppSQLite3Statement::BindBlob(int index, const void* data, int size) {
    if (!m_stmt)
        Throw(CPPSQLITE_ERROR, "Null Virtual Machine pointer");
    int rc = sqlite3_bind_blob(m_stmt, index, data, size, SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        Throw(rc, "Error binding blob param");
}

// SQLITE_STATIC means no copy: the memory behind utf8 must stay unchanged until the parameter is
// bound again, Reset clears it or the statement is released. A view with a null data pointer binds
// SQL NULL, not an empty string.
void CppSQLite3Statement::BindText(int index, std::string_view utf8) {
    if (!m_stmt)
        Throw(CPPSQLITE_ERROR, "Null Virtual Machine pointer");
    int rc = sqlite3_bind_text(m_stmt, index, utf8.data(), static_cast<int>(utf8.size()), SQLITE_STATIC);
    if (rc != SQLITE_OK)
        Throw(rc, "Error binding string param");
}

// values[0] goes to parameter 1, values[1] to parameter 2 and so on. The lifetime rule of BindText
// holds for each of them, and a failure leaves the earlier ones bound.
void CppSQLite3Statement::BindTexts(const std::string_view* values, std::size_t count) {
    if (!m_stmt)
        Throw(CPPSQLITE_ERROR, "Null Virtual Machine pointer");
    for (std::size_t i = 0; i < count; ++i) {
        int rc = sqlite3_bind_text(m_stmt, static_cast<int>(i) + 1, values[i].data(),
                                   static_cast<int>(values[i].size()), SQLITE_STATIC);
        if (rc != SQLITE_OK)
            Throw(rc, "Error binding string param");
    }
}

// SQLite answers with the highest parameter index, so a statement whose only parameter is ?5 gives
// 5.
int CppSQLite3Statement::ParameterCount() const {
    return m_stmt ? sqlite3_bind_parameter_count(m_stmt) : 0;
}

// Reset the statement between runs: if an earlier cursor stopped halfway, this step would go on to
// the next row of the old result. The last argument, false, leaves finalising to this object.
CppSQLite3Query CppSQLite3Statement::ExecuteQuery(CString* error) {
    if (!m_db)
        Throw(CPPSQLITE_ERROR, "Database not open");
    if (!m_stmt)
        Throw(CPPSQLITE_ERROR, "Null Virtual Machine pointer");
    int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_DONE || rc == SQLITE_ROW)
        return CppSQLite3Query(m_db, m_stmt, rc == SQLITE_DONE, false);
    rc = sqlite3_reset(m_stmt);
    const char* message = sqlite3_errmsg(m_db);
    Fill(error, message);
    Throw(rc, message);
}

int CppSQLite3Statement::Run(CString* error) {
    if (!m_db)
        Throw(CPPSQLITE_ERROR, "Database not open");
    if (!m_stmt)
        Throw(CPPSQLITE_ERROR, "Null Virtual Machine pointer");
    int rc;
    // Rows are stepped over and dropped, so that a statement that returns some, such as an INSERT
    // with RETURNING, still runs to its end.
    while ((rc = sqlite3_step(m_stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        rc = sqlite3_reset(m_stmt);
        const char* message = sqlite3_errmsg(m_db);
        Fill(error, message);
        sqlite3_clear_bindings(m_stmt);
        Throw(rc, message);
    }
    int changes = sqlite3_changes(m_db);
    // The bindings stay: every run binds each parameter anew, and clearing them costs a call.
    sqlite3_reset(m_stmt);
    return changes;
}

// Clearing the bindings also drops the pointers BindText stored, so the caller's text may go away
// after this call. The reset itself ends the read that an unfinished cursor keeps open.
void CppSQLite3Statement::Reset() {
    if (m_stmt) {
        // The result repeats the last step's error, which was reported already.
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
}

void CppSQLite3Statement::Release() {
    if (m_stmt) {
        int rc = sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        if (rc != SQLITE_OK)
            Throw(rc, sqlite3_errmsg(m_db));
    }
}

// ---- CppSQLite3DB

CppSQLite3DB::~CppSQLite3DB() {
    CloseDatabase();
}

void CppSQLite3DB::CheckDB() const {
    if (!m_db)
        Throw(CPPSQLITE_ERROR, "Database not open");
}

void CppSQLite3DB::FillError(CString* error) const {
    Fill(error, sqlite3_errmsg(m_db));
}

int CppSQLite3DB::OpenDatabase(const wchar_t* path, CString* error) {
    CloseDatabase();
    CString file(path ? path : L"");
    CStringA utf8 = file.ToUtf8();
    // A connection is used by one thread at a time (its owners hand it on under their own locks),
    // so SQLite's per-connection mutex would only cost each call a lock and an unlock.
    int rc = sqlite3_open_v2(utf8.GetString(), &m_db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // SQLite usually hands back a handle even when opening fails, and it must be closed. Its
    // message lives in that handle, so both copies are taken before the close; a null handle means
    // there was no memory for one.
    if (rc != SQLITE_OK) {
        CString text = m_db ? DBText::FromEngine(sqlite3_errmsg(m_db)) : CString(L"out of memory");
        CStringA message = m_db ? CStringA(sqlite3_errmsg(m_db)) : CStringA("out of memory");
        sqlite3_close(m_db);
        m_db = nullptr;
        if (error)
            *error = text;
        g_AppLogger.LogError(L"Open database failed,error:%s db file: %s", text, file);
        Throw(rc, message.GetString());
    }
    sqlite3_busy_timeout(m_db, m_busyTimeoutMs);
    // In place of SQLite's automatic checkpoint, which it replaces with the same bound.
    sqlite3_wal_hook(m_db, &CppSQLite3DB::OnWalCommit, this);
    m_checkpointDue = false;
    m_walFrames = 0;
    m_checkpointedFrames = 0;
    return 1;
}

// SQLite calls this after each commit in WAL mode, with the address given at open, so the object
// must not move while it is open. Deferred example: at 1200 frames a checkpoint becomes due; once
// CheckpointIfDue has run, 1900 is only 700 further and asks for nothing, while 2200 is 1000
// further and does. A commit that finds 40 frames sets the base back to 0.
int CppSQLite3DB::OnWalCommit(void* self, sqlite3* db, const char* name, int frames) {
    // SQLite's default bound (SQLITE_DEFAULT_WAL_AUTOCHECKPOINT).
    static constexpr int kCheckpointFrames = 1000;
    auto* connection = static_cast<CppSQLite3DB*>(self);
    connection->m_walFrames = frames;
    // A smaller WAL than at the last checkpoint asked for: it started again from its beginning.
    if (frames < connection->m_checkpointedFrames)
        connection->m_checkpointedFrames = 0;
    if (frames < kCheckpointFrames)
        return SQLITE_OK;
    if (!connection->m_deferCheckpoints)
        sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    else if (frames - connection->m_checkpointedFrames >= kCheckpointFrames)
        // While other writers keep the WAL from starting again, once for each further 1,000
        // frames rather than at every commit.
        connection->m_checkpointDue = true;
    // A failed checkpoint is not passed on: an error from the hook would make the committing
    // statement report failure although its commit stands.
    return SQLITE_OK;
}

// True means nothing is left to do. While this connection has a transaction open SQLite refuses
// with SQLITE_LOCKED; the mark then stays and a later call tries again.
bool CppSQLite3DB::CheckpointIfDue() {
    if (!m_db || !m_checkpointDue)
        return true;
    const int rc = sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    // Another connection's checkpoint running at the time does the work.
    m_checkpointDue = rc != SQLITE_OK && rc != SQLITE_BUSY;
    if (!m_checkpointDue)
        m_checkpointedFrames = m_walFrames;
    return !m_checkpointDue;
}

// Belongs inside the write transaction, as SchemaChecked drops the mark once none is open. A
// version other than the remembered one means the file was changed by a commit not noted here, so
// the epoch goes up.
void CppSQLite3DB::NoteWriteBegun() {
    unsigned version = 0;
    // The version is the main database's: an attached one (index 2 on) would go unseen.
    if (sqlite3_db_name(m_db, 2) ||
        sqlite3_file_control(m_db, nullptr, SQLITE_FCNTL_DATA_VERSION, &version) != SQLITE_OK) {
        NoteTransactionLost();
        return;
    }
    // Still marked checked: the last transaction ended without a step of ours (SQLite's own
    // rollback), which may have undone a schema change.
    if (version != m_dataVersion || m_schemaChecked) {
        ++m_schemaEpoch;
        m_dataVersion = version;
    }
    m_schemaChecked = true;
}

// Autocommit being on while the mark is set shows that the transaction ended without
// NoteCommitted, for example by SQLite's own rollback.
bool CppSQLite3DB::SchemaChecked() {
    if (m_schemaChecked && (!m_db || sqlite3_get_autocommit(m_db)))
        NoteTransactionLost();
    return m_schemaChecked;
}

// This connection's own commit moves the data version too. Begun at 7 and committed as 8, it
// stores 8, so the next NoteWriteBegun sees no foreign change and the epoch stays. If the
// transaction was not marked or the version cannot be read, the epoch goes up to be sure.
void CppSQLite3DB::NoteCommitted() {
    unsigned version = 0;
    if (m_schemaChecked &&
        sqlite3_file_control(m_db, nullptr, SQLITE_FCNTL_DATA_VERSION, &version) == SQLITE_OK)
        m_dataVersion = version;
    else
        ++m_schemaEpoch;
    m_schemaChecked = false;
}

// OpenDatabase and the destructor come through here as well, so the epoch rises even when no
// handle was open.
void CppSQLite3DB::CloseDatabase() {
    ++m_schemaEpoch;
    m_schemaChecked = false;
    if (m_db) {
        // Statistics for the indexes this connection's queries used and that have none yet (or
        // whose tables grew tenfold since), read from a sample so a big table costs little: without
        // them the planner takes any equality index over a selective IN list, and a sheet's
        // pending attachments were read through all of the sheet's attachment rows. Never waits
        // for another writer and leaves an open transaction alone.
        if (sqlite3_get_autocommit(m_db) && !sqlite3_db_readonly(m_db, "main")) {
            sqlite3_busy_timeout(m_db, 0);
            sqlite3_exec(m_db, "PRAGMA analysis_limit=1000;PRAGMA optimize", nullptr, nullptr, nullptr);
        }
        // A cursor still open keeps the handle until it is finalised.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

// The text may hold several statements; SQLite runs them in order and stops at the first failure,
// and without a surrounding transaction the earlier ones stay done.
int CppSQLite3DB::ExecuteStatement(const char* sql, CString* error, int* changes) {
    CheckDB();
    MayChangeSchema();
    char* message = nullptr;
    int rc = sqlite3_exec(m_db, sql ? sql : "", nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        // The exception takes its copy of the message before sqlite3_free releases it.
        CppSQLite3Exception failure(rc, message ? message : sqlite3_errmsg(m_db));
        Fill(error, failure.Message());
        sqlite3_free(message);
        throw failure;
    }
    // After something other than an INSERT, UPDATE or DELETE, this is still the count of the last
    // such statement on the connection.
    if (changes)
        *changes = sqlite3_changes(m_db);
    return 1;
}

// A failed prepare throws, but a failed first step fills error and returns a default cursor, so
// callers have to look at error too. Only the first statement of the text is run.
CppSQLite3Query CppSQLite3DB::RunQuery(const char* sql, CString* error) {
    CheckDB();
    MayChangeSchema();
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(m_db, sql ? sql : "", -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        FillError(error);
        Throw(rc, sqlite3_errmsg(m_db));
    }
    if (!stmt) {
        // Only white space or a comment: nothing to run.
        return CppSQLite3Query(m_db, nullptr, true, false);
    }
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE || rc == SQLITE_ROW)
        return CppSQLite3Query(m_db, stmt, rc == SQLITE_DONE, true);
    FillError(error);
    sqlite3_finalize(stmt);
    return CppSQLite3Query();
}

// The exception carries the code without a message. Blank text gives an object with no statement,
// which throws when it is executed.
CppSQLite3Statement CppSQLite3DB::PrepareStatement(const char* sql) {
    CheckDB();
    MayChangeSchema();
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(m_db, sql ? sql : "", -1, &stmt, nullptr);
    if (rc != SQLITE_OK)
        Throw(rc, "");
    return CppSQLite3Statement(m_db, stmt);
}

CppSQLite3Statement CppSQLite3DB::PrepareStatement(const char* sql, CString* error) {
    CheckDB();
    MayChangeSchema();
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(m_db, sql ? sql : "", -1, &stmt, &tail);
    if (rc != SQLITE_OK) {
        FillError(error);
        Throw(rc, sqlite3_errmsg(m_db));
    }
    // The statement gets its owner before the tail is checked, so the throw below finalises it.
    // White space and semicolons may follow; "DELETE FROM t; -- x" is refused because of the dash.
    CppSQLite3Statement statement(m_db, stmt);
    for (; tail && *tail; ++tail) {
        if (!std::strchr(" \t\r\n;", *tail)) {
            const char* message = "Only one statement can be prepared";
            Fill(error, message);
            Throw(CPPSQLITE_ERROR, message);
        }
    }
    return statement;
}

// data_version moves with other connections' commits, schema_version with schema changes and the
// total with rows this connection changed, so it takes all of them to compare two marks. On false
// the mark is left untouched.
bool CppSQLite3DB::ReadChangeMark(ChangeMark& mark) const {
    // The versions are the main database's: an attached one (index 2 on) would go unseen.
    if (!m_db || !sqlite3_get_autocommit(m_db) || sqlite3_db_name(m_db, 2))
        return false;
    sqlite3_stmt* stmt = nullptr;
    bool read = sqlite3_prepare_v2(m_db,
                                   "SELECT d.data_version, s.schema_version"
                                   " FROM pragma_data_version d, pragma_schema_version s",
                                   -1, &stmt, nullptr) == SQLITE_OK &&
                sqlite3_step(stmt) == SQLITE_ROW;
    if (read) {
        mark.dataVersion = sqlite3_column_int64(stmt, 0);
        mark.schemaVersion = sqlite3_column_int64(stmt, 1);
        mark.changes = sqlite3_total_changes64(m_db);
    }
    // Needed on failure as well, to end the read; a null statement is accepted.
    sqlite3_finalize(stmt);
    return read;
}

// The returned strings belong to SQLite and last only until the next call into it, so copy them at
// once. With a null column SQLite only checks that the table exists.
int CppSQLite3DB::GetColumnMetadata(const char* table, const char* column, const char** declType,
                                    const char** collation, int* notNull, int* primaryKey, int* autoIncrement,
                                    CString* error) {
    CheckDB();
    int rc = sqlite3_table_column_metadata(m_db, nullptr, table, column, declType, collation, notNull,
                                           primaryKey, autoIncrement);
    if (rc != SQLITE_OK) {
        FillError(error);
        Throw(rc, sqlite3_errmsg(m_db));
    }
    return 1;
}

}  // namespace SQLite3
