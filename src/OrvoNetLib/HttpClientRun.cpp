// Running requests: the synchronous operations, the retry loops with the META refresh of
// pages, one attempt with its copy-back, and the steps of an attempt's worker.
#include <curl/curl.h>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoNetLib/HttpClient.h"
#include "OrvoNetLib/HttpTransfer.h"

namespace {

// Decides whether the loops below spend another attempt on a failure. Code 1, which an attempt
// given up by its caller gets, is tried again; code 5, set for an address that cannot be parsed,
// is not, so a bad address fails on its first attempt.
bool IsTriedAgain(int errorCode) {
    return errorCode == 1 || errorCode == 4 || errorCode == 6 || errorCode == 7;
}

// Proxies a request passes over, at most, when they cannot be reached.
constexpr int kMaxProxySwitches = 16;

// MakeLower changes its string in place, hence the copy. The result is the key form of the visited
// map: two addresses that differ in case alone count as one.
CString Lower(const CString& text) {
    CString lower(text);
    return lower.MakeLower();
}

// The error text of an attempt given up by its caller.
CString GivenUpText(DWORD timeOut) {
    // The cast makes the DWORD match %u. With a limit of 60000 the text names three waits of 60000
    // ms, so the caller waited about 180 seconds since the last progress.
    CString text;
    text.Format(L"No progress within three waits of %u ms", static_cast<unsigned>(timeOut));
    return text;
}

}  // namespace

// ---- Synchronous operations.

int CHttpClient::GetHtmlFromUrl(CString& url, CString& html) {
    // The response headers and the extra result are dropped here. url is in and out: after a
    // success it holds the address the page finally came from.
    CString headers, extra;
    return FetchHtmlFromAddress(url, html, headers, extra, CString(), CString(), CStringA());
}

int CHttpClient::GetHtmlFromUrl(CURLItem& item, CString& html) {
    CString extra;
    return GetHtmlFromUrl(item, html, extra);
}

// The error text and code end in locals, so a caller of this form learns of a failure through the
// 0 alone.
int CHttpClient::GetHtmlFromUrl(CURLItem& item, CString& html, CString& extra) {
    CString headers, error;
    int code = 0;
    return FetchHtmlFromURL(item, html, headers, extra, error, code);
}

int CHttpClient::GetHtmlFromUrl(CString& url, CString& html, CString& responseHeaders, CString& extra,
                                CString requestHeaders, CString postData) {
    return FetchHtmlFromAddress(url, html, responseHeaders, extra, requestHeaders, postData, CStringA());
}

// Takes the post body as ready bytes and leaves the text form empty; the overload above does the
// reverse.
int CHttpClient::GetHtmlFromURL(CString& url, CString& html, CString& responseHeaders, CString& extra,
                                CString requestHeaders, CStringA postBytes) {
    return FetchHtmlFromAddress(url, html, responseHeaders, extra, requestHeaders, CString(), postBytes);
}

// The forms that take a page's address as a string meet here: the request is packed into a local
// item and then runs like one the caller supplied.
int CHttpClient::FetchHtmlFromAddress(CString& url, CString& html, CString& responseHeaders, CString& extra,
                                      const CString& requestHeaders, const CString& postData,
                                      const CStringA& postBytes) {
    CURLItem item;
    item.m_strURL = url;
    item.m_strReqHeaders = requestHeaders;
    item.m_strPostData = postData;
    item.m_strPostBytes = postBytes;
    CString error;
    int code = 0;
    if (!FetchHtmlFromURL(item, html, responseHeaders, extra, error, code))
        return 0;
    // Written on success only. After a failure the caller keeps the address it passed, even if the
    // item had already moved on to a refresh target.
    url = item.m_strURL;
    return 1;
}

// The result is the byte count, and 0 stands both for a failure and for a transfer that succeeded
// with 0 bytes; this form does not tell them apart.
unsigned long CHttpClient::GetFileFromUrl(CURLItem& item, CString& path) {
    CString error;
    int code = 0;
    return RequestFileFromURL(item, path, error, code);
}

unsigned long CHttpClient::GetFileFromUrl(CString& url, CString& path, CString requestHeaders,
                                          CString postData) {
    CURLItem item;
    item.m_strURL = url;
    item.m_strReqHeaders = requestHeaders;
    item.m_strPostData = postData;
    return GetFileFromUrl(item, path);
}

int CHttpClient::PutFileToServer(CURLItem& item, CString path, CString& response, CString* error) {
    CString text;
    int code = 0;
    int ok = RequestUploadFile(item, path, response, text, code);
    // error is optional and is written on failure only, so a text the caller already had there
    // survives a success.
    if (!ok && error)
        *error = text;
    return ok;
}

// The address the upload ended at stays in the local item; a caller that needs it uses the form
// taking a CURLItem.
int CHttpClient::PutFileToServer(CString& url, CString path, CString& response, CString boundary,
                                 CString requestHeaders, CString postData, CString* error) {
    CURLItem item;
    item.m_strURL = url;
    item.m_strBoundary = boundary;
    item.m_strReqHeaders = requestHeaders;
    item.m_strPostData = postData;
    return PutFileToServer(item, path, response, error);
}

int CHttpClient::GetHeaderFromUrl(CString& url, CString& headers) {
    CURLItem item;
    item.m_strURL = url;
    CString error;
    int code = 0;
    return RequestHeaderFromURL(item, headers, error, code);
}

// ---- Retry loops.

int CHttpClient::FetchHtmlFromURL(CURLItem& item, CString& html, CString& headers, CString& extra,
                                  CString& error, int& errorCode) {
    // Seeded with the start address, so that the refresh check also knows the page the chain began
    // with.
    VisitedMap visited;
    visited.SetAt(Lower(item.m_strURL).GetString(), 1);
    // Must precede the loop, which overwrites the item's address, headers and post data as soon as
    // it follows a refresh.
    item.KeepFirstRequest();
    return RequestHtmlFromURL(item, html, headers, extra, error, errorCode, visited);
}

// The inner loop tries one address until it succeeds or its attempts run out; the outer loop moves
// to the target of a META refresh and starts a new count of attempts. Returns 1 with the last page
// of the chain, or 0 with the error of the last failed attempt. An exception ends the whole
// request with 0.
int CHttpClient::RequestHtmlFromURL(CURLItem& item, CString& html, CString& headers, CString& extra,
                                    CString& error, int& errorCode, VisitedMap& visited) {
    try {
        // A proxy the client chose may be passed over for another when it cannot be reached; one
        // the caller named is kept.
        const bool chosenProxy = item.m_strProxyHost.IsEmpty() || item.m_nProxyPort < 1;
        // Counts over the whole refresh chain, not per address. As a switch uses up no attempt,
        // this bound is what ends the inner loop when proxy after proxy is unreachable: with 2
        // attempts, one address is tried at most 16 + 2 = 18 times.
        int switches = 0;
        // One pass of attempts per address of the refresh chain.
        while (true) {
            int ok = 0;
            const int retries = RetryTimes();
            for (int attempt = 0; attempt < retries && !ok; ++attempt) {
                g_AppLogger.LogDebug(L"采集线程:%d 已进入CHttpClient::RequestHtmlFromURL=====",
                                     item.m_nTaskID);
                // Looked at before each attempt, so a stop also prevents the retries and the next
                // page of a refresh chain.
                if (m_bStopped) {
                    ReportStopped(item);
                    // The text of an earlier failed attempt says more than the general one, so it
                    // is kept.
                    if (error.IsEmpty())
                        error = GetStatusMessage(1324);
                    g_AppLogger.LogDebug(L"采集线程:%d 已退出CHttpClient::RequestHtmlFromURL=====",
                                         item.m_nTaskID);
                    return 0;
                }
                // Writes the proxy it used back into the item. chosenProxy is therefore settled
                // before the loop: tested here, after a first attempt, a proxy picked by the
                // client would look like one the caller named.
                ok = DoRequestHtmlFromURL(item, html, headers, extra, error, errorCode);
                if (!ok && errorCode == 7 && chosenProxy && switches < kMaxProxySwitches &&
                    TakeOtherProxy(item, error, switches)) {
                    // Another proxy is no attempt of the page's own.
                    ++switches;
                    // Cancels the loop's own increment: attempt 0 goes to -1 and back to 0, so
                    // with two attempts allowed both are still left for the new proxy.
                    --attempt;
                    continue;
                }
                if (!ok && !IsTriedAgain(errorCode)) {
                    g_AppLogger.LogDebug(L"采集线程:%d 已退出CHttpClient::RequestHtmlFromURL=====",
                                         item.m_nTaskID);
                    return 0;
                }
            }
            // Reached when the attempts are used up, and also when the settings allow none; in
            // that case error and errorCode are as the caller passed them.
            if (!ok)
                return 0;
            g_AppLogger.LogDebug(L"采集线程:%d 已退出CHttpClient::RequestHtmlFromURL=====", item.m_nTaskID);

            // The page is the answer if refreshes are not followed, if it asks for none, or if it
            // names its own address. Without the last test a page that reloads itself periodically
            // could be fetched again and again.
            CString target;
            if (!GetSettings().followRefresh ||
                !CheckHtmlIsRefresh(item.m_strURL, html, headers, CString(), target, visited) ||
                target.CompareNoCase(item.m_strURL) == 0)
                return 1;
            // A refresh is a GET to the address the page chose, referred by this page.
            CString previous = item.m_strURL;
            item.m_bRedirected = 1;
            item.m_strURL = target;
            // Text, bytes and boundary all go: anything left would carry the first request's body
            // to an address the page picked.
            item.m_strPostData.Empty();
            item.m_strPostBytes.Empty();
            item.m_strBoundary.Empty();
            item.m_strReqHeaders.Format(L"Referer:%s\r\n", previous.GetString());
            visited.SetAt(Lower(target).GetString(), 1);
        }
    } catch (...) {
        DumpErrorOffCaller(L"RequestHtmlFromURL", item.m_strURL);
    }
    return 0;
}

// Same pattern as for pages, without refreshes or proxy switching: an unreachable proxy, code 7,
// uses up an ordinary attempt here.
unsigned long CHttpClient::RequestFileFromURL(CURLItem& item, CString& path, CString& error, int& errorCode) {
    try {
        const int retries = RetryTimes();
        for (int attempt = 0; attempt < retries; ++attempt) {
            if (m_bStopped) {
                CString format = GetStatusMessage(1318);
                error = CString(FormatText(format.GetString(), item.m_strURL));
                ReportStopped(item, error);
                return 0;
            }
            // Success has its own flag because a byte count of 0 does not mean failure.
            int succeeded = 0;
            unsigned long bytes = DoRequestFileFromURL(item, path, error, errorCode, succeeded);
            if (succeeded)
                return bytes;  // 0 bytes after the read limit: no further attempt
            if (!IsTriedAgain(errorCode))
                return 0;
        }
    } catch (...) {
        DumpErrorOffCaller(L"RequestFileFromURL", item.m_strURL);
    }
    return 0;
}

// An upload is repeated like any other request. An attempt that ran out of time may already have
// delivered the file, so the server can receive it more than once.
int CHttpClient::RequestUploadFile(CURLItem& item, const CString& path, CString& response, CString& error,
                                   int& errorCode) {
    try {
        const int retries = RetryTimes();
        for (int attempt = 0; attempt < retries; ++attempt) {
            if (m_bStopped) {
                CString format = GetStatusMessage(1318);
                error = CString(FormatText(format.GetString(), item.m_strURL));
                ReportStopped(item, error);
                return 0;
            }
            if (DoRequestUploadFile(item, path, response, error, errorCode))
                return 1;
            if (!IsTriedAgain(errorCode))
                return 0;
        }
    } catch (...) {
        DumpErrorOffCaller(L"RequestUploadFile", item.m_strURL);
    }
    return 0;
}

int CHttpClient::RequestHeaderFromURL(CURLItem& item, CString& headers, CString& error, int& errorCode) {
    try {
        const int retries = RetryTimes();
        for (int attempt = 0; attempt < retries; ++attempt) {
            if (m_bStopped) {
                ReportStopped(item);
                if (error.IsEmpty())
                    error = GetStatusMessage(1324);
                return 0;
            }
            if (DoRequestHeaderFromURL(item, headers, error, errorCode))
                return 1;
            if (!IsTriedAgain(errorCode))
                return 0;
        }
    } catch (...) {
        DumpErrorOffCaller(L"RequestHeaderFromURL", item.m_strURL);
    }
    return 0;
}

// ---- One attempt.

void CHttpClient::ReportStopped(const CURLItem& item, const CString& text) {
    // The item and text are captured by value, so the notification does not depend on the caller's
    // references; mutable makes the copied item modifiable for the callbacks.
    RunNotification([this, copy = CURLItem(item), text]() mutable {
        if (text.IsEmpty())
            ReportStatus(copy, 1318, copy.m_strURL);
        else
            OnHttpClientOperateStatus(copy, text);
    });
}

void CHttpClient::DumpErrorOffCaller(const wchar_t* function, const CString& url) {
    // Copies the name into a string the lambda can own, instead of capturing the bare pointer.
    CString name(function);
    RunNotification([this, name, url] { DumpHttpClientError(name, url, CString()); });
}

int CHttpClient::DoRequestHtmlFromURL(CURLItem& item, CString& html, CString& headers, CString& extra,
                                      CString& error, int& errorCode) {
    g_AppLogger.LogDebug(L"采集线程:%d 已进入CHttpClient::DoRequestHtmlFromURL=====", item.m_nTaskID);
    auto context = NewRequestContext(CHttpRequestContext::kPage, item);
    int ok = 0;
    // False means the caller gave up waiting, and the worker may still be writing to the context.
    // Nothing but its settings is read in this branch.
    if (!DoRequestHttpSmthFromURL(context)) {
        errorCode = 1;
        error = GivenUpText(context->m_settings.reqHtmlTimeOut);
        // Headers left from an earlier attempt must not pass for the answer to this one.
        headers.Empty();
    } else if (context->m_bSucceeded) {
        ok = 1;
        // The address after redirects; the retry loop uses it as the base of a refresh target and
        // as the referrer.
        item.m_strURL = context->m_urlItem.m_strURL;
        item.m_bRedirected = context->m_urlItem.m_bRedirected;
        // The worker has ended: the context's results are this caller's alone.
        html = std::move(context->m_strHtml);
        headers = std::move(context->m_strResponseHeaders);
        extra = context->m_strResultExtra;
    } else {
        // A failed attempt still hands over the headers it received, while html and extra keep
        // their former contents.
        errorCode = context->m_nErrorCode;
        error = context->m_strError;
        headers = context->m_strResponseHeaders;
    }
    // The item inside the context is the worker's until it has exited. After a given-up attempt
    // whose worker still runs, the caller's proxy fields stay as they were.
    if (context->m_bThreadExited) {
        // The proxy the attempt went through travels back with the item, so that the caller can
        // hand a pooled one back; a later attempt of the request keeps it.
        item.m_strProxyHost = context->m_urlItem.m_strProxyHost;
        item.m_nProxyPort = context->m_urlItem.m_nProxyPort;
        item.m_strProxyUser = context->m_urlItem.m_strProxyUser;
        item.m_strProxyPassword = context->m_urlItem.m_strProxyPassword;
    }
    g_AppLogger.LogDebug(L"采集线程:%d 已退出CHttpClient::DoRequestHtmlFromURL=====", item.m_nTaskID);
    return ok;
}

unsigned long CHttpClient::DoRequestFileFromURL(CURLItem& item, CString& path, CString& error, int& errorCode,
                                                int& succeeded) {
    auto context = NewRequestContext(CHttpRequestContext::kFile, item);
    // Has to be in the context before RunAttempt, which starts the work that reads it.
    context->m_strFilePath = path;
    succeeded = 0;
    if (!RunAttempt(context, error, errorCode))
        return 0;
    succeeded = 1;
    // The path is in and out: the caller gets the one the context holds at the end, and only after
    // a success.
    path = context->m_strFilePath;
    return context->m_nBytesRead;
}

int CHttpClient::DoRequestUploadFile(CURLItem& item, const CString& path, CString& response, CString& error,
                                     int& errorCode) {
    auto context = NewRequestContext(CHttpRequestContext::kUpload, item);
    context->m_strFilePath = path;
    if (!RunAttempt(context, error, errorCode))
        return 0;
    item.m_strURL = context->m_urlItem.m_strURL;
    // An upload's answer arrives in the same context field as a page's text.
    response = context->m_strHtml;
    return 1;
}

int CHttpClient::DoRequestHeaderFromURL(CURLItem& item, CString& headers, CString& error, int& errorCode) {
    auto context = NewRequestContext(CHttpRequestContext::kHeaders, item);
    if (!RunAttempt(context, error, errorCode))
        return 0;
    item.m_strURL = context->m_urlItem.m_strURL;
    headers = context->m_strResponseHeaders;
    return 1;
}

// Turns the outcomes of an attempt into one result for files, uploads and headers: given up (code
// 1, so it is tried again), failed with the worker's own code and text, or succeeded. error and
// errorCode are not touched on success.
bool CHttpClient::RunAttempt(const std::shared_ptr<CHttpRequestContext>& context, CString& error,
                             int& errorCode) {
    if (!DoRequestHttpSmthFromURL(context)) {
        errorCode = 1;
        error = GivenUpText(context->m_settings.reqHtmlTimeOut);
        return false;
    }
    if (context->m_bSucceeded)
        return true;
    errorCode = context->m_nErrorCode;
    error = context->m_strError;
    return false;
}

// ---- The worker.

void CHttpClient::DoRequestSmthThread(CHttpRequestContext* context) {
    // Works entirely on the context's own item, so the caller's item is not touched from this
    // thread. Any early return or exception leaves m_bSucceeded unset, which the waiting caller
    // reads as a failure.
    try {
        CURLItem& item = context->m_urlItem;
        CString server, object;
        INTERNET_PORT port = 0;
        DWORD serviceType = 0;
        // A client stopped by now takes the same exit as an unusable address. Code 5 is not one
        // that is tried again, so the request ends with this attempt.
        if (!ParseURL(item.m_strURL, server, object, port, serviceType) || m_bStopped) {
            SetContextError(context, 5, L"无效的链接地址");
            ReportStatus(item, 1314, item.m_strURL);
            return;
        }
        if (serviceType == AFX_INET_SERVICE_HTTPS)
            context->m_bSecure = 1;

        // Each step signals progress first and ends the attempt when it was abandoned meanwhile
        // (a notification may have run long).
        SignalProgress(context);
        // A proxy needs both a host and a port: a host with port 0 counts as none, and one is
        // picked here. A proxy kept from an earlier attempt passes this test and is used again.
        if (item.m_strProxyHost.IsEmpty() || item.m_nProxyPort < 1)
            GetHttpProxyItem(item);
        if (IsAttemptAbandoned(context))
            return;

        SignalProgress(context);
        // Comes before the session is opened, so that the steps below build on a reset context.
        context->ResetRequestContext();
        if (!OpenInternetRequestSession(context) || IsAttemptAbandoned(context))
            return;

        SignalProgress(context);
        OnHttpClientOperateStatus(item, CString(FormatText(GetStatusMessage(1323).GetString(), server)));
        if (!OpenInternetRequestConnection(context, server, port) || IsAttemptAbandoned(context))
            return;

        SignalProgress(context);
        ReportStatus(item, 1317, server, object);
        if (!RequestInternetFile(context, object) || IsAttemptAbandoned(context))
            return;

        SignalProgress(context);
        // Set after the last step alone; the caller may take the results as complete once it sees
        // this flag.
        if (PerformInternetRequest(context))
            context->m_bSucceeded = 1;
    } catch (...) {
        DumpHttpClientError(L"DoRequestSmthThread", CString(), CString());
    }
}
