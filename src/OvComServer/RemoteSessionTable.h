// CRemoteSessionTable: the sessions of remote callers, opened by a remote logon and named by a
// token that travels in every later parameter document. A token is 32 random bytes (getrandom)
// as 64 upper-case hexadecimal digits; the table keeps only its SHA-256. With a store opened
// (OpenStore), every open and close is written there and the sessions survive a restart; a
// session unused for "RMTSESSIONIDLEHOURS" (default 24) is closed at its next lookup, by the sweep
// a lookup of any session makes at most once a minute, and when the store is opened; the idle hook
// hears of each such close. Thread-safe.
//
// Desks: while the store is open (the transport's server runs), each session keeps a row of
// SYSUSERDESK (COXUserDesk; DESKKEY this program's code and the start of the token's digest) naming
// its user, as a desktop program keeps its own: written at the logon (TakeDesk), ended at the
// logoff or idle close (EndDesk), and told once a minute by the table's beat thread while the
// session was used or beaten within the last two minutes (a client beats its session once a minute,
// BeatSession); the row of a session untold since (a killed client) goes stale ten minutes later,
// and the beat, like every desk's, ends such rows and their users' marks. A session whose client
// never beat (an older client) has its desk told while it is open, also after a restart (the store
// keeps whether the client beats). Nothing is written without SYSUSERDESK. The first beat runs in
// OpenStore, so the desks of sessions kept across a restart are told before the server listens.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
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
    // Told of a session closed as idle (user id, session id, the token's digest); called without
    // the table's lock.
    using IdleHook = std::function<bool(int, int, const CString&)>;

    CRemoteSessionTable();
    ~CRemoteSessionTable() override;

    // A new session of the user; its token, or empty text when no random bytes could be had.
    CString OpenSession(int userId, int sessionId, BOOL admin);
    // TRUE for an open session's token, its user and admin flag in the outputs (may be null).
    BOOL FindSession(const wchar_t* token, int* userId, BOOL* admin) override;
    // As FindSession for a client's beat: the session is marked as one whose client beats and its
    // last beat kept, its last use (the idle close) left as it was.
    BOOL BeatSession(const wchar_t* token, int* userId, BOOL* admin);
    // Closes the session and deletes its stored row; TRUE when it was open, its session id in the
    // output (may be null).
    BOOL CloseSession(const wchar_t* token, int* sessionId = nullptr);
    // TRUE while the user has a session open that is not idle (logged on at another desk).
    BOOL HasUserSession(int userId);
    // Empties the memory table, ends the beat and closes the store; the stored rows and the desks
    // stay for the next start.
    void CloseAllSessions();

    // The desk of the token's session (see above); nothing without the store open.
    void TakeDesk(const wchar_t* token, int userId, int sessionId);
    // Ends the desk of a session closed (by its token's digest): its row deleted, the mark left to
    // the logout; nothing without the store open.
    void EndDesk(const CString& tokenHash, int userId);
    // After a logoff that was not the user's last session (another one open, maybe of a client
    // gone): the user's mark cleared unless a fresh desk names the user; nothing without the store
    // open.
    void LeaveUnlessAtDesk(int userId);
    // The key of a session's desk: this program's code, "-" and the digest's first 16 digits.
    static CString DeskKeyOf(const CString& tokenHash);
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
        bool beats = false;  // its client beats: the desk is told while it calls or beats
        int64_t lastBeat = 0;
    };
    struct Dropped {
        std::wstring hash;
        int userId;
        int sessionId;
        int tries = 0;
    };
    struct Live {
        std::wstring hash;
        int userId;
        int sessionId;
    };
    int64_t IdleSeconds() const;
    BOOL Lookup(const wchar_t* token, int* userId, BOOL* admin, bool beat);
    // Whether the application database has SYSUSERDESK (a database not upgraded has none).
    static bool HasDeskTable();
    // Removes the sessions unused since the time; the removed ones appended to dropped.
    void DropUnusedSince(int64_t since, std::vector<Dropped>& dropped) REQUIRES(m_lock);
    // Tells the hook of the dropped sessions; called without the lock.
    void TellIdle(const std::vector<Dropped>& dropped);
    // Tells the desks of the sessions used within the lost time, then ends the lost desks.
    void BeatDesks();
    // last: the time of the beat before (OpenStore's).
    void BeatLoop(long long last);
    void StopBeat();

    CCriticalSection m_lock;
    std::map<std::wstring, Session> m_sessions GUARDED_BY(m_lock);  // by token hash
    CRemoteSessionStore m_store GUARDED_BY(m_lock);
    Clock m_clock GUARDED_BY(m_lock);
    int64_t m_lastSweep GUARDED_BY(m_lock) = 0;
    CCriticalSection m_hookLock;
    IdleHook m_idleHook GUARDED_BY(m_hookLock);
    std::vector<Dropped> m_unended GUARDED_BY(m_hookLock);  // drops the hook could not end yet
    std::atomic<bool> m_desks{false};                       // while the beat runs
    std::mutex m_deskLock;                                  // one desk's statements at a time; before m_lock
    std::mutex m_beatLock;
    std::condition_variable m_beatWake;
    bool m_beatStop = false;
    std::thread m_beat;
};

// The module's table.
CRemoteSessionTable& GetRemoteSessionTable();
// The SHA-256 of the token's text as 64 lower-case hexadecimal digits.
CString HashSessionToken(const wchar_t* token);
