// The server object, the module parameter store, the server texts, the shared checks and the
// per-site URL logs.
#include "OvSpiderSvr/OvSpiderServer.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <ctime>
#include <cwctype>
#include <string_view>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXSiteFiles.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/core/Clock.h"
#include "OrvoPlatform/core/CodePage.h"
#include "OrvoPlatform/core/Format.h"
#include "OrvoPlatform/core/OleDateTime.h"
#include "OrvoPlatform/core/Path.h"
#include "OvAppDBAMod/DBConnInfo.h"
#include "OvAppDBAMod/IDataAccessor.h"
#include "OvAppDBAMod/IDbConnection.h"
#include "OvComClient/services/ILanguagePackage.h"

namespace {

CCriticalSection g_paramLock;
COXObject g_params GUARDED_BY(g_paramLock);
CCriticalSection g_textLock;
COXObject g_texts GUARDED_BY(g_textLock);

// Run at every open: a file left without its table by a kill gets it back.
const wchar_t kCreateLog[] =
    L"CREATE TABLE IF NOT EXISTS SPIDERURLLOG(URLHASH VARCHAR(50) PRIMARY KEY,URLADDR VARCHAR(250),URLTITLE "
    L"VARCHAR(200),URLLEVEL INT,SPIDERFLAG INT,FAILEDCOUNT INT DEFAULT 0,SPIDERTIME DATETIME)";

// The text a row holds under an upper-case key, read in place; null when absent.
const CString* RowText(const COXObject& row, const wchar_t* upperKey) {
    return row.PLookup(upperKey);
}

const wchar_t* TextOrEmpty(const CString* text) {
    return text ? text->GetString() : L"";
}

// The number's decimal digits written into room (16 characters).
std::string_view DecimalText(int number, char* room) {
    // An int takes at most 11 characters with its sign, so it fits. No closing zero is written,
    // and the view lasts only as long as room.
    const std::to_chars_result written = std::to_chars(room, room + 16, number);
    return std::string_view(room, static_cast<std::size_t>(written.ptr - room));
}

// Drops the empty texts of list from first on, keeping the order of the others.
void DropEmpty(CStringArray& list, INT_PTR first) {
    CString* const begin = list.GetData();
    // Entries before first are the caller's and are not looked at. The filled texts move forward
    // and the new size cuts the rest: a, empty, b becomes a, b.
    CString* const kept = std::remove_if(begin + first, begin + list.GetSize(),
                                         [](const CString& text) { return text.IsEmpty(); });
    list.SetSize(kept - begin);
}

}  // namespace

CString SpiderParam(const wchar_t* name) {
    ScopedLock<CCriticalSection> lock(g_paramLock);
    return g_params.GetValue(name);
}

void SetSpiderParam(const wchar_t* name, const CString& value) {
    ScopedLock<CCriticalSection> lock(g_paramLock);
    g_params.SetAt(name, value);
}

// The lock is not held while the language package is asked, so two threads may both fetch a text
// and the later store replaces the earlier. Texts are kept by id alone: once a non-empty one is
// there, a different defaultText is ignored.
CString SpiderServerText(const wchar_t* id, const wchar_t* defaultText) {
    {
        ScopedLock<CCriticalSection> lock(g_textLock);
        CString cached;
        if (g_texts.Lookup(id, cached) && !cached.IsEmpty())
            return cached;
    }
    CString text = GetLanguageText(id, defaultText, L"SPIDERSERVER");
    ScopedLock<CCriticalSection> lock(g_textLock);
    g_texts.SetAt(id, text);
    return text;
}

namespace OvSpiderSvr {

// A bad setting is logged and then counts as not set, so a caller has only a valid name or an
// empty text to deal with.
CString ColumnParam(const wchar_t* name) {
    CString column = SpiderParam(name);
    if (!column.IsEmpty() && !COXStringHelper::IsSQLName(column)) {
        g_AppLogger.LogError(L"Spider server: setting %s is not a column name: %s", CString(name), column);
        return CString();
    }
    return column;
}

// One bad piece refuses the whole list, and ids is written only on success. The numbers are
// printed anew from their values, so "007, 12" becomes "7,12"; order and duplicates stay.
bool ParseIdList(const CString& text, CString& ids) {
    CStringArray pieces;
    COXStringHelper::SplitNull(text, L",", pieces);
    CString joined;
    for (INT_PTR i = 0; i < pieces.GetSize(); ++i) {
        CString piece = pieces[i];
        piece.Trim();
        // At most nine digits keep the value, 999999999 at the highest, inside an int for the
        // conversion below.
        if (piece.IsEmpty() || piece.GetLength() > 9)
            return false;
        for (int k = 0; k < piece.GetLength(); ++k)
            if (piece[k] < L'0' || piece[k] > L'9')
                return false;
        if (!joined.IsEmpty())
            joined += L",";
        joined += COXStringHelper::toString(static_cast<int>(std::wcstol(piece.GetString(), nullptr, 10)));
    }
    if (joined.IsEmpty())
        return false;
    ids = joined;
    return true;
}

CString SiteFilePath(const CString& code, const wchar_t* extension) {
    return GetSiteFilePath(code, extension);
}

}  // namespace OvSpiderSvr

COvSpiderServer::COvSpiderServer() = default;

COvSpiderServer::~COvSpiderServer() {
    CloseAllLogs();
}

void COvSpiderServer::CloseAllLogs() {
    ScopedLock<CMutex> lock(m_logLock);
    for (auto& [code, log] : m_logs)
        ReleaseLog(log);
    m_logs.clear();
    m_logPages.clear();
}

// A set count is the mark that all five statements are there; a save tests nothing else. Index 0
// holds the statements for a handled page, index 1 those for a failed one. The insert's parameters
// are hash, address, title, level and time, in the order a save binds them.
bool COvSpiderServer::KeepStatements(OpenLog& log) {
    if (log.count)
        return true;
    IDataAccessor* const accessor = log.accessor;
    log.count =
        accessor->PrepareStatement(L"SELECT COUNT(1) AS RECORDCOUNT  FROM SPIDERURLLOG WHERE URLHASH=?");
    log.insert[0] = accessor->PrepareStatement(
        L"INSERT INTO SPIDERURLLOG(URLHASH,URLADDR,URLTITLE,URLLEVEL,SPIDERTIME,SPIDERFLAG,FAILEDCOUNT) "
        L"VALUES(?,?,?,?,?,2,0)");
    log.insert[1] = accessor->PrepareStatement(
        L"INSERT INTO SPIDERURLLOG(URLHASH,URLADDR,URLTITLE,URLLEVEL,SPIDERTIME,SPIDERFLAG,FAILEDCOUNT) "
        L"VALUES(?,?,?,?,?,1,1)");
    log.update[0] = accessor->PrepareStatement(L"UPDATE SPIDERURLLOG SET SPIDERFLAG=2 WHERE URLHASH=?");
    log.update[1] = accessor->PrepareStatement(
        L"UPDATE SPIDERURLLOG SET SPIDERFLAG=1,FAILEDCOUNT=FAILEDCOUNT+1 WHERE URLHASH=?");
    if (log.count && log.insert[0] && log.insert[1] && log.update[0] && log.update[1])
        return true;
    // All or none: a save runs them once the count is there.
    ReleaseStatements(log);
    return false;
}

// Setting each pointer to null lets this run again on the same log and makes a save refuse it
// until KeepStatements has succeeded.
void COvSpiderServer::ReleaseStatements(OpenLog& log) {
    IDbStatement** const statements[] = {&log.count, &log.insert[0], &log.insert[1], &log.update[0],
                                         &log.update[1]};
    for (IDbStatement** statement : statements) {
        if (*statement)
            (*statement)->Release();
        *statement = nullptr;
    }
}

void COvSpiderServer::ReleaseLog(OpenLog& log) {
    // The statements before the accessor whose connection they run on.
    ReleaseStatements(log);
    if (log.accessor) {
        log.accessor->Close();
        log.accessor->Release();
        log.accessor = nullptr;
    }
}

// Only sets the connection data; OpenSpiderSiteLog connects. The caller owns the accessor and ends
// it through ReleaseLog. An object of another type is deleted here, as it is not handed on.
IDataAccessor* COvSpiderServer::NewAccessor(const CString& path) {
    IOXWinApp* app = GetAppInterface();
    if (!app)
        return nullptr;
    CObject* object = app->CreateRuntimeObj(1038);
    auto* accessor = dynamic_cast<IDataAccessor*>(object);
    if (!accessor) {
        delete object;
        return nullptr;
    }
    DBCONNINFO info;
    info.DatabaseType = 4;
    info.DBFilePath = path;
    info.UseConnectionStr = 0;
    accessor->SetConnInfo(info);
    return accessor;
}

void COvSpiderServer::DropLog(const CString& code) {
    m_logPages.erase(code.GetString());
    auto found = m_logs.find(code.GetString());
    if (found == m_logs.end())
        return;
    OpenLog log = found->second;
    m_logs.erase(found);
    ReleaseLog(log);
}

// The opened log stays in m_logs for the saves, which need it, until CloseSpiderSiteLog or
// CloseAllLogs. When the file did not exist before, the call gives 1 and leaves hashes and
// pageCount untouched, so the caller has to preset the count.
int COvSpiderServer::OpenSpiderSiteLog(const wchar_t* siteCode, CStringArray& hashes, CString* err,
                                       int pageNo, int* pageSize, int* pageCount) {
    CString code = siteCode;
    // One lock covers the logs of all sites, the page readings and the save buffers, so a long
    // read here holds up the saves of other sites.
    ScopedLock<CMutex> lock(m_logLock);
    try {
        if (code.IsEmpty())
            return 0;
        CString path = OvSpiderSvr::SiteFilePath(code, L".log");
        if (path.IsEmpty()) {
            if (err)
                *err = FormatText(L"invalid site code: %s", code).c_str();
            return 0;
        }
        // A remote client asks page after page: the log is read at its first page (or a page asked
        // without one) and the later pages are cut from that reading, where counting the log and
        // skipping the earlier pages at every page cost the square of its rows.
        const bool paged = pageSize && *pageSize > 0;
        // Gives the asked page of known into hashes; true when it was the last.
        auto cutPage = [&](const CStringArray& known) {
            const size_t count = static_cast<size_t>(known.GetSize());
            const size_t size = static_cast<size_t>(*pageSize);
            // Rounds up: 2500 hashes at 1000 a page make 3 pages, and page 3 gives entries 2000 to
            // 2499. A number past the end gives the last page. An empty log has 0 pages, and its
            // page 1 is empty and counts as the last.
            const size_t pages = (count + size - 1) / size;
            const size_t page =
                pageNo <= 1 ? 1 : std::min(static_cast<size_t>(pageNo), std::max<size_t>(pages, 1));
            if (pageCount)
                *pageCount = static_cast<int>(pages);
            for (size_t i = (page - 1) * size; i < std::min(count, page * size); ++i)
                hashes.Add(known[static_cast<INT_PTR>(i)]);
            return page >= pages;
        };
        auto cached = m_logPages.find(code.GetString());
        // Page 1 reads anew, so a fresh round sees the current rows. When the kept reading is
        // gone, a later page falls through, reads the log again and is cut from that.
        if (paged && pageNo > 1 && cached != m_logPages.end()) {
            if (cutPage(cached->second))
                m_logPages.erase(cached);
            return 1;
        }
        COXAppUtility::CreateDerectory(GetAppFolder() + L"/applog");
        OpenLog& log = m_logs[code.GetString()];
        if (!log.accessor)
            log.accessor = NewAccessor(path);
        IDataAccessor* const accessor = log.accessor;
        if (!accessor)
            return 0;
        // Asked before connecting, because SQLite creates a missing file and the answer would then
        // be lost.
        bool exists = COXAppUtility::IsExistFile(path) != 0;
        if (!accessor->Connect(err))
            return 0;
        // These tune the SQLite connection: readers go on beside a writer, commits wait less for
        // the disk, and a locked file is retried for up to 5 seconds. Their results are ignored,
        // as the log works without them.
        accessor->ExecuteSQL(L"PRAGMA journal_mode=WAL", nullptr, nullptr);
        accessor->ExecuteSQL(L"PRAGMA synchronous=NORMAL", nullptr, nullptr);
        accessor->ExecuteSQL(L"PRAGMA busy_timeout=5000", nullptr, nullptr);
        // Despite its name this receives the error text of the statement.
        CString created;
        if (!accessor->ExecuteSQL(kCreateLog, &created, nullptr)) {
            if (err)
                *err = created;
            g_AppLogger.LogError(L"Create spider site :%s url log file error:%s", code, created);
            return 0;
        }
        if (!KeepStatements(log))
            return 0;
        if (!exists)
            return 1;
        if (!accessor->IsTableHasField(L"SPIDERURLLOG", L"FAILEDCOUNT", nullptr)) {
            accessor->AddColumn(L"SPIDERURLLOG", L"FAILEDCOUNT", 2, 0, nullptr);
            accessor->ExecuteSQL(L"UPDATE SPIDERURLLOG SET FAILEDCOUNT=0", nullptr, nullptr);
        }
        // An address that failed once is not listed; from the second failure on it counts as
        // known, like a handled one. The first failure inserts FAILEDCOUNT 1, the next raises it
        // to 2.
        const wchar_t* query =
            L"SELECT URLHASH FROM SPIDERURLLOG WHERE (SPIDERFLAG=2 OR (SPIDERFLAG=1 AND FAILEDCOUNT>=2))";
        // The hashes are read straight into the list they end in: the caller's, or the one a
        // remote client's pages are cut from.
        CStringArray* known = &hashes;
        if (paged) {
            known = &m_logPages[code.GetString()];
            known->RemoveAll();
        }
        const INT_PTR first = known->GetSize();
        CString error;
        if (!accessor->ReadColumn(query, known, &error)) {
            // A failed reading must not stay, or later pages would be cut from an incomplete list.
            if (paged)
                m_logPages.erase(code.GetString());
            if (err)
                *err = error;
            g_AppLogger.LogError(L"Read spider site:%s url log Error:%s", code, error);
            return 0;
        }
        DropEmpty(*known, first);
        if (paged && cutPage(*known))
            m_logPages.erase(code.GetString());
        return 1;
    } catch (...) {
        if (err)
            *err = FormatText(L"Open spider site:%s url log unknown error.", code).c_str();
        return 0;
    }
}

int COvSpiderServer::CloseSpiderSiteLog(const wchar_t* siteCode, CString* err) {
    CString code = siteCode;
    ScopedLock<CMutex> lock(m_logLock);
    try {
        if (code.IsEmpty())
            return 0;
        DropLog(code);
        return 1;
    } catch (...) {
        if (err)
            *err = FormatText(L"Close spider site:%s url log unknown error.", code).c_str();
        return 0;
    }
}

// The outcome only views the row's texts, so the row must not change until the call returns. A
// missing hash stays empty, and the save then gives 0.
int COvSpiderServer::SaveSpiderSiteURLLog(const wchar_t* siteCode, COXObject* row, CString* err) {
    if (!row)
        return 0;
    // The row's texts are read in place (its keys are upper-case already).
    SPIDERURLOUTCOME outcome;
    if (const CString* hash = RowText(*row, L"URLHASH"))
        outcome.hash = hash->view();
    if (const CString* url = RowText(*row, L"URLADDR"))
        outcome.url = url->view();
    if (const CString* title = RowText(*row, L"URLTITLE"))
        outcome.title = title->view();
    outcome.level = COXStringHelper::ParseINT(TextOrEmpty(RowText(*row, L"URLLEVEL")));
    outcome.flag = COXStringHelper::ParseINT(TextOrEmpty(RowText(*row, L"SPIDERFLAG")));
    return SaveSpiderSiteURLOutcome(siteCode, outcome, err);
}

// Formats the time once per second of the clock and reuses it for the other saves in that second.
// The view points into m_saveTime and holds until a call in another second; the save calls this
// under m_logLock, which guards both members.
std::string_view COvSpiderServer::SaveTime() {
    const std::chrono::system_clock::time_point now = Clock::CurrentTime();
    const std::time_t second =
        std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(now));
    if (second != m_saveSecond || m_saveTime.empty()) {
        m_saveTime = COleDateTime(second).Format(L"%Y-%m-%d %H:%M:%S").ToUtf8().GetString();
        m_saveSecond = second;
    }
    return m_saveTime;
}

// Needs the site's log opened before; without it the result is 0 and err stays as it was. A known
// hash only gets its flag and failure count changed, while address, title, level and time stay
// those of the first save.
int COvSpiderServer::SaveSpiderSiteURLOutcome(const wchar_t* siteCode, const SPIDERURLOUTCOME& outcome,
                                              CString* err) {
    const std::wstring_view code = siteCode ? siteCode : L"";
    ScopedLock<CMutex> lock(m_logLock);
    try {
        if (code.empty() || outcome.hash.empty())
            return 0;
        auto found = m_logs.find(code);
        if (found == m_logs.end() || !found->second.count)
            return 0;
        const OpenLog& log = found->second;
        // The index into the statement pairs; any flag but 2 is stored as a failure.
        const int kind = outcome.flag == 2 ? 0 : 1;
        // The texts in UTF-8, each converted once (the count and the write both bind the hash).
        std::string& bytes = m_saveBytes;
        // UTF-8 needs at most four bytes per character, so texts of 32, 100 and 20 characters ask
        // for 608. The buffer has to be large enough before the first conversion: growing it later
        // could move the bytes that the views point at.
        const std::size_t room = (outcome.hash.size() + outcome.url.size() + outcome.title.size()) * 4;
        if (bytes.size() < room)
            bytes.resize(room);
        char* next = bytes.data();
        auto utf8 = [&next](std::wstring_view text) {
            char* const start = next;
            next = WriteWideAsUtf8(start, text);
            return std::string_view(start, static_cast<std::size_t>(next - start));
        };
        const std::string_view key[] = {utf8(outcome.hash)};
        // A count that fails to read leaves the hash taken as new.
        long long rows = 0;
        // If such a hash is in the table after all, its primary key makes the insert fail instead
        // of adding a second row.
        log.count->ReadIntegerUtf8(key, &rows, nullptr);
        if (rows > 0)
            return log.update[kind]->ExecuteUtf8(key, err, nullptr);
        char level[16];
        const std::string_view url = utf8(outcome.url);
        // The order is that of the insert's question marks; flag and failure count are fixed in
        // the statement. The digits in level are only viewed, so the array has to last until the
        // call is done.
        const std::string_view values[] = {key[0], url, utf8(outcome.title),
                                           DecimalText(outcome.level, level), SaveTime()};
        return log.insert[kind]->ExecuteUtf8(values, err, nullptr);
    } catch (...) {
        if (err)
            *err = FormatText(L"Save spider site:%s url log unknown error.", CString(code)).c_str();
        return 0;
    }
}
