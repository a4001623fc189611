// COXListHandler: reading records (on the calling thread or a worker that only reads), paging,
// the mini tool bar's values and the page actions.
#include <system_error>
#include <utility>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/core/ThreadPriority.h"
#include "OvAppDBAMod/IDataAccessor.h"
#include "OvAppGuiMod/lists/OXBaseListCtrl.h"
#include "OvAppGuiMod/lists/OXListHandler.h"
#include "OvComClient/metadata/ActContextFrame.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysDBGrid.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvComClient/services/ISQLClient.h"

namespace GridListCtrl {

namespace {

// TableGoneText compares an earlier error with this text to recognise its own message, so the same
// table and title must give the same wording. Without a title the table name stands in for it.
CString GoneText(const CString& table, const CString& title) {
    return CString(
        FormatText(GetLanguageText(L"ID_DBLIST_TABLEGONE",
                                   L"表单“%s”的数据表 %s 已不存在，可能已被其他用户删除", L"APPGUIDBLIST")
                       .GetString(),
                   (title.IsEmpty() ? table : title).GetString(), table.GetString()));
}

// A failed read's text when the database answers but the table is no longer there (a sheet another
// user deleted): the raw database text named no sheet. Empty otherwise (a server away, an SQL fault).
// A page that said so already says it again without asking the database twice more.
CString TableGoneText(const CString& table, const CString& title, int position, const CString& said) {
    ISQLClient* client = GetSQLClient();
    // MakeReadJob leaves the table empty for a read through an accessor, so such a read keeps its
    // own error text.
    if (table.IsEmpty() || !COXStringHelper::IsSQLName(table) || !client)
        return CString();
    const CString gone = GoneText(table, title);
    if (said == gone)
        return gone;
    CString probe;
    // The table is there, so the read failed for some other reason and its own error says more.
    if (client->IsHasTable(table, position, &probe))
        return CString();
    COXRecordSet answered;
    // The table check can also come back negative because the server does not answer. Only when
    // this trivial query succeeds is the missing table taken as the cause.
    if (!client->ReadQueryRecords(L"SELECT 1 AS ONE", &answered, position, &probe))
        return CString();
    return gone;
}

// The (template, record) pair a row stands for.
std::pair<int, int> RowKey(COXObject* row) {
    // Both values come from the columns the load SQL adds to its select list. The row must not be
    // null.
    return {COXStringHelper::ParseINT(row->GetValue(L"PAM_RESID")),
            COXStringHelper::ParseINT(row->GetValue(L"PAM_RESINSTID"))};
}

}  // namespace

// All that a read needs, collected before it starts so that RunRead need not look at the handler,
// whose fields may change while a worker reads.
struct COXListHandler::ReadJob {
    // The value of m_readSerial when the job was made. A worker's result is applied only while the
    // counter still has this value.
    int serial = 0;
    int paged = 0;
    CBoundSql sql;
    int position = 1;
    // Handed to the SQL client only for statements without bound values; the calls with values do
    // not take it.
    int remote = 0;
    int pageNo = 0;
    int pageSize = 0;
    bool refresh = false;
    // Not owned by the job, so it has to stay valid until the read is over.
    IDataAccessor* accessor = nullptr;
    // The table of the grid's template and the template's name, for the text of a read that
    // failed because the table is gone.
    CString table;
    CString title;
    // The error of the read before this one, which lets TableGoneText repeat its message without
    // probing again.
    CString lastError;
    // The search the read takes (not a read of the same statement again), kept as the one shown
    // once its rows are in.
    bool newSearch = false;
    CBoundSql search;
};

// What a read brings back. It owns the rows, so it can be moved but not copied, and it carries
// over from the job what ApplyReadResult needs to know about the request.
struct COXListHandler::ReadResult {
    int serial = 0;
    int paged = 0;
    bool refresh = false;
    int ok = 0;
    CString error;
    std::unique_ptr<COXRecordSet> rows = std::make_unique<COXRecordSet>();
    int pageNo = 0;
    int pageCount = 0;
    int recordCount = 0;
    bool newSearch = false;
    CBoundSql search;
};

// The page size is an expression that may use the application's user parameters. An empty
// expression, and a result of zero or below, give 0.
int COXListHandler::EvaluatePageSize() {
    CString expression = m_grid->GetPageSize();
    expression.Trim();
    if (expression.IsEmpty())
        return 0;
    IOXWinApp* app = GetAppInterface();
    long error = 0;
    int size = COXStringHelper::CalcExpressValue(expression, app ? app->GetAppUserParams() : nullptr, &error);
    return size > 0 ? size : 0;
}

// Turns the handler's present state into a job. It changes m_lastSql and m_readSerial, so it
// belongs on the handler's thread, before any worker starts. It returns null, with nothing
// changed, when there is no statement to run.
std::unique_ptr<COXListHandler::ReadJob> COXListHandler::MakeReadJob(int paged, int reuseSql) {
    // Asked to reuse a statement when none was kept yet, it builds one.
    CBoundSql sql = reuseSql && !m_lastSql.IsEmpty() ? m_lastSql : GetDBGridListLoadRecordsSQL();
    if (sql.IsEmpty())
        return nullptr;
    m_lastSql = sql;
    auto job = std::make_unique<ReadJob>();
    // The new number also makes a worker result with an earlier number stale.
    job->serial = ++m_readSerial;
    job->newSearch = !reuseSql;
    job->search = m_currentFilter;
    job->sql = sql;
    job->position = ExecutePosition();
    job->remote = m_grid->GetRmtSQLFlag();
    job->accessor = m_accessor;
    job->refresh = m_refreshRead;
    IComClientObject* metadata = GetClientObject();
    if (IResObject* res = metadata && !job->accessor
                              ? metadata->GetResObject(m_grid->GetSysResID(), m_grid->GetResAtPos(), nullptr)
                              : nullptr) {
        job->table = res->GetTableName();
        job->title = res->GetSysResName();
        job->lastError = m_readError;
    }
    // Paging needs both the request and a grid that shows pages; otherwise the job keeps paged at
    // 0 and reads everything.
    if (paged && m_grid->GetShowAsPage()) {
        job->paged = 1;
        job->pageSize = EvaluatePageSize();
        job->pageNo = m_pageNo;
    }
    return job;
}

void COXListHandler::KeepShownFilter(const CBoundSql& search, COXRecordSet& rows) {
    // ApplyReadResult goes back to this search when a later one fails.
    m_shownSearch = search;
    m_searchShown = true;
    // The whole condition the rows were read with, the grid's own GridSQLWhere too. A grid of its
    // own statement reads no search: its rows are the statement's, found again by their keys.
    IComClientObject* metadata = GetClientObject();
    IResObject* res = metadata && m_grid
                          ? metadata->GetResObject(m_grid->GetSysResID(), m_grid->GetResAtPos(), nullptr)
                          : nullptr;
    const CBoundSql applied = !res                             ? CBoundSql()
                              : m_grid->GetGridSQL().IsEmpty() ? ReadCondition(res, search)
                                                               : StatementCondition(res, rows);
    // Emptied first because the number of values varies: after a filter with three values, one
    // with a single value would otherwise leave PAM_SQLFILTERVALUE2 and 3 behind.
    m_shownFilter.RemoveAll();
    m_shownFilter.SetAt(L"PAM_RESID", COXStringHelper::toString(m_grid ? m_grid->GetSysResID() : 0));
    m_shownFilter.SetAt(L"PAM_SQLFILTER", applied.text);
    m_shownFilter.SetAt(L"PAM_SQLFILTERVALUECOUNT", COXStringHelper::toString(applied.values.GetSize()));
    // The names count from 1: two values are stored as PAM_SQLFILTERVALUE1 and
    // PAM_SQLFILTERVALUE2, with a count of 2.
    for (INT_PTR i = 0; i < applied.values.GetSize(); ++i)
        m_shownFilter.SetAt(CString(FormatText(L"PAM_SQLFILTERVALUE%d", static_cast<int>(i) + 1)),
                            applied.values[i]);
}

// Works on the job and the result alone, which is why the worker can run it without holding the
// handler. The accessor, when there is one, is used instead of the SQL client, and errors of the
// read end up in result.error.
void COXListHandler::RunRead(ReadJob& job, ReadResult& result) {
    result.serial = job.serial;
    result.paged = job.paged;
    result.refresh = job.refresh;
    result.newSearch = job.newSearch;
    result.search = job.search;
    COXRecordSet& rows = *result.rows;
    const CBoundSql& sql = job.sql;
    bool bound = sql.values.GetSize() > 0;
    try {
        if (job.paged) {
            // page goes in as the page wanted and comes back as the reader left it, so the result
            // may name another page than the job did.
            int page = job.pageNo, pageCount = 0, recordCount = 0;
            if (job.accessor) {
                result.ok = bound
                                ? job.accessor->ReadRecords(sql.text, sql.values, &rows, &page, job.pageSize,
                                                            &pageCount, &recordCount, &result.error)
                                : job.accessor->ReadRecords(sql.text, &rows, &page, job.pageSize, &pageCount,
                                                            &recordCount, &result.error);
            } else if (ISQLClient* client = GetSQLClient()) {
                result.ok =
                    bound
                        ? client->ReadQueryPageRecords(sql.text, sql.values, &rows, job.position, &page,
                                                       job.pageSize, &pageCount, &recordCount, &result.error)
                        : client->ReadQueryPageRecords(sql.text, &rows, job.position, &page, job.pageSize,
                                                       &pageCount, &recordCount, &result.error, job.remote);
            } else {
                result.error = L"No SQL client";
            }
            result.pageNo = page;
            result.pageCount = pageCount;
            result.recordCount = recordCount;
        } else {
            if (job.accessor) {
                result.ok = bound ? job.accessor->ReadQueryRecords(sql.text, sql.values, &rows, &result.error)
                                  : job.accessor->ReadQueryRecords(sql.text, &rows, &result.error);
            } else if (ISQLClient* client = GetSQLClient()) {
                result.ok =
                    bound
                        ? client->ReadQueryRecords(sql.text, sql.values, &rows, job.position, &result.error)
                        : client->ReadQueryRecords(sql.text, &rows, job.position, &result.error, job.remote);
            } else {
                result.error = L"No SQL client";
            }
            // Without paging, the record count is simply the number of rows read.
            result.recordCount = rows.GetCount();
        }
    } catch (...) {
        // Rows read before the exception may remain in the result, but ApplyReadResult builds the
        // list only when ok is set.
        result.ok = 0;
        result.error = CurrentExceptionText();
    }
    // Placed after the catch so that a thrown error and a returned one are both checked for a
    // missing table.
    if (!result.ok) {
        CString gone = TableGoneText(job.table, job.title, job.position, job.lastError);
        if (!gone.IsEmpty())
            result.error = gone;
    }
    // A failure needs a text, because an empty m_readError is what marks the last read as good, in
    // ApplyReadResult and for the tool bar's READERROR.
    if (!result.ok && result.error.IsEmpty())
        result.error = GetLanguageText(L"ID_DBLIST_READFAILED", L"记录读取失败", L"APPGUIDBLIST");
}

// Puts a result into the list. A failed refresh leaves the list alone, another failed read empties
// it, and a successful read replaces its rows. The chosen rows must be noted before the old rows
// are removed, since their keys are taken from those row objects.
void COXListHandler::ApplyReadResult(ReadResult& result) {
    if (!result.ok && result.refresh) {
        // A failed read again (the server down) keeps the rows shown; one log line per outage.
        if (m_readError.IsEmpty())
            g_AppLogger.LogError(L"Read grid %d records again failed, the rows shown are kept:%s",
                                 m_grid ? m_grid->GetDBGridID() : 0, result.error.GetString());
        m_readError = result.error;
        return;
    }
    // A read again keeps the chosen rows that are still there, the current one last.
    std::vector<std::pair<int, int>>& chosen = m_keptChoice;
    // The pairs are used up by CreateDBGridListRecordRows, which selects the rows again once the
    // new ones exist.
    chosen.clear();
    if (m_view) {
        CArray<COXObject*> selected;
        m_view->GetSelectedRowData(selected);
        COXObject* current = m_view->GetSelectedRowData();
        bool currentChosen = false;
        // With rows 3, 5 and 8 chosen and 5 the current one, the order kept is 3, 8, 5. A current
        // row that is not among the chosen ones is not added.
        for (INT_PTR i = 0; i < selected.GetSize(); ++i) {
            if (selected[i] == current)
                currentChosen = true;
            else
                chosen.emplace_back(RowKey(selected[i]));
        }
        if (currentChosen)
            chosen.emplace_back(RowKey(current));
        // The view lets go of its rows before the data behind them is removed.
        m_view->DeleteListAllRecords();
    }
    RemoveGridListItemData();
    if (!result.ok) {
        // A failed read empties the list and says so; it is not "no records".
        m_readError = result.error;
        chosen.clear();
        // The search never showed: the rows read next (a read again, a page, an export) are
        // those of the search shown before it.
        if (result.newSearch && m_searchShown)
            m_currentFilter = m_shownSearch;
        m_followCurrentRow = true;
        // The success path, which normally takes this flag back, is not reached from here. Left
        // set, it would be counted for the next read.
        m_moveReadPending = false;
        g_AppLogger.LogError(L"Read grid %d records failed:%s", m_grid ? m_grid->GetDBGridID() : 0,
                             result.error.GetString());
        m_recordCount = 0;
        // With m_pageRead at 0, MovePage refuses every move until a paged read succeeds.
        if (!result.paged) {
            m_pageRead = m_pageNo = m_pageCount = 0;
        } else {
            // The page stood on stays, so the next move goes on from it.
            m_pageRead = 1;
            m_pageNo = m_pageShown;
            // No page was ever shown, so number and count are both 0 and a move to the next page
            // finds itself at the end already.
            if (m_pageShown == 0)
                m_pageCount = 0;
        }
        if (m_view && m_view->GetRecordListSink())
            m_view->GetRecordListSink()->OnRowsAdded();
        return;
    }
    m_readError.Empty();
    // A read of the same statement again leaves the kept filter as it is, because its rows belong
    // to the same search.
    if (result.newSearch)
        KeepShownFilter(result.search, *result.rows);
    // Rows of a search, a page or a sort (not the same rows read again): the windows following
    // the list's clicks follow its current row.
    m_followCurrentRow = !result.refresh && !std::exchange(m_moveReadPending, false);
    if (result.paged) {
        m_pageRead = 1;
        m_pageNo = result.pageNo;
        m_pageCount = result.pageCount;
        m_recordCount = result.recordCount;
        // An empty first page is shown as page 0 of 0 instead of page 1.
        if (m_pageNo == 1 && result.rows->GetCount() == 0)
            m_pageNo = m_pageCount = 0;
        // Set only after a successful paged read, so a failed move can return to it: on page 3, a
        // failed move to 4 puts m_pageNo back to 3.
        m_pageShown = m_pageNo;
    } else {
        m_recordCount = result.recordCount;
        m_pageRead = m_pageCount = m_pageNo = 0;
    }
    CreateDBGridListRecordRows(*result.rows, 0, 0);
    // Only noted here; FinishRead tells the other views once the rows are in place and the handler
    // is free again.
    m_readAgainToTell = result.refresh;
}

int COXListHandler::CreateDBGridListRecordRows(COXRecordSet& rows, int added, int select) {
    m_creatingRows = 1;
    // The tree gets the whole set at once, because a node's parent has to be found among the other
    // rows. A flat list takes the rows one by one.
    if (m_grid && m_grid->GetGridStyle() == 4 && m_grid->GetAutoTreeMethod() == 0) {
        SetupTreeListNodeRecords(nullptr, 0, rows);
    } else {
        for (int i = 0; i < rows.GetCount(); ++i) {
            if (COXObject* row = rows.GetAt(i)) {
                AddRowIds(*row);
                CreateListItemRecordRow(*row, added, select);
            }
        }
    }
    m_creatingRows = 0;
    // Done after all rows exist and in the kept order, so the row that was current is selected
    // last.
    if (m_view)
        for (const auto& [resId, instId] : m_keptChoice)
            m_view->SelectListCtrlItem(resId, instId);
    // Cleared so that rows added by a later call do not bring back an old choice.
    m_keptChoice.clear();
    // Told last, when both the rows and the selection are complete.
    if (m_view && m_view->GetRecordListSink())
        m_view->GetRecordListSink()->OnRowsAdded();
    return 1;
}

// A dispatcher is required because the worker's result has to be handed back through it.
// Navigation trees are left out: they are built by DoSetupTreeListNodeRecords, not from a read
// job.
bool COXListHandler::CanReadOnWorker() const {
    if (!m_grid || !m_grid->GetLoadInThread() || !m_dispatcher)
        return false;
    return !m_navTree && !(m_grid->GetGridStyle() == 4 && m_grid->GetAutoTreeMethod() == 1);
}

// For reads that must not get lost: when a worker read is running, the request waits, whereas
// ReadingGridListRecords drops it.
void COXListHandler::ReadingAskedRecords(int paged, int reuseSql) {
    if (!m_grid)
        return;
    if (!CanReadOnWorker()) {
        DoReadingGridListRecordsThread(paged, reuseSql);
        return;
    }
    // There is one waiting place, and a later request replaces the one in it, so of several
    // requests made during a read only the last is run.
    if (m_busy.load()) {
        // The running read's result is stale; this one runs on the worker once it is in.
        m_queuedRead = std::make_unique<QueuedRead>(QueuedRead{paged, reuseSql, m_refreshRead, true});
        // If the running read has number 7, the counter is now 8. OnWorkerResult then throws that
        // result away and starts the waiting read.
        ++m_readSerial;
        return;
    }
    ReadingGridListRecords(1, paged, reuseSql);
}

void COXListHandler::ReadingGridListRecords(int useWorker, int paged, int reuseSql) {
    if (!m_grid)
        return;
    if (useWorker && CanReadOnWorker()) {
        bool expected = false;
        // Testing and setting the flag is one step, so two callers cannot both start a worker.
        // From here on every way out has to clear it: below when there is no job, in StartWorker
        // when the thread fails, otherwise when the result arrives.
        if (!m_busy.compare_exchange_strong(expected, true))
            return;  // a worker read is running: this one is dropped
        std::unique_ptr<ReadJob> job = MakeReadJob(paged, reuseSql);
        if (!job) {
            m_busy = false;
            UpdateGridListMiniToolContextData();
            return;
        }
        StartWorker(std::move(job));
        return;
    }
    DoReadingGridListRecordsThread(paged, reuseSql);
}

// Blocks until the thread has ended. StartWorker needs this first, because assigning to a
// std::thread that is still joinable terminates the program.
void COXListHandler::JoinWorker() {
    if (m_worker.joinable())
        m_worker.join();
}

void COXListHandler::StartWorker(std::unique_ptr<ReadJob> job) {
    JoinWorker();
    auto shared = std::shared_ptr<ReadJob>(std::move(job));
    std::shared_ptr<IListDispatcher> dispatcher = m_dispatcher;
    // The thread captures this shared cell and not the handler itself. The pointer in it is looked
    // at only in the posted call, and when it is null the result is dropped.
    std::shared_ptr<COXListHandler*> alive = m_alive;
    try {
        m_worker = std::thread([shared, dispatcher, alive] {
            SetThreadLowestPriority();
            auto result = std::make_shared<ReadResult>();
            RunRead(*shared, *result);
            // The handler's rows and counters are touched only in the posted call, not on the
            // worker.
            dispatcher->Post([alive, result] {
                if (COXListHandler* handler = *alive)
                    handler->OnWorkerResult(*result);
            });
        });
    } catch (const std::system_error& error) {
        // No result will arrive to clear the flag, and while it stayed set later reads would only
        // be queued or dropped.
        m_busy = false;
        g_AppLogger.LogError(L"Start grid reading thread failed:%s",
                             CString::FromUtf8(error.what()).GetString());
    }
}

void COXListHandler::OnWorkerResult(ReadResult& result) {
    // m_busy stays set while a result is held, so new requests wait or are dropped and do not
    // start a second read beside it.
    if (m_rowsHeld) {
        // The rows chosen for a delete stay until it is over: the result waits, and a delete
        // makes it stale.
        m_heldResult = std::make_shared<ReadResult>(std::move(result));
        return;
    }
    try {
        // A stale result only frees the handler; the list keeps what it shows until the next read.
        if (result.serial == m_readSerial.load()) {
            ApplyReadResult(result);
            FinishRead();
        } else {
            m_busy = false;
        }
    } catch (...) {
        // The exception may have come before FinishRead cleared the flag.
        m_busy = false;
        g_AppLogger.LogError(L"Apply grid records failed:%s", CurrentExceptionText().GetString());
    }
    // Runs after an applied, a stale and a failed result alike, because nothing else starts the
    // waiting read.
    RunQueuedRead();
}

void COXListHandler::ReleaseHeldResult() {
    // The move empties m_heldResult first, so a result is delivered once. If m_rowsHeld is still
    // set, OnWorkerResult stores it again, so that flag has to be cleared before this call.
    if (std::shared_ptr<ReadResult> held = std::move(m_heldResult))
        OnWorkerResult(*held);
}

void COXListHandler::RunQueuedRead() {
    if (!m_queuedRead)
        return;
    // Copied and cleared before it is started: the read may queue another one, which must not be
    // overwritten, and it comes back here when it ends.
    QueuedRead read = *m_queuedRead;
    m_queuedRead.reset();
    // MakeReadJob copies the flag into the job, so it is needed only while the read is being
    // started and can be reset right after.
    m_refreshRead = read.refresh;
    if (read.worker)
        ReadingAskedRecords(read.paged, read.reuseSql);
    else
        DoReadingGridListRecordsThread(read.paged, read.reuseSql);
    m_refreshRead = false;
}

// The common end of a read, also of one that failed: it refreshes the tool bar, frees the handler
// and then tells whoever depends on the rows.
void COXListHandler::FinishRead() {
    UpdateGridListMiniToolContextData();
    // Cleared before the steps below, since the followers and the actions may ask for a new read,
    // which would otherwise only be queued.
    m_busy = false;
    if (m_followCurrentRow) {
        // Reset before the call, so that a read started from within it can set the flag anew.
        m_followCurrentRow = false;
        if (!m_choosingAfterRead)
            FollowCurrentRow();
    }
    if (m_readAgainToTell && m_grid) {
        // Records other clients changed show in the rows: the read views of the sheet read theirs.
        m_readAgainToTell = false;
        PublishRecordChange({RecordChange::Kind::ReadAgain, m_grid->GetSysResID(), m_grid->GetResAtPos(), {}},
                            this);
    }
    // Names the actions to run after a read. They get the paging figures as parameters, with page
    // number and count 0 after a read without pages.
    CString ids = m_grid ? m_grid->GetProp(L"ON_LOADRECORDDONE") : CString();
    if (ids.IsEmpty())
        return;
    COXObject values;
    values.SetParamValue(L"PAM_GRIDPAGEREAD", m_pageRead);
    values.SetParamValue(L"PAM_GRIDPAGENO", m_pageNo);
    values.SetParamValue(L"PAM_GRIDPAGECOUNT", m_pageCount);
    values.SetParamValue(L"PAM_GRIDRECORDCOUNT", m_recordCount);
    HandleGridListActInsIDs(ids, &values);
}

// Reads on the calling thread and returns when the list is filled, unless a read is already
// running; then the request is queued.
void COXListHandler::DoReadingGridListRecordsThread(int paged, int reuseSql) {
    if (!m_grid)
        return;
    if (m_busy.load()) {
        // The worker's result comes first; this read runs after it and makes it stale.
        m_queuedRead = std::make_unique<QueuedRead>(QueuedRead{paged, reuseSql, m_refreshRead});
        ++m_readSerial;
        return;
    }
    // Set for this kind of read too, so that a read asked for while the rows are being built waits
    // its turn. The result is applied without looking at the serial.
    m_busy = true;
    try {
        if ((m_grid->GetGridStyle() == 4 && m_grid->GetAutoTreeMethod() == 1) || m_navTree) {
            DoSetupTreeListNodeRecords();
        } else if (std::unique_ptr<ReadJob> job = MakeReadJob(paged, reuseSql)) {
            ReadResult result;
            RunRead(*job, result);
            ApplyReadResult(result);
        }
    } catch (...) {
        g_AppLogger.LogError(L"Read grid records failed:%s", CurrentExceptionText().GetString());
    }
    // Reached after an exception and without a job as well, which is what clears m_busy on those
    // paths.
    FinishRead();
    RunQueuedRead();
}

void COXListHandler::UpdateGridListMiniToolContextData() {
    if (!m_view)
        return;
    // Errors are swallowed because FinishRead calls this before it clears m_busy; a failing tool
    // bar must not leave the handler busy.
    try {
        COXObject values(m_presetValues);
        values.SetParamValue(L"PAGEREAD", m_pageRead);
        values.SetParamValue(L"PAGENO", m_pageNo);
        values.SetParamValue(L"PAGECOUNT", m_pageCount);
        values.SetParamValue(L"RECORDCOUNT", m_recordCount);
        values.SetAt(L"GRIDLISTSQL", m_lastSql.text);
        // Lets the tool bar tell a failed read from a search without records, since the record
        // count is 0 in both cases.
        values.SetParamValue(L"READERROR", m_readError.IsEmpty() ? 0 : 1);
        values.SetAt(L"READERRORTEXT", m_readError);
        CArray<COXObject*> selected;
        m_view->GetSelectedRowData(selected);
        values.SetParamValue(L"SELECTROWCOUNT", static_cast<int>(selected.GetSize()));
        if (COXObject* row = m_view->GetSelectedRowData())
            values.Append(*row);
        m_view->UpdateGridListMiniToolContextData(&values);
    } catch (...) {
    }
}

// Only sets m_pageNo; the caller starts the read when this returns true. Moves are 0 first, 1
// previous, 2 next, 3 last, and any other value goes to the given page. After a read without pages
// there is nowhere to move.
bool COXListHandler::MovePage(int move, int page) {
    if (!m_pageRead)
        return false;
    switch (move) {
        case 0:
            m_pageNo = 1;
            return true;
        case 1:
            // During a read m_pageNo may already be the page asked for and not the one shown, so
            // steps relative to it are refused. Moves to a fixed page are still accepted and wait
            // for their turn.
            if (m_busy.load() || m_pageNo == 1)
                return false;
            m_pageNo -= 1;
            return true;
        case 2:
            if (m_busy.load() || m_pageNo == m_pageCount)
                return false;
            m_pageNo += 1;
            return true;
        case 3:
            m_pageNo = m_pageCount;
            return true;
        default:
            // Below 1 reads page 1; beyond the end the reader gives the last page.
            m_pageNo = page < 1 ? 1 : page;
            return true;
    }
}

// A page move reads on the worker when the grid reads there: a page of a big sheet's search
// does not stop the window.
void COXListHandler::ShowGridListFirstPage() {
    // The arguments ask for a paged read with the statement built anew, so the current search and
    // sort order apply to the page. The other page moves do the same.
    if (MovePage(0, 0))
        ReadingAskedRecords(1, 0);
}

void COXListHandler::ShowGridListPrevPage() {
    if (MovePage(1, 0))
        ReadingAskedRecords(1, 0);
}

void COXListHandler::ShowGridListNextPage() {
    if (MovePage(2, 0))
        ReadingAskedRecords(1, 0);
}

void COXListHandler::ShowGridListLastPage() {
    if (MovePage(3, 0))
        ReadingAskedRecords(1, 0);
}

void COXListHandler::ShowGridListPageNo(int page) {
    if (MovePage(4, page))
        ReadingAskedRecords(1, 0);
}

// The move actions take no parameters from the text passed in, and they return an empty string
// whether or not a move was made.
CString COXListHandler::CallMoveGridListFirstPage(const wchar_t*) {
    if (MovePage(0, 0))
        ReadingAskedRecords(1, 0);
    return CString();
}

CString COXListHandler::CallMoveGridListPrevPage(const wchar_t*) {
    if (MovePage(1, 0))
        ReadingAskedRecords(1, 0);
    return CString();
}

CString COXListHandler::CallMoveGridListNextPage(const wchar_t*) {
    if (MovePage(2, 0))
        ReadingAskedRecords(1, 0);
    return CString();
}

CString COXListHandler::CallMoveGridListLastPage(const wchar_t*) {
    if (MovePage(3, 0))
        ReadingAskedRecords(1, 0);
    return CString();
}

CString COXListHandler::CallGoToGridListPage(const wchar_t* paramsXml) {
    RunActContextFrame(paramsXml, [this](ISysActInstContext& context) {
        // A call without PAM_PAGENO goes to page 1.
        if (MovePage(4, context.GetIntParam(L"PAM_PAGENO", 1)))
            ReadingAskedRecords(1, 0);
        return CString();
    });
    return CString();
}

CString COXListHandler::CallListAllGridRecords(const wchar_t* paramsXml) {
    RunActContextFrame(paramsXml, [this](ISysActInstContext&) {
        // Runs the last statement again without paging, on the calling thread, so the search shown
        // stays the same. Afterwards m_pageRead is 0 and page moves are refused until a paged read
        // has been made.
        DoReadingGridListRecordsThread(0, 1);
        return CString();
    });
    return CString();
}

}  // namespace GridListCtrl
