// COvWebDownloader: fetches the attachment files of gathered records in the background, at most
// two at a time, names a file when the server gives no usable name, records name, type and path
// in the attachment row, hands every finished file to the persistence facade for upload and
// reports each step to the download log list (WM_SPIDER_DOWNLOADLOG, posted).
//
// The attachment table is the queue that outlives the process: the in-memory list only holds
// what this process took in hand, and QueuePendingAttachments takes up again the rows a stop or
// a crash left behind. A file is written under a temporary name beside its save path and renamed
// to it when complete, so a file at a save path is always whole.
//
// Threads: the download workers and the upload worker run on threads of the HTTP client, so
// StopDownloader (and the destructor) waits for them with the client's own threads. The list
// lock guards the attachment list, the attachments in hand, the active workers and the download
// counter; the queue lock the upload queue; the worker lock the upload-worker flag (taken before
// the queue lock where both are held). No lock is held across a request, a facade call, a post
// or a pause. Every public operation may be called from any thread.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "OrvoNetLib/HttpClient.h"
#include "OrvoPlatform/core/Object.h"
#include "OrvoPlatform/core/RuntimeClass.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/Sync.h"
#include "OrvoPlatform/core/ThreadSafety.h"
#include "OrvoPlatform/core/WinTypes.h"
#include "OvSpiderMod/engine/download/AttachmentSite.h"

class ISpiderAttachment;
class ISpiderObject;

#ifndef WM_SPIDER_DOWNLOADLOG
// wParam (id << 16) | code, the id not cut (wParam >> 16; the code is wParam & 0xFFFF); lParam per code (10:
// a heap ISpiderAttachment, 16 and 17: a heap CString). The message is posted: the payload is the receiver's,
// which calls ReleaseDownloadLogPayload (or ReleaseSpiderMessage) after handling whatever it answers.
#define WM_SPIDER_DOWNLOADLOG 0x2508
#endif

class COvWebDownloader : public CHttpClient, public CObject {
    DECLARE_DYNCREATE(COvWebDownloader)

public:
    // Download-log codes (the low word of wParam).
    enum : int {
        kLogListed = 10,       // high word: DownloadIndex; lParam: a copy of the attachment
        kLogStarting = 11,     // an attempt opened its file
        kLogResponse = 12,     // lParam: the content length (0 when not given)
        kLogPercent = 13,      // lParam: 0-100
        kLogBytes = 14,        // lParam: bytes received (no length known)
        kLogDone = 15,         // lParam: the file's size
        kLogFailed = 16,       // lParam: heap CString, the error text
        kLogSummary = 17,      // high word 0; lParam: heap CString "下载成功:%d 下载失败:%d"
        kLogNothingLeft = 18,  // high word 0; nothing left in flight
    };
    // The summary's text, in the language the program runs in.
    static CString SummaryText(int successes, int failures);
    // Pause parameters (ms, 0 to 60000; a run-time parameter first, then the user parameter).
    static constexpr const wchar_t* kAttPauseParam = L"SPIDERATTPAUSE";
    static constexpr const wchar_t* kUploadPauseParam = L"SPIDERUPLOADPAUSE";
    static constexpr const wchar_t* kUploadRetryPauseParam = L"SPIDERUPLOADRETRYPAUSE";
    static constexpr int kDefaultAttPause = 2000;
    static constexpr int kDefaultUploadPause = 500;
    static constexpr int kDefaultUploadRetryPause = 3000;
    static constexpr int kUploadAttempts = 3;
    // How long a normal exit waits for the downloads in flight and their uploads (ms, 0 to 60000);
    // what is left stays pending in the attachment table.
    static constexpr const wchar_t* kExitWaitParam = L"SPIDERATTEXITWAIT";
    static constexpr int kDefaultExitWait = 10000;
    // Failed downloads after which a row is no longer queued again (0: no bound).
    static constexpr const wchar_t* kMaxFailedParam = L"SPIDERATTMAXFAILED";
    static constexpr int kDefaultMaxFailed = 3;

    // One finished file waiting for the facade.
    struct _tagAttToDBItem {
        int nAttID = 0;
        CString strLocalPath;
        int bSaveToDB = 0;  // the attachment's SaveMethod is 1
        int nCompactFlag = 0;
    };

    COvWebDownloader();
    // Stops, waits for every thread, releases the listed attachments and the queued uploads.
    ~COvWebDownloader() override;

    // Queues a copy of the attachment (the caller keeps its own); ignored without FileURL or
    // SavePath, and when an attachment of the same AttID (above 0) is already in hand (listed or
    // waiting for its upload). The copy's SavePath is made absolute against the application
    // folder. site (may be null): the attachment's site, whose server log-on alone answers a 401
    // of the download, whose header lines go with it and whose session gate it passes; a file
    // that lands on the site's log-on form is fetched once more alone right after a log-on.
    void AddDownloadAttachment(ISpiderAttachment* attachment, std::shared_ptr<IAttachmentSite> site = {});
    // Takes up the attachment rows the facade reports still to fetch (ReadSpiderPendingAttachments
    // with sheetId, sheetPos and the bound "SPIDERATTMAXFAILED"): a row whose file is already at
    // its save path is handed to the facade without a fetch; for the others a half-written file
    // is removed and the file queued. Rows in hand are passed over, and so are rows whose save
    // path is not below "<app>/spider", "<app>/apptmp" or saveFolder (the site's attachment
    // folder; one ERROR line each); in the pass over every site (siteId 0) the folder is the one
    // siteOf gives for the row's site, and a row outside it waits for its site's start unlogged.
    // siteOf gives the site a row's download goes with, by the row's "SiteID" (the site of its
    // record; 0 when unknown), and that site's own attachment folder (absolute; left as it is when
    // the site has none), or false to leave the row pending; without it, none. The number of rows
    // marked or queued; -1 when the facade could not answer.
    using SiteOfRow =
        std::function<bool(int siteId, std::shared_ptr<IAttachmentSite>& site, CString& folder)>;
    int QueuePendingAttachments(int siteId, int sheetId, int sheetPos, const CString& saveFolder = CString(),
                                const SiteOfRow& siteOf = {});
    // Queues a file given by address and path; 1.
    int DownloadFile(CString url, CString savePath);
    // The first waiting attachment, marked as being fetched (it stays owned by the list); null
    // when none waits.
    ISpiderAttachment* GetNextAttachmentItem();
    // Removes the attachment from the list and releases it, when it is listed.
    void RemoveDownloadAttItem(ISpiderAttachment* attachment);
    void RemoveAllDownloadAtt();
    // A worker's step: type 0 the download worker numbered argument, any other the upload
    // worker; 1.
    int DoDownloadJob(int argument, int type);

    // Lets the downloads in flight and the queued uploads finish for up to waitMs (pauses are cut
    // short meanwhile, no waiting attachment starts), then ends what is left and waits for every
    // thread of the downloader. Waiting attachments and uploads stay pending in their rows (an
    // ended download is not counted as failed); nothing starts afterwards.
    void StopDownloader(int waitMs = 0);
    // Takes attachments again after StopDownloader: the module's downloader outlives an
    // application that loads the module again in the same process.
    void ResumeDownloader();
    // The sites were deleted: their waiting downloads leave the list, and a download of theirs in
    // flight ends without writing its file or its row; neither counts as failed (code 16 each,
    // the rows stay pending). A download's site is the one it was queued with, else its row's
    // "SiteID". The number of downloads ended.
    int DropSiteDownloads(const std::set<int>& siteIds);
    // The attachment rows of the site's records still to fetch (the reading of
    // QueuePendingAttachments), read while the site still is: the rows the user's delete of the
    // site gives up. False when the facade could not answer.
    bool ReadSitePendingRows(int siteId, int sheetId, int sheetPos, std::vector<int>& attIds);
    // The rows are given up: each counts as failed up to "SPIDERATTMAXFAILED", so no start takes
    // it up again (with no bound they stay pending). The number of rows given up.
    int GiveUpPendingRows(const std::vector<int>& attIds);

    // A pause parameter of the application (ReadSpiderPauseParam).
    static int ReadPauseParam(const wchar_t* name, int defaultValue);

    // Files fetched and failed since the downloader was made.
    int GetSuccessCount() const { return m_nSuccesses.load(); }
    int GetFailureCount() const { return m_nFailures.load(); }
    // Attachments in the list (waiting, being fetched or finishing).
    int GetListedCount();
    // Attachments in hand: listed, or fetched and waiting for their upload.
    int GetInHandCount();
    // The exit has begun (StopDownloader): no waiting attachment starts any more.
    bool IsDraining() const { return m_bDraining.load(); }

    // The window the messages go to; null (the default) reports to the module's download log
    // list (GetDownloaderList, set by SetDownloaderList).
    void SetDownloadLogWindow(HWND window) { m_hLogWindow.store(window); }
    HWND GetDownloadLogWindow() const;
    // The persistence facade; null (the default) looks up "GUID_OVSPIDEROBJECT" at each use.
    void SetSpiderObject(ISpiderObject* facade) { m_pFacade.store(facade); }

    // ---- Notifications of the HTTP client.
    void OnHttpClientIdle() override;
    // The crawler's texts: a failed download's reason reads in the language in use.
    CString GetStatusMessage(unsigned int id) override;
    void OnReceiveHttpResponse(CURLItem& item, CString headers) override;
    void OnStartDownloadFile(CURLItem& item) override;
    void OnDownloadFileFail(CURLItem& item, CString error) override;
    int OnDownloadFileStart(CURLItem& item, CString& path, CString headers, CString& error) override;
    void OnDownloadFileComplete(CURLItem& item, CString path, unsigned long bytes) override;
    void OnReceiveFileProgress(CURLItem& item, int total) override;
    // The download's own site log-on in place of the client's (none without a site).
    void AdjustRequestSettings(const CURLItem& item, HttpClientSettings& settings) override;

    // The extension a content type gives ("image/png" → "png"; unknown types "bin").
    static CString ExtensionOfContentType(const CString& contentType);
    // 1 when the extension is 1 to 5 ASCII letters or digits.
    static int IsUsableExtension(const CString& extension);
    // True when a file's address, sent on by a redirect, ended on a web page (a log-on form, an
    // error page) instead of the file: address is the attachment's own, contentType the final
    // response's. An address that names a web page itself is taken as it answers.
    static bool IsRedirectedToPage(const CString& address, bool redirected, const CString& contentType);
    // The file name a response's Content-Disposition offers ("filename*=UTF-8''..." before
    // "filename=...", whose name may be escaped UTF-8 or encoded words "=?charset?B|Q?...?="), as
    // a valid file name without folders; empty when it offers none.
    static CString ContentDispositionName(const CString& headers);
    // Settles the file name of a download: path (in/out) is the local path, url the address,
    // contentType the response's, offered the server's name (ContentDispositionName), taken when
    // the path's name has no usable extension; name receives the file name. Returns 0 when no
    // name can be made, else 1 with changed set when the name differs from the one the path had.
    static int SettleFileName(CString& path, const CString& url, const CString& contentType, CString& name,
                              bool& changed, const CString& offered = CString());
    // The path a file about to be named (before its row is stored) is given: path, or the first of
    // "<name>_2.<ext>", "<name>_3.<ext>" ... beside it that no file, download's temporary file,
    // listed attachment, path given before (to a record not yet queued) or path of given holds;
    // empty when none is free. A row left pending (a
    // kill before its download) thus never names another's file, which the next start would take
    // as its finished download.
    CString FreeNamingPath(const CString& path, const std::vector<CString>& given);
    // The paths FreeNamingPath gave a record whose road has ended (its downloads, if any, listed).
    void ReleaseNamedPaths(const std::vector<CString>& paths);
    // The name a download is written under before it is complete: ".<name>.part" beside path.
    static CString TemporaryDownloadPath(const CString& path);
    // No download in flight and no upload worker.
    bool IsIdle();

private:
    // How a download holds its site's session gate.
    enum class Gate { kNone, kEntered, kAlone };
    struct Listed {
        int index;
        ISpiderAttachment* attachment;  // owned
        std::shared_ptr<IAttachmentSite> site;
        int siteId = 0;  // 0 when unknown
        Gate gate = Gate::kNone;
        // The next attempt goes alone after a log-on: the last one landed on the log-on form.
        bool alone = false;
        bool sessionLost = false;
        // The temporary file the last attempt wrote: the next attempt writes it again.
        CString partial;
        // The last attempt was answered as a web page (an HTML content type).
        bool htmlAnswer = false;
        // Its site was deleted: the download ends without its file (DropSiteDownloads).
        bool dropped = false;
    };

    // Lists a copy of an attachment already taken in hand and starts a worker when one is free;
    // siteId is the row's site when site is null.
    void ListDownload(ISpiderAttachment* attachment, std::shared_ptr<IAttachmentSite> site, int siteId = 0);
    // The listed download of index belongs to a deleted site.
    bool IsDropped(int index);
    // Lets go of the gate the download of index holds.
    void ReleaseGate(int index);
    // The download of index met the log-on form and is put back to go alone after a log-on;
    // false when it went alone already (it fails).
    bool RequeueAfterLogon(int index);
    // True when the file written at path for item is its site's log-on form answered in place of
    // the file (told by the content type or the first bytes; only the start is read): the
    // download is marked as having met the form.
    bool AnsweredWithLogonForm(const CURLItem& item, const CString& path);
    // The listed entry of index, or null. REQUIRES the list lock.
    Listed* FindEntry(int index) REQUIRES(m_csList);
    // Under the list lock: the first waiting attachment marked as being fetched, or, when none
    // waits (or the downloader stops), the worker ends: null and one active worker less.
    ISpiderAttachment* TakeNextOrEndWorker();
    // The worker goes on with the next waiting attachment until one download is under way.
    void ContinueDownloads();
    // Starts the download of a listed attachment; 0 when it could not start.
    int StartDownload(ISpiderAttachment* attachment);
    // A download that ended without its file: status 3, the temporary file removed, code 16,
    // the facade's failure count (not while stopping), the summary; the attachment leaves.
    void FinishFailed(int index, int attId, const CString& error);
    // The attachment of attId (above 0) is taken in hand; false when it already is.
    bool TakeInHand(int attId);
    void ReleaseInHand(int attId);
    void PostSummary();
    void QueueUpload(std::unique_ptr<_tagAttToDBItem> entry);
    void RunUploadWorker();
    // Waits ms or until the downloader stops (cut short while it drains); false when it stops.
    bool Pause(int ms);
    ISpiderObject* Facade() const;
    // Posts a download-log message; the payload is the receiver's once posted, else freed here.
    void PostLog(int id, int code, LPARAM lParam);
    // The listed attachment with the download index, or null. REQUIRES the list lock.
    ISpiderAttachment* FindListed(int index) REQUIRES(m_csList);
    // path, or the first of "<name>_2.<ext>", "<name>_3.<ext>" ... beside it that no file (nor a
    // download's temporary file) holds and no other download in flight writes; empty when none
    // is free. A file already there is never written over.
    CString FreeSavePath(const CString& path, int index) REQUIRES(m_csList);
    // path, or the first of "<name>_2.<ext>" ... beside it that taken refuses; empty when none is.
    static CString FirstFreePath(const CString& path, const std::function<bool(const CString&)>& taken);
    // A file or a download's temporary file is at candidate, or another download in flight
    // (not index) writes it.
    bool IsSavePathTaken(const CString& candidate, int index) REQUIRES(m_csList);
    // The first waiting attachment marked as being fetched, or null.
    ISpiderAttachment* MarkNextWaiting() REQUIRES(m_csList);
    // Removes the first listed entry that matches and releases its attachment.
    void ReleaseListedWhere(const std::function<bool(const Listed&)>& match);
    void ReleaseListed(int index);

    CCriticalSection m_csList;
    std::vector<Listed> m_list GUARDED_BY(m_csList);
    const int m_nMaxWorkers = 2;
    int m_nActiveWorkers GUARDED_BY(m_csList) = 0;
    int m_nDownloadCounter GUARDED_BY(m_csList) = 1;
    std::set<int> m_inHand GUARDED_BY(m_csList);
    // Paths FreeNamingPath gave that no listed attachment holds yet (a record named, its rows
    // not yet stored or queued); a path leaves when its attachment is listed.
    std::set<std::wstring> m_named GUARDED_BY(m_csList);
    std::atomic<int> m_nSuccesses{0};
    std::atomic<int> m_nFailures{0};

    CCriticalSection m_csQueue;
    std::deque<std::unique_ptr<_tagAttToDBItem>> m_uploads GUARDED_BY(m_csQueue);
    CCriticalSection m_csWorker;
    int m_bUploadWorker GUARDED_BY(m_csWorker) = 0;

    std::atomic<bool> m_bDraining{false};
    std::atomic<bool> m_bStopping{false};
    // Set when the downloader drains or stops (ends the pauses).
    Event m_stopped{true, false};
    // Set when a worker ends (the drain's wait).
    Event m_workerEnded{false, false};
    std::atomic<HWND> m_hLogWindow{nullptr};
    std::atomic<ISpiderObject*> m_pFacade{nullptr};
};

// Frees the payload of a download-log message (codes 10, 16 and 17): the receiver's last step,
// and the release of a message that could not be posted or was dropped undelivered.
void ReleaseDownloadLogPayload(UINT msg, WPARAM wParam, LPARAM lParam);

// The module's downloader (a static object of the module).
COvWebDownloader* GetWebDownloader();
// The module's exit: lets the module's downloader finish what is in flight for up to
// "SPIDERATTEXITWAIT" ms, then stops it and waits for its threads.
void StopWebDownloaderForExit();
