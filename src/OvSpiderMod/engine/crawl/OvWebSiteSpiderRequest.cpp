// The crawler's answers to its HTTP client: progress texts, the error line, the proxy of each
// request and of the site, and a failed page request.
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoNetLib/URLItem.h"
#include "OrvoPlatform/core/Format.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/crawl/OvWebSiteSpider.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderProxies.h"
#include "OvSpiderMod/siterule/ISpiderProxy.h"

namespace {

// One row ties a message number to the key and the default text that StatusMessageText hands to
// SpiderLangText. The text goes out with its placeholders unfilled, so their order and types are a
// contract with whoever formats it.
struct StatusText {
    unsigned int code;
    const wchar_t* id;
    const wchar_t* text;
};

// The rows are searched from the top, so their order is free, but of two rows with one code only
// the first would be found. 1313 has no row and gives an empty text. Sizes in 1329 and 1330 are
// 64-bit (%I64d), while 1325 takes a plain %d.
constexpr StatusText kStatusTexts[] = {
    {1312, L"ID_SPIDEHTTPCLIENT_HTTPERRMESSAGE", L"第%d次采集%s发生错误:%s"},
    {1314, L"ID_SPIDEHTTPCLIENT_URLPARSEERROR", L"解析链接地址:%s失败"},
    {1315, L"ID_SPIDEHTTPCLIENT_STARTACCEPTURL", L"开始读取%s的数据"},
    {1316, L"ID_SPIDEHTTPCLIENT_READINGFILE", L"正在读取%s的数据"},
    {1317, L"ID_SPIDEHTTPCLIENT_SENDREQUEST", L"正在向%s请求%s"},
    {1318, L"ID_SPIDEHTTPCLIENT_DOWNLOADBRK", L"采集链接:%s时受到中断"},
    {1319, L"ID_SPIDEHTTPCLIENT_DOWNLOADFAIL", L"由于%s采集%s失败"},
    {1320, L"ID_SPIDEHTTPCLIENT_URLREDIRECT", L"采集链接:%s时重定向到:%s"},
    {1321, L"ID_SPIDEHTTPCLIENT_READFILEDONE", L"已完成读取%s的数据"},
    {1322, L"ID_SPIDEHTTPCLIENT_TRYTIMEEXCEED", L"向%s请求数据已超过%d次，不再作尝试!"},
    {1323, L"ID_SPIDEHTTPCLIENT_CONNECTING", L"正在连接到%s"},
    {1324, L"ID_SPIDEHTTPCLIENT_USERSTOPPED", L"用户中断"},
    {1325, L"ID_SPIDEHTTPCLIENT_HEADERTOOLONG", L"响应头超过%d字节的上限"},
    {1326, L"ID_SPIDEHTTPCLIENT_FILEREADSTOPPED", L"用户中断文件读取"},
    {1327, L"ID_SPIDEHTTPCLIENT_FILEREADFAIL", L"读取文件失败"},
    {1328, L"ID_SPIDEHTTPCLIENT_FILEOPENFAIL", L"打开文件:%s失败"},
    {1329, L"ID_SPIDEHTTPCLIENT_DATATOOLONG", L"读取的数据超过%I64d字节的上限"},
    {1330, L"ID_SPIDEHTTPCLIENT_UNPACKEDTOOLONG", L"解压后的数据超过%I64d字节的上限"},
};

// A proxy with a host and a port; an imported line may have left an entry without a port.
bool IsUsableProxy(ISpiderProxy* proxy) {
    // The null test comes first because NextLiveSiteProxy passes on whatever the pool returns. A
    // host with port 0 is refused.
    return proxy && !proxy->GetProxyServer().IsEmpty() && proxy->GetProxyPort() > 0;
}

// The pool entry row naming the item's proxy.
void ProxyRow(const CURLItem& item, COXObject& row) {
    // The item carries a proxy's values, not its pool entry, so HasProxy and FreeProxy are asked
    // with this row.
    row.SetAt(L"ProxyServer", item.m_strProxyHost);
    row.SetParamValue(L"ProxyPort", item.m_nProxyPort);
    row.SetAt(L"ProxyUserName", item.m_strProxyUser);
    row.SetAt(L"ProxyUserPswd", item.m_strProxyPassword);
}

// Host "p1", port 8080 and user "bob" give "p1:8080 bob"; without a user the blank stays at the
// end. The password is not in the key, so entries that differ only in it share one unreachable
// mark.
std::wstring ProxyKey(const CString& host, int port, const CString& user) {
    return (host + L":" + CString(FormatText(L"%d", port)) + L" " + user).str();
}

// Unlike ProxyKey this compares the password too. The proxy must not be null; NextLiveSiteProxy
// calls IsUsableProxy first.
bool IsItemProxy(const CURLItem& item, ISpiderProxy* proxy) {
    return proxy->GetProxyServer() == item.m_strProxyHost && proxy->GetProxyPort() == item.m_nProxyPort &&
           proxy->GetProxyUserName() == item.m_strProxyUser &&
           proxy->GetProxyUserPswd() == item.m_strProxyPassword;
}

// The reason a page fetch failed, for its URL-log row: the status line of a refused answer (the
// client hands over the whole response head), else the client's text.
CString FetchFailureText(const CString& error) {
    CString text = error;
    // "HTTP/1.1 403 Forbidden", a line break and more headers become just "HTTP/1.1 403
    // Forbidden". Without a line break the whole text stays.
    if (text.Left(5).CompareNoCase(L"HTTP/") == 0) {
        const int end = text.FindOneOf(L"\r\n");
        if (end >= 0)
            text = text.Left(end);
    }
    // Trimmed before the test for empty, so an error of blanks alone also gets the general text.
    text.Trim();
    return text.IsEmpty()
               ? COvWebSiteSpider::SpiderLangText(L"ID_SPIDEHTTPCLIENT_FETCHFAILED", L"下载页面失败")
               : text;
}

}  // namespace

// Looks the number up in kStatusTexts; an unknown one gives an empty string, not an error.
// Exceptions pass through here and are caught in GetStatusMessage.
CString COvWebSiteSpider::StatusMessageText(unsigned int id) {
    for (const StatusText& status : kStatusTexts)
        if (status.code == id)
            return SpiderLangText(status.id, status.text);
    return CString();
}

CString COvWebSiteSpider::GetStatusMessage(unsigned int id) {
    try {
        return StatusMessageText(id);
    } catch (...) {
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in GetStatusMessage");
        return CString();
    }
}

// The catch is silent because it is the logging itself that failed. The line names the error
// before the URL, the reverse of the parameters.
void COvWebSiteSpider::DumpHttpClientError(CString function, CString url, CString error) {
    try {
        g_AppLogger.LogError(L"Spider Client Error in Function: %s Error:%s URL=%s", function, error, url);
    } catch (...) {
    }
}

void COvWebSiteSpider::OnHttpClientOperateStatus(CURLItem& item, CString text) {
    try {
        // Task 3 with the text "用户中断" shows "采集线程:3 用户中断". A translated format must keep the
        // number before the text.
        CString format = SpiderLangText(L"ID_SPIDEHTTPCLIENT_HTTPSTATUS", L"采集线程:%d %s");
        ShowSpiderStatusText(CString(FormatText(format.GetString(), item.m_nTaskID, text)));
    } catch (...) {
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in OnHttpClientOperateStatus");
    }
}

// The pool's next usable entry other than except's proxy for a site using its proxies, one not
// found unreachable first; else null.
ISpiderProxy* COvWebSiteSpider::NextLiveSiteProxy(IOXSpiderSite* site, const CURLItem* except) {
    if (!site || !site->GetUseProxy())
        return nullptr;
    ISpiderProxies* pool = site->GetSiteProxies();
    // A missing pool counts as size 0, so the loop is skipped and null is returned.
    const INT_PTR size = pool ? pool->GetProxies().GetSize() : 0;
    ISpiderProxy* fallback = nullptr;
    // The counter only limits how often the pool is asked; the pool decides which entry comes
    // next. Without the limit, a pool of unusable entries would keep the loop going.
    for (INT_PTR i = 0; i < size; ++i) {
        ISpiderProxy* proxy = pool->GetNextProxy();
        if (!IsUsableProxy(proxy) || (except && IsItemProxy(*except, proxy)))
            continue;
        bool dead;
        {
            ScopedLock<CCriticalSection> hold(m_csDeadProxies);
            dead = m_deadProxies.count(ProxyKey(proxy->GetProxyServer(), proxy->GetProxyPort(),
                                                proxy->GetProxyUserName())) > 0;
        }
        if (!dead)
            return proxy;
        // The first usable entry marked unreachable is kept in reserve. With A marked and B not, B
        // is returned; with both marked it is A, so the site still goes through its own pool.
        if (!fallback)
            fallback = proxy;
    }
    return fallback;
}

// Asks the hook first, then the site's pool, then the client's own settings. An exception is
// logged and answered with 0.
int COvWebSiteSpider::GetHttpProxyItem(CURLItem& item) {
    try {
        IOXSpiderSite* site = GetCurrentSpiderSite();
        // The hook is loaded once into a local, so a hook removed meanwhile cannot turn the call
        // into one through null.
        if (PFNSPIDERPROXY hook = m_pfnProxy.load(); hook && hook(site, item, HookApp()))
            return 1;
        if (ISpiderProxy* proxy = NextLiveSiteProxy(site, nullptr)) {
            // All four values are copied, since TakeOtherProxy and HandleFailedPage later find the
            // pool entry by them.
            item.m_strProxyHost = proxy->GetProxyServer();
            item.m_nProxyPort = proxy->GetProxyPort();
            item.m_strProxyUser = proxy->GetProxyUserName();
            item.m_strProxyPassword = proxy->GetProxyUserPswd();
            return 1;
        }
        return CHttpClient::GetHttpProxyItem(item);
    } catch (...) {
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in GetHttpProxyItem");
        return 0;
    }
}

// Returns true when the item now carries another proxy of the site's pool. The earlier returns of
// false leave the item's proxy as it was.
bool COvWebSiteSpider::TakeOtherProxy(CURLItem& item, const CString& error, int tried) {
    try {
        IOXSpiderSite* site = GetCurrentSpiderSite();
        ISpiderProxies* pool = site && site->GetUseProxy() ? site->GetSiteProxies() : nullptr;
        if (!pool || item.m_strProxyHost.IsEmpty())
            return false;
        COXObject row;
        ProxyRow(item, row);
        // A proxy of the hook or of the client is kept.
        if (!pool->HasProxy(&row))
            return false;
        pool->FreeProxy(&row);
        {
            ScopedLock<CCriticalSection> hold(m_csDeadProxies);
            // From now on other requests pass this proxy over while an unmarked one is left. The
            // mark lasts until SetSpiderClientPropxy clears the set.
            m_deadProxies.insert(ProxyKey(item.m_strProxyHost, item.m_nProxyPort, item.m_strProxyUser));
        }
        // With a pool of 3, a tried of 0 or 1 still looks for another proxy, while 2 gives up (2 +
        // 1 is not below 3).
        ISpiderProxy* other =
            tried + 1 < pool->GetProxies().GetSize() ? NextLiveSiteProxy(site, &item) : nullptr;
        // Logged before the fields are overwritten, while the item still names the proxy that
        // failed.
        COvSpiderHelper::LogProxyPassedOver(item, error, other != nullptr);
        if (!other)
            return false;
        item.m_strProxyHost = other->GetProxyServer();
        item.m_nProxyPort = other->GetProxyPort();
        item.m_strProxyUser = other->GetProxyUserName();
        item.m_strProxyPassword = other->GetProxyUserPswd();
        return true;
    } catch (...) {
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in TakeOtherProxy");
        return false;
    }
}

bool COvWebSiteSpider::AttemptNeedsWorker(const CURLItem& item) {
    (void)item;
    // The answer is the same for every item: a worker is needed while a proxy hook is set, as
    // GetHttpProxyItem then runs the application's code.
    return m_pfnProxy.load() != nullptr;
}

bool COvWebSiteSpider::JobFollowsOnJobThread() {
    return m_nPagePause.load() == 0;
}

// Returns 0 only for a null site. A 1 does not tell that a proxy was set: it also follows the
// branch without one and a caught exception.
int COvWebSiteSpider::SetSpiderClientPropxy(IOXSpiderSite* site) {
    if (!site)
        return 0;
    {
        ScopedLock<CCriticalSection> hold(m_csDeadProxies);
        // Cleared before the choice below, so proxies found unreachable earlier get a new chance.
        m_deadProxies.clear();
    }
    try {
        if (ISpiderProxy* proxy = NextLiveSiteProxy(site, nullptr)) {
            CString format = SpiderLangText(L"ID_SPIDEHTTPCLIENT_SETPROXY", L"正在设置站点[%s]访问代理.");
            ShowSpiderStatusText(CString(FormatText(format.GetString(), site->GetSiteName())));
            // User and password are passed on only if the entry asks for a log-on; otherwise both
            // go out empty.
            const bool auth = proxy->GetProxyNeedAuth() != 0;
            SetHttpClientProxy(proxy->GetProxyServer(), proxy->GetProxyPort(),
                               auth ? proxy->GetProxyUserName() : CString(),
                               auth ? proxy->GetProxyUserPswd() : CString(), CString());
        } else {
            // Empty values replace a proxy set for an earlier site, which would otherwise stay
            // with the client.
            SetHttpClientProxy(CString(), 0, CString(), CString(), CString());
        }
    } catch (...) {
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in SetSpiderClientPropxy");
    }
    return 1;
}

void COvWebSiteSpider::OnDownloadHtmlFail(CURLItem& item, CString headers, CString error) {
    // Left first, because the handling below may wait out the site's delay and then requests the
    // next page.
    m_sessionGate.Leave();
    HandleFailedPage(item, headers, error);
}

void COvWebSiteSpider::HandleFailedPage(CURLItem& item, const CString& headers, const CString& error) {
    SpiderWorkScope work(*this);
    // Types 0 and 3 are the pages a crawl thread steps through, so their failure must lead to the
    // next page. Type 1 fails the site instead.
    const bool crawlPage = item.m_nItemType == 0 || item.m_nItemType == 3;
    // No answer at all (the server went away, refused or timed out) or the user's stop: not the
    // page's failure, so the site's URL log does not keep it and a later run fetches it again.
    const bool stopped = m_nRunStatus.load() == kRunStopped;
    // Empty headers with a plain timeout text count as unanswered; an error starting with "HTTP/"
    // is an answer, even without headers.
    const bool unanswered = !stopped && headers.IsEmpty() && error.Left(5).CompareNoCase(L"HTTP/") != 0;
    bool stepped = false;
    try {
        IOXSpiderSite* site = GetCurrentSpiderSite();
        if (PFNSPIDERPAGEDOWNLOAD hook = m_pfnPageDownload.load())
            hook(site, item, CString(), 0, HookApp());
        if (item.m_nItemType == 1) {
            {
                ScopedLock<CCriticalSection> hold(m_csSiteError);
                // StartWebSiteSpider resets this text, the reason and the result before each site,
                // so they speak of the current one.
                m_strSiteError = error;
            }
            m_nSiteFailReason = kFailStartPage;
            m_nSiteResult = 0;
        }
        // This row is written for unanswered pages too; the flag in m_URLLog further down is not.
        AddSpiderURLLogRow(item.m_strURL, item.m_strTitle, item.m_nLevel, 1, FetchFailureText(error));
        if (!item.m_strProxyHost.IsEmpty() && site && site->GetSiteProxies()) {
            COXObject entry;
            ProxyRow(item, entry);
            site->GetSiteProxies()->FreeProxy(&entry);
        }
        // Waits before the next page is asked for, so the site's delay lies between the two
        // requests. A stop ends the wait early.
        DelaySpiderRequest(item.m_nTaskID);
        if (crawlPage) {
            if (unanswered)
                ++m_nSiteUnanswered;
            else if (item.m_nMode == 2 && !stopped)
                m_URLLog.SetURLItemSpiderFlag(item.m_strURLHash, item.m_strURL, item.m_strTitle,
                                              item.m_nLevel, 1);
            // Set before the call, so an exception from it or from the pause does not make the
            // line after the catch step the same thread twice.
            stepped = true;
            DoSpiderSitePageHtml(item.m_nTaskID);
            SleepSpiderPagePause();
        }
    } catch (...) {
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in OnDownloadHtmlFail");
    }
    // The crawl thread goes on after any failure.
    if (crawlPage && !stepped)
        DoSpiderSitePageHtml(item.m_nTaskID);
}
