// SpiderClient::CSpiderClientExp: the program's action object, registered under
// "GUID_ORVOSPIDERAPP". ActInvoke maps one of 28 action names (any letter case) to its handler;
// every handler runs in the action frame: an act context (class 1020) read from the parameter
// document, released on every path, and an answer of empty text, a result document or an error
// document. An exception inside a handler answers the error document with its text.
//
// The object also holds what the handlers share: the crawler and the spider facade, looked up
// until found; the grid and card caches of the sheet views (built on first request, rebuilt
// after a mark or a clearing, released with the object); and the script cache of the record
// check (one text per sheet, empty when the sheet has no script), read once per sheet and kept
// until the program ends.
//
// Thread safety: ActInvoke and the record check may be called from any thread. The name map and
// the handler table never change after construction; the cached interfaces are atomics; each
// cache has a lock of its own, and no lock is held while a file is read or a script runs.
#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

#include "OrvoAppLib/IActInvokeBase.h"
#include "OrvoAppLib/IActNameList.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/Object.h"
#include "OrvoPlatform/core/Sync.h"
#include "OrvoPlatform/core/ThreadSafety.h"
#include "OvComClient/metadata/ActContextFrame.h"

class IOXSpiderSite;
class ISpiderAttachmentArray;
class ISpiderClient;
class ISpiderObject;
class ISysActInstContext;
class ISysCard;
class ISysDBGrid;

namespace SpiderClient {

// The spider facade that GetSpiderObject found, shared by the process; null until found (tests
// clear it between worlds).
extern std::atomic<ISpiderObject*> gSpiderObject;

// A background task: owned by its thread, deleted when the task ends.
struct CLIENTTASK {
    class CSpiderClientExp* pOwner = nullptr;
    int nType = 0;       // 1 backup, 2 restore, 3 link records, 4 site-list restore
    CString strParams;   // the task's own parameter bag as XML
    CString strContext;  // the act context XML the starting action received
};

class CSpiderClientExp : public CObject, public IActInvokeBase, public IActNameList {
public:
    // The shipped account of the logon check (system parameters "SPIDERLOGONUSER" and
    // "SPIDERLOGONPSWDHASH").
    static const wchar_t kDefaultLogonUser[];
    static const wchar_t kDefaultLogonHash[];

    // Sets the run-time parameter "PAM_SPIDER_HASSEARCHDATA" to "1" and fills the two tables.
    CSpiderClientExp();
    ~CSpiderClientExp() override;
    CSpiderClientExp(const CSpiderClientExp&) = delete;
    CSpiderClientExp& operator=(const CSpiderClientExp&) = delete;

    // The handler's answer; empty text, with the error line "COvPubClientExp::ActInvoke Not Found
    // Function, FunName is:%s", for a name outside the map.
    CString ActInvoke(const wchar_t* function, const wchar_t* paramsXml) override;
    // The names of the action table, as spelt there.
    void GetActionNames(CStringArray& names) override;

    // The spider facade ("GUID_OVSPIDEROBJECT"), kept process-wide once found; null while nothing
    // of that type is registered (asked again at the next call).
    static ISpiderObject* GetSpiderObject();
    // The crawler ("GUID_OVSPIDERCLIENT"), kept once found; null while there is none.
    ISpiderClient* QuerySpiderClient();
    // The language text of the id in the section "ORVOSPIDER"; the default without a package.
    static CString GetSpiderLangText(const wchar_t* id, const wchar_t* defaultText);
    // Runs the act instances of the comma-separated list with the arguments and the calling
    // context, under the context name "CTX_SPIDERCLIENT"; the application's answer, 0 without one.
    int RunActInstIDs(const wchar_t* actInstIds, COXObject* args, ISysActInstContext* caller);
    // Asks whether the registered sheet goes, naming it and the records it holds: 1 on Yes (and
    // for a sheet the register lacks, which the delete refuses itself), 0 on No or Escape.
    static int AskDeleteSheet(HWND parent, int sheetId);
    // Whether the sheet's register row is gone (another user deleted the sheet); false when the
    // register cannot be read.
    static bool IsSheetGone(int sheetId);

    // The record check of the crawler's hook, by the record's sheet and its script
    // "<application folder>/script/<table name>.lua" (SpiderRecordCheck.cpp). Non-zero keeps the
    // record, changed as the script's reply says; 0 refuses it, with the reason in reason when
    // the script or the metadata gave one. site is not used.
    int CheckSpiderRecordByScript(IOXSpiderSite* site, COXObject* record, ISpiderAttachmentArray* attachments,
                                  CString text, CString& reason);

    // The cleaned title (CleanTitleText) of the page at the address, fetched synchronously;
    // empty text for an address that does not parse, a failed fetch or a page without title.
    CString GetSiteNameFromPage(const wchar_t* address);
    // The title with its full-width colon as ":", the em dash as "-" and a few separators as
    // blanks, cut at blanks, ",", "-", ":", "|" and "_": the first piece that is not blank, or
    // the whole text so changed when there is none.
    static CString CleanTitleText(const wchar_t* title);

    // ---- Sheet views (SheetViewBuilders.cpp). The builders take no lock; the callers hold the
    // cache's lock while they look up or insert.
    // Writes the read-model page of the sheet, "<application folder>/models/<table name in lower
    // case>.htm" (UTF-8), records "models/<name>.htm" as the sheet's "READMODEL" in its register
    // row and its cached resource, and hands that path out: 1. 0 with the reason in error (when
    // not null) and nothing recorded otherwise.
    int BuildSheetReadModel(int sheetId, CString& path, CString* error);
    // A new grid of the sheet's listable fields, owned by the caller (Release); null when the
    // sheet, the template grid (templateGridId above 0) or the grid object is missing.
    ISysDBGrid* BuildSheetGrid(int sheetId, int templateGridId);
    // A new card of the sheet's fields, owned by the caller (Release); null without sheet.
    ISysCard* BuildSheetCard(int sheetId);
    // Release every cached grid (and forget the current one) or card: 1.
    int ClearSheetGrids();
    int ClearSheetCards();
    // Mark the cached grid or card of the sheet to be built again at its next request: 1, or 0
    // when none is cached (no entry is added). Take the cache's lock.
    int MarkSheetGridModified(int sheetId);
    int MarkSheetCardModified(int sheetId);
    // Tells the windows showing the sheet's records that its fields changed (the GUI module's
    // "CallSheetFieldsChanged"), so that an open record page takes the new columns; nothing
    // without the GUI module.
    static void TellSheetFieldsChanged(int sheetId);

    // ---- Record view (SpiderRecordView.cpp).
    // The rows of table whose keyField is the record id as an HTML table (values escaped); empty
    // text when there is none, the read fails or a name is no SQL name (one WARN line).
    CString BuildRelatedTableHtml(int sheetId, int recordId, const wchar_t* table, const wchar_t* keyField);
    // The record's pictures and other attachments as two HTML tables ("pictable", "atttable");
    // empty text when it has neither.
    CString BuildAttachmentTablesHtml(int sheetId, int recordId);

    // ---- Background tasks (ClientTasks.cpp). Each task runs on a thread of its own that the
    // object tracks; none outlives the object.
    // Starts the task on a new thread: 1; 0 when no thread could be had or the tasks are stopped.
    int StartClientTask(int type, const wchar_t* params, const wchar_t* context);
    // The thread's body: runs the task, then deletes it; 0.
    static unsigned ClientTaskThreadProc(CLIENTTASK* task);
    // Runs the task of the type on the calling thread: 1 (an unknown type does nothing).
    int RunClientTask(int type, const wchar_t* params, const wchar_t* context);
    // Waits for the running tasks.
    void WaitForClientTasks();
    // Sets the stop flag (progress loops read it as cancelled, no task starts after it), then
    // waits for the running tasks.
    void StopClientTasks();
    // TRUE once StopClientTasks was called.
    bool ClientTasksStopping() const { return m_stopTasks.load(); }
    // The tasks still running.
    int GetRunningClientTaskCount();

    // ---- The site backup file (SiteBackup.cpp), run on a task's thread. job is the task's
    // parameter bag, params the act context XML.
    // Writes the chosen sites ("PAM_SPIDERSITEIDS", or the one SELECT of "PAM_LOADSITESQL") with
    // their sheets, gathered fields and (with "PAM_NEEDBACKUPITEM") channels to the file of
    // "PAM_BACKUPFILEPATH" (a temporary file renamed onto it, mode 0600), then the follow-up acts
    // with "PAM_BACKUPSITECOUNT": 1; 0 (logged, nothing written) otherwise.
    int BackupSpiderSites(const wchar_t* job, const wchar_t* params);
    // Reads the whole file of "PAM_RESOTREFILEPATH" first (one entry "sites.xml" within the
    // system parameter "SITEBACKUPMAXBYTES"), then makes each item's sheets, fields, channel and
    // new site, then the follow-up acts with "PAM_RESTORESITECOUNT": 1 at the end or on cancel.
    // An item that fails ends the restore with 0; the sheets it made are deleted again, what
    // earlier items made stays.
    int RestoreSpiderSites(const wchar_t* job, const wchar_t* params);
    // The channel's ancestors, root first, as "name,sheet,legend" joined by ";" (names without
    // "," and ";"); empty without parent.
    CString GetItemParentNames(int resId, int position, int itemId);
    // Finds or makes the ancestors of the names; the last one's id, 0 without one or on failure.
    int RestoreItemParentPath(int resId, int position, const wchar_t* names, int oldSheetId, int newSheetId);

    // ---- Gathering chosen links (LinkRecordActions.cpp), task 3: each link's page gathered by the
    // crawler as one record of the channel "PAM_SPIDERITEMID" through a temporary news site that
    // carries the channel row as preset values. 1 when the links were handed to the crawler.
    int GatherLinkRecords(const wchar_t* params, const wchar_t* context);

    // ---- Publishing (RecordPublishing.cpp).
    // Posts the record as a form to "POSTPUBLISHURL" once and marks it ("PUBRECDID" = its id)
    // when the endpoint answered with success and a body: 1. Also 1 (nothing sent) without an
    // address, for a record without "PUBRECDID" and for one already marked; 0 when it failed.
    int PostPublishRecord(int sheetId, int recordId, COXObject* record);

    // ---- The site-list restore (SiteBackupActions.cpp): the sites of the ".dat" file of
    // "PAM_RESOTREFILEPATH", filed under channels by name, then the follow-up acts with the count.
    // 1 when it reached the end (an unreadable file counts 0 sites), 0 when it stopped early.
    int RestoreSitesFromDat(const wchar_t* params, const wchar_t* context);

    // The actions, by index (virtual, so that a test double can stand for one).
    virtual CString CallSpiderBySearchEngine(const wchar_t* paramsXml);        // 0
    virtual CString CallAddNewSpiderSheet(const wchar_t* paramsXml);           // 1
    virtual CString CallDeleteSpiderSheet(const wchar_t* paramsXml);           // 2
    virtual CString CallAddNewSheetField(const wchar_t* paramsXml);            // 3
    virtual CString CallDeleteSheetField(const wchar_t* paramsXml);            // 4
    virtual CString CallCreateSheetReadModel(const wchar_t* paramsXml);        // 5
    virtual CString CallLoadGridFromSpiderSheet(const wchar_t* paramsXml);     // 6
    virtual CString CallClearSpiderSheetDBGrids(const wchar_t* paramsXml);     // 7
    virtual CString CallLoadSpiderSheetReadModel(const wchar_t* paramsXml);    // 8
    virtual CString CallSaveSpiderSheetProps(const wchar_t* paramsXml);        // 9
    virtual CString CallMoveSpiderSheetFieldOrder(const wchar_t* paramsXml);   // 10
    virtual CString CallLoadSpiderSheetEditList(const wchar_t* paramsXml);     // 11
    virtual CString CallBackupSpiderConfigToXML(const wchar_t* paramsXml);     // 12
    virtual CString CallRestoreSpiderConfigFromXML(const wchar_t* paramsXml);  // 13
    virtual CString CallSubscribeNewsSiteWizSheet(const wchar_t* paramsXml);   // 14
    virtual CString CallBatchAddSiteURLs(const wchar_t* paramsXml);            // 15
    virtual CString CallZipNewsRecordToFile(const wchar_t* paramsXml);         // 16
    virtual CString CallAddWebNewsSpiderSite(const wchar_t* paramsXml);        // 17
    virtual CString CallAddSpiderSiteByExcel(const wchar_t* paramsXml);        // 18
    virtual CString CallInstallSpiderURLAPI(const wchar_t* paramsXml);         // 19
    virtual CString CallSpiderURLRecordByAPI(const wchar_t* paramsXml);        // 20
    virtual CString CallLogonSpiderSystem(const wchar_t* paramsXml);           // 21
    virtual CString CallCheckNeedSpiderSites(const wchar_t* paramsXml);        // 22
    virtual CString CallSpiderSelectedSites(const wchar_t* paramsXml);         // 23
    virtual CString CallReadSpiderRecord(const wchar_t* paramsXml);            // 24
    virtual CString CallPostPublishRecord(const wchar_t* paramsXml);           // 25
    virtual CString CallRestoreSpiderConfigFromDat(const wchar_t* paramsXml);  // 26
    virtual CString CallAddSpiderQQBlogSite(const wchar_t* paramsXml);         // 27

protected:
    // The body of an action: reads the context, answers the action's text.
    using ActionBody = ActContextBody;
    // The action frame: empty text when the context cannot be made or read (body not run);
    // otherwise the body's answer, or the error document (code 0) with the text of an exception
    // it raised. The context is released on every path.
    CString RunActionFrame(const wchar_t* paramsXml, const ActionBody& body);
    // A site backup or restore task in the action frame: the body answers how many sites it did,
    // or nothing to stop; the count goes under countKey to the "PAM_AFTERACTINSTIDS" lists, with
    // what the body put into args. 1 when they ran; 0 otherwise (an error answer logged, a raised
    // error logged as failure).
    using SiteTaskBody = std::function<std::optional<int>(ISysActInstContext& context, COXObject& args)>;
    int RunSiteTask(const wchar_t* paramsXml, const wchar_t* countKey, const wchar_t* failure,
                    const SiteTaskBody& body);

private:
    using Handler = CString (CSpiderClientExp::*)(const wchar_t* paramsXml);
    static constexpr int kHandlerSlots = 30;

    // The sheet's script text: from the cache, else read (outside the lock) and cached. 1 with
    // script set (empty: no script); 0 when the sheet was just found to have none (the one log
    // line written); -1 when the table name is empty (nothing cached).
    int LookupSheetScript(int sheetId, const CString& tableName, CString& script);

    struct TaskThread {
        std::thread thread;
        std::atomic<bool> done{false};
    };
    void JoinEndedTasks();

    Handler m_handlers[kHandlerSlots] = {};
    // Action name -> slot index as decimal text.
    COXObject m_names;

    std::atomic<ISpiderClient*> m_spiderClient{nullptr};
    // Whether the due-site check has had the crawler take up the files earlier runs left to fetch.
    std::atomic<bool> m_pendingTakenUp{false};

    // Generated sheet grids by sheet id (owned).
    CMutex m_gridLock;
    std::map<int, ISysDBGrid*> m_grids GUARDED_BY(m_gridLock);
    // The sheet's fields each grid was built from (another client may add one).
    std::map<int, CString> m_gridFields GUARDED_BY(m_gridLock);
    // Generated sheet cards by sheet id (owned).
    CMutex m_cardLock;
    std::map<int, ISysCard*> m_cards GUARDED_BY(m_cardLock);
    std::map<int, CString> m_cardFields GUARDED_BY(m_cardLock);
    // Record-check scripts by sheet resource id.
    CMutex m_scriptLock;
    std::unordered_map<int, CString> m_scripts GUARDED_BY(m_scriptLock);
    // Background tasks.
    std::mutex m_taskLock;
    std::list<std::unique_ptr<TaskThread>> m_tasks;
    std::atomic<bool> m_stopTasks{false};
};

}  // namespace SpiderClient
