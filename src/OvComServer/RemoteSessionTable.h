// CRemoteSessionTable: the sessions of remote callers, opened by a remote logon and named by a
// token that travels in every later parameter document. A token is 32 random bytes (getrandom)
// as 64 upper-case hexadecimal digits; the table keeps only its SHA-256. With a store opened
// (OpenStore), every open and close is written there and the sessions survive a restart; a
// session unused for "RMTSESSIONIDLEHOURS" (default 24) is closed at its next lookup, by the sweep
// a lookup of any session makes at most once a minute, and when the store is opened; the idle hook
// hears of each such close. Thread-safe.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "OrvoPlatform/core/Object.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/Sync.h"
#include "OrvoPlatform/core/ThreadSafety.h"
#include "OrvoPlatform/core/WinTypes.h"
#include "OvComServer/IRemoteSessionTable.h"
#include "OvComServer/RemoteSessionStore.h"

class CRemoteSessionTable : public IRemoteSessionTable, public CObject {
public:
    // Seconds since 1970.
    using Clock = std::function<int64_t()>;
    // Told of a session closed as idle (user id, session id); called without the table's lock.
    using IdleHook = std::function<bool(int, int)>;

    CRemoteSessionTable();

    // A new session of the user; its token, or empty text when no random bytes could be had.
    CString OpenSession(int userId, int sessionId, BOOL admin);
    // TRUE for an open session's token, its user and admin flag in the outputs (may be null).
    BOOL FindSession(const wchar_t* token, int* userId, BOOL* admin) override;
    // Closes the session and deletes its stored row; TRUE when it was open, its session id in the
    // output (may be null).
    BOOL CloseSession(const wchar_t* token, int* sessionId = nullptr);
    // TRUE while the user has a session open that is not idle (logged on at another desk).
    BOOL HasUserSession(int userId);
    // Empties the memory table and closes the store; the stored rows stay for the next start.
    void CloseAllSessions();
    // Loads the stored sessions (dropping idle ones) and keeps the store open.
    int OpenStore(const wchar_t* path, CString* error) override;

    // The clock of the idle rule (tests).
    void SetClock(Clock clock);
    // Who hears of sessions closed as idle; an empty hook for nobody. A hook answering false
    // (the database away) hears of the session again at the next sweeps.
    void SetIdleHook(IdleHook hook);

private:
    struct Session {
        int userId = 0;
        int sessionId = 0;
        BOOL admin = FALSE;
        int64_t lastUsed = 0;
        int64_t lastStored = 0;
    };
    struct Dropped {
        int userId;
        int sessionId;
        int tries = 0;
    };
    int64_t IdleSeconds() const;
    // Removes the sessions unused since the time; the removed ones appended to dropped.
    void DropUnusedSince(int64_t since, std::vector<Dropped>& dropped) REQUIRES(m_lock);
    // Tells the hook of the dropped sessions; called without the lock.
    void TellIdle(const std::vector<Dropped>& dropped);

    CCriticalSection m_lock;
    std::map<std::wstring, Session> m_sessions GUARDED_BY(m_lock);  // by token hash
    CRemoteSessionStore m_store GUARDED_BY(m_lock);
    Clock m_clock GUARDED_BY(m_lock);
    int64_t m_lastSweep GUARDED_BY(m_lock) = 0;
    CCriticalSection m_hookLock;
    IdleHook m_idleHook GUARDED_BY(m_hookLock);
    std::vector<Dropped> m_unended GUARDED_BY(m_hookLock);  // drops the hook could not end yet
};

// The module's table.
CRemoteSessionTable& GetRemoteSessionTable();
// The SHA-256 of the token's text as 64 lower-case hexadecimal digits.
CString HashSessionToken(const wchar_t* token);
