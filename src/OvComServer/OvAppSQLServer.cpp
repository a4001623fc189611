// COvAppSQLServer: settings, connecting, the pool and the operations that hand one statement to a
// pooled connection.
#include "OvComServer/OvAppSQLServer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXGuards.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/core/ThreadLocal.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/services/ISQLClient.h"
#include "OvComServer/IPowerServer.h"

namespace {

// Class id of the database connection.
constexpr int kConnectionClass = 1037;

// Takes connection out of list, where it is at most once.
void Unlist(std::vector<IDbConnection*>& list, IDbConnection* connection) {
    list.erase(std::remove(list.begin(), list.end(), connection), list.end());
}

CString UserParam(const wchar_t* name) {
    return GetAppUserParam(CString(name), L"");
}

// Connections are released in loops and from the destructor; an exception passing through here
// would leave the remaining ones unreleased.
void ReleaseQuietly(IDbConnection* connection) {
    try {
        connection->Release();
    } catch (...) {
        g_AppLogger.LogError(L"Release database connection take place unknown error.");
    }
}

// The write unit a thread is inside: the service it belongs to, its connection and transaction,
// how deep the begins nest, whether a nested end asked for a rollback, and the record group of a
// grouped unit.
struct WriteUnit {
    const COvAppSQLServer* owner = nullptr;
    IDbConnection* connection = nullptr;
    IDbTransaction* transaction = nullptr;
    int depth = 0;
    // Once set it stays set until the outermost end, which then rolls back even if it asks for a
    // commit itself.
    bool doomed = false;
    std::shared_ptr<OvServer::RecordGroup> group;
};
// One unit per thread, shared by all services of the process. The owner field tells whose it is,
// and an operation of another service does not run on its connection.
thread_local WriteUnit t_unit;

// Moves whenever a statement kept for a connection is released, or settings are stored, by any
// service of the process: a statement this thread found by its text (t_found) stands while it
// has not moved.
std::atomic<unsigned long long> g_keptChanges{0};
// Hands out the settings stamps of every service in the process, so that no two settings of two
// services (one made after the other went) read the same.
std::atomic<unsigned long long> g_settingsStamps{0};
struct FoundStatement {
    const COvAppSQLServer* owner = nullptr;
    IDbConnection* connection = nullptr;
    // The value of g_keptChanges read before the statement was looked up, so a release that
    // happens during the lookup already makes the entry stale.
    unsigned long long changes = 0;
    CString sql;
    IDbStatement* statement = nullptr;
};
// A few, as an add finds its check's and its INSERT's in turn.
thread_local std::array<FoundStatement, 4> t_found;
// Counts up and is taken modulo the four places: the fifth statement remembered overwrites the
// first.
thread_local size_t t_foundNext = 0;
// The id mark's statements this thread found last, standing as t_found's do.
struct FoundMarks {
    const COvAppSQLServer* owner = nullptr;
    IDbConnection* connection = nullptr;
    unsigned long long changes = 0;
    IDbStatement* read = nullptr;
    // Null means nothing is remembered. The pair is stored complete or not at all, so testing this
    // field covers both.
    IDbStatement* write = nullptr;
};
thread_local FoundMarks t_foundMarks;

// The savepoint of the grouped unit being run (one at a time: the writer lock is held).
constexpr wchar_t kUnitSavepoint[] = L"ORVO_UNIT";

// An exception counts as failure and leaves no reason. A reason already present is kept, so when
// EndGroupedUnit runs two statements with one text, the first cause is what gets reported.
bool RunOnGroup(IDbConnection* connection, const wchar_t* sql, CString* reason = nullptr) {
    try {
        CString text;
        if (connection->ExecuteSQL(sql, &text, nullptr) != 0)
            return true;
        if (reason && reason->IsEmpty())
            *reason = text;
        return false;
    } catch (...) {
        return false;
    }
}

// What a failed commit tells: the failure and, when the database gave one, its reason.
CString CommitFailure(const CString& reason) {
    CString text = L"the commit of the application database failed";
    if (!reason.IsEmpty())
        text += L": " + reason;
    return text;
}

}  // namespace

namespace OvServer {

// One transaction shared by the grouped units of several threads. The fields up to ended are
// used by the thread holding the service's writer lock; ended and committed are set under the
// group lock when the group ends.
struct RecordGroup {
    IDbConnection* connection = nullptr;
    IDbTransaction* transaction = nullptr;
    // Taken from the steady clock, so that a change of the system time neither stretches nor cuts
    // the group's window.
    std::chrono::steady_clock::time_point opened;
    int units = 0;        // units whose work it holds
    bool broken = false;  // a unit's work could not be undone alone: the group rolls back
    bool ended = false;
    bool committed = false;
    CString reason;  // the database's text of what broke the group or failed its commit
};

}  // namespace OvServer

COvAppSQLServer::COvAppSQLServer() {
    // fetch_add gives the value before the addition, hence the + 1: the first stamp is 1, so 0 is
    // not handed out at the start. The stamps of one service need not follow each other, because
    // all services draw from the same counter.
    m_settingsCount.store(g_settingsStamps.fetch_add(1, std::memory_order_relaxed) + 1,
                          std::memory_order_release);
    _OX_MUTX_GUARD guard(m_poolLock);
    // A negative type means that no database is set; 0 would not do, since it is one of the file
    // types.
    m_info.DatabaseType = -1;
}

COvAppSQLServer::~COvAppSQLServer() {
    // A later service may be made at this same address. Moving the counter keeps what threads
    // remembered under the address from being taken as that service's statements.
    g_keptChanges.fetch_add(1, std::memory_order_acq_rel);
    std::vector<IDbConnection*> all;
    {
        // m_idLock is taken before m_poolLock, as in ReleaseAllConnections. Code that needs both
        // has to keep this order, or two threads can block each other.
        _OX_MUTX_GUARD ids(m_idLock);
        _OX_MUTX_GUARD pool(m_poolLock);
        for (auto& [connection, made] : m_made)
            all.push_back(connection);
        m_made.clear();
        m_free.clear();
        m_busy.clear();
        m_idBlocks.clear();
    }
    // ReleaseConnection takes the pool lock itself, so the loop runs after both guards are gone.
    // The connections are out of m_made by then, and a late give-back of one finds nothing to
    // book.
    for (IDbConnection* connection : all)
        ReleaseConnection(connection);
}

// ---- Settings

DBCONNINFO* COvAppSQLServer::GetAppDBConnInfo(DBCONNINFO* out, int) {
    if (out) {
        _OX_MUTX_GUARD guard(m_poolLock);
        *out = m_info;
    }
    return out;
}

DBCONNINFO* COvAppSQLServer::SetAppDBConnInfo(int, DBCONNINFO* in) {
    if (!in)
        return in;
    // Idle connections of the old settings go; those handed out go when given back.
    std::vector<IDbConnection*> idle;
    {
        _OX_MUTX_GUARD guard(m_poolLock);
        // The settings and the generation change under one hold of the pool lock, so
        // GetNewConnection cannot pair old settings with the new generation. A connection made in
        // generation 3 and still out when this makes it 4 is released on its return, as 3 and 4
        // differ.
        m_info = *in;
        ++m_generation;
        m_settingsCount.store(g_settingsStamps.fetch_add(1, std::memory_order_relaxed) + 1,
                              std::memory_order_release);
        g_keptChanges.fetch_add(1, std::memory_order_acq_rel);
        for (auto& [key, list] : m_free) {
            for (IDbConnection* connection : list) {
                idle.push_back(connection);
                m_made.erase(connection);
            }
        }
        m_free.clear();
    }
    for (IDbConnection* connection : idle)
        ReleaseConnection(connection);
    return in;
}

int COvAppSQLServer::IsAppDatabaseAway() {
    return m_away.load(std::memory_order_acquire) ? 1 : 0;
}

unsigned long long COvAppSQLServer::GetSettingsCount() {
    return m_settingsCount.load(std::memory_order_acquire);
}

int COvAppSQLServer::ReservedOp(int) {
    return 0;
}

BOOL COvAppSQLServer::LoadAppDBConnInfo(DBCONNINFO* out) {
    if (!out)
        return FALSE;
    try {
        DBCONNINFO& info = *out;
        info.DatabaseType = -1;
        CString kind = UserParam(L"DatabaseType");
        // A missing setting has to stay -1. Parsing is skipped for empty text so that absence
        // cannot be mistaken for a type number.
        if (!kind.IsEmpty())
            info.DatabaseType = COXStringHelper::ParseINT(kind);
        info.UseConnectionStr = COXStringHelper::ParseINT(UserParam(L"UseConnectionStr"));
        info.DBConnectionStr = UserParam(L"DBConnectionStr");
        info.DBFilePath = UserParam(L"DBFilePath");
        info.DBHost = UserParam(L"DBHost");
        info.DatabaseName = UserParam(L"DatabaseName");
        info.DatabasePort = COXStringHelper::ParseINT(UserParam(L"DatabasePort"));
        info.DBUserName = UserParam(L"DBUserName");
        info.DBUserPswd = UserParam(L"DBUserPswd");
        info.DBCharset = UserParam(L"DBCharset");

        // The order of these tests matters. A connection string, once switched on, is judged
        // alone; then types 0 and 4 need only a file path; the others need a user and a host. Type
        // 4 with a path and no host is accepted, while type 1 with a host and no user is refused.
        if (info.DatabaseType < 0)
            return FALSE;
        if (info.UseConnectionStr)
            return info.DBConnectionStr.IsEmpty() ? FALSE : TRUE;
        if (info.DatabaseType == 0 || info.DatabaseType == 4) {
            if (info.DBFilePath.IsEmpty())
                return FALSE;
            // The absolute path goes to the run-time parameter only; info keeps the path as it was
            // configured.
            SetRunTimeParam(CString(L"DBFilePath"), COXAppUtility::GetAbsoluteFilePath(info.DBFilePath));
            return TRUE;
        }
        return info.DBUserName.IsEmpty() || info.DBHost.IsEmpty() ? FALSE : TRUE;
    } catch (...) {
        g_AppLogger.LogError(L"LoadAppDBConnInfo take place unknown error.");
        return FALSE;
    }
}

BOOL COvAppSQLServer::ConnectAppDatabase(CString* error) {
    try {
        // The idle connections and the cached resource objects go before the settings are even
        // read. When loading then fails, m_info still holds the earlier settings and the pool
        // fills again from them on demand.
        ReleaseAllConnections();
        if (IComClientObject* metadata = GetClientObject())
            metadata->ReleaseResObjects();
        DBCONNINFO info;
        if (!LoadAppDBConnInfo(&info)) {
            g_AppLogger.LogError(L"Connect application database failed,database connect config is: %s",
                                 COXStringHelper::DBConnToString(info));
            return FALSE;
        }
        // Stored before the upgrade check, so connections taken from the pool from here on use the
        // new settings.
        SetAppDBConnInfo(0, &info);
        // Grants read from the database before are not this one's.
        if (IPowerServer* power = GetPowerServer())
            power->ForgetAppDatabase();
        CString text;
        if (!UpgradeAppDatabase(&info, &text)) {
            if (error)
                *error = text;
            g_AppLogger.LogError(
                L"Check application database version error:%s,database connect config is: %s", text,
                COXStringHelper::DBConnToString(info));
            return FALSE;
        }
        // Reached only when the settings loaded and the upgrade check passed. A failed attempt
        // does not write either parameter, so both keep what they held before.
        SetRunTimeParam(CString(L"APPDBCONNSTATUS"), L"1");
        SetRunTimeParam(CString(L"APPDATABASETYPE"), COXStringHelper::toString(info.DatabaseType));
        return TRUE;
    } catch (...) {
        g_AppLogger.LogError(L"ConnectAppDatabase take place unknown error.");
        return FALSE;
    }
}

BOOL COvAppSQLServer::TryServerSettings(const DBCONNINFO& info, CString* error) {
    try {
        // File databases are answered at once, without opening anything.
        if (!info.UseConnectionStr && (info.DatabaseType == 0 || info.DatabaseType == 4))
            return TRUE;
        // What LoadAppDBConnInfo refuses, ConnectAppDatabase refuses without a text.
        if (info.DatabaseType < 0 ||
            (info.UseConnectionStr ? info.DBConnectionStr.IsEmpty()
                                   : info.DBUserName.IsEmpty() || info.DBHost.IsEmpty()))
            return FALSE;
        IOXWinApp* app = GetAppInterface();
        auto* connection =
            app ? dynamic_cast<IDbConnection*>(app->CreateRuntimeObj(kConnectionClass)) : nullptr;
        if (!connection)
            return FALSE;
        // This connection is not entered in m_made and gets no consumer, so the pool neither books
        // it nor takes it back. It is closed and released here whether or not it connected, and
        // m_info stays as it is.
        connection->SetConnInfo(info);
        const BOOL connected = connection->Connect(error) ? TRUE : FALSE;
        connection->Close();
        connection->Release();
        return connected;
    } catch (...) {
        g_AppLogger.LogError(L"TryServerSettings take place unknown error.");
        return FALSE;
    }
}

// ---- The pool

IDbConnection* COvAppSQLServer::GetNewConnection(int, int key) {
    // Hands out an idle connection of the key or makes one; null when the object cannot be made.
    // The borrower gives it back through its Invalidate, which leads to RemoveNewConnection, or
    // drops it with Discard; until then it is counted under m_busy.
    try {
        IDbConnection* connection = nullptr;
        bool made = false;
        {
            _OX_MUTX_GUARD guard(m_poolLock);
            std::vector<IDbConnection*>& idle = m_free[key];
            if (!idle.empty()) {
                connection = idle.back();
                idle.pop_back();
            } else {
                IOXWinApp* app = GetAppInterface();
                connection =
                    app ? dynamic_cast<IDbConnection*>(app->CreateRuntimeObj(kConnectionClass)) : nullptr;
                if (!connection)
                    return nullptr;
                connection->SetDbConsumer(this);
                connection->SetConnectionKey(key);
                // Still under the pool lock: the settings copied here and the generation noted on
                // the next line must belong together, or a connection to the old database could
                // pass for a current one.
                connection->SetConnInfo(m_info);
                m_made[connection] = Made{key, m_generation, false};
                made = true;
            }
            m_busy[key].push_back(connection);
        }
        // The statements of the tuning run outside the pool lock, so other threads can borrow
        // meanwhile. A reused connection has been tuned already, at its making.
        if (made)
            TuneConnection(*connection);
        return connection;
    } catch (...) {
        g_AppLogger.LogError(L"GetNewConnection take place unknown error.");
        return nullptr;
    }
}

int COvAppSQLServer::RemoveNewConnection(IDbConnection* connection) {
    if (!connection)
        return 0;
    IDbConnection* release = nullptr;
    try {
        _OX_MUTX_GUARD guard(m_poolLock);
        // Discard and the release paths erase a connection from m_made first. When its Invalidate
        // then arrives here it is unknown, and so it does not slip back into the idle list.
        auto made = m_made.find(connection);
        if (made == m_made.end())
            return 1;  // not one of ours: nothing to book
        int key = made->second.key;
        Unlist(m_busy[key], connection);
        // Two marks send a connection away: the generation after new settings, and retired after
        // ReleaseAllConnections, which leaves the generation alone.
        if (made->second.retired || made->second.generation != m_generation) {
            m_made.erase(made);
            Unlist(m_free[key], connection);
            release = connection;
        } else {
            // A connection given back twice must stand in the list once; otherwise two borrowers
            // could be handed the same one.
            std::vector<IDbConnection*>& idle = m_free[key];
            // Taken first again: the connection used last has the freshest page cache.
            if (std::find(idle.begin(), idle.end(), connection) == idle.end())
                idle.push_back(connection);
        }
    } catch (...) {
        g_AppLogger.LogError(L"RemoveNewConnection 未知异常错误");
    }
    // Called from the connection's Invalidate as its last act, so it may be deleted here.
    if (release)
        ReleaseConnection(release);
    return 1;
}

// For a connection in an unknown state. It leaves the books before Invalidate; the other way round
// it would be put back as idle and then released while another thread could still take it.
void COvAppSQLServer::Discard(IDbConnection* connection) {
    {
        _OX_MUTX_GUARD guard(m_poolLock);
        auto made = m_made.find(connection);
        if (made != m_made.end()) {
            Unlist(m_busy[made->second.key], connection);
            Unlist(m_free[made->second.key], connection);
            m_made.erase(made);
        }
    }
    try {
        connection->Invalidate();  // ends an open transaction; the pool no longer knows it
    } catch (...) {
        g_AppLogger.LogError(L"Invalidate database connection take place unknown error.");
    }
    ReleaseConnection(connection);
}

void COvAppSQLServer::ReleaseAllConnections() {
    std::vector<IDbConnection*> idle;
    {
        // The idle connections are released below; those in use belong to a working thread and are
        // only marked, to go when given back. Connections made after this call carry no mark.
        _OX_MUTX_GUARD ids(m_idLock);
        _OX_MUTX_GUARD pool(m_poolLock);
        for (auto& [key, list] : m_free) {
            for (IDbConnection* connection : list) {
                idle.push_back(connection);
                m_made.erase(connection);
            }
        }
        m_free.clear();
        for (auto& [key, list] : m_busy) {
            for (IDbConnection* connection : list) {
                auto made = m_made.find(connection);
                if (made != m_made.end())
                    made->second.retired = true;
            }
        }
        // The blocks were reserved in the database these connections belong to, and
        // ConnectAppDatabase calls this before it moves to another.
        m_idBlocks.clear();
    }
    for (IDbConnection* connection : idle)
        ReleaseConnection(connection);
}

void COvAppSQLServer::ReleaseConnection(IDbConnection* connection) {
    // The statements were prepared on this connection, so they are released before it. They are
    // collected under the pool lock and released outside it, each in its own try, so that one
    // failure keeps neither the rest nor the connection alive.
    std::vector<IDbStatement*> kept;
    {
        _OX_MUTX_GUARD guard(m_poolLock);
        auto found = m_markStatements.find(connection);
        if (found != m_markStatements.end()) {
            kept = {found->second.read, found->second.write};
            m_markStatements.erase(found);
        }
        auto texts = m_textStatements.find(connection);
        if (texts != m_textStatements.end()) {
            for (auto& [sql, statement] : texts->second)
                kept.push_back(statement);
            m_textStatements.erase(texts);
        }
        // Moved before the first statement is released, so that no thread's memory of one still
        // matches by the time it goes.
        g_keptChanges.fetch_add(1, std::memory_order_acq_rel);
    }
    for (IDbStatement* statement : kept) {
        try {
            if (statement)
                statement->Release();
        } catch (...) {
            g_AppLogger.LogError(L"Release a kept statement take place unknown error.");
        }
    }
    ReleaseQuietly(connection);
}

// Looks in three places, cheapest first: this thread's memory without a lock, the connection's
// kept list under the pool lock, then a new preparation. Null comes back outside a unit of this
// service, for a database type other than 4, or when preparing fails. The kept list owns the
// statement, so a caller must not release it.
IDbStatement* COvAppSQLServer::UnitStatement(const CString& sql) {
    // Enough for the inserts and checks of the sheets a crawl fills at once.
    static constexpr size_t kKept = 16;
    const WriteUnit& unit = ThreadOwn(t_unit);
    if (unit.owner != this || !unit.connection || sql.IsEmpty())
        return nullptr;
    IDbConnection* connection = unit.connection;
    // Read before the kept list: a release after this makes the statement found below stand no more.
    const unsigned long long changes = g_keptChanges.load(std::memory_order_acquire);
    std::array<FoundStatement, 4>& memo = ThreadOwn(t_found);
    // All four have to match. The same text on another connection is another statement, and a
    // moved counter may mean that this one has been released.
    for (const FoundStatement& found : memo)
        if (found.statement && found.owner == this && found.connection == connection &&
            found.changes == changes && found.sql == sql)
            return found.statement;
    // Stores the counter as read at the start. If room was made meanwhile, the counter went from,
    // say, 7 to 8 and the entry keeps 7: the next call passes it over, finds the statement in the
    // kept list and remembers it with 8.
    auto remember = [&](IDbStatement* statement) {
        FoundStatement& found = memo[ThreadOwn(t_foundNext)++ % memo.size()];
        found = FoundStatement{this, connection, changes, sql, statement};
        return statement;
    };
    try {
        {
            _OX_MUTX_GUARD guard(m_poolLock);
            if (m_info.DatabaseType != 4)
                return nullptr;
            std::vector<std::pair<CString, IDbStatement*>>& kept = m_textStatements[connection];
            for (size_t i = kept.size(); i-- > 0;) {
                if (kept[i].first == sql) {
                    // Moves the statement found to the end by shifting the later ones down:
                    // finding A in A, B, C leaves B, C, A. The front is thus the one not found
                    // through this list for longest.
                    if (i + 1 != kept.size())
                        std::rotate(kept.begin() + static_cast<std::ptrdiff_t>(i),
                                    kept.begin() + static_cast<std::ptrdiff_t>(i) + 1, kept.end());
                    return remember(kept.back().second);
                }
            }
        }
        // Prepared without the pool lock, so other threads are not held up by the database. The
        // connection is this thread's own for the length of the unit.
        IDbStatement* made = connection->PrepareStatement(sql);
        if (!made)
            return nullptr;
        IDbStatement* dropped = nullptr;
        {
            _OX_MUTX_GUARD guard(m_poolLock);
            std::vector<std::pair<CString, IDbStatement*>>& kept = m_textStatements[connection];
            // The list holds 16 statements and the memory 4, so at least 12 entries are open to
            // removal; the front is the fallback. The memory is compared by address alone here, so
            // entries with an old counter still protect their statement.
            if (kept.size() >= kKept) {
                // The oldest this thread has not found lately: statements found through the
                // thread's memory never moved to the list's end, and are the ones in use.
                auto victim = std::find_if(kept.begin(), kept.end(), [&](const auto& entry) {
                    return std::none_of(memo.begin(), memo.end(), [&](const FoundStatement& found) {
                        return found.connection == connection && found.statement == entry.second;
                    });
                });
                if (victim == kept.end())
                    victim = kept.begin();
                dropped = victim->second;
                kept.erase(victim);
                // Moved under the lock, before the dropped statement is released, so that whoever
                // remembered it looks it up afresh.
                g_keptChanges.fetch_add(1, std::memory_order_acq_rel);
            }
            kept.emplace_back(sql, made);
        }
        if (dropped)
            dropped->Release();
        return remember(made);
    } catch (...) {
        return nullptr;
    }
}

COvAppSQLServer::MarkStatements COvAppSQLServer::UnitMarkStatements() {
    // Gives no row when the mark is missing, is stored as something other than an integer, or is
    // below 1; the caller then has no usable mark to move.
    static constexpr wchar_t kReadUsableMark[] =
        L"SELECT MAXRECDID FROM SYSDBFLOWID WHERE TABLENAME=? AND FIELDNAME=? AND "
        L"typeof(MAXRECDID)='integer' AND MAXRECDID>=1";
    // The old mark is part of the condition. Moving 40 to 50 binds 50, the table, the field and
    // 40; if the mark is no longer 40, no row changes and the count of changed rows shows it.
    static constexpr wchar_t kMoveMark[] =
        L"UPDATE SYSDBFLOWID SET MAXRECDID=? WHERE TABLENAME=? AND FIELDNAME=? AND MAXRECDID=?";
    const WriteUnit& unit = ThreadOwn(t_unit);
    if (unit.owner != this || !unit.connection)
        return {};
    IDbConnection* connection = unit.connection;
    // Read before the kept pairs: a release after this makes the pair found below stand no more.
    const unsigned long long changes = g_keptChanges.load(std::memory_order_acquire);
    FoundMarks& memo = ThreadOwn(t_foundMarks);
    if (memo.write && memo.owner == this && memo.connection == connection && memo.changes == changes)
        return MarkStatements{memo.read, memo.write};
    auto remember = [&](const MarkStatements& found) {
        memo = FoundMarks{this, connection, changes, found.read, found.write};
        return found;
    };
    MarkStatements kept;
    try {
        {
            _OX_MUTX_GUARD guard(m_poolLock);
            auto found = m_markStatements.find(connection);
            if (found != m_markStatements.end())
                return remember(found->second);
        }
        kept.read = connection->PrepareStatement(kReadUsableMark);
        kept.write = kept.read ? connection->PrepareStatement(kMoveMark) : nullptr;
        // Half a pair is of no use: when the second statement cannot be prepared the first is
        // released, nothing is kept, and the caller gets two nulls.
        if (!kept.write) {
            if (kept.read)
                kept.read->Release();
            return {};
        }
        _OX_MUTX_GUARD guard(m_poolLock);
        m_markStatements[connection] = kept;
        return remember(kept);
    } catch (...) {
        return {};
    }
}

int COvAppSQLServer::GetFreeCount(int key) {
    _OX_MUTX_GUARD guard(m_poolLock);
    // A lookup with find, as the index operator would add an empty list for a key nobody has used.
    auto it = m_free.find(key);
    return it == m_free.end() ? 0 : static_cast<int>(it->second.size());
}

int COvAppSQLServer::GetBusyCount(int key) {
    _OX_MUTX_GUARD guard(m_poolLock);
    auto it = m_busy.find(key);
    return it == m_busy.end() ? 0 : static_cast<int>(it->second.size());
}

// Runs body on the connection of this thread's open unit, so that it sees the unit's uncommitted
// work and ends with it; otherwise on a pooled connection of key 0. failure is both the answer
// when no connection can be had and the value that marks a result as failed.
template <class Result, class Body>
Result COvAppSQLServer::OnConnection(const wchar_t* operation, Result failure, Body body) {
    if (WriteUnit& unit = ThreadOwn(t_unit); unit.owner == this && unit.connection) {
        try {
            return body(*unit.connection);
        } catch (...) {
            g_AppLogger.LogError(L"%s take place unknown error.", operation);
            // After an exception nobody knows how much was written, so the unit can no longer
            // commit. A body that merely returns failure does not doom it; there the caller
            // decides with its end.
            unit.doomed = true;
            return failure;
        }
    }
    IDbConnection* connection = GetNewConnection(-1, 0);
    if (!connection)
        return failure;
    try {
        Result result = body(*connection);
        // A failure is asked whether the database is there; a success costs one atomic read.
        const bool reached = !(result == failure) || connection->IsConnected();
        // Told before the connection goes back: giving it back may release it.
        NoteDatabaseReached(reached, *connection);
        connection->Invalidate();
        return result;
    } catch (...) {
        g_AppLogger.LogError(L"%s take place unknown error.", operation);
        // A connection that threw is not put back for the next borrower.
        Discard(connection);
        return failure;
    }
}

void COvAppSQLServer::NoteDatabaseReached(bool reached, IDbConnection& connection) {
    if (reached && !m_away.load(std::memory_order_acquire))
        return;
    // One change and its notice at a time, so that the notices arrive in the order of the changes.
    ScopedLock<CCriticalSection> hold(m_awayLock);
    IOXWinApp* app = GetAppInterface();
    if (!reached) {
        // Counts each failed call, while the exchange lets the first one alone log and post. Three
        // failures and then a success give one outage notice, and one return notice whose log line
        // says 3; the count then starts again from 0.
        m_awayCalls.fetch_add(1, std::memory_order_relaxed);
        if (m_away.exchange(true, std::memory_order_acq_rel))
            return;
        DBCONNINFO info;
        connection.GetConnInfo(info);
        g_AppLogger.LogError(L"The application database cannot be reached: %s",
                             COXStringHelper::DBConnToString(info));
        if (app)
            app->PostMDIMainFrameHandle(app->GetAppSysParam(L"APPDBOUTAGEACTINSTIDS", L"").GetString(),
                                        nullptr);
        return;
    }
    // Another thread may have reported the return while this one waited for the lock; the exchange
    // then gives false and no second notice goes out.
    if (!m_away.exchange(false, std::memory_order_acq_rel))
        return;
    g_AppLogger.LogInfo(L"The application database answers again after %d failed operations",
                        m_awayCalls.exchange(0, std::memory_order_relaxed));
    if (app)
        app->PostMDIMainFrameHandle(app->GetAppSysParam(L"APPDBREACHEDACTINSTIDS", L"").GetString(), nullptr);
}

// ---- The write unit

int COvAppSQLServer::BeginWriteUnit(CString* error) NO_THREAD_SAFETY_ANALYSIS {
    // The outermost begin takes the writer lock and keeps it after returning; the outermost
    // EndWriteUnit on the same thread gives it back. A failed begin has already released it, so it
    // must not be followed by an end.
    WriteUnit& current = ThreadOwn(t_unit);
    if (current.depth > 0) {
        if (current.owner == this) {
            // A nested begin opens no transaction of its own; it adds a level that needs its own
            // end.
            ++current.depth;
            return 1;
        }
        if (error)
            *error = L"another database service's write unit is open on this thread";
        return 0;
    }
    TakeWriteLock();
    // The lock can be free while a group is still open, left so for threads about to join. It is
    // finished first, so that its transaction does not stand against the new one and the threads
    // waiting for its outcome wake.
    if (m_group)
        FinishGroup();
    IDbConnection* connection = GetNewConnection(-1, 0);
    IDbTransaction* transaction = nullptr;
    try {
        if (connection)
            transaction = connection->BeginTransaction();
    } catch (...) {
        transaction = nullptr;
    }
    if (!transaction) {
        if (connection)
            Discard(connection);
        m_writeLock.Unlock();
        if (error)
            *error = L"cannot begin a write transaction on the application database";
        g_AppLogger.LogError(L"BeginWriteUnit: cannot begin a write transaction on the application database");
        return 0;
    }
    // The checkpoint its commit may make waits until the write lock is given back.
    connection->DeferCheckpoints(1);
    current = WriteUnit{this, connection, transaction, 1, false, nullptr};
    return 1;
}

// Returns 1 only for work that is committed or, at a nested level, for an end that asked for it.
// With begin, begin, end(0), end(1) the inner end dooms the unit, so the outer one rolls back and
// returns 0 without an error text, as a rollback was asked for.
int COvAppSQLServer::EndWriteUnit(int commit, CString* error) NO_THREAD_SAFETY_ANALYSIS {
    WriteUnit& current = ThreadOwn(t_unit);
    if (current.owner != this || current.depth <= 0)
        return 0;
    // A grouped unit shares its transaction with other threads, so it may not commit or roll back
    // that transaction here.
    if (current.group)
        return EndGroupedUnit(commit, error);
    if (!commit)
        current.doomed = true;
    if (--current.depth > 0)
        return commit ? 1 : 0;
    // The thread's unit is cleared before the commit. Whatever happens below, the thread is no
    // longer inside a unit and its next operation borrows from the pool.
    WriteUnit unit = std::move(current);
    current = WriteUnit{};
    int committed = 0;
    bool ended = false;
    CString reason;
    try {
        if (!unit.doomed)
            committed = unit.transaction->Commit();
        // The database's text is read before the rollback, while the failed commit is still the
        // last thing the transaction did.
        if (!committed && !unit.doomed)
            reason = unit.transaction->LastErrorText();
        // True when either the commit or the rollback worked. When neither did, the connection
        // still has an open transaction and must not return to the pool.
        ended = committed || unit.transaction->Rollback();
    } catch (...) {
        ended = false;
    }
    if (!ended)
        Discard(unit.connection);  // its transaction ends with the connection
    if (!committed) {
        // Blocks reserved inside the unit went back with it.
        _OX_MUTX_GUARD ids(m_idLock);
        m_idBlocks.clear();
        if (!unit.doomed) {
            const CString failure = CommitFailure(reason);
            if (error)
                *error = failure;
            g_AppLogger.LogError(L"EndWriteUnit: %s", failure);
        }
    }
    m_writeLock.Unlock();
    // The WAL's checkpoint, when the commit left one due, while other writers go on; then the
    // connection goes back to the pool.
    if (ended) {
        try {
            unit.connection->DeferCheckpoints(0);
            unit.connection->CheckpointIfDue();
        } catch (...) {
            g_AppLogger.LogError(L"EndWriteUnit: the checkpoint of the application database failed");
        }
        unit.connection->Invalidate();
    }
    return committed;
}

void COvAppSQLServer::TakeWriteLock() NO_THREAD_SAFETY_ANALYSIS {
    // About 17 ms of polling in all, then a blocking wait.
    static constexpr int kSleepsUs[] = {100, 200, 500, 1000, 1000, 2000, 2000, 5000, 5000};
    // The lock is tried only while nobody waits for it in earnest; otherwise a polling thread
    // could slip in ahead of the waiting ones time after time.
    if (m_writeWanted.load() == 0 && m_writeLock.try_lock())
        return;
    for (int sleepUs : kSleepsUs) {
        std::this_thread::sleep_for(std::chrono::microseconds(sleepUs));
        if (m_writeWanted.load() == 0 && m_writeLock.try_lock())
            return;
    }
    // From here this thread counts as waiting, and the polling ones step back for it. The count
    // goes down again once the lock is held.
    ++m_writeWanted;
    m_writeLock.Lock();
    --m_writeWanted;
}

// ---- Grouped units

int COvAppSQLServer::BeginGroupedUnit(CString* error) NO_THREAD_SAFETY_ANALYSIS {
    // Inside an open unit this is a plain nested begin and joins no group; a unit of another
    // service is refused there.
    if (t_unit.depth > 0)
        return BeginWriteUnit(error);
    {
        ScopedLock<BasicLock<std::mutex>> hold(m_groupLock);
        // Counted before waiting for the lock, so that the unit holding it learns at its end that
        // another is coming. While A works and B waits the count is 1: A leaves the group open, B
        // adds its work, finds the count at 0 and commits both.
        ++m_groupJoining;
    }
    // Blocks at once, and units of their own leave the lock to it.
    ++m_writeWanted;
    m_writeLock.Lock();
    --m_writeWanted;
    {
        ScopedLock<BasicLock<std::mutex>> hold(m_groupLock);
        --m_groupJoining;
    }
    // The first unit opens the shared transaction, and later ones find it here. The writer lock
    // guards m_group, so no two threads open one at once.
    if (!m_group) {
        IDbConnection* connection = GetNewConnection(-1, 0);
        IDbTransaction* transaction = nullptr;
        try {
            if (connection)
                transaction = connection->BeginTransaction();
        } catch (...) {
            transaction = nullptr;
        }
        if (!transaction) {
            if (connection)
                Discard(connection);
            m_writeLock.Unlock();
            if (error)
                *error = L"cannot begin a write transaction on the application database";
            g_AppLogger.LogError(
                L"BeginGroupedUnit: cannot begin a write transaction on the application database");
            return 0;
        }
        // Shared, because the threads waiting for the outcome still read it after FinishGroup has
        // cleared m_group.
        m_group = std::make_shared<OvServer::RecordGroup>();
        m_group->connection = connection;
        m_group->transaction = transaction;
        m_group->opened = std::chrono::steady_clock::now();
    }
    // The savepoint lets this unit be undone without touching the units before it. One name serves
    // them all, as a unit releases its savepoint before giving up the writer lock.
    CString sql;
    sql.Format(L"SAVEPOINT %s", kUnitSavepoint);
    if (!RunOnGroup(m_group->connection, sql)) {
        // The group's connection no longer takes statements: what it holds is lost.
        m_group->broken = true;
        FinishGroup();
        m_writeLock.Unlock();
        if (error)
            *error = L"cannot begin a write transaction on the application database";
        g_AppLogger.LogError(L"BeginGroupedUnit: the record group takes no savepoint");
        return 0;
    }
    t_unit = WriteUnit{this, m_group->connection, m_group->transaction, 1, false, m_group};
    return 1;
}

// Three answers: 1 when the group with this unit's work was committed, 0 when this unit alone was
// undone, and -1 when its work was kept but the group failed afterwards. A nested end answers as
// in EndWriteUnit.
int COvAppSQLServer::EndGroupedUnit(int commit, CString* error) NO_THREAD_SAFETY_ANALYSIS {
    if (!commit)
        t_unit.doomed = true;
    if (--t_unit.depth > 0)
        return commit ? 1 : 0;
    WriteUnit unit = std::move(t_unit);
    t_unit = WriteUnit{};
    std::shared_ptr<OvServer::RecordGroup> group = std::move(unit.group);
    CString release, undo;
    release.Format(L"RELEASE SAVEPOINT %s", kUnitSavepoint);
    undo.Format(L"ROLLBACK TO SAVEPOINT %s", kUnitSavepoint);
    CString reason;
    // Releasing the savepoint merges the work into the group's transaction. It is not committed by
    // that, which is why the thread still waits further down.
    const bool kept = !unit.doomed && RunOnGroup(group->connection, release, &reason);
    if (kept) {
        ++group->units;
    } else {
        // Rolling back to a savepoint undoes the work but leaves the savepoint in place, so it is
        // released as well. If either step fails, the unit's work cannot be told from that of the
        // others and the whole group has to go.
        CString undone;
        if (!RunOnGroup(group->connection, undo, &undone) ||
            !RunOnGroup(group->connection, release, &undone)) {
            group->broken = true;
            if (group->reason.IsEmpty())
                group->reason = undone;
        }
        // Ids reserved inside the unit went back with it.
        _OX_MUTX_GUARD ids(m_idLock);
        m_idBlocks.clear();
    }
    bool due = false;
    {
        ScopedLock<BasicLock<std::mutex>> hold(m_groupLock);
        // The group ends when nobody is on the way to join, when it holds enough units, or when it
        // has been open long enough. Otherwise it stays open for the next thread, which then
        // becomes responsible for ending it.
        due = m_groupJoining == 0 || group->units >= m_groupMaxUnits ||
              std::chrono::steady_clock::now() - group->opened >= std::chrono::milliseconds(m_groupWindowMs);
    }
    if (group->broken || due)
        FinishGroup();
    // Given back before the wait below: the joining threads need this lock to add their work and
    // to end the group, so waiting with it held would block them all.
    m_writeLock.Unlock();
    if (!kept) {
        if (!unit.doomed) {
            if (error)
                *error = CommitFailure(reason);
            g_AppLogger.LogError(L"EndWriteUnit: a grouped unit could not be kept: %s", reason);
        }
        return 0;
    }
    std::unique_lock<BasicLock<std::mutex>> wait(m_groupLock);
    // The condition is tested before sleeping, so a group that this thread has just finished
    // itself is not waited for.
    m_groupEnded.wait(wait, [&] { return group->ended; });
    if (group->committed)
        return 1;
    if (error)
        *error = CommitFailure(group->reason);
    return -1;
}

// Called with the writer lock held. The group is taken out of m_group at the start, so the next
// grouped unit opens a new one whatever becomes of this one.
void COvAppSQLServer::FinishGroup() {
    std::shared_ptr<OvServer::RecordGroup> group = std::move(m_group);
    m_group.reset();
    int committed = 0;
    bool ended = false;
    CString reason;
    try {
        // A broken group, or one whose units were all undone, has nothing to commit and is rolled
        // back instead.
        if (!group->broken && group->units > 0) {
            committed = group->transaction->Commit();
            if (!committed)
                reason = group->transaction->LastErrorText();
        }
        ended = committed || group->transaction->Rollback();
    } catch (...) {
        ended = false;
    }
    if (ended)
        group->connection->Invalidate();
    else
        Discard(group->connection);  // its transaction ends with the connection
    // The ids were reserved by units that are now rolled back, so the blocks cannot be used
    // further.
    if (!committed) {
        _OX_MUTX_GUARD ids(m_idLock);
        m_idBlocks.clear();
        if (group->units > 0)
            g_AppLogger.LogError(L"EndWriteUnit: the commit of a record group of %d units failed: %s",
                                 group->units, reason.IsEmpty() ? group->reason : reason);
    }
    {
        // The outcome is written under the lock its waiters test it with, so none can miss it
        // between testing and sleeping. The waiters of several groups share one condition
        // variable, hence notify_all; each tests the ended flag of its own group.
        ScopedLock<BasicLock<std::mutex>> hold(m_groupLock);
        group->ended = true;
        group->committed = committed != 0;
        // Without a text from the commit, the reason noted when the group broke is kept for the
        // waiting threads.
        if (!reason.IsEmpty())
            group->reason = reason;
    }
    m_groupEnded.notify_all();
}

void COvAppSQLServer::SetGroupBounds(int maxUnits, int windowMs) {
    ScopedLock<BasicLock<std::mutex>> hold(m_groupLock);
    // Zero and negative values are raised to the least that works. SetGroupBounds(0, -5) sets 1
    // and 0, and with these a unit that was kept ends its group at once.
    m_groupMaxUnits = std::max(maxUnits, 1);
    m_groupWindowMs = std::max(windowMs, 0);
}

int COvAppSQLServer::GroupJoiningCount() {
    ScopedLock<BasicLock<std::mutex>> hold(m_groupLock);
    return m_groupJoining;
}

int COvAppSQLServer::InWriteUnit() {
    // Speaks for the calling thread alone: a unit open on another thread, or one of another
    // service, gives 0.
    const WriteUnit& unit = ThreadOwn(t_unit);
    return unit.owner == this && unit.depth > 0 ? 1 : 0;
}

void COvAppSQLServer::TuneConnection(IDbConnection& connection) {
    // Asks the connection for the settings it was made with, as m_info may have changed since the
    // pool lock was released.
    DBCONNINFO info;
    connection.GetConnInfo(info);
    if (info.DatabaseType != 4 || info.UseConnectionStr || info.DBFilePath.IsEmpty())
        return;
    // WAL stays with the file; synchronous is per connection. A commit then waits for the disk
    // only at checkpoints: a process kill loses nothing committed, a power cut may lose the last
    // commits.
    connection.ExecuteSQL(L"PRAGMA journal_mode=WAL", nullptr, nullptr);
    connection.ExecuteSQL(L"PRAGMA synchronous=NORMAL", nullptr, nullptr);
}

// ---- Pass-through operations

int COvAppSQLServer::GetConnDatabaseType(int key) {
    // Takes its own connection of the key, even inside a write unit, and reports nothing to
    // NoteDatabaseReached. -1 means that the type could not be found out.
    IDbConnection* connection = GetNewConnection(-1, key);
    if (!connection)
        return -1;
    try {
        int kind = connection->GetDBType();
        connection->Invalidate();
        return kind;
    } catch (...) {
        g_AppLogger.LogError(L"GetConnDatabaseType take place unknown error.");
        Discard(connection);
        return -1;
    }
}

int COvAppSQLServer::CreateDBTable(const wchar_t* ddl, int, CString* error) {
    // The pattern of the operations below: the unnamed int is not used, the statement runs on the
    // unit's connection or on one of key 0, and 0 is the failure value.
    return OnConnection(L"CreateDBTable", 0,
                        [&](IDbConnection& connection) { return connection.CreateTable(ddl, error); });
}

int COvAppSQLServer::IsHasTable(const wchar_t* table, int, CString* error) {
    return OnConnection(L"IsHasTable", 0, [&](IDbConnection& connection) {
        return connection.GetTableRecordCount(table, error);
    });
}

int COvAppSQLServer::IsTableHasField(const wchar_t* table, const wchar_t* field, int, CString* error) {
    return OnConnection(L"IsTableHasField", 0, [&](IDbConnection& connection) {
        return connection.IsTableHasField(table, field, error);
    });
}

int COvAppSQLServer::CreateTableField(const wchar_t* table, const wchar_t* field, int fieldType, int fieldLen,
                                      int, CString* error) {
    return OnConnection(L"CreateTableField", 0, [&](IDbConnection& connection) {
        return connection.AddColumn(table, field, fieldType, fieldLen, error);
    });
}

int COvAppSQLServer::RenameTableName(const wchar_t* oldName, const wchar_t* newName, int, CString* error) {
    return OnConnection(L"RenameTableName", 0, [&](IDbConnection& connection) {
        return connection.RenameTable(oldName, newName, error);
    });
}

int COvAppSQLServer::AlterTableField(const wchar_t* table, const wchar_t* oldField, const wchar_t* newField,
                                     int fieldType, int fieldLen, int, CString* error) {
    return OnConnection(L"AlterTableField", 0, [&](IDbConnection& connection) {
        return connection.ChangeColumn(table, oldField, newField, fieldType, fieldLen, error);
    });
}

int COvAppSQLServer::DropTableField(const wchar_t* table, const wchar_t* field, int, CString* error) {
    return OnConnection(L"DropTableField", 0, [&](IDbConnection& connection) {
        return connection.DropColumn(table, field, error);
    });
}

int COvAppSQLServer::GetTableIndexes(const wchar_t* table, COXRecordSet* indexes, int, CString* error) {
    return OnConnection(L"GetTableIndexes", 0, [&](IDbConnection& connection) {
        return connection.GetTableIndexes(table, indexes, error);
    });
}

int COvAppSQLServer::CreateColumnIndex(const wchar_t* table, const wchar_t* field, const wchar_t* key, int,
                                       CString* error) {
    return OnConnection(L"CreateColumnIndex", 0, [&](IDbConnection& connection) {
        return connection.CreateColumnIndex(table, field, key, error);
    });
}

int COvAppSQLServer::GetTableFields(const wchar_t* table, CArray<COXField*>* fields, int, CString* error) {
    return OnConnection(L"GetTableFields", 0, [&](IDbConnection& connection) {
        return connection.GetTableFields(table, fields, error);
    });
}

int COvAppSQLServer::DropDBTable(const wchar_t* table, int, CString* error) {
    return OnConnection(L"DropDBTable", 0,
                        [&](IDbConnection& connection) { return connection.DropTable(table, error); });
}

int COvAppSQLServer::ExecuteSQL(const wchar_t* sql, int, CString* error, int* affected) {
    return OnConnection(L"ExecuteSQL", 0, [&](IDbConnection& connection) {
        return connection.ExecuteSQL(sql, error, affected);
    });
}

int COvAppSQLServer::ExecuteBatchSQL(CArray<EXESQLITEM*>* items, int, CString* error, int transaction) {
    // An empty list is a success that needs no connection. A null list is not caught here and goes
    // on to the connection.
    if (items && items->IsEmpty())
        return 1;
    return OnConnection(L"ExecuteBatchSQL", 0, [&](IDbConnection& connection) {
        return connection.ExecuteBatchSQL(items, error, transaction);
    });
}

int COvAppSQLServer::ReadBatchQuery(CArray<EXESQLITEM*>* items, COXObject* out, int, CString* error) {
    return OnConnection(L"ReadBatchQuery", 0, [&](IDbConnection& connection) {
        return connection.ReadBatchSQLRecord(items, out, error);
    });
}

int COvAppSQLServer::ReadQueryRecord(const wchar_t* sql, COXObject* out, int, CString* error) {
    return OnConnection(L"ReadQueryRecord", 0,
                        [&](IDbConnection& connection) { return connection.ReadRecord(sql, out, error); });
}

int COvAppSQLServer::ReadQueryRecords(const wchar_t* sql, COXRecordSet* out, int, CString* error,
                                      int serverSide, int execPosition) {
    // With serverSide set, positions 0 and 2 go to the SQL client; other positions, and all calls
    // without it, run here. The choice falls before OnConnection looks at the write unit, so a
    // read handed over does not go through the unit's connection. Without a client the answer is 0
    // and no text is set.
    if (serverSide && (execPosition == 0 || execPosition == 2)) {
        ISQLClient* client = GetSQLClient();
        return client ? client->ReadQueryRecords(sql, out, execPosition, error, 0) : 0;
    }
    return OnConnection(L"ReadQueryRecords", 0, [&](IDbConnection& connection) {
        return connection.ReadQueryRecords(sql, out, error);
    });
}

int COvAppSQLServer::ReadQueryPageRecords(const wchar_t* sql, COXRecordSet* out, int* pageNo, int pageSize,
                                          int* pageCount, int* recordCount, int, CString* error,
                                          int serverSide, int execPosition) {
    // The same choice as in ReadQueryRecords; the page number and the counts travel as pointers,
    // so whichever side reads can write them for the caller.
    if (serverSide && (execPosition == 0 || execPosition == 2)) {
        ISQLClient* client = GetSQLClient();
        return client ? client->ReadQueryPageRecords(sql, out, execPosition, pageNo, pageSize, pageCount,
                                                     recordCount, error, 0)
                      : 0;
    }
    return OnConnection(L"ReadQueryPageRecords", 0, [&](IDbConnection& connection) {
        return connection.ReadRecords(sql, out, pageNo, pageSize, pageCount, recordCount, error);
    });
}

int COvAppSQLServer::GetDBBlob(const wchar_t* table, const wchar_t* field, const wchar_t* where, BYTE** data,
                               int* length, int, CString* error) {
    return OnConnection(L"GetDBBlob", 0, [&](IDbConnection& connection) {
        // The cast changes the pointer's type alone; the connection stores the address and length
        // of the data directly in the caller's variables.
        return connection.GetDBBlob(table, field, where, reinterpret_cast<char**>(data), length, error);
    });
}

int COvAppSQLServer::SetDBBlob(const wchar_t* table, const wchar_t* field, const wchar_t* where,
                               const BYTE* data, int length, int, int rawBytes, CString* error) {
    return OnConnection(L"SetDBBlob", 0, [&](IDbConnection& connection) {
        return connection.SetDBBlob(table, field, where, data, length, rawBytes, error);
    });
}

// ---- Bound forms

int COvAppSQLServer::ExecuteSQL(const wchar_t* sql, const CStringArray& values, int, CString* error,
                                int* affected) {
    // The bound forms pass the values beside the text, one for each "?" in it and in the same
    // order, so a value needs no quoting in the statement.
    return OnConnection(L"ExecuteSQL", 0, [&](IDbConnection& connection) {
        return connection.ExecuteSQL(sql, values, error, affected);
    });
}

int COvAppSQLServer::ReadQueryRecord(const wchar_t* sql, const CStringArray& values, COXObject* out, int,
                                     CString* error) {
    return OnConnection(L"ReadQueryRecord", 0, [&](IDbConnection& connection) {
        return connection.ReadRecord(sql, values, out, error);
    });
}

int COvAppSQLServer::ReadQueryRecords(const wchar_t* sql, const CStringArray& values, COXRecordSet* out, int,
                                      CString* error) {
    return OnConnection(L"ReadQueryRecords", 0, [&](IDbConnection& connection) {
        return connection.ReadQueryRecords(sql, values, out, error);
    });
}

int COvAppSQLServer::ReadQueryRows(const wchar_t* sql, const CStringArray& values, IDbRowSink& sink, int,
                                   CString* error) {
    // The connection stays borrowed while the sink takes the rows. An exception that leaves
    // ReadRows ends in OnConnection, which discards a pooled connection or dooms the open unit.
    return OnConnection(L"ReadQueryRows", 0, [&](IDbConnection& connection) {
        return connection.ReadRows(sql, values, sink, error);
    });
}

int COvAppSQLServer::ReadQueryPageRecords(const wchar_t* sql, const CStringArray& values, COXRecordSet* out,
                                          int* pageNo, int pageSize, int* pageCount, int* recordCount, int,
                                          CString* error) {
    // Unlike the form without values, this one has no serverSide choice and runs on this service's
    // own connection.
    return OnConnection(L"ReadQueryPageRecords", 0, [&](IDbConnection& connection) {
        return connection.ReadRecords(sql, values, out, pageNo, pageSize, pageCount, recordCount, error);
    });
}
