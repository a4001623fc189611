// COXListHandler: creation, set-up, the private accessor, the row collection and the user
// settings.
#include "OvAppGuiMod/lists/OXListHandler.h"

#include <mutex>
#include <set>

#include "OrvoAppLib/IGuiHost.h"
#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXObjectRegistry.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OrvoCmnDll/markup/OXXMLReader.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OvAppDBAMod/DBConnInfo.h"
#include "OvAppDBAMod/IDataAccessor.h"
#include "OvAppGuiMod/lists/OXBaseListCtrl.h"
#include "OvAppGuiMod/pages/ImageSink.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysActInst.h"
#include "OvComClient/metadata/ISysDBGrid.h"
#include "OvComClient/metadata/ISysDBGridField.h"
#include "OvComClient/metadata/ISysTableDict.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/metadata/ISysTableFields.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvComClient/services/IPowerClient.h"
#include "OvComClient/services/ISQLClient.h"

namespace GridListCtrl {

// m_alive is a shared cell holding this handler's address. Whoever keeps a copy of the shared
// pointer can outlive the handler and reads null from the cell once the destructor has cleared it.
COXListHandler::COXListHandler() : COXHandlerBase(50), m_alive(std::make_shared<COXListHandler*>(this)) {
    InitActionTable();
    ListenRecordChanges(this);
}

COXListHandler::~COXListHandler() {
    StopListeningRecordChanges(this);
    // A result posted by the worker finds no handler after this.
    *m_alive = nullptr;
    // Joined before the accessor, the grid and the rows go, so that no read is still running when
    // they are freed.
    JoinWorker();
    COXObjectRegistry::Unregister(m_shownFilterId);
    if (m_accessor)
        m_accessor->Release();
    if (m_dynamicGrid)
        m_dynamicGrid->Release();
    RemoveGridListItemData();
}

CString COXListHandler::GetContextName() const {
    CString instName = m_actInst ? m_actInst->GetInstname() : CString();
    return instName.IsEmpty() ? CString(L"CTX_ListCtrl") : CString(FormatText(L"CTX_ListCtrl_%s", instName));
}

// Without a selected row the three values are set to empty text rather than left out, so older
// values in the bag do not survive.
void COXListHandler::GetStandardValues(COXObject& values) {
    COXObject* row = nullptr;
    if (m_view)
        row = m_view->GetSelectedRowData();
    values.SetAt(L"PAM_RESID", row ? row->GetValue(L"PAM_RESID") : CString());
    values.SetAt(L"PAM_RESINSTID", row ? row->GetValue(L"PAM_RESINSTID") : CString());
    values.SetAt(L"PAM_RESINSTPROPS", row ? row->ToXML() : CString());
}

ISysDBGrid* COXListHandler::GetSysDBGridList(int gridId) {
    IComClientObject* metadata = GetClientObject();
    return gridId >= 1 && metadata ? metadata->GetSysDBGrid(gridId) : nullptr;
}

void COXListHandler::OnRecordsChanged(const RecordChange& change) {
    if (!m_grid || !m_view || IsNavNodeTreeList() || !m_grid->GetLoadData() ||
        change.kind == RecordChange::Kind::ReadAgain || change.kind == RecordChange::Kind::Unread)
        return;
    // A change of the whole database concerns the grid whatever its template, so no resource is
    // compared here.
    if (change.kind == RecordChange::Kind::Database) {
        CallRefreshDBGridRecords(L"");
        return;
    }
    if (change.kind == RecordChange::Kind::Fields) {
        if (m_gridActInsId <= 0 || m_grid->GetSysResID() != change.resId)
            return;
        IRecordListSink* sink = m_view->GetRecordListSink();
        // Made again once the edits are saved or the delete is over, as a read again waits.
        if (m_rowsHeld || !m_modifiedRows.empty() || (sink && sink->IsEditingCell())) {
            // Two marks: the read again is owed, and before it the grid itself must be made again
            // because its columns are out of date.
            m_columnsStale = true;
            m_refreshHeld = true;
            return;
        }
        RemakeActGrid();
        return;
    }
    // The same template id at another database position holds other records, so both must match.
    if (m_grid->GetSysResID() != change.resId || m_grid->GetResAtPos() != change.resPosition)
        return;
    CallRefreshDBGridRecords(L"");
}

// Finds the grid in one of two ways: a nonzero PAM_LOADGRIDMTHD runs an act instance that answers
// the grid's definition, zero takes the configured grid DBGRIDID. Answers 0 when the context, the
// act instance or the grid is missing; view and window are already set by then.
int COXListHandler::CreateListHandler(COXBaseListCtrl* view, const CString& contextXml) {
    m_view = view;
    SetHandlerWnd(view ? view->GetAttachListCtrlWnd() : nullptr);
    if (!SetContextText(contextXml))
        return 0;
    m_actInst = m_context->GetActInst();
    IComClientObject* metadata = GetClientObject();
    // The context's instance serves for its id; the one kept is the metadata's, and an id the
    // metadata does not know ends the creation below.
    if (m_actInst && metadata)
        m_actInst = metadata->GetSysActInst(m_actInst->GetActInsID());
    if (!m_actInst)
        return 0;
    m_actInsId = m_actInst->GetActInsID();
    if (m_context->GetIntParam(L"PAM_LOADGRIDMTHD", 1)) {
        int actInsId = m_context->GetIntParam(L"PAM_LOADGRIDACTINSID", 1);
        COXObject values;
        CString refGrid;
        refGrid.Format(L"%d", m_context->GetIntParam(L"PAM_REFDBGIRDID", 1));
        values.SetAt(L"PAM_REFDBGIRDID", refGrid);
        // The values may name the page's values (@SHEETID@): they are given, not the names.
        CString params = m_context->GetParam(L"PAM_LOADGRIDACTPARAM", 1);
        m_context->ExpandMacros(L"PAM_LOADGRIDACTPARAM", params);
        // The parameters are a fragment that may hold several elements side by side; the added
        // root makes them one document.
        if (!params.IsEmpty())
            COXStringHelper::ParseProperty(L"<ROOT>" + params + L"</ROOT>", &values, 1);
        m_gridActInsId = actInsId;
        m_gridActValues.ClearAll();
        // Kept before the act runs, because the act's context is built from a changeable pointer
        // to the values. RemakeActGrid starts from this copy.
        m_gridActValues.Append(values);
        m_grid = GetDBGridFromActInst(actInsId, &values);
    } else {
        int gridId = m_context->GetIntParam(L"DBGRIDID", 1);
        // InitializeListCtrl puts this filter in force at each start of the list.
        m_initialFilter = m_context->GetParam(L"PAM_INITFILTERSQL", 1);
        m_presetValues.ClearAll();
        CString presets = m_context->GetParam(L"PAM_PRESETVALUE", 1);
        if (!presets.IsEmpty())
            COXStringHelper::ParseProperty(L"<ROOT>" + presets + L"</ROOT>", &m_presetValues, 1);
        m_grid = GetSysDBGridList(gridId);
    }
    if (!m_grid)
        return 0;
    InitializeListCtrl(1, 1);
    return 1;
}

// Runs the act and builds a grid object from its answer. The handler owns the result through
// m_dynamicGrid, and the next successful call releases it, so m_grid must be moved to the new grid
// right after the call, as both callers here do.
ISysDBGrid* COXListHandler::GetDBGridFromActInst(int actInsId, COXObject* values) {
    IComClientObject* metadata = GetClientObject();
    IOXWinApp* app = GetAppInterface();
    ISysActInst* actInst = actInsId > 0 && metadata ? metadata->GetSysActInst(actInsId) : nullptr;
    if (!actInst || !app)
        return nullptr;
    CString answer = app->ActInvoke(actInsId, BuildCurrentContext(values, actInst));
    if (answer.IsEmpty() || !COXXMLReturnError(answer).IsSuccessed())
        return nullptr;
    COXObject props;
    COXRecordSet fields;
    COXMarkup xml(answer);
    if (!xml.FindElem())
        return nullptr;
    xml.IntoElem();
    while (xml.FindElem()) {
        if (xml.GetTagName().CompareNoCase(L"DBGRIDPROP") == 0) {
            // The properties may come as the element's text or as child elements; the text is
            // taken when there is some.
            CString text = xml.GetData();
            COXStringHelper::ParseProperty(text.IsEmpty() ? xml.GetSubDoc() : text, &props, 1);
        }
    }
    xml.OutOfElem();
    // The walk above ended behind the last child; the reader has to search for the field list from
    // the first one.
    xml.ResetChildPos();
    // The list "DBGRIDFIELDCOL" holds one item per grid field.
    for (COXXMLReader reader(&xml, L"DBGRIDFIELDCOL", 1); !reader.End(); reader.MoveNext()) {
        auto* row = new COXObject;
        fields.Add(row);
        reader.FillToPropertys(row);
    }
    auto* grid = dynamic_cast<ISysDBGrid*>(app->CreateRuntimeObj(1013));
    if (!grid)
        return nullptr;
    // Released this late on purpose of order: each failure above returns with the earlier grid
    // intact, which m_grid may still point to.
    if (m_dynamicGrid)
        m_dynamicGrid->Release();
    m_dynamicGrid = grid;
    grid->InitProps(&props);
    grid->LoadFields(&fields);
    return grid;
}

int COXListHandler::RemakeActGrid() {
    if (m_gridActInsId <= 0)
        return 0;
    // Saved while m_grid is still the old grid, which the act call below may release. The rebuild
    // then loads the settings again, so the user's layout is not lost with the old columns.
    SaveDBGridUserSettings();
    COXObject values;
    values.Append(m_gridActValues);
    ISysDBGrid* grid = GetDBGridFromActInst(m_gridActInsId, &values);
    if (!grid)
        return 0;
    // Cleared once a new grid is there; after a failed act the mark stays.
    m_columnsStale = false;
    m_grid = grid;
    InitializeListCtrl(0, 1);
    return 1;
}

// Starts the list over. With rebuild 0 it resets the counters, puts the initial filter back and
// reads; with rebuild 1 it first loads the user settings and sets up images, columns, sort order
// and private database. The settings come first because the saved sort is looked up in them.
int COXListHandler::InitializeListCtrl(int useWorker, int rebuild) {
    if (!m_grid)
        return 0;
    if (rebuild)
        LoadDBGridUserSettings();
    m_pageNo = m_pageCount = m_recordCount = m_pageShown = 0;
    if (rebuild) {
        m_orderBy.Empty();
        m_currentFilter = CBoundSql();
        m_pageRead = 0;
        m_navTree = nullptr;
        // The image maps and the view's image lists are emptied together, so no remembered image
        // outlives the list it was put in.
        m_legendImageMap.clear();
        m_actInstLegendMap.clear();
        m_headerImageMap.clear();
        if (m_view) {
            if (IImageSink* items = m_view->GetListItemImageList()) {
                items->RemoveAll();
                // Added right after the clearing, so these two icons hold the first two places
                // before a row's images join them.
                items->AddResourceIcon(8000);
                items->AddResourceIcon(8001);
            }
            if (IImageSink* headers = m_view->GetListHeaderImages())
                headers->RemoveAll();
        }
        // Style 4 with auto tree method 1 takes its rows from a navigation tree, so the display
        // names of grid fields are not worked out for it.
        if (m_grid->GetGridStyle() == 4 && m_grid->GetAutoTreeMethod() == 1) {
            IComClientObject* metadata = GetClientObject();
            m_navTree = metadata ? metadata->GetSysNavTree(m_grid->GetNaveTreeID()) : nullptr;
        } else {
            RecalcDBGridFieldsDispName();
        }
        if (m_view) {
            m_view->ShowDBGridMiniToolBar(m_grid->GetShowMiniToolBar(), m_grid->GetMiniToolBarID());
            m_view->InitializeListCtrl(m_grid);
        }
        CString orderBy;
        // A sort the user saved goes before the configured one; an empty saved value counts as
        // none.
        if (GetDBGridUserSettings(L"ORDERBYFIELDS", orderBy) && !orderBy.IsEmpty())
            m_orderBy = orderBy;
        else
            m_orderBy = m_grid->GetOrderByFields();
        // The accessor must be there before the first read below. When it cannot be made, the
        // method ends without reading.
        if (COXStringHelper::ParseBOOL(m_grid->GetProp(L"UseOwnerDBAccessor")) && !OpenPrivateAccessor())
            return 0;
    }
    // This also drops a search in force, even when nothing else is rebuilt.
    m_currentFilter = CBoundSql(m_initialFilter);
    if (m_grid->GetLoadData())
        ReadingGridListRecords(useWorker, 1, 0);
    return 1;
}

// Answers 0 when no accessor object can be made. A connection that fails is logged and still
// answers 1, so the caller goes on to its read.
int COXListHandler::OpenPrivateAccessor() {
    DBCONNINFO info;
    info.DatabaseType = COXStringHelper::ParseINT(m_grid->GetProp(L"DatabaseType"));
    info.DBFilePath = m_grid->GetProp(L"DBFilePath");
    info.DBConnectURL = m_grid->GetProp(L"DBConnectURL");
    // An accessor made earlier is kept and given the new connection data.
    if (!m_accessor) {
        IOXWinApp* app = GetAppInterface();
        CObject* object = app ? app->CreateRuntimeObj(1038) : nullptr;
        m_accessor = dynamic_cast<IDataAccessor*>(object);
        if (!m_accessor) {
            // An object of another type is no accessor and is freed here; deleting null does
            // nothing.
            delete object;
            g_AppLogger.LogError(L"Create publish database accessor failed,not IDataAccessor");
            return 0;
        }
        m_ownsAccessor = 1;
    }
    m_accessor->SetConnInfo(info);
    CString error;
    if (!m_accessor->Connect(&error))
        g_AppLogger.LogError(L"Connect database %s failed:%s",
                             COXStringHelper::DBConnToString(info).GetString(), error.GetString());
    return 1;
}

COXObject* COXListHandler::CreateListItemRecordRow(COXObject& record, int added, int select) {
    // The lock is recursive because the view may hand its new row to AdoptRowData, which takes the
    // same lock on the same thread.
    std::lock_guard<std::recursive_mutex> guard(m_rowLock);
    if (!m_view || !m_view->IsRecordEnableCreateRow(record))
        return nullptr;
    return m_view->CreateListItemRecordRow(record, added, select);
}

void COXListHandler::AdoptRowData(COXObject* row) {
    std::lock_guard<std::recursive_mutex> guard(m_rowLock);
    if (row)
        m_rows.Add(row);
}

// Frees the rows and empties the maps keyed by their addresses. The maps must go with the rows: a
// later row can be allocated at the same address and would be taken for modified or already
// registered.
int COXListHandler::RemoveGridListItemData() {
    std::lock_guard<std::recursive_mutex> guard(m_rowLock);
    for (INT_PTR i = m_rows.GetSize() - 1; i >= 0; --i) {
        try {
            delete m_rows[i];
        } catch (...) {
        }
    }
    m_rows.RemoveAll();
    // Contexts name rows by registry id; after this the ids of the freed rows lead nowhere.
    for (auto& [row, id] : m_rowRegistry)
        COXObjectRegistry::Unregister(id);
    m_rowRegistry.clear();
    m_modifiedRows.clear();
    m_readRows.clear();
    m_parentItems.clear();
    m_nodeItems.clear();
    return 1;
}

bool COXListHandler::IsFieldPermitted(ISysDBGridField* field) {
    if (!field)
        return false;
    int power = field->GetPowerID();
    if (power < 1)
        return true;
    IPowerClient* powers = GetPowerClient();
    IOXWinApp* app = GetAppInterface();
    // Without a power client a field that asks for a power is refused.
    return powers && powers->CheckPower(power, app ? app->GetAppRunTimeParams() : nullptr);
}

namespace {

int UserConfigType() {
    IComClientObject* metadata = GetClientObject();
    return metadata ? metadata->GetResObjectID(L"RES_SYSDBGRID", 0) : 0;
}

}  // namespace

int COXListHandler::LoadDBGridUserSettings() {
    if (!m_grid || !m_grid->GetEnableSaveRestore())
        return 0;
    // Emptied first, so settings of the grid shown before do not mix with this one's. Where saving
    // is off the bag is left alone, and the getter and setters answer 0 by the same test.
    m_userSettings.ClearAll();
    IComClientObject* metadata = GetClientObject();
    return metadata ? metadata->GetUserGUIConfig(UserConfigType(), m_grid->GetDBGridID(), &m_userSettings)
                    : 0;
}

int COXListHandler::SaveDBGridUserSettings() {
    if (!m_grid || !m_grid->GetEnableSaveRestore())
        return 0;
    // The view is asked first, so that the state it sets in m_userSettings goes into this save.
    if (m_view)
        m_view->SaveDBGridListState();
    IComClientObject* metadata = GetClientObject();
    return metadata ? metadata->SaveUserGUIConfig(UserConfigType(), m_grid->GetDBGridID(), &m_userSettings)
                    : 0;
}

int COXListHandler::GetDBGridUserSettings(const CString& key, CString& value) {
    if (!m_grid || !m_grid->GetEnableSaveRestore())
        return 0;
    return m_userSettings.Lookup(key, value) ? 1 : 0;
}

int COXListHandler::SetDBGridUserSettings(const CString& key, const CString& value) {
    if (!m_grid || !m_grid->GetEnableSaveRestore())
        return 0;
    // Changes the bag in memory; SaveDBGridUserSettings is what hands it to the metadata.
    m_userSettings.SetAt(key, value);
    return 1;
}

int COXListHandler::SetDBGridUserSettings(const CString& key, int value) {
    CString text;
    text.Format(L"%d", value);
    return SetDBGridUserSettings(key, text);
}

int COXListHandler::SetDBGridListSortField(ISysDBGridField* field, int ascending) {
    if (!field || field->GetFieldName().IsEmpty())
        return 0;
    // Sorting ascending by NAME with the key ID gives " NAME ASC, ID ASC" in the end; when NAME is
    // itself the key, or the grid groups its rows, the first part stands alone.
    m_orderBy.Format(ascending ? L" %s ASC" : L" %s DESC", field->GetFieldName().GetString());
    // Equal values follow the record id in the same direction, so that every page of the sort agrees
    // whichever way the engine reads it, and an index of the column with the id serves the page. A
    // grouped read has no record id to follow.
    IComClientObject* metadata = GetClientObject();
    IResObject* res =
        metadata ? metadata->GetResObject(m_grid->GetSysResID(), m_grid->GetResAtPos(), nullptr) : nullptr;
    ISysTableDict* dict = res ? res->GetTableDict() : nullptr;
    const CString key = dict ? dict->GetKeyFieldName() : CString();
    if (!key.IsEmpty() && key.CompareNoCase(field->GetFieldName()) != 0 &&
        m_grid->GetGroupByFields().IsEmpty()) {
        m_orderBy += FormatText(ascending ? L", %s ASC" : L", %s DESC", key);
        MakeSortIndex(res, field->GetFieldName(), key);
    }
    // InitializeListCtrl takes the whole clause back from ORDERBYFIELDS. Where saving is off these
    // calls do nothing, and the sort still holds through m_orderBy.
    SetDBGridUserSettings(L"ORDERBYFIELDS", m_orderBy);
    SetDBGridUserSettings(L"ORDERBYFIELD", field->GetFieldName());
    SetDBGridUserSettings(L"ORDERBYMETHOD", ascending ? 1 : 0);
    // The statement is built anew, not reused, because the kept one carries the old order.
    DoReadingGridListRecordsThread(1, 0);
    return 1;
}

// Leaves early for each case where an index is not wanted, then runs the work through the host's
// progress window. It is called before the sorted read, and m_recordCount is still the count of
// the read before.
void COXListHandler::MakeSortIndex(IResObject* res, const CString& name, const CString& key) {
    // The grid's own statement is not sorted; a private database is the grid's own business.
    if (!res || m_accessor || !m_grid->GetGridSQL().IsEmpty() || m_recordCount < kSortIndexRecords)
        return;
    ISysTableFields* fields = res->GetTableFields();
    ISysTableField* column = fields ? fields->GetFieldByName(name) : nullptr;
    const CString table = res->GetTableName();
    if (!column || column->GetLogicFlag() || table.IsEmpty())
        return;
    // Texts of a short column, dates and numbers; a long text or bytes would be copied whole.
    const int type = column->GetFieldType();
    // The length counts for type 0 alone: 255 passes, 256 does not.
    if (type < 0 || type > 3 || (type == 0 && column->GetFieldLen() > 255))
        return;
    const int position = ExecutePosition();
    ISQLClient* sql = GetSQLClient();
    if (!sql)
        return;
    COXRecordSet indexes;
    if (sql->GetTableIndexes(table, &indexes, position, nullptr)) {
        // Read here: nothing to do when an index begins with the column and the key.
        CString first;
        // Relies on the rows of one index coming in SEQNO order, since the column at place 1 is
        // remembered for the row at place 2. An index (NAME, ID) ends the method when sorting NAME
        // with key ID; an index on NAME alone does not.
        for (int i = 0; i < indexes.GetCount(); ++i) {
            COXObject* row = indexes.GetAt(i);
            if (row->GetValue(L"SEQNO") == L"1")
                first = row->GetValue(L"COLUMNNAME");
            else if (row->GetValue(L"SEQNO") == L"2" && first.CompareNoCase(name) == 0 &&
                     row->GetValue(L"COLUMNNAME").CompareNoCase(key) == 0)
                return;
        }
    } else {
        // Through the communication server, whose indexes are not listed here: asked for once in
        // the process, made or not, so a refusal (a user who may not change the database) is not
        // asked again at every click.
        static std::mutex lock;
        // Static, so all handlers of the process share it, which is why it has its own lock.
        static std::set<CString> asked;
        std::lock_guard<std::mutex> hold(lock);
        CString mark;
        mark.Format(L"%d:%s.%s", position, table.GetString(), name.GetString());
        // The mark joins position, table and column in upper case, such as "1:ORDERS.NAME", so
        // spelling in another case does not ask twice. insert reports false for a mark already
        // there.
        if (!asked.insert(mark.MakeUpper()).second)
            return;
    }
    // The call holds this method's locals by reference, so it must be over when RunWithProgress
    // returns; it cannot be kept for later.
    auto work = [&](const IGuiHost::ProgressSay& say) {
        say(FormatText(
                GetLanguageText(L"ID_DBGRIDLIST_SORTINDEX",
                                L"第一次按“%s”排序 %d 条记录，正在建立它的索引，以后的排序和翻页不再等待",
                                L"APPGUIDBLIST")
                    .GetString(),
                column->GetFieldChnName().IsEmpty() ? name.GetString()
                                                    : column->GetFieldChnName().GetString(),
                m_recordCount)
                .c_str());
        CString error;
        // A failure is logged and nothing more: the sort is then read without the index.
        if (!sql->CreateFieldIndex(table, name, key, position, &error))
            g_AppLogger.LogWarn(L"The sort of %s by %s has no index: %s", table, name, error);
    };
    IOXWinApp* app = GetAppInterface();
    // Without a host window the same work runs directly, with a progress text nobody shows.
    if (IGuiHost* host = app ? app->GetGuiHost() : nullptr)
        host->RunWithProgress(GetLanguageText(L"ID_DBGRIDLIST_SORTINDEXTITLE", L"排序", L"APPGUIDBLIST"),
                              work);
    else
        work([](const CString&) {});
}

// The filter stays in force for later page moves and sorts. Answers 1 at once, which says nothing
// of the read's outcome: it may still be running on the worker.
int COXListHandler::LoadGridListRecords(const CBoundSql& filter, int) {
    m_currentFilter = filter;
    ReadingAskedRecords(1, 0);
    return 1;
}

}  // namespace GridListCtrl
