// CRemoteSessionTable: the sessions of remote callers, opened by a remote logon and named by a
// token that travels in every later parameter document. A token is 32 random bytes (getrandom)
// as 64 upper-case hexadecimal digits. Thread-safe.
#pragma once

#include <map>

#include "OrvoPlatform/core/Object.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/Sync.h"
#include "OrvoPlatform/core/ThreadSafety.h"
#include "OrvoPlatform/core/WinTypes.h"
#include "OvComServer/IRemoteSessionTable.h"

class CRemoteSessionTable : public IRemoteSessionTable, public CObject {
public:
    // A new session of the user; its token, or empty text when no random bytes could be had.
    CString OpenSession(int userId, int sessionId, BOOL admin);
    // TRUE for an open session's token, its user and admin flag in the outputs (may be null).
    BOOL FindSession(const wchar_t* token, int* userId, BOOL* admin) override;
    void CloseSession(const wchar_t* token);
    void CloseAllSessions();

private:
    struct Session {
        int userId = 0;
        int sessionId = 0;
        BOOL admin = FALSE;
    };
    CCriticalSection m_lock;
    std::map<std::wstring, Session> m_sessions GUARDED_BY(m_lock);
};

// The module's table.
CRemoteSessionTable& GetRemoteSessionTable();
