// A fetched page of a run: its route by site type, item type and page role, the repeated log-on,
// the record-page parse by the site script and the store of a record a script hands over.
#include <mutex>
#include <utility>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXParser.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoNetLib/URLItem.h"
#include "OrvoPlatform/core/Format.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/crawl/OvWebSiteSpider.h"
#include "OvSpiderMod/engine/crawl/SpiderMessages.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderObject.h"
#include "OvSpiderSvr/ISpiderServer.h"

namespace {}  // namespace

// The gate is left before the page is handled, so the parse, the store, a repeated log-on and the
// pauses all run outside it.
void COvWebSiteSpider::OnDownloadHtmlComplete(CURLItem& item, CString html, CString headers, CString extra) {
    m_sessionGate.Leave();
    HandleFetchedPage(item, std::move(html), std::move(headers), std::move(extra));
}

// Takes one page from the element check through the download hook, the stop test and the decoding
// to its parser. A start page (item type 1) returns after its parse. A queued page goes on to
// DoSpiderSitePageHtml, the thread's next step, and the stepped flag keeps the error path from
// taking that step a second time.
void COvWebSiteSpider::HandleFetchedPage(CURLItem& item, CString html, CString headers, CString extra) {
    // A page with more elements than the parsers take fails as a bad page, before anything
    // reads it.
    const int maxElements = COXParser::GetDefaultMaxElements();
    if (COXParser::IsTextOverElementLimit(html, maxElements, static_cast<size_t>(html.GetLength()))) {
        CString error(FormatText(
            SpiderLangText(L"ID_SPIDEHTTPCLIENT_TOOMANYELEMENTS", L"页面元素超过%d个的上限").GetString(),
            maxElements));
        g_AppLogger.LogWarn(L"Spider Client: %s, url:%s", error, item.m_strURL);
        html.Empty();
        HandleFailedPage(item, headers, error);
        return;
    }
    SpiderWorkScope work(*this);
    IOXSpiderSite* site = GetCurrentSpiderSite();
    if (!site)
        return;
    const bool sitePage = item.m_nItemType == 1;
    try {
        // The hook has a try block of its own, so an exception in it is logged and the page is
        // still parsed. It runs before HtmlToCString and so gets the text as it was before that
        // step.
        if (PFNSPIDERPAGEDOWNLOAD hook = m_pfnPageDownload.load())
            hook(site, item, html, 1, HookApp());
    } catch (...) {
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in OnDownloadHtmlComplete");
    }
    if (m_nRunStatus.load() == kRunStopped) {
        // Dropped; the crawl thread ends at its next step.
        if (!sitePage)
            DoSpiderSitePageHtml(item.m_nTaskID);
        return;
    }
    // Set just before the thread's next step is taken. The catch block below reads it to tell a
    // failure in the parse, which still owes the step, from a failure in the step itself.
    bool stepped = false;
    try {
        COvSpiderHelper::HtmlToCString(site->GetSiteEncode(), html, extra);
        if (sitePage) {
            if (site->GetSiteType() == 3) {
                DoParseMicroBlogSiteHtml(site, item, html, headers);
            } else {
                // The page is handed on, not copied, unless it may be read again below: as the
                // site asks, or as a page model that makes the start address again (mode 2).
                const bool extractSiteURL = site->GetExtractSiteURL() != 0;
                const bool mayExtract = extractSiteURL || site->GetEnableSitePage() != 0;
                const int askedMode = item.m_nMode;
                // The mode is cleared for the call, so a 2 found afterwards can only have been set
                // during DoParseWebSiteHtml. The mode the item came with is put back once that has
                // been read.
                item.m_nMode = 0;
                DoParseWebSiteHtml(site, item, mayExtract ? CString(html) : std::move(html), headers);
                // A list site has taken the start page's records already.
                const bool modelPage = item.m_nMode == 2 && !site->GetGatherURLOnly();
                item.m_nMode = askedMode;
                if (extractSiteURL || modelPage) {
                    // Mode 2 is what DoParseWebPageHtml takes as a page to extract; with the mode
                    // of an ordinary start page it could log the page as not meeting the
                    // conditions.
                    item.m_nMode = 2;
                    DoParseWebPageHtml(site, item, html, headers);
                }
            }
            DelaySpiderRequest(item.m_nTaskID);
            SleepSpiderPagePause();
            return;
        }
        if (IsSessionLostPage(site, item, html)) {
            stepped = true;
            // A true answer means the page needs no step from here. Only on false does this thread
            // move on itself, and in both cases the form page never reaches RoutePage.
            if (!OnSessionLost(site, item))
                DoSpiderSitePageHtml(item.m_nTaskID);
            return;
        }
        // A page that passed the session test shows the log-on still holds, so the count starts
        // again from zero.
        if (site->GetNeedLogin())
            m_nRefusedAlone.store(0);
        RoutePage(site, item, html, headers);
        // Crawl threads that found the queue empty meanwhile (a list's articles all taken while
        // its next page was still out) have ended: the links this page queued bring them back.
        ResumeSpiderThreads();
        if (site->GetNeedMultiLogon() && site->GetNeedLogin()) {
            bool logOn = false;
            {
                ScopedLock<CCriticalSection> hold(m_csRun);
                // Test and reset share one lock, so of several threads that find the limit reached
                // only one logs on again. With a limit of 3 and a count from 0, pages 1 to 3 raise
                // it to 3, page 4 resets it, logs on and leaves it at 1, and page 7 is the next to
                // log on.
                if (site->GetLogonGatherCount() >= site->GetOnceLogonMaxGatherRecd()) {
                    site->SetLogonGatherCount(0);
                    logOn = true;
                }
            }
            // The log-on runs after m_csRun is released, so threads that only need the counters
            // don't wait for the site's answer.
            if (logOn) {
                // A round of its own: pages sent before it that meet the form need no other.
                std::lock_guard<std::mutex> again(m_logonAgain);
                CString response;
                LogonSpiderSite(site, response);
                ++m_nLogonRound;
            }
            ScopedLock<CCriticalSection> hold(m_csRun);
            site->SetLogonGatherCount(site->GetLogonGatherCount() + 1);
        } else {
            DelaySpiderRequest(item.m_nTaskID);
        }
        stepped = true;
        DoSpiderSitePageHtml(item.m_nTaskID);
        SleepSpiderPagePause();
    } catch (...) {
        g_AppLogger.LogError(
            sitePage ? L"Spider Client Unkonwn Erorr in OnDownloadHtmlComplete when DoParseWebSiteHtml"
                     : L"Spider Client Unkonwn Erorr in OnDownloadHtmlComplete when DoParseWebPageHtml");
        if (!sitePage && !stepped)
            DoSpiderSitePageHtml(item.m_nTaskID);
    }
}

void COvWebSiteSpider::RoutePage(IOXSpiderSite* site, CURLItem& item, const CString& html,
                                 const CString& headers) {
    // The hash is copied and the scope opened before the parse, because the flag written
    // afterwards is made from what the parse counted and must go to the address the queue knows.
    if (site->GetSiteType() == 3) {
        const CString hash = item.m_strURLHash;
        PageScope scope;
        DoStructMicroBlogPageHtml(site, item, html, headers);
        m_URLLog.SetURLItemSpiderFlag(hash, item.m_strURL, item.m_strTitle, item.m_nLevel,
                                      scope.Tally().Flag());
    } else if (item.m_nItemType == 3 && site->GetGatherURLOnly()) {
        // Links handed over by the link hook are queued with item type 3 and also with mode 1, so
        // this test has to stand before the mode test or they would be read for links instead of
        // records.
        HandleRecordPage(site, item, html, headers, true);
    } else if (item.m_nMode == 1) {
        // The number is of links really queued: QueuePageLinks leaves out addresses already met in
        // this pass, so a page full of known links reports 0.
        const int links = DoParseHtmlURLLink(site, item, html, headers);
        AddSpiderURLLogRow(item.m_strURL, item.m_strTitle, item.m_nLevel, 2,
                           CString(FormatText(SpiderLangText(L"ID_SPIDEHTTPCLIENT_PARSEURLOK",
                                                             L"共从页面中解析出%d个符合条件的链接地址")
                                                  .GetString(),
                                              links)));
        ShowSpiderStatusText(
            CString(FormatText(SpiderLangText(L"ID_SPIDEHTTPCLIENT_PARSEURLCOUNT",
                                              L"采集线程:%d 从页面:<%s>中解析出%d个符合条件的链接地址.")
                                   .GetString(),
                               item.m_nTaskID, item.m_strTitle, links)));
    } else {
        HandleRecordPage(site, item, html, headers, false);
    }
}

// Leaves the whole page to the site script's ParseWebPageHtml. It returns 1 when the script dealt
// with the page and 0 when there was no script, the answer reported a fault or an exception came;
// DoParseWebPageHtml turns these into a refused or a failed count.
int COvWebSiteSpider::DoParseWebPageByScript(IOXSpiderSite* site, CURLItem& item, CString pageText) {
    if (!site)
        return 0;
    try {
        CString script;
        // Method 2 has a script for the whole site, which goes before the page script; without
        // either the text stays empty and is logged as a fault of the site's settings.
        if (site->GetSpiderMethod() == 2)
            script = site->GetSiteScriptText();
        else if (site->GetNeedScript())
            script = site->GetParseWebPageHtmlScript();
        if (script.IsEmpty()) {
            CString format =
                SpiderLangText(L"ID_SPIDEHTTPCLIENT_SITESCRIPTNULL", L"站点[%s]配置的脚本内容为空");
            AddSpiderURLLogRow(item.m_strURL, item.m_strTitle, item.m_nLevel, 1,
                               CString(FormatText(format.GetString(), site->GetSiteName())));
            return 0;
        }
        g_AppLogger.LogDebug(L"采集线程:%d 开始调用脚本解析页面:%s", item.m_nTaskID, item.m_strTitle);
        CString answer =
            RunSiteScript(script, L"ParseWebPageHtml", item.m_strURL, pageText, item.m_strSiteParam);
        g_AppLogger.LogDebug(L"采集线程:%d 完成调用脚本解析页面:%s", item.m_nTaskID, item.m_strTitle);
        // A script need not answer: an empty text counts as success and is settled here, before
        // COXXMLReturnError is asked to judge it.
        if (answer.IsEmpty()) {
            AddSpiderURLLogRow(item.m_strURL, item.m_strTitle, item.m_nLevel, 2, L"页面已处理");
            return 1;
        }
        COXXMLReturnError judged(answer);
        if (!judged.IsSuccessed()) {
            AddSpiderURLLogRow(item.m_strURL, item.m_strTitle, item.m_nLevel, 1,
                               COvSpiderHelper::SiteScriptFaultText(site->GetSiteName(), L"ParseWebPageHtml",
                                                                    judged.GetErrorString()));
            return 0;
        }
        return 1;
    } catch (...) {
        g_AppLogger.LogError(L"Spider try to parse url by script error,URL:%s", item.m_strURL);
        AddSpiderURLLogRow(item.m_strURL, item.m_strTitle, item.m_nLevel, 1,
                           SpiderLangText(L"ID_SPIDEHTTPCLIENT_PARSEPAGEERROR", L"解析页面出错"));
        return 0;
    }
}

// Stores a record built elsewhere and returns its id, or 0 when it was refused or failed. The
// caller's object is filled in place. Unlike the overload that takes an extraction context, this
// one opens no record unit, keeps no article entry and leaves the page tally alone.
int COvWebSiteSpider::DoAddNewSheetRecord(CString url, CString title, int level, COXObject* values) {
    try {
        IOXSpiderSite* site = GetCurrentSpiderSite();
        if (!site || !values)
            return 0;
        values->SetParamValue(L"PAM_RECORD_ITEMID", site->GetUSERITEMID());
        values->SetParamValue(L"PAM_RECORD_SITEID", site->GetSiteID());
        values->SetParamValue(L"PAM_RECORD_USERID", site->GetUserID());
        values->SetParamValue(L"PAM_RECORD_SHEETID", site->GetSYSRESID());
        values->SetAt(L"PAM_RECORD_URLADDR", url);
        {
            // The run's values are shared by the crawl threads, so they are copied under their own
            // lock, which is released before the hook and the store are called.
            ScopedLock<CCriticalSection> hold(m_csRunValues);
            values->Append(m_runValues);
        }
        values->Append(site->GetPresetValues());
        if (PFNSPIDERRECORDCHECK hook = m_pfnRecordCheck.load()) {
            CString reason;
            if (!hook(site, values, nullptr, CString(), reason, HookApp())) {
                AddSpiderURLLogRow(url, title, level, 2, reason);
                return 0;
            }
        }
        ISpiderObject* store = GetWebSpiderObject();
        int recordId = 0;
        CString error;
        if (!store || !store->AddNewSpiderRecord(site->GetSYSRESID(), &recordId, values, site->GetResAtPos(),
                                                 nullptr, &error)) {
            // Refused as already stored: the page is done.
            const bool stored = values->GetValue(L"PAM_RECORD_FAILCODE") == L"1";
            // The store tells why it refused through PAM_RECORD_FAILCODE in the same object. Code
            // 1 is logged with result 2 like a finished page, other failures with result 1.
            AddSpiderURLLogRow(url, title, level, stored ? 2 : 1, error);
            if (values->GetValue(L"PAM_RECORD_FAILCODE") == COXStringHelper::toString(kRecordSheetGone))
                OnSiteSheetGone(site, error);
            return 0;
        }
        {
            // Crawl threads store side by side, so the site's record count is raised under the run
            // lock.
            ScopedLock<CCriticalSection> hold(m_csRun);
            ++m_nSiteRecordCount;
        }
        // The text is made on the heap and not freed here, so it belongs to the message from this
        // call on. Without a task list window nothing is allocated.
        if (HWND taskList = GetSpiderTaskList())
            PostSpiderMessage(taskList, WM_SPIDER_NEWRECORD, static_cast<WPARAM>(recordId),
                              new CString(COXStringHelper::toString(values)));
        AddSpiderURLLogRow(url, title, level, 2,
                           SpiderLangText(L"ID_SPIDEHTTPCLIENT_SPIDERSUCCESS", L"采集并入库成功"));
        return recordId;
    } catch (...) {
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in DoAddNewSheetRecord");
        return 0;
    }
}
