// Site start and site end: hooks, the site script's start and end functions, log-on, the start
// page request, the final status, the extraction memory and the stored pass.
#include <malloc.h>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXSiteFiles.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoPlatform/core/Path.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/crawl/OvWebSiteSpider.h"
#include "OvSpiderMod/engine/crawl/SiteAccess.h"
#include "OvSpiderMod/engine/crawl/SpiderMessages.h"
#include "OvSpiderMod/engine/download/OvWebDownloader.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderObject.h"

namespace {

// Null when there is no application object or when what it hands back is not an ISpiderObject, so
// the result has to be tested before use.
ISpiderObject* SpiderFacade() {
    IOXWinApp* app = GetAppInterface();
    return app ? dynamic_cast<ISpiderObject*>(app->QueryInterface(L"GUID_OVSPIDEROBJECT")) : nullptr;
}

CString DecimalText(int value) {
    return CString(FormatText(L"%d", value));
}

// The text of the reply's element name (at any depth below the root); false when there is none.
bool FindReplyElement(const CString& reply, const wchar_t* name, CString& value) {
    // The root element is compared first, ignoring case, and only then are the elements below it
    // searched. On false the value is left as the caller passed it, which lets the caller tell an
    // absent element from an empty one.
    COXMarkup xml;
    if (reply.IsEmpty() || !xml.SetDoc(reply) || !xml.FindElem())
        return false;
    if (xml.GetTagName().CompareNoCase(name) == 0) {
        value = xml.GetData();
        return true;
    }
    if (!xml.FindChildElem(name))
        return false;
    value = xml.GetChildData();
    return true;
}

}  // namespace

// Shared by the start and end events and by PostSheetChange, so a key changed here changes for all
// three. The table name stays empty when there is no client object or no matching resource.
void COvWebSiteSpider::FillSiteEventBag(IOXSpiderSite* site, COXObject& bag) {
    int sheetId = site->GetSYSRESID();
    int resAtPos = site->GetResAtPos();
    CString table;
    if (IComClientObject* client = GetClientObject()) {
        if (IResObject* resource = client->GetResObject(sheetId, resAtPos, nullptr))
            table = resource->GetTableName();
    }
    bag.SetAt(L"PAM_SPIDERSITE_SHEETID", DecimalText(sheetId));
    bag.SetAt(L"PAM_SPIDERSITE_RESATPOS", DecimalText(resAtPos));
    bag.SetAt(L"PAM_SPIDERSITE_TABLENAME", table);
    bag.SetAt(L"PAM_SPIDERSITE_SITEID", DecimalText(site->GetSiteID()));
    bag.SetAt(L"PAM_SPIDERSITE_ITEMID", DecimalText(site->GetUSERITEMID()));
    bag.SetAt(L"PAM_SPIDERSITE_USERID", DecimalText(site->GetUserID()));
    bag.SetAt(L"PAM_SPIDERSITE_SITEURL", site->GetSiteURL());
    bag.SetAt(L"PAM_SPIDERSITE_SITECODE", site->GetSiteCode());
    bag.SetAt(L"PAM_SPIDERSITE_SITENAME", site->GetSiteName());
}

void COvWebSiteSpider::FillSiteHookBag(IOXSpiderSite* site, COXObject& bag, bool withRequest) {
    // The site's free parameters go in first and the fixed keys are written after them, so the
    // fixed keys have the last word.
    COvSpiderHelper::InitParamsToProps(site->GetSiteParam(), &bag);
    bag.SetAt(L"SITEID", DecimalText(site->GetSiteID()));
    bag.SetAt(L"SITECODE", site->GetSiteCode());
    bag.SetAt(L"SHEETID", DecimalText(site->GetSYSRESID()));
    bag.SetAt(L"RESATPOS", DecimalText(site->GetResAtPos()));
    bag.SetAt(L"ITEMID", DecimalText(site->GetUSERITEMID()));
    bag.SetAt(L"SITEURL", site->GetSiteURL());
    bag.SetAt(L"SITENAME", site->GetSiteName());
    // Only the StartSite call asks for the post data and request header; the EndSite bag goes
    // without them.
    if (withRequest) {
        bag.SetAt(L"POSTDATA", site->GetPostData());
        bag.SetAt(L"REQUESTX", site->GetRequestHeader());
    }
}

// An empty path means that no memory file is to be used. Both the load in DoParseWebSiteHtml and
// the save in OnAfterSpiderWebSite test for it before they touch the disk.
CString COvWebSiteSpider::GetSiteMemoryFilePath(IOXSpiderSite* site) {
    CString code = site->GetSiteCode();
    CString path = GetSiteFilePath(code, L".dat");
    if (path.IsEmpty())
        g_AppLogger.LogWarn(L"Spider site %d: site code \"%s\" is not valid, no memory file is used",
                            site->GetSiteID(), code);
    return path;
}

// Returns 1 only once the start page has been requested. An empty script file, a StartSite fault
// and a failed start request also set m_nSiteResult to 0 with a reason, which OnAfterSpiderWebSite
// reads later. A refusal by the start hook or a script that asks not to continue returns 0 without
// setting either here.
int COvWebSiteSpider::DoStartSpiderSite(IOXSpiderSite* site) {
    if (!site)
        return 0;
    try {
        {
            // State left by the previous site is dropped before anything can be queued for this
            // one. Each reset has its own block, so no two of these locks are held together.
            ScopedLock<CCriticalSection> guard(m_csRecognition);
            m_nLearnCount = 0;
        }
        {
            ScopedLock hold(m_mtxPaging);
            m_pagingChain.clear();
        }
        {
            ScopedLock hold(m_mtxArticles);
            m_storedArticles.clear();
        }
        ReportEmptyFields(nullptr);  // a count left by a site that never ended is dropped
        // The pointer is loaded once into a local, so the test and the call use the same hook even
        // if another thread replaces it in between.
        if (PFNSPIDERSITESTART hook = m_pfnSiteStart.load()) {
            if (!hook(site, HookApp()))
                return 0;
        }
        CString siteName = site->GetSiteName();
        g_AppLogger.LogInfo(L"Start spider web site:%s site name:%s", site->GetSiteURL(), siteName);
        {
            // The bag goes out with the message, so it is on the heap and is neither read nor
            // freed here after the post.
            auto* bag = new COXObject;
            FillSiteEventBag(site, *bag);
            PostSpiderMessage(GetSpiderTaskList(), WM_SPIDER_SITEEVENT, 1, bag);
        }
        // Proxy and page-reading settings are applied before the log-on and the start page request
        // further down.
        SetSpiderClientPropxy(site);
        COvSpiderHelper::ReadPagesAsSite(*this, site);
        {
            // The site's files go with its server's log-on, its header lines and its session.
            auto access = std::make_shared<SpiderObjects::CSiteAccess>(
                SpiderObjects::CSiteAccess::CopyOfSite(site), m_session);
            // The access object, with its copy of the site, is built before the lock is taken, so
            // threads waiting on m_csAccess are held up only for the exchange.
            ScopedLock<CCriticalSection> guard(m_csAccess);
            m_siteAccess = std::move(access);
        }

        CString script;
        // With method 2 one script file serves the whole site: its text is stored on the site
        // below, and DoParseWebSiteHtml and OnAfterSpiderWebSite take it from there for their own
        // functions. Other sites have a separate script for each step, and an empty start script
        // just skips the StartSite call.
        if (site->GetSpiderMethod() == 2) {
            CString file = site->GetScriptFilePath();
            if (!file.IsEmpty())
                COXAppUtility::ReadFromFile(COXAppUtility::GetAbsoluteFilePath(file), script);
            // A site with no file path ends here too, as the script text then stays empty.
            if (script.IsEmpty()) {
                m_nSiteResult.store(0);
                m_nSiteFailReason.store(kFailScriptEmpty);
                ScopedLock<CCriticalSection> guard(m_csSiteError);
                m_strSiteError = SpiderLangText(L"ID_SPIDEHTTPCLIENT_SCRIPTISEMPTY", L"采集脚本文件为空");
                return 0;
            }
            // A blank-free hexadecimal text is decrypted by the script host when it runs.
            site->SetSiteScriptText(script);
        } else if (site->GetNeedScript()) {
            script = site->GetStartSiteSpiderScript();
        }
        if (!script.IsEmpty()) {
            ShowSpiderStatusText(
                CString(FormatText(SpiderLangText(L"ID_SPIDEHTTPCLIENT_STARTSPIDERSITEBYSCRIPT",
                                                  L"正在调用站点[%s]的脚本解析站点信息")
                                       .GetString(),
                                   siteName)));
            COXObject bag;
            FillSiteHookBag(site, bag, true);
            CString reply = RunSiteScript(script, L"StartSite", site->GetSiteURL(), siteName, bag.ToXML());
            COXXMLReturnError judge(reply);
            if (!judge.IsSuccessed()) {
                m_nSiteResult.store(0);
                m_nSiteFailReason.store(kFailStartHook);
                ScopedLock<CCriticalSection> guard(m_csSiteError);
                m_strSiteError =
                    COvSpiderHelper::SiteScriptFaultText(siteName, L"StartSite", judge.GetErrorString());
                return 0;
            }
            CString goOn;
            // Only an answer that holds the element with a false value ends the site here; without
            // the element the start goes on. The page script is read the other way round: in
            // AnswerNeedsContinue a missing element means no standard handling.
            if (FindReplyElement(reply, L"PAM_NEEDCONTINUE", goOn) && !COXStringHelper::ParseBOOL(goOn))
                return 0;
        }

        ShowSpiderStatusText(CString(FormatText(
            SpiderLangText(L"ID_SPIDEHTTPCLIENT_LOGONSITE", L"正在登录到采集站点:%s...").GetString(),
            siteName)));
        CString response;
        // Nothing is queued or requested before the log-on succeeds. A refused log-on goes to
        // OnSiteLogonFailed instead.
        if (LogonSpiderSite(site, response)) {
            // Files left by an earlier run, once the site's session is open.
            DoQueuePendingAttachments(site);
            CURLItem item;
            item.m_nTaskID = 1;
            item.m_nLevel = 1;
            // The request is not tried when the start item can't be made, and both failures end in
            // the same reason. The start page is level 1, so links found on it become level 2.
            if (MakeSiteStartItem(site, item) && RequestSpiderPage(item))
                return 1;
            m_nSiteResult.store(0);
            // OnAfterSpiderWebSite tests for this reason and then skips storing the pass, so a
            // start page that could not be requested does not mark the site as done.
            m_nSiteFailReason.store(kFailStartPage);
            return 0;
        }
        OnSiteLogonFailed(site);
        return 0;
    } catch (...) {
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in DoStartSpiderSite");
        return 0;
    }
}

// Closes a site in a fixed order: final state and event, journal, URL log, EndSite script,
// extraction memory, stored pass, and the event hook last. Stop flag, result and error text are
// read once near the top, so the later steps agree with each other even if the shared values
// change meanwhile.
int COvWebSiteSpider::OnAfterSpiderWebSite(IOXSpiderSite* site) {
    // Asks glibc to give free heap memory back to the system. It runs even when there is no site.
    malloc_trim(0);
    if (!site)
        return 0;
    try {
        int siteId = site->GetSiteID();
        // An empty code is only logged; the rest of the site's end still runs.
        if (site->GetSiteCode().IsEmpty())
            g_AppLogger.LogError(
                L"===COvWebSiteSpider::OnAfterSpiderWebSite====SpiderSite ID=%d Code is Empty===", siteId);
        int records;
        {
            // The site's count is read and added to the run's total under one lock, so no other
            // holder of m_csRun sees one without the other.
            ScopedLock<CCriticalSection> guard(m_csRun);
            records = m_nSiteRecordCount;
            m_nRunRecordCount += records;
        }
        bool stopped = m_nRunStatus.load() == kRunStopped;
        int result = m_nSiteResult.load();
        CString error;
        {
            ScopedLock<CCriticalSection> guard(m_csSiteError);
            error = m_strSiteError;
        }
        // Stopped, or pages left without an answer: cut short (5), and the next run takes it
        // whatever its update cycle.
        int status = stopped || (result == 1 && m_nSiteUnanswered.load() > 0) ? 5 : (result == 1 ? 3 : 4);
        ISpiderObject* facade = SpiderFacade();
        // With result 1, no stop and 0 unanswered pages the status is 3; with 2 unanswered pages
        // it is 5. Result 0 gives 4, unless the run was stopped, which gives 5 whatever the
        // result.
        WriteSiteState(siteId, status, true);

        auto* bag = new COXObject;
        FillSiteEventBag(site, *bag);
        bag->SetAt(L"PAM_SPIDERSITE_CHANGECOUNT", DecimalText(records));
        bag->SetAt(L"PAM_SPIDERSITE_RESULT", DecimalText(result));
        bag->SetAt(L"PAM_SPIDERSITE_ERROR", error);
        PostSpiderMessage(GetSpiderTaskList(), WM_SPIDER_SITEEVENT, 2, bag);
        CString askedAt;
        {
            ScopedLock<CCriticalSection> guard(m_csRun);
            // The site leaves the map and its asked-at time is taken out before the journal is
            // saved, all under one lock, so the save runs with this site already removed. The time
            // is kept in a local because the stored pass needs it below.
            m_mapSites.RemoveKey(siteId);
            auto asked = m_siteAskedAt.find(siteId);
            if (asked != m_siteAskedAt.end()) {
                askedAt = asked->second;
                m_siteAskedAt.erase(asked);
            }
            SaveSiteJournal();
        }
        // Same condition as in LoadSiteURLLog, so the log is closed only for a site that had it
        // loaded.
        if (!site->GetDisableURLLog())
            m_URLLog.CloseSpiderURLLog();
        ReportEmptyFields(site);

        // For method 2 this is the text DoStartSpiderSite put on the site.
        CString script =
            site->GetSpiderMethod() == 2 ? site->GetSiteScriptText() : site->GetEndSiteSpiderScript();
        if (!script.IsEmpty()) {
            COXObject hookBag;
            FillSiteHookBag(site, hookBag, false);
            // The answer is not looked at: by now the state and the end event are already out, and
            // a script fault does not change the result.
            RunSiteScript(script, L"EndSite", site->GetSiteURL(), site->GetSiteName(), hookBag.ToXML());
        }

        // Holds only the fields this pass changes. For the count limit, a maximum of 5 with 4
        // passes stored gives 4 + 1 >= 5, so ENABLEFLAG becomes 0; with 3 stored it is left alone.
        // A maximum of 0 or less sets no limit.
        COXObject update;
        // The cycle counts from when the run was asked for, not from its end; a stopped run keeps
        // the time of the last completed one.
        if (!askedAt.IsEmpty() && !stopped)
            update.SetAt(L"LASTSPIDERTIME", askedAt);
        // Saves what DoParseWebSiteHtml loaded and the pages added since. The texts are cleared
        // whether or not the save worked, so they don't carry over into the next site.
        if (site->GetHasAutoRegField()) {
            CString path = GetSiteMemoryFilePath(site);
            CString memoryError;
            if (!path.IsEmpty()) {
                // The directory is created first, as the site may not have had a memory file
                // before.
                COXAppUtility::CreateDerectory(COXAppUtility::GetFileDirectoryFromPath(path));
                if (m_parserMemory.SaveMemoryFile(path, memoryError) < 0)
                    g_AppLogger.LogError(L"Spider site %d: the memory file was not saved: %s", siteId,
                                         memoryError);
            }
            m_parserMemory.ClearMemoryTexts();
            update.SetAt(L"HASAUTOREG", L"1");
        }
        // The one-time steps are marked as done only after a run that was not stopped, so a
        // stopped one leaves them to be done again.
        if (site->GetScanSitePageOnce() && site->GetEnableSitePage() && !stopped)
            update.SetAt(L"PAGESCANED", L"1");
        if (site->GetDoneDelete() && !stopped)
            update.SetAt(L"DONEDELETE", L"1");
        // A stopped run is not counted; the run that makes the count reach MaxSpiderCount is the last.
        if (stopped)
            update.SetAt(L"PAM_SPIDERRUN_UNCOUNTED", L"1");
        else if (site->GetMaxSpiderCount() > 0 && site->GetSpiderCount() + 1 >= site->GetMaxSpiderCount())
            update.SetAt(L"ENABLEFLAG", L"0");
        {
            // StartSpiderThreads starts jobs only up to the maximum above this count, so it must
            // be back at 0 before the next site.
            ScopedLock<CCriticalSection> guard(m_csThreadCount);
            m_nActiveSpiderThreads = 0;
        }
        m_URLLog.ClearSpiderURLBuffer();
        m_strLog.ClearSpiderXLog();
        // Result and reason are tested together: only a site that failed on its start page is left
        // out. Other failures are stored like a finished pass.
        if (!(result == 0 && m_nSiteFailReason.load() == kFailStartPage) && facade)
            facade->SetSiteSpiderOnceDone(siteId, &update, nullptr);
        // Called after the pass is stored, so the hook finds the site's final data in place.
        if (PFNSPIDERSITEEVENT hook = m_pfnSiteEvent.load())
            hook(site, siteId, result, records, error, HookApp());
        return 1;
    } catch (...) {
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in OnAfterSpiderWebSite");
        return 0;
    }
}
