// CHttpClient: the HTTP and HTTPS client through which the system fetches pages and files,
// uploads files and reads response headers, over libcurl. Each attempt of a request uses an
// easy handle of its own; a failed attempt is tried again when its error code says so. Pages
// are unpacked and decoded to text (CHttpBodyDecoder) and META refreshes are followed; files are
// streamed to disk. Cookies live in one store shared by every client of the process.
//
// Threads: every attempt runs on a worker thread of its own, also for the blocking calls, and
// each asynchronous operation on a job thread; both run at the lowest priority (a mild nice). A
// job's attempts run on the job thread itself when AttemptNeedsWorker says no worker is needed,
// and a job started on a job thread runs there after the present job when JobFollowsOnJobThread
// says so.
// Subclasses receive progress and results through the virtual notifications, which run on those
// threads, never on the caller's. Every public operation may be called from any thread; the
// settings are kept under a lock and each attempt works on a copy taken when it starts.
//
// Subclassing contract: a subclass that overrides notifications (or starts any request) calls
// ShutdownHttpClient() first in its destructor, so that no thread of the client can run one of
// its notifications while it is being destroyed. ~CHttpClient checks this: when the object is a
// subclass and threads were started since the last complete wait, it aborts the process with a
// message saying so, in every build and whatever the timing, so the mistake shows the first
// time such a subclass is destroyed. A plain CHttpClient needs nothing: its destructor stops the
// client and waits for its threads. Never destroy a client on one of its own threads.
//
//     class CCrawler : public CHttpClient {
//     public:
//         ~CCrawler() override { ShutdownHttpClient(); }
//         void OnDownloadHtmlComplete(CURLItem& item, CString html, CString headers,
//                                     CString extra) override;
//     };
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>

#include "OrvoCmnDll/markup/OXURL.h"
#include "OrvoNetLib/HttpClientSettings.h"
#include "OrvoNetLib/HttpRequestContext.h"
#include "OrvoNetLib/URLItem.h"
#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/Sync.h"
#include "OrvoPlatform/core/ThreadSafety.h"
#include "OrvoPlatform/core/WinTypes.h"

struct HttpTransferAccess;
class HttpClientThreads;

class CHttpClient {
public:
    // The lower-case addresses a page fetch has visited, each mapped to 1.
    using VisitedMap = CMap<CString, const wchar_t*, int, int>;

    // Redirects followed in one attempt; one more fails the attempt with code 2.
    static constexpr long kMaxRedirects = 10;
    // A response header block longer than this fails the attempt with code 2.
    static constexpr long kMaxHeaderBytes = 256 * 1024;
    // The default bound of a page's received and unpacked body.
    static constexpr int kDefaultMaxUnpackSize = HttpClientSettings::kDefaultMaxUnpackSize;

    // Request ids run 2 to this bound, then start again at 2.
    static constexpr unsigned int kMaxRequestContextIndex = 100000;

    CHttpClient();
    // Stops the client (every request in flight is aborted) and waits for its job and worker
    // threads. Aborts the process when a subclass did not call ShutdownHttpClient() first
    // (see the subclassing contract above). Must not run on one of the client's own threads.
    virtual ~CHttpClient();
    CHttpClient(const CHttpClient&) = delete;
    CHttpClient& operator=(const CHttpClient&) = delete;

    // ---- Settings. Each takes effect from the next attempt on.
    // A copy of the settings, and all of them replaced at once.
    HttpClientSettings GetSettings() const;
    void SetSettings(const HttpClientSettings& settings);
    // Stores the client-wide proxy; an empty host or a port <= 0 clears all four (port 0). The
    // fifth text is ignored.
    void SetHttpClientProxy(CString host, int port, CString user, CString password, CString unused);
    // Chooses the proxy of a request without one of its own, before the client-wide proxy: it
    // fills the item's proxy and answers true, or answers false for none. Asked again with error
    // set when the item's proxy could not be reached (tried: proxies passed over for the page so
    // far): true with another proxy in the item, or false to keep it. Empty: none.
    using ProxyChooser = std::function<bool(CURLItem& item, const CString* error, int tried)>;
    void SetProxyChooser(ProxyChooser chooser);
    // The user and password that answer a 401 of the origin of siteURL (its scheme, host and
    // port), Basic or Digest as the server asks, in place of that origin's earlier ones; requests
    // to other origins, also those a redirect leads to, go without them. An empty user removes
    // the origin's; an address without a host changes nothing.
    void SetServerLogon(const CString& siteURL, const CString& user, const CString& password);
    // Removes the log-ons of every origin.
    void ClearServerLogons();
    // The entry SetServerLogon keeps for siteURL's origin, in logon; false for an address
    // without a host.
    bool MakeServerLogon(const CString& siteURL, const CString& user, const CString& password,
                         HttpClientSettings::ServerLogon& logon);
    // A PEM file of further certificate authorities trusted for HTTPS besides the system store
    // (null or empty: the system store only).
    void SetTrustedCAFile(const wchar_t* path);
    // Attempts per request (<= 0: none is made).
    void SetRetryTimes(int times);
    // Bytes read from a response at most (<= 0: no limit): a page over it, as received or once
    // unpacked, fails with code 2; a file over it ends with 0 bytes.
    void SetMaxReadFileSize(int bytes);
    // Bound of a page's unpacked body and received body, and of an unpacked file (<= 0: none;
    // 16 MiB by default).
    void SetMaxUnpackSize(int bytes);
    // The charset of a page that names none and is not UTF-8, in place of a guess from its bytes
    // (empty, the default: guessed; HttpClientSettings::undeclaredCharset). An address's query
    // goes out in it too, as a browser sends a link of such a page (empty: UTF-8).
    void SetUndeclaredCharset(const CString& charset);
    // The charset post data given as text goes out in (empty, the default: the ANSI code page;
    // HttpClientSettings::postCharset).
    void SetPostCharset(const CString& charset);
    // The charset an address's query goes out in to an origin none of whose pages has been read
    // yet (empty, the default: the undeclared charset; HttpClientSettings::queryCharset).
    void SetQueryCharset(const CString& charset);
    // The caller's wait for progress of an attempt: abort is signalled after the first and the
    // second wait without progress, and the attempt is given up after the third.
    void SetReqHtmlTimeOut(unsigned long ms);
    // Stored; nothing reads it.
    void SetReqFileTimeOut(unsigned long ms);
    // The whole of one attempt, connecting to last byte (0: no limit; 5 minutes by default).
    void SetTransferTimeOut(unsigned long ms);
    // An attempt that moves fewer than bytesPerSecond bytes a second over seconds seconds fails
    // (either <= 0: no check; 10 bytes a second over 30 s by default).
    void SetLowSpeedLimit(long bytesPerSecond, long seconds);

    // ---- Control.
    // Sets the stop flag and signals the abort of every request in flight: running requests end
    // at their next check (within about a second) and every later one fails at once.
    void StopHttpClient();
    // Clear the stop flag and restart the request ids of the process at 1 (ids still in use are
    // skipped).
    void StartHttpClient();
    void ResetHttpClient();
    // Waits until every job and worker thread this client started has ended, also those started
    // meanwhile; does not stop anything. On one of the client's own threads it waits for the
    // others.
    void WaitForHttpClientThreads();
    // StopHttpClient, then WaitForHttpClientThreads: afterwards no thread of the client runs.
    // The first call of every subclass's destructor.
    void ShutdownHttpClient();
    // The running asynchronous operations: add or take one (never below 0) and call
    // OnHttpClientCountChange, then OnHttpClientIdle when none is left.
    void IncreaseHttpClientCount();
    void DecreaseHttpClientCount();
    // Pending window messages do not exist in the headless core: does nothing.
    void PeekMessageLoop() {}
    // Forgets every cookie of the store that all clients of the process share (tests, log-off).
    // Requests running meanwhile may still add theirs.
    static void ClearSharedCookies();
    // Adds cookies to that store: one Netscape cookie-file line each (domain, subdomain flag,
    // path, secure flag, expiry, name, value, tab-separated; "#HttpOnly_" before the domain for
    // an HTTP-only cookie), lines ended by LF or CR LF, empty lines skipped. 1 when every line
    // was taken; a malformed line (another field count, a control character) is left out and
    // gives 0, the others are still added.
    static int AddSharedCookies(const CStringA& netscapeLines);

    // ---- Asynchronous operations: each copies the item into a job, starts a job thread and
    // returns at once, 1 when the thread started (0: no notification will come).
    // A page: OnDownloadHtmlComplete or OnDownloadHtmlFail.
    int GetHtmlFromUrlEx(CURLItem item);
    // A download to path: OnDownloadFileComplete (bytes > 0) or OnDownloadFileFail.
    int GetFileFromUrlEx(CURLItem item, CString path);
    // An upload of the file path: OnUploadFileComplete(item, path, 1) or OnUploadFileFail.
    int PutFileToServerEx(CURLItem item, CString path);
    // DoUndefineOperater(item) on the job thread.
    int DoSomeUndefOperater(CURLItem item);

    // ---- Synchronous operations: each returns when the request is over.
    // 1 and the page text; url becomes the final address.
    int GetHtmlFromUrl(CString& url, CString& html);
    // 1 and the page text; the item's address and redirect flag are updated. Where extra is
    // asked for (here and in OnDownloadHtmlComplete) it receives the charset the page was read
    // in (CHttpBodyDecoder::DecodePage), empty when the ANSI code page read it undeclared.
    int GetHtmlFromUrl(CURLItem& item, CString& html);
    int GetHtmlFromUrl(CURLItem& item, CString& html, CString& extra);
    // With header lines and post text; the response headers are returned also on failure.
    int GetHtmlFromUrl(CString& url, CString& html, CString& responseHeaders, CString& extra,
                       CString requestHeaders, CString postData);
    // The same with post data as bytes.
    int GetHtmlFromURL(CString& url, CString& html, CString& responseHeaders, CString& extra,
                       CString requestHeaders, CStringA postBytes);
    // Bytes written to path (0 on failure); path becomes the path actually written.
    unsigned long GetFileFromUrl(CURLItem& item, CString& path);
    unsigned long GetFileFromUrl(CString& url, CString& path, CString requestHeaders, CString postData);
    // Sends the file's bytes (a POST); 1 and the response's page text. On failure the error
    // text goes to *error when error is not null.
    int PutFileToServer(CURLItem& item, CString path, CString& response, CString* error);
    int PutFileToServer(CString& url, CString path, CString& response, CString boundary,
                        CString requestHeaders, CString postData, CString* error);
    // 1 and the raw response headers; the body is not read.
    int GetHeaderFromUrl(CString& url, CString& headers);

    // ---- Helpers.
    // Trims url, drops its fragment, puts "http://" before an address without scheme and "/"
    // after a bare host (url changes in place), then splits it. 0 for an empty address, another
    // scheme or an address the splitter refuses.
    int ParseURL(CString& url, CString& server, CString& object, INTERNET_PORT& port, DWORD& serviceType);
    // Takes the first line holding name (without case) out of headers, CR LF included, and
    // returns what follows the name and one character, untrimmed; empty when either text is
    // empty, the name is missing or no CR LF follows it.
    CString GetRequestHeaderLine(CString& headers, CString name);
    // The code of a status line ("HTTP/1.1 200 OK" gives 200); 0 for empty text or no blank.
    int GetResponseCode(CString statusLine);
    // 1 and the absolute target in newUrl when the page's head asks for a META refresh to an
    // address not yet visited and the visited list holds at most 5 addresses. The fourth text is
    // not read.
    int CheckHtmlIsRefresh(CString url, CString& html, CString responseHeaders, CString unused,
                           CString& newUrl, VisitedMap& visited);
    // The trimmed value of the first "location" header of a raw block; empty when missing.
    CString GetLocationUrl(CString headers);
    // 1 when location, made absolute against url, differs from url (without case); url then
    // holds it.
    int IsUrlLocation(CString location, CString& url);

    // ---- Notifications and progress texts; the base versions do nothing or write a trace.
    // The format of progress or failure text id (1312-1330), or empty.
    virtual CString GetStatusMessage(unsigned int id);
    virtual void DumpHttpClientError(CString function, CString url, CString error);
    // The settings each attempt of item works with, a copy of the client's taken as it starts;
    // a subclass may change them for that request alone (the server log-on of the request's
    // site). Runs on the attempt's thread.
    virtual void AdjustRequestSettings(const CURLItem& item, HttpClientSettings& settings) {
        (void)item, (void)settings;
    }
    // Whether an attempt of item made on a job thread of this client runs on a worker thread of
    // its own (true) or on the job thread itself (false). A worker lets the job give up an attempt
    // whose notifications hang (GetHttpProxyItem, OnHttpClientOperateStatus, GetStatusMessage,
    // OnReceiveHttpResponse, the file and upload notifications, DumpHttpClientError): answer false
    // only when those return soon. Without a worker the transfer watches the progress wait itself
    // (abort after one wait without progress), and stop, abort and every limit work as with one.
    // True for a subclass, false for a plain CHttpClient; calls on any other thread always use a
    // worker. Runs on the job thread.
    virtual bool AttemptNeedsWorker(const CURLItem& item);
    // Whether a job started on a job thread of this client (a notification starting the next
    // page) waits for the job thread's present job to end and then runs on that thread (true),
    // instead of going to another thread at once (false): no hand-off and no wake-up. Answer true
    // only when the notifications return soon after starting jobs and never wait for a job they
    // started. False by default. Runs on the job thread.
    virtual bool JobFollowsOnJobThread() { return false; }
    virtual void OnHttpClientIdle() {}
    virtual void OnHttpClientCountChange() {}
    virtual void DoUndefineOperater(CURLItem item) { (void)item; }
    // Before a request whose item has no proxy: copies the client-wide proxy into the item and
    // returns 1, or returns 0 when there is none.
    virtual int GetHttpProxyItem(CURLItem& item);
    // After a page attempt whose proxy, chosen by GetHttpProxyItem, could not be reached (error
    // is the reason; tried counts the proxies passed over for the page so far): true when the
    // item's proxy was replaced so that the next attempt goes through another proxy; that attempt
    // does not count against the retries. By default the proxy chooser's answer, or false.
    virtual bool TakeOtherProxy(CURLItem& item, const CString& error, int tried);
    virtual void OnHttpClientOperateStatus(CURLItem& item, CString text);
    // The final response's raw header block, before its status is looked at.
    virtual void OnReceiveHttpResponse(CURLItem& item, CString headers) { (void)item, (void)headers; }
    virtual void OnStartDownloadFile(CURLItem& item) { (void)item; }
    virtual void OnDownloadFileFail(CURLItem& item, CString error) { (void)item, (void)error; }
    // Before a download opens its file (the item's address and redirect flag already those of
    // the final response): may change path; 0 refuses the download with error.
    virtual int OnDownloadFileStart(CURLItem& item, CString& path, CString headers, CString& error);
    virtual void OnDownloadFileComplete(CURLItem& item, CString path, unsigned long bytes) {
        (void)item, (void)path, (void)bytes;
    }
    // After every chunk written to the file, with the bytes written so far.
    virtual void OnReceiveFileProgress(CURLItem& item, int total) { (void)item, (void)total; }
    virtual void OnStartUploadFile(CURLItem& item) { (void)item; }
    virtual void OnUploadFileFail(CURLItem& item, CString error) { (void)item, (void)error; }
    virtual void OnUploadFileProgress(CURLItem& item, int value) { (void)item, (void)value; }
    virtual void OnUploadFileComplete(CURLItem& item, CString path, unsigned long value) {
        (void)item, (void)path, (void)value;
    }
    virtual void OnDownloadHtmlFail(CURLItem& item, CString headers, CString error) {
        (void)item, (void)headers, (void)error;
    }
    virtual void OnDownloadHtmlComplete(CURLItem& item, CString html, CString headers, CString extra) {
        (void)item, (void)html, (void)headers, (void)extra;
    }

protected:
    // Kinds of an asynchronous job.
    enum { kJobUndefined = 0, kJobFile = 1, kJobPage = 2, kJobUpload = 3, kJobHeaders = 4 };

    // ---- Jobs.
    // The body of a job thread: kind 0 DoUndefineOperater; kinds 1-4 counted around
    // DoHttpClientThread; other kinds nothing.
    void XHttpClientThread(int kind, CURLItem& item);
    // Runs the request of a job kind and calls its completion or failure notification.
    void DoHttpClientThread(int kind, CURLItem& item);
    // Runs body on a thread of this client at the lowest priority that runs nothing else
    // meanwhile (a waiting one or a new one); false when no thread could be made.
    bool StartClientThread(std::function<void()> body);
    // The same for an attempt's worker, on a thread that runs only workers.
    bool StartWorkerThread(std::function<void()> body);
    // Runs a notification off the caller's thread: inline on a thread of this client, else on
    // another thread of it, waited for at most the progress wait.
    void RunNotification(std::function<void()> notify);
    // Off the caller's thread: progress text 1318 with the item's address, or text when given.
    void ReportStopped(const CURLItem& item, const CString& text = CString());
    // Off the caller's thread: DumpHttpClientError(function, url, empty).
    void DumpErrorOffCaller(const wchar_t* function, const CString& url);

    // ---- Retry loops: the set attempts at most; codes 1, 4 and 6 try again. The error text and
    // code of the last attempt come back on failure.
    // The synchronous page fetches by address: url, header lines and post data (text, or bytes
    // when the text is empty) into a fresh item; url becomes the final address on success.
    int FetchHtmlFromAddress(CString& url, CString& html, CString& responseHeaders, CString& extra,
                             const CString& requestHeaders, const CString& postData,
                             const CStringA& postBytes);
    // A page fetch: a visited list holding the start address, then RequestHtmlFromURL.
    int FetchHtmlFromURL(CURLItem& item, CString& html, CString& headers, CString& extra, CString& error,
                         int& errorCode);
    // Page attempts, then the META refresh the page asks for, followed with a fresh loop.
    int RequestHtmlFromURL(CURLItem& item, CString& html, CString& headers, CString& extra, CString& error,
                           int& errorCode, VisitedMap& visited);
    unsigned long RequestFileFromURL(CURLItem& item, CString& path, CString& error, int& errorCode);
    int RequestUploadFile(CURLItem& item, const CString& path, CString& response, CString& error,
                          int& errorCode);
    int RequestHeaderFromURL(CURLItem& item, CString& headers, CString& error, int& errorCode);

    // ---- One attempt each: a context, run, results copied back.
    int DoRequestHtmlFromURL(CURLItem& item, CString& html, CString& headers, CString& extra, CString& error,
                             int& errorCode);
    unsigned long DoRequestFileFromURL(CURLItem& item, CString& path, CString& error, int& errorCode,
                                       int& succeeded);
    int DoRequestUploadFile(CURLItem& item, const CString& path, CString& response, CString& error,
                            int& errorCode);
    int DoRequestHeaderFromURL(CURLItem& item, CString& headers, CString& error, int& errorCode);
    // Runs the context's attempt: true when it succeeded, its results then in the context.
    // Otherwise false with the attempt's error and errorCode (code 1 when it was given up).
    bool RunAttempt(const std::shared_ptr<CHttpRequestContext>& context, CString& error, int& errorCode);
    // A context of the kind for this client, holding a copy of item and of the settings.
    std::shared_ptr<CHttpRequestContext> NewRequestContext(int kind, const CURLItem& item);
    // Runs the context's attempt on a worker thread and waits for it (on a job thread of this
    // client whose AttemptNeedsWorker says no worker is needed, runs it there): 1 when the outcome
    // is in the context. 0 when the attempt was given up after three progress waits without progress: the
    // context then belongs to the late worker, whose results are thrown away, and the attempt failed with
    // code 1.
    int DoRequestHttpSmthFromURL(const std::shared_ptr<CHttpRequestContext>& context);
    // The worker thread of an attempt: DoRequestSmthThread, then the marks of its end
    // (m_bThreadExited, hThreadExit, hRequestDone).
    void RunRequestWorker(const std::shared_ptr<CHttpRequestContext>& context);
    // The attempt's steps: address, proxy, handle, connection, request, response.
    void DoRequestSmthThread(CHttpRequestContext* context);
    // True when the attempt is to end at this check: the client was stopped or the attempt
    // aborted.
    bool IsAttemptAbandoned(CHttpRequestContext* context) const;
    // Signals hRequestActive (the attempt made progress: a step completed or bytes moved), at
    // most once per sixteenth of the progress wait, so that the waiting caller is not woken for
    // every chunk. Worker thread only.
    void SignalProgress(CHttpRequestContext* context);
    // An attempt its caller runs (m_bOnCaller): signals hRequestAbort once the progress wait has
    // passed since the last progress, as a waiting caller would. Nothing for others.
    static void CheckProgressWait(CHttpRequestContext* context);

    // ---- The request registry, shared by every client of the process.
    // The next id: 1 after StartHttpClient, then 2 ... kMaxRequestContextIndex and round again.
    static unsigned int GetRequestContextIndex();
    // Hands out the next id not in use and registers the context under it, in one step; the id,
    // also in m_nContextID, or 0 when none is free or the context is null.
    static unsigned int RegisterNewRequestContext(const std::shared_ptr<CHttpRequestContext>& context);
    // Registers the context under its m_nContextID: 0 for a null context, id 0 or an id in use
    // (whose entry stays as it is), else 1.
    static int RegisterRequestContext(const std::shared_ptr<CHttpRequestContext>& context);
    // Removes the id; 1.
    static int UnRegisterRequestContext(unsigned int id);
    // The context registered under id, or null.
    static std::shared_ptr<CHttpRequestContext> GetRequestContext(unsigned int id);

    // ---- The stages of an attempt; each returns 1, or 0 with the context's error set.
    // A new easy handle with the item's proxy (code 6 when none can be made).
    int OpenInternetRequestSession(CHttpRequestContext* context);
    // The scheme, server and port to connect to.
    int OpenInternetRequestConnection(CHttpRequestContext* context, const wchar_t* server,
                                      INTERNET_PORT port);
    // Method, object, header lines, referrer and body.
    int RequestInternetFile(CHttpRequestContext* context, const wchar_t* object);
    // Sends the request and reads the response (headers, status, body).
    int PerformInternetRequest(CHttpRequestContext* context);

    // ---- Response reading, driven by the transfer.
    // The final headers are in: stores them, OnReceiveHttpResponse, the status check, then the
    // start of the body reader of the request's kind. 0 stops the transfer.
    int OnResponseHeaders(CHttpRequestContext* context);
    int BeginReadHtml(CHttpRequestContext* context);
    int BeginReadFile(CHttpRequestContext* context);
    // The start of each chunk: progress, the stop and abort checks, the progress dots. 0 (the
    // error set, the transfer failed) when the read is to end.
    int StartChunk(CHttpRequestContext* context);
    // One chunk of the body; 0 stops the transfer.
    int ReadHtmlChunk(CHttpRequestContext* context, const char* data, size_t length);
    int ReadFileChunk(CHttpRequestContext* context, const char* data, size_t length);
    // The body is complete: a page is unpacked (its caller decodes it), a file closed and unpacked.
    int ReadHtmlFromRequestFile(CHttpRequestContext* context);
    // On the caller of a page or upload attempt that succeeded, once its worker has ended: the
    // received page to m_strHtml. 0 (code 6) when that failed.
    int DecodeReceivedPage(CHttpRequestContext* context);
    int ReadFileFromRequestFile(CHttpRequestContext* context);

    // Formats progress text id with args and hands it to OnHttpClientOperateStatus.
    template <class... Args>
    void ReportStatus(CURLItem& item, unsigned int id, const Args&... args) {
        CString format = GetStatusMessage(id);
        OnHttpClientOperateStatus(item, CString(FormatText(format.GetString(), args...)));
    }
    // Sets the context's error code and text.
    static void SetContextError(CHttpRequestContext* context, int code, const CString& text);

    // The attempts a retry loop makes.
    int RetryTimes() const;

    std::atomic<int> m_bStopped;
    CCriticalSection m_csClientCount;
    int m_nHttpClientCount GUARDED_BY(m_csClientCount);
    CCriticalSection m_csAbortEvents;
    // The abort event of every attempt in flight, each mapped to 1. An event is listed only
    // while its attempt's caller holds the context.
    std::map<Event*, int> m_mapAbortEvents GUARDED_BY(m_csAbortEvents);

private:
    friend struct HttpTransferAccess;

    mutable CCriticalSection m_csSettings;
    HttpClientSettings m_settings GUARDED_BY(m_csSettings);
    ProxyChooser m_proxyChooser GUARDED_BY(m_csSettings);
    // A subclass of this client started threads (set when they start; the type is complete then).
    std::atomic<bool> m_bSubclassThreads;

    // The charset the last page of each origin (scheme, host, port) named or was found in, which
    // an address's query of that origin goes out in, as a browser sends a link of the page.
    void NotePageCharset(const CString& url, const CString& readIn);
    // That charset of the origin, else siteCharset (the client's query charset, else its
    // undeclared one); empty: UTF-8.
    CString QueryCharset(const std::string& origin, const CString& siteCharset) const;
    mutable CCriticalSection m_csPageCharsets;
    std::map<std::string, CString> m_pageCharsets GUARDED_BY(m_csPageCharsets);

    // The job and worker threads; declared last so that it goes first.
    std::unique_ptr<HttpClientThreads> m_threads;
};
