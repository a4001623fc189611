// The sessions of remote callers.
#include "OvComServer/RemoteSessionTable.h"

#include <sys/random.h>

#include <cerrno>

#include "OrvoCmnDll/foundation/OXStringHelper.h"

namespace {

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

CString CRemoteSessionTable::OpenSession(int userId, int sessionId, BOOL admin) {
    unsigned char bytes[32];
    if (!RandomBytes(bytes, sizeof bytes))
        return CString();
    CString token = COXStringHelper::toString(bytes, sizeof bytes);
    ScopedLock<CCriticalSection> lock(m_lock);
    m_sessions[std::wstring(token.GetString())] = Session{userId, sessionId, admin ? TRUE : FALSE};
    return token;
}

BOOL CRemoteSessionTable::FindSession(const wchar_t* token, int* userId, BOOL* admin) {
    if (!token || !*token)
        return FALSE;
    ScopedLock<CCriticalSection> lock(m_lock);
    auto found = m_sessions.find(token);
    if (found == m_sessions.end())
        return FALSE;
    if (userId)
        *userId = found->second.userId;
    if (admin)
        *admin = found->second.admin;
    return TRUE;
}

void CRemoteSessionTable::CloseSession(const wchar_t* token) {
    if (!token)
        return;
    ScopedLock<CCriticalSection> lock(m_lock);
    m_sessions.erase(token);
}

void CRemoteSessionTable::CloseAllSessions() {
    ScopedLock<CCriticalSection> lock(m_lock);
    m_sessions.clear();
}

CRemoteSessionTable& GetRemoteSessionTable() {
    static CRemoteSessionTable table;
    return table;
}
