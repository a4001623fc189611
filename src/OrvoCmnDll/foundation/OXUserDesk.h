// COXUserDesk: this program's desk on the application database. While a user is logged on in
// process, a row of SYSUSERDESK (DESKKEY the program's code, USERID the user) says the program works
// there, told once a minute (BEATTIME, UTC) by a beat thread of the desk's own; a row untold for ten
// minutes is of a program gone (OXProgramBeat). The user's on-line mark (SYSUSER.ONLINEFLAG, what the
// user grid and older programs read) is cleared only while no fresh row names the user, so two desks
// of one user keep it until the last leaves, and the rows of programs gone are ended (their users'
// marks with them) by every desk's entry and beat. A row keeps the session its logon opened
// (SYSSESSION, SESSIONID; 0 for a local logon): a row of a program gone closes it, and the user's
// mark stays while another session of the user is open (a remote logon, an older program); with
// the data log off the service writes no sessions, and such a logon is not seen.
//
// A remote logon holds its desk on the communication server: there each open session keeps a row
// (Tell, End) that the server's beat tells while the session is used, and the client's desk
// (EnterRemote) only tells the server once a minute that the session lives ("BeatAppSession").
//
// Enter and Leave are called on one thread at a time (the logon's); the beat runs on its own thread,
// which Leave and the destructor end before they return. Statements go through the SQL client at
// the application database's position 1.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

#include "OrvoPlatform/core/String.h"

// The condition a user's mark is cleared under: no fresh desk names the user. Its values: the user
// id, then OXProgramBeat::FreshSinceText(). The permission service's logout clears so too.
inline constexpr wchar_t kNoFreshUserDesk[] =
    L"NOT EXISTS (SELECT 1 FROM SYSUSERDESK WHERE USERID=? AND BEATTIME>=?)";

class COXUserDesk {
public:
    // code: the desk's key; the program's code (OXProgramBeat::ProgramCode) when empty.
    explicit COXUserDesk(const CString& code = CString());
    ~COXUserDesk();
    COXUserDesk(const COXUserDesk&) = delete;
    COXUserDesk& operator=(const COXUserDesk&) = delete;

    // Takes the desk for the user in the database connected: the row this program left there (a kill)
    // is ended first (its user's mark cleared unless at another desk), then the rows of programs
    // gone; then this desk's row is written, the user's mark set, and the beat started. false, with
    // nothing written, when the database has no SYSUSERDESK (one not upgraded) or no SQL client.
    // sessionId: the session the logon opened, 0 for none.
    bool Enter(int userId, int sessionId = 0);
    // Ends the beat and the desk's row; with clearMark the user's mark is cleared unless another
    // fresh desk names the user. Nothing is written when the desk is not held. A failed statement is
    // logged; the desk is let go all the same.
    void Leave(bool clearMark);
    bool Held() const { return m_userId > 0; }
    // A remote logon's desk: the beat thread calls the server's "BeatAppSession" once a minute and
    // writes nothing here; Leave stops it (the server ends the session's row at the logoff).
    void EnterRemote(int userId);

    // A desk told by another's beat (the server's desk of a session the server still holds): its
    // row is told, written with the user's mark when it is missing (the first time, or taken for
    // gone: then the session row its end closed is opened again). false when a statement failed.
    bool Tell(int userId, int sessionId);
    // Ends such a desk: its row deleted; with clearMark the user's mark cleared unless another
    // fresh desk names the user.
    void End(int userId, bool clearMark);
    // Clears the user's mark unless a fresh desk names the user (orInSession: or an open session);
    // false with the statement's error.
    static bool ClearMarkUnlessAtDesk(int userId, CString* error, bool orInSession = false);
    // Ends the rows untold for the lost time: their sessions closed, their users' marks cleared
    // unless at a fresh desk or in an open session, then the rows deleted (killed between the two,
    // the next one ends them). false when a statement failed.
    bool EndLostDesks();
    // Another key for the desk (tests: two desks in one process); only while the desk is not held.
    void SetCode(const CString& code) { m_code = code; }

private:
    void StartBeat();
    void StopBeat();
    // Deletes this desk's row; with clearMark the user's mark is cleared unless at another fresh desk.
    void EndRow(int userId, bool clearMark);
    void BeatLoop();
    // Tells the row (written again, with the mark, when another program ended it as gone; the mark
    // set again when another program cleared it while the row was stale) and ends the rows of
    // programs gone; a remote desk tells the server.
    void Beat();
    // Tells the row alone; false when a statement failed.
    bool TellRow();
    bool WriteRow(CString* error);
    // Clears the logout time of the desk's session (one ended with the desk taken for gone).
    void ReopenSession();
    // onlyUnset: writes only a mark that is not set (each beat).
    void SetMark(int userId, bool onlyUnset = false);
    // Ends a row untold for the lost time: its session closed, its user's mark cleared unless at a
    // fresh desk or in an open session, then the row deleted unless told since.
    bool EndGoneDesk(const CString& desk, int userId, int sessionId, CString* error);
    // The row this desk left in the database before (a killed program), ended with its user's mark.
    void EndLeftRow();

    CString m_code;
    int m_userId = 0;
    int m_sessionId = 0;
    bool m_remote = false;
    bool m_told = false;  // within Tell
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    long long m_lastBeat = 0;
    std::thread m_beat;
};
