// The client's construction, settings, progress texts, notifications and text helpers.
#include "OrvoNetLib/HttpClient.h"

#include <cstdio>
#include <cstdlib>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/markup/OXURL.h"
#include "OrvoNetLib/HttpClientThreads.h"

// ---- Client.

CHttpClient::CHttpClient()
    : m_bStopped(0),
      m_nHttpClientCount(0),
      m_bSubclassThreads(false),
      m_threads(std::make_unique<HttpClientThreads>(this)) {}

// The check relies on a flag set when the threads started, because in this body the object's type
// is already plain CHttpClient and can no longer show that a subclass existed.
CHttpClient::~CHttpClient() {
    // Past this point the subclass part is gone: one of its notifications running now, or
    // started by a thread still alive, would use a destroyed object.
    if (m_bSubclassThreads && m_threads->StartedSinceJoin()) {
        std::fputs(
            "CHttpClient: a subclass was destroyed while threads of the client could still call its "
            "notifications; its destructor must call ShutdownHttpClient() first\n",
            stderr);
        std::abort();
    }
    // For a subclass that kept the contract this is a second call. m_threads still exists here, as
    // members are destroyed only after this body.
    ShutdownHttpClient();
}

// The returned copy is made before the guard releases the lock, so its fields belong together even
// while setters run on other threads.
HttpClientSettings CHttpClient::GetSettings() const {
    ScopedLock<CCriticalSection> guard(m_csSettings);
    return m_settings;
}

// Getting, editing and setting back takes the lock twice, so a setter called by another thread in
// between is overwritten. Use the single setters to change one value.
void CHttpClient::SetSettings(const HttpClientSettings& settings) {
    ScopedLock<CCriticalSection> guard(m_csSettings);
    m_settings = settings;
}

void CHttpClient::SetHttpClientProxy(CString host, int port, CString user, CString password, CString) {
    ScopedLock<CCriticalSection> guard(m_csSettings);
    // Host and port are only useful as a pair, so if either is missing the log-on is dropped too
    // and no old password stays behind.
    if (host.IsEmpty() || port <= 0) {
        m_settings.proxyHost.Empty();
        m_settings.proxyPort = 0;
        m_settings.proxyUser.Empty();
        m_settings.proxyPassword.Empty();
        return;
    }
    m_settings.proxyHost = host;
    m_settings.proxyPort = port;
    m_settings.proxyUser = user;
    m_settings.proxyPassword = password;
}

void CHttpClient::SetRetryTimes(int times) {
    ScopedLock<CCriticalSection> guard(m_csSettings);
    m_settings.retryTimes = times;
}

void CHttpClient::SetMaxReadFileSize(int bytes) {
    ScopedLock<CCriticalSection> guard(m_csSettings);
    m_settings.maxReadFileSize = bytes;
}

void CHttpClient::SetMaxUnpackSize(int bytes) {
    ScopedLock<CCriticalSection> guard(m_csSettings);
    m_settings.maxUnpackSize = bytes;
}

void CHttpClient::SetUndeclaredCharset(const CString& charset) {
    ScopedLock<CCriticalSection> guard(m_csSettings);
    m_settings.undeclaredCharset = charset;
}

void CHttpClient::SetPostCharset(const CString& charset) {
    ScopedLock<CCriticalSection> guard(m_csSettings);
    m_settings.postCharset = charset;
}

void CHttpClient::SetQueryCharset(const CString& charset) {
    ScopedLock<CCriticalSection> guard(m_csSettings);
    m_settings.queryCharset = charset;
}

void CHttpClient::SetReqHtmlTimeOut(unsigned long ms) {
    ScopedLock<CCriticalSection> guard(m_csSettings);
    m_settings.reqHtmlTimeOut = static_cast<DWORD>(ms);
}

void CHttpClient::SetReqFileTimeOut(unsigned long ms) {
    ScopedLock<CCriticalSection> guard(m_csSettings);
    m_settings.reqFileTimeOut = static_cast<DWORD>(ms);
}

void CHttpClient::SetTrustedCAFile(const wchar_t* path) {
    ScopedLock<CCriticalSection> guard(m_csSettings);
    // A null pointer becomes empty text here, so readers of the setting have one form of "none" to
    // test.
    m_settings.trustedCAFile = path ? path : L"";
}

void CHttpClient::SetTransferTimeOut(unsigned long ms) {
    ScopedLock<CCriticalSection> guard(m_csSettings);
    m_settings.transferTimeOut = static_cast<DWORD>(ms);
}

void CHttpClient::SetLowSpeedLimit(long bytesPerSecond, long seconds) {
    ScopedLock<CCriticalSection> guard(m_csSettings);
    // Both values are stored or neither: (10, 0) gives 0 and 0, never a limit without its time
    // span.
    m_settings.lowSpeedLimit = bytesPerSecond > 0 && seconds > 0 ? bytesPerSecond : 0;
    m_settings.lowSpeedTime = bytesPerSecond > 0 && seconds > 0 ? seconds : 0;
}

int CHttpClient::RetryTimes() const {
    ScopedLock<CCriticalSection> guard(m_csSettings);
    return m_settings.retryTimes;
}

void CHttpClient::SetProxyChooser(ProxyChooser chooser) {
    ScopedLock<CCriticalSection> guard(m_csSettings);
    // A call already running works on its own copy of the old chooser; the new one counts from the
    // next question on.
    m_proxyChooser = std::move(chooser);
}

int CHttpClient::GetHttpProxyItem(CURLItem& item) {
    ProxyChooser chooser;
    {
        // The chooser is copied under the lock but called outside it, so a slow one does not hold
        // up threads that read or change settings.
        ScopedLock<CCriticalSection> guard(m_csSettings);
        chooser = m_proxyChooser;
    }
    // A null error marks the first question for this item; TakeOtherProxy passes the reason
    // instead.
    if (chooser && chooser(item, nullptr, 0))
        return 1;
    // All four proxy values are read under one lock, so a host is never paired with the port or
    // password of another proxy. The test is repeated because SetSettings stores what it is given.
    ScopedLock<CCriticalSection> guard(m_csSettings);
    if (m_settings.proxyHost.IsEmpty() || m_settings.proxyPort <= 0)
        return 0;
    item.m_strProxyHost = m_settings.proxyHost;
    item.m_nProxyPort = m_settings.proxyPort;
    item.m_strProxyUser = m_settings.proxyUser;
    item.m_strProxyPassword = m_settings.proxyPassword;
    return 1;
}

// The client-wide proxy is not a fallback here: without a chooser the answer is false and the item
// keeps its proxy.
bool CHttpClient::TakeOtherProxy(CURLItem& item, const CString& error, int tried) {
    ProxyChooser chooser;
    {
        ScopedLock<CCriticalSection> guard(m_csSettings);
        chooser = m_proxyChooser;
    }
    return chooser && chooser(item, &error, tried);
}

// ReportStatus fills these formats, so an override must keep the placeholders' types and order:
// 1312 takes a number and two texts, 1322 a text and then a number, 1329 and 1330 a 64-bit number.
CString CHttpClient::GetStatusMessage(unsigned int id) {
    switch (id) {
        case 1312:
            return L"第%d次采集%s发生错误:%s";
        case 1314:
            return L"解析链接地址:%s失败";
        case 1315:
            return L"开始读取%s的数据";
        case 1316:
            return L"正在读取%s的数据";
        case 1317:
            return L"正在向%s请求%s";
        case 1318:
            return L"采集链接:%s时受到中断";
        case 1319:
            return L"由于%s采集%s失败";
        case 1320:
            return L"采集链接:%s时重定向到:%s";
        case 1321:
            return L"已完成读取%s的数据";
        case 1322:
            return L"向%s请求数据已超过%d次，不再作尝试!";
        case 1323:
            return L"正在连接到%s";
        case 1324:
            return L"用户中断";
        case 1325:
            return L"响应头超过%d字节的上限";
        case 1326:
            return L"用户中断文件读取";
        case 1327:
            return L"读取文件失败";
        case 1328:
            return L"打开文件:%s失败";
        case 1329:
            return L"读取的数据超过%I64d字节的上限";
        case 1330:
            return L"解压后的数据超过%I64d字节的上限";
        default:
            return CString();
    }
}

void CHttpClient::DumpHttpClientError(CString function, CString url, CString error) {
    // The format names the error before the address, so the arguments are not in parameter order.
    g_AppLogger.LogTrace(L"Http Client Error in Function: %s Error:%s URL=%s", function, error, url);
}

void CHttpClient::OnHttpClientOperateStatus(CURLItem& item, CString text) {
    g_AppLogger.LogTrace(L"%s %s", item.m_strURL, text);
}

int CHttpClient::OnDownloadFileStart(CURLItem&, CString&, CString, CString&) {
    // Any download is accepted, with its path left as it was.
    return 1;
}

void CHttpClient::SetContextError(CHttpRequestContext* context, int code, const CString& text) {
    context->m_nErrorCode = code;
    context->m_strError = text;
    // Clearing the success mark along with setting the code keeps the two from contradicting each
    // other. The context must not be null.
    context->m_bSucceeded = 0;
}

// ---- Text helpers.

int CHttpClient::ParseURL(CString& url, CString& server, CString& object, INTERNET_PORT& port,
                          DWORD& serviceType) {
    try {
        url.Trim();
        if (url.IsEmpty())
            return 0;
        int hash = url.Find(L'#');
        if (hash >= 0)
            url.Truncate(hash);
        CString lower(url);
        lower.MakeLower();
        if (lower.Find(L"http://") != 0 && lower.Find(L"https://") != 0) {
            int scheme = lower.Find(L"://");
            if (scheme >= 0 && scheme < 7)
                return 0;
            url.Insert(0, L"http://");
        }
        int slashes = 0;
        for (wchar_t c : url.str())
            slashes += c == L'/';
        if (slashes < 3)
            url += L'/';
        // The splitter must run first, since it fills server; an address that yields no host is
        // refused.
        return AfxParseURL(url, serviceType, server, object, port) && !server.IsEmpty() ? 1 : 0;
    } catch (const std::exception& e) {
        DumpHttpClientError(L"ParseTheUrl", url, CString::FromUtf8(e.what()));
    } catch (...) {
        DumpHttpClientError(L"ParseTheUrl", url, CString());
    }
    return 0;
}

CString CHttpClient::GetRequestHeaderLine(CString& headers, CString name) {
    try {
        if (headers.IsEmpty() || name.IsEmpty())
            return CString();
        // Searching is done in the lower-case copy and cutting in headers, so the value keeps its
        // case. In "A: 1\r\nHost: x\r\n", "host" is found at 6 and its line ends at 13.
        CString lower(headers);
        lower.MakeLower();
        name.MakeLower();
        int at = lower.Find(name);
        if (at < 0)
            return CString();
        int end = lower.Find(L"\r\n", at + name.GetLength());
        if (end < 0)
            return CString();
        // The extra 1 skips the colon. In the example the value starts at 11 and is " x"; a name
        // with nothing after it gives empty text rather than a negative length.
        int valueStart = at + name.GetLength() + 1;
        CString value = valueStart < end ? headers.Mid(valueStart, end - valueStart) : CString();
        // On the first line no line feed is found, and -1 + 1 gives the start of the block.
        int lineStart = lower.Left(at).ReverseFind(L'\n') + 1;
        // The 2 takes the CR LF along, so no blank line is left to end the block early. The
        // example keeps "A: 1\r\n".
        headers.Delete(lineStart, end + 2 - lineStart);
        return value;
    } catch (...) {
        DumpHttpClientError(L"GetRequestHeaderLine", CString(), CString());
    }
    return CString();
}

int CHttpClient::GetResponseCode(CString statusLine) {
    if (statusLine.IsEmpty())
        return 0;
    int blank = statusLine.Find(L' ');
    if (blank < 0)
        return 0;
    int start = blank;
    while (statusLine.GetAt(start) == L' ')
        ++start;
    // For "HTTP/1.1 200 OK" the code runs from 9 to 12. Without a reason text the rest of the line
    // is taken, and Trim removes its line end.
    int end = statusLine.Find(L' ', start);
    CString code = end < 0 ? statusLine.Mid(start) : statusLine.Mid(start, end - start);
    code.Trim();
    int value = 0;
    // Reading stops at the first non-digit, so text without leading digits gives 0. The bound
    // stops after at most nine significant digits, before the int could overflow.
    for (int i = 0; i < code.GetLength() && code[i] >= L'0' && code[i] <= L'9' && value < 100000000; ++i)
        value = value * 10 + (code[i] - L'0');
    return value;
}

CString CHttpClient::GetLocationUrl(CString headers) {
    CString lower(headers);
    lower.MakeLower();
    int at = lower.Find(L"location");
    if (at < 0)
        return CString();
    int colon = lower.Find(L':', at);
    if (colon < 0)
        return CString();
    int end = lower.Find(L"\r\n", colon);
    if (end < 0)
        return CString();
    // For "Location: /a\r\n" the colon is at 8 and the end at 12, which gives the three characters
    // " /a", trimmed to "/a".
    CString value = headers.Mid(colon + 1, end - colon - 1);
    return value.Trim();
}

int CHttpClient::IsUrlLocation(CString location, CString& url) {
    if (location.IsEmpty())
        return 0;
    try {
        COXURL base;
        base.SetURL(url, CString());
        // location is a copy owned by this call, so making it absolute does not touch the caller's
        // text.
        base.GetAbsoluteURL(location);
        // A target that differs only in case counts as the same address; url then stays unchanged,
        // as it does after an exception.
        if (location.CompareNoCase(url) != 0) {
            url = location;
            return 1;
        }
    } catch (...) {
        DumpHttpClientError(L"IsUrlLocation", url, CString());
    }
    return 0;
}
