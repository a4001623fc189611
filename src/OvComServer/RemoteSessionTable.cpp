// The sessions of remote callers.
#include "OvComServer/RemoteSessionTable.h"

#include <nettle/sha2.h>
#include <sys/random.h>

#include <cerrno>
#include <ctime>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"

namespace {

// A stored last use is rewritten at most this often.
constexpr int64_t kTouchSeconds = 60;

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
    for (uint8_t byte : digest) {
        text += kHex[byte >> 4];
        text += kHex[byte & 15];
    }
    return text;
}

CRemoteSessionTable::CRemoteSessionTable() {
    m_clock = [] { return static_cast<int64_t>(std::time(nullptr)); };
}

void CRemoteSessionTable::SetClock(Clock clock) {
    ScopedLock<CCriticalSection> lock(m_lock);
    m_clock = std::move(clock);
}

int64_t CRemoteSessionTable::IdleSeconds() const {
    int hours = GetAppSysParam(CString(L"RMTSESSIONIDLEHOURS"), 24);
    return static_cast<int64_t>(hours < 1 ? 1 : hours) * 3600;
}

CString CRemoteSessionTable::OpenSession(int userId, int sessionId, BOOL admin) {
    unsigned char bytes[32];
    if (!RandomBytes(bytes, sizeof bytes))
        return CString();
    CString token = COXStringHelper::toString(bytes, sizeof bytes);
    const std::wstring hash(HashSessionToken(token).GetString());
    ScopedLock<CCriticalSection> lock(m_lock);
    const int64_t now = m_clock();
    Session session{userId, sessionId, admin ? TRUE : FALSE, now, now};
    m_sessions[hash] = session;
    if (m_store.IsOpen())
        m_store.Put({hash, userId, sessionId, session.admin != FALSE, now});
    return token;
}

BOOL CRemoteSessionTable::FindSession(const wchar_t* token, int* userId, BOOL* admin) {
    if (!token || !*token)
        return FALSE;
    const std::wstring hash(HashSessionToken(token).GetString());
    const int64_t idle = IdleSeconds();
    ScopedLock<CCriticalSection> lock(m_lock);
    auto found = m_sessions.find(hash);
    if (found == m_sessions.end())
        return FALSE;
    const int64_t now = m_clock();
    Session& session = found->second;
    if (now - session.lastUsed > idle) {
        m_sessions.erase(found);
        if (m_store.IsOpen())
            m_store.Remove(hash);
        return FALSE;
    }
    session.lastUsed = now;
    if (m_store.IsOpen() && now - session.lastStored >= kTouchSeconds) {
        m_store.Touch(hash, now);
        session.lastStored = now;
    }
    if (userId)
        *userId = session.userId;
    if (admin)
        *admin = session.admin;
    return TRUE;
}

void CRemoteSessionTable::CloseSession(const wchar_t* token) {
    if (!token || !*token)
        return;
    const std::wstring hash(HashSessionToken(token).GetString());
    ScopedLock<CCriticalSection> lock(m_lock);
    m_sessions.erase(hash);
    if (m_store.IsOpen())
        m_store.Remove(hash);
}

BOOL CRemoteSessionTable::HasUserSession(int userId) {
    const int64_t idle = IdleSeconds();
    ScopedLock<CCriticalSection> lock(m_lock);
    const int64_t now = m_clock();
    for (const auto& [hash, session] : m_sessions)
        if (session.userId == userId && now - session.lastUsed <= idle)
            return TRUE;
    return FALSE;
}

void CRemoteSessionTable::CloseAllSessions() {
    ScopedLock<CCriticalSection> lock(m_lock);
    m_sessions.clear();
    m_store.Close();
}

int CRemoteSessionTable::OpenStore(const wchar_t* path, CString* error) {
    const int64_t idle = IdleSeconds();
    ScopedLock<CCriticalSection> lock(m_lock);
    CString cause;
    if (!m_store.Open(CString(path ? path : L""), cause)) {
        if (error)
            *error = cause;
        g_AppLogger.LogError(L"remote session store %s: %s", path ? path : L"", cause.GetString());
        return 0;
    }
    const int64_t now = m_clock();
    m_store.RemoveUnusedSince(now - idle);
    std::vector<CRemoteSessionStore::Row> rows;
    if (!m_store.LoadAll(rows)) {
        if (error)
            *error = L"cannot read the stored sessions";
        m_store.Close();
        return 0;
    }
    for (const auto& row : rows)
        m_sessions[row.tokenHash] =
            Session{row.userId, row.sessionId, row.admin ? TRUE : FALSE, row.lastUsed, row.lastUsed};
    g_AppLogger.LogInfo(L"remote sessions: %d loaded", static_cast<int>(rows.size()));
    return 1;
}

CRemoteSessionTable& GetRemoteSessionTable() {
    static CRemoteSessionTable table;
    return table;
}
