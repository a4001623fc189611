// The crawler's use of the site script host, the log-on and the start request.
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoNetLib/URLItem.h"
#include "OrvoPlatform/core/Format.h"
#include "OvSpiderMod/engine/crawl/OvWebSiteSpider.h"
#include "OvSpiderMod/engine/download/AttachmentSite.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/engine/script/OvScriptParser.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"

CString COvWebSiteSpider::RunSiteScript(const CString& script, const wchar_t* function, const CString& first,
                                        const CString& second, const CString& third) {
    try {
        // A new host per call, on the calling thread.
        SpiderKParser::COvScriptParser parser;
        return parser.RunScript(script, function, first, second, third);
    } catch (...) {
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in RunSiteScript");
        return CString();
    }
}

int COvWebSiteSpider::LogonSpiderSite(IOXSpiderSite* site, CString& response) {
    CString notes;
    const int done = COvSpiderHelper::DoLogonWebSite(site, response, &notes);
    // What the log-on did not find, on the site's row of the run's log.
    if (site && !notes.IsEmpty())
        PostURLLogRow(site->GetSiteURL(), site->GetSiteName(), 0, 2, notes);
    return done;
}

bool COvWebSiteSpider::IsSessionLostPage(IOXSpiderSite* site, const CURLItem& item, const CString& page) {
    if (!site || !site->GetNeedLogin() || site->GetSiteLoginURL().IsEmpty())
        return false;
    const CString logon = COvSpiderHelper::GetAbsoluteURL(site->GetSiteLoginURL(), site->GetSiteURL());
    if (item.m_bRedirected && COvSpiderHelper::IsLogonPageAddress(logon, item.m_strURL))
        return true;
    return COvSpiderHelper::IsLogonFormPage(logon, item.m_strURL, page,
                                            COvSpiderHelper::LogonSuccessText(site));
}

bool COvWebSiteSpider::OnSessionLost(IOXSpiderSite* site, CURLItem& item) {
    const CString siteName = site->GetSiteName();
    // The page is told by the request it was asked with (a META refresh on the way went as a
    // GET without its post data), not by the log-on form's.
    item.RestoreFirstRequest();
    const CString lost = SpiderLangText(L"ID_SPIDEHTTPCLIENT_SESSIONLOST", L"登录已失效,页面转到了登录页");
    if (item.m_nFlag == kFlagFetchedAlone) {
        // Alone right after a log-on of its own: the site refuses this page, not a used session.
        if (m_nRefusedAlone.fetch_add(1) + 1 >= kMaxRefusedAlone) {
            g_AppLogger.LogWarn(L"Spider site %s stopped: %d pages fetched right after a log-on met the form",
                                siteName, kMaxRefusedAlone);
            PostURLLogRow(item.m_strURL, item.m_strTitle, item.m_nLevel, 1, lost);
            OnSiteLogonFailed(site, true);
            return false;
        }
        // A failure, kept out of the site's URL log so a later run fetches it again.
        AddSpiderURLLogRow(item.m_strURL, item.m_strTitle, item.m_nLevel, 1, lost);
        return false;
    }
    bool loggedOn = true;
    {
        std::lock_guard<std::mutex> hold(m_logonAgain);
        if (m_nSiteResult.load() == 0 && m_nSiteFailReason.load() == kFailLogon) {
            loggedOn = false;
        } else if (item.m_nFlag != kFlagLoggedOnAgain && m_nLogonRound.load() == item.m_nParam) {
            // No log-on since the request went out: this page's thread logs on, the others that
            // met the form meanwhile wait here and go on with the new session.
            ShowSpiderStatusText(CString(FormatText(
                SpiderLangText(L"ID_SPIDEHTTPCLIENT_LOGONSITE", L"正在登录到采集站点:%s...").GetString(),
                siteName)));
            CString response;
            loggedOn = LogonSpiderSite(site, response) != 0;
            if (loggedOn)
                g_AppLogger.LogInfo(L"Spider site %s logged on again, its session had ended", siteName);
            else
                OnSiteLogonFailed(site);
            ++m_nLogonRound;
        }
    }
    if (!loggedOn) {
        // Behind a failed log-on: not gathered, and not a failure of the page's own.
        PostURLLogRow(item.m_strURL, item.m_strTitle, item.m_nLevel, 1, lost);
        return false;
    }
    if (m_nRunStatus.load() == kRunStopped)
        return false;
    if (item.m_nFlag == kFlagLoggedOnAgain) {
        // The others' pages may have used the new session up first: this time it goes alone.
        g_AppLogger.LogInfo(L"Spider site %s: %s met the log-on form again, fetched alone after a log-on",
                            siteName, item.m_strURL);
        return FetchAloneAfterLogon(site, item);
    }
    // Fetched once more in this run with the new session, under its first address.
    CURLItem again(item);
    again.m_bRedirected = 0;
    again.m_nFlag = kFlagLoggedOnAgain;
    if (m_URLLog.RequeueURLItem(again)) {
        AddSpiderURLLogRow(
            item.m_strURL, item.m_strTitle, item.m_nLevel, 2,
            SpiderLangText(L"ID_SPIDEHTTPCLIENT_SESSIONRENEWED", L"登录已失效,重新登录后再次采集该页面"));
        return false;
    }
    AddSpiderURLLogRow(item.m_strURL, item.m_strTitle, item.m_nLevel, 1, lost);
    return false;
}

bool COvWebSiteSpider::CloseGateAndLogOn(IOXSpiderSite* site, bool& loggedOn) {
    auto stopped = [this] { return m_nRunStatus.load() == kRunStopped; };
    // Long enough for every request out to end by its own time-out and retries.
    const auto bound =
        std::chrono::milliseconds(static_cast<long long>(GetSettings().reqHtmlTimeOut) * (RetryTimes() + 1));
    loggedOn = false;
    if (!m_sessionGate.CloseForOne(stopped, bound))
        return false;
    std::lock_guard<std::mutex> hold(m_logonAgain);
    if (!(m_nSiteResult.load() == 0 && m_nSiteFailReason.load() == kFailLogon) && !stopped()) {
        ShowSpiderStatusText(CString(FormatText(
            SpiderLangText(L"ID_SPIDEHTTPCLIENT_LOGONSITE", L"正在登录到采集站点:%s...").GetString(),
            site->GetSiteName())));
        CString response;
        loggedOn = LogonSpiderSite(site, response) != 0;
        if (!loggedOn)
            OnSiteLogonFailed(site);
        ++m_nLogonRound;
    }
    return true;
}

bool COvWebSiteSpider::FetchAloneAfterLogon(IOXSpiderSite* site, CURLItem& item) {
    bool loggedOn = false;
    if (!CloseGateAndLogOn(site, loggedOn))
        return false;
    if (!loggedOn) {
        m_sessionGate.Open();
        return false;
    }
    CURLItem alone(item);
    alone.m_bRedirected = 0;
    alone.m_nFlag = kFlagFetchedAlone;
    alone.m_nParam = m_nLogonRound.load();
    CString html, headers, extra, error;
    int code = 0;
    const bool fetched = FetchHtmlFromURL(alone, html, headers, extra, error, code) != 0;
    m_sessionGate.Open();
    // Counted as the pending work of a request, which its handler ends.
    BeginPendingWork();
    if (fetched)
        HandleFetchedPage(alone, std::move(html), std::move(headers), std::move(extra));
    else
        HandleFailedPage(alone, headers, error);
    return true;
}

bool COvWebSiteSpider::LogonAndFetchAlone(IOXSpiderSite* site, CURLItem& item, CString& page,
                                          CString& headers) {
    bool loggedOn = false;
    if (!CloseGateAndLogOn(site, loggedOn))
        return false;
    CString extra, error;
    int code = 0;
    const bool fetched = loggedOn && FetchHtmlFromURL(item, page, headers, extra, error, code) != 0;
    m_sessionGate.Open();
    return fetched;
}

int COvWebSiteSpider::FetchRunSitePage(IOXSpiderSite* site, CURLItem& item, CString& page,
                                       CString* responseHeaders) {
    if (!site || site != GetCurrentSpiderSite() || m_nRunStatus.load() != kRunRunning)
        return -1;
    try {
        if (const std::shared_ptr<IAttachmentSite> access = CurrentSiteAccess())
            COvSpiderHelper::AddSiteHeaderLines(item.m_strReqHeaders, access->HeaderLines());
        CURLItem request(item);
        CString headers, extra, error;
        int code = 0;
        m_sessionGate.Enter([this] { return m_nRunStatus.load() == kRunStopped; });
        bool fetched = FetchHtmlFromURL(request, page, headers, extra, error, code) != 0;
        m_sessionGate.Leave();
        if (fetched && IsSessionLostPage(site, request, page)) {
            // The session ended: the page goes alone, right after a log-on of its own.
            g_AppLogger.LogInfo(L"Spider site %s: %s met the log-on form, fetched alone after a log-on",
                                site->GetSiteName(), item.m_strURL);
            request = item;
            fetched =
                LogonAndFetchAlone(site, request, page, headers) && !IsSessionLostPage(site, request, page);
        }
        if (responseHeaders)
            *responseHeaders = headers;
        if (!fetched) {
            // Never the log-on form in place of the page.
            page.Empty();
            return 0;
        }
        item = request;
        return 1;
    } catch (...) {
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in FetchRunSitePage");
        page.Empty();
        return 0;
    }
}

void COvWebSiteSpider::OnSiteLogonFailed(IOXSpiderSite* site, bool refused) {
    const CString siteName = site->GetSiteName();
    m_nSiteResult.store(0);
    m_nSiteFailReason.store(kFailLogon);
    {
        ScopedLock<CCriticalSection> guard(m_csSiteError);
        m_strSiteError = refused
                             ? SpiderLangText(L"ID_SPIDEHTTPCLIENT_LOGONREFUSED", L"登录后页面仍转到登录页")
                             : SpiderLangText(L"ID_SPIDEHTTPCLIENT_LOGONSITEFAIL", L"登录到目标站点失败");
    }
    {
        ScopedLock<CCriticalSection> guard(m_csRun);
        m_strRunLogonFailures += CString(FormatText(
            refused
                ? SpiderLangText(L"ID_SPIDEHTTPCLIENT_RUNLOGONREFUSED", L",登录站点[%s]后页面仍转到登录页")
                      .GetString()
                : SpiderLangText(L"ID_SPIDEHTTPCLIENT_RUNLOGONFAIL", L",登录到站点[%s]失败").GetString(),
            siteName));
    }
    const int dropped = m_URLLog.DropQueuedURLItems();
    if (dropped > 0)
        g_AppLogger.LogWarn(
            L"Spider site %s stopped: %s, %d addresses left", siteName,
            refused ? L"its pages go to the log-on form after each log-on" : L"the log-on failed", dropped);
    const CString siteText(FormatText(
        refused ? SpiderLangText(L"ID_SPIDEHTTPCLIENT_SITELOGONREFUSED", L"登录站点[%s]后页面仍转到登录页")
                      .GetString()
                : SpiderLangText(L"ID_SPIDEHTTPCLIENT_LOGONSITEFAIL", L"登录到站点[%s]失败").GetString(),
        siteName));
    ShowSpiderStatusText(siteText + L".");
    // The site's row, not a page: the run's failed pages do not count it.
    PostURLLogRow(site->GetSiteURL(), siteName, 0, 1, siteText);
}

void COvWebSiteSpider::OnSiteSheetGone(IOXSpiderSite* site, const CString& text) {
    if (!site || m_nSiteFailReason.exchange(kFailSheetGone) == kFailSheetGone)
        return;
    const CString siteName = site->GetSiteName();
    m_nSiteResult.store(0);
    {
        ScopedLock<CCriticalSection> guard(m_csSiteError);
        m_strSiteError = text;
    }
    {
        ScopedLock<CCriticalSection> guard(m_csRun);
        m_strRunLogonFailures += CString(FormatText(
            SpiderLangText(L"ID_SPIDEHTTPCLIENT_RUNSHEETGONE", L",站点[%s]的表单已不存在").GetString(),
            siteName));
    }
    const int dropped = m_URLLog.DropQueuedURLItems();
    g_AppLogger.LogWarn(L"Spider site %s stopped: %s, %d addresses left", siteName, text, dropped);
    const CString siteText(
        FormatText(SpiderLangText(L"ID_SPIDEHTTPCLIENT_SITESHEETGONE", L"站点[%s]已停止采集: %s").GetString(),
                   siteName, text));
    ShowSpiderStatusText(siteText);
    // The site's row, not a page: the run's failed pages do not count it.
    PostURLLogRow(site->GetSiteURL(), siteName, 0, 1, siteText);
}

int COvWebSiteSpider::MakeSiteStartItem(IOXSpiderSite* site, CURLItem& item) {
    return COvSpiderHelper::MakeSiteSpiderURLItem(site, item);
}
