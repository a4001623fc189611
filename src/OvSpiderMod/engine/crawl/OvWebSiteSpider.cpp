// The crawler object: construction and destruction, the interface's small operations, the
// pending-work count, the job threads, the run-control thread and the reports.
#include "OvSpiderMod/engine/crawl/OvWebSiteSpider.h"

#include <chrono>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXParser.h"
#include "OrvoPlatform/core/Path.h"
#include "OvComClient/services/OXScriptParser.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/crawl/SpiderMessages.h"
#include "OvSpiderMod/engine/download/AttachmentSite.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"

IMPLEMENT_DYNCREATE(COvWebSiteSpider, CObject)

struct COvWebSiteSpider::JobThread {
    std::thread thread;
    // Set as the last act of the thread's body, so that a join after it waits only for the thread
    // to wind down.
    std::atomic<bool> done{false};
};

COvWebSiteSpider::COvWebSiteSpider() = default;

// The order matters: the stop is asked for and the threads waited for before the HTTP client is
// shut down and the state cleared, since running jobs use both. Exceptions are caught because one
// leaving a destructor would end the process.
COvWebSiteSpider::~COvWebSiteSpider() {
    try {
        m_bExiting.store(true);
        RequestSpiderStop(TRUE);
        WaitForSpiderThreads();
    } catch (...) {
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in ~COvWebSiteSpider");
    }
    ShutdownHttpClient();
    ResetSpiderState();
}

CString COvWebSiteSpider::SpiderLangText(const wchar_t* id, const wchar_t* defaultText) {
    return LookupLanguageText(id, defaultText, L"SPIDERCLIENT_SPIDEHTTPCLIENT");
}

IOXWinApp* COvWebSiteSpider::HookApp() {
    // An application set through SetAppInterface wins over the process's own. The result can be
    // null, so callers test it.
    if (IOXWinApp* app = m_pApp.load())
        return app;
    return GetAppInterface();
}

// ---- The interface's small operations.

int COvWebSiteSpider::StartSpiderWebSitesByText(const wchar_t* ids) {
    try {
        CUIntArray split, list;
        COXStringHelper::Split(CString(ids), L",", split);
        for (INT_PTR i = 0; i < split.GetSize(); ++i) {
            // Zeros are dropped, so "3,0,7" starts sites 3 and 7.
            if (split[i] > 0)
                list.Add(split[i]);
        }
        return StartSpiderWebSites(list);
    } catch (...) {
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in StartSpiderWebSitesByText");
        return 0;
    }
}

int COvWebSiteSpider::GetSpiderRunStatus() {
    return m_nRunStatus.load();
}

void COvWebSiteSpider::EnableAutoRegFaileUseHtml(int enable, int useHtml) {
    COvSpiderHelper::EnableAutoRegFaileUseHtml(enable, useHtml);
}

void COvWebSiteSpider::SetMaxReadFileSize(int bytes) {
    CHttpClient::SetMaxReadFileSize(bytes);
}

void COvWebSiteSpider::SetAppInterface(IOXWinApp* app) {
    m_pApp.store(app);
}

void COvWebSiteSpider::SetSpiderDoneCallback(PFNSPIDERDONE hook) {
    m_pfnSpiderDone.store(hook);
}
void COvWebSiteSpider::SetProxyCallback(PFNSPIDERPROXY hook) {
    m_pfnProxy.store(hook);
}
void COvWebSiteSpider::SetPageParseCallback(PFNSPIDERPAGEPARSE hook) {
    m_pfnPageParse.store(hook);
}
void COvWebSiteSpider::SetRecordCheckCallback(PFNSPIDERRECORDCHECK hook) {
    m_pfnRecordCheck.store(hook);
}
void COvWebSiteSpider::SetSiteStartCallback(PFNSPIDERSITESTART hook) {
    m_pfnSiteStart.store(hook);
}
void COvWebSiteSpider::SetSiteEventCallback(PFNSPIDERSITEEVENT hook) {
    m_pfnSiteEvent.store(hook);
}
void COvWebSiteSpider::SetForumPageCallback(PFNSPIDERFORUMPAGE hook) {
    m_pfnForumPage.store(hook);
}
void COvWebSiteSpider::SetURLLinkCallback(PFNSPIDERURLLINK hook) {
    m_pfnURLLink.store(hook);
}
void COvWebSiteSpider::SetSiteCheckUpdateCallback(PFNSPIDERCHECKUPDATE hook) {
    m_pfnCheckUpdate.store(hook);
}
void COvWebSiteSpider::SetPageDownloadCallback(PFNSPIDERPAGEDOWNLOAD hook) {
    m_pfnPageDownload.store(hook);
}

void COvWebSiteSpider::OnHttpClientIdle() {}

int COvWebSiteSpider::ResetSpiderState() {
    try {
        // The exchange hands the pointer to one caller only, so the crawler's reference is
        // released once even when two threads reset at the same time.
        if (IOXSpiderSite* site = m_pCurrentSite.exchange(nullptr))
            site->Release();
        m_nRunStatus.store(kRunIdle);
        {
            ScopedLock<CCriticalSection> guard(m_csRun);
            m_arrSiteQueue.RemoveAll();
            // The journal of a killed process stays for RepairLeftSiteStates.
            const bool held = !m_mapSites.IsEmpty();
            m_mapSites.RemoveAll();
            m_forcedSites.clear();
            m_siteAskedAt.clear();
            if (held)
                SaveSiteJournal();
            m_nDrainLeft = 0;
        }
        m_URLLog.ClearSpiderURLBuffer();
        m_strLog.ClearSpiderXLog();
    } catch (...) {
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in ResetSpiderState");
        return 0;
    }
    return 1;
}

// No reference is added for the caller; the pointer is good only as long as the crawler keeps its
// own, which ResetSpiderState releases.
IOXSpiderSite* COvWebSiteSpider::GetCurrentSpiderSite() {
    return m_pCurrentSite.load();
}

int COvWebSiteSpider::AppendSiteRunValues(COXObject& values) {
    ScopedLock<CCriticalSection> guard(m_csRunValues);
    m_runValues.Append(values);
    return 1;
}

int COvWebSiteSpider::GetQueuedSiteCount() {
    ScopedLock<CCriticalSection> guard(m_csRun);
    return static_cast<int>(m_arrSiteQueue.GetSize());
}

// Sets the crawler's own status first, then publishes it to the application. ResetSpiderState
// stores the idle status directly and so does not change the published parameter.
void COvWebSiteSpider::SetRunStatus(int status) {
    m_nRunStatus.store(status);
    if (IOXWinApp* app = HookApp())
        app->SetAppRunTimeParam(L"SPIDER_RUNSTATUS", CString(FormatText(L"%d", status)));
}

void COvWebSiteSpider::ReadSiteRunParams() {
    IOXWinApp* app = HookApp();
    int threads = app ? COXStringHelper::ParseINT(app->GetAppUserParam(L"MAXSPIDERCOUNT", L"0")) : 0;
    // A count outside 1 to 5 is replaced, not clamped: 8 gives 3, not 5, and so does the "0" asked
    // for as default.
    if (threads < 1 || threads > 5)
        threads = 3;
    {
        ScopedLock<CCriticalSection> guard(m_csThreadCount);
        m_nMaxSpiderThreads = threads;
    }
    m_nPagePause.store(ReadSpiderPauseParam(app, L"SPIDERPAGEPAUSE", kDefaultPagePause));
    m_nStopWait.store(ReadSpiderPauseParam(app, L"SPIDERSTOPWAIT", kDefaultStopWait));
    // The most elements a page may have; the HTML parsers of the process take it.
    int elements = app ? COXStringHelper::ParseINT(app->GetAppUserParam(L"MAXPAGEELEMENTS", L"0")) : 0;
    // Zero or a negative number means the parser's own default, so a bad setting cannot make the
    // limit zero.
    COXParser::SetDefaultMaxElements(elements > 0 ? elements : COXParser::kDefaultMaxElements);
}

void COvWebSiteSpider::SleepSpiderPagePause() {
    int pause = m_nPagePause.load();
    if (pause > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(pause));
}

// ---- Pending work, jobs and the run-control thread.

void COvWebSiteSpider::BeginPendingWork() {
    // Pages in flight and running jobs are counted together. Work that starts further work adds
    // the new count before ending its own, so the count does not touch zero while the site still
    // has something to do.
    m_nPendingWork.fetch_add(1);
}

void COvWebSiteSpider::EndPendingWork() {
    // fetch_sub returns the old value, so left is what this very call left behind, and of several
    // threads ending at once just one sees 0 and posts the transition.
    int left = m_nPendingWork.fetch_sub(1) - 1;
    if (left == 0) {
        PostRunControl(kTaskTransition);
    } else if (left < 0) {
        // Puts back the count that an unmatched call took. At -1 the next Begin would give 0 and
        // its End -1 again, so the zero that ends the site would be missed.
        m_nPendingWork.fetch_add(1);
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in EndPendingWork: no work was pending");
    }
}

// When the request starts, the work count and the place in the session gate stay taken after the
// return, to be given back when the page is done. When it does not start, both are given back here
// and the result is 0.
int COvWebSiteSpider::RequestSpiderPage(const CURLItem& item) {
    // Counted before the request starts, since its answer may be handled on another thread before
    // this method returns.
    BeginPendingWork();
    // The site's own header lines go with every page of it.
    CURLItem request(item);
    if (const std::shared_ptr<IAttachmentSite> site = CurrentSiteAccess())
        COvSpiderHelper::AddSiteHeaderLines(request.m_strReqHeaders, site->HeaderLines());
    // A page going alone after a log-on goes first.
    m_sessionGate.Enter([this] { return m_nRunStatus.load() == kRunStopped; });
    if (GetHtmlFromUrlEx(request))
        return 1;
    m_sessionGate.Leave();
    // Only counted work starts requests, so the count stays above zero here.
    m_nPendingWork.fetch_sub(1);
    return 0;
}

int COvWebSiteSpider::StartSpiderJob(int argument, int type) {
    // Starting a run belongs to the run-control thread and is not counted: the count covers the
    // work of a site, and its zero means that the site is over.
    if (type == kJobStartRun) {
        PostRunControl(kTaskStartRun);
        return 1;
    }
    // Counted here and not in the new thread; otherwise the starter could end its own count first
    // and bring a false zero.
    BeginPendingWork();
    bool started = StartTrackedThread([this, argument, type] {
        // An exception leaving a thread's body would end the process, so it is logged here.
        try {
            DoSpiderJob(argument, type);
        } catch (...) {
            g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in DoSpiderJob");
        }
        // Stands after the try block, so the count is given back after a failed job too; otherwise
        // the site would never reach zero.
        EndPendingWork();
    });
    if (started)
        return 1;
    m_nPendingWork.fetch_sub(1);  // the starter is counted work itself
    g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in StartSpiderJob: no thread for job %d", type);
    return 0;
}

int COvWebSiteSpider::DoSpiderJob(int argument, int type) {
    if (type == kJobStartRun)
        StartSpiderRun();
    else if (type == kJobSpiderStep)
        DoSpiderSitePageHtml(argument);
    return 1;
}

bool COvWebSiteSpider::StartTrackedThread(std::function<void()> body) {
    // Threads that have ended are joined at each new start, so the list does not grow through a
    // long run.
    JoinJobThreads(false);
    auto job = std::make_unique<JobThread>();
    JobThread* raw = job.get();
    // Held from before the thread starts until it is in the list, so a waiting JoinJobThreads
    // cannot overlook a running thread.
    ScopedLock guard(m_mtxJobs);
    try {
        raw->thread = std::thread([raw, body = std::move(body)] {
            body();
            raw->done.store(true);
        });
    } catch (...) {
        // The system had no thread to give. Nothing was added to the list, and the caller has to
        // undo its own count or flag.
        return false;
    }
    m_jobThreads.push_back(std::move(job));
    return true;
}

// Joins the threads that have ended, or with all every tracked thread but the calling one. They
// are moved out of the list under the lock and joined after it is released, because a running job
// may need the same lock to start another job, and joining under it would then never return.
void COvWebSiteSpider::JoinJobThreads(bool all) {
    std::list<std::unique_ptr<JobThread>> ended;
    {
        ScopedLock guard(m_mtxJobs);
        for (auto it = m_jobThreads.begin(); it != m_jobThreads.end();) {
            // Taken before the splice, which moves the node to the other list; stepping on from it
            // afterwards would walk that list.
            auto next = std::next(it);
            if ((all || (*it)->done.load()) && (*it)->thread.get_id() != std::this_thread::get_id())
                ended.splice(ended.end(), m_jobThreads, it);
            it = next;
        }
    }
    for (auto& job : ended) {
        if (job->thread.joinable())
            job->thread.join();
    }
}

void COvWebSiteSpider::PostRunControl(int task) {
    ScopedLock guard(m_mtxRunControl);
    // One waiting transition is enough, because RunTransition looks at the state at the time it
    // runs. Requests to start a run are all kept, in order.
    if (task == kTaskTransition) {
        if (m_bTransitionQueued)
            return;
        m_bTransitionQueued = true;
    }
    m_runTasks.push_back(task);
    if (m_bRunControlActive)
        return;
    // Set and cleared under the queue's lock. The loop clears it in the same locked step in which
    // it finds the queue empty, so a new task is either seen by the running loop or starts a new
    // one.
    m_bRunControlActive = true;
    // The job lock is taken inside the run-control lock here, so code holding the job lock must
    // not ask for the run-control lock. The starter joins only threads whose body has ended, and
    // those no longer need either.
    if (!StartTrackedThread([this] { RunControlLoop(); })) {
        m_bRunControlActive = false;
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in PostRunControl: no run-control thread");
    }
}

void COvWebSiteSpider::RunControlLoop() {
    for (;;) {
        int task = 0;
        {
            ScopedLock guard(m_mtxRunControl);
            if (m_runTasks.empty()) {
                m_bRunControlActive = false;
                return;
            }
            task = m_runTasks.front();
            m_runTasks.pop_front();
            // Cleared when the task is taken, not when it is finished, so a zero reached while
            // RunTransition works queues another pass.
            if (task == kTaskTransition)
                m_bTransitionQueued = false;
        }
        // A failure ends this task only; the loop goes on with the next, and the active flag stays
        // right.
        try {
            if (task == kTaskStartRun)
                StartSpiderRun();
            else
                RunTransition();
        } catch (...) {
            g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in StartWebSiteSpider");
        }
    }
}

// Moves on from a site whose work has come to an end. It tests the state again because time passes
// between the posting of the task and its turn.
void COvWebSiteSpider::RunTransition() {
    // Work of the site started again meanwhile, or no site to end: a later zero comes.
    if (m_nPendingWork.load() != 0 || m_nRunStatus.load() == kRunIdle || !m_pCurrentSite.load())
        return;
    // The client is reset while no work is pending, before StartWebSiteSpider can send new
    // requests through it.
    ResetHttpClient();
    StartWebSiteSpider();
}

// Returns once one pass finds no pending work, no other job thread and no run-control task. One
// pass of joining is not enough: the last page to end can post a transition, which starts a thread
// that was not there when the joining began.
void COvWebSiteSpider::WaitForSpiderThreads() {
    for (;;) {
        JoinJobThreads(true);
        WaitForHttpClientThreads();
        bool idle = m_nPendingWork.load() == 0;
        {
            ScopedLock guard(m_mtxJobs);
            for (auto& job : m_jobThreads) {
                // The caller may be a job thread itself; counting its own entry would make it wait
                // for itself forever.
                if (job->thread.get_id() != std::this_thread::get_id())
                    idle = false;
            }
        }
        {
            ScopedLock guard(m_mtxRunControl);
            if (m_bRunControlActive || !m_runTasks.empty())
                idle = false;
        }
        if (idle)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void COvWebSiteSpider::StopSpiderForExit() {
    try {
        m_bExiting.store(true);
        StopWebSiteSpider(TRUE);
        WaitForSpiderThreads();
    } catch (...) {
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in StopSpiderForExit");
    }
}

// Taking and dropping the lock closes a gap: a waiter that has tested its condition but does not
// sleep yet still holds the mutex, so the notification cannot fall in between and be lost.
// Whatever the waiters test has to be changed before this call.
void COvWebSiteSpider::NotifyDelayWaiters() {
    { std::lock_guard<std::mutex> guard(m_mtxDelay); }
    m_cvDelay.notify_all();
    m_sessionGate.Wake();
}

// ---- Reports.

void COvWebSiteSpider::ReportSpiderProgress() {
    try {
        // Counts are read and posted under one lock, so a thread with older numbers cannot post
        // them after newer ones.
        std::lock_guard<std::mutex> ordered(m_mtxReport);
        int done = 0, total = 0;
        m_URLLog.GetURLItemSpiderProgress(done, total);
        g_AppLogger.LogDebug(L"采集进度:%d/%d", done, total);
        HWND taskList = GetSpiderTaskList();
        PostSpiderMessage(taskList, WM_SPIDER_PROGRESS, static_cast<WPARAM>(done),
                          static_cast<LPARAM>(total));
        // Without a task list there is no receiver, so the counts object below is not made.
        if (!taskList)
            return;
        int records;
        {
            // The number is copied under the run lock, which is released again before anything is
            // posted.
            ScopedLock<CCriticalSection> guard(m_csRun);
            records = m_nSiteRecordCount;
        }
        // Not deleted here: the pointer goes out with the message, and this method does not use it
        // afterwards.
        auto* counts = new COXObject;
        counts->SetParamValue(L"PAM_SPIDERURLCOUNT", done);
        counts->SetParamValue(L"PAM_URLSTOTALCOUNT", total);
        counts->SetParamValue(L"PAM_SPIDERRECORDCOUNT", records);
        counts->SetParamValue(L"PAM_SPIDERFAILCOUNT", m_nSiteFailCount.load());
        PostSpiderMessage(taskList, WM_SPIDER_RUNCOUNTS, 0, counts);
    } catch (...) {
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in ReportSpiderProgress");
    }
}

void COvWebSiteSpider::ReportSpiderThreadCount() {
    try {
        // Posted under the lock, so the counts reach the panel in the order they were taken and
        // the last one it shows is the last count.
        ScopedLock<CCriticalSection> guard(m_csThreadCount);
        const int active = m_nActiveSpiderThreads;
        g_AppLogger.LogDebug(L"采集线程数:%d", active);
        PostSpiderMessage(GetSpiderTaskList(), WM_SPIDER_THREADCOUNT, 0, static_cast<LPARAM>(active));
    } catch (...) {
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in ReportSpiderThreadCount");
    }
}

int COvWebSiteSpider::ShowSpiderStatusText(const CString& text) {
    try {
        {
            ScopedLock<CCriticalSection> guard(m_csStatusText);
            g_AppLogger.LogInfo(L"%s", text);
        }
        // The message gets a copy of its own, since the caller's text may be gone by the time the
        // window reads it.
        PostSpiderMessage(GetSpiderTaskList(), WM_SPIDER_STATUSTEXT, 0, new CString(text));
    } catch (...) {
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in ShowSpiderStatusText");
    }
    return 1;
}

int COvWebSiteSpider::AddSpiderURLLogRow(CString url, CString title, int level, int resultCode,
                                         CString text) {
    try {
        PostURLLogRow(url, title, level, resultCode, text);
        // A page cut short by the user's stop is fetched again by the next run, not failed.
        if (resultCode == 1 && m_nRunStatus.load() != kRunStopped) {
            ++m_nSiteFailCount;
            ++m_nRunFailCount;
        }
    } catch (...) {
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in AddSpiderURLLogRow");
    }
    return 1;
}

void COvWebSiteSpider::PostURLLogRow(const CString& url, const CString& title, int level, int resultCode,
                                     const CString& text) {
    auto* row = new SPIDERURLLOGINFO;
    row->strURL = url;
    row->strTitle = title;
    // A failed page always says why.
    row->strText = resultCode == 1 && text.IsEmpty()
                       ? SpiderLangText(L"ID_SPIDEHTTPCLIENT_PAGEFAILED", L"处理页面失败")
                       : text;
    row->nLevel = level;
    // Only code 1 means failure, as in AddSpiderURLLogRow; 0 and every other code show as success.
    row->nSuccess = resultCode == 1 ? 0 : 1;
    PostSpiderMessage(GetSpiderLogList(), WM_SPIDER_URLLOG, 0, row);
}

// ---- The module's crawler.

namespace {

// Destroyed with the module's other static objects, and its destructor then waits for the threads.
// StopSpiderForExit does the stop and the wait ahead of that.
COvWebSiteSpider g_moduleSpider;

// The scripts a run runs (fields, pages, records) end when the user stops the run.
const bool g_scriptsEndAtTheStop = [] {
    // The initialiser runs once as the module loads, and the constant exists only to run it. The
    // check reads the status anew at each call, so a stop reaches scripts that are already
    // running.
    lua_tinker::COXScriptParser::SetStopCheck(
        [] { return g_moduleSpider.GetSpiderRunStatus() == COvWebSiteSpider::kRunStopped; });
    return true;
}();

}  // namespace

COvWebSiteSpider* GetModuleSpider() {
    return &g_moduleSpider;
}
