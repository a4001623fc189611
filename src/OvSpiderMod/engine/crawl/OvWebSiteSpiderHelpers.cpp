// The crawler's use of the site script host, the log-on and the start request.
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoNetLib/URLItem.h"
#include "OrvoPlatform/core/Format.h"
#include "OvSpiderMod/engine/crawl/OvWebSiteSpider.h"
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
    return COvSpiderHelper::DoLogonWebSite(site, response);
}

bool COvWebSiteSpider::IsSessionLostPage(IOXSpiderSite* site, const CURLItem& item) {
    if (!site || !item.m_bRedirected || !site->GetNeedLogin() || site->GetSiteLoginURL().IsEmpty())
        return false;
    const CString logon = COvSpiderHelper::GetAbsoluteURL(site->GetSiteLoginURL(), site->GetSiteURL());
    return COvSpiderHelper::IsLogonPageAddress(logon, item.m_strURL);
}

void COvWebSiteSpider::OnSessionLost(IOXSpiderSite* site, CURLItem& item) {
    const CString siteName = site->GetSiteName();
    // The page is told by the request it was asked with (a META refresh on the way went as a
    // GET without its post data), not by the log-on form's.
    item.RestoreFirstRequest();
    bool loggedOn = true;
    {
        std::lock_guard<std::mutex> hold(m_logonAgain);
        if (m_nSiteResult.load() == 0 && m_nSiteFailReason.load() == kFailLogon) {
            loggedOn = false;
        } else if (m_nLogonRound.load() == item.m_nParam) {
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
        PostURLLogRow(item.m_strURL, item.m_strTitle, item.m_nLevel, 1,
                      SpiderLangText(L"ID_SPIDEHTTPCLIENT_SESSIONLOST", L"登录已失效,页面转到了登录页"));
        return;
    }
    if (item.m_nFlag != kFlagLoggedOnAgain && m_nRunStatus.load() != kRunStopped) {
        // Fetched once more in this run with the new session, under its first address.
        CURLItem again(item);
        again.m_bRedirected = 0;
        again.m_nFlag = kFlagLoggedOnAgain;
        if (m_URLLog.RequeueURLItem(again)) {
            AddSpiderURLLogRow(
                item.m_strURL, item.m_strTitle, item.m_nLevel, 2,
                SpiderLangText(L"ID_SPIDEHTTPCLIENT_SESSIONRENEWED", L"登录已失效,重新登录后再次采集该页面"));
            return;
        }
    }
    // It met the form again with a fresh session: a failure, kept out of the site's URL log so a
    // later run fetches it again.
    AddSpiderURLLogRow(item.m_strURL, item.m_strTitle, item.m_nLevel, 1,
                       SpiderLangText(L"ID_SPIDEHTTPCLIENT_SESSIONLOST", L"登录已失效,页面转到了登录页"));
}

void COvWebSiteSpider::OnSiteLogonFailed(IOXSpiderSite* site) {
    const CString siteName = site->GetSiteName();
    m_nSiteResult.store(0);
    m_nSiteFailReason.store(kFailLogon);
    {
        ScopedLock<CCriticalSection> guard(m_csSiteError);
        m_strSiteError = SpiderLangText(L"ID_SPIDEHTTPCLIENT_LOGONSITEFAIL", L"登录到目标站点失败");
    }
    {
        ScopedLock<CCriticalSection> guard(m_csRun);
        m_strRunLogonFailures += CString(
            FormatText(SpiderLangText(L"ID_SPIDEHTTPCLIENT_RUNLOGONFAIL", L",登录到站点[%s]失败").GetString(),
                       siteName));
    }
    const int dropped = m_URLLog.DropQueuedURLItems();
    if (dropped > 0)
        g_AppLogger.LogWarn(L"Spider site %s stopped: the log-on failed, %d addresses left", siteName,
                            dropped);
    ShowSpiderStatusText(CString(FormatText(
        SpiderLangText(L"ID_SPIDEHTTPCLIENT_LOGONSITEFAIL", L"登录到站点[%s]失败.").GetString(), siteName)));
    // The site's row, not a page: the run's failed pages do not count it.
    PostURLLogRow(site->GetSiteURL(), siteName, 0, 1,
                  CString(FormatText(
                      SpiderLangText(L"ID_SPIDEHTTPCLIENT_LOGONSITEFAIL", L"登录到站点[%s]失败").GetString(),
                      siteName)));
}

int COvWebSiteSpider::MakeSiteStartItem(IOXSpiderSite* site, CURLItem& item) {
    return COvSpiderHelper::MakeSiteSpiderURLItem(site, item);
}
