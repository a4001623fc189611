// ISpiderServer: the gathering server's back end, registered under "GUID_OVSPIDERSERVER": sites,
// gathered records and attachments, and the per-site URL logs. Results are 1 or 0 unless said
// otherwise; err (may be null) receives a failure message. Id lists are decimal ids joined by ",".
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include <cstdint>
#include <string_view>

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"

class COXObject;
class COXRecordSet;

// The snapshot that goes with a gathered record.
struct SNASHHTMLITEM {
    int nSaveFlag = 0;     // non-zero: write the page to a file
    CString strSnashPath;  // in: the folder; out: the file written
    CString strSnashHtml;  // the page source
};

// A fetched page's outcome for its site's URL log as the gathering has it: the texts of the URL-log
// row (URLHASH, URLADDR, URLTITLE), viewed for the call only, and its level and flag as numbers
// (flag 2 handled, 1 failed).
struct SPIDERURLOUTCOME {
    std::wstring_view hash;
    std::wstring_view url;
    std::wstring_view title;
    int level = 0;
    int flag = 0;
};

// Consulted before a record is inserted; 0 cancels the insert.
typedef int (*SPIDERRECORDCALLBACK)(int resId, SNASHHTMLITEM* snap, COXObject* record, int resPos,
                                    uintptr_t serverParam);
// Called after a record was inserted.
typedef void (*SPIDERRECORDNOTIFY)(int resId, int newId, COXObject* record, int resPos,
                                   uintptr_t serverParam);

// The settings key of a read site's stamp: a digest of its stored columns but the gathering's.
inline constexpr const wchar_t* kSiteReadStampKey = L"SITEREADSTAMP";

// The failure code of a record refused because its sheet's table is gone (a sheet another user
// deleted): the gathering stops the site.
inline constexpr int kRecordSheetGone = 5;

class ISpiderServer {
public:
    virtual ~ISpiderServer();

    virtual void SetServerParam(uintptr_t value) = 0;
    virtual void SetRecordCallback(SPIDERRECORDCALLBACK hook) = 0;
    virtual void SetRecordNotify(SPIDERRECORDNOTIFY notify) = 0;
    // The site's rule document with its stored columns laid over its settings; empty on failure.
    virtual CString ReadSpiderSiteInfo(int siteId, int resPos, int userId, CString* err) = 0;
    // Inserts (*siteId <= 0, the new id comes back) or updates the site. An update keeps the
    // gathering's columns as stored; one whose values carry the stamp of their read is refused
    // (nothing written) when another user changed the site since. A save leaves the new stamp in
    // the values.
    virtual int SaveSpiderSiteInfo(int* siteId, COXObject* values, int execPos, int userId, CString* err) = 0;
    // Ends a site's run: counts it in SPIDERCOUNT and writes the values (LASTSPIDERTIME, ENABLEFLAG
    // ...) into its row; a stopped run ("PAM_SPIDERRUN_UNCOUNTED" 1) keeps the count and the time.
    virtual int SetSiteSpiderOnceDone(int siteId, COXObject* values, int userId, CString* err) = 0;
    virtual int AddNewSpiderRecord(int resId, int* newId, COXObject* record, int resPos, int userId,
                                   SNASHHTMLITEM* snap, CString* err, int* errorCode) = 0;
    virtual int AddSpiderAttachment(COXObject* values, int userId, CString* err) = 0;
    virtual int PutSpiderAttachment(int attId, const wchar_t* path, int saveToDb, int compact, int userId,
                                    CString* err) = 0;
    virtual int SetSpiderAttachmentFailed(int attId, CString* err) = 0;
    virtual int UpdateSpiderAttachment(int attId, COXObject* values, CString* err) = 0;
    virtual int DeleteSpiderWebSite(const wchar_t* ids, int execPos, int userId, CString* err) = 0;
    virtual int ClearSpiderSiteLog(const wchar_t* ids, int userId, CString* err) = 0;
    // Appends the known hashes (one page when *pageSize > 0; pages start at 1).
    virtual int OpenSpiderSiteLog(const wchar_t* siteCode, CStringArray& hashes, CString* err, int pageNo,
                                  int* pageSize, int* pageCount) = 0;
    virtual int CloseSpiderSiteLog(const wchar_t* siteCode, CString* err) = 0;
    virtual int SaveSpiderSiteURLLog(const wchar_t* siteCode, COXObject* row, CString* err) = 0;
    // The same outcome without a row: what SaveSpiderSiteURLLog stores for the row that carries it.
    virtual int SaveSpiderSiteURLOutcome(const wchar_t* siteCode, const SPIDERURLOUTCOME& outcome,
                                         CString* err) = 0;
    virtual int ResetSpiderWebSite(const wchar_t* ids, int userId, CString* err) = 0;
    virtual int EnableSpiderWebSite(const wchar_t* ids, int enable, int userId, CString* err) = 0;
    virtual int SetSiteSpiderStatus(int siteId, int status, int userId, CString* err) = 0;
    // Appends to rows the attachment rows still to fetch, in key order: download flag not "1",
    // save method not 2 and, with maxFailures > 0, fewer failed downloads than that. sheetId > 0
    // keeps the rows of that sheet's records (of the site's records when the record settings
    // name a site column); 0 keeps every such row. Each row holds the attachment's properties
    // (AttID from the key). 1 on success, also with no row (as when the settings name no
    // download-flag or address column); 0 when the attachment template is missing or the read
    // fails.
    virtual int ReadSpiderPendingAttachments(int siteId, int sheetId, int sheetPos, int maxFailures,
                                             COXRecordSet* rows, CString* err) = 0;
    // A write unit of the records database on the calling thread (units nest): what the thread
    // stores until its end (a record and its attachment rows) is kept together or not at all.
    // grouped: the unit shares its commit with the grouped units of other threads
    // (IRecordWriteUnit). 1 when opened; 0 when this process has no records database of its own
    // (nothing to end); -1 when it could not be opened (err says why).
    virtual int BeginRecordUnit(int grouped, CString* err) = 0;
    // Ends an opened unit: commit 0, or a failed write inside it, undoes what it stored. 1 when
    // committed (a grouped unit: once its group is); -1 when a grouped unit's own work was sound
    // but its group's commit failed (nothing stored: store it again in a unit of its own). The
    // record notices and snapshot files of the unit's records follow its commit.
    virtual int EndRecordUnit(int commit, CString* err) = 0;
};
