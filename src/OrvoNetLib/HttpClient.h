// CHttpClient: the HTTP and HTTPS client through which the system fetches pages and files,
// uploads files and reads response headers, over libcurl. Each attempt of a request uses an
// easy handle of its own; a failed attempt is tried again when its error code says so. Pages
// are unpacked and decoded to text (CHttpBodyDecoder) and META refreshes are followed; files are
// streamed to disk. Cookies live in one store shared by every client of the process.
//
// Subclasses receive progress and results through the virtual notifications; they run on the
// thread that runs the request. A client's settings are set before requests start; StopHttpClient
// may be called from any thread.
#pragma once

#include <atomic>

#include "OrvoCmnDll/markup/OXURL.h"
#include "OrvoNetLib/HttpRequestContext.h"
#include "OrvoNetLib/URLItem.h"
#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

struct HttpTransferAccess;

class CHttpClient {
public:
    // The lower-case addresses a page fetch has visited, each mapped to 1.
    using VisitedMap = CMap<CString, const wchar_t*, int, int>;

    // Redirects followed in one attempt; one more fails the attempt with code 2.
    static constexpr long kMaxRedirects = 10;
    // A response header block longer than this fails the attempt with code 2.
    static constexpr long kMaxHeaderBytes = 256 * 1024;
    // The default bound of a page's unpacked body.
    static constexpr int kDefaultMaxUnpackSize = 64 * 1024 * 1024;

    CHttpClient();
    // Neither stops nor waits for requests; the owner stops the client first.
    virtual ~CHttpClient();
    CHttpClient(const CHttpClient&) = delete;
    CHttpClient& operator=(const CHttpClient&) = delete;

    // ---- Settings.
    // Stores the client-wide proxy; an empty host or a port <= 0 clears all four (port 0). The
    // fifth text is ignored.
    void SetHttpClientProxy(CString host, int port, CString user, CString password, CString unused);
    // Attempts per request (<= 0: none is made).
    void SetRetryTimes(int times) { m_nRetryTimes = times; }
    // Bytes read from a response at most (<= 0: no limit): a page over it fails with code 2, a
    // file over it ends with 0 bytes.
    void SetMaxReadFileSize(int bytes) { m_nMaxReadFileSize = bytes; }
    // Bound of a page's unpacked body and received body, and of an unpacked file (<= 0: none).
    void SetMaxUnpackSize(int bytes) { m_nMaxUnpackSize = bytes; }
    void SetReqHtmlTimeOut(unsigned long ms) { m_dwReqHtmlTimeOut = static_cast<DWORD>(ms); }
    void SetReqFileTimeOut(unsigned long ms) { m_dwReqFileTimeOut = static_cast<DWORD>(ms); }

    // ---- Control.
    // Makes the running request end at its next check and every later one fail at once.
    void StopHttpClient();
    // Clear the stop flag.
    void StartHttpClient();
    void ResetHttpClient();

    // ---- Synchronous operations: each returns when the request is over.
    // 1 and the page text; url becomes the final address.
    int GetHtmlFromUrl(CString& url, CString& html);
    // 1 and the page text; the item's address and redirect flag are updated.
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
    // The format of progress text id (1312-1322), or empty.
    virtual CString GetStatusMessage(unsigned int id);
    virtual void DumpHttpClientError(CString function, CString url, CString error);
    virtual void OnHttpClientIdle() {}
    virtual void OnHttpClientCountChange() {}
    virtual void DoUndefineOperater(CURLItem item) { (void)item; }
    // Before a request whose item has no proxy: copies the client-wide proxy into the item and
    // returns 1, or returns 0 when there is none.
    virtual int GetHttpProxyItem(CURLItem& item);
    virtual void OnHttpClientOperateStatus(CURLItem& item, CString text);
    // The final response's raw header block, before its status is looked at.
    virtual void OnReceiveHttpResponse(CURLItem& item, CString headers) { (void)item, (void)headers; }
    virtual void OnStartDownloadFile(CURLItem& item) { (void)item; }
    virtual void OnDownloadFileFail(CURLItem& item, CString error) { (void)item, (void)error; }
    // Before a download opens its file: may change path; 0 refuses the download with error.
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
    // ---- Retry loops: m_nRetryTimes attempts at most; codes 1, 4 and 6 try again. The error
    // text and code of the last attempt come back on failure.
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
    // Runs the context's attempt to its end; returns 1; the outcome is in the context.
    int DoRequestHttpSmthFromURL(CHttpRequestContext& context);
    // The worker body of an attempt, then the marks of its end (m_bThreadExited, hThreadExit,
    // hRequestDone).
    void RunRequestWorker(CHttpRequestContext* context);
    // The attempt's steps: address, proxy, handle, connection, request, response.
    void DoRequestSmthThread(CHttpRequestContext* context);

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
    // One chunk of the body; 0 stops the transfer.
    int ReadHtmlChunk(CHttpRequestContext* context, const char* data, size_t length);
    int ReadFileChunk(CHttpRequestContext* context, const char* data, size_t length);
    // The body is complete: a page is unpacked and decoded, a file closed and unpacked.
    int ReadHtmlFromRequestFile(CHttpRequestContext* context);
    int ReadFileFromRequestFile(CHttpRequestContext* context);

    // Formats progress text id with args and hands it to OnHttpClientOperateStatus.
    template <class... Args>
    void ReportStatus(CURLItem& item, unsigned int id, const Args&... args) {
        CString format = GetStatusMessage(id);
        OnHttpClientOperateStatus(item, CString(FormatText(format.GetString(), args...)));
    }
    // Sets the context's error code and text.
    static void SetContextError(CHttpRequestContext* context, int code, const CString& text);

    std::atomic<int> m_bStopped;
    DWORD m_dwReqHtmlTimeOut;
    DWORD m_dwReqFileTimeOut;
    int m_nRetryTimes;
    CString m_strProxyHost;
    int m_nProxyPort;
    CString m_strProxyUser;
    CString m_strProxyPassword;
    int m_nMaxReadFileSize;
    int m_nMaxUnpackSize;
    // Transfer limits in ms: connecting, and the longest time without progress before the
    // response (m_dwRequestStallTimeOut), while a page is read and while a file is read.
    DWORD m_dwConnectTimeOut;
    DWORD m_dwRequestStallTimeOut;
    DWORD m_dwPageStallTimeOut;
    DWORD m_dwFileStallTimeOut;

private:
    friend struct HttpTransferAccess;
};
