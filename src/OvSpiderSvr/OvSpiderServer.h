// COvSpiderServer: the gathering server, one module-wide object under "GUID_OVSPIDERSERVER". Sites
// through the sites template ("RES_SYSSPIDERSITE"), records and attachments through the SQL
// client, one SQLite URL log per site in "<application folder>/applog/site_<code>.log".
// Column names come from the module parameter store (SpiderParam), which the two actions of
// COvSpiderSvrExp fill. The URL-log operations serialise on one lock, the record operations on
// another; the site operations take none.
#pragma once

#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/Object.h"
#include "OrvoPlatform/core/Sync.h"
#include "OrvoPlatform/core/ThreadSafety.h"
#include "OvSpiderSvr/ISpiderServer.h"

class IDataAccessor;
class IDbStatement;
class IResObject;

// The module parameter store: the text under the name, empty when nothing was stored.
CString SpiderParam(const wchar_t* name);
void SetSpiderParam(const wchar_t* name, const CString& value);
// The server text of the id (section "SPIDERSERVER"), cached by id.
CString SpiderServerText(const wchar_t* id, const wchar_t* defaultText);

namespace OvSpiderSvr {
// A setting that names a column: its text when it is an SQL name; a bad one is logged (ERROR)
// and reads empty, which switches its step off.
CString ColumnParam(const wchar_t* name);
// Decimal ids joined by ","; false (ids untouched) when any piece is something else.
bool ParseIdList(const CString& text, CString& ids);
// The path of the site's file ("site_<code><extension>" in applog); empty when the code is not a
// plain name.
CString SiteFilePath(const CString& code, const wchar_t* extension);
// Rewrites the charset value of META declarations to gb2312.
CString RewriteCharset(const CString& html);
}  // namespace OvSpiderSvr

class COvSpiderServer : public ISpiderServer, public CObject {
public:
    COvSpiderServer();
    ~COvSpiderServer() override;

    void SetServerParam(uintptr_t value) override { m_serverParam = value; }
    void SetRecordCallback(SPIDERRECORDCALLBACK hook) override { m_recordHook = hook; }
    void SetRecordNotify(SPIDERRECORDNOTIFY notify) override { m_recordNotify = notify; }
    CString ReadSpiderSiteInfo(int siteId, int resPos, int userId, CString* err) override;
    int SaveSpiderSiteInfo(int* siteId, COXObject* values, int execPos, int userId, CString* err) override;
    int SetSiteSpiderOnceDone(int siteId, COXObject* values, int userId, CString* err) override;
    int AddNewSpiderRecord(int resId, int* newId, COXObject* record, int resPos, int userId,
                           SNASHHTMLITEM* snap, CString* err, int* errorCode) override;
    int AddSpiderAttachment(COXObject* values, int userId, CString* err) override;
    int PutSpiderAttachment(int attId, const wchar_t* path, int saveToDb, int compact, int userId,
                            CString* err) override;
    int SetSpiderAttachmentFailed(int attId, CString* err) override;
    int UpdateSpiderAttachment(int attId, COXObject* values, CString* err) override;
    int DeleteSpiderWebSite(const wchar_t* ids, int execPos, int userId, CString* err) override;
    int ClearSpiderSiteLog(const wchar_t* ids, int userId, CString* err) override;
    int OpenSpiderSiteLog(const wchar_t* siteCode, CStringArray& hashes, CString* err, int pageNo,
                          int* pageSize, int* pageCount) override;
    int CloseSpiderSiteLog(const wchar_t* siteCode, CString* err) override;
    int SaveSpiderSiteURLLog(const wchar_t* siteCode, COXObject* row, CString* err) override;
    int SaveSpiderSiteURLOutcome(const wchar_t* siteCode, const SPIDERURLOUTCOME& outcome,
                                 CString* err) override;
    int ResetSpiderWebSite(const wchar_t* ids, int userId, CString* err) override;
    int EnableSpiderWebSite(const wchar_t* ids, int enable, int userId, CString* err) override;
    int SetSiteSpiderStatus(int siteId, int status, int userId, CString* err) override;
    int ReadSpiderPendingAttachments(int siteId, int sheetId, int sheetPos, int maxFailures,
                                     COXRecordSet* rows, CString* err) override;
    int BeginRecordUnit(int grouped, CString* err) override;
    int EndRecordUnit(int commit, CString* err) override;

    // Closes and releases every open URL log.
    void CloseAllLogs();

private:
    CString ReadSite(int siteId, int resPos, int userId, CString* err, std::wstring& chain);
    // By site id: the sheet and its position the site files its records into ((0, 0) when the
    // site cannot be read).
    using SiteSheets = std::map<int, std::pair<int, int>>;
    std::pair<int, int> SiteSheet(int siteId);
    // The site column's value of the record an attachment row belongs to (its SheetID and
    // RecordID), when that site files into the record's sheet; 0 when unknown (a site that
    // cannot be read as well). sheets keeps the sites read.
    int RecordSiteId(const CString& siteColumn, COXObject& row, SiteSheets& sheets);
    int DeleteSites(const wchar_t* ids, int execPos, CString* err);
    int UpdateSites(const CString& ids, COXObject& values, const wchar_t* format, CString* err);
    // An open URL log: its accessor and the statements a save runs, prepared at the log's first
    // open and kept with the accessor (prepared again after it reconnects).
    struct OpenLog {
        IDataAccessor* accessor = nullptr;
        IDbStatement* count = nullptr;
        // Flag 2 (handled), then flag 1 (failed).
        IDbStatement* insert[2] = {};
        IDbStatement* update[2] = {};
    };
    // The log's statements kept; false, with none kept, when one cannot be kept.
    static bool KeepStatements(OpenLog& log);
    // The log's statements released and emptied.
    static void ReleaseStatements(OpenLog& log);
    // The log's statements, then its accessor, closed and released.
    static void ReleaseLog(OpenLog& log);
    // The open log of the code, closed and removed; nothing when it is not open.
    void DropLog(const CString& code) REQUIRES(m_logLock);
    static IDataAccessor* NewAccessor(const CString& path);
    // The stored form of the local time now ("%Y-%m-%d %H:%M:%S" in UTF-8), made again only when
    // the clock's second has changed since the last save; valid until the next call.
    std::string_view SaveTime() REQUIRES(m_logLock);

    CMutex m_logLock;
    CMutex m_recordLock;
    // By site code; found by the caller's text without a copy of it.
    std::map<std::wstring, OpenLog, std::less<>> m_logs GUARDED_BY(m_logLock);
    // By site code: the known hashes read for a remote client's first page, from which its later
    // pages are cut; dropped with the last page or the log.
    std::map<std::wstring, CStringArray, std::less<>> m_logPages GUARDED_BY(m_logLock);
    // A save's texts in UTF-8, in room kept from one save to the next.
    std::string m_saveBytes GUARDED_BY(m_logLock);
    // The time of the last save: its second and its stored form.
    std::time_t m_saveSecond GUARDED_BY(m_logLock) = 0;
    std::string m_saveTime GUARDED_BY(m_logLock);
    uintptr_t m_serverParam = 0;
    SPIDERRECORDCALLBACK m_recordHook = nullptr;
    SPIDERRECORDNOTIFY m_recordNotify = nullptr;
};
