// COXListHandler: the list-wide actions (reload, filters, presets, act lists, bold and colour
// rows, a private connection, a grid built from a query, the search dialog).
#include <mutex>

#include "OrvoAppLib/IGuiHost.h"
#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OrvoCmnDll/markup/OXXMLResult.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OvAppDBAMod/DBConnInfo.h"
#include "OvAppDBAMod/IDataAccessor.h"
#include "OvAppGuiMod/lists/OXBaseListCtrl.h"
#include "OvAppGuiMod/lists/OXListHandler.h"
#include "OvAppGuiMod/lists/SearchConditionModel.h"
#include "OvAppGuiMod/lists/SqlStatements.h"
#include "OvComClient/metadata/ActContextFrame.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/ISysActInst.h"
#include "OvComClient/metadata/ISysDBGrid.h"
#include "OvComClient/metadata/ISysDBGridField.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvComClient/services/ISQLClient.h"

namespace GridListCtrl {

namespace {

// One lock for both hooks, which are shared by all handlers of the process. The users copy a hook
// under the lock and call the copy after letting go of it.
std::mutex g_hooksLock;
COXListHandler::SearchDialogRunner g_searchRunner;
COXListHandler::CellTextViewer g_cellTextViewer;

}  // namespace

// Replaces the runner for all lists. With an empty runner CallAdvanceSearchRecordDlg answers as if
// the search had not been confirmed.
void COXListHandler::SetSearchDialogRunner(SearchDialogRunner runner) {
    std::lock_guard<std::mutex> guard(g_hooksLock);
    g_searchRunner = std::move(runner);
}

void COXListHandler::SetCellTextViewer(CellTextViewer viewer) {
    std::lock_guard<std::mutex> guard(g_hooksLock);
    g_cellTextViewer = std::move(viewer);
}

// Shows another grid, which is either made by an act instance (PAM_LOADGRIDMTHD not 0) or fetched
// by DBGRIDID. The initial filter and the presets are replaced in both cases, so presets of the
// grid before do not carry over. If no grid is found, m_grid stays as it was.
CString COXListHandler::CallReloadDBGridList(const wchar_t* xml) {
    ActionParams p(xml);
    if (!p.ok)
        return CString();
    m_initialFilter = p.Text(L"PAM_INITFILTERSQL");
    m_presetValues.ClearAll();
    CString presets = p.Text(L"PAM_PRESETVALUE");
    if (!presets.IsEmpty()) {
        ParseElements(presets, m_presetValues);
        g_AppLogger.LogInfo(L"Set dbgridlist context preset values to: %s",
                            COXStringHelper::toLogString(&m_presetValues).GetString());
    }
    // Has to come before m_grid is changed, since the settings to save are those of the grid still
    // shown.
    SaveDBGridUserSettings();
    ISysDBGrid* grid = nullptr;
    if (p.Int(L"PAM_LOADGRIDMTHD")) {
        COXObject values;
        values.SetAt(L"PAM_REFDBGIRDID", COXStringHelper::toString(p.Int(L"PAM_REFDBGIRDID")));
        CString params = p.Text(L"PAM_LOADGRIDACTPARAM");
        p.context->ExpandMacros(L"PAM_LOADGRIDACTPARAM", params);
        ParseElements(params, values);
        // The act and its values are kept with the list, not just used once. An id above 0 also
        // marks the grid as made by an act, which CallRefreshDBGridRecordsAsked checks; the other
        // branch sets it to 0 for that reason.
        m_gridActInsId = p.Int(L"PAM_LOADGRIDACTINSID");
        m_gridActValues.ClearAll();
        m_gridActValues.Append(values);
        grid = GetDBGridFromActInst(m_gridActInsId, &values);
    } else {
        int gridId = p.Int(L"DBGRIDID");
        if (gridId < 1)
            return CString();
        m_gridActInsId = 0;
        grid = GetSysDBGridList(gridId);
    }
    if (!grid)
        return CString();
    // Compared before the assignment, because afterwards the old grid is no longer known.
    // InitializeListCtrl is told whether a different grid object was taken.
    bool changed = grid != m_grid;
    m_grid = grid;
    InitializeListCtrl(0, changed ? 1 : 0);
    return CString();
}

// Takes the filter as text, as a bound form with its values, or as a mix of them, and leaves it to
// the search condition model to read it.
CString COXListHandler::CallFilterDBGridRecords(const wchar_t* xml) {
    ActionParams p(xml);
    if (!p.ok)
        return CString();
    COXObject values;
    for (const wchar_t* key : {L"PAM_SQLFILTER", L"PAM_SQLFILTERBOUND", L"PAM_SQLFILTERVALUES"}) {
        CString value = p.Text(key, 0);
        CString found;
        // An empty value is ambiguous, so the arguments are searched for the name itself: a filter
        // given as empty text goes into the bag, while one that was not given stays out.
        if (!value.IsEmpty() || (p.context->GetArgs() && p.context->GetArgs()->Lookup(key, found)))
            values.SetAt(key, value);
    }
    LoadGridListRecords(SearchRecord::CSearchConditionModel::ReadFilter(values), 0);
    return CString();
}

// Reads the list again, or notes the wish in m_refreshHeld while rows are held, changed rows are
// unsaved or a cell is being edited. RunHeldRefresh makes up for it later.
CString COXListHandler::CallRefreshDBGridRecords(const wchar_t*) {
    // Reading again drops the rows shown: what the user is typing or has not saved would go.
    IRecordListSink* sink = m_view ? m_view->GetRecordListSink() : nullptr;
    if (m_rowsHeld || !m_modifiedRows.empty() || (sink && sink->IsEditingCell())) {
        m_refreshHeld = true;
        return CString();
    }
    m_refreshHeld = false;
    // If the columns are out of date the grid is made anew; when that succeeds, no separate read
    // follows.
    if (m_columnsStale && RemakeActGrid())
        return CString();
    // Marks the read started here as a refresh. It is cleared right after the call so that reads
    // started for other reasons do not carry the mark.
    m_refreshRead = true;
    // A big sheet read again after each site of a run must not stop the window.
    ReadingAskedRecords(1, 0);
    m_refreshRead = false;
    return CString();
}

// The message to the other lists goes out even if this list held its own reading back, since what
// the user is typing here does not concern them. Its list of record ids is empty, so it names the
// resource and position and no single record.
CString COXListHandler::CallRefreshDBGridRecordsAsked(const wchar_t* xml) {
    const CString answer = CallRefreshDBGridRecords(xml);
    // The act reached this list alone (the page it was sent from): the other lists of the sheet
    // read their rows again too, as after a change told by id. A sheet's record list only (its
    // grid made by an act): attachment and site lists, asked on a timer, tell no one.
    if (m_grid && m_gridActInsId > 0 && m_grid->GetLoadData() && !IsNavNodeTreeList())
        PublishRecordChange({RecordChange::Kind::Changed, m_grid->GetSysResID(), m_grid->GetResAtPos(), {}},
                            this);
    return answer;
}

// Several refreshes asked for in the meantime end in one read. If the reason for holding still
// exists, CallRefreshDBGridRecords sets m_refreshHeld again, so the request is not lost by calling
// this too early.
void COXListHandler::RunHeldRefresh() {
    if (m_refreshHeld)
        CallRefreshDBGridRecords(L"");
}

// Hands the four names SetListCtrlValue knows over to it. The single id and the two lists may be
// given together; duplicates are dropped there.
CString COXListHandler::CallLoadAndLocateRecords(const wchar_t* xml) {
    ActionParams p(xml);
    if (!p.ok)
        return CString();
    COXObject values;
    for (const wchar_t* key : {L"PAM_RESID", L"PAM_RESINSTID", L"SELECTEDRESIDS", L"SELECTEDINSTIDS"})
        values.SetAt(key, p.Text(key));
    SetListCtrlValue(&values);
    return CString();
}

// The runner is copied under the lock and called without it: a dialog can stay open for long, and
// holding the lock would block whoever sets a hook meanwhile. Confirming with an empty filter
// leaves the list as it is; anything but an answer of 1 returns PAM_RESULT 0.
CString COXListHandler::CallAdvanceSearchRecordDlg(const wchar_t* xml) {
    SearchDialogRunner runner;
    {
        std::lock_guard<std::mutex> guard(g_hooksLock);
        runner = g_searchRunner;
    }
    CBoundSql filter;
    if (runner && runner(CString(xml ? xml : L""), filter) == 1) {
        if (!filter.IsEmpty()) {
            m_currentFilter = filter;
            // The page numbers and counts belong to the result of the old filter, so they are
            // reset before the read with the new one.
            m_pageNo = m_pageCount = m_recordCount = m_pageShown = 0;
            ReadingAskedRecords(1, 0);
        }
        return CString();
    }
    COXXMLResult result;
    result.AddRootParam(L"PAM_RESULT", L"0");
    return result.GetDoc();
}

// Stores the SQL position that replaces the grid's own, and reads again so that the rows come from
// there. A flag of 0 turns the override off, whatever the position says; RowResource checks the
// flag before it uses the position.
CString COXListHandler::CallSetGridListSQLExePos(const wchar_t* xml) {
    ActionParams p(xml);
    if (!p.ok)
        return CString();
    m_positionOverrideFlag = p.Int(L"PAM_USESQLEXEPOS");
    m_positionOverride = p.Int(L"PAM_NOWSQLEXEPOS");
    DoReadingGridListRecordsThread(1, 0);
    return CString();
}

CString COXListHandler::CallSetDBGridListStyle(const wchar_t* xml) {
    ActionParams p(xml);
    if (!p.ok || !m_view)
        return CString();
    COXObject styles;
    ParseElements(p.Text(L"PAM_GRIDLISTSTYLE"), styles);
    if (styles.GetCount() > 0)
        m_view->SetDBGridListStyle(styles);
    return CString();
}

CString COXListHandler::CallSetGridListColumnCheck(const wchar_t* xml) {
    ActionParams p(xml);
    if (!p.ok || !m_view)
        return CString();
    CString field = p.Text(L"PAM_COLUMNFIELDNAME");
    if (!field.IsEmpty())
        m_view->SetGridListColumnCheck(field, p.Int(L"PAM_COLUMNCHECKEDMARK"),
                                       p.Text(L"PAM_MATCHCHECKSEXPR"));
    return CString();
}

CString COXListHandler::CallShowGridListCellText(const wchar_t*) {
    if (!m_view)
        return CString();
    CellTextViewer viewer;
    {
        std::lock_guard<std::mutex> guard(g_hooksLock);
        viewer = g_cellTextViewer;
    }
    // Called after the lock is released, for the same reason as the search dialog.
    if (viewer)
        viewer(GetHandlerWnd(), m_view->GetGridListFocusCellText());
    return CString();
}

CString COXListHandler::CallSetMiniToolCaption(const wchar_t* xml) {
    ActionParams p(xml);
    if (p.ok && m_view)
        m_view->SetDBGridListMiniToolCaption(p.Text(L"PAM_CAPTION"));
    return CString();
}

// Runs an act for an element of the strip. The act instance must be known to the metadata; with an
// unknown id nothing is started.
CString COXListHandler::CallInvokeMiniToolElementAct(const wchar_t* xml) {
    ActionParams p(xml);
    if (!p.ok || !m_view || !m_view->GetGridListContainer())
        return CString();
    CString field = p.Text(L"PAM_CARDFIELDNAME");
    int id = p.Int(L"PAM_ACTINSTID");
    IComClientObject* metadata = GetClientObject();
    ISysActInst* inst = id >= 1 && metadata ? metadata->GetSysActInst(id) : nullptr;
    if (field.IsEmpty() || !inst)
        return CString();
    // The strip runs the element's act with this list's context.
    COXObject presets(m_presetValues);
    // The presets go in as args, so they are set after the row's and the list's values. A copy is
    // passed, so the list's own presets cannot be changed by the call.
    CString context = BuildCurrentContext(&presets, inst, nullptr);
    if (IOXWinApp* app = GetAppInterface())
        app->ActInvoke(id, context);
    return CString();
}

CString COXListHandler::CallHandleMultiActInsIDs(const wchar_t* xml) {
    ActionParams p(xml);
    if (!p.ok)
        return CString();
    COXObject values;
    ParseElements(p.Text(L"PAM_ACTINSPARAMS"), values);
    COXObject* row = m_view ? m_view->GetSelectedRowData() : nullptr;
    COXObject none;
    // The acts are picked by the values of the selected row. Without one an empty bag is used, so
    // the choice is still made and can end in a default list.
    HandleGridListActInsIDs(PickCaseActList(*p.context, row ? row : &none), &values);
    return CString();
}

// Adds values to the presets from one of three sources: 0 the message itself, 1 a query's record,
// 2 the answer of an act. They are merged, so presets of other names stay, unlike in
// CallReloadDBGridList. A source that fails leaves the fresh bag empty and the presets unchanged.
CString COXListHandler::CallSetContextPresetValue(const wchar_t* xml) {
    ActionParams p(xml);
    if (!p.ok)
        return CString();
    COXObject fresh;
    switch (p.Int(L"PAM_SETCTXVALMETHOD")) {
        case 0:
            ParseElements(p.Text(L"PAM_PRESETVALUES"), fresh);
            break;
        case 1: {
            // Presets are bound, never pasted into the query.
            CString sql = p.Text(L"PAM_VALUESQL");
            CStringArray values;
            COXStringHelper::ReplaceSQLParam(sql, values, &m_presetValues, CString());
            CString error;
            COXObject record;
            ISQLClient* client = GetSQLClient();
            if (!sql.IsEmpty() && client &&
                client->ReadQueryRecord(sql, values, &record, p.Int(L"PAM_SQLEXEPOS"), &error))
                fresh.Append(record);
            break;
        }
        case 2: {
            int id = p.Int(L"PAM_ACTINSTID");
            IComClientObject* metadata = GetClientObject();
            ISysActInst* inst = id >= 1 && metadata ? metadata->GetSysActInst(id) : nullptr;
            IOXWinApp* app = GetAppInterface();
            if (!inst || !app)
                break;
            COXObject args;
            ParseElements(p.Text(L"PAM_ACTPARAMS"), args);
            CString answer = app->ActInvoke(id, BuildCurrentContext(&args, inst, nullptr));
            COXMarkup doc(answer);
            // The return value may be plain text inside the element or nested elements. The text
            // is tried first; if it is empty, the nested markup is taken, so both forms end in the
            // same parser.
            if (doc.FindElem() && doc.IntoElem() && doc.FindElem(L"PAM_RETURNVALUE")) {
                CString value = doc.GetData();
                if (value.IsEmpty())
                    value = doc.GetSubDoc();
                ParseElements(value, fresh);
            }
            break;
        }
        default:
            break;
    }
    m_presetValues.Append(fresh);
    return CString();
}

// Makes rows bold, on screen and, when a field is named, in the row's data and the database. Each
// record needs a resource id: it comes from a second list, or one id is repeated for all, so
// "5,6,7" with resource 12 becomes 12,12,12. Lists of unequal length change nothing.
CString COXListHandler::CallSetDBGridListRowsBold(const wchar_t* xml) {
    ActionParams p(xml);
    if (!p.ok)
        return CString();
    CString instText = p.Text(L"PAM_GRIDLISTROWINSIDS");
    if (instText.IsEmpty())
        return CString();
    CStringArray instIds, resIds;
    COXStringHelper::Split(instText, L",", instIds);
    if (p.Int(L"PAM_MULTIRESID")) {
        COXStringHelper::Split(p.Text(L"PAM_GRIDLISTROWRESIDS"), L",", resIds);
        if (resIds.GetSize() == 0)
            return CString();
    } else {
        CString resId = COXStringHelper::toString(
            p.Int(p.Int(L"PAM_GETRESMETHOD") ? L"PAM_SETBOLDDYNRESID" : L"PAM_SETBOLDRESID"));
        for (INT_PTR i = 0; i < instIds.GetSize(); ++i)
            resIds.Add(resId);
    }
    if (instIds.GetSize() == 0 || instIds.GetSize() != resIds.GetSize())
        return CString();
    int flag = p.Int(L"PAM_BOLDSHOWFLAG");
    int dynamic = p.Int(L"PAM_DYNAMICBOLDSHOW");
    int resPos = p.Int(L"PAM_RESPOSITION");
    CString field = p.Text(L"PAM_BOLDFIELD");
    ISQLClient* sql = GetSQLClient();
    for (INT_PTR i = 0; i < instIds.GetSize(); ++i) {
        int resId = COXStringHelper::ParseINT(resIds[i]), instId = COXStringHelper::ParseINT(instIds[i]);
        if (resId < 1 || instId < 1)
            continue;
        // Each pair starts from the flag; a shown row toggles its own value.
        int bold = flag;
        COXObject* row = m_view ? m_view->GetGridListRowData(resId, instId) : nullptr;
        // Toggling needs the old value, which comes from the shown row: a field of "1" gives 0 and
        // the row loses its bold. A record that is not shown takes the flag instead.
        if (dynamic && row)
            bold = COXStringHelper::ParseBOOL(row->GetValue(field).GetString()) ? 0 : 1;
        if (m_view)
            m_view->SetDBGridListRowBold(resId, instId, bold);
        if (field.IsEmpty())
            continue;
        // The row in memory gets the new value as well, or the next toggle would start from the
        // old one.
        if (row)
            row->SetAt(field, bold ? L"1" : L"0");
        if (sql) {
            COXObject values;
            values.SetAt(field, bold ? L"1" : L"0");
            CString error;
            sql->UpdateResTableRecord(resId, instId, &values, 1, resPos, &error, nullptr);
        }
    }
    return CString();
}

// Works like the bold action but with a pair of id lists that must both be given. Without a colour
// field just the display changes.
CString COXListHandler::CallSetDBGridListRowsColor(const wchar_t* xml) {
    ActionParams p(xml);
    if (!p.ok)
        return CString();
    CString resText = p.Text(L"PAM_GRIDLISTROWRESIDS"), instText = p.Text(L"PAM_GRIDLISTROWINSIDS");
    if (resText.IsEmpty() || instText.IsEmpty())
        return CString();
    // Stays -1 when the method is none of the three, and is passed on like that. Leaving the
    // colour dialog without a choice returns before any row is touched.
    int colour = -1;
    switch (p.Int(L"PAM_COLORMETHOD")) {
        case 0: {
            IOXWinApp* app = GetAppInterface();
            IGuiHost* host = app ? app->GetGuiHost() : nullptr;
            COLORREF chosen = 0;
            if (!host || !host->ChooseColour(GetHandlerWnd(), chosen))
                return CString();
            // A COLORREF keeps red in its lowest byte, so pure red becomes 255 and is stored in
            // the field as "255".
            colour = static_cast<int>(chosen);
            break;
        }
        case 1:
            colour = p.Int(L"PAM_ROWCOLOR");
            break;
        case 2:
            colour = p.Int(L"PAM_SETCOLOR");
            break;
        default:
            break;
    }
    CStringArray resIds, instIds;
    COXStringHelper::Split(resText, L",", resIds);
    COXStringHelper::Split(instText, L",", instIds);
    if (resIds.GetSize() == 0 || resIds.GetSize() != instIds.GetSize())
        return CString();
    int isText = p.Int(L"PAM_SETTEXTCOLOR");
    int resPos = p.Int(L"PAM_RESPOSITION");
    CString field = p.Text(L"PAM_COLORFIELD");
    ISQLClient* sql = GetSQLClient();
    for (INT_PTR i = 0; i < resIds.GetSize(); ++i) {
        int resId = COXStringHelper::ParseINT(resIds[i]), instId = COXStringHelper::ParseINT(instIds[i]);
        if (resId < 1 || instId < 1)
            continue;
        if (m_view)
            m_view->SetDBGridListRowColor(resId, instId, isText, colour);
        if (field.IsEmpty())
            continue;
        if (COXObject* row = m_view ? m_view->GetGridListRowData(resId, instId) : nullptr)
            row->SetAt(field, COXStringHelper::toString(colour));
        if (sql) {
            COXObject values;
            values.SetAt(field, COXStringHelper::toString(colour));
            CString error;
            sql->UpdateResTableRecord(resId, instId, &values, 1, resPos, &error, nullptr);
        }
    }
    return CString();
}

// Gives the list its own database connection. The accessor is made at the first call and reused,
// so a later call changes its settings and connects again. A failed connection answers with the
// error text.
CString COXListHandler::CallSetDBGridListDBAccessor(const wchar_t* xml) {
    ActionParams p(xml);
    if (!p.ok)
        return CString();
    DBCONNINFO info;
    info.DatabaseType = p.Int(L"PAM_DATABASETYPE");
    info.UseConnectionStr = p.Int(L"PAM_DBCONNMETHOD");
    info.DBConnectionStr = p.Text(L"PAM_DBCONNSTR");
    info.DBFilePath = p.Text(L"PAM_DBFILEPATH");
    info.DBHost = p.Text(L"PAM_DBSERVER");
    info.DatabasePort = p.Int(L"PAM_DBSERVERPORT");
    info.DatabaseName = p.Text(L"PAM_DATABASENAME");
    info.DBUserName = p.Text(L"PAM_DBUSERNAME");
    info.DBUserPswd = p.Text(L"PAM_DBUSERPSWD");
    info.DBCharset = p.Text(L"PAM_DBCHARSET");
    info.DBConnectURL = p.Text(L"PAM_DBCONNURL");
    if (!m_accessor) {
        IOXWinApp* app = GetAppInterface();
        CObject* object = app ? app->CreateRuntimeObj(1038) : nullptr;
        // The factory returns a general object, so its type is checked. If it does not fit, it is
        // deleted here, as nothing else holds it.
        m_accessor = dynamic_cast<IDataAccessor*>(object);
        if (!m_accessor) {
            delete object;
            g_AppLogger.LogError(L"Create publish database accessor failed,not IDataAccessor");
            return CString();
        }
        // Records that the accessor was made here. CallCreateGridFromSQLQuery reads through it
        // when this is set.
        m_ownsAccessor = 1;
    }
    m_accessor->SetConnInfo(info);
    CString error;
    if (!m_accessor->Connect(&error))
        return FailureAnswer(error);
    return CString();
}

// Builds a grid from a query alone: a new grid object takes the reference grid's properties, the
// query is read, and each result column becomes a field. The lock covers the whole run, as two
// runs at once would replace m_dynamicGrid under each other.
CString COXListHandler::CallCreateGridFromSQLQuery(const wchar_t* xml) {
    std::lock_guard<std::mutex> guard(m_queryLock);
    try {
        ActionParams p(xml);
        if (!p.ok)
            return CString();
        int refGridId = p.Int(L"PAM_REFDBGRIDID");
        int gridResId = p.Int(L"PAM_DBGRIDRESID");
        int resPos = p.Int(L"PAM_RESPOSITION");
        int exePos = p.Int(L"PAM_SQLEXEPOS");
        // Statements end at ";" outside quotes, not at line ends; the last one is used whole.
        CString query = LastSqlStatement(p.Text(L"PAM_GRIDSQLQUERY"));
        if (query.IsEmpty())
            return CString();
        SaveDBGridUserSettings();
        ISysDBGrid* refGrid = refGridId >= 1 ? GetSysDBGridList(refGridId) : nullptr;
        IOXWinApp* app = GetAppInterface();
        CObject* object = app ? app->CreateRuntimeObj(1013) : nullptr;
        auto* grid = dynamic_cast<ISysDBGrid*>(object);
        if (!grid) {
            delete object;
            return CString();
        }
        if (m_dynamicGrid)
            m_dynamicGrid->Release();
        // m_grid is moved to the new grid straight after the release, because it may have pointed
        // to the one just released. The page size is worked out later, when the new grid is in
        // place with its properties.
        m_dynamicGrid = grid;
        m_grid = grid;
        COXObject props;
        if (refGrid) {
            if (COXObject* refProps = refGrid->GetProps())
                props.Append(*refProps);
        }
        grid->InitProps(&props);
        COXRecordSet rows;
        CString error;
        int pageNo = 1;
        int pageSize = EvaluatePageSize();
        int ok = 0;
        // The list's own connection goes first; exePos matters for the shared client alone. With
        // neither available ok stays 0 and the error path is taken.
        if (m_accessor && m_ownsAccessor) {
            int pageCount = 0, recordCount = 0;
            ok = m_accessor->ReadRecords(query, &rows, &pageNo, pageSize, &pageCount, &recordCount, &error);
        } else if (ISQLClient* sql = GetSQLClient()) {
            ok = sql->ReadQueryPageRecords(query, &rows, exePos, &pageNo, pageSize, nullptr, nullptr, &error);
        }
        if (!ok) {
            ShowErrorText(error);
            return CString();
        }
        // Set after InitProps, so these three replace what was copied from the reference grid,
        // whose query and resource do not fit the new rows.
        grid->SetProp(L"GridSQL", query);
        grid->SetProp(L"SysResID", COXStringHelper::toString(gridResId));
        grid->SetProp(L"ResAtPos", COXStringHelper::toString(resPos));
        for (int column = 0; column < rows.GetFieldsCount(); ++column) {
            CString name = rows.GetFieldName(column);
            CObject* made = app->CreateRuntimeObj(1014);
            auto* field = dynamic_cast<ISysDBGridField*>(made);
            if (!field) {
                delete made;
                continue;
            }
            COXObject values;
            // The fields exist in no stored definition, so they get negative ids that differ by
            // column: -100 for the first, -103 for the fourth.
            values.SetAt(L"FieldID", COXStringHelper::toString(-100 - column));
            values.SetAt(L"FieldName", name);
            values.SetAt(L"DispFieldName", name);
            values.SetAt(L"FieldTitle", name);
            values.SetAt(L"DispOrder", COXStringHelper::toString(column));
            CString code;
            // For reference grid 7 and a column Name the code becomes ID_TABLE_7_NAME. The whole
            // text is put in upper case, so the column's own spelling does not matter.
            code.Format(L"ID_TABLE_%d_%s", refGridId, name.GetString());
            code.MakeUpper();
            values.SetAt(L"FieldCode", code);
            values.SetAt(L"Visible", L"1");
            values.SetAt(L"ColumnAlign", L"0");
            values.SetAt(L"ColumnWidth", L"100");
            field->InitProps(&values);
            // An accepted field belongs to the grid; a refused one has no other holder and is
            // released here.
            if (!grid->AddField(field))
                field->Release();
        }
        InitializeListCtrl(0, 1);
    } catch (...) {
        g_AppLogger.LogError(L"CallCreateGridFromSQLQuery failed:%s", CurrentExceptionText().GetString());
    }
    return CString();
}

}  // namespace GridListCtrl
