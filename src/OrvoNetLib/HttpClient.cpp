// The client's construction, settings, progress texts, notifications and text helpers, and the
// request context.
#include "OrvoNetLib/HttpClient.h"

#include <curl/curl.h>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/markup/OXURL.h"
#include "OrvoNetLib/HttpClientThreads.h"
#include "OrvoNetLib/HttpTransfer.h"

// ---- Request context.

CHttpRequestContext::CHttpRequestContext()
    : m_nRequestType(kPage),
      m_pHttpClient(nullptr),
      m_bSecure(0),
      m_bThreadExited(0),
      m_nContextID(0),
      m_nPhase(0),
      m_nBytesRead(0),
      m_bSucceeded(0),
      m_nErrorCode(1),
      m_nLastProgress(0),
      m_hSession(nullptr) {}

CHttpRequestContext::~CHttpRequestContext() {
    ReleaseRequestContext();
}

void CHttpRequestContext::ResetRequestContext() {
    if (m_hSession) {
        curl_easy_cleanup(static_cast<CURL*>(m_hSession));
        m_hSession = nullptr;
    }
    m_pTransfer.reset();
    std::string().swap(m_pData);
}

void CHttpRequestContext::ReleaseRequestContext() {
    ResetRequestContext();
}

HttpTransfer::~HttpTransfer() {
    CloseFile();
    CloseUpload();
    if (headerList)
        curl_slist_free_all(headerList);
}

void HttpTransfer::CloseFile() {
    if (file) {
        std::fclose(file);
        file = nullptr;
    }
}

void HttpTransfer::CloseUpload() {
    if (uploadFile) {
        std::fclose(uploadFile);
        uploadFile = nullptr;
    }
}

// ---- Client.

CHttpClient::CHttpClient()
    : m_bStopped(0),
      m_nHttpClientCount(0),
      m_dwReqHtmlTimeOut(60000),
      m_dwReqFileTimeOut(60000),
      m_nRetryTimes(2),
      m_nProxyPort(0),
      m_nMaxReadFileSize(0),
      m_nMaxUnpackSize(kDefaultMaxUnpackSize),
      m_dwConnectTimeOut(30000),
      m_dwRequestStallTimeOut(45000),
      m_dwPageStallTimeOut(30000),
      m_dwFileStallTimeOut(45000),
      m_threads(std::make_unique<HttpClientThreads>(this)) {}

CHttpClient::~CHttpClient() {
    StopHttpClient();
    WaitForHttpClientThreads();
}

void CHttpClient::SetHttpClientProxy(CString host, int port, CString user, CString password, CString) {
    if (host.IsEmpty() || port <= 0) {
        m_strProxyHost.Empty();
        m_nProxyPort = 0;
        m_strProxyUser.Empty();
        m_strProxyPassword.Empty();
        return;
    }
    m_strProxyHost = host;
    m_nProxyPort = port;
    m_strProxyUser = user;
    m_strProxyPassword = password;
}

int CHttpClient::GetHttpProxyItem(CURLItem& item) {
    if (m_strProxyHost.IsEmpty() || m_nProxyPort <= 0)
        return 0;
    item.m_strProxyHost = m_strProxyHost;
    item.m_nProxyPort = m_nProxyPort;
    item.m_strProxyUser = m_strProxyUser;
    item.m_strProxyPassword = m_strProxyPassword;
    return 1;
}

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
        default:
            return CString();
    }
}

void CHttpClient::DumpHttpClientError(CString function, CString url, CString error) {
    g_AppLogger.LogTrace(L"Http Client Error in Function: %s Error:%s URL=%s", function, error, url);
}

void CHttpClient::OnHttpClientOperateStatus(CURLItem& item, CString text) {
    g_AppLogger.LogTrace(L"%s %s", item.m_strURL, text);
}

int CHttpClient::OnDownloadFileStart(CURLItem&, CString&, CString, CString&) {
    return 1;
}

void CHttpClient::SetContextError(CHttpRequestContext* context, int code, const CString& text) {
    context->m_nErrorCode = code;
    context->m_strError = text;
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
        CString lower(headers);
        lower.MakeLower();
        name.MakeLower();
        int at = lower.Find(name);
        if (at < 0)
            return CString();
        int end = lower.Find(L"\r\n", at + name.GetLength());
        if (end < 0)
            return CString();
        int valueStart = at + name.GetLength() + 1;
        CString value = valueStart < end ? headers.Mid(valueStart, end - valueStart) : CString();
        int lineStart = lower.Left(at).ReverseFind(L'\n') + 1;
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
    int end = statusLine.Find(L' ', start);
    CString code = end < 0 ? statusLine.Mid(start) : statusLine.Mid(start, end - start);
    code.Trim();
    int value = 0;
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
    CString value = headers.Mid(colon + 1, end - colon - 1);
    return value.Trim();
}

int CHttpClient::IsUrlLocation(CString location, CString& url) {
    if (location.IsEmpty())
        return 0;
    try {
        COXURL base;
        base.SetURL(url, CString());
        base.GetAbsoluteURL(location);
        if (location.CompareNoCase(url) != 0) {
            url = location;
            return 1;
        }
    } catch (...) {
        DumpHttpClientError(L"IsUrlLocation", url, CString());
    }
    return 0;
}
