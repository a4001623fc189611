// Run control: the site queue, the run's start and end, the next due site, stop, crawl steps and
// the site's delay.
#include <algorithm>
#include <chrono>
#include <climits>
#include <ctime>
#include <set>
#include <vector>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXProgramBeat.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/core/Clock.h"
#include "OrvoPlatform/core/OleDateTime.h"
#include "OrvoPlatform/core/Time.h"
#include "OvComClient/services/ISQLClient.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/crawl/OvWebSiteSpider.h"
#include "OvSpiderMod/engine/crawl/SiteRunJournal.h"
#include "OvSpiderMod/engine/crawl/SpiderMessages.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderObject.h"

namespace {

ISpiderObject* SpiderFacade() {
    IOXWinApp* app = GetAppInterface();
    return app ? dynamic_cast<ISpiderObject*>(app->QueryInterface(L"GUID_OVSPIDEROBJECT")) : nullptr;
}

void SetSiteStatus(int siteId, int status) {
    if (ISpiderObject* facade = SpiderFacade())
        facade->SetSiteSpiderStatus(siteId, status, nullptr);
}

// A site's SPIDERSTATUS: 1 gathering, 2 queued, 4 failed, 5 cut short (stopped, or left by a
// killed process); 3 done and 0 never gathered are set elsewhere.
constexpr int kSiteGathering = 1;
constexpr int kSiteQueued = 2;
constexpr int kSiteFailed = 4;
constexpr int kSiteCutShort = 5;

CString DecimalText(int value) {
    return CString(FormatText(L"%d", value));
}

// A timer tick may come a moment later than the one before it, and the stored times are whole
// seconds: a site whose cycle ends within this many seconds is due now, not a tick later.
constexpr long long kDueSlackSeconds = 5;

long long NowSeconds() {
    return OXProgramBeat::NowSeconds();
}

// A program gathering a site writes the time into its rows of SYSSPIDERSITERUN at least once a beat
// while it holds the site; a row older than the lost time was left by a program that no longer runs
// (killed, or its machine gone) and holds the site's state no longer.
constexpr long long kRunBeatSeconds = OXProgramBeat::kBeatSeconds;
constexpr long long kRunLostSeconds = OXProgramBeat::kLostSeconds;

CString RunTimeText(long long seconds) {
    return OXProgramBeat::TimeText(seconds);
}

// A row told since the lost time: UTC rows ("...Z") against UTC, the local time rows of older
// programs against local time. Its values: LostRunValues.
constexpr wchar_t kRunFresh[] =
    L"((STARTTIME LIKE ? AND STARTTIME>=?) OR (STARTTIME NOT LIKE ? AND STARTTIME>=?))";

void AddLostRunValues(CStringArray& values) {
    const long long lost = NowSeconds() - kRunLostSeconds;
    values.Add(L"%Z");
    values.Add(RunTimeText(lost));
    values.Add(L"%Z");
    values.Add(COvSpiderHelper::FormatLocalDateTime(lost));
}

CString RunKey(int siteId) {
    return DecimalText(siteId) + L":" + SiteRunJournal::RunnerCode();
}

// ",下次采集时间:<time>" after the not-due text, or nothing for no time.
CString NextDueText(long long nextDue) {
    if (nextDue <= 0)
        return CString();
    return CString(FormatText(
        COvWebSiteSpider::SpiderLangText(L"ID_SPIDEHTTPCLIENT_NEXTDUETIME", L",下次采集时间:%s").GetString(),
        COvSpiderHelper::FormatLocalDateTime(nextDue)));
}

}  // namespace

int COvWebSiteSpider::StartSpiderWebSites(const CUIntArray& siteIds) {
    try {
        if (siteIds.GetSize() == 0)
            return 0;
        {
            // Nothing held: the database may have been switched since the table was looked for,
            // and the queued state below is written before the run starts.
            ScopedLock<CCriticalSection> guard(m_csRun);
            if (m_mapSites.IsEmpty())
                m_nSiteRunTable.store(-1);
        }
        ISQLClient* sql = GetSQLClient();
        for (INT_PTR i = 0; i < siteIds.GetSize(); ++i) {
            int id = static_cast<int>(siteIds[i]);
            if (id < 1)
                continue;
            int known = 0;
            {
                ScopedLock<CCriticalSection> guard(m_csRun);
                known = m_mapSites.Lookup(id, known) ? 1 : 0;
            }
            COXObject row;
            CString sql_text(
                FormatText(L"SELECT SITEID,RESATPOS,SITECODE,SITENAME,SPIDERSTATUS FROM SYSSPIDERSITE WHERE "
                           L"SITEID=%d AND "
                           L"ENABLEFLAG=1",
                           id));
            if (known) {
                // Started by the user (marked as gathering) while it waits in the queue: it runs
                // whatever its cycle and still shows as queued. The one being gathered is left.
                if (sql && sql->ReadQueryRecord(sql_text, &row, 1, nullptr) && row.GetCount() > 0 &&
                    COXStringHelper::ParseINT(row.GetValue(L"SPIDERSTATUS")) == kSiteGathering) {
                    ScopedLock<CCriticalSection> guard(m_csRun);
                    if (IsSiteWaiting(id)) {
                        m_forcedSites.insert(id);
                        WriteSiteState(id, kSiteQueued, false);
                    }
                }
                continue;
            }
            if (!sql || !sql->ReadQueryRecord(sql_text, &row, 1, nullptr) || row.GetCount() == 0) {
                if (PFNSPIDERSITEEVENT hook = m_pfnSiteEvent.load())
                    hook(nullptr, id, 0, 0,
                         SpiderLangText(L"ID_SPIDEHTTPCLIENT_NOSITETASK", L"站点任务不存在").GetString(),
                         HookApp());
                continue;
            }
            int resAtPos = COXStringHelper::ParseINT(row.GetValue(L"RESATPOS"));
            // A site the user started (marked as gathering) or one whose last run was cut short
            // runs whatever its update cycle; every queued site shows as queued.
            const int stored = COXStringHelper::ParseINT(row.GetValue(L"SPIDERSTATUS"));
            bool added = false;
            {
                ScopedLock<CCriticalSection> guard(m_csRun);
                int present = 0;
                if (!m_mapSites.Lookup(id, present)) {
                    m_arrSiteQueue.Add(static_cast<UINT>(id));
                    m_mapSites.SetAt(id, resAtPos);
                    m_siteAskedAt[id] = COleDateTime::GetCurrentTime().Format(L"%Y-%m-%d %H:%M:%S");
                    if (stored == kSiteGathering || stored == kSiteCutShort)
                        m_forcedSites.insert(id);
                    SaveSiteJournal();
                    added = true;
                }
            }
            if (!added)
                continue;
            WriteSiteState(id, kSiteQueued, false);
            auto* bag = new COXObject;
            bag->SetAt(L"PAM_SPIDERSITE_SHEETID", L"0");
            bag->SetAt(L"PAM_SPIDERSITE_TABLENAME", L"");
            bag->SetAt(L"PAM_SPIDERSITE_RESATPOS", row.GetValue(L"RESATPOS"));
            bag->SetAt(L"PAM_SPIDERSITE_SITEID", row.GetValue(L"SITEID"));
            bag->SetAt(L"PAM_SPIDERSITE_ITEMID", L"0");
            bag->SetAt(L"PAM_SPIDERSITE_USERID", L"0");
            bag->SetAt(L"PAM_SPIDERSITE_SITEURL", L"");
            bag->SetAt(L"PAM_SPIDERSITE_SITECODE", row.GetValue(L"SITECODE"));
            bag->SetAt(L"PAM_SPIDERSITE_SITENAME", row.GetValue(L"SITENAME"));
            bag->SetAt(L"PAM_SPIDERSITE_ADDHEADER", L"0");
            PostSpiderMessage(GetSpiderTaskList(), WM_SPIDER_SITEEVENT, 0, bag);
        }
        if (GetQueuedSiteCount() > 0 && m_nRunStatus.load() != kRunRunning)
            StartSpiderJob(1, kJobStartRun);
        return 1;
    } catch (...) {
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in StartSpiderWebSites");
        return 0;
    }
}

int COvWebSiteSpider::StartSpiderRun() {
    try {
        // A run active or winding down keeps its totals; its queue is taken up when it ends.
        int status = m_nRunStatus.load();
        if (status == kRunRunning || status == kRunStopped || m_bExiting.load())
            return 0;
        {
            ScopedLock<CCriticalSection> guard(m_csRun);
            m_nRunRecordCount = 0;
            m_nRunSitesGathered = 0;
            m_nRunSitesNotDue = 0;
            m_nRunNextDue = 0;
            m_strRunLogonFailures.Empty();
        }
        m_nRunFailCount.store(0);
        OnSpiderRunStarted();
        if (GetQueuedSiteCount() > 0) {
            StartWebSiteSpider();
            return 1;
        }
        OnSpiderRunFinished();
        return 0;
    } catch (...) {
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in StartSpiderRun");
        return 0;
    }
}

void COvWebSiteSpider::OnSpiderRunStarted() {
    try {
        {
            ScopedLock<CCriticalSection> guard(m_csRun);
            m_nDrainLeft = 0;
            m_nRunStatus.store(kRunRunning);
        }
        {
            ScopedLock<CCriticalSection> guard(m_csThreadCount);
            m_nLastThreadNumber = 0;
        }
        m_evtRunDone.Reset();
        m_nSiteRunTable.store(-1);
        EndLostSiteRuns();
        SetRunStatus(kRunRunning);
        auto* bag = new COXObject;
        bag->SetAt(L"SPIDER_RUNSTATUS", L"3");
        PostSpiderMessage(GetSpiderTaskList(), WM_SPIDER_RUNSTATUS, 0, bag);
    } catch (...) {
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in OnSpiderRunStarted");
    }
}

void COvWebSiteSpider::OnSpiderRunFinished() {
    try {
        int total;
        bool stopped;
        bool nothingDue;
        long long nextDue;
        CString logonFailures;
        {
            ScopedLock<CCriticalSection> guard(m_csRun);
            stopped = m_nRunStatus.load() == kRunStopped;
            m_nRunStatus.store(kRunIdle);
            m_nDrainLeft = 0;
            total = m_nRunRecordCount;
            nothingDue = m_nRunSitesGathered == 0 && m_nRunSitesNotDue > 0;
            nextDue = m_nRunNextDue;
            logonFailures = m_strRunLogonFailures;
        }
        SetRunStatus(kRunIdle);
        m_evtRunDone.Set();
        // The end line: the records stored, the pages that failed and the sites whose log-on
        // failed; a run the user stopped says so; or that no site was due, and when the first is.
        const int failed = m_nRunFailCount.load();
        const CString endFormat =
            stopped ? SpiderLangText(L"ID_SPIDEHTTPCLIENT_SPIDERSTOPCOUNT", L"采集已停止,共采集到%d条记录")
            : failed > 0
                ? SpiderLangText(L"ID_SPIDEHTTPCLIENT_SPIDERFAILEDEND",
                                 L"采集已结束(有页面失败),共采集到%d条记录")
                : SpiderLangText(L"ID_SPIDEHTTPCLIENT_SPIDERTOTALCOUNT", L"采集已完成,共采集到%d条记录");
        const CString endText =
            nothingDue && !stopped
                ? SpiderLangText(L"ID_SPIDEHTTPCLIENT_UNREACHTIME", L"采集站点未到更新时间") +
                      NextDueText(nextDue)
                : CString(FormatText(endFormat.GetString(), total)) +
                      CString(FormatText(
                          SpiderLangText(L"ID_SPIDEHTTPCLIENT_SPIDERFAILCOUNT", L",失败%d个页面").GetString(),
                          failed)) +
                      logonFailures;
        ShowSpiderStatusText(endText);
        ReportSpiderThreadCount();
        ReportSpiderProgress();
        auto* bag = new COXObject;
        bag->SetAt(L"SPIDER_RUNSTATUS", L"0");
        bag->SetAt(L"PAM_SPIDER_TOTALCOUNT", DecimalText(total));
        bag->SetParamValue(L"PAM_SPIDERFAILCOUNT", m_nRunFailCount.load());
        bag->SetAt(L"PAM_SPIDERSTATUSTEXT", endText);
        PostSpiderMessage(GetSpiderTaskList(), WM_SPIDER_RUNSTATUS, 0, bag);
        {
            ScopedLock<CCriticalSection> guard(m_csRun);
            m_nRunRecordCount = 0;
        }
        if (PFNSPIDERDONE hook = m_pfnSpiderDone.load())
            hook(HookApp());
        // Sites queued while a stop-all wound down start a run of their own.
        if (GetQueuedSiteCount() > 0 && !m_bExiting.load())
            StartSpiderJob(1, kJobStartRun);
    } catch (...) {
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in OnSpiderRunFinished");
    }
}

int COvWebSiteSpider::StartWebSiteSpider() {
    try {
        // A site that is given up at its start is ended in the next pass; the walk is a loop.
        for (;;) {
            OnAfterSpiderWebSite(GetCurrentSpiderSite());
            if (m_nRunStatus.load() == kRunStopped) {
                bool resume = false;
                {
                    ScopedLock<CCriticalSection> guard(m_csRun);
                    resume = m_bStopAll == 0;
                }
                if (resume) {
                    m_evtRunDone.Set();
                    {
                        ScopedLock<CCriticalSection> guard(m_csRun);
                        m_nRunStatus.store(kRunRunning);
                    }
                    SetRunStatus(kRunRunning);
                }
            }
            m_nSiteResult.store(1);
            m_nSiteFailReason.store(kFailNone);
            m_nRefusedAlone.store(0);
            {
                ScopedLock<CCriticalSection> guard(m_csSiteError);
                m_strSiteError.Empty();
            }
            {
                ScopedLock<CCriticalSection> guard(m_csRunValues);
                m_runValues.ClearAll();
            }
            if (!GetNextSpiderWebSite()) {
                OnSpiderRunFinished();
                return 0;
            }
            {
                ScopedLock<CCriticalSection> guard(m_csRun);
                ++m_nRunSitesGathered;
            }
            ReadSiteRunParams();
            if (DoStartSpiderSite(GetCurrentSpiderSite()))
                return 1;
        }
    } catch (...) {
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in StartWebSiteSpider");
        return 0;
    }
}

int COvWebSiteSpider::GetNextSpiderWebSite() {
    try {
        for (;;) {
            if (IOXSpiderSite* old = m_pCurrentSite.exchange(nullptr))
                old->Release();
            int id = 0;
            {
                ScopedLock<CCriticalSection> guard(m_csRun);
                m_nSiteRecordCount = 0;
                m_nSiteFailCount.store(0);
                m_nSiteUnanswered.store(0);
                if (m_arrSiteQueue.GetSize() == 0)
                    return 0;
                if (m_nRunStatus.load() == kRunStopped && m_bStopAll) {
                    // A stop-all drains the sites queued before it; later ones wait for a new run.
                    if (m_nDrainLeft <= 0)
                        return 0;
                    --m_nDrainLeft;
                }
                id = static_cast<int>(m_arrSiteQueue[0]);
                m_arrSiteQueue.RemoveAt(0);
            }
            if (id < 1)
                continue;
            CString error;
            ISpiderObject* facade = SpiderFacade();
            IOXSpiderSite* site = facade ? facade->ReadSpiderSiteInfo(id, 1, &error) : nullptr;
            m_pCurrentSite.store(site);
            bool forced = false;
            {
                ScopedLock<CCriticalSection> guard(m_csRun);
                forced = m_forcedSites.erase(id) > 0;
            }
            if (site && m_nRunStatus.load() != kRunStopped) {
                if (!forced && !IsSiteDue(site)) {
                    // The site says when it is due (a time still to come), as the end line does;
                    // a check hook of the application's own decides that, so no time is told then.
                    const long long now = NowSeconds();
                    long long nextDue =
                        m_pfnCheckUpdate.load() ? 0 : COvSpiderHelper::GetSiteNextCheckTime(site, now);
                    if (nextDue <= now)
                        nextDue = 0;
                    auto* bag = new COXObject;
                    FillSiteEventBag(site, *bag);
                    bag->SetAt(L"PAM_SPIDERSITE_ERROR",
                               SpiderLangText(L"ID_SPIDEHTTPCLIENT_UNREACHTIME", L"采集站点未到更新时间"));
                    if (nextDue > 0)
                        bag->SetAt(L"PAM_SPIDERSITE_NEXTTIME", COvSpiderHelper::FormatLocalDateTime(nextDue));
                    PostSpiderMessage(GetSpiderTaskList(), WM_SPIDER_SITEEVENT, 4, bag);
                    {
                        ScopedLock<CCriticalSection> guard(m_csRun);
                        m_mapSites.RemoveKey(id);
                        m_siteAskedAt.erase(id);
                        SaveSiteJournal();
                        ++m_nRunSitesNotDue;
                        if (nextDue > 0 && (m_nRunNextDue == 0 || nextDue < m_nRunNextDue))
                            m_nRunNextDue = nextDue;
                    }
                    WriteSiteState(id, 3, false);
                    if (PFNSPIDERSITEEVENT hook = m_pfnSiteEvent.load())
                        hook(site, id, 2, 0, L"", HookApp());
                    continue;
                }
                CountCycleFromStartIfDueLate(id, site);
                BeginSiteRun(id);
                return 1;
            }
            auto* bag = new COXObject;
            if (site) {
                FillSiteEventBag(site, *bag);
                bag->SetAt(L"PAM_SPIDERSITE_ERROR",
                           SpiderLangText(L"ID_SPIDEHTTPCLIENT_SPIDERBROKEN", L"用户中断采集"));
            } else {
                bag->SetAt(L"PAM_SPIDERSITE_SHEETID", L"-1");
                bag->SetAt(L"PAM_SPIDERSITE_RESATPOS", L"0");
                bag->SetAt(L"PAM_SPIDERSITE_SITEID", DecimalText(id));
                bag->SetAt(L"PAM_SPIDERSITE_ITEMID", L"-1");
                bag->SetAt(L"PAM_SPIDERSITE_USERID", L"-1");
                bag->SetAt(L"PAM_SPIDERSITE_SITEURL", L"");
                bag->SetAt(L"PAM_SPIDERSITE_SITECODE", L"");
                bag->SetAt(L"PAM_SPIDERSITE_SITENAME", L"");
                bag->SetAt(L"PAM_SPIDERSITE_TABLENAME", L"");
                bag->SetAt(L"PAM_SPIDERSITE_ERROR", error);
            }
            PostSpiderMessage(GetSpiderTaskList(), WM_SPIDER_SITEEVENT, 3, bag);
            {
                ScopedLock<CCriticalSection> guard(m_csRun);
                m_mapSites.RemoveKey(id);
                m_siteAskedAt.erase(id);
                SaveSiteJournal();
            }
            // A site drained by a stop was cut short; one that could not be read failed.
            WriteSiteState(id, site ? kSiteCutShort : kSiteFailed, false);
        }
    } catch (...) {
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in GetNextSpiderWebSite");
        return 0;
    }
}

int COvWebSiteSpider::RequestSpiderStop(BOOL stopAll) {
    if (m_nRunStatus.load() != kRunRunning)
        return 0;
    m_evtRunDone.Reset();
    {
        ScopedLock<CCriticalSection> guard(m_csRun);
        if (!MarkSpiderStop(stopAll))
            return 0;
    }
    EndSpiderStop();
    return 1;
}

bool COvWebSiteSpider::MarkSpiderStop(BOOL stopAll) {
    if (m_nRunStatus.load() != kRunRunning)
        return false;
    m_bStopAll = stopAll ? 1 : 0;
    // At exit every queued site is drained, also those queued during the wind-down.
    m_nDrainLeft = !stopAll ? 0 : m_bExiting.load() ? INT_MAX : static_cast<int>(m_arrSiteQueue.GetSize());
    m_nRunStatus.store(kRunStopped);
    return true;
}

void COvWebSiteSpider::EndSpiderStop() {
    SetRunStatus(kRunStopped);
    NotifyDelayWaiters();
    StopHttpClient();
}

int COvWebSiteSpider::DropDeletedSites(const std::set<int>& siteIds) {
    try {
        std::vector<int> dropped;
        bool stopped = false;
        {
            ScopedLock<CCriticalSection> guard(m_csRun);
            for (INT_PTR i = m_arrSiteQueue.GetSize() - 1; i >= 0; --i) {
                const int id = static_cast<int>(m_arrSiteQueue[i]);
                if (!siteIds.count(id))
                    continue;
                m_arrSiteQueue.RemoveAt(i);
                // Queued twice is held once.
                if (std::find(dropped.begin(), dropped.end(), id) == dropped.end())
                    dropped.push_back(id);
            }
            for (const int id : dropped) {
                m_mapSites.RemoveKey(id);
                m_forcedSites.erase(id);
                m_siteAskedAt.erase(id);
            }
            if (!dropped.empty())
                SaveSiteJournal();
            // A deleted site still held is the one being gathered.
            bool gathering = false;
            int held = 0;
            for (const int id : siteIds)
                gathering = gathering || m_mapSites.Lookup(id, held);
            if (gathering && m_nRunStatus.load() == kRunRunning) {
                m_evtRunDone.Reset();
                stopped = MarkSpiderStop(FALSE);
            }
        }
        for (const int id : dropped) {
            auto* bag = new COXObject;
            bag->SetAt(L"PAM_SPIDERSITE_SHEETID", L"-1");
            bag->SetAt(L"PAM_SPIDERSITE_RESATPOS", L"0");
            bag->SetAt(L"PAM_SPIDERSITE_SITEID", DecimalText(id));
            bag->SetAt(L"PAM_SPIDERSITE_ITEMID", L"-1");
            bag->SetAt(L"PAM_SPIDERSITE_USERID", L"-1");
            bag->SetAt(L"PAM_SPIDERSITE_ERROR",
                       SpiderLangText(L"ID_SPIDEHTTPCLIENT_NOSITETASK", L"站点任务不存在"));
            PostSpiderMessage(GetSpiderTaskList(), WM_SPIDER_SITEEVENT, 3, bag);
            WriteSiteState(id, kSiteCutShort, false);
        }
        if (!dropped.empty())
            g_AppLogger.LogInfo(L"Deleted sites left the queue: %d", static_cast<int>(dropped.size()));
        if (!stopped)
            return 0;
        EndSpiderStop();
        m_evtRunDone.Wait(static_cast<DWORD>(m_nStopWait.load()));
        SleepSpiderPagePause();
        return 1;
    } catch (...) {
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in DropDeletedSites");
        return 0;
    }
}

int COvWebSiteSpider::StopWebSiteSpider(BOOL stopAll) {
    try {
        if (!RequestSpiderStop(stopAll))
            return 1;
        m_evtRunDone.Wait(static_cast<DWORD>(m_nStopWait.load()));
        SleepSpiderPagePause();
        g_AppLogger.LogDebug(L"====COvWebSiteSpider::StopWebSiteSpider===Exit==\n");
        return 1;
    } catch (...) {
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in StopWebSiteSpider");
        return 0;
    }
}

int COvWebSiteSpider::DoSpiderSitePageHtml(int threadNumber) {
    try {
        g_AppLogger.LogDebug(L"采集线程:%d 已进入====COvWebSiteSpider::DoSpiderSitePageHtml====",
                             threadNumber);
        if (m_nRunStatus.load() != kRunStopped) {
            CURLItem item;
            int taken;
            {
                ScopedLock<CMutex> step(m_mtxSpiderStep);
                taken = m_URLLog.GetNextUnspiderURL(item);
            }
            if (taken) {
                item.m_nTaskID = threadNumber;
                item.m_nParam = m_nLogonRound.load();
                ReportSpiderProgress();
                if (RequestSpiderPage(item)) {
                    g_AppLogger.LogDebug(L"采集线程:%d 已退出====COvWebSiteSpider::DoSpiderSitePageHtml====",
                                         threadNumber);
                    return 1;
                }
            }
        }
        ShowSpiderStatusText(CString(
            FormatText(SpiderLangText(L"ID_SPIDEHTTPCLIENT_THREADEXIT", L"采集线程:%d 已退出。").GetString(),
                       threadNumber)));
        {
            ScopedLock<CCriticalSection> guard(m_csThreadCount);
            if (m_nActiveSpiderThreads > 0)
                --m_nActiveSpiderThreads;
        }
        ReportSpiderThreadCount();
        ReportSpiderProgress();
        SleepSpiderPagePause();
        g_AppLogger.LogDebug(L"采集线程:%d 已退出====COvWebSiteSpider::DoSpiderSitePageHtml====",
                             threadNumber);
    } catch (...) {
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in DoSpiderSitePageHtml");
    }
    return 0;
}

void COvWebSiteSpider::DelaySpiderRequest(int threadNumber) {
    (void)threadNumber;
    try {
        IOXSpiderSite* site = GetCurrentSpiderSite();
        if (!site || !site->GetDelayGather())
            return;
        int seconds = site->GetDelaySeconds();
        if (seconds < 1)
            return;
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        std::unique_lock<std::mutex> wait(m_mtxDelay);
        m_cvDelay.wait_until(wait, until, [this] { return m_nRunStatus.load() == kRunStopped; });
    } catch (...) {
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in DelaySpiderRequest");
    }
}

void COvWebSiteSpider::SaveSiteJournal() {
    std::set<int> ids;
    POSITION position = m_mapSites.GetStartPosition();
    while (position) {
        int id = 0, resAtPos = 0;
        m_mapSites.GetNextAssoc(position, id, resAtPos);
        ids.insert(id);
    }
    if (!SiteRunJournal::Save(ids))
        g_AppLogger.LogWarn(L"the run journal %s could not be written", SiteRunJournal::Path());
}

int COvWebSiteSpider::IsSpiderSiteGathering(int siteId) {
    ScopedLock<CCriticalSection> guard(m_csRun);
    int held = 0;
    return m_mapSites.Lookup(siteId, held) && !IsSiteWaiting(siteId) ? 1 : 0;
}

bool COvWebSiteSpider::IsSiteWaiting(int siteId) {
    for (INT_PTR i = 0; i < m_arrSiteQueue.GetSize(); ++i)
        if (static_cast<int>(m_arrSiteQueue[i]) == siteId)
            return true;
    return false;
}

int COvWebSiteSpider::IsSiteDue(IOXSpiderSite* site) {
    if (site->GetSpiderStatus() == kSiteGathering || site->GetSpiderStatus() == kSiteCutShort)
        return 1;
    PFNSPIDERCHECKUPDATE check = m_pfnCheckUpdate.load();
    return check ? check(site, HookApp())
                 : COvSpiderHelper::IsSiteNeedCheckUpdate(site, NowSeconds() + kDueSlackSeconds);
}

int COvWebSiteSpider::IsSpiderSiteDue(int siteId) {
    try {
        ISpiderObject* facade = SpiderFacade();
        CString error;
        IOXSpiderSite* site = facade ? facade->ReadSpiderSiteInfo(siteId, 1, &error) : nullptr;
        if (!site)
            return 1;
        const int due = IsSiteDue(site) ? 1 : 0;
        site->Release();
        return due;
    } catch (...) {
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in IsSpiderSiteDue");
        return 1;
    }
}

int COvWebSiteSpider::RepairLeftSiteStates() {
    try {
        {
            ScopedLock<CCriticalSection> guard(m_csRun);
            if (!m_mapSites.IsEmpty())
                return 0;
        }
        ISQLClient* sql = GetSQLClient();
        if (!sql)
            return 0;
        CString error;
        int ok = 1;
        m_nSiteRunTable.store(-1);
        const bool runTable = HasSiteRunTable();
        const std::vector<int> journal = SiteRunJournal::Load();
        std::set<int> left(journal.begin(), journal.end());
        if (runTable) {
            CStringArray runner;
            runner.Add(SiteRunJournal::RunnerCode());
            // The sites of this program's rows were left too: on a full disk the journal was not
            // written, nor the state at the run's end.
            COXRecordSet rows;
            if (sql->ReadQueryRecords(L"SELECT SITEID FROM SYSSPIDERSITERUN WHERE RUNNERCODE=?", runner,
                                      &rows, 1, &error)) {
                for (int i = 0; i < rows.GetRecordCount(); ++i) {
                    const COXObject* row = rows.GetAt(i);
                    const int id = row ? COXStringHelper::ParseINT(row->GetValue(L"SITEID")) : 0;
                    if (id > 0)
                        left.insert(id);
                }
            } else {
                g_AppLogger.LogError(L"the site runs left by the last run were not read: %s", error);
            }
            if (!sql->ExecuteSQL(L"DELETE FROM SYSSPIDERSITERUN WHERE RUNNERCODE=?", runner, 1, &error,
                                 nullptr))
                g_AppLogger.LogError(L"the site runs left by the last run were not ended: %s", error);
        }
        // Rows of programs gone first: they hold none of the sites below any more.
        if (runTable && !EndLostSiteRuns())
            ok = 0;
        // Only what this folder's process left: other clients of a shared database may be
        // gathering their own sites now, or these (their rows of the site say so).
        for (int id : left) {
            CStringArray values;
            values.Add(DecimalText(kSiteCutShort));
            values.Add(DecimalText(id));
            values.Add(DecimalText(kSiteGathering));
            values.Add(DecimalText(kSiteQueued));
            if (runTable) {
                values.Add(DecimalText(id));
                values.Add(SiteRunJournal::RunnerCode());
            }
            // This program's rows the delete above could not end do not count.
            if (!sql->ExecuteSQL(runTable ? L"UPDATE SYSSPIDERSITE SET SPIDERSTATUS=? WHERE SITEID=? AND "
                                            L"SPIDERSTATUS IN (?,?) AND NOT EXISTS (SELECT 1 FROM "
                                            L"SYSSPIDERSITERUN WHERE SITEID=? AND RUNNERCODE<>?)"
                                          : L"UPDATE SYSSPIDERSITE SET SPIDERSTATUS=? WHERE SITEID=? AND "
                                            L"SPIDERSTATUS IN (?,?)",
                                 values, 1, &error, nullptr)) {
                g_AppLogger.LogError(L"the state of site %d left by the last run was not mended: %s", id,
                                     error);
                ok = 0;
            }
        }
        if (ok) {
            ScopedLock<CCriticalSection> guard(m_csRun);
            SaveSiteJournal();
        }
        if (!sql->ExecuteSQL(L"UPDATE SYSSPIDERSITE SET SPIDERSTATUS=0 WHERE SPIDERSTATUS IS NULL", 1, &error,
                             nullptr)) {
            g_AppLogger.LogError(L"sites without a state were not marked as never gathered: %s", error);
            ok = 0;
        }
        return ok;
    } catch (...) {
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in RepairLeftSiteStates");
        return 0;
    }
}

bool COvWebSiteSpider::HasSiteRunTable() {
    int known = m_nSiteRunTable.load();
    if (known < 0) {
        ISQLClient* sql = GetSQLClient();
        known = sql && sql->IsHasTable(L"SYSSPIDERSITERUN", 1, nullptr) ? 1 : 0;
        m_nSiteRunTable.store(known);
    }
    return known == 1;
}

void COvWebSiteSpider::CountCycleFromStartIfDueLate(int siteId, IOXSpiderSite* site) {
    if (m_pfnCheckUpdate.load())
        return;
    const long long now = NowSeconds();
    const long long due = COvSpiderHelper::GetSiteNextCheckTime(site, now);
    ScopedLock<CCriticalSection> guard(m_csRun);
    auto asked = m_siteAskedAt.find(siteId);
    long long askedAt = 0;
    if (due > 0 && asked != m_siteAskedAt.end() &&
        COvSpiderHelper::ParseDateTimeText(asked->second, &askedAt, now) && due > askedAt + kDueSlackSeconds)
        asked->second = COvSpiderHelper::FormatLocalDateTime(now);
}

bool COvWebSiteSpider::WriteSiteRunRow(int siteId, long long now, CString* error) {
    ISQLClient* sql = GetSQLClient();
    if (!sql)
        return false;
    CStringArray key;
    key.Add(RunKey(siteId));
    CStringArray row;
    row.Append(key);
    row.Add(DecimalText(siteId));
    row.Add(SiteRunJournal::RunnerCode());
    row.Add(RunTimeText(now));
    // A row of this program left by a kill goes first.
    return sql->ExecuteSQL(L"DELETE FROM SYSSPIDERSITERUN WHERE RUNKEY=?", key, 1, error, nullptr) &&
           sql->ExecuteSQL(
               L"INSERT INTO SYSSPIDERSITERUN (RUNKEY,SITEID,RUNNERCODE,STARTTIME) VALUES (?,?,?,?)", row, 1,
               error, nullptr);
}

void COvWebSiteSpider::BeginSiteRun(int siteId) {
    ISQLClient* sql = GetSQLClient();
    if (sql && HasSiteRunTable()) {
        const long long now = NowSeconds();
        CString error;
        if (!WriteSiteRunRow(siteId, now, &error))
            g_AppLogger.LogError(L"the run of site %d was not written: %s", siteId, error);
        // Told from now on, whether the row was written or not: the beat writes it again.
        ScopedLock<BasicLock<std::mutex>> guard(m_mtxBeat);
        m_nLastRunBeat.store(now);
        m_beatSites.insert(siteId);
        if (!m_bBeatActive) {
            m_bBeatActive = true;
            if (!StartTrackedThread([this] { RunBeatLoop(); })) {
                m_bBeatActive = false;
                g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in BeginSiteRun: no beat thread");
            }
        }
    }
    SetSiteStatus(siteId, kSiteGathering);
}

void COvWebSiteSpider::RunBeatLoop() {
    ScopedLock<BasicLock<std::mutex>> guard(m_mtxBeat);
    for (;;) {
        if (m_beatSites.empty() || m_bExiting.load() || m_nRunStatus.load() == kRunIdle) {
            m_bBeatActive = false;
            return;
        }
        try {
            BeatSiteRuns();
        } catch (...) {
            g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in RunBeatLoop");
        }
        // Looks at the clock every second: a machine that slept tells its rows as it wakes.
        m_cvBeat.wait_for(m_mtxBeat, std::chrono::seconds(1));
    }
}

void COvWebSiteSpider::BeatSiteRuns() {
    const long long now = NowSeconds();
    const long long last = m_nLastRunBeat.load();
    // A clock put back tells the rows at once.
    if (now >= last && now - last < kRunBeatSeconds)
        return;
    m_nLastRunBeat.store(now);
    ISQLClient* sql = GetSQLClient();
    if (!sql || !HasSiteRunTable())
        return;
    for (int id : m_beatSites) {
        CStringArray values;
        values.Add(RunTimeText(now));
        values.Add(RunKey(id));
        CString error;
        int affected = 0;
        if (!sql->ExecuteSQL(L"UPDATE SYSSPIDERSITERUN SET STARTTIME=? WHERE RUNKEY=?", values, 1, &error,
                             &affected)) {
            g_AppLogger.LogError(L"the run of site %d was not told to go on: %s", id, error);
            continue;
        }
        if (affected > 0) {
            // Another program may have taken the row for gone just before it was told.
            CStringArray state;
            state.Add(DecimalText(kSiteGathering));
            state.Add(DecimalText(id));
            state.Add(DecimalText(kSiteCutShort));
            if (!sql->ExecuteSQL(L"UPDATE SYSSPIDERSITE SET SPIDERSTATUS=? WHERE SITEID=? AND SPIDERSTATUS=?",
                                 state, 1, &error, nullptr))
                g_AppLogger.LogError(L"the state of site %d was not told again: %s", id, error);
            continue;
        }
        // Gone: another program took this one for gone (it was slow, or its machine slept), or the
        // row could not be written at the start. The row and the state come back.
        if (!WriteSiteRunRow(id, now, &error)) {
            g_AppLogger.LogError(L"the run of site %d was not written again: %s", id, error);
            continue;
        }
        SetSiteStatus(id, kSiteGathering);
    }
}

int COvWebSiteSpider::EndLostSiteRuns() {
    ISQLClient* sql = GetSQLClient();
    if (!sql || !HasSiteRunTable())
        return 1;
    CString error;
    CStringArray lost;
    AddLostRunValues(lost);
    COXRecordSet rows;
    if (!sql->ReadQueryRecords(
            CString(L"SELECT DISTINCT SITEID FROM SYSSPIDERSITERUN WHERE STARTTIME IS NULL "
                    L"OR NOT ") +
                kRunFresh,
            lost, &rows, 1, &error)) {
        g_AppLogger.LogError(L"the site runs of programs gone were not read: %s", error);
        return 0;
    }
    int ok = 1;
    for (int i = 0; i < rows.GetRecordCount(); ++i) {
        const COXObject* row = rows.GetAt(i);
        const int id = row ? COXStringHelper::ParseINT(row->GetValue(L"SITEID")) : 0;
        // Cut short, unless a program still gathers it (this one too); a queued site waits in a
        // program's queue and stays so. The state goes first: killed before the rows are ended,
        // the next start ends them.
        CStringArray values;
        values.Add(DecimalText(kSiteCutShort));
        values.Add(DecimalText(id));
        values.Add(DecimalText(kSiteGathering));
        values.Add(DecimalText(id));
        values.Append(lost);
        if (!sql->ExecuteSQL(
                CString(L"UPDATE SYSSPIDERSITE SET SPIDERSTATUS=? WHERE SITEID=? AND SPIDERSTATUS=? "
                        L"AND NOT EXISTS (SELECT 1 FROM SYSSPIDERSITERUN WHERE SITEID=? AND ") +
                    kRunFresh + L")",
                values, 1, &error, nullptr)) {
            g_AppLogger.LogError(L"the state of site %d left by a program gone was not mended: %s", id,
                                 error);
            ok = 0;
            continue;
        }
        CStringArray site;
        site.Add(DecimalText(id));
        site.Append(lost);
        if (!sql->ExecuteSQL(
                CString(L"DELETE FROM SYSSPIDERSITERUN WHERE SITEID=? AND (STARTTIME IS NULL OR NOT ") +
                    kRunFresh + L")",
                site, 1, &error, nullptr)) {
            g_AppLogger.LogError(L"the runs of site %d left by a program gone were not ended: %s", id, error);
            ok = 0;
        }
    }
    return ok;
}

void COvWebSiteSpider::WriteSiteState(int siteId, int status, bool endRun) {
    ISQLClient* sql = GetSQLClient();
    if (!sql || !HasSiteRunTable()) {
        SetSiteStatus(siteId, status);
        return;
    }
    CString error;
    const CString key = RunKey(siteId);
    if (endRun) {
        {
            // Told no more; a beat under way ends first, so the row does not come back.
            ScopedLock<BasicLock<std::mutex>> guard(m_mtxBeat);
            m_beatSites.erase(siteId);
        }
        m_cvBeat.notify_all();
        CStringArray keys;
        keys.Add(key);
        if (!sql->ExecuteSQL(L"DELETE FROM SYSSPIDERSITERUN WHERE RUNKEY=?", keys, 1, &error, nullptr))
            g_AppLogger.LogError(L"the run of site %d was not ended: %s", siteId, error);
    }
    // Another program gathering the site now: the site stays 正在采集 until the last one ends. This
    // program's own row does not count: one it could not delete (a full disk) goes at the next start.
    // A row of a program gone (lost) does not count either.
    CStringArray values;
    values.Add(DecimalText(status));
    values.Add(DecimalText(siteId));
    values.Add(DecimalText(siteId));
    values.Add(key);
    AddLostRunValues(values);
    if (!sql->ExecuteSQL(
            CString(L"UPDATE SYSSPIDERSITE SET SPIDERSTATUS=? WHERE SITEID=? AND NOT EXISTS (SELECT 1 "
                    L"FROM SYSSPIDERSITERUN WHERE SITEID=? AND RUNKEY<>? AND ") +
                kRunFresh + L")",
            values, 1, &error, nullptr))
        g_AppLogger.LogError(L"the state of site %d was not written: %s", siteId, error);
}
