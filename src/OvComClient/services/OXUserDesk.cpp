/*
 * Keeps one SYSUSERDESK row for the user working in this program and holds ONLINEFLAG of SYSUSER
 * in step with those rows. Enter clears what an earlier run or a dead program left, writes row and
 * mark, and starts a thread that renews BEATTIME until StopBeat joins it. A row whose BEATTIME has
 * grown too old counts as gone and is ended by the next entry or beat of a program running this
 * code. m_userId changes only while that thread is stopped, so the beat reads it without the
 * mutex.
 */
#include "OvComClient/services/OXUserDesk.h"

#include <chrono>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXProgramBeat.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvComClient/services/ISQLClient.h"

namespace {

constexpr int kAppDatabase = 1;

CString IdText(int id) {
    return COXStringHelper::toString(id);
}

}  // namespace

COXUserDesk::COXUserDesk(const CString& code)
    : m_code(code.IsEmpty() ? OXProgramBeat::ProgramCode() : code) {}

COXUserDesk::~COXUserDesk() {
    StopBeat();
}

// Returns false, with no desk held, for an id below 1, no SQL client or no SYSUSERDESK table. A
// row that could not be written still gives true, because the first beat that updates no row
// writes it again.
bool COXUserDesk::Enter(int userId) {
    StopBeat();
    m_userId = 0;
    ISQLClient* sql = GetSQLClient();
    if (userId <= 0 || !sql || !sql->IsHasTable(L"SYSUSERDESK", kAppDatabase, nullptr))
        return false;
    // The program's own old row goes whatever its age: after a quick restart its BEATTIME may
    // still be fresh, and EndLostDesks would pass it by.
    EndLeftRow();
    EndLostDesks();
    m_userId = userId;
    m_lastBeat = OXProgramBeat::NowSeconds();
    CString error;
    // The row goes before the mark: a logout at another desk between the two sees this one.
    if (!WriteRow(&error))
        g_AppLogger.LogError(L"the desk of user %d was not written: %s", userId, error);
    SetMark(userId);
    m_stop = false;
    // std::thread throws when no thread can be started. The desk stays entered, but nothing renews
    // its BEATTIME, so in time it is taken for gone.
    try {
        m_beat = std::thread([this] { BeatLoop(); });
    } catch (...) {
        g_AppLogger.LogError(L"the desk of user %d has no beat thread", userId);
    }
    return true;
}

void COXUserDesk::Leave(bool clearMark) {
    StopBeat();
    const int userId = m_userId;
    m_userId = 0;
    ISQLClient* sql = GetSQLClient();
    if (userId <= 0 || !sql)
        return;
    CStringArray key;
    key.Add(m_code);
    CString error;
    // The row must go before the mark is judged, or it would count as a fresh desk and keep the
    // user online.
    if (!sql->ExecuteSQL(L"DELETE FROM SYSUSERDESK WHERE DESKKEY=?", key, kAppDatabase, &error, nullptr))
        g_AppLogger.LogError(L"the desk of user %d was not ended: %s", userId, error);
    if (clearMark && !ClearMarkUnlessAtDesk(userId, &error))
        g_AppLogger.LogWarn(L"The online mark of user %d not written: %s", userId, error);
}

void COXUserDesk::StopBeat() {
    {
        // Set under the mutex so the change cannot fall between the loop's test and its wait,
        // where the wake-up would be lost.
        std::lock_guard<std::mutex> guard(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_beat.joinable() && m_beat.get_id() != std::this_thread::get_id())
        m_beat.join();
}

void COXUserDesk::BeatLoop() {
    std::unique_lock<std::mutex> guard(m_mutex);
    while (!m_stop) {
        // With m_lastBeat at 100 and the clock put back to 95, the difference is -5 and would stay
        // under the limit until the clock caught up; the first test beats at once and m_lastBeat
        // becomes 95.
        const long long now = OXProgramBeat::NowSeconds();
        // A clock put back tells the row at once.
        if (now < m_lastBeat || now - m_lastBeat >= OXProgramBeat::kBeatSeconds) {
            // Set before the beat, so one that fails is tried again after kBeatSeconds and not in
            // a tight loop.
            m_lastBeat = now;
            // The database work runs without the mutex, so StopBeat can set m_stop meanwhile; its
            // join still waits for this beat to end.
            guard.unlock();
            try {
                Beat();
            } catch (...) {
                g_AppLogger.LogError(L"the desk of user %d was not told", m_userId);
            }
            guard.lock();
            // Tests m_stop again before any wait, since a notification sent during the beat found
            // nobody waiting.
            continue;
        }
        // Looks at the clock every second: a machine that slept tells its row as it wakes.
        m_wake.wait_for(guard, std::chrono::seconds(1));
    }
}

void COXUserDesk::Beat() {
    ISQLClient* sql = GetSQLClient();
    if (!sql)
        return;
    CStringArray values;
    values.Add(OXProgramBeat::TimeText(OXProgramBeat::NowSeconds()));
    values.Add(m_code);
    CString error;
    int affected = 0;
    if (!sql->ExecuteSQL(L"UPDATE SYSUSERDESK SET BEATTIME=? WHERE DESKKEY=?", values, kAppDatabase, &error,
                         &affected)) {
        g_AppLogger.LogError(L"the desk of user %d was not told: %s", m_userId, error);
    } else if (affected == 0) {
        // Another program took this desk for gone (it was slow, or its machine slept), or the row
        // could not be written at the entry: the row and the mark come back.
        if (WriteRow(&error))
            SetMark(m_userId);
        else
            g_AppLogger.LogError(L"the desk of user %d was not written again: %s", m_userId, error);
    }
    EndLostDesks();
}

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
    // Delete and insert together replace the row whether or not one is there. A failed delete
    // skips the insert, and m_userId must be set before the call.
    return sql->ExecuteSQL(L"DELETE FROM SYSUSERDESK WHERE DESKKEY=?", key, kAppDatabase, error, nullptr) &&
           sql->ExecuteSQL(L"INSERT INTO SYSUSERDESK (DESKKEY,USERID,BEATTIME) VALUES (?,?,?)", row,
                           kAppDatabase, error, nullptr);
}

void COXUserDesk::SetMark(int userId) {
    ISQLClient* sql = GetSQLClient();
    if (!sql)
        return;
    CStringArray values;
    values.Add(IdText(userId));
    CString error;
    if (!sql->ExecuteSQL(L"UPDATE SYSUSER SET ONLINEFLAG=1 WHERE USERID=?", values, kAppDatabase, &error,
                         nullptr))
        g_AppLogger.LogWarn(L"The online mark of user %d not written: %s", userId, error);
}

bool COXUserDesk::ClearMarkUnlessAtDesk(int userId, CString* error) {
    ISQLClient* sql = GetSQLClient();
    if (!sql)
        return false;
    CStringArray values;
    values.Add(IdText(userId));
    values.Add(IdText(userId));
    // The first id names the user to change; the second id and this time fill the placeholders
    // inside kNoFreshUserDesk. True means the statement ran, even if it changed no row.
    values.Add(OXProgramBeat::FreshSinceText());
    return sql->ExecuteSQL(CString(L"UPDATE SYSUSER SET ONLINEFLAG=0 WHERE USERID=? AND ") + kNoFreshUserDesk,
                           values, kAppDatabase, error, nullptr) != 0;
}

bool COXUserDesk::EndLostDesks() {
    ISQLClient* sql = GetSQLClient();
    if (!sql)
        return false;
    CStringArray lost;
    lost.Add(OXProgramBeat::FreshSinceText());
    COXRecordSet rows;
    CString error;
    if (!sql->ReadQueryRecords(
            L"SELECT DISTINCT USERID FROM SYSUSERDESK WHERE BEATTIME IS NULL OR BEATTIME<?", lost, &rows,
            kAppDatabase, &error)) {
        g_AppLogger.LogError(L"the desks of programs gone were not read: %s", error);
        return false;
    }
    bool ok = true;
    for (int i = 0; i < rows.GetRecordCount(); ++i) {
        const COXObject* row = rows.GetAt(i);
        const int userId = row ? COXStringHelper::ParseINT(row->GetValue(L"USERID")) : 0;
        // The mark goes first: killed before the rows are ended, the next one ends them.
        if (!ClearMarkUnlessAtDesk(userId, &error)) {
            g_AppLogger.LogError(L"the online mark of user %d left by a program gone was not cleared: %s",
                                 userId, error);
            ok = false;
            // The rows stay when the mark could not be cleared, so a later pass finds this user
            // again.
            continue;
        }
        CStringArray values;
        values.Add(IdText(userId));
        values.Add(lost[0]);
        if (!sql->ExecuteSQL(L"DELETE FROM SYSUSERDESK WHERE USERID=? AND (BEATTIME IS NULL OR BEATTIME<?)",
                             values, kAppDatabase, &error, nullptr)) {
            g_AppLogger.LogError(L"the desks of user %d left by a program gone were not ended: %s", userId,
                                 error);
            ok = false;
        }
    }
    return ok;
}

void COXUserDesk::EndLeftRow() {
    ISQLClient* sql = GetSQLClient();
    if (!sql)
        return;
    CStringArray key;
    key.Add(m_code);
    CString error;
    const int left = sql->ReadIntegerField(L"SELECT USERID FROM SYSUSERDESK WHERE DESKKEY=?", key, L"USERID",
                                           kAppDatabase, &error);
    if (left <= 0)
        return;
    // The order is the reverse of EndLostDesks: this row may still be fresh, and would then keep
    // the mark set.
    if (!sql->ExecuteSQL(L"DELETE FROM SYSUSERDESK WHERE DESKKEY=?", key, kAppDatabase, &error, nullptr)) {
        g_AppLogger.LogError(L"the desk left by the last run was not ended: %s", error);
        return;
    }
    if (!ClearMarkUnlessAtDesk(left, &error))
        g_AppLogger.LogError(L"the online mark of user %d left by the last run was not cleared: %s", left,
                             error);
}
