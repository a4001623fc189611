// ISpiderClient: the crawler as other modules reach it ("GUID_OVSPIDERCLIENT"). The hooks are plain
// function pointers that a host installs; each is called on the crawler's working threads with the
// application as its last argument, and null means the default behaviour. Every operation but
// GetSpiderRunStatus has a neutral body (nothing, 0), so that test doubles override only what
// they use.
#pragma once

#include <set>

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

class COXObject;
class COXRecordSet;
class COXURLArray;
class CURLItem;
class IOXSpiderSite;
class IOXWinApp;
class ISpiderAttachmentArray;

// At the end of every run.
typedef void (*PFNSPIDERDONE)(IOXWinApp*);
// Before a request that asks for a proxy; non-zero when the hook filled the item's proxy.
typedef int (*PFNSPIDERPROXY)(IOXSpiderSite*, CURLItem&, IOXWinApp*);
// Before a fetched page is parsed.
typedef int (*PFNSPIDERPAGEPARSE)(const wchar_t* url, const wchar_t* title, const CString& page,
                                  const CString& headers, IOXWinApp*);
// Before a record is stored; zero refuses it, with reason.
typedef int (*PFNSPIDERRECORDCHECK)(IOXSpiderSite*, COXObject* record, ISpiderAttachmentArray*, CString text,
                                    CString& reason, IOXWinApp*);
// When a site starts; zero skips the site.
typedef int (*PFNSPIDERSITESTART)(IOXSpiderSite*, IOXWinApp*);
// When a site ends, is skipped or does not exist (site null then).
typedef void (*PFNSPIDERSITEEVENT)(IOXSpiderSite*, int siteId, int result, int records,
                                   const wchar_t* message, IOXWinApp*);
// On a parsed forum page.
typedef int (*PFNSPIDERFORUMPAGE)(IOXSpiderSite*, COXRecordSet&, const CString& page, CString& reason,
                                  IOXWinApp*);
// Before the links of a page are extracted; non-zero when the hook filled the array.
typedef int (*PFNSPIDERURLLINK)(IOXSpiderSite*, COXURLArray&, int& flag, CURLItem& page,
                                const CString& headers, const CString& pageText, IOXWinApp*);
// When a site is taken from the queue; zero when it is not due.
typedef int (*PFNSPIDERCHECKUPDATE)(IOXSpiderSite*, IOXWinApp*);
// After every page request (ok 1 fetched, 0 failed).
typedef void (*PFNSPIDERPAGEDOWNLOAD)(IOXSpiderSite*, CURLItem&, const CString& page, int ok, IOXWinApp*);

class ISpiderClient {
public:
    virtual ~ISpiderClient();

    // Queues the sites and starts a run.
    virtual int StartSpiderWebSites(const CUIntArray& siteIds) {
        (void)siteIds;
        return 0;
    }
    // ids separated by ",".
    virtual int StartSpiderWebSitesByText(const wchar_t* ids) {
        (void)ids;
        return 0;
    }
    virtual int StopWebSiteSpider(BOOL stopAll) {
        (void)stopAll;
        return 0;
    }
    // 0 idle, 1 stopping or pausing at the user's request, 3 running.
    virtual int GetSpiderRunStatus() = 0;
    // A further page a page of the running site needs (its next page, a field's second request),
    // fetched on the calling thread as the run's pages are: with the site's header lines, through
    // the session gate, the site logged on again when the session has ended. 1 fetched (item's
    // address the final one), 0 failed, -1 when the crawler runs no such site (the caller fetches
    // it itself). headers, when not null, receives the response headers.
    virtual int FetchRunSitePage(IOXSpiderSite* site, CURLItem& item, CString& page, CString* headers) {
        (void)site, (void)item, (void)page, (void)headers;
        return -1;
    }
    // At start, before any run: the sites a killed process of this application folder left
    // marked as queued or gathering are marked as cut short (status 5), and sites never given a
    // status as never gathered (0). Does nothing while this crawler holds sites. 1 when done.
    virtual int RepairLeftSiteStates() { return 0; }
    // 1 when a run now would gather the site rather than pass over it: it is marked as started or
    // cut short, its update cycle has come round, or it cannot be read (the run reports that).
    virtual int IsSpiderSiteDue(int siteId) {
        (void)siteId;
        return 1;
    }
    // The downloader takes up the attachment rows of every site still to fetch (left by a killed
    // or stopped run), in the application's attachment folders or their site's own, once in the
    // process: the first site start does it too, and after either a call takes nothing. Rows of
    // the sites the crawler holds, of disabled sites and of sites that cannot be read stay
    // pending. The number of rows taken, -1 when they could not be read (the next call tries
    // again).
    virtual int TakeUpPendingAttachments() { return 0; }
    // 1 while this crawler gathers the site (held and no longer waiting in its queue): a start
    // of it then passes it over.
    virtual int IsSpiderSiteGathering(int siteId) {
        (void)siteId;
        return 0;
    }
    // The sites were deleted: those waiting in the queue leave it, unread, and when one of them
    // is the site being gathered the run stops (as StopWebSiteSpider(FALSE)), both decided at
    // once, so a site taken up meanwhile is not the one stopped. 1 when the run was stopped.
    virtual int DropDeletedSites(const std::set<int>& siteIds) {
        (void)siteIds;
        return 0;
    }
    virtual void EnableAutoRegFaileUseHtml(int enable, int useHtml) { (void)enable, (void)useHtml; }
    virtual void SetMaxReadFileSize(int bytes) { (void)bytes; }
    virtual void SetAppInterface(IOXWinApp* app) { (void)app; }

    virtual void SetSpiderDoneCallback(PFNSPIDERDONE hook) { (void)hook; }
    virtual void SetProxyCallback(PFNSPIDERPROXY hook) { (void)hook; }
    virtual void SetPageParseCallback(PFNSPIDERPAGEPARSE hook) { (void)hook; }
    virtual void SetRecordCheckCallback(PFNSPIDERRECORDCHECK hook) { (void)hook; }
    virtual void SetSiteStartCallback(PFNSPIDERSITESTART hook) { (void)hook; }
    virtual void SetSiteEventCallback(PFNSPIDERSITEEVENT hook) { (void)hook; }
    virtual void SetForumPageCallback(PFNSPIDERFORUMPAGE hook) { (void)hook; }
    virtual void SetURLLinkCallback(PFNSPIDERURLLINK hook) { (void)hook; }
    virtual void SetSiteCheckUpdateCallback(PFNSPIDERCHECKUPDATE hook) { (void)hook; }
    virtual void SetPageDownloadCallback(PFNSPIDERPAGEDOWNLOAD hook) { (void)hook; }

    // Gathers the records of one page synchronously.
    virtual int SpiderWebPageRecord(const wchar_t* url, const wchar_t* title, IOXSpiderSite* site,
                                    CString* error) {
        (void)url, (void)title, (void)site, (void)error;
        return 0;
    }
    // Queues an address in the current site's URL log; 1 when queued.
    virtual int AddSpiderURLItem(const wchar_t* url, const wchar_t* title, int level, int pageRole,
                                 BOOL atHead) {
        (void)url, (void)title, (void)level, (void)pageRole, (void)atHead;
        return 0;
    }
    // Matches a forum template against the page; 1 with the template's site id on a match.
    virtual int RetrieveBBSForumItems(const wchar_t* url, int* siteId, COXRecordSet& forums, CString* extra) {
        (void)url, (void)siteId, (void)forums, (void)extra;
        return 0;
    }
};
