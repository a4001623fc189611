// Background jobs: site backup to a file, restore from one, and a script file run, each on a
// tracked thread of its own; the two file actions that start the first two.
//
// The backup file is a zip archive with one entry "sites.xml": the UTF-8 document ROOT >
// SPIDERSITE_ITEM > SPIDERSITE (one site-rule document each, as element data), then ROOT >
// SITECOUNT. The restore also reads the backup of 采集's 备份站点 (one SPIDERSITE_ITEM a site).
#include "OvSpiderMod/OvSpiderModExp.h"

#include "OrvoCmnDll/foundation/ZipFile.h"
#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoPlatform/core/Exceptions.h"
#include "OrvoPlatform/core/Format.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysActInstContext.h"
#include "OvComClient/metadata/ISysTableDict.h"
#include "OvSpiderMod/OvSpiderModExpSupport.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/script/OvScriptParser.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderObject.h"
#include "OvSpiderMod/siterule/SiteReset.h"

using namespace spidermod_exp;

namespace {

const wchar_t kBackupEntry[] = L"sites.xml";

// Serves both the save dialog of the backup and the open dialog of the restore. The text is a list
// of label and pattern pairs split by bars and closed by a double bar, so a translated text has to
// keep that shape.
CString SiteFileFilter() {
    return ClientText(L"ID_SPIDERICECLEINT_SITEFILTER", L"采集站点数据(*.dat)|*.dat;|所有文件(*.*)|*.*;||");
}

// Ends a progress window when it goes.
class ProgressWindow {
public:
    // Without a host the token stays 0, so the destructor has nothing to end and the job runs on
    // with no window. The job code can therefore use the class without asking whether there is a
    // GUI.
    ProgressWindow(IGuiHost* host, const CString& title, int total)
        : m_host(host), m_token(host ? host->BeginProgress(title, total) : 0) {}
    ~ProgressWindow() {
        if (m_host && m_token)
            m_host->EndProgress(m_token);
    }
    // A copy would hold the same token and end the same window a second time, so copying is ruled
    // out.
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;
    // FALSE once the user has cancelled.
    BOOL Step(int done) { return m_host ? m_host->StepProgress(m_token, done, L"") : TRUE; }

private:
    IGuiHost* m_host;
    int m_token;
};

// Lets a unique_ptr give a site back through Release() instead of delete. The loops below leave a
// round early in several places, and the site is released on each of those ways out.
struct SiteRelease {
    void operator()(IOXSpiderSite* site) const {
        if (site)
            site->Release();
    }
};
using SitePtr = std::unique_ptr<IOXSpiderSite, SiteRelease>;

}  // namespace

// ---- Job threads.

int COvSpiderModExp::StartModJob(SPIDERMODJOB* job) {
    // Owns the job from the first line, so each early return frees it. The caller hands the job
    // over for good and must not touch it after the call, whatever the answer is.
    std::unique_ptr<SPIDERMODJOB> owned(job);
    if (!job)
        return 0;
    // Held until the new entry is in m_jobs. StopJobsForExit sets its flag under the same lock, so
    // a start either is in the list before the flag is set, and gets waited for, or sees the flag
    // and is refused.
    std::lock_guard<std::mutex> hold(m_jobsLock);
    // Ended threads are collected here, at the next start, so the list does not grow with each job
    // that has run.
    JoinEndedJobs();
    if (m_bExiting) {
        g_AppLogger.LogWarn(L"COvSpiderModExp: the application is exiting; job %d was not started",
                            job->nType);
        return 0;
    }
    auto entry = std::make_unique<JobThread>();
    // The entry lives on the heap, so its address stays good when the unique_ptr moves into the
    // list. The thread needs that address to mark its own end.
    JobThread* slot = entry.get();
    try {
        // The capture takes the job out of the owner before the thread exists. From then on
        // RunModJob frees it, or the catch below if no thread could be made; the owner is empty by
        // then, so the job is not freed twice.
        entry->thread = std::thread([this, slot, running = owned.release()] {
            RunModJob(running);
            // Has to stay the last statement of the thread. JoinEndedJobs joins whatever is marked
            // done while it holds the list lock, and that wait is short only because nothing is
            // left to run after the mark.
            slot->done = true;
        });
    } catch (...) {
        g_AppLogger.LogError(L"COvSpiderModExp: no thread for job %d", job->nType);
        delete job;
        return 0;
    }
    m_jobs.push_back(std::move(entry));
    return 1;
}

// Expects m_jobsLock to be held by the caller and does not take it itself. Entries still running
// are stepped over, so the call does not wait for a job at work.
void COvSpiderModExp::JoinEndedJobs() {
    for (auto it = m_jobs.begin(); it != m_jobs.end();) {
        if ((*it)->done) {
            (*it)->thread.join();
            // erase gives the entry after the removed one, which is why only the other branch
            // moves the iterator on.
            it = m_jobs.erase(it);
        } else {
            ++it;
        }
    }
}

// Waits for the jobs listed at the moment of the call. One started after the swap is not waited
// for, unless StopJobsForExit has set its flag first so that no more can start.
void COvSpiderModExp::WaitForJobs() {
    std::list<std::unique_ptr<JobThread>> running;
    {
        // The list is moved out under the lock and joined without it. A job that itself starts a
        // job or asks for the running count needs this lock, and joining while holding it would
        // leave both threads waiting for each other.
        std::lock_guard<std::mutex> hold(m_jobsLock);
        running.swap(m_jobs);
    }
    for (auto& job : running)
        job->thread.join();
}

// Sets the flag before it waits; the other order would let a job start between the wait and the
// flag. Returns once the listed jobs have ended by themselves, since nothing here interrupts them.
void COvSpiderModExp::StopJobsForExit() {
    {
        std::lock_guard<std::mutex> hold(m_jobsLock);
        m_bExiting = true;
    }
    WaitForJobs();
}

// Only lets new jobs start again, for an exit that does not go through. Jobs that were refused in
// the meantime are not started afterwards.
void COvSpiderModExp::ResumeJobsAfterExit() {
    std::lock_guard<std::mutex> hold(m_jobsLock);
    m_bExiting = false;
}

// Counts by the done mark and not by the length of the list, since ended jobs stay listed until
// the next start collects them. Jobs that WaitForJobs has moved out are no longer counted, even
// while it still waits for them.
int COvSpiderModExp::GetRunningJobCount() {
    std::lock_guard<std::mutex> hold(m_jobsLock);
    int count = 0;
    for (auto& job : m_jobs)
        count += job->done ? 0 : 1;
    return count;
}

// The body of a job thread. It takes the job over and frees it at the end, after the handler has
// finished with the reference it was given. A type that matches none of the three constants does
// nothing.
void COvSpiderModExp::RunModJob(SPIDERMODJOB* job) {
    std::unique_ptr<SPIDERMODJOB> owned(job);
    // Chosen before the try, so the catch has its text ready whatever was thrown.
    const wchar_t* failure = job->nType == kJobBackup    ? L"Backup spider sites to file unknown error."
                             : job->nType == kJobRestore ? L"Restore spider site from file unknown error."
                                                         : L"Run spider script file unknown error.";
    // An exception that leaves the function of a std::thread ends the whole process, so everything
    // is caught here and only logged.
    try {
        if (job->nType == kJobBackup)
            DoBackupJob(*job);
        else if (job->nType == kJobRestore)
            DoRestoreJob(*job);
        else if (job->nType == kJobScript)
            DoScriptJob(*job);
    } catch (...) {
        g_AppLogger.LogError(L"%s %s", failure, CurrentExceptionText());
    }
}

// ---- The backup.

CString COvSpiderModExp::CallBackupSpiderSiteToXML(const wchar_t* paramsXml) {
    // Asks for the path in the caller's frame and leaves the work to the job thread. The empty
    // answer comes back at once, both for a cancelled dialog and for a job handed over; the
    // outcome reaches the caller's side only through the after actions that DoBackupJob runs.
    return RunActionFrame(paramsXml, [this, paramsXml](ISysActInstContext&) -> CString {
        try {
            IGuiHost* host = GuiHost();
            CString path;
            if (!host || host->ChooseFileToSave(L"", SiteFileFilter(), L"sites.dat", path) != 1 ||
                path.IsEmpty())
                return CString();
            COXObject params;
            params.SetAt(L"PAM_BACKUPFILEPATH", path);
            // The job carries two texts: its own parameters with the chosen path, and a copy of
            // the caller's parameters. The copy is needed because the thread goes on after this
            // call has returned and the caller's buffer may be gone.
            StartModJob(
                new SPIDERMODJOB{this, kJobBackup, params.ToXML(), CString(paramsXml ? paramsXml : L"")});
            return CString();
        } catch (...) {
            return ErrorDoc(ClientText(L"ID_SPIDERICECLEINT_BACKUPFAILED", L"备份采集站点数据发生未知错误"));
        }
    });
}

void COvSpiderModExp::DoBackupJob(const SPIDERMODJOB& job) {
    COXObject params;
    COXStringHelper::ParseProperty(job.strParams, &params, 1);
    // Builds the caller's context anew on the job thread from the copied text, so the parameters
    // and the after actions can be read as in the action itself.
    RunActionFrame(job.strCallerContext, [&params](ISysActInstContext& context) -> CString {
        const int position = context.GetIntParam(L"PAM_SITEATPOSTION", 1);
        const CString after = context.GetParam(L"PAM_AFTERACTINSTIDS", 1);
        const CString path = params.GetValue(L"PAM_BACKUPFILEPATH");
        IResObject* sites = ResourceByCode(L"RES_SYSSPIDERSITE");
        ISysTableDict* dict = sites ? sites->GetTableDict() : nullptr;
        ISpiderObject* facade = GetWebSpiderObject();
        if (path.IsEmpty() || !dict || dict->GetKeyFieldName().IsEmpty() || !facade)
            return CString();
        CString ids;
        // Any method but 0 takes the ids from the key column of a statement, while 0 takes the
        // list given in the parameters. Both ways end in CleanIdList, so what follows sees one
        // form of list.
        if (context.GetIntParam(L"PAM_BACKUPMETHOD", 1) != 0) {
            CStringArray values;
            CString error;
            if (!ReadStatementColumn(context, L"PAM_LOADSITESQL", dict->GetKeyFieldName(), position, values,
                                     error)) {
                g_AppLogger.LogError(L"Backup spider sites: %s", error);
                return CString();
            }
            ids = CleanIdList(COXStringHelper::Union(L",", values), L"CallBackupSpiderSiteToXML");
        } else {
            ids = CleanIdList(context.GetParam(L"PAM_SPIDERSITEIDS", 1), L"CallBackupSpiderSiteToXML");
        }
        CArray<int> list;
        SplitIds(ids, list);
        // With no ids the job ends before a document is begun, so no empty archive is written over
        // the chosen file.
        if (list.GetSize() == 0)
            return CString();
        COXMarkup document;
        document.AddElem(L"ROOT");
        document.IntoElem();
        document.AddElem(L"SPIDERSITE_ITEM");
        document.IntoElem();
        // Counts the sites really written, not the ids asked for. With five ids of which one
        // cannot be read, SITECOUNT becomes 4.
        int count = 0;
        {
            // The block closes the progress window before the archive is written and the after
            // actions run.
            ProgressWindow progress(
                GuiHost(), ClientText(L"ID_SPIDERICECLEINT_BACKUPSPIDERSITE", L"正在备份采集站点..."),
                static_cast<int>(list.GetSize()));
            for (INT_PTR i = 0; i < list.GetSize(); ++i) {
                // Cancelling stops the loop but not the job. The sites gathered so far are still
                // written and counted: a cancel seen at step 4 leaves at most the first three in
                // the file, and the after actions run with that count.
                if (!progress.Step(static_cast<int>(i) + 1))
                    break;
                if (list[i] <= 0)
                    continue;
                CString error;
                SitePtr site(facade->ReadSpiderSiteInfo(list[i], position, &error));
                if (!site)
                    continue;
                document.AddElem(L"SPIDERSITE", site->SaveToXML());
                ++count;
            }
        }
        // Steps back to the level of ROOT, so that SITECOUNT lands beside SPIDERSITE_ITEM and not
        // inside it. The restore looks for it there and does nothing without it.
        document.OutOfElem();
        document.AddElem(L"SITECOUNT", count);
        if (!CZipFile::ZipString(document.GetDoc().ToUtf8(), path, kBackupEntry)) {
            g_AppLogger.LogError(L"Backup spider sites to file unknown error. The file %s was not written",
                                 path);
            return CString();
        }
        // Reached only when the file was written, so the after actions can take their start as the
        // sign of a finished backup.
        COXObject args;
        args.SetParamValue(L"PAM_BACKUPSITECOUNT", count);
        RunAfterActions(after, args, &context);
        return CString();
    });
}

// ---- The restore.

CString COvSpiderModExp::CallRestoreSpiderSiteFromXML(const wchar_t* paramsXml) {
    return RunActionFrame(paramsXml, [this, paramsXml](ISysActInstContext& context) -> CString {
        try {
            IGuiHost* host = GuiHost();
            CString path =
                host ? host->ChooseFileToOpen(context.GetCurWnd(), L"", SiteFileFilter()) : CString();
            if (path.IsEmpty())
                return CString();
            IResObject* sites = ResourceByCode(L"RES_SYSSPIDERSITE");
            if (!sites)
                return ErrorDoc(ClientText(L"ID_SPIDERICECLEINT_NORESSITE", L"未定义站点模板"));
            // These checks run before the job starts because the action can still answer with an
            // error document here. Once the thread runs, problems go to the log.
            if (!sites->GetTableDict() || sites->GetTableDict()->GetKeyFieldName().IsEmpty())
                return ErrorDoc(ClientText(L"ID_SPIDERICECLEINT_NOKEYFIELD", L"未定义模板主键字段"));
            COXObject params;
            params.SetAt(L"PAM_RESOTREFILEPATH", path);
            StartModJob(
                new SPIDERMODJOB{this, kJobRestore, params.ToXML(), CString(paramsXml ? paramsXml : L"")});
            return CString();
        } catch (...) {
            return ErrorDoc(ClientText(L"ID_SPIDERICECLEINT_RESTOREFAILED", L"恢复采集站点数据发生未知错误"));
        }
    });
}

void COvSpiderModExp::DoRestoreJob(const SPIDERMODJOB& job) {
    COXObject params;
    COXStringHelper::ParseProperty(job.strParams, &params, 1);
    RunActionFrame(job.strCallerContext, [&params](ISysActInstContext& context) -> CString {
        const int position = context.GetIntParam(L"PAM_SITEATPOSTION", 1);
        context.GetIntParam(L"PAM_NEWSPIDERSITEID", 1);
        const CString after = context.GetParam(L"PAM_AFTERACTINSTIDS", 1);
        const CString path = params.GetValue(L"PAM_RESOTREFILEPATH");
        ISpiderObject* facade = GetWebSpiderObject();
        if (path.IsEmpty() || !ResourceByCode(L"RES_SYSSPIDERSITE") || !facade)
            return CString();
        // The limit on the unpacked size of the site document. It is handed to the unzip call, so
        // a small archive that unpacks to something huge is refused and does not fill the memory.
        // A setting of 0 or below falls back to the default.
        long long bound = COXStringHelper::ParseINT(
            GetAppSysParam(L"SITEBACKUPMAXBYTES", std::to_wstring(kDefaultBackupMaxBytes).c_str()));
        if (bound <= 0)
            bound = kDefaultBackupMaxBytes;
        CStringA bytes;
        const int unpacked = CZipFile::UnZipString(path, bytes, static_cast<size_t>(bound), kBackupEntry);
        if (unpacked != 1) {
            const wchar_t* reason = unpacked == -1 ? L"the file holds no \"sites.xml\""
                                    : unpacked == -2
                                        ? L"the site document is larger than \"SITEBACKUPMAXBYTES\""
                                        : L"the file is no readable site backup";
            g_AppLogger.LogError(L"Restore spider site from XML error:%s (%s)", reason, path);
            return CString();
        }
        COXMarkup document;
        // The length goes along with the bytes, so the conversion covers the whole entry and does
        // not depend on a closing zero.
        if (!document.SetDoc(CString::FromUtf8(std::string_view(bytes.GetString(), bytes.GetLength())))) {
            g_AppLogger.LogError(L"Restore spider site from XML error:%s", document.GetError());
            return CString();
        }
        int total = 0;
        document.ResetPos();
        if (document.FindElem(L"ROOT") && document.IntoElem()) {
            // SITECOUNT is written after the items, so looking for it moves the position past
            // them. The position is saved first and put back, and the loop below can begin at the
            // first child of ROOT.
            document.SavePos(L"root");
            if (document.FindElem(L"SITECOUNT"))
                total = COXStringHelper::ParseINT(document.GetData());
            document.RestorePos(L"root");
        }
        // A missing count and a count of 0 both end the restore here, before any site is saved and
        // without the after actions.
        if (total <= 0)
            return CString();
        int saved = 0;
        int refused = 0;
        {
            ProgressWindow progress(
                GuiHost(), ClientText(L"ID_SPIDERICECLEINT_RESTORESPIDERSITE", L"正在恢复采集站点..."),
                total);
            document.ResetMainPos();
            // This backup holds all its sites in one item; 采集's 备份站点 writes an item a site,
            // with its sheets and channel beside it, which this restore leaves alone.
            int step = 0;
            bool cancelled = false;
            while (!cancelled && document.FindElem(L"SPIDERSITE_ITEM") && document.IntoElem()) {
                while (document.FindElem(L"SPIDERSITE")) {
                    if (!progress.Step(++step)) {
                        // The flag is needed because break leaves only the inner loop. The outer
                        // one then ends as well, and the sites saved up to this point stay saved.
                        cancelled = true;
                        break;
                    }
                    const CString rule = document.GetData();
                    // A site with no text, or one whose text does not load, is passed over and
                    // enters neither count. With ten elements, one of them empty and two refused
                    // by the save, the after actions get 7 saved and 2 failed.
                    if (rule.IsEmpty())
                        continue;
                    SitePtr site(NewSiteRule());
                    if (!site || !site->LoadFromXML(rule))
                        continue;
                    // Has to follow the load, which fills the object with the values of the file
                    // and would write over an earlier reset.
                    ResetAsNewSite(site.get());
                    CString error;
                    if (facade->SaveSpiderSiteInfo(site.get(), position, &error)) {
                        ++saved;
                    } else {
                        // One refused site does not stop the rest; the reason goes to the log and
                        // the number to the after actions.
                        ++refused;
                        g_AppLogger.LogError(L"Resotre spider site to save spider site record error:%s",
                                             error);
                    }
                }
                document.OutOfElem();
            }
        }
        COXObject args;
        args.SetParamValue(L"PAM_RESTORESITECOUNT", saved);
        args.SetParamValue(L"PAM_RESTOREFAILCOUNT", refused);
        RunAfterActions(after, args, &context);
        return CString();
    });
}

// ---- A script file.

CString COvSpiderModExp::CallRunSpiderScript(const wchar_t* paramsXml) {
    return RunActionFrame(paramsXml, [this, paramsXml](ISysActInstContext& context) -> CString {
        IGuiHost* host = GuiHost();
        const CString filter =
            ClientText(L"ID_SPIDERICECLEINT_SCRIPTFILE",
                       L"信息采集卡(*.cad;*.lua;*.script)|*.cad;*.lua;*.script|所有文件(*.*)|*.*||");
        CString path = host ? host->ChooseFileToOpen(context.GetCurWnd(), L"", filter) : CString();
        if (path.IsEmpty())
            return CString();
        COXObject params;
        params.SetAt(L"PAM_SCRIPTFILEPATH", path);
        // The ids of the after actions travel in the job's own parameters here, while the backup
        // and the restore read them from the caller's context. The same parameter text later
        // becomes the argument of the script, so the script sees them too.
        params.SetAt(L"PAM_AFTERACTINSTIDS", context.GetParam(L"PAM_AFTERACTINSTIDS", 1));
        StartModJob(new SPIDERMODJOB{this, kJobScript, params.ToXML(), CString(paramsXml ? paramsXml : L"")});
        return CString();
    });
}

void COvSpiderModExp::DoScriptJob(const SPIDERMODJOB& job) {
    COXObject params;
    COXStringHelper::ParseProperty(job.strParams, &params, 1);
    RunActionFrame(job.strCallerContext, [&params, &job](ISysActInstContext& context) -> CString {
        const CString path = params.GetValue(L"PAM_SCRIPTFILEPATH");
        const CString after = params.GetValue(L"PAM_AFTERACTINSTIDS");
        if (path.IsEmpty())
            return CString();
        SpiderKParser::COvScriptParser parser;
        const CString answer = parser.RunScriptFile(path, L"main", job.strParams);
        // A script that does not load, fails or has no "main" says so; the log alone is not seen.
        if (COXXMLReturnError judged(answer); !answer.IsEmpty() && !judged.IsSuccessed()) {
            // The text is used as a format string. A translated version has to keep two %s in this
            // order, first the path and then the error.
            CString text = ClientText(L"ID_SPIDERICECLEINT_SCRIPTFAILED", L"运行采集脚本文件出错:%s\r\n%s");
            ShowError(context.GetCurWnd(),
                      CString(FormatText(text.GetString(), path.GetString(), judged.GetErrorString())));
        }
        // What the script answers becomes the arguments of the after actions. They run after an
        // empty answer too, then with no arguments from the script.
        COXObject args;
        if (!answer.IsEmpty())
            COXStringHelper::ParseProperty(answer, &args, 1);
        RunAfterActions(after, args, &context);
        return CString();
    });
}
