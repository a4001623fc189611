// The service object: the name map, dispatch, the tracked jobs, follow-up acts and module texts.
#include "OvDatXchMod/OvDatXchModExp.h"

#include <iterator>
#include <system_error>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvComClient/metadata/ActContextFrame.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvDatXchMod/IExchangeUi.h"
#include "OvDatXchMod/ui/ExchangeWxUi.h"

namespace {

// Answers named actions and runs long exchanges on threads of their own. The constructor loads
// kActions into a name map and a table of method pointers, and ActInvoke goes through both.
// StartExchangeJob puts a job on a new thread and into m_jobs, and RunJob carries it out there.
// WaitForJobs sets a job's stop flag, which code on the job's thread reads through
// IsExchangeJobStopping.
struct ActionEntry {
    int index;
    const wchar_t* name;
    CString (COvDatXchModExp::*action)(const wchar_t*);
};

const ActionEntry kActions[] = {
    {0, L"CallImportRecordFromExcel", &COvDatXchModExp::CallImportRecordFromExcel},
    {1, L"CallExportRecordsToExcel", &COvDatXchModExp::CallExportRecordsToExcel},
    {2, L"CallExportRecordsToWordReport", &COvDatXchModExp::CallExportRecordsToWordReport},
};

// One pointer for each thread: RunJob sets it for its job, so code further down can ask for the
// stop without being handed the job.
thread_local const std::atomic<bool>* t_jobStop = nullptr;

COvDatXchModExp g_service;

}  // namespace

COvDatXchModExp* GetDatXchModExp() {
    return &g_service;
}

bool IsExchangeJobStopping() {
    return t_jobStop && t_jobStop->load();
}

COvDatXchModExp::COvDatXchModExp() : m_headlessUi(std::make_unique<DATAEXCHANGE::CExchangeHeadlessUi>()) {
    for (const ActionEntry& entry : kActions) {
        m_names.SetAt(entry.name, COXStringHelper::toString(entry.index));
        m_actions[entry.index] = entry.action;
    }
}

COvDatXchModExp::~COvDatXchModExp() {
    // Destroying a std::thread that is still joinable ends the process, so the listed threads are
    // joined first.
    WaitForJobs(1);
}

void COvDatXchModExp::GetActionNames(CStringArray& names) {
    for (const auto& entry : kActions)
        names.Add(entry.name);
}

CString COvDatXchModExp::ActInvoke(const wchar_t* function, const wchar_t* paramsXml) {
    CString index;
    if (!function || !m_names.Lookup(function, index) || index.IsEmpty())
        return CString();
    // "CallExportRecordsToExcel" gives "1", so entry 1 is called; entries 3 to 29 hold null and
    // answer empty text.
    int entry = COXStringHelper::ParseINT(index);
    if (entry < 0 || entry >= kTableSize || !m_actions[entry])
        return CString();
    return (this->*m_actions[entry])(paramsXml);
}

int COvDatXchModExp::StartExchangeJob(int type, const wchar_t* properties, const wchar_t* context) {
    auto job = std::make_shared<DataExchangeJob>();
    job->service = this;
    job->type = type;
    job->properties = properties ? properties : L"";
    job->context = context ? context : L"";
    // Held until the thread is in m_jobs, so WaitForJobs cannot miss a job that has already
    // started.
    std::lock_guard<std::mutex> lock(m_jobsLock);
    ReapJobs();
    try {
        // The lambda's own shared_ptr keeps the job alive while the thread runs. The done flag is
        // set last, so ReapJobs joins only threads whose work is over.
        std::thread thread([this, job] {
            RunJob(*job);
            job->done = true;
        });
        m_jobs.push_back({job, std::move(thread)});
    } catch (const std::system_error& error) {
        g_AppLogger.LogError(L"COvDatXchModExp::StartExchangeJob cannot start the job thread: %S",
                             error.what());
        return 0;
    }
    return 1;
}

void COvDatXchModExp::RunJob(DataExchangeJob& job) {
    t_jobStop = &job.stop;
    // An exception leaving a thread's function would end the process, so it becomes a log line
    // here.
    try {
        if (job.type == 1)
            DoExportRecordsToExcel(job.properties, job.context);
        else if (job.type == 0)
            DoImportRecordsFromExcel(job.properties, job.context);
    } catch (...) {
        g_AppLogger.LogError(L"COvDatXchModExp: the exchange job failed: %s",
                             CurrentExceptionText().GetString());
    }
    t_jobStop = nullptr;
}

void COvDatXchModExp::ReapJobs() {
    for (auto it = m_jobs.begin(); it != m_jobs.end();) {
        if (it->job->done) {
            if (it->thread.joinable())
                it->thread.join();
            it = m_jobs.erase(it);
        } else {
            ++it;
        }
    }
}

void COvDatXchModExp::WaitForJobs(int stop) {
    // The list is taken over under the lock but joined without it, so starting a job is not held
    // up meanwhile. A job must not call this, as it would wait for its own thread.
    std::list<RunningJob> jobs;
    {
        std::lock_guard<std::mutex> lock(m_jobsLock);
        jobs.swap(m_jobs);
    }
    for (RunningJob& running : jobs) {
        if (stop)
            running.job->stop = true;
        if (running.thread.joinable())
            running.thread.join();
    }
}

int COvDatXchModExp::RunActInstIDs(const wchar_t* ids, COXObject* args, ISysActInstContext* caller) {
    IOXWinApp* app = GetAppInterface();
    if (!app)
        return 0;
    return app->HandleActInstIDs(ids, args, caller, L"CTX_DATAXCHMOD");
}

CString COvDatXchModExp::GetModuleText(const wchar_t* id, const wchar_t* defaultText) {
    return GetLanguageText(id, defaultText, L"DATXCHMODULE");
}

void COvDatXchModExp::SetExchangeUi(DATAEXCHANGE::IExchangeUi* ui) {
    m_ui = ui;
}

DATAEXCHANGE::IExchangeUi& COvDatXchModExp::GetExchangeUi() {
    // A seam set by SetExchangeUi goes first, then the module's windows; the headless form ensures
    // there is an object to refer to.
    if (m_ui)
        return *m_ui;
    DATAEXCHANGE::IExchangeUi* windows = DATAEXCHANGE::GetWxExchangeUi();
    return windows ? *windows : *m_headlessUi;
}
