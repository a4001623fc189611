// A site's own page: the URL log and extraction memory prepared, page URLs generated, the site
// script's turn, the page's links queued, and the update check that starts the crawl threads.
#include <utility>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXHtmlParser.h"
#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OrvoCmnDll/markup/OXURL.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoNetLib/URLItem.h"
#include "OrvoPlatform/core/Format.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/crawl/OvWebSiteSpider.h"
#include "OvSpiderMod/engine/crawl/SpiderMessages.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"

namespace {

// The language text of id formatted with the site name.
CString SiteText(const wchar_t* id, const wchar_t* text, IOXSpiderSite* site) {
    CString format = COvWebSiteSpider::SpiderLangText(id, text);
    return CString(FormatText(format.GetString(), site->GetSiteName()));
}

// True when the script's answer asks for the standard handling of the page.
bool AnswerNeedsContinue(const CString& answer) {
    // Text that can't be parsed, or that lacks the element, counts as no: the script has then
    // dealt with the page alone.
    COXMarkup document;
    if (!document.SetDoc(answer) || !document.FindElem() || !document.FindChildElem(L"PAM_NEEDCONTINUE"))
        return false;
    return COXStringHelper::ParseINT(document.GetChildData()) != 0;
}

}  // namespace

// The buffer is cleared even when the site keeps no URL log, because PendingPageCount would
// otherwise count pages of the site before.
void COvWebSiteSpider::LoadSiteURLLog(IOXSpiderSite* site) {
    ShowSpiderStatusText(SiteText(L"ID_SPIDEHTTPCLIENT_LOADURLOG", L"正在加载站点[%s]采集日志...", site));
    m_URLLog.ClearSpiderURLBuffer();
    if (!site->GetDisableURLLog())
        m_URLLog.LoadSiteSpiderURLLog(site->GetSiteCode(), site->GetMaxSpiderDepth());
}

// Tells the task list only when the sheet differs from the last one announced. The new sheet is
// remembered before the window is looked up, so without a window this change is not announced
// later either.
void COvWebSiteSpider::PostSheetChange(IOXSpiderSite* site) {
    if (site->GetSYSRESID() == m_nCurrentSheetId)
        return;
    m_nCurrentSheetId = site->GetSYSRESID();
    HWND taskList = GetSpiderTaskList();
    if (!taskList)
        return;
    // The full event bag is filled on the stack and six of its keys are copied to the heap bag
    // that goes out with the message.
    COXObject siteBag;
    FillSiteEventBag(site, siteBag);
    auto* notice = new COXObject;
    for (const wchar_t* key :
         {L"PAM_SPIDERSITE_SHEETID", L"PAM_SPIDERSITE_RESATPOS", L"PAM_SPIDERSITE_TABLENAME",
          L"PAM_SPIDERSITE_SITEID", L"PAM_SPIDERSITE_ITEMID", L"PAM_SPIDERSITE_USERID"})
        notice->SetAt(key, siteBag.GetValue(key));
    PostSpiderMessage(taskList, WM_SPIDER_SHEETCHANGE, 0, notice);
}

// Tops the jobs up to the maximum: with 3 active and a maximum of 5 it starts 2. The lock is held
// over the whole loop, so two callers can't both fill the same places. A job that won't start
// gives its place back and ends the loop, though its number stays used.
void COvWebSiteSpider::StartSpiderThreads() {
    int started = 0;
    {
        ScopedLock<CCriticalSection> hold(m_csThreadCount);
        while (m_nActiveSpiderThreads < m_nMaxSpiderThreads) {
            // Counted before the job starts: its first step may end it at once.
            ++m_nActiveSpiderThreads;
            if (!StartSpiderJob(++m_nLastThreadNumber, kJobSpiderStep)) {
                --m_nActiveSpiderThreads;
                break;
            }
            ++started;
        }
    }
    // Reported after the lock is released, and only when something started.
    if (started > 0)
        ReportSpiderThreadCount();
}

// Starts jobs only while pages wait: 10 queued and 10 taken start none, 12 queued and 10 taken do.
// A stopped run is never resumed here.
void COvWebSiteSpider::ResumeSpiderThreads() {
    if (m_nRunStatus.load() == kRunStopped)
        return;
    int taken = 0, queued = 0;
    m_URLLog.GetURLItemSpiderProgress(taken, queued);
    if (queued > taken)
        StartSpiderThreads();
}

// Page addresses are generated when the site allows it and, for a site that scans its pages once,
// only while they are not yet scanned. The site is marked only when the generator reports success.
void COvWebSiteSpider::GenerateSitePageURLs(IOXSpiderSite* site, CURLItem& item, const CString& pageText) {
    if (site->GetEnableSitePage() && (!site->GetScanSitePageOnce() || site->GetPageScaned() == 0) &&
        COvSpiderHelper::DoGeneraterSpiderSitePageURL(site, item, pageText, m_URLLog))
        site->SetSitePageGenerated(1);
}

// Returns 0 for a missing or failing script, a missing site or an exception, and 1 otherwise, even
// when no page was found. The order matters: log, memory, generated addresses, script, links, and
// the count of pages at the end, which takes in what the earlier steps queued.
int COvWebSiteSpider::DoParseWebSiteHtml(IOXSpiderSite* site, CURLItem& item, CString pageText,
                                         CString responseHeaders) {
    if (!site)
        return 0;
    try {
        LoadSiteURLLog(site);
        // Follows LoadSiteURLLog because that clears the buffer, and with it would go the flag set
        // here. The hash must exist first, as the flag is stored under it.
        item.m_strURLHash = COvSpiderHelper::MakeURLHash(item);
        m_URLLog.SetURLItemSpiderFlag(item.m_strURLHash, item.m_strURL, site->GetSiteName(), 0, 2);

        if (site->GetHasAutoRegField()) {
            ShowSpiderStatusText(
                SiteText(L"ID_SPIDEHTTPCLIENT_LOADMEMORY", L"正在加载站点[%s]文章识别记忆体...", site));
            if (!site->GetSiteCode().IsEmpty()) {
                CString path = GetSiteMemoryFilePath(site);
                CString error;
                // A negative result is a failure, but it is only logged. The memory is still set
                // up for the site below, so the page is handled without the saved texts.
                if (!path.IsEmpty() && m_parserMemory.LoadMemoryFile(path, error) < 0)
                    g_AppLogger.LogError(L"Load site %s memory file failed:%s", site->GetSiteCode(), error);
            }
            COvSpiderHelper::InitSpiderParserMemory(site, &m_parserMemory);
        }

        ShowSpiderStatusText(
            SiteText(L"ID_SPIDEHTTPCLIENT_CHECKCHANGE", L"正在检测站点[%s]是否发生更新...", site));
        GenerateSitePageURLs(site, item, pageText);

        CString script;
        bool hasScript = false;
        // Method 2 counts as having a script even when its text is empty, so that the test below
        // can report it. Any other site with an empty page script simply goes on to the standard
        // handling.
        if (site->GetSpiderMethod() == 2) {
            script = site->GetSiteScriptText();
            hasScript = true;
        } else if (site->GetNeedScript() && !site->GetParseWebSiteHtmlScript().IsEmpty()) {
            script = site->GetParseWebSiteHtmlScript();
            hasScript = true;
        }
        bool standard = true;
        if (hasScript) {
            if (script.IsEmpty()) {
                CString text =
                    SiteText(L"ID_SPIDEHTTPCLIENT_SITESCRIPTNULL", L"站点[%s]配置的脚本内容为空", site);
                ShowSpiderStatusText(text);
                AddSpiderURLLogRow(item.m_strURL, item.m_strTitle, 0, 1, text);
                return 0;
            }
            COXObject params;
            COvSpiderHelper::FillSiteScriptParams(site, item.m_strSiteParam, params);
            params.SetAt(L"SITEPARAM", site->GetSiteParam());
            // The script gets the page text as well as its address, along with the site's
            // parameters and those of this item.
            CString answer =
                RunSiteScript(script, L"ParseWebSiteHtml", item.m_strURL, pageText, params.ToXML());
            COXXMLReturnError judged(answer);
            if (!judged.IsSuccessed()) {
                {
                    // The lock covers just the text; result and reason are set outside it.
                    ScopedLock<CCriticalSection> hold(m_csSiteError);
                    m_strSiteError = COvSpiderHelper::SiteScriptFaultText(
                        site->GetSiteName(), L"ParseWebSiteHtml", judged.GetErrorString());
                }
                m_nSiteFailReason = kFailSiteHook;
                m_nSiteResult = 0;
                return 0;
            }
            standard = AnswerNeedsContinue(answer);
        }

        if (standard) {
            // Here the records are taken from the page itself, so the method ends without the
            // update check and without starting any threads.
            if (site->GetGatherURLOnly() || COvSpiderHelper::TakesFeedItemsOnly(site)) {
                DoParseListPageRecords(site, item, pageText, responseHeaders);
                return 1;
            }
            // Site type 1 is read as a feed. In the other case the page text is moved, which is
            // possible only because nothing below uses it.
            if (site->GetSiteType() == 1)
                QueueFeedPageLinks(site, item, pageText, responseHeaders);
            else
                DoParseHtmlURLLink(site, item, std::move(pageText), responseHeaders);
        }

        // Runs even when the script handled the page alone, so pages already in the URL log still
        // get their threads.
        const int total = PendingPageCount();
        const CString text = SiteUpdateText(total);
        AddSpiderURLLogRow(item.m_strURL, item.m_strTitle, 0, 2, text);
        if (total > 0) {
            PostSheetChange(site);
            StartSpiderThreads();
        } else {
            ShowSpiderStatusText(text);
        }
        return 1;
    } catch (...) {
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in DoParseWebSiteHtml");
        return 0;
    }
}

// Gives the whole number of queued pages, not those left: 12 queued with 2 taken gives 12.
int COvWebSiteSpider::PendingPageCount() {
    int done = 0, total = 0;
    m_URLLog.GetURLItemSpiderProgress(done, total);
    return total;
}

CString COvWebSiteSpider::SiteUpdateText(int pages) {
    if (pages <= 0)
        return SpiderLangText(L"ID_SPIDERCLIENT_SITEUNUPDATE", L"检测到站点页面内容未发生更新");
    const CString format =
        SpiderLangText(L"ID_SPIDERCLIENT_SITEUPDATEINFO", L"检测到站点共有:%d个页面符合更新");
    return CString(FormatText(format.GetString(), pages));
}

// Queues each link of a feed one level below the page it came from, with that page as referer. One
// item is reused for all links, so a field that differs between links has to be set again in every
// round of the loop.
void COvWebSiteSpider::QueueFeedPageLinks(IOXSpiderSite* site, CURLItem& item, const CString& pageText,
                                          const CString& responseHeaders) {
    COXHtmlParser parser;
    parser.Parse(pageText, item.m_strURL, responseHeaders);
    COXURLArray links;
    parser.GetHtmlUrlLink(links);
    // Ends with a line break because it is passed on as a request header line.
    const CString referer(FormatText(L"Referer:%s\r\n", item.m_strURL));
    CURLItem link;
    for (INT_PTR i = 0; i < links.GetSize(); ++i) {
        const COXURL* url = links.GetAt(i);
        link.m_strURL = url->m_strURL;
        link.m_strTitle = url->m_strTitle;
        link.m_strSiteParam = COvSpiderHelper::FeedItemParam(url->m_strRecordInfo);
        link.m_strReqHeaders = referer;
        link.m_nLevel = item.m_nLevel + 1;
        link.m_nItemType = 0;
        // The site's rules choose the mode from the link's address and title, so it can differ
        // from link to link.
        link.m_nMode =
            COvSpiderHelper::GetURLSpiderAction(site, url->m_strURL, url->m_strTitle, 1, CString());
        QueueSpiderURLItem(link, FALSE, FALSE);
    }
}

// Here the page itself holds entries, so the sheet change is announced before they are read,
// whether or not further pages follow. DoParseWebSiteHtml announces it only when pages are
// waiting.
int COvWebSiteSpider::DoParseMicroBlogSiteHtml(IOXSpiderSite* site, CURLItem& item, CString pageText,
                                               CString responseHeaders) {
    if (!site)
        return 0;
    try {
        LoadSiteURLLog(site);
        ShowSpiderStatusText(
            SiteText(L"ID_SPIDEHTTPCLIENT_CHECKCHANGE", L"正在检测站点[%s]是否发生更新...", site));
        PostSheetChange(site);
        const int entries = DoStructMicroBlogPageHtml(site, item, pageText, responseHeaders);
        GenerateSitePageURLs(site, item, pageText);
        const int total = PendingPageCount();
        // Three outcomes: queued pages start threads; entries without further pages end quietly;
        // with neither, the site is reported as not updated.
        if (total > 0) {
            AddSpiderURLLogRow(item.m_strURL, item.m_strTitle, 0, 2, SiteUpdateText(total));
            StartSpiderThreads();
        } else if (entries == 0) {
            const CString text = SiteUpdateText(0);
            AddSpiderURLLogRow(item.m_strURL, item.m_strTitle, 0, 2, text);
            ShowSpiderStatusText(text);
        }
        return 1;
    } catch (...) {
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in DoParseWebSiteHtml");
        return 0;
    }
}
