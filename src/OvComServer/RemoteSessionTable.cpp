// The sessions of remote callers.
#include "OvComServer/RemoteSessionTable.h"

#include <nettle/sha2.h>
#include <sys/random.h>

#include <cerrno>
#include <chrono>
#include <ctime>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXProgramBeat.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/foundation/OXUserDesk.h"
#include "OvComClient/services/ISQLClient.h"

namespace {

// A stored last use is rewritten at most this often.
constexpr int64_t kTouchSeconds = 60;
// The application database's position.
constexpr int kAppDatabase = 1;
// A session's desk is told while the session was used this recently: a client tells its session
// once a minute, so a killed client's desk goes untold within two minutes and stale ten after.
constexpr int64_t kToldWithinSeconds = 2 * OXProgramBeat::kBeatSeconds;

// getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop goes on
// from where it stopped. On false the buffer may be partly filled and must not be used.
bool RandomBytes(unsigned char* out, size_t length) {
    size_t done = 0;
    while (done < length) {
        ssize_t got = getrandom(out + done, length - done, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(got);
    }
    return true;
}

}  // namespace

// Hashes the text of the token, not the bytes its digits stand for, so the same digits in another
// case name no session. Null hashes as empty text. The result is the key of the memory table and
// of the stored rows, and the source of the desk key, so changing its form would orphan all three.
CString HashSessionToken(const wchar_t* token) {
    CStringA bytes = CString(token ? token : L"").ToUtf8();
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, static_cast<size_t>(bytes.GetLength()),
                  reinterpret_cast<const uint8_t*>(bytes.GetString()));
    uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&context, sizeof digest, digest);
    static const wchar_t kHex[] = L"0123456789abcdef";
    CString text;
    // The high half of a byte comes first: 0xA7 gives "a", then "7". The 32 digest bytes make 64
    // digits.
    for (uint8_t byte : digest) {
        text += kHex[byte >> 4];
        text += kHex[byte & 15];
    }
    return text;
}

// Wall-clock time rather than time since boot, because last uses are stored and compared again
// after a restart.
CRemoteSessionTable::CRemoteSessionTable() {
    m_clock = [] { return static_cast<int64_t>(std::time(nullptr)); };
}

// The beat thread uses the members, so it must have ended before they are destroyed; destroying a
// joinable std::thread would also end the program.
CRemoteSessionTable::~CRemoteSessionTable() {
    StopBeat();
}

void CRemoteSessionTable::SetClock(Clock clock) {
    ScopedLock<CCriticalSection> lock(m_lock);
    m_clock = std::move(clock);
}

// Less than one hour counts as one: 0 gives 3600 seconds, 24 gives 86400. The callers ask before
// taking m_lock, so the parameter is not read under it.
int64_t CRemoteSessionTable::IdleSeconds() const {
    int hours = GetAppSysParam(CString(L"RMTSESSIONIDLEHOURS"), 24);
    return static_cast<int64_t>(hours < 1 ? 1 : hours) * 3600;
}

// The token itself is returned and not kept; only its hash goes into the table and the store. A
// failed write leaves the session usable in memory, but it will not be there after a restart.
CString CRemoteSessionTable::OpenSession(int userId, int sessionId, BOOL admin) {
    unsigned char bytes[32];
    if (!RandomBytes(bytes, sizeof bytes))
        return CString();
    CString token = COXStringHelper::toString(bytes, sizeof bytes);
    const std::wstring hash(HashSessionToken(token).GetString());
    ScopedLock<CCriticalSection> lock(m_lock);
    const int64_t now = m_clock();
    // The last use counts as stored, since the row is written just below. The session starts as
    // not beating until its first beat arrives.
    Session session{userId, sessionId, admin ? TRUE : FALSE, now, now};
    m_sessions[hash] = session;
    if (m_store.IsOpen())
        m_store.Put({hash, userId, sessionId, session.admin != FALSE, now, false});
    return token;
}

BOOL CRemoteSessionTable::FindSession(const wchar_t* token, int* userId, BOOL* admin) {
    return Lookup(token, userId, admin, false);
}

BOOL CRemoteSessionTable::BeatSession(const wchar_t* token, int* userId, BOOL* admin) {
    return Lookup(token, userId, admin, true);
}

// Shared by calls and beats. Under the lock it sweeps when due, then checks the one session and
// copies its data out; the hook is told after the lock is released. The outputs are written only
// when the session is found.
BOOL CRemoteSessionTable::Lookup(const wchar_t* token, int* userId, BOOL* admin, bool beat) {
    if (!token || !*token)
        return FALSE;
    const std::wstring hash(HashSessionToken(token).GetString());
    const int64_t idle = IdleSeconds();
    std::vector<Dropped> dropped;
    BOOL found = FALSE;
    bool swept = false;
    {
        ScopedLock<CCriticalSection> lock(m_lock);
        const int64_t now = m_clock();
        // The sessions of callers that went away unnoticed are closed by the lookups of others.
        if (now - m_lastSweep >= kTouchSeconds) {
            m_lastSweep = now;
            swept = true;
            // The sweep comes before the search, so a session it removes is simply not found below
            // and is reported as dropped only once.
            DropUnusedSince(now - idle, dropped);
        }
        auto at = m_sessions.find(hash);
        // Between two sweeps a session can pass the idle limit and still be in the table, so its
        // age is checked here too. At exactly the limit it is still open, as in the sweep.
        if (at != m_sessions.end() && now - at->second.lastUsed > idle) {
            dropped.push_back({at->first, at->second.userId, at->second.sessionId});
            m_sessions.erase(at);
            if (m_store.IsOpen())
                m_store.Remove(hash);
        } else if (at != m_sessions.end()) {
            Session& session = at->second;
            if (beat) {
                // A beat is no use: the idle close goes by the calls alone.
                if (!session.beats && m_store.IsOpen())
                    m_store.MarkBeating(hash);
                session.beats = true;
                session.lastBeat = now;
            } else {
                session.lastUsed = now;
            }
            // Spares the store a write per call. With the last use stored at 1000, a call at 1059
            // changes memory only and one at 1060 is written. After a restart the last use may
            // therefore be up to a minute too early.
            if (!beat && m_store.IsOpen() && now - session.lastStored >= kTouchSeconds) {
                m_store.Touch(hash, now);
                session.lastStored = now;
            }
            if (userId)
                *userId = session.userId;
            if (admin)
                *admin = session.admin;
            found = TRUE;
        }
    }
    // A sweep that dropped nothing still goes to the hook, because drops it could not end before
    // are retried there. By now m_lock is free, so the hook may call the table.
    if (swept || !dropped.empty())
        TellIdle(dropped);
    return found;
}

// Closing does not tell the idle hook; ending the logon and the desk is left to the caller. Of two
// closes of one token only the first gets TRUE, as the search and the removal share one lock.
BOOL CRemoteSessionTable::CloseSession(const wchar_t* token, int* sessionId) {
    if (!token || !*token)
        return FALSE;
    const std::wstring hash(HashSessionToken(token).GetString());
    ScopedLock<CCriticalSection> lock(m_lock);
    auto at = m_sessions.find(hash);
    if (at == m_sessions.end())
        return FALSE;
    if (sessionId)
        *sessionId = at->second.sessionId;
    m_sessions.erase(at);
    if (m_store.IsOpen())
        m_store.Remove(hash);
    return TRUE;
}

// Keeps a session used exactly at the bound: with an idle time of 3600 and now at 10000, since is
// 6400, so 6400 stays and 6399 goes. The entry is copied to dropped before erase, which destroys
// its hash.
void CRemoteSessionTable::DropUnusedSince(int64_t since, std::vector<Dropped>& dropped) {
    for (auto at = m_sessions.begin(); at != m_sessions.end();) {
        if (at->second.lastUsed >= since) {
            ++at;
            continue;
        }
        dropped.push_back({at->first, at->second.userId, at->second.sessionId});
        if (m_store.IsOpen())
            m_store.Remove(at->first);
        at = m_sessions.erase(at);
    }
}

void CRemoteSessionTable::SetIdleHook(IdleHook hook) {
    ScopedLock<CCriticalSection> lock(m_hookLock);
    m_idleHook = std::move(hook);
}

// m_hookLock is held while the hook runs, so hooks run one at a time and SetIdleHook waits for a
// running one. Without a hook, new drops are not kept for a later one.
void CRemoteSessionTable::TellIdle(const std::vector<Dropped>& dropped) {
    // A drop not ended is tried again at the next sweeps, for about an hour.
    constexpr int kTries = 60;
    ScopedLock<CCriticalSection> lock(m_hookLock);
    if (!m_idleHook || (dropped.empty() && m_unended.empty()))
        return;
    std::vector<Dropped> told;
    // The waiting drops are taken out first and only those that fail again are put back, so each
    // is tried once per call, older ones before new ones.
    told.swap(m_unended);
    told.insert(told.end(), dropped.begin(), dropped.end());
    // An exception counts as not ended and does not keep the other drops from their turn. The
    // count is raised before the test, so a drop is put back after failures 1 to 59 and given up
    // with a log entry at the 60th.
    for (Dropped& each : told) {
        bool ended = false;
        try {
            ended = m_idleHook(each.userId, each.sessionId, CString(each.hash.c_str()));
        } catch (...) {
        }
        if (ended)
            continue;
        if (++each.tries < kTries)
            m_unended.push_back(each);
        else
            g_AppLogger.LogError(L"remote sessions: the idle session %d of user %d could not be ended",
                                 each.sessionId, each.userId);
    }
}

// Idle sessions not yet swept do not count. Dropped ones are already out of the map when the hook
// runs, so asking from there finds only the user's other sessions.
BOOL CRemoteSessionTable::HasUserSession(int userId) {
    const int64_t idle = IdleSeconds();
    ScopedLock<CCriticalSection> lock(m_lock);
    const int64_t now = m_clock();
    for (const auto& [hash, session] : m_sessions)
        if (session.userId == userId && now - session.lastUsed <= idle)
            return TRUE;
    return FALSE;
}

// The beat is stopped before m_lock is taken: the beat thread takes that lock itself, and joining
// it while holding the lock could wait forever.
void CRemoteSessionTable::CloseAllSessions() {
    StopBeat();
    ScopedLock<CCriticalSection> lock(m_lock);
    m_sessions.clear();
    m_store.Close();
}

// TakeDesk, EndDesk and BeatDesks must all build the key here, or a desk would be told under one
// key and ended under another. The program's code keeps the desks of different programs apart.
CString CRemoteSessionTable::DeskKeyOf(const CString& tokenHash) {
    return OXProgramBeat::ProgramCode() + L"-" + tokenHash.Left(16);
}

bool CRemoteSessionTable::HasDeskTable() {
    ISQLClient* sql = GetSQLClient();
    return sql && sql->IsHasTable(L"SYSUSERDESK", kAppDatabase, nullptr);
}

// Takes the token, while EndDesk takes its digest; hashing it here leads both to the same row.
void CRemoteSessionTable::TakeDesk(const wchar_t* token, int userId, int sessionId) {
    if (!m_desks || !HasDeskTable())
        return;
    std::lock_guard<std::mutex> desks(m_deskLock);
    COXUserDesk desk(DeskKeyOf(HashSessionToken(token)));
    desk.EndLostDesks();
    desk.Tell(userId, sessionId);
}

void CRemoteSessionTable::EndDesk(const CString& tokenHash, int userId) {
    if (!m_desks || !HasDeskTable())
        return;
    std::lock_guard<std::mutex> desks(m_deskLock);
    COXUserDesk(DeskKeyOf(tokenHash)).End(userId, false);
}

void CRemoteSessionTable::LeaveUnlessAtDesk(int userId) {
    if (!m_desks || !HasDeskTable())
        return;
    std::lock_guard<std::mutex> desks(m_deskLock);
    CString error;
    if (!COXUserDesk::ClearMarkUnlessAtDesk(userId, &error))
        g_AppLogger.LogWarn(L"The online mark of user %d not written: %s", userId, error.GetString());
}

// m_deskLock is held throughout, m_lock only for moments, so lookups do not wait for the database.
// The lock order is m_deskLock, then m_lock; taking them the other way round elsewhere could
// deadlock.
void CRemoteSessionTable::BeatDesks() {
    // A database not upgraded keeps no desks.
    if (!HasDeskTable())
        return;
    std::lock_guard<std::mutex> desks(m_deskLock);
    // A copy of what the desks need, so that the map can change while the statements run.
    std::vector<Live> live;
    {
        ScopedLock<CCriticalSection> lock(m_lock);
        const int64_t since = m_clock() - kToldWithinSeconds;
        // A client that never beat (an older one) keeps its session's desk while the session is open.
        for (const auto& [hash, session] : m_sessions)
            if (!session.beats || session.lastUsed >= since || session.lastBeat >= since)
                live.push_back({hash, session.userId, session.sessionId});
    }
    for (const Live& each : live) {
        {
            // A session closed meanwhile keeps no desk: its close ends the row after this lock.
            ScopedLock<CCriticalSection> lock(m_lock);
            if (m_sessions.find(each.hash) == m_sessions.end())
                continue;
        }
        COXUserDesk(DeskKeyOf(CString(each.hash.c_str()))).Tell(each.userId, each.sessionId);
    }
    // Comes after the telling, so the desks of this table's live sessions are fresh before stale
    // ones are looked for.
    COXUserDesk().EndLostDesks();
}

// m_beatLock guards the stop flag and is released during a beat, so StopBeat can set the flag
// meanwhile; the loop tests it again before any wait. The time is noted before the beat, so a
// failed one is retried after a full interval, not at once.
void CRemoteSessionTable::BeatLoop(long long last) {
    std::unique_lock<std::mutex> guard(m_beatLock);
    while (!m_beatStop) {
        const long long now = OXProgramBeat::NowSeconds();
        // A clock put back tells the desks at once.
        if (now < last || now - last >= OXProgramBeat::kBeatSeconds) {
            last = now;
            guard.unlock();
            try {
                BeatDesks();
            } catch (...) {
                g_AppLogger.LogError(L"remote sessions: the desks were not told");
            }
            guard.lock();
            continue;
        }
        // Waits a second at a time instead of a whole interval, so a changed clock is noticed
        // soon. A stop wakes it at once.
        m_beatWake.wait_for(guard, std::chrono::seconds(1));
    }
}

// Clearing m_desks first makes new desk calls return early. The join waits for a beat under way,
// so the caller must not hold m_deskLock or m_lock. It may be called repeatedly or with no thread
// started.
void CRemoteSessionTable::StopBeat() {
    m_desks = false;
    {
        std::lock_guard<std::mutex> guard(m_beatLock);
        m_beatStop = true;
    }
    m_beatWake.notify_all();
    if (m_beat.joinable())
        m_beat.join();
}

// Loads the rows and drops the idle ones under m_lock, then starts the desks outside it. A failure
// to open or read returns 0 before the beat is touched, and the table works on in memory without a
// store.
int CRemoteSessionTable::OpenStore(const wchar_t* path, CString* error) {
    const int64_t idle = IdleSeconds();
    std::vector<Dropped> dropped;
    size_t loaded = 0;
    {
        ScopedLock<CCriticalSection> lock(m_lock);
        CString cause;
        if (!m_store.Open(CString(path ? path : L""), cause)) {
            if (error)
                *error = cause;
            g_AppLogger.LogError(L"remote session store %s: %s", path ? path : L"", cause.GetString());
            return 0;
        }
        std::vector<CRemoteSessionStore::Row> rows;
        if (!m_store.LoadAll(rows)) {
            if (error)
                *error = L"cannot read the stored sessions";
            m_store.Close();
            return 0;
        }
        for (const auto& row : rows)
            // A beating client's desk goes by its calls and beats from now on, so one gone while the
            // server was away ends its desk; an older client's is told while its session is open.
            m_sessions[row.tokenHash] = Session{row.userId,   row.sessionId, row.admin ? TRUE : FALSE,
                                                row.lastUsed, row.lastUsed,  row.beats};
        // The idle ones are closed as at a lookup, once all are in: a live session of the same user
        // keeps the user logged on.
        const int64_t now = m_clock();
        // The load counts as a sweep, so the first lookup does not repeat it at once.
        m_lastSweep = now;
        DropUnusedSince(now - idle, dropped);
        loaded = rows.size() - dropped.size();
    }
    g_AppLogger.LogInfo(L"remote sessions: %d loaded", static_cast<int>(loaded));
    // Ends the beat of an earlier call, since assigning to a joinable std::thread would end the
    // program. It also clears m_desks, so the flag is set after it, and before TellIdle, because
    // EndDesk does nothing while it is false.
    StopBeat();
    m_desks = true;
    TellIdle(dropped);
    // The next beat is a minute after this one, however late the thread starts.
    const long long told = OXProgramBeat::NowSeconds();
    BeatDesks();
    {
        std::lock_guard<std::mutex> guard(m_beatLock);
        // StopBeat left the flag set; without this reset the new thread would end at its first
        // test.
        m_beatStop = false;
    }
    try {
        m_beat = std::thread([this, told] { BeatLoop(told); });
    } catch (...) {
        // The sessions work without the thread, so the result is still 1, but their desks are no
        // longer told regularly.
        g_AppLogger.LogError(L"remote sessions: no beat thread for the desks");
    }
    return 1;
}

// Built at the first call, which C++ makes safe between threads, and destroyed at program exit,
// where the destructor joins the beat.
CRemoteSessionTable& GetRemoteSessionTable() {
    static CRemoteSessionTable table;
    return table;
}
