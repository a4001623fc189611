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
    // Not the page's failure: it stays out of the URL log, so a later run (or a later link to it
    // in this one) fetches it instead of counting it towards giving it up.
    AddSpiderURLLogRow(item.m_strURL, item.m_strTitle, item.m_nLevel, 1,
                       SpiderLangText(L"ID_SPIDEHTTPCLIENT_SESSIONLOST", L"登录已失效,页面转到了登录页"));
    const int round = m_nLogonRound.load();
    std::lock_guard<std::mutex> hold(m_logonAgain);
    if (m_nLogonRound.load() != round)
        return;  // logged on again (or given up) for the pages that met the form with this one
    // Counted once the log-on has ended, so a page that met the form meanwhile waits for it.
    struct RoundEnd {
        std::atomic<int>& round;
        ~RoundEnd() { ++round; }
    } end{m_nLogonRound};
    if (m_nSiteResult.load() == 0 && m_nSiteFailReason.load() == kFailLogon)
        return;
    ShowSpiderStatusText(CString(FormatText(
        SpiderLangText(L"ID_SPIDEHTTPCLIENT_LOGONSITE", L"正在登录到采集站点:%s...").GetString(), siteName)));
    CString response;
    if (LogonSpiderSite(site, response)) {
        g_AppLogger.LogInfo(L"Spider site %s logged on again, its session had ended", siteName);
        return;
    }
    m_nSiteResult.store(0);
    m_nSiteFailReason.store(kFailLogon);
    {
        ScopedLock<CCriticalSection> guard(m_csSiteError);
        m_strSiteError = SpiderLangText(L"ID_SPIDEHTTPCLIENT_LOGONSITEFAIL", L"登录到目标站点失败");
    }
    const int dropped = m_URLLog.DropQueuedURLItems();
    g_AppLogger.LogWarn(L"Spider site %s stopped: its session ended and the log-on failed, %d addresses left",
                        siteName, dropped);
    ShowSpiderStatusText(CString(FormatText(
        SpiderLangText(L"ID_SPIDEHTTPCLIENT_LOGONSITEFAIL", L"登录到站点[%s]失败.").GetString(), siteName)));
    AddSpiderURLLogRow(
        site->GetSiteURL(), siteName, 0, 1,
        CString(
            FormatText(SpiderLangText(L"ID_SPIDEHTTPCLIENT_LOGONSITEFAIL", L"登录到站点[%s]失败").GetString(),
                       siteName)));
}

int COvWebSiteSpider::MakeSiteStartItem(IOXSpiderSite* site, CURLItem& item) {
    return COvSpiderHelper::MakeSiteSpiderURLItem(site, item);
}
