// COvWebSiteSpider: the crawler. One static object of the spider module, registered as its
// ISpiderClient under "GUID_OVSPIDERCLIENT". It gathers the queued sites one after another: a run
// takes the next due site, requests its start page, the site-page parse starts up to five crawl
// threads (chains of page requests through the URL log) and the site ends when no work is left.
// It fetches through its own CHttpClient base, whose request threads deliver every page.
//
// Pending work: one count covers every crawl-step job (from before it is started until it has
// ended) and every page request (from before GetHtmlFromUrlEx until its completion or failure
// handler has returned). Start jobs with StartSpiderJob, requests with RequestSpiderPage, and
// open a SpiderWorkScope first thing in each page handler; a handler takes its next crawl step
// (which counts its own request) before its scope ends. When the count falls to zero, the site
// transition (StartWebSiteSpider: end the site, start the next) runs on the run-control thread,
// one transition at a time; the run start (job type 1) runs there too.
//
// Thread safety: every public operation may be called from any thread. The locks: m_csRun (run
// state, queue, map, record counters, the site's log-on counter), m_csThreadCount (crawl-thread
// counts and the start of crawl threads), m_csStatusText (one status text), m_mtxSpiderStep (a
// crawl step while it takes its address), m_csRecognition (the learning count), m_mtxPaging (the
// list pages' places in their paging chains), m_mtxArticles (the articles stored in the run),
// m_mtxEmptyFields (the fields that found nothing), m_mtxBeat (the sites whose run rows are told).
// No lock is held across a database read, a message, a hook, a script, a request or a sleep, but
// m_mtxBeat across the writes of the run rows it guards (a site's start and end wait for a beat). The run
// status is an atomic read without a lock. No notification runs on a half-destroyed crawler: the destructor
// stops and waits for every thread first (ShutdownHttpClient, WaitForSpiderThreads).
#pragma once

#include <atomic>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/markup/OXLinkList.h"
#include "OrvoCmnDll/markup/OXURL.h"
#include "OrvoNetLib/HttpClient.h"
#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/Object.h"
#include "OrvoPlatform/core/RuntimeClass.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/Sync.h"
#include "OrvoPlatform/core/ThreadSafety.h"
#include "OvSpiderMod/engine/crawl/ISpiderClient.h"
#include "OvSpiderMod/engine/crawl/SessionGate.h"
#include "OvSpiderMod/engine/recognise/OXParserMemory.h"
#include "OvSpiderMod/siterule/OXSpiderURLLog.h"
#include "OvSpiderMod/siterule/OXSpiderXLog.h"

class COXRecordSet;
class IAttachmentSite;
class IOXSpiderSite;
class ISpiderAttachment;
class ISpiderProxy;
class ISpiderSiteField;
class IOXWinApp;

namespace SpiderObjects {
class COXExtractContext;
}  // namespace SpiderObjects

class COvWebSiteSpider : public CHttpClient, public ISpiderClient, public CObject {
    DECLARE_DYNCREATE(COvWebSiteSpider)

public:
    // Run status values (m_nRunStatus, "SPIDER_RUNSTATUS").
    enum { kRunIdle = 0, kRunStopped = 1, kRunRunning = 3 };
    // Job types.
    enum { kJobStartRun = 1, kJobSpiderStep = 2 };
    // Site failure reasons: script file empty, start hook failed, log-on failed, the site-page
    // hook ("ParseWebSiteHtml") failed, the start page could not be fetched, the site's sheet is
    // gone (another user deleted it).
    enum {
        kFailNone = 0,
        kFailScriptEmpty = 1,
        kFailStartHook = 2,
        kFailLogon = 3,
        kFailSiteHook = 4,
        kFailStartPage = 5,
        kFailSheetGone = 6
    };
    // m_nFlag of a page queued again after the site logged on again, and of a page fetched alone
    // right after a log-on of its own (2 marks a feed's record item).
    static constexpr int kFlagLoggedOnAgain = 1;
    static constexpr int kFlagFetchedAlone = 3;
    // Pages fetched alone right after a log-on and still sent to the form, with no page answered
    // between them, after which the site stops: it refuses its pages whatever the session.
    static constexpr int kMaxRefusedAlone = 3;
    // Defaults of "SPIDERPAGEPAUSE" and "SPIDERSTOPWAIT" (ms).
    static constexpr int kDefaultPagePause = 300;
    static constexpr int kDefaultStopWait = 5000;

    COvWebSiteSpider();
    // Stops the run (StopWebSiteSpider(TRUE) without its bounded wait), waits for every thread of
    // the crawler and its client, then ResetSpiderState. Never on one of the crawler's threads.
    ~COvWebSiteSpider() override;
    COvWebSiteSpider(const COvWebSiteSpider&) = delete;
    COvWebSiteSpider& operator=(const COvWebSiteSpider&) = delete;

    // Opens before a page request's handler body and closes after it: the request stays pending
    // work until the handler has returned.
    class SpiderWorkScope {
    public:
        explicit SpiderWorkScope(COvWebSiteSpider& spider) : m_spider(spider) {}
        ~SpiderWorkScope() { m_spider.EndPendingWork(); }
        SpiderWorkScope(const SpiderWorkScope&) = delete;
        SpiderWorkScope& operator=(const SpiderWorkScope&) = delete;

    private:
        COvWebSiteSpider& m_spider;
    };

    // ---- ISpiderClient, in its order.
    int StartSpiderWebSites(const CUIntArray& siteIds) override;
    int StartSpiderWebSitesByText(const wchar_t* ids) override;
    int StopWebSiteSpider(BOOL stopAll) override;
    int GetSpiderRunStatus() override;
    int RepairLeftSiteStates() override;
    int IsSpiderSiteDue(int siteId) override;
    int TakeUpPendingAttachments() override;
    int IsSpiderSiteGathering(int siteId) override;
    int DropDeletedSites(const std::set<int>& siteIds) override;
    void EnableAutoRegFaileUseHtml(int enable, int useHtml) override;
    void SetMaxReadFileSize(int bytes) override;
    void SetAppInterface(IOXWinApp* app) override;
    void SetSpiderDoneCallback(PFNSPIDERDONE hook) override;
    void SetProxyCallback(PFNSPIDERPROXY hook) override;
    void SetPageParseCallback(PFNSPIDERPAGEPARSE hook) override;
    void SetRecordCheckCallback(PFNSPIDERRECORDCHECK hook) override;
    void SetSiteStartCallback(PFNSPIDERSITESTART hook) override;
    void SetSiteEventCallback(PFNSPIDERSITEEVENT hook) override;
    void SetForumPageCallback(PFNSPIDERFORUMPAGE hook) override;
    void SetURLLinkCallback(PFNSPIDERURLLINK hook) override;
    void SetSiteCheckUpdateCallback(PFNSPIDERCHECKUPDATE hook) override;
    void SetPageDownloadCallback(PFNSPIDERPAGEDOWNLOAD hook) override;
    // Gathers one page outside a run, on the caller's thread, with a client and an extraction
    // memory of its own; never changes the run's counters or queue.
    int SpiderWebPageRecord(const wchar_t* url, const wchar_t* title, IOXSpiderSite* site,
                            CString* error) override;
    int AddSpiderURLItem(const wchar_t* url, const wchar_t* title, int level, int pageRole,
                         BOOL atHead) override;
    // Fetches the page on the caller's thread with a client of its own (the run's client and its
    // pending work are not touched) and matches the stored forum templates against it; 1 with
    // the template's site id and the boards in forums. 0 for an empty address (nothing fetched),
    // a failed fetch or no match (extra, when not null, gets the helper's text).
    int RetrieveBBSForumItems(const wchar_t* url, int* siteId, COXRecordSet& forums, CString* extra) override;

    // ---- CHttpClient notifications.
    CString GetStatusMessage(unsigned int id) override;
    void DumpHttpClientError(CString function, CString url, CString error) override;
    // The site transition follows the pending-work count, not the client's count: nothing here.
    void OnHttpClientIdle() override;
    int GetHttpProxyItem(CURLItem& item) override;
    bool TakeOtherProxy(CURLItem& item, const CString& error, int tried) override;
    // A page thread runs its attempts itself unless a proxy hook is set: the hook may wait on
    // anything, so its attempts keep a worker that the page thread can give up.
    bool AttemptNeedsWorker(const CURLItem& item) override;
    // A page's notification starts the thread's next page last: without a page pause it returns
    // right after, so the next page runs on the same job thread; a pause sleeps after the start,
    // so each page goes to a thread of its own at once.
    bool JobFollowsOnJobThread() override;
    void OnHttpClientOperateStatus(CURLItem& item, CString text) override;
    void OnDownloadHtmlFail(CURLItem& item, CString headers, CString error) override;
    void OnDownloadHtmlComplete(CURLItem& item, CString html, CString headers, CString extra) override;

    // ---- The crawler's steps, in their order.
    // Progress (done, total) of the URL log: log line and WM_SPIDER_PROGRESS.
    virtual void ReportSpiderProgress();
    // Active crawl threads: log line and WM_SPIDER_THREADCOUNT.
    virtual void ReportSpiderThreadCount();
    // Logs the formatted text and posts it with WM_SPIDER_STATUSTEXT; 1.
    virtual int ShowSpiderStatusText(const CString& text);
    // Posts a WM_SPIDER_URLLOG row (resultCode 1 failed, 2 done); 1.
    virtual int AddSpiderURLLogRow(CString url, CString title, int level, int resultCode, CString text);
    // Type 1 StartSpiderRun, type 2 DoSpiderSitePageHtml(argument); 1.
    virtual int DoSpiderJob(int argument, int type);
    // Releases the current site, status 0, queue and map emptied, URL and string logs emptied; 1.
    virtual int ResetSpiderState();
    // Starts a run unless one is running or winding down (0 then, nothing changed).
    virtual int StartSpiderRun();
    virtual void OnSpiderRunFinished();
    virtual void OnSpiderRunStarted();
    // The current site (owned by the crawler), or null.
    virtual IOXSpiderSite* GetCurrentSpiderSite();
    int FetchRunSitePage(IOXSpiderSite* site, CURLItem& item, CString& page, CString* headers) override;
    // Takes the next due site of the queue as the current site; 1, or 0 with none left.
    virtual int GetNextSpiderWebSite();
    // 1 when the site, as read, is marked as started or cut short or its update cycle has come
    // round (by the update-check hook when one is set).
    int IsSiteDue(IOXSpiderSite* site);
    // True while the site waits in the queue (not yet taken).
    bool IsSiteWaiting(int siteId) REQUIRES(m_csRun);
    // Ends the current site and starts the next; 0 when the run has finished.
    virtual int StartWebSiteSpider();
    // 1 when the start page was requested, 0 when the site is given up.
    virtual int DoStartSpiderSite(IOXSpiderSite* site);
    // Closes the site: status, end hook, memory file, stored pass, reports; 1 (0 for null).
    virtual int OnAfterSpiderWebSite(IOXSpiderSite* site);
    virtual int SetSpiderClientPropxy(IOXSpiderSite* site);
    virtual BOOL IsSpiderURLLogged(CString url);
    virtual BOOL QueueSpiderURLItem(CURLItem& item, BOOL toLaterQueue, BOOL atHead);
    // One crawl step: 1 when a page was requested, 0 when the crawl thread ended.
    virtual int DoSpiderSitePageHtml(int threadNumber);
    // Waits the site's delay; a stop ends the wait at once.
    virtual void DelaySpiderRequest(int threadNumber);
    // Appends every key of values to the run values; 1.
    virtual int AppendSiteRunValues(COXObject& values);
    virtual int GetQueuedSiteCount();

    // ---- Links and pages.
    // The links of one fetched page queued; their number.
    int DoParseHtmlURLLink(IOXSpiderSite* site, CURLItem& page, CString pageText, CString responseHeaders);
    // The links queued (a hook's, or the page's own in compact form), in their order, or from
    // the last for a site deeper than one level or a hook's; their number.
    int DoAddSpiderURLLinks(IOXSpiderSite* site, CURLItem& page, COXURLArray& links, BOOL fromHook);
    // pager: the page's links hold a next-page word, so its page numbers are its list's pages.
    int DoAddSpiderURLLinks(IOXSpiderSite* site, CURLItem& page, COXLinkList& links, BOOL fromHook,
                            bool pager = false);
    // 1 when the site script handled the page.
    int DoParseWebPageByScript(IOXSpiderSite* site, CURLItem& item, CString pageText);
    // The new record id, 0 when nothing was stored.
    int DoAddNewSheetRecord(CString url, CString title, int level, COXObject* values);
    // The site page: 1 handled, 0 site missing, script required but empty, or site hook failed.
    int DoParseWebSiteHtml(IOXSpiderSite* site, CURLItem& item, CString pageText, CString responseHeaders);
    int DoParseMicroBlogSiteHtml(IOXSpiderSite* site, CURLItem& item, CString pageText,
                                 CString responseHeaders);
    // The crawler's URL log (the current site's queue).
    SpiderObjects::COXSpiderURLLog& GetSpiderURLLog() { return m_URLLog; }

    // ---- Pending work, threads and pauses.
    // Waits until every job thread of the crawler has ended, no run-control task is left and the
    // client has no request left; stops nothing. Not on one of the crawler's threads.
    void WaitForSpiderThreads();
    // Counts the job as pending work, then starts it on a thread of its own; 1, or 0 (uncounted)
    // when no thread could be made.
    int StartSpiderJob(int argument, int type);
    // Counts the request as pending work and starts it (GetHtmlFromUrlEx); 1, or 0 (uncounted)
    // when it did not start and no handler will run.
    int RequestSpiderPage(const CURLItem& item);
    void BeginPendingWork();
    // The transition is requested when the count falls to zero.
    void EndPendingWork();
    int GetPendingWorkCount() const { return m_nPendingWork.load(); }
    // "SPIDERPAGEPAUSE" and "SPIDERSTOPWAIT" as read when the current site started (ms).
    int GetSpiderPagePause() const { return m_nPagePause.load(); }
    int GetSpiderStopWait() const { return m_nStopWait.load(); }
    // Sleeps the page pause.
    void SleepSpiderPagePause();
    // The exit: from now on no run starts; a running one is stopped with every queued site
    // drained, then every thread is waited for (StopWebSiteSpider(TRUE), WaitForSpiderThreads).
    void StopSpiderForExit();
    // The language text of id in the crawler's section "SPIDERCLIENT_SPIDEHTTPCLIENT".
    static CString SpiderLangText(const wchar_t* id, const wchar_t* defaultText);
    // The HTTP client's progress or failure text of id in that section; empty for an unknown id.
    static CString StatusMessageText(unsigned int id);

    // ---- Record pages (the record route).
    // Dispatches a fetched page whose records are wanted: the result of the route taken (1 when
    // nothing was to be done or the page hook refused it, 0 for a missing site or a redirected
    // page already handled).
    int DoParseWebPageHtml(IOXSpiderSite* site, CURLItem& item, CString pageText, CString responseHeaders);
    // Fields that found nothing: (name, the fault of its pattern or empty), in field order.
    using EmptyFields = std::vector<std::pair<CString, CString>>;
    // Says what the field met on the item's page: a failed field script or a pattern that does not
    // compile as a row of the URL log. The pattern's fault, or empty.
    CString ReportFieldFaults(ISpiderSiteField* field, const CURLItem& item);
    // Counts the page for each field that found nothing on it, in the current site's run.
    void TallyEmptyFields(const CString& page, const EmptyFields& empty);
    // A WARN line for each field that found nothing in the site's run, with the count of pages
    // and the first of them; the count starts again.
    void ReportEmptyFields(IOXSpiderSite* site);
    // An ordinary record page: 1 when it had at least one extraction range. A page split by the
    // record marker fails only when none of its pieces gives a record.
    int DoStructWebPageHtml(IOXSpiderSite* site, CURLItem& item, CString pageText, CString responseHeaders);
    // The record (or, with separable fields, records) of one range: 1 when a field had a value,
    // 0 failed. A piece of a split page in which no field found anything is no record: -1
    // without a word. empty receives the fields that found nothing. At most kMaxRangeRecords
    // records per range (one WARN line past that).
    int DoStructWebPageHtml(IOXSpiderSite* site, SpiderObjects::COXExtractContext* context, CString pageText,
                            bool piece, EmptyFields& empty);
    // Filters, completes, checks and stores one record with its snapshot and attachments; 1
    // when stored. checkFlag 0 skips the record-check hook.
    int DoAddNewSheetRecord(IOXSpiderSite* site, int sheetId, SpiderObjects::COXExtractContext* context,
                            int checkFlag);
    // The snapshot of the context's page; empty when it has none or the snapshot fails.
    CString DoMakeSnapshotHtml(SpiderObjects::COXExtractContext* context);
    // Attachments of a record: names and save paths before the store (1), names alone (1, 0
    // after an exception), rows and downloads after the store.
    int DoSetAttachmentSavePath(IOXSpiderSite* site, SpiderObjects::COXExtractContext* context,
                                COXObject* values);
    int DoRenameSpiderAttachment(IOXSpiderSite* site, SpiderObjects::COXExtractContext* context,
                                 COXObject* values);
    // Stores the attachment rows of the record, then queues their downloads.
    void DoSaveSpiderAttachment(IOXSpiderSite* site, SpiderObjects::COXExtractContext* context,
                                COXObject* values);
    // The attachment rows of the record alone, the stored ones added to stored; the number of
    // rows that could not be stored.
    int DoStoreAttachmentRows(IOXSpiderSite* site, SpiderObjects::COXExtractContext* context,
                              COXObject* values, std::vector<ISpiderAttachment*>& stored);
    // Queues the downloads of stored attachments (link-only ones stay unfetched).
    void DoQueueAttachmentDownloads(const CURLItem* page, const std::vector<ISpiderAttachment*>& stored);
    // At a site's start, with attachments switched on: the downloader takes up the attachment rows
    // the site left pending (a stop or a crash), in the application's attachment folders and the
    // site's own; the first time in the process also those of every site in the application's
    // folders. The number of rows taken, -1 when the site's could not be read.
    int DoQueuePendingAttachments(IOXSpiderSite* site);
    // The pass of DoQueuePendingAttachments over every site's rows, once in the process (again
    // after a failed read); current lends the files of the site with that id (0: none) its run's
    // session. The number taken (0 after the first pass), -1 on failure.
    // Rows of the sites this crawler holds, of disabled sites and of sites that cannot be read are
    // left pending.
    int DoQueueEverySitePending(int currentSiteId, const std::shared_ptr<IAttachmentSite>& current);
    // True while the site is in this crawler's run (gathered or waiting in its queue).
    bool IsSiteHeld(int siteId) EXCLUDES(m_csRun);
    // What the current site lends the downloads of its files; null before a site starts.
    std::shared_ptr<IAttachmentSite> CurrentSiteAccess();
    // A list page of an RSS or link-only site: its records, then the update check; 1.
    int DoParseListPageRecords(IOXSpiderSite* site, CURLItem& item, CString pageText,
                               CString responseHeaders);
    // Feed items as records: 1 when the page has an rss element with a channel.
    int DoParseRssXmlPage(IOXSpiderSite* site, CURLItem& item, CString pageText, CString responseHeaders);
    // Links of a list page as records; 0 (its records are counted by the URL log).
    int DoParseRssHtmlPage(IOXSpiderSite* site, CURLItem& item, CString pageText, CString responseHeaders);

    // Records made from one range at most.
    static constexpr int kMaxRangeRecords = 10000;
    // The response headers without their Set-Cookie, Set-Cookie2, Authorization and
    // Proxy-Authorization lines (names without case), as a record stores them.
    static CString StoredResponseHeaders(const CString& headers);
    // A file name from an address or a rule confined to one segment: the characters that are no
    // file-name characters removed; ".", "..", an empty name and one with control characters
    // give "index" (plus ".ext" when ext is not empty).
    static CString ConfineFileName(const CString& name, const CString& ext);

    // What the records of one page came to, kept for the thread that handles the page. A page
    // scope opened while another is open adds its counts to the outer one when it closes, and
    // takes over its single-page settings.
    struct PageTally {
        int stored = 0;        // records stored
        int refused = 0;       // records or pages refused on purpose (filters, hooks, the action)
        int failed = 0;        // records lost for any other reason
        bool single = false;   // single-page gathering: no run counters, no links, own memory
        bool stopped = false;  // the user's stop came before a record was stored: no flag, fetched again
        SpiderKParser::COXParserMemory* memory = nullptr;
        // The page's stored flag: 2 when a record was stored or every one refused on purpose, else 1.
        int Flag() const { return stored > 0 || (refused > 0 && failed == 0) ? 2 : 1; }
    };
    class PageScope {
    public:
        PageScope();
        ~PageScope();
        PageScope(const PageScope&) = delete;
        PageScope& operator=(const PageScope&) = delete;
        PageTally& Tally() { return m_tally; }

    private:
        PageTally m_tally;
        PageTally* m_pOuter;
    };
    // The tally of the innermost page scope of this thread, or null.
    static PageTally* CurrentPageTally();

    // ---- Forum and micro-blog pages (OvWebSiteSpiderForum.cpp). The page's stored flag follows
    // the page tally: 2 when the opening post (an entry) was stored or refused on purpose.
    // A forum thread page: the opening post into the site's sheet, every reply into its sub-sheet
    // with the parent-link fields set to the opening post's id (a refused reply is skipped with
    // one ERROR line); nothing with "PAM_SPIDER_ENABLESUBSHEET" 0 or a forum-page hook answering
    // 0. 1 when the page had ranges and the opening post was stored (or nothing was to store).
    int DoStructBBSPageHtml(IOXSpiderSite* site, CURLItem& item, CString pageText, CString responseHeaders);
    // A micro-blog page split at the site's separator, each entry stored once: 1 when entries
    // were found or the page hook refused the page.
    int DoStructMicroBlogPageHtml(IOXSpiderSite* site, CURLItem& item, CString pageText,
                                  CString responseHeaders);
    // One entry (the context's page text) stored under its content key (the hash of its hash
    // fields' values, else of its values that are neither dates nor integers), on its own copy of
    // the page item; 1 when handed to the record save, 0 for no value or a repeat.
    int DoStructMicroBlogRecord(IOXSpiderSite* site, SpiderObjects::COXExtractContext* context,
                                CString pageText);

protected:
    // ---- Steps of the page routing and the site-page parse.
    // A record page (or, with listPage, a list page of a link-only site) through its route in a
    // page scope; then its stored flag from the scope's tally, written once.
    void HandleRecordPage(IOXSpiderSite* site, CURLItem& item, const CString& html, const CString& headers,
                          bool listPage);
    // Routes a fetched page that is not a site page by site type, item type and page role.
    void RoutePage(IOXSpiderSite* site, CURLItem& item, const CString& html, const CString& headers);
    // Empties the URL log and loads the site's stored hashes (unless DisableURLLog).
    void LoadSiteURLLog(IOXSpiderSite* site);
    // WM_SPIDER_SHEETCHANGE when the site's sheet differs from the last one announced.
    void PostSheetChange(IOXSpiderSite* site);
    // Starts crawl threads up to the maximum; ReportSpiderThreadCount when it started any.
    void StartSpiderThreads();
    // StartSpiderThreads while the queue holds addresses no thread has taken and no stop is asked.
    void ResumeSpiderThreads();
    // The site's page URLs, unless they were scanned once already.
    void GenerateSitePageURLs(IOXSpiderSite* site, CURLItem& item, const CString& pageText);
    // The pages of the URL log still to gather.
    int PendingPageCount();
    // The site check's text: the number of pages to gather, or that the site has not changed
    // (pages 0 or less).
    CString SiteUpdateText(int pages);
    // Queues every link of an RSS site's HTML page.
    void QueueFeedPageLinks(IOXSpiderSite* site, CURLItem& item, const CString& pageText,
                            const CString& responseHeaders);

    // The application passed to the hooks (the set one, else the process's).
    IOXWinApp* HookApp();
    // The site bag of WM_SPIDER_SITEEVENT (numbers as decimal text).
    void FillSiteEventBag(IOXSpiderSite* site, COXObject& bag);
    // The hook bag of the start and end hooks; withRequest adds "POSTDATA" and "REQUESTX".
    void FillSiteHookBag(IOXSpiderSite* site, COXObject& bag, bool withRequest);
    // Runs function of the site script text with three texts; the result text.
    CString RunSiteScript(const CString& script, const wchar_t* function, const CString& first,
                          const CString& second, const CString& third);
    // Logs on to the site: 1 logged on or no log-on needed, 0 failed. A parameter that found
    // nothing is said on the site's row of the run's log.
    int LogonSpiderSite(IOXSpiderSite* site, CString& response);
    // True when a page of a log-on site was sent on to the site's log-on address, or answered
    // with the log-on form under its own address: its session is gone.
    static bool IsSessionLostPage(IOXSpiderSite* site, const CURLItem& item, const CString& page);
    // The page met the log-on form. The first time, the site is logged on again, once for the
    // pages whose requests went out before that log-on (the log-on round a request went out in is
    // its m_nParam), and the page is queued again under its first address (m_nFlag
    // kFlagLoggedOnAgain). The other threads' pages may use that session up before it gets
    // there, so the second time the page goes alone (FetchAloneAfterLogon); only when it meets the
    // form even then is it a failure of the page, kept out of the site's URL log for a later run,
    // and kMaxRefusedAlone such pages with none answered between them stop the site. When a
    // log-on fails the site ends as a failed log-on (OnSiteLogonFailed) and the pages behind it
    // are not counted as failed pages. True when the page and the thread's next step were handed
    // on (the caller takes no step of its own).
    bool OnSessionLost(IOXSpiderSite* site, CURLItem& item);
    // Closes the session gate, logs on and fetches the page alone on this thread, then opens the
    // gate and handles the answer as any page's. False (nothing fetched) when the run stopped or
    // the log-on failed.
    bool FetchAloneAfterLogon(IOXSpiderSite* site, CURLItem& item);
    // The gate closed, the site logged on and item fetched alone into page (its response headers
    // into headers), the gate opened again; false when stopped, the log-on failed or the fetch
    // failed.
    bool LogonAndFetchAlone(IOXSpiderSite* site, CURLItem& item, CString& page, CString& headers);
    // Closes the session gate for one page and logs the site on again (unless its log-on failed
    // already or the run stopped); false when the gate did not close. loggedOn: the log-on went
    // through. The gate stays closed for the caller to open.
    bool CloseGateAndLogOn(IOXSpiderSite* site, bool& loggedOn);
    // The site ends as a failed log-on: result, reason and error text, the addresses still
    // queued dropped, the status text, the site's URL-log row (not counted as a failed page) and
    // the run's end line told. refused: the log-on passed but the site sends its pages to the
    // form all the same, which the texts say instead.
    void OnSiteLogonFailed(IOXSpiderSite* site, bool refused = false);
    // A record was refused because the site's sheet is gone (text: the store's words): the first
    // time, the site ends as failed, the addresses still queued dropped, the status text, the
    // site's URL-log row and the run's end line told. Nothing more is fetched for it.
    void OnSiteSheetGone(IOXSpiderSite* site, const CString& text);
    // A fetched or failed page after its request has left the session gate.
    void HandleFetchedPage(CURLItem& item, CString html, CString headers, CString extra);
    void HandleFailedPage(CURLItem& item, const CString& headers, const CString& error);
    // Posts a WM_SPIDER_URLLOG row (resultCode 1 failed, 2 done) without counting it.
    void PostURLLogRow(const CString& url, const CString& title, int level, int resultCode,
                       const CString& text);
    // The site's start request (item type 1) into item; 1, 0 on failure.
    int MakeSiteStartItem(IOXSpiderSite* site, CURLItem& item);
    // Reads "SPIDERPAGEPAUSE" / "SPIDERSTOPWAIT", "MAXSPIDERCOUNT" and "MAXPAGEELEMENTS" (the
    // parsers' element limit, COXParser::SetDefaultMaxElements).
    void ReadSiteRunParams();
    // "<app folder>/applog/site_<code>.dat" for a valid site code; empty (one WARN line) else.
    CString GetSiteMemoryFilePath(IOXSpiderSite* site);
    void SetRunStatus(int status);
    // Writes the ids of m_mapSites into the run journal (SiteRunJournal).
    void SaveSiteJournal() REQUIRES(m_csRun);
    // Programs on one application database: each keeps a row of SYSSPIDERSITERUN while it gathers
    // a site. BeginSiteRun writes this program's row and the state 正在采集; WriteSiteState ends
    // this program's row when endRun is set and writes the state only while no other program holds
    // a row of the site (its own row does not count, whether or not its delete went through). Without the
    // table (a database not yet upgraded) the state is written as it is.
    void BeginSiteRun(int siteId);
    // The site about to run, found due now: when its cycle ended only after it was asked for, its
    // asked time becomes now (m_siteAskedAt).
    void CountCycleFromStartIfDueLate(int siteId, IOXSpiderSite* site);
    void WriteSiteState(int siteId, int status, bool endRun);
    // A row's STARTTIME is the last time its program told it still gathers, in UTC
    // ("2026-12-18T03:04:05Z"; rows of older programs hold their local time and are judged by it):
    // BeginSiteRun, then the beat thread (RunBeatLoop) at most once a minute while the site is held,
    // whether pages come in or not (a delay, a slow log-on or server). A row not told so for ten
    // minutes was left by a program gone (killed, its machine down) and holds the site no longer:
    // EndLostSiteRuns, at the start and at each run's start, marks such sites cut short unless a
    // program still gathers them, then ends the rows; 0 when a statement failed. A beat that finds
    // its row ended by another program writes it and the state 正在采集 again.
    void BeatSiteRuns() REQUIRES(m_mtxBeat);
    void RunBeatLoop();
    bool WriteSiteRunRow(int siteId, long long now, CString* error);
    int EndLostSiteRuns();
    std::atomic<long long> m_nLastRunBeat{0};
    // The sites whose rows this program tells (BeginSiteRun to the site's end); the beat thread runs
    // while there are any.
    BasicLock<std::mutex> m_mtxBeat;
    std::condition_variable_any m_cvBeat;
    std::set<int> m_beatSites GUARDED_BY(m_mtxBeat);
    bool m_bBeatActive GUARDED_BY(m_mtxBeat) = false;
    bool HasSiteRunTable();
    // -1 not yet probed, 0 missing, 1 present; probed again at each run's start.
    std::atomic<int> m_nSiteRunTable{-1};

    // ---- Run state (m_csRun).
    // The present site's proxies found unreachable in its run ("host:port user"), handed out
    // again only when no other is left; emptied at each site's start.
    CCriticalSection m_csDeadProxies;
    std::set<std::wstring> m_deadProxies GUARDED_BY(m_csDeadProxies);
    ISpiderProxy* NextLiveSiteProxy(IOXSpiderSite* site, const CURLItem* except);

    CCriticalSection m_csRun;
    CUIntArray m_arrSiteQueue GUARDED_BY(m_csRun);
    CMap<int, int, int, int> m_mapSites GUARDED_BY(m_csRun);
    // Sites the user started: gathered whatever their update cycle.
    std::set<int> m_forcedSites GUARDED_BY(m_csRun);
    // When each held site was asked for ("%Y-%m-%d %H:%M:%S"): its update cycle counts from there,
    // so a site asked for by every tick of a timer of its own period is due at every tick. A site
    // that came due only while it waited in the queue counts from its start instead
    // (CountCycleFromStartIfDueLate), so it is not due again less than a cycle after its run.
    std::unordered_map<int, CString> m_siteAskedAt GUARDED_BY(m_csRun);
    int m_nSiteRecordCount GUARDED_BY(m_csRun) = 0;
    int m_nRunRecordCount GUARDED_BY(m_csRun) = 0;
    // Sites of the run gathered, and passed over as not due; the end line's text of the sites
    // whose log-on failed.
    int m_nRunSitesGathered GUARDED_BY(m_csRun) = 0;
    int m_nRunSitesNotDue GUARDED_BY(m_csRun) = 0;
    // The earliest time one of those is due (seconds since the epoch), 0 for none known.
    long long m_nRunNextDue GUARDED_BY(m_csRun) = 0;
    CString m_strRunLogonFailures GUARDED_BY(m_csRun);
    // Pages reported failed in the URL log, of the site and of the run.
    std::atomic<int> m_nSiteFailCount{0};
    std::atomic<int> m_nRunFailCount{0};
    // The site's pages whose server gave no answer: kept out of its URL log, and the site ends cut
    // short, so the next run takes them up whatever its update cycle.
    std::atomic<int> m_nSiteUnanswered{0};
    std::atomic<int> m_nRunStatus{kRunIdle};
    int m_bStopAll GUARDED_BY(m_csRun) = 1;
    // Queue entries a stop-all drains; entries queued after it wait for a new run.
    int m_nDrainLeft GUARDED_BY(m_csRun) = 0;

    // ---- Crawl threads (m_csThreadCount).
    CCriticalSection m_csThreadCount;
    int m_nMaxSpiderThreads = 3;
    int m_nActiveSpiderThreads = 0;
    // The last crawl-thread number of the run: a thread started again takes a new one.
    int m_nLastThreadNumber = 0;

    // ---- The current site.
    std::atomic<IOXSpiderSite*> m_pCurrentSite{nullptr};
    std::atomic<int> m_nSiteResult{1};
    CCriticalSection m_csSiteError;
    CString m_strSiteError GUARDED_BY(m_csSiteError);
    std::atomic<int> m_nSiteFailReason{kFailNone};
    // The fields that found nothing in the current site's run: (name, pages, first page, its
    // pattern fault), in the order first met.
    struct EmptyFieldCount {
        CString name;
        int pages = 0;
        CString firstPage;
        CString fault;
    };
    BasicLock<std::mutex> m_mtxEmptyFields;
    std::vector<EmptyFieldCount> m_emptyFields GUARDED_BY(m_mtxEmptyFields);
    // The session the crawler shares with the downloads of the sites' files.
    const std::shared_ptr<SpiderObjects::SiteSession> m_session =
        std::make_shared<SpiderObjects::SiteSession>();
    // Held while the site is logged on again mid-run; each such log-on counts a round.
    std::mutex& m_logonAgain = m_session->logonAgain;
    std::atomic<int>& m_nLogonRound = m_session->round;
    // Page requests and file downloads out at the server, and the one that goes alone after a
    // log-on.
    SpiderObjects::SessionGate& m_sessionGate = m_session->gate;
    // What the current site lends the downloads of its files (CSiteAccess), set at its start.
    CCriticalSection m_csAccess;
    std::shared_ptr<IAttachmentSite> m_siteAccess GUARDED_BY(m_csAccess);
    // Pages fetched alone and still sent to the form since a page was last answered.
    std::atomic<int> m_nRefusedAlone{0};
    SpiderObjects::COXSpiderXLog m_strLog;
    SpiderObjects::COXSpiderURLLog m_URLLog;
    SpiderKParser::COXParserMemory m_parserMemory;
    CCriticalSection m_csStatusText;
    int m_nCurrentSheetId = 0;
    Event m_evtRunDone;
    CCriticalSection m_csRunValues;
    COXObject m_runValues GUARDED_BY(m_csRunValues);
    CMutex m_mtxSpiderStep;
    std::atomic<IOXWinApp*> m_pApp{nullptr};

    // ---- Hooks.
    std::atomic<PFNSPIDERDONE> m_pfnSpiderDone{nullptr};
    std::atomic<PFNSPIDERPROXY> m_pfnProxy{nullptr};
    std::atomic<PFNSPIDERPAGEPARSE> m_pfnPageParse{nullptr};
    std::atomic<PFNSPIDERRECORDCHECK> m_pfnRecordCheck{nullptr};
    std::atomic<PFNSPIDERSITESTART> m_pfnSiteStart{nullptr};
    std::atomic<PFNSPIDERSITEEVENT> m_pfnSiteEvent{nullptr};
    std::atomic<PFNSPIDERFORUMPAGE> m_pfnForumPage{nullptr};
    std::atomic<PFNSPIDERURLLINK> m_pfnURLLink{nullptr};
    std::atomic<PFNSPIDERCHECKUPDATE> m_pfnCheckUpdate{nullptr};
    std::atomic<PFNSPIDERPAGEDOWNLOAD> m_pfnPageDownload{nullptr};

    // ---- Recognition.
    CCriticalSection m_csRecognition;
    int m_nLearnCount GUARDED_BY(m_csRecognition) = 0;

    // ---- List paging: the place of each list page of the site in its chain of next pages (the
    // start page and any list found as a link are 0), by URL hash; emptied when a site starts.
    BasicLock<std::mutex> m_mtxPaging;
    std::unordered_map<std::wstring, int> m_pagingChain GUARDED_BY(m_mtxPaging);

    // ---- Articles stored in the site's run, by the hash of the address each page states as its
    // own (its canonical link, else its address): the hash and address of the page stored; emptied
    // when a site starts.
    BasicLock<std::mutex> m_mtxArticles;
    std::unordered_map<std::wstring, std::pair<std::wstring, CString>> m_storedArticles
        GUARDED_BY(m_mtxArticles);

    // ---- Pauses, read when a site starts.
    std::atomic<int> m_nPagePause{kDefaultPagePause};
    std::atomic<int> m_nStopWait{kDefaultStopWait};

private:
    struct JobThread;
    enum { kTaskStartRun = 1, kTaskTransition = 2 };

    // Queues a run-control task; starts the run-control thread when none runs.
    void PostRunControl(int task);
    void RunControlLoop();
    // The transition when no work is pending and a run is active.
    void RunTransition();
    // Starts body on a tracked job thread; false when no thread could be made.
    bool StartTrackedThread(std::function<void()> body);
    // Joins the job threads that have ended (all of them with all).
    void JoinJobThreads(bool all);
    void NotifyDelayWaiters();
    // StopWebSiteSpider without its waits: 0 when no run was active.
    int RequestSpiderStop(BOOL stopAll);
    // The run state of a stop request; false when no run is active.
    bool MarkSpiderStop(BOOL stopAll) REQUIRES(m_csRun);
    // What follows a stop request marked: the waits are woken and the HTTP client stopped.
    void EndSpiderStop();
    // QueueSpiderURLItem to the link queue with the item's URL hash made (null: the empty hash).
    BOOL QueueHashedItem(CURLItem& item, BOOL atHead, const SpiderObjects::COXSpiderURLLog::HashBytes* hash);
    // The next page of a list page is a list page too: item (the link) goes at the list's own
    // level, for its links only (mode 1), while its chain of next pages stays within the site's
    // paging limit (COvSpiderHelper::NextPageLimit). Its place in the chain is place when that
    // is above 0 (a numbered page), else one past the list's. False when it is not to be queued:
    // beyond the limit, or a page the site does not follow.
    bool TakeNextListPage(IOXSpiderSite* site, const CURLItem& page, bool follows, CURLItem& item, int place);
    // DoAddSpiderURLLinks over count links, linkAt filling the link at an index.
    int QueuePageLinks(IOXSpiderSite* site, CURLItem& page, INT_PTR count,
                       const std::function<void(INT_PTR, COXLinkList::Link&)>& linkAt, BOOL fromHook,
                       bool pager = false);

    std::atomic<int> m_nPendingWork{0};
    std::atomic<bool> m_bExiting{false};

    BasicLock<std::mutex> m_mtxJobs;
    std::list<std::unique_ptr<JobThread>> m_jobThreads GUARDED_BY(m_mtxJobs);

    BasicLock<std::mutex> m_mtxRunControl;
    std::list<int> m_runTasks GUARDED_BY(m_mtxRunControl);
    bool m_bRunControlActive GUARDED_BY(m_mtxRunControl) = false;
    bool m_bTransitionQueued GUARDED_BY(m_mtxRunControl) = false;

    std::mutex m_mtxDelay;
    std::condition_variable m_cvDelay;
    // Held while a progress report is read and posted, so reports arrive in the order they were
    // read and a stale count never comes last.
    std::mutex m_mtxReport;
};

// The module's crawler, a static object of the spider module.
COvWebSiteSpider* GetModuleSpider();
