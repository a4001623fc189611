/*
 * Records which user is at this desk as a row in SYSUSERDESK, keeps its beat time fresh from a
 * background thread, and keeps the user's online mark in step. Enter ends what earlier runs left,
 * writes row and mark and starts the thread; Leave stops the thread and removes them. A remote
 * desk only sends a request at each beat. Tell and End do single steps for callers without a
 * running thread. The thread reads the user, session and remote fields without the lock, so they
 * may change only while it is not running.
 */
#include "OrvoCmnDll/foundation/OXUserDesk.h"

#include <chrono>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXProgramBeat.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXRemoteInvoke.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/core/OleDateTime.h"
#include "OvComClient/services/ISQLClient.h"

namespace {

constexpr int kAppDatabase = 1;

CString IdText(int id) {
    return COXStringHelper::toString(id);
}

}  // namespace

// The code is the DESKKEY of the row, so two objects with the same code work on the same row.
COXUserDesk::COXUserDesk(const CString& code)
    : m_code(code.IsEmpty() ? OXProgramBeat::ProgramCode() : code) {}

// Destroying a std::thread that is still joinable ends the process, so the beat must stop first.
// The row stays in the table; Leave or End removes it.
COXUserDesk::~COXUserDesk() {
    StopBeat();
}

// False means that nobody is at the desk: no valid user, no SQL client or no desk table. A row
// that could not be written still gives true, because TellRow writes it again when its update
// finds none.
bool COXUserDesk::Enter(int userId, int sessionId) {
    StopBeat();
    m_userId = 0;
    m_remote = false;
    m_sessionId = sessionId > 0 ? sessionId : 0;
    ISQLClient* sql = GetSQLClient();
    if (userId <= 0 || !sql || !sql->IsHasTable(L"SYSUSERDESK", kAppDatabase, nullptr))
        return false;
    // Must come before WriteRow, which deletes the row with this key and with it the ids of the
    // user and session left behind.
    EndLeftRow();
    EndLostDesks();
    m_userId = userId;
    // Counts the entry as a beat, so the thread first tells the row one interval later.
    m_lastBeat = OXProgramBeat::NowSeconds();
    CString error;
    // The row goes before the mark: a logout at another desk between the two sees this one.
    if (!WriteRow(&error))
        g_AppLogger.LogError(L"the desk of user %d was not written: %s", userId, error);
    SetMark(userId);
    StartBeat();
    return true;
}

// Without a valid user the desk stays remote but gets no thread.
void COXUserDesk::EnterRemote(int userId) {
    StopBeat();
    m_userId = userId > 0 ? userId : 0;
    m_sessionId = 0;
    m_remote = true;
    if (m_userId == 0)
        return;
    m_lastBeat = OXProgramBeat::NowSeconds();
    StartBeat();
}

// Needs StopBeat before it, since assigning to a std::thread that is still joinable ends the
// process. If no thread can be started, the desk stays entered without beats.
void COXUserDesk::StartBeat() {
    m_stop = false;
    try {
        m_beat = std::thread([this] { BeatLoop(); });
    } catch (...) {
        g_AppLogger.LogError(L"the desk of user %d has no beat thread", m_userId);
    }
}

// The thread stops before the row is deleted; a beat in between would find the row missing and
// insert it again. A second call finds user 0 and does nothing.
void COXUserDesk::Leave(bool clearMark) {
    StopBeat();
    const int userId = m_userId;
    m_userId = 0;
    if (m_remote) {
        // The server ends the session's row.
        m_remote = false;
        return;
    }
    if (userId > 0)
        EndRow(userId, clearMark);
}

// The row goes before the mark, the reverse of EndGoneDesk: this row may still be fresh, and a
// fresh row of the user keeps the mark set.
void COXUserDesk::EndRow(int userId, bool clearMark) {
    ISQLClient* sql = GetSQLClient();
    if (!sql)
        return;
    CStringArray key;
    key.Add(m_code);
    CString error;
    if (!sql->ExecuteSQL(L"DELETE FROM SYSUSERDESK WHERE DESKKEY=?", key, kAppDatabase, &error, nullptr))
        g_AppLogger.LogError(L"the desk of user %d was not ended: %s", userId, error);
    if (clearMark && !ClearMarkUnlessAtDesk(userId, &error))
        g_AppLogger.LogWarn(L"The online mark of user %d not written: %s", userId, error);
}

// Does one beat for the given user on the calling thread, lending TellRow the member fields and
// resetting them afterwards. It is refused while the beat thread exists, because that thread reads
// the same fields.
bool COXUserDesk::Tell(int userId, int sessionId) {
    if (userId <= 0 || m_beat.joinable())
        return false;
    m_userId = userId;
    m_sessionId = sessionId > 0 ? sessionId : 0;
    m_told = true;
    const bool told = TellRow();
    m_told = false;
    m_userId = 0;
    return told;
}

void COXUserDesk::End(int userId, bool clearMark) {
    if (userId > 0 && !m_beat.joinable())
        EndRow(userId, clearMark);
}

// The flag is set under the mutex so that the loop cannot miss it between its test and its wait.
// The join then waits for a beat in progress, SQL calls included. Calling it again does no harm.
void COXUserDesk::StopBeat() {
    {
        // This lock ends before the join: the loop must take the mutex again to leave, so joining
        // under it would deadlock.
        std::lock_guard<std::mutex> guard(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    // A thread cannot join itself, so a call from within a beat only sets the flag.
    if (m_beat.joinable() && m_beat.get_id() != std::this_thread::get_id())
        m_beat.join();
}

void COXUserDesk::BeatLoop() {
    std::unique_lock<std::mutex> guard(m_mutex);
    while (!m_stop) {
        const long long now = OXProgramBeat::NowSeconds();
        // A clock put back tells the row at once.
        if (now < m_lastBeat || now - m_lastBeat >= OXProgramBeat::kBeatSeconds) {
            // Set before the beat runs, so a failed beat waits for the next interval and is not
            // repeated at once.
            m_lastBeat = now;
            // Beats run without the lock, so StopBeat can set its flag during a slow SQL call.
            guard.unlock();
            // An exception that left the thread function would end the process.
            try {
                Beat();
            } catch (...) {
                g_AppLogger.LogError(L"the desk of user %d was not told", m_userId);
            }
            guard.lock();
            continue;
        }
        // Looks at the clock every second: a machine that slept tells its row as it wakes.
        m_wake.wait_for(guard, std::chrono::seconds(1));
    }
}

void COXUserDesk::Beat() {
    if (m_remote) {
        // The server tells the session's row while the session is used.
        OXRemoteInvoke(L"GUID_POWERICESERVER", L"BeatAppSession", L"<ROOT/>");
        return;
    }
    // This desk's own row is freshened first. After a long sleep it is stale itself, and
    // EndLostDesks would otherwise end it as lost.
    TellRow();
    EndLostDesks();
}

// The number of updated rows decides: with none, the row is written again and the mark set;
// otherwise only a missing mark is restored. A failed mark is logged by SetMark and does not
// change the result.
bool COXUserDesk::TellRow() {
    ISQLClient* sql = GetSQLClient();
    if (!sql)
        return false;
    CStringArray values;
    values.Add(OXProgramBeat::TimeText(OXProgramBeat::NowSeconds()));
    values.Add(m_code);
    CString error;
    int affected = 0;
    if (!sql->ExecuteSQL(L"UPDATE SYSUSERDESK SET BEATTIME=? WHERE DESKKEY=?", values, kAppDatabase, &error,
                         &affected)) {
        g_AppLogger.LogError(L"the desk of user %d was not told: %s", m_userId, error);
        return false;
    }
    if (affected == 0) {
        // Another program took this desk for gone (it was slow, or its machine slept), or the row
        // could not be written at the entry: the row and the mark come back.
        if (!WriteRow(&error)) {
            g_AppLogger.LogError(L"the desk of user %d was not written again: %s", m_userId, error);
            return false;
        }
        // A live session ended with its desk taken for gone (the server stopped, its client asleep).
        if (m_told)
            ReopenSession();
        SetMark(m_userId);
    } else {
        // A told row another program cleared the mark beside (it was stale then): the mark comes back.
        SetMark(m_userId, true);
    }
    return true;
}

// Deletes before inserting, so an old row with the same key is replaced. If the delete fails, the
// insert is not tried.
bool COXUserDesk::WriteRow(CString* error) {
    ISQLClient* sql = GetSQLClient();
    if (!sql)
        return false;
    CStringArray key;
    key.Add(m_code);
    CStringArray row;
    row.Add(m_code);
    row.Add(IdText(m_userId));
    row.Add(OXProgramBeat::TimeText(OXProgramBeat::NowSeconds()));
    row.Add(IdText(m_sessionId));
    return sql->ExecuteSQL(L"DELETE FROM SYSUSERDESK WHERE DESKKEY=?", key, kAppDatabase, error, nullptr) &&
           sql->ExecuteSQL(L"INSERT INTO SYSUSERDESK (DESKKEY,USERID,BEATTIME,SESSIONID) VALUES (?,?,?,?)",
                           row, kAppDatabase, error, nullptr);
}

// Asks for the user as well as the session id, so another user's session is not touched, and for a
// logout time, so an open session is not written.
void COXUserDesk::ReopenSession() {
    ISQLClient* sql = GetSQLClient();
    if (!sql || m_sessionId <= 0 || !sql->IsHasTable(L"SYSSESSION", kAppDatabase, nullptr))
        return;
    CStringArray values;
    values.Add(IdText(m_sessionId));
    values.Add(IdText(m_userId));
    CString error;
    if (!sql->ExecuteSQL(L"UPDATE SYSSESSION SET LOGOUTTIME=NULL WHERE SESSIONID=? AND USERID=? AND "
                         L"LOGOUTTIME IS NOT NULL AND LOGOUTTIME<>''",
                         values, kAppDatabase, &error, nullptr))
        g_AppLogger.LogError(L"the session %d of user %d was not opened again: %s", m_sessionId, m_userId,
                             error);
}

void COXUserDesk::SetMark(int userId, bool onlyUnset) {
    ISQLClient* sql = GetSQLClient();
    if (!sql)
        return;
    CStringArray values;
    values.Add(IdText(userId));
    CString error;
    CString update = L"UPDATE SYSUSER SET ONLINEFLAG=1 WHERE USERID=?";
    // Spares a write at each beat while the mark is already 1. NULL needs its own test because
    // NULL<>1 is not true in SQL.
    if (onlyUnset)
        update += L" AND (ONLINEFLAG IS NULL OR ONLINEFLAG<>1)";
    if (!sql->ExecuteSQL(update, values, kAppDatabase, &error, nullptr))
        g_AppLogger.LogWarn(L"The online mark of user %d not written: %s", userId, error);
}

// True means that the statement ran, not that the mark was cleared: a user with a fresh desk keeps
// it. With orInSession an open session keeps it too.
bool COXUserDesk::ClearMarkUnlessAtDesk(int userId, CString* error, bool orInSession) {
    ISQLClient* sql = GetSQLClient();
    if (!sql)
        return false;
    // Values follow the order of the question marks: the user for SYSUSER, then the user and the
    // time limit for the desk condition. The session condition comes last, so its value is added
    // last.
    CStringArray values;
    values.Add(IdText(userId));
    values.Add(IdText(userId));
    values.Add(OXProgramBeat::FreshSinceText());
    CString update = CString(L"UPDATE SYSUSER SET ONLINEFLAG=0 WHERE USERID=? AND ") + kNoFreshUserDesk;
    if (orInSession && sql->IsHasTable(L"SYSSESSION", kAppDatabase, nullptr)) {
        update +=
            L" AND NOT EXISTS (SELECT 1 FROM SYSSESSION WHERE USERID=? AND "
            L"(LOGOUTTIME IS NULL OR LOGOUTTIME=''))";
        values.Add(IdText(userId));
    }
    return sql->ExecuteSQL(update, values, kAppDatabase, error, nullptr) != 0;
}

// A failed step returns before the row is deleted, so a later EndLostDesks finds the row and tries
// again.
bool COXUserDesk::EndGoneDesk(const CString& desk, int userId, int sessionId, CString* error) {
    ISQLClient* sql = GetSQLClient();
    if (!sql)
        return false;
    // Its own session first: it is not another logon of the user's.
    if (sessionId > 0 && sql->IsHasTable(L"SYSSESSION", kAppDatabase, nullptr)) {
        CStringArray session;
        session.Add(COleDateTime::GetCurrentTime().Format(L"%Y-%m-%d %H:%M:%S"));
        session.Add(IdText(sessionId));
        session.Add(IdText(userId));
        if (!sql->ExecuteSQL(L"UPDATE SYSSESSION SET LOGOUTTIME=? WHERE SESSIONID=? AND USERID=? AND "
                             L"(LOGOUTTIME IS NULL OR LOGOUTTIME='')",
                             session, kAppDatabase, error, nullptr))
            return false;
    }
    // The mark goes before the row: killed between the two, the next one ends the row.
    if (!ClearMarkUnlessAtDesk(userId, error, true))
        return false;
    // The age is tested again in the delete: a desk that has told its row since it was read keeps
    // it.
    CStringArray values;
    values.Add(desk);
    values.Add(OXProgramBeat::FreshSinceText());
    return sql->ExecuteSQL(L"DELETE FROM SYSUSERDESK WHERE DESKKEY=? AND (BEATTIME IS NULL OR BEATTIME<?)",
                           values, kAppDatabase, error, nullptr) != 0;
}

// A row without a beat time counts as lost. One desk that cannot be ended does not stop the
// others; it only turns the result to false.
bool COXUserDesk::EndLostDesks() {
    ISQLClient* sql = GetSQLClient();
    if (!sql)
        return false;
    CStringArray lost;
    lost.Add(OXProgramBeat::FreshSinceText());
    COXRecordSet rows;
    CString error;
    if (!sql->ReadQueryRecords(
            L"SELECT DESKKEY, USERID, SESSIONID FROM SYSUSERDESK WHERE BEATTIME IS NULL OR BEATTIME<?", lost,
            &rows, kAppDatabase, &error)) {
        g_AppLogger.LogError(L"the desks of programs gone were not read: %s", error);
        return false;
    }
    bool ok = true;
    for (int i = 0; i < rows.GetRecordCount(); ++i) {
        const COXObject* row = rows.GetAt(i);
        if (!row)
            continue;
        const int userId = COXStringHelper::ParseINT(row->GetValue(L"USERID"));
        if (!EndGoneDesk(row->GetValue(L"DESKKEY"), userId,
                         COXStringHelper::ParseINT(row->GetValue(L"SESSIONID")), &error)) {
            g_AppLogger.LogError(L"the desk of user %d left by a program gone was not ended: %s", userId,
                                 error);
            ok = false;
        }
    }
    return ok;
}

// A failed read and a row without a valid user end here quietly; WriteRow replaces such a row
// later in Enter.
void COXUserDesk::EndLeftRow() {
    ISQLClient* sql = GetSQLClient();
    if (!sql)
        return;
    CStringArray key;
    key.Add(m_code);
    COXObject row;
    CString error;
    if (!sql->ReadQueryRecord(L"SELECT USERID, SESSIONID FROM SYSUSERDESK WHERE DESKKEY=?", key, &row,
                              kAppDatabase, &error))
        return;
    const int left = COXStringHelper::ParseINT(row.GetValue(L"USERID"));
    if (left <= 0)
        return;
    // Told by this program's last run: ended as gone at once.
    CStringArray stale;
    // The last run may have told the row moments ago, and EndGoneDesk deletes only stale rows.
    // Time zero makes it stale, and if that update fails EndGoneDesk is not called.
    stale.Add(OXProgramBeat::TimeText(0));
    stale.Add(m_code);
    if (!sql->ExecuteSQL(L"UPDATE SYSUSERDESK SET BEATTIME=? WHERE DESKKEY=?", stale, kAppDatabase, &error,
                         nullptr) ||
        !EndGoneDesk(m_code, left, COXStringHelper::ParseINT(row.GetValue(L"SESSIONID")), &error))
        g_AppLogger.LogError(L"the desk left by the last run was not ended: %s", error);
}
