// ISpiderObject: the persistence facade of the gathering data (sites, sheets and their fields,
// records, attachments, URL logs), registered as "GUID_OVSPIDEROBJECT". Results are 1/0 unless
// said otherwise; err, when not null, receives the error text. ids is a text of site ids
// separated by ",". Every operation has a neutral body (0, null), so that test doubles override
// only what they use.
#pragma once

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OvSpiderSvr/ISpiderServer.h"

class COXObject;
class COXRecordSet;
class IOXSpiderSite;
class ISpiderAttachment;
struct SNASHHTMLITEM;

class ISpiderObject {
public:
    virtual ~ISpiderObject();

    // Inserts a site from its values; siteId receives the new id.
    virtual int AddNewSpiderWebSite(int* siteId, COXObject* values, int execPos, CString* err) {
        (void)siteId, (void)values, (void)execPos, (void)err;
        return 0;
    }
    // Creates a sheet's table and registers the sheet and its initial fields.
    virtual int AddNewSpiderSheet(COXObject* values, int* sheetId, CString* err) {
        (void)values, (void)sheetId, (void)err;
        return 0;
    }
    // Adds a column to a sheet's table and registers the field.
    virtual int AddNewSheetField(COXObject* values, int sheetResId, int* fieldId, CString* err) {
        (void)values, (void)sheetResId, (void)fieldId, (void)err;
        return 0;
    }
    // Drops a sheet's table and its register row.
    virtual int DeleteSpiderSheet(int sheetResId, CString* err) {
        (void)sheetResId, (void)err;
        return 0;
    }
    virtual int DeleteSpiderWebSite(const wchar_t* ids, int resPos, CString* err) {
        (void)ids, (void)resPos, (void)err;
        return 0;
    }
    // A new site-rule object read from the stored rule, owned by the caller; null on failure.
    virtual IOXSpiderSite* ReadSpiderSiteInfo(int siteId, int resPos, CString* err) {
        (void)siteId, (void)resPos, (void)err;
        return nullptr;
    }
    virtual int SaveSpiderSiteInfo(IOXSpiderSite* site, int execPos, CString* err) {
        (void)site, (void)execPos, (void)err;
        return 0;
    }
    virtual int UpdateSpiderAttachment(int attId, COXObject* values, CString* err) {
        (void)attId, (void)values, (void)err;
        return 0;
    }
    virtual int SetSiteSpiderOnceDone(int siteId, COXObject* values, CString* err) {
        (void)siteId, (void)values, (void)err;
        return 0;
    }
    // Stores a gathered record (and its snapshot when snap is not null); newId receives its id.
    virtual int AddNewSpiderRecord(int resId, int* newId, COXObject* record, int resPos, SNASHHTMLITEM* snap,
                                   CString* err) {
        (void)resId, (void)newId, (void)record, (void)resPos, (void)snap, (void)err;
        return 0;
    }
    virtual int AddSpiderAttachment(ISpiderAttachment* att, CString* err) {
        (void)att, (void)err;
        return 0;
    }
    // A write unit around a record and its attachment rows on the calling thread, so that they
    // are stored together or not at all; grouped, it shares its commit with other threads'
    // grouped units. 1 opened, 0 none on this route (remote, or no records database in the
    // process; nothing to end), -1 not opened (err says why).
    virtual int BeginRecordUnit(int grouped, CString* err) {
        (void)grouped, (void)err;
        return 0;
    }
    // Ends an opened unit; 1 when what it stored is committed (a grouped unit waits for its
    // group's commit), -1 when a grouped unit's group failed to commit though its own work was
    // sound (nothing of it is stored).
    virtual int EndRecordUnit(int commit, CString* err) {
        (void)commit, (void)err;
        return 0;
    }
    virtual int PutSpiderAttachment(int attId, const wchar_t* localPath, int saveToDb, int compact,
                                    CString* err) {
        (void)attId, (void)localPath, (void)saveToDb, (void)compact, (void)err;
        return 0;
    }
    virtual int SetSpiderAttachmentFailed(int attId, CString* err) {
        (void)attId, (void)err;
        return 0;
    }
    virtual int ClearSpiderSiteLog(const wchar_t* ids, CString* err) {
        (void)ids, (void)err;
        return 0;
    }
    // Appends the site's known URL hashes to hashes; 1 on success. The paging values are
    // those of the remote route (pageNo 0 and null pointers: every hash at once).
    virtual int OpenSpiderSiteLog(const wchar_t* siteCode, CStringArray& hashes, CString* err, int pageNo,
                                  int* pageSize, int* pageCount) {
        (void)siteCode, (void)hashes, (void)err, (void)pageNo, (void)pageSize, (void)pageCount;
        return 0;
    }
    // Closes the site's stored URL log; 1 unless it failed.
    virtual int CloseSpiderSiteLog(const wchar_t* siteCode, CString* err) {
        (void)siteCode, (void)err;
        return 0;
    }
    // Stores one URL-log row (URLHASH, URLADDR, URLTITLE, URLLEVEL, SPIDERFLAG).
    virtual int SaveSpiderSiteURLLog(const wchar_t* siteCode, COXObject* row, CString* err) {
        (void)siteCode, (void)row, (void)err;
        return 0;
    }
    // Stores one outcome as the row that carries it; by default the row is made and handed to
    // SaveSpiderSiteURLLog (the common library holds the body).
    virtual int SaveSpiderSiteURLOutcome(const wchar_t* siteCode, const SPIDERURLOUTCOME& outcome,
                                         CString* err);
    virtual int ResetSpiderWebSite(const wchar_t* ids, CString* err) {
        (void)ids, (void)err;
        return 0;
    }
    virtual int EnableSpiderWebSite(const wchar_t* ids, int enable, CString* err) {
        (void)ids, (void)enable, (void)err;
        return 0;
    }
    virtual int SetSiteSpiderStatus(int siteId, int status, CString* err) {
        (void)siteId, (void)status, (void)err;
        return 0;
    }
    // Appends to rows the attachment rows still to fetch (download flag not "1", not link-only,
    // fewer than maxFailures failed downloads when maxFailures > 0), as attachment properties:
    // those of the site's records in the sheet sheetId at sheetPos, or every such row when
    // sheetId is 0. 1 on success, also with no row.
    virtual int ReadSpiderPendingAttachments(int siteId, int sheetId, int sheetPos, int maxFailures,
                                             COXRecordSet* rows, CString* err) {
        (void)siteId, (void)sheetId, (void)sheetPos, (void)maxFailures, (void)rows, (void)err;
        return 0;
    }
};
