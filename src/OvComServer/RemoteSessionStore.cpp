// The stored remote sessions.
#include "OvComServer/RemoteSessionStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "OrvoCmnDll/foundation/OXAmLog.h"

namespace {

// SQLite takes file names and bound text as UTF-8, so wide text passes through here. The length is
// that of the converted bytes, which can exceed the number of characters.
std::string Utf8(const CString& text) {
    CStringA bytes = text.ToUtf8();
    return std::string(bytes.GetString(), static_cast<size_t>(bytes.GetLength()));
}

std::string Utf8(const std::wstring& text) {
    return Utf8(CString(text.c_str()));
}

// A failed open leaves a null handle only when SQLite could not allocate the connection, hence the
// fixed text. Otherwise the text belongs to the connection and must be read before it is closed.
CString SqliteError(sqlite3* db) {
    return CString::FromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
}

}  // namespace

CRemoteSessionStore::~CRemoteSessionStore() {
    Close();
}

// Nulling the handle makes IsOpen answer false and a repeated Close harmless. Open relies on this
// for its failures and for dropping an earlier database.
void CRemoteSessionStore::Close() {
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
}

bool CRemoteSessionStore::Open(const CString& path, CString& error) {
    Close();
    const std::string file = Utf8(path);
    std::error_code ignored;
    // A failure here is not reported by itself: without the directory the open below fails and
    // gives the error.
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ignored);
    // The file is made 0600 before SQLite opens it; an existing one is narrowed to 0600.
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        error.Format(L"cannot open %s", path.GetString());
        return false;
    }
    ::fchmod(fd, 0600);
    ::close(fd);
    // SQLITE_OPEN_CREATE is not needed, since the file exists by now and SQLite takes an empty
    // file as a new database.
    if (sqlite3_open_v2(file.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
        SQLITE_OK) {
        // Even a failed open usually hands back a connection. It holds the error text and still
        // has to be closed, in that order.
        error = SqliteError(m_db);
        Close();
        return false;
    }
    // A statement meeting another connection's lock retries for up to 5000 ms before it fails as
    // busy. Set before the setup, whose statements need locks too.
    sqlite3_busy_timeout(m_db, 5000);
    const char* setup =
        "PRAGMA journal_mode=WAL;"
        "PRAGMA synchronous=NORMAL;"
        "CREATE TABLE IF NOT EXISTS REMOTESESSION (TOKENHASH TEXT PRIMARY KEY, USERID INTEGER NOT NULL, "
        "SESSIONID INTEGER NOT NULL, ADMIN INTEGER NOT NULL, LASTUSED INTEGER NOT NULL, "
        "BEATS INTEGER NOT NULL DEFAULT 1);";
    char* message = nullptr;
    if (sqlite3_exec(m_db, setup, nullptr, nullptr, &message) != SQLITE_OK) {
        error = CString::FromUtf8(message ? message : "cannot make the session table");
        sqlite3_free(message);
        Close();
        return false;
    }
    // A file of an earlier build has no BEATS: its sessions count as beating, as they did there.
    sqlite3_stmt* probe = nullptr;
    // Only compiled, never stepped: preparing fails when the column does not exist, which is all
    // the probe asks.
    const bool hasBeats =
        sqlite3_prepare_v2(m_db, "SELECT BEATS FROM REMOTESESSION LIMIT 0", -1, &probe, nullptr) == SQLITE_OK;
    sqlite3_finalize(probe);
    if (!hasBeats &&
        sqlite3_exec(m_db, "ALTER TABLE REMOTESESSION ADD COLUMN BEATS INTEGER NOT NULL DEFAULT 1", nullptr,
                     nullptr, &message) != SQLITE_OK) {
        error = CString::FromUtf8(message ? message : "cannot add BEATS to the session table");
        sqlite3_free(message);
        Close();
        return false;
    }
    return true;
}

// Rows read before an error stay in the vector, so its contents count only when the result is
// true. The loop also ends on an error; only SQLITE_DONE means that the whole table was read.
bool CRemoteSessionStore::LoadAll(std::vector<Row>& rows) {
    rows.clear();
    if (!m_db)
        return false;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_db,
                           "SELECT TOKENHASH, USERID, SESSIONID, ADMIN, LASTUSED, BEATS FROM REMOTESESSION",
                           -1, &statement, nullptr) != SQLITE_OK)
        return false;
    int status;
    while ((status = sqlite3_step(statement)) == SQLITE_ROW) {
        Row row;
        // The pointer is SQLite's own and lasts only until the next step or finalize, so the text
        // is copied at once.
        const unsigned char* hash = sqlite3_column_text(statement, 0);
        row.tokenHash = CString::FromUtf8(hash ? reinterpret_cast<const char*>(hash) : "").GetString();
        row.userId = sqlite3_column_int(statement, 1);
        row.sessionId = sqlite3_column_int(statement, 2);
        row.admin = sqlite3_column_int(statement, 3) != 0;
        row.lastUsed = sqlite3_column_int64(statement, 4);
        row.beats = sqlite3_column_int(statement, 5) != 0;
        rows.push_back(row);
    }
    sqlite3_finalize(statement);
    return status == SQLITE_DONE;
}

// Texts are bound first and numbers after them, from position 1, so each statement must number its
// parameters in that order. An UPDATE or DELETE that matches no row also ends in SQLITE_DONE and
// counts as success.
bool CRemoteSessionStore::Run(const char* sql, const std::vector<std::string>& texts,
                              const std::vector<int64_t>& numbers) {
    if (!m_db)
        return false;
    sqlite3_stmt* statement = nullptr;
    // Once a call fails, the "ok &&" chain skips the rest, so a null statement is never bound or
    // stepped and the connection keeps the first error for the log.
    bool ok = sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) == SQLITE_OK;
    int index = 1;
    for (const std::string& text : texts)
        ok = ok && sqlite3_bind_text(statement, index++, text.c_str(), static_cast<int>(text.size()),
                                     SQLITE_TRANSIENT) == SQLITE_OK;
    for (int64_t number : numbers)
        ok = ok && sqlite3_bind_int64(statement, index++, number) == SQLITE_OK;
    ok = ok && sqlite3_step(statement) == SQLITE_DONE;
    if (!ok)
        g_AppLogger.LogError(L"remote session store: %s", SqliteError(m_db).GetString());
    sqlite3_finalize(statement);
    return ok;
}

// The hash is the primary key, so a second Put of the same session replaces its row. The numbers
// must follow the column order after TOKENHASH.
bool CRemoteSessionStore::Put(const Row& row) {
    return Run(
        "INSERT OR REPLACE INTO REMOTESESSION (TOKENHASH, USERID, SESSIONID, ADMIN, LASTUSED, BEATS) "
        "VALUES (?, ?, ?, ?, ?, ?)",
        {Utf8(row.tokenHash)},
        {row.userId, row.sessionId, row.admin ? 1 : 0, row.lastUsed, row.beats ? 1 : 0});
}

bool CRemoteSessionStore::MarkBeating(const std::wstring& tokenHash) {
    return Run("UPDATE REMOTESESSION SET BEATS = 1 WHERE TOKENHASH = ?1", {Utf8(tokenHash)}, {});
}

// The time is ?2 although it comes first in the SQL, because Run binds the hash before it.
bool CRemoteSessionStore::Touch(const std::wstring& tokenHash, int64_t lastUsed) {
    return Run("UPDATE REMOTESESSION SET LASTUSED = ?2 WHERE TOKENHASH = ?1", {Utf8(tokenHash)}, {lastUsed});
}

bool CRemoteSessionStore::Remove(const std::wstring& tokenHash) {
    return Run("DELETE FROM REMOTESESSION WHERE TOKENHASH = ?1", {Utf8(tokenHash)}, {});
}

// The bound is strict: with time 1000, a row last used at 999 goes and one at 1000 stays.
bool CRemoteSessionStore::RemoveUnusedSince(int64_t time) {
    return Run("DELETE FROM REMOTESESSION WHERE LASTUSED < ?1", {}, {time});
}
