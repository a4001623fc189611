// COvSpiderModExp: the spider module's action object, registered under "GUID_OVSPIDERMODULE".
// ActInvoke maps one of 31 action names (any letter case) to an entry of a 50-entry table; a name
// outside the map, or one whose entry is empty ("CallCreateTrackerLogList"), answers empty text
// with the line "COvSpiderModExp::ActInvoke Not Found Function, FunName is:%s".
//
// Every action runs in one frame: an act context (class 1020) read from the caller-context
// document and released on every path; a document it cannot read answers empty text; an
// exception inside an action answers the error document (code 0) with its text, so none crosses
// ActInvoke. Answers: empty text, an error document, a result document with "PAM_RESULT" "0", or
// the value the action names.
//
// Source files by group: the frame and the run actions (OvSpiderModExp.cpp), the engine calls
// (OvSpiderModExpEngine.cpp), sites (OvSpiderModExpSites.cpp), panels (OvSpiderModExpPanels.cpp),
// forum templates and subscriptions (OvSpiderModExpForum.cpp), background jobs
// (OvSpiderModExpJobs.cpp). Windows are questions to the application's GUI host (wizard, board
// selection, panels, extraction test, file dialogs, progress). Site id lists taken from text keep
// only their decimal pieces (others dropped with a WARN line); statements carried in act
// parameters bind the act instance's own macros.
//
// Background jobs (backup, restore, a script file) run on threads of their own that the object
// tracks; StopJobsForExit (the module's exit) refuses new jobs and waits for the running ones.
//
// Thread safety: the name map and the table never change after construction; the job list has
// its own lock; actions keep no other state and may run on any thread, as the services they call
// allow.
#pragma once

#include "OrvoAppLib/IActInvokeBase.h"
#include "OrvoAppLib/IActNameList.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/Object.h"
#include "OvComClient/metadata/ActContextFrame.h"

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

class ISpiderAttachment;
class ISpiderClient;
class ISysActInstContext;
class COvSpiderModExp;

// One background job: 0 backup, 1 restore, 2 script file; its parameter bag's XML and the
// caller-context document of the action. Owned by the job's thread.
struct SPIDERMODJOB {
    COvSpiderModExp* pOwner;
    int nType;
    CString strParams;
    CString strCallerContext;
};

class COvSpiderModExp : public CObject, public IActInvokeBase, public IActNameList {
public:
    static constexpr int kTableSize = 50;

    COvSpiderModExp();
    ~COvSpiderModExp() override;
    COvSpiderModExp(const COvSpiderModExp&) = delete;
    COvSpiderModExp& operator=(const COvSpiderModExp&) = delete;

    CString ActInvoke(const wchar_t* function, const wchar_t* paramsXml) override;
    // The names of the action table, as spelt there.
    void GetActionNames(CStringArray& names) override;

    // Job types.
    enum { kJobBackup = 0, kJobRestore = 1, kJobScript = 2 };
    // The bound of a restored backup's document (system parameter "SITEBACKUPMAXBYTES").
    static constexpr long long kDefaultBackupMaxBytes = 256ll * 1024 * 1024;
    // Starts the job on a tracked thread of its own (taking it); 1, or 0 (the job deleted) once
    // the exit has begun or no thread could be made.
    int StartModJob(SPIDERMODJOB* job);
    // Refuses every later job and waits for the running ones. Not on a job's thread.
    void StopJobsForExit();
    // The jobs started and not yet ended.
    int GetRunningJobCount();
    // Waits for the running jobs without refusing new ones.
    void WaitForJobs();
    // Takes jobs again after StopJobsForExit, for a process that goes on after the module's exit
    // (tests).
    void ResumeJobsAfterExit();

    // The module parameters that CallInitializeSpiderMod stores, in their order (35 names).
    static const wchar_t* const kModuleParams[];
    static const int kModuleParamCount;

    // The actions, by table index.
    virtual CString CallAddNewSpiderSite(const wchar_t* paramsXml);            // 0
    virtual CString CallModifySpiderSite(const wchar_t* paramsXml);            // 1
    virtual CString CallStartSpiderWebSite(const wchar_t* paramsXml);          // 3
    virtual CString CallStopWebSiteSpider(const wchar_t* paramsXml);           // 4
    virtual CString CallCreateSpiderLogList(const wchar_t* paramsXml);         // 5
    virtual CString CallCreateSpiderTaskList(const wchar_t* paramsXml);        // 6
    virtual CString CallCreateDownloaderLogList(const wchar_t* paramsXml);     // 8
    virtual CString CallDownloadWebSiteFiles(const wchar_t* paramsXml);        // 9
    virtual CString CallExecuteSpiderScript(const wchar_t* paramsXml);         // 10
    virtual CString CallInitializeSpiderMod(const wchar_t* paramsXml);         // 11
    virtual CString CallCreateSiteFromRecord(const wchar_t* paramsXml);        // 12
    virtual CString CallDeleteSpiderSite(const wchar_t* paramsXml);            // 13
    virtual CString CallResetSpiderSite(const wchar_t* paramsXml);             // 14
    virtual CString CallEnableSpiderSite(const wchar_t* paramsXml);            // 15
    virtual CString CallClearSpiderSite(const wchar_t* paramsXml);             // 16
    virtual CString CallBackupSpiderSiteToXML(const wchar_t* paramsXml);       // 17
    virtual CString CallRestoreSpiderSiteFromXML(const wchar_t* paramsXml);    // 18
    virtual CString CallRetrieveBBSForumItems(const wchar_t* paramsXml);       // 19
    virtual CString CallAddNewBBSForumTempl(const wchar_t* paramsXml);         // 20
    virtual CString CallModifyBBSForumTempl(const wchar_t* paramsXml);         // 21
    virtual CString CallRunSpiderScript(const wchar_t* paramsXml);             // 22
    virtual CString CallRedownloadAttFile(const wchar_t* paramsXml);           // 23
    virtual CString CallTestExtractWebPageValue(const wchar_t* paramsXml);     // 24
    virtual CString CallSetSpiderRecordPresetValue(const wchar_t* paramsXml);  // 25
    virtual CString CallCreateWebSiteItemPanel(const wchar_t* paramsXml);      // 26
    virtual CString CallCreateWebForumItemPanel(const wchar_t* paramsXml);     // 27
    virtual CString CallSpiderModuleUnitTest(const wchar_t* paramsXml);        // 31
    virtual CString CallDeleteBBSForumTempl(const wchar_t* paramsXml);         // 32
    virtual CString CallShowWebLogonDialog(const wchar_t* paramsXml);          // 33
    virtual CString CallCreateSelectURLList(const wchar_t* paramsXml);         // 34

protected:
    using ActionBody = ActContextBody;
    // The action frame described above.
    CString RunActionFrame(const wchar_t* paramsXml, const ActionBody& body);

    // What the actions ask of the crawler and the downloader beyond ISpiderClient (virtual, so
    // that a test double can stand for them).
    // The number of sites still queued in the crawler's run; 0 for another client.
    virtual int GetQueuedSiteCount(ISpiderClient* crawler);
    // Appends the values to the crawler's run values, which every later record of the run
    // receives; 1, or 0 for another client.
    virtual int AppendSiteRunValues(ISpiderClient* crawler, COXObject& values);
    // Queues the download of one file to the path with the module's downloader; 1 when queued.
    virtual int DownloadWebFile(const CString& url, const CString& savePath);
    // Queues a copy of the stored attachment with the module's downloader.
    virtual void QueueAttachment(ISpiderAttachment* attachment);

    // The steps of a job; errors go to the log only.
    void RunModJob(SPIDERMODJOB* job);
    void DoBackupJob(const SPIDERMODJOB& job);
    void DoRestoreJob(const SPIDERMODJOB& job);
    void DoScriptJob(const SPIDERMODJOB& job);
    // A panel of the kind from the in-place parameters, or an item page filling its host.
    CString CreatePanel(const wchar_t* paramsXml, int kind);
    CString CreateItemPage(const wchar_t* paramsXml, int kind);

private:
    using Action = CString (COvSpiderModExp::*)(const wchar_t* paramsXml);
    struct JobThread {
        std::thread thread;
        std::atomic<bool> done{false};
    };
    // Joins the job threads that have ended (m_jobsLock held).
    void JoinEndedJobs();

    Action m_actions[kTableSize] = {};
    // Action name -> table index as decimal text.
    COXObject m_names;

    std::mutex m_jobsLock;
    std::list<std::unique_ptr<JobThread>> m_jobs;  // guarded by m_jobsLock
    bool m_bExiting = false;                       // guarded by m_jobsLock
};

// The module's action object (one static object of the module).
COvSpiderModExp* GetSpiderModExp();
