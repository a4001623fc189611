// COvDatXchModExp: the data-exchange service object, registered under "GUID_OVDATAEXCHANGE".
// ActInvoke maps one of three action names (any letter case) to an entry of a 30-entry table;
// a name outside the map answers empty text. Every action runs in the act-context frame
// (RunActContextFrame): a context that cannot be made or read answers empty text.
//
// The Excel export hands its long part to a background job (StartExchangeJob). Jobs are tracked:
// ApplicationExiting (and WaitForJobs) stops every running job and waits for it; a stopped job
// writes no further record, closes its file, skips its done list and logs one INFO line.
//
// Thread safety: the name map and the table never change after construction; the job list is
// guarded by its mutex; actions keep no state and may run on any thread.
#pragma once

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "OrvoAppLib/IActNameList.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/Object.h"
#include "OvDatXchMod/IDataExchange.h"

class ISysActInstContext;

namespace DATAEXCHANGE {
class IExchangeUi;
}
namespace MSWORDREPORT {
class IDocConverter;
}

// The record a job's thread receives: texts are copies of the starter's.
struct DataExchangeJob {
    class COvDatXchModExp* service = nullptr;
    // 0 import from Excel, 1 export to Excel; any other type does nothing.
    int type = 0;
    CString properties;
    CString context;
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
};

class COvDatXchModExp : public CObject, public IDataExchange, public IActNameList {
public:
    static constexpr int kTableSize = 30;

    COvDatXchModExp();
    ~COvDatXchModExp() override;
    COvDatXchModExp(const COvDatXchModExp&) = delete;
    COvDatXchModExp& operator=(const COvDatXchModExp&) = delete;

    CString ActInvoke(const wchar_t* function, const wchar_t* paramsXml) override;
    // The names of the action table, as spelt there.
    void GetActionNames(CStringArray& names) override;
    int ImportExcelRecords(const wchar_t* path, const CStringArray& fields, CArray<COXObject*>& rows,
                           CString* error) override;

    // The actions, by table index 0, 1, 2.
    virtual CString CallImportRecordFromExcel(const wchar_t* contextXml);
    virtual CString CallExportRecordsToExcel(const wchar_t* contextXml);
    virtual CString CallExportRecordsToWordReport(const wchar_t* contextXml);

    // Starts a job on a thread of its own with copies of the texts; 1, or 0 with an ERROR line
    // when the thread cannot start.
    int StartExchangeJob(int type, const wchar_t* properties, const wchar_t* context);
    // The application's HandleActInstIDs under the context name "CTX_DATAXCHMOD"; 0 without an
    // application.
    int RunActInstIDs(const wchar_t* ids, COXObject* args, ISysActInstContext* caller);
    // The language text of the id in the section "DATXCHMODULE"; the default without a package.
    CString GetModuleText(const wchar_t* id, const wchar_t* defaultText);

    // The import job: 1 when it ran to its end, else 0. Runs on the job's thread.
    int DoImportRecordsFromExcel(const wchar_t* properties, const wchar_t* context);
    // The export job: 1 when it ran to its end, else 0. Runs on the job's thread. Unless it was
    // stopped, its end is told to the user: the records written and the file, or the failure.
    int DoExportRecordsToExcel(const wchar_t* properties, const wchar_t* context);

    // Sets another window seam (not owned); null restores the module's own choice.
    void SetExchangeUi(DATAEXCHANGE::IExchangeUi* ui);
    DATAEXCHANGE::IExchangeUi& GetExchangeUi();
    // The converter of the Word reports (not owned); null chooses by the output's extension.
    void SetDocConverter(MSWORDREPORT::IDocConverter* converter) { m_docConverter = converter; }

    // Waits for every job to end; with stop non-zero each running job is asked to stop first.
    void WaitForJobs(int stop = 1);

private:
    using Action = CString (COvDatXchModExp::*)(const wchar_t* contextXml);
    struct RunningJob {
        std::shared_ptr<DataExchangeJob> job;
        std::thread thread;
    };

    void RunJob(DataExchangeJob& job);
    // The message box at the end of an export (through the GUI host, from the job's thread): the
    // records written and the file (and how many texts were cut to a cell's limit), or why it
    // failed.
    void ReportExportEnd(const wchar_t* properties, int result, int written, int cut, const CString& failure);
    // The import's end in a message box: the records taken and the rows left, or the failure.
    void ReportImportEnd(const wchar_t* properties, int result, int inserted, int failed,
                         const CString& failure);
    // Joins the threads of jobs that have ended.
    void ReapJobs();

    Action m_actions[kTableSize] = {};
    // Action name -> table index as decimal text.
    COXObject m_names;
    DATAEXCHANGE::IExchangeUi* m_ui = nullptr;
    MSWORDREPORT::IDocConverter* m_docConverter = nullptr;
    std::unique_ptr<DATAEXCHANGE::IExchangeUi> m_headlessUi;
    std::mutex m_jobsLock;
    std::list<RunningJob> m_jobs;  // guarded by m_jobsLock
};

// The module's service object (one static object of the module).
COvDatXchModExp* GetDatXchModExp();
// The stop flag of the job running on this thread; false outside a job.
bool IsExchangeJobStopping();
