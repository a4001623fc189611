// COXListHandler: the handler behind every record list view. It holds the grid metadata, builds
// the load SQL (text plus bound values), reads pages of records (on a worker thread when the grid
// asks for it), owns the row data, translates and decorates cells, and builds tree lists.
//
// Threads: everything runs on the GUI thread except the SQL read of a worker job. The worker only
// reads; its record set reaches the GUI thread through the handler's dispatcher (the hop), where
// rows are created and the view is told. A result whose read was superseded by a newer one is
// dropped (a read counter). Without a dispatcher every read runs on the calling thread. The
// destructor waits for its worker; a result posted after that is dropped by the hop.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/Rect.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"
#include "OvAppGuiMod/lists/BoundSql.h"
#include "OvAppGuiMod/lists/RecordChanges.h"
#include "OvAppGuiMod/pages/OXHandlerBase.h"

class COXRecordSet;
class IDataAccessor;
class IImageSink;
class IResObject;
class ISysActInst;
class ISysDBGrid;
class ISysDBGridField;
class ISysNavTree;
class ISysNavTreeNode;

namespace GridListCtrl {

class COXBaseListCtrl;

// The hop to the GUI thread: Post runs the call there later, in posting order. The call owns its
// payload; a call never run frees it when destroyed.
class IListDispatcher {
public:
    virtual ~IListDispatcher() = default;
    virtual void Post(std::function<void()> call) = 0;
};

class COXListHandler : public COXHandlerBase, public IRecordChangeListener {
public:
    COXListHandler();
    ~COXListHandler() override;

    // Records of its grid's template changed by another window: the rows are read again (the
    // filter, page and chosen rows kept). Tree lists and grids that load no data are left. The
    // sheet's fields changed: a grid made by an act (a sheet's record grid) is made again with its
    // columns, once the user's edits are saved or dropped and a delete is over.
    void OnRecordsChanged(const RecordChange& change) override;

    // ---- set-up and settings
    void SetDispatcher(std::shared_ptr<IListDispatcher> dispatcher) { m_dispatcher = std::move(dispatcher); }
    virtual int CreateListHandler(COXBaseListCtrl* view, const CString& contextXml);
    virtual int InitializeListCtrl(int useWorker, int rebuild);
    ISysDBGrid* GetDBGridFromActInst(int actInsId, COXObject* values);
    // Makes the grid again by the act that made it and shows its columns; 0 when it was not made by
    // an act or the act answered no grid (the grid shown stays).
    int RemakeActGrid();
    COXBaseListCtrl* GetListCtrl() const { return m_view; }
    ISysDBGrid* GetSysDBGrid() const { return m_grid; }
    CArray<COXObject*>& GetGridRowDataColl() { return m_rows; }
    COXObject* GetPresetValues() { return &m_presetValues; }
    static ISysDBGrid* GetSysDBGridList(int gridId);
    // Under the row lock, a view row for the record when the view accepts it; null otherwise.
    virtual COXObject* CreateListItemRecordRow(COXObject& record, int added, int select);
    // Adds row data the view made; owned from then on.
    void AdoptRowData(COXObject* row);
    virtual int RemoveGridListItemData();
    int LoadDBGridUserSettings();
    int SaveDBGridUserSettings();
    int GetDBGridUserSettings(const CString& key, CString& value);
    int SetDBGridUserSettings(const CString& key, const CString& value);
    int SetDBGridUserSettings(const CString& key, int value);
    virtual int SetDBGridListSortField(ISysDBGridField* field, int ascending);
    // A grid of at least this many records sorted by a column of its template's table without an
    // index beginning with the column and the key makes one (MakeSortIndex).
    static constexpr int kSortIndexRecords = 10000;
    // Whether the current user may see the field's column (PowerID below 1 or granted).
    static bool IsFieldPermitted(ISysDBGridField* field);

    // ---- load SQL
    CBoundSql GetDBGridListLoadRecordsSQL();
    int RecalcDBGridFieldsDispName();
    // The condition in force: text with its own bound values.
    const CBoundSql& GetCurrentFilter() const { return m_currentFilter; }
    void SetCurrentFilter(const CBoundSql& filter) { m_currentFilter = filter; }
    const CString& GetOrderByClause() const { return m_orderBy; }
    virtual int LoadGridListRecords(const CBoundSql& filter, int);

    // ---- reading and paging
    void ReadingGridListRecords(int useWorker, int paged, int reuseSql);
    virtual void DoReadingGridListRecordsThread(int paged, int reuseSql);
    // A read the user asked for (a search, a filter): on the worker when the grid reads there,
    // after the read that runs, whose rows it replaces; on the calling thread otherwise.
    void ReadingAskedRecords(int paged, int reuseSql);
    virtual int CreateDBGridListRecordRows(COXRecordSet& rows, int added, int select);
    virtual void UpdateGridListMiniToolContextData();
    void ShowGridListFirstPage();
    void ShowGridListPrevPage();
    void ShowGridListNextPage();
    void ShowGridListLastPage();
    void ShowGridListPageNo(int page);
    int IsPageRead() const { return m_pageRead; }
    int GetPageNo() const { return m_pageNo; }
    int GetPageCount() const { return m_pageCount; }
    int GetRecordCount() const { return m_recordCount; }
    bool IsReading() const { return m_busy.load(); }
    // The error of the last read; empty after a read that worked.
    const CString& GetReadError() const { return m_readError; }
    const CBoundSql& GetLastLoadSQL() const { return m_lastSql; }
    int IsCreatingRows() const { return m_creatingRows; }

    // ---- translation
    CString TranslateGridColumnRowValue(COXObject* row, ISysDBGridField* field, const CString& value, int);
    CString TranslateFieldByStaticRef(ISysDBGridField* field, const CString& value);
    CString TranslateFieldByDynamicRef(ISysDBGridField* field, COXObject* row, const CString& value);

    // ---- colours, bold, images
    COLORREF GetGridRowTextColor(COXObject* row);
    COLORREF GetGridRowBkgndColor(COXObject* row);
    int GetGridRowBold(COXObject* row);
    COLORREF GetGridRowColumnTextColor(ISysDBGridField* field, COXObject* row);
    COLORREF GetGridRowColumnBkgndColor(ISysDBGridField* field, COXObject* row);
    int GetGridRowColumnBold(ISysDBGridField* field, COXObject* row);
    int GetGridRowImage(COXObject* row);
    int GetGridRowColumnImage(ISysDBGridField* field, COXObject* row, int refresh);
    int GetGridColumnImage(ISysDBGridField* field, IImageSink* headerImages);
    int GetLegendByActInst(int actInsId, COXObject& row, IImageSink* images, int refresh);

    // ---- tree lists
    virtual void DoSetupTreeListNodeRecords();
    virtual void SetupTreeListNodeRecords(COXObject* parent, int parentNodeId, int);
    virtual void LoadTreeNodeItem(COXObject* item, ISysNavTreeNode* node);
    virtual void SetupTreeListNodeRecords(COXObject* parent, int parentId, COXRecordSet& rows);
    // Expands the markers of sql; values named by markers become bound values appended to
    // values (the statement keeps "?" in their place). Always 1.
    virtual int BuildNodeSQLParam(COXObject* row, CString& sql, CStringArray& values,
                                  const CString& sqlParam);
    ISysNavTreeNode* GetRowDataTreeNode(COXObject* row);
    COXObject* GetParentItem(COXObject* item) const;

    // ---- events (OXListHandlerEvents.cpp); points are screen positions from the view
    virtual int HandleKeydownActInst(UINT key);
    virtual int HandlerOnItemSelectChange();
    virtual int HandlerOnLButtonDblClk(UINT flags, CPoint point);
    virtual int HandlerOnRButtonDown(UINT flags, CPoint point);
    virtual int HandlerOnMouseWheel(UINT flags, short delta, CPoint point);
    virtual void OnDBGridListBegindrag(CPoint screenPoint, CPoint clientPoint);
    virtual void OnDBGridListMouseMove(UINT flags, CPoint screenPoint, HWND windowUnderCursor);
    virtual void OnDBGridListLButtonUp(UINT flags, CPoint point);
    virtual void OnDBGridListLButtonDown(UINT flags, CPoint point) { (void)flags, (void)point; }
    // The command state of a popup item: FALSE (default routing) for unknown ids and for nodes
    // without an enabling expression.
    BOOL OnCmdMsgEnable(int commandId, BOOL& enabled) override;
    virtual int HandlerSysActContextMsg(UINT message, ACTMSGCONTEXT* record);
    LRESULT HandleActContextMessage(ACTMSGCONTEXT* message, HWND window) override;
    // The key name of a virtual key code ("VK_RETURN" ...); empty for other keys.
    static CString KeyName(UINT key);

    // ---- context, values and lookup
    CString BuildCurrentContext(COXObject* args, ISysActInst* inst) override;
    CString BuildCurrentContext(COXObject* args, ISysActInst* inst, ISysActInstContext* caller);
    int CalculateParamValue(CString& text) override;
    // What a context built here offers act instances with these parameter values (joined), for a
    // window that runs them on behalf of the list (a page's tool bar): the chosen row's keys, the
    // list value bag, and each marker of the text that the list's context rules resolve without
    // arguments. Markers it cannot resolve are left out. Adds to values, replacing same keys.
    void GetOfferedValues(const CString& paramsText, COXObject& values);
    int GetSelectedItemIndex();
    virtual int GetListCtrlValue(COXObject* values, int kind);
    virtual int SetListCtrlValue(COXObject* values);
    int LoadAndLocateResTableRecord(const CUIntArray& recordIds);
    // The registry id of a row bag (registered the first time a context names it); 0 for null.
    int GetRowRegistryId(COXObject* row);
    // Whether the grid is a navigation-node tree list (style 4, auto tree method 1).
    bool IsNavNodeTreeList() const;
    COXObject* GetPopupRow() const { return m_popupRow; }
    int GetDropTargetRow() const { return m_dropTarget; }
    // The drag record of the last drag start (resource and record ids, "RECORD" list).
    const CString& GetDragResIDs() const { return m_dragResIds; }
    const CString& GetDragInstIDs() const { return m_dragInstIds; }
    const CString& GetDragRecords() const { return m_dragRecords; }

    // ---- record actions (OXListHandlerActions.cpp)
    // An unknown name logs a debug line and answers "".
    CString ActInvoke(const wchar_t* name, const wchar_t* paramsXml) override;
    virtual int SetRecordModify(COXObject* row);
    // Called before a row's change: keeps its values as read the first time, and the row's save
    // sends them, so a record another user changed since is refused and nothing is written.
    void KeepRowAsRead(COXObject* row);
    bool IsRecordModified(COXObject* row) const { return m_modifiedRows.count(row) > 0; }
    CString CallAddDBGridListItem(const wchar_t* paramsXml);
    CString CallSaveDBGridListItem(const wchar_t* paramsXml);
    CString CallDeleteGridListItem(const wchar_t* paramsXml);
    CString CallUpdateGridListItem(const wchar_t* paramsXml);
    CString CallRemoveGridListItem(const wchar_t* paramsXml);
    CString CallAddGridListEmptyRecord(const wchar_t* paramsXml);
    CString CallEditGridListRecordField(const wchar_t* paramsXml);
    CString CallClearGridListItem(const wchar_t* paramsXml);
    CString CallMoveUpGridListItem(const wchar_t* paramsXml);
    CString CallMoveDownGridListItem(const wchar_t* paramsXml);
    CString CallMoveTopGridListItem(const wchar_t* paramsXml);
    CString CallMoveBottomGridListItem(const wchar_t* paramsXml);
    CString CallSelectListAllItems(const wchar_t* paramsXml);
    CString CallUnSelectListAllItems(const wchar_t* paramsXml);
    CString CallMoveGridListSelectedItem(const wchar_t* paramsXml);
    CString CallSetDBGridListFieldData(const wchar_t* paramsXml);

    // ---- list actions (OXListHandlerListActions.cpp)
    CString CallReloadDBGridList(const wchar_t* paramsXml);
    CString CallFilterDBGridRecords(const wchar_t* paramsXml);
    // Reads the shown page again, keeping the chosen rows. While a cell is being edited, an
    // edited row is not saved or the delete question is open, the read waits: RunHeldRefresh runs
    // it once that work is done.
    CString CallRefreshDBGridRecords(const wchar_t* paramsXml);
    // The action "CallRefreshDBGridRecords" (records gathered or imported, a card saved, 刷新): the
    // list reads its rows again and the other lists of its sheet are told to read theirs.
    CString CallRefreshDBGridRecordsAsked(const wchar_t* paramsXml);
    // The read again that waited for the user's edits, when there is one and they are done.
    void RunHeldRefresh();
    bool HasHeldRefresh() const { return m_refreshHeld; }
    CString CallLoadAndLocateRecords(const wchar_t* paramsXml);
    CString CallAdvanceSearchRecordDlg(const wchar_t* paramsXml);
    CString CallSetGridListSQLExePos(const wchar_t* paramsXml);
    CString CallSetDBGridListStyle(const wchar_t* paramsXml);
    CString CallSetGridListColumnCheck(const wchar_t* paramsXml);
    CString CallShowGridListCellText(const wchar_t* paramsXml);
    CString CallSetMiniToolCaption(const wchar_t* paramsXml);
    CString CallInvokeMiniToolElementAct(const wchar_t* paramsXml);
    CString CallHandleMultiActInsIDs(const wchar_t* paramsXml);
    CString CallSetContextPresetValue(const wchar_t* paramsXml);
    CString CallSetDBGridListRowsBold(const wchar_t* paramsXml);
    CString CallSetDBGridListRowsColor(const wchar_t* paramsXml);
    CString CallSetDBGridListDBAccessor(const wchar_t* paramsXml);
    CString CallCreateGridFromSQLQuery(const wchar_t* paramsXml);
    // The advanced search dialog as the list shows it: 1 confirmed (filter set), 0 any other end.
    using SearchDialogRunner = std::function<int(const CString& contextXml, CBoundSql& filter)>;
    static void SetSearchDialogRunner(SearchDialogRunner runner);
    // The cell text dialog of "CallShowGridListCellText".
    using CellTextViewer = std::function<void(HWND owner, const CString& text)>;
    static void SetCellTextViewer(CellTextViewer viewer);

    // ---- actions (the page actions)
    CString CallMoveGridListFirstPage(const wchar_t* paramsXml);
    CString CallMoveGridListPrevPage(const wchar_t* paramsXml);
    CString CallMoveGridListNextPage(const wchar_t* paramsXml);
    CString CallMoveGridListLastPage(const wchar_t* paramsXml);
    CString CallGoToGridListPage(const wchar_t* paramsXml);
    CString CallListAllGridRecords(const wchar_t* paramsXml);

    // Runs the act instances of the list with the values; see COXHandlerBase.
    BOOL HandleGridListActInsIDs(const CString& ids, COXObject* values) {
        return HandleActInstIDs(ids, values);
    }
    // The answer of an action that failed: an error document with the text.
    static CString FailureAnswer(const CString& text);
    // A save refused for another user's change since the read: says so and, on yes, reads the
    // list again (the rows' changes dropped); no keeps them marked.
    void OfferReadAgain(const CString& error);
    // Holds the rows for its life (the delete question, a delete, a save): a read again, a worker's
    // rows and a grid made again wait. The outermost hold, released, runs what waited.
    class RowsHold {
    public:
        explicit RowsHold(COXListHandler& handler);
        ~RowsHold();
        RowsHold(const RowsHold&) = delete;
        RowsHold& operator=(const RowsHold&) = delete;
        void Release();

    private:
        COXListHandler* m_handler;
        bool m_outer;  // a hold taken inside another leaves the release to the outer one
    };

    static constexpr int kMaxTreeDepth = 32;

protected:
    CString GetWindowNameFormat() const override { return L"DBGridList-%d"; }
    CString GetContextName() const override;
    void GetStandardValues(COXObject& values) override;
    void RegisterOnContext(ISysActInstContext* context) const;
    COXObject* GetPresetValueBag() override { return &m_presetValues; }

private:
    struct ReadJob;
    struct ReadResult;
    struct QueuedRead {
        int paged;
        int reuseSql;
        bool refresh;
        bool worker = false;
    };

    int OpenPrivateAccessor();
    // Makes the index of the table's column with the key (ISQLClient::CreateFieldIndex) for the sort
    // of a grid of at least kSortIndexRecords records by a column of its template's table that is no
    // long text, once in the process, with the host's progress window saying so.
    void MakeSortIndex(IResObject* res, const CString& name, const CString& key);
    int ExecutePosition() const;
    // The WHERE condition of the template's rows a read takes: the template's filter with the
    // search, or without one the grid's own GridSQLWhere.
    CBoundSql ReadCondition(IResObject* res, const CBoundSql& search) const;
    // The condition on the template's table that finds the rows of the grid's own statement:
    // "<key> IN (SELECT q.<key> FROM (<statement>) q)"; empty when the rows read hold no key
    // column or the key is no plain name.
    CBoundSql StatementCondition(IResObject* res, COXRecordSet& rows) const;
    int EvaluatePageSize();
    // The read itself (any thread): fills result from job.
    static void RunRead(ReadJob& job, ReadResult& result);
    std::unique_ptr<ReadJob> MakeReadJob(int paged, int reuseSql);
    // The search whose rows are shown (read with it), and the form an export takes.
    void KeepShownFilter(const CBoundSql& search, COXRecordSet& rows);
    // The click acts run for the current row, or for no record when none is chosen, unless they
    // last ran for it (the read view beside the list shows the list's current record).
    void FollowCurrentRow();
    void RunClickActsForNoRecord();
    // GUI thread: rows, counters, view, mini tool bar, "ON_LOADRECORDDONE".
    void ApplyReadResult(ReadResult& result);
    void StartWorker(std::unique_ptr<ReadJob> job);
    void OnWorkerResult(ReadResult& result);
    // After a read: the mini tool bar, the busy flag, "ON_LOADRECORDDONE".
    void FinishRead();
    // Sets the page number of a move (0 first, 1 previous, 2 next, 3 last, 4 page); false when the
    // move does nothing.
    bool MovePage(int move, int page);
    void JoinWorker();
    void RunQueuedRead();
    // Applies the worker's result that came while the delete question was open, if any.
    void ReleaseHeldResult();
    // True when reads may run on the worker (LoadInThread, a hop, no navigation tree).
    bool CanReadOnWorker() const;
    // Reads through the private accessor or the SQL client (not remote).
    int ReadFirstRow(const CString& sql, const CStringArray& values, int position, COXObject& out);
    int ReadAllRows(const CString& sql, const CStringArray& values, int position, COXRecordSet& out);
    // Decoration value of one method.
    int DecorationValue(int method, int fixed, const CString& column, int groupId,
                        const CString& statusColumn, const CString& sql, int position,
                        const wchar_t* answerKey, COXObject* row, int defaultValue, bool rowLevel);
    int LegendImage(int legendId, int refresh);
    void SetupTreeByParent(COXObject* parent, int parentId, COXRecordSet& rows, std::set<int>& visited);
    void SetupTreeNodes(COXObject* parent, int parentNodeId, int depth);
    void LoadTreeNodeItemAt(COXObject* item, ISysNavTreeNode* node, int depth);
    void LinkItem(COXObject* item, COXObject* parent, ISysNavTreeNode* node);

    int m_pageRead = 0;
    int m_pageNo = 0;
    int m_pageCount = 0;
    // The page the rows shown were read from; a failed page read goes back to it.
    int m_pageShown = 0;
    int m_recordCount = 0;
    std::atomic<bool> m_busy{false};
    std::unordered_map<int, int> m_headerImageMap;
    std::unordered_map<int, int> m_legendImageMap;
    std::unordered_map<uint64_t, int> m_actInstLegendMap;
    std::recursive_mutex m_rowLock;
    CArray<COXObject*> m_rows;
    int m_creatingRows = 0;
    std::vector<std::pair<int, int>> m_keptChoice;  // (template, record) chosen before a read again
    std::unordered_map<COXObject*, int> m_modifiedRows;
    std::unordered_map<COXObject*, COXObject> m_readRows;  // rows as read before their first change
    std::unordered_map<COXObject*, COXObject*> m_parentItems;
    std::unordered_map<COXObject*, ISysNavTreeNode*> m_nodeItems;
    ISysDBGrid* m_grid = nullptr;
    int m_actInsId = 0;
    ISysActInst* m_actInst = nullptr;
    IDataAccessor* m_accessor = nullptr;
    int m_ownsAccessor = 0;
    COXObject m_presetValues;
    CBoundSql m_currentFilter;
    CString m_initialFilter;
    CString m_orderBy;
    COXBaseListCtrl* m_view = nullptr;
    int m_positionOverrideFlag = 0;
    int m_positionOverride = 1;
    CBoundSql m_lastSql;
    // The search the rows shown were read with, handed by registry id ("PAM_GRIDFILTERID") to an
    // act that takes the grid's records (the export's 全部记录).
    COXObject m_shownFilter;
    int m_shownFilterId = 0;
    CBoundSql m_shownSearch;  // the filter the rows shown were read with
    bool m_searchShown = false;
    // The record the click acts last ran for ((0, 0): none), once they ran.
    std::optional<std::pair<int, int>> m_clickedRecord;
    // The current row is followed after a read: its acts run as no user's choice.
    bool m_followingRead = false;
    bool m_followCurrentRow = false;   // a read's rows are in: the click acts follow, after it
    bool m_moveReadPending = false;    // a move's page read on a worker is under way: its rows do not click
    bool m_choosingAfterRead = false;  // a move reads a page, then chooses its row as a click
    ISysNavTree* m_navTree = nullptr;
    ISysDBGrid* m_dynamicGrid = nullptr;
    COXObject m_userSettings;
    CString m_readError;
    bool m_refreshRead = false;      // the read being started reads the shown rows again
    bool m_readAgainToTell = false;  // rows read again, not yet told to the other windows
    bool m_refreshHeld = false;      // a read again waits for the user's edits
    bool m_rowsHeld = false;         // the delete question is open, or a delete or a save runs, over the rows
    std::shared_ptr<ReadResult> m_heldResult;  // a worker's result that came meanwhile
    // The act that made the grid and its values, to make it again when the sheet's fields change;
    // 0 for a configured grid.
    int m_gridActInsId = 0;
    COXObject m_gridActValues;
    bool m_columnsStale = false;  // the grid is made again at the held read

    // Reading worker state (GUI thread, except the flags and counter).
    std::shared_ptr<IListDispatcher> m_dispatcher;
    std::shared_ptr<COXListHandler*> m_alive;
    std::atomic<int> m_readSerial{0};
    std::thread m_worker;
    std::unique_ptr<QueuedRead> m_queuedRead;
    // One depth warning per tree build.
    int m_treeWarned = 0;

    // Events and actions.
    // The lookup bag of markers: context rules (args and the list value bag) or macro rules.
    void MarkerValues(COXObject* args, COXObject* listValues, bool contextRules, const CString& text,
                      COXObject& out);
    void ForgetRow(COXObject* row);
    void InitActionTable();
    // Resource id, position and execute position of a row; false when the row is skipped.
    bool RowResource(COXObject* row, int& resId, int& resPos, int& exePos, bool overridePos);
    // The row's record id: "PAM_RESINSTID", else the key field's value.
    int RowRecordId(COXObject* row, int resId, int resPos, CString* keyField);
    // Gives a row read by the grid's own statement, which selects no PAM_RESID or PAM_RESINSTID,
    // the grid's template and the record id of its key field, so that a read again finds the row
    // (its choice kept) as it finds the rows of a statement made from the template.
    void AddRowIds(COXObject& row);
    void MoveAndNotify(int moved);
    std::unordered_map<COXObject*, int> m_rowRegistry;
    COXObject* m_popupRow = nullptr;
    int m_dropTarget = -1;
    CString m_dragResIds;
    CString m_dragInstIds;
    CString m_dragRecords;
    std::mutex m_queryLock;
};

}  // namespace GridListCtrl
