// COXListHandler: the view's events and the lists they run, the context of act instances started
// from the list, marker lookup, the list value bag, the act message and drag and drop.
#include "OrvoAppLib/IGuiHost.h"
#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoAppLib/OXDraggingContext.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXObjectRegistry.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXRemoteInvoke.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXXMLResult.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OvAppDBAMod/IDataAccessor.h"
#include "OvAppGuiMod/lists/OXBaseListCtrl.h"
#include "OvAppGuiMod/lists/OXListHandler.h"
#include "OvComClient/metadata/ActContextFrame.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysAct.h"
#include "OvComClient/metadata/ISysActInst.h"
#include "OvComClient/metadata/ISysDBGrid.h"
#include "OvComClient/metadata/ISysMenuNode.h"
#include "OvComClient/metadata/ISysNavTreeNode.h"
#include "OvComClient/metadata/ISysTableDict.h"
#include "OvComClient/services/ISQLClient.h"

namespace GridListCtrl {

namespace {

// Grows a comma-separated id list. The comma goes in front of an entry, and not before the first
// one, so no trailing comma has to be cut off: adding 5 and then 7 to an empty list gives "5" and
// then "5,7".
void Join(CString& list, int value) {
    if (!list.IsEmpty())
        list += L",";
    list += COXStringHelper::toString(value);
}

// The result of GetListCtrlValue is not looked at here, so when it gives up early the marker that
// asked for the list becomes the XML of an empty bag.
CString ListValueXml(COXListHandler& handler, int kind) {
    COXObject values;
    handler.GetListCtrlValue(&values, kind);
    return values.ToXML();
}

}  // namespace

CString COXListHandler::FailureAnswer(const CString& text) {
    return COXXMLReturnError(0, text).GetDoc();
}

// Both settings must match. In such a list each row stands for a navigation node, so act lists,
// menu, resource and SQL position come from the node and not from the grid; the methods that need
// one of them branch on this test. Without a grid the answer is false, so the plain branch still
// has to deal with a missing grid.
bool COXListHandler::IsNavNodeTreeList() const {
    return m_grid && m_grid->GetGridStyle() == 4 && m_grid->GetAutoTreeMethod() == 1;
}

// Turns a Win32 virtual key code into the name of the grid property that holds the key's acts. A
// key missing here gives an empty name, and HandleKeydownActInst then runs nothing, so a new key
// needs a case here before a grid can react to it.
CString COXListHandler::KeyName(UINT key) {
    switch (key) {
        case 13:
            return L"VK_RETURN";
        case 32:
            return L"VK_SPACE";
        case 33:
            return L"VK_PRIOR";
        case 34:
            return L"VK_NEXT";
        case 37:
            return L"VK_LEFT";
        case 38:
            return L"VK_UP";
        case 39:
            return L"VK_RIGHT";
        case 40:
            return L"VK_DOWN";
        case 46:
            return L"VK_DELETE";
        case 116:
            return L"VK_F5";
        default:
            return CString();
    }
}

// Key 116, for instance, becomes "VK_F5", and the grid's property of that name lists the act
// instances to run. The answer is 1 whether or not acts were found, so a caller cannot tell from
// it that something ran.
int COXListHandler::HandleKeydownActInst(UINT key) {
    CString name = KeyName(key);
    if (m_grid && !name.IsEmpty()) {
        CString ids = m_grid->GetProp(name);
        if (!ids.IsEmpty())
            HandleGridListActInsIDs(ids, nullptr);
    }
    return 1;
}

// Works in two stages: the strip and the selection acts follow any change, while the click acts
// run when exactly one row is selected. Changes made while rows are being created are ignored, as
// otherwise filling the list would start acts for rows nobody chose.
int COXListHandler::HandlerOnItemSelectChange() {
    if (m_creatingRows || !m_grid || !m_view)
        return 0;
    UpdateGridListMiniToolContextData();
    // "SelChgActInsIDs" of the grid's properties run on every change, whatever the count.
    CString any = m_grid->GetProp(L"SelChgActInsIDs");
    if (!any.IsEmpty())
        HandleGridListActInsIDs(any, nullptr);
    if (m_view->GetGridListSelectedCount() != 1)
        return 0;
    CString ids = m_grid->GetCLKActInsIDs();
    if (!ids.IsEmpty()) {
        COXObject* row = m_view->GetSelectedRowData();
        // Remembered before the acts run, because FollowCurrentRow later compares the current row
        // with this pair. A missing row is stored as (0, 0), which differs from an empty optional:
        // the empty one means that the click acts have not run yet.
        m_clickedRecord = row ? std::make_pair(COXStringHelper::ParseINT(row->GetValue(L"PAM_RESID")),
                                               COXStringHelper::ParseINT(row->GetValue(L"PAM_RESINSTID")))
                              : std::make_pair(0, 0);
        // An optional is used so that the object can be made on a condition and still live to the
        // end of this block, spanning the click acts and the change published after them.
        std::optional<UserRowChoice> user;
        // Rows chosen again while rows are read (kept or followed) are no user's choice.
        if (!m_followingRead && !m_busy.load())
            user.emplace();
        // The count is taken before the acts so that a difference afterwards shows a call left
        // unanswered in between: 3 before and 4 after means the record just clicked may not have
        // reached the windows that follow the list. Record ids below 1 are not published.
        const int unanswered = OXRemoteUnansweredCalls();
        HandleGridListActInsIDs(ids, nullptr);
        // The server did not answer: the windows following the list must not keep the record before.
        if (OXRemoteUnansweredCalls() != unanswered && m_clickedRecord->second >= 1) {
            RecordChange change;
            change.kind = RecordChange::Kind::Unread;
            change.resId = m_grid->GetSysResID();
            change.resPosition = m_grid->GetResAtPos();
            change.recordIds.push_back(m_clickedRecord->second);
            PublishRecordChange(change, this);
        }
    }
    return 1;
}

// Runs the click acts as if a record with id 0 and no properties had been clicked, so that windows
// following the list can let go of the last record. Storing (0, 0) first keeps FollowCurrentRow
// from running the same acts again while the list stays without a selected row.
void COXListHandler::RunClickActsForNoRecord() {
    CString ids = m_grid ? m_grid->GetCLKActInsIDs() : CString();
    if (ids.IsEmpty())
        return;
    m_clickedRecord = std::make_pair(0, 0);
    COXObject none;
    none.SetAt(L"PAM_RESINSTID", L"0");
    none.SetAt(L"PAM_RESINSTPROPS", L"");
    HandleGridListActInsIDs(ids, &none);
}

// Brings the click acts up to date when the current row is no longer the one they last ran for. It
// relies on m_clickedRecord, which HandlerOnItemSelectChange and RunClickActsForNoRecord set.
void COXListHandler::FollowCurrentRow() {
    // Only once the click acts ran: a list nobody clicked leaves its read view as it is.
    if (!m_clickedRecord || !m_grid || !m_view || m_grid->GetCLKActInsIDs().IsEmpty())
        return;
    // Several rows chosen: the view stays, as at a click on them.
    if (m_view->GetGridListSelectedCount() > 1)
        return;
    COXObject* row = m_view->GetGridListSelectedCount() == 1 ? m_view->GetSelectedRowData() : nullptr;
    const std::pair<int, int> current =
        row ? std::make_pair(COXStringHelper::ParseINT(row->GetValue(L"PAM_RESID")),
                             COXStringHelper::ParseINT(row->GetValue(L"PAM_RESINSTID")))
            : std::make_pair(0, 0);
    // With (12, 45) remembered, a selected row (12, 45) ends here, a row (12, 46) runs the click
    // acts for the new record, and no selected row gives (0, 0) and takes the branch for no
    // record.
    if (current == *m_clickedRecord)
        return;
    // Tells HandlerOnItemSelectChange that this selection does not come from the user. It has to
    // be cleared once the acts are done, or later real clicks would not count as the user's
    // choice.
    m_followingRead = true;
    if (row)
        HandlerOnItemSelectChange();
    else
        RunClickActsForNoRecord();
    m_followingRead = false;
}

// In a navigation tree the acts belong to the node of the selected row, so different rows can run
// different acts; elsewhere the grid has one list for all its rows. Having no acts is not a
// failure and still answers 1.
int COXListHandler::HandlerOnLButtonDblClk(UINT, CPoint) {
    if (m_creatingRows || !m_grid)
        return 0;
    CString ids;
    if (IsNavNodeTreeList()) {
        ISysNavTreeNode* node = GetRowDataTreeNode(m_view ? m_view->GetSelectedRowData() : nullptr);
        if (node)
            ids = node->GetDBKActInsIDs();
    } else {
        ids = m_grid->GetDBKActInsIDs();
    }
    if (!ids.IsEmpty())
        HandleGridListActInsIDs(ids, nullptr);
    return 1;
}

int COXListHandler::HandlerOnRButtonDown(UINT, CPoint point) {
    if (!m_grid)
        return 0;
    COXObject* row = m_view ? m_view->GetSelectedRowData() : nullptr;
    int menuId = 0;
    // A navigation tree needs a selected row whose node has a menu. A plain list shows the grid's
    // menu without a selected row too, so m_popupRow can be null afterwards.
    if (IsNavNodeTreeList()) {
        ISysNavTreeNode* node = GetRowDataTreeNode(row);
        if (!row || !node || node->GetRMenuID() <= 0)
            return 0;
        menuId = node->GetRMenuID();
    } else {
        menuId = m_grid->GetRMenuID();
        if (menuId <= 0)
            return 0;
    }
    m_popupRow = row;
    IOXWinApp* app = GetAppInterface();
    if (!app)
        return 0;
    // The menu gets m_menuContext, the same object in which OnCmdMsgEnable later looks up the node
    // behind a command id.
    app->ShowXPopupMenu(menuId, m_menuContext, point, GetHandlerWnd());
    return 1;
}

// The wheel turns pages when the list reads page by page. It does nothing during a read, since a
// second page request would cut into the first, or when there is just one page. A page count of 0
// does not stop it. Turning the wheel forward gives a positive delta and goes to the previous
// page.
int COXListHandler::HandlerOnMouseWheel(UINT, short delta, CPoint) {
    if (!m_pageRead || IsReading() || m_pageCount == 1)
        return 0;
    if (delta > 0)
        ShowGridListPrevPage();
    else
        ShowGridListNextPage();
    return 1;
}

// FALSE means that the list has no opinion on the command and leaves the enabled argument
// untouched. TRUE means the node's expression decided: a result of 1 enables the command, any
// other result disables it.
BOOL COXListHandler::OnCmdMsgEnable(int commandId, BOOL& enabled) {
    ISysMenuNode* node = nullptr;
    if (commandId <= 0 || !m_menuContext.mapCmdToNode.Lookup(static_cast<UINT>(commandId), node) || !node)
        return FALSE;
    if (!node->GetEnableControl() || node->GetEnableExpress().IsEmpty())
        return FALSE;
    IOXWinApp* app = GetAppInterface();
    enabled = COXStringHelper::CalcBOOLExpress(node->GetEnableExpress(),
                                               app ? app->GetAppRunTimeParams() : nullptr) == 1;
    return TRUE;
}

// Registers the row the first time it is asked for and hands out the same id from then on, so that
// text contexts can name a live row through PAM_CARDRUNTIMEPROP. The registry entry refers to the
// row object, so ForgetRow has to run before that object goes away.
int COXListHandler::GetRowRegistryId(COXObject* row) {
    if (!row)
        return 0;
    auto found = m_rowRegistry.find(row);
    if (found != m_rowRegistry.end())
        return found->second;
    int id = COXObjectRegistry::Register(row);
    m_rowRegistry[row] = id;
    return id;
}

// Takes the row out of all three places that are keyed by its address. If one were left behind, a
// new row created at the same address would inherit the old id or the modified or read mark. Rows
// that were never registered are fine here, and the row itself is not deleted.
void COXListHandler::ForgetRow(COXObject* row) {
    auto found = m_rowRegistry.find(row);
    if (found != m_rowRegistry.end()) {
        COXObjectRegistry::Unregister(found->second);
        m_rowRegistry.erase(found);
    }
    m_modifiedRows.erase(row);
    m_readRows.erase(row);
}

void COXListHandler::RegisterOnContext(ISysActInstContext* context) const {
    if (m_view)
        m_view->RegisterBuildContextCallBack(context);
    context->AddMacroCallback(&COXHandlerBase::MacroCallback, GetCookie());
    context->SetBuildCtxCallback(&COXHandlerBase::BuildContextCallback, GetCookie());
}

// Fills the bag that markers are replaced from, weakest source first, since a later source
// overrides an earlier one of the same name. With contextRules the current filter, the list values
// and, strongest of all, the caller's args take part, as BuildCurrentContext needs; without it the
// page's cached variables come last instead, as CalculateParamValue needs.
void COXListHandler::MarkerValues(COXObject* args, COXObject* listValues, bool contextRules,
                                  const CString& text, COXObject& out) {
    // Later steps first: the first step that has a name wins.
    if (contextRules)
        out.SetAt(L"PAM_LISTSQLFILTER", m_currentFilter.text);
    out.SetAt(L"PAM_GRIDLISTSQL", m_lastSql.text);
    // A marker can carry text and no object, so the shown filter is registered once and passed by
    // its id. The id is kept for later calls.
    if (!m_shownFilterId)
        m_shownFilterId = COXObjectRegistry::Register(&m_shownFilter);
    out.SetAt(L"PAM_GRIDFILTERID", COXStringHelper::toString(m_shownFilterId));
    out.Append(m_presetValues);
    if (contextRules && listValues)
        out.Append(*listValues);
    COXObject* row = m_view ? m_view->GetSelectedRowData() : nullptr;
    if (row)
        out.Append(*row);
    // Set after the row was appended, so a column that happens to have one of these names cannot
    // hide the real paging state of the list.
    out.SetAt(L"PAM_DBGRIDID", COXStringHelper::toString(m_grid ? m_grid->GetDBGridID() : 0));
    out.SetAt(L"PAM_GRIDPAGEREAD", COXStringHelper::toString(m_pageRead));
    out.SetAt(L"PAM_GRIDPAGENO", COXStringHelper::toString(m_pageNo));
    out.SetAt(L"PAM_GRIDPAGECOUNT", COXStringHelper::toString(m_pageCount));
    out.SetAt(L"PAM_GRIDRECORDCOUNT", COXStringHelper::toString(m_recordCount));
    out.SetAt(L"PAM_GRIDSELITEMINDEX", COXStringHelper::toString(GetSelectedItemIndex()));
    // These three values hold whole rows as XML and are costly on a big list, so they are built
    // when the text asks for them. The search runs on an upper-case copy, so
    // "@pam_gridlistselitems@" is found as well.
    CString upper = text;
    upper.MakeUpper();
    if (upper.Find(L"@PAM_GRIDLISTALLITEMS@") >= 0)
        out.SetAt(L"PAM_GRIDLISTALLITEMS", ListValueXml(*this, 1));
    if (upper.Find(L"@PAM_GRIDLISTSELITEMS@") >= 0)
        out.SetAt(L"PAM_GRIDLISTSELITEMS", ListValueXml(*this, 0));
    if (upper.Find(L"@PAM_GRIDLISTCHGITEMS@") >= 0)
        out.SetAt(L"PAM_GRIDLISTCHGITEMS", ListValueXml(*this, 2));
    if (row)
        out.SetAt(L"PAM_RESINSTID", row->GetValue(L"PAM_RESINSTID"));
    // Without a selected row PAM_RESID falls back to the grid's resource, while PAM_RESINSTID
    // keeps whatever an earlier source gave it, or stays absent.
    out.SetAt(L"PAM_RESID", row ? row->GetValue(L"PAM_RESID")
                                : COXStringHelper::toString(m_grid ? m_grid->GetSysResID() : 0));
    if (contextRules) {
        if (args)
            out.Append(*args);
    } else if (m_context) {
        COXObject cached;
        m_context->GetMPageCachedVar(&cached, 1);
        out.Append(cached);
    }
}

CString COXListHandler::BuildCurrentContext(COXObject* args, ISysActInst* inst) {
    return BuildCurrentContext(args, inst, nullptr);
}

// Builds the XML context an act instance is started with. Arguments are set in layers: the
// selected row, then the instance's own parameters with their markers replaced, then the list
// values, the page's cached variables and args. The order matters where a name occurs twice, so
// args, which belong to this one call, come last.
CString COXListHandler::BuildCurrentContext(COXObject* args, ISysActInst* inst, ISysActInstContext* caller) {
    ReleaseObjectPtr<ISysActInstContext> context(CreateActInstContext());
    if (!context)
        return CString();
    if (caller)
        context->AddCallerContexts(caller, 0);
    if (m_context)
        context->AddCallerContexts(m_context, 0);
    context->SetActInst(inst);
    context->SetContextName(GetContextName());
    context->SetTopWnd(m_context ? m_context->GetTopWnd() : nullptr);
    context->SetParentWnd(GetHandlerWnd());
    context->SetCurWnd(GetHandlerWnd());
    COXObject cached;
    if (m_context)
        m_context->GetMPageCachedVar(&cached, 1);
    COXObject* row = m_view ? m_view->GetSelectedRowData() : nullptr;
    if (row) {
        context->SetArg(L"PAM_RESID", row->GetValue(L"PAM_RESID"));
        context->SetArg(L"PAM_RESINSTID", row->GetValue(L"PAM_RESINSTID"));
        context->SetArg(L"PAM_RESINSTPROPS", row->ToXML());
        context->SetArg(L"PAM_CARDRUNTIMEPROP", COXStringHelper::toString(GetRowRegistryId(row)));
    }
    COXObject listValues;
    // Kind -1 lets the grid's own setting choose which rows are returned.
    GetListCtrlValue(&listValues, -1);
    if (inst) {
        COXObject params;
        inst->GetParams(&params);
        // The first pass joins the parameter values so that MarkerValues can see at once which
        // markers occur: "12" and "@PAM_RESID@" give "12@PAM_RESID@". Without an "@" in any of
        // them the lookup is not built at all.
        CString all;
        POSITION pos = params.GetStartPosition();
        while (pos) {
            CString key, value;
            params.GetNextAssoc(pos, key, value);
            all += value;
        }
        COXObject lookup;
        if (all.Find(L'@') >= 0)
            MarkerValues(args, &listValues, true, all, lookup);
        pos = params.GetStartPosition();
        while (pos) {
            CString key, value;
            params.GetNextAssoc(pos, key, value);
            if (value.Find(L'@') >= 0)
                COXStringHelper::ReplaceParam(value, &lookup, CString());
            context->SetArg(key, value);
        }
    }
    // The first two bags are locals; args comes from the caller and may be null, which is why the
    // loop checks.
    for (COXObject* bag : {&listValues, &cached, args}) {
        if (!bag)
            continue;
        POSITION pos = bag->GetStartPosition();
        while (pos) {
            CString key, value;
            bag->GetNextAssoc(pos, key, value);
            context->SetArg(key, value);
        }
    }
    RegisterOnContext(context.get());
    CString xml;
    context->BuildCallerContextsXML(xml);
    return xml;
}

// Replaces the markers of the text in place. Text without "@" returns early, which spares
// collecting the values. The answer is 1 in both cases.
int COXListHandler::CalculateParamValue(CString& text) {
    if (text.Find(L'@') < 0)
        return 1;
    COXObject lookup;
    MarkerValues(nullptr, nullptr, false, text, lookup);
    COXStringHelper::ReplaceParam(text, &lookup, CString());
    return 1;
}

// Tells which values an act started from this list would find. It must be kept in step with
// BuildCurrentContext: the same four row arguments first, then the list values, and after them the
// markers named in paramsText.
void COXListHandler::GetOfferedValues(const CString& paramsText, COXObject& values) {
    // The arguments a context of the list always carries, in the order it sets them.
    COXObject* row = m_view ? m_view->GetSelectedRowData() : nullptr;
    if (row) {
        values.SetAt(L"PAM_RESID", row->GetValue(L"PAM_RESID"));
        values.SetAt(L"PAM_RESINSTID", row->GetValue(L"PAM_RESINSTID"));
        values.SetAt(L"PAM_RESINSTPROPS", row->ToXML());
        values.SetAt(L"PAM_CARDRUNTIMEPROP", COXStringHelper::toString(GetRowRegistryId(row)));
    }
    COXObject listValues;
    GetListCtrlValue(&listValues, -1);
    values.Append(listValues);
    CStringArray names;
    if (!COXStringHelper::ExtractStringBlock(paramsText, L"@", L"@", names, CString()))
        return;
    COXObject lookup;
    MarkerValues(nullptr, &listValues, true, paramsText, lookup);
    for (INT_PTR i = 0; i < names.GetSize(); ++i) {
        CString value;
        // A marker the lookup does not know is left out and not offered as an empty value, so the
        // caller can tell the two apart.
        if (lookup.Lookup(names[i], value))
            values.SetAt(names[i], value);
    }
}

// Gives a zero-based index over all pages, or -1 when nothing is selected. With 50 rows to a page,
// row 4 on page 3 gives 4 + (3 - 1) * 50 = 104.
int COXListHandler::GetSelectedItemIndex() {
    if (!m_view || m_view->GetGridListSelectedCount() < 1)
        return -1;
    int index = m_view->GetGridListSelectedItem();
    if (index < 0)
        return -1;
    if (m_pageRead && m_grid && m_pageNo >= 1)
        index += (m_pageNo - 1) * EvaluatePageSize();
    return index;
}

// Collects rows by kind: 0 the selected ones, 2 the modified ones, 3 those that meet the grid's
// expression, and other kinds all rows. A negative kind is replaced by the grid's setting. The
// lock is held to the end because the row pointers are used until the XML is made; it is
// recursive, so a thread already holding it may call in.
int COXListHandler::GetListCtrlValue(COXObject* values, int kind) {
    try {
        std::lock_guard<std::recursive_mutex> guard(m_rowLock);
        if (!values || !m_grid || !m_view)
            return 0;
        if (kind < 0)
            kind = m_grid->GetReturnValueType();
        CArray<COXObject*, COXObject*> taken;
        CArray<COXObject*> rows;
        switch (kind) {
            case 0:
                m_view->GetSelectedRowData(rows);
                break;
            case 2:
                // The marked rows in display order.
                m_view->GetListAllRowData(rows);
                // Runs from the end so that removing a row does not shift the ones still to be
                // checked.
                for (INT_PTR i = rows.GetSize() - 1; i >= 0; --i)
                    if (!m_modifiedRows.count(rows[i]))
                        rows.RemoveAt(i);
                break;
            default:
                m_view->GetListAllRowData(rows);
                break;
        }
        CString condition = m_grid->GetReturnValueExpr();
        for (INT_PTR i = 0; i < rows.GetSize(); ++i) {
            if (!rows[i])
                continue;
            if (kind == 3 && COXStringHelper::CalcBOOLExpress(condition, rows[i]) != 1)
                continue;
            taken.Add(rows[i]);
        }
        // Each taken row adds one entry to both lists, so the entries at the same place belong
        // together; SetListCtrlValue depends on that when it reads them back.
        CString resIds, instIds;
        for (INT_PTR i = 0; i < taken.GetSize(); ++i) {
            Join(resIds, COXStringHelper::ParseINT(taken[i]->GetValue(L"PAM_RESID")));
            Join(instIds, COXStringHelper::ParseINT(taken[i]->GetValue(L"PAM_RESINSTID")));
        }
        // The single-record names describe the first row taken. With no rows they are not set,
        // while the three SELECTED names are still set below.
        if (taken.GetSize() > 0) {
            values->SetAt(L"PAM_RESID", taken[0]->GetValue(L"PAM_RESID"));
            values->SetAt(L"PAM_RESINSTID", taken[0]->GetValue(L"PAM_RESINSTID"));
            values->SetAt(L"PAM_RESINSTPROPS", taken[0]->ToXML());
        }
        values->SetAt(L"SELECTEDRESIDS", resIds);
        values->SetAt(L"SELECTEDINSTIDS", instIds);
        COXXMLResult result;
        result.FillWithProps(taken, L"RECORD", 1);
        values->SetAt(L"SELECTEDPROPERTIES", result.GetDoc());
        return 1;
    } catch (...) {
        return 0;
    }
}

// The counterpart of GetListCtrlValue: selects the records named by a single id or by the two
// lists. For a grid of resource 12, "12,13,12" with "5,6,5" leaves just record 5, as 13 is another
// resource and the second 5 is a duplicate. Values naming no record of this grid still answer 1.
int COXListHandler::SetListCtrlValue(COXObject* values) {
    try {
        if (!values || !m_grid)
            return 0;
        int resId = COXStringHelper::ParseINT(values->GetValue(L"PAM_RESID"));
        int instId = COXStringHelper::ParseINT(values->GetValue(L"PAM_RESINSTID"));
        CString resList = values->GetValue(L"SELECTEDRESIDS");
        CString instList = values->GetValue(L"SELECTEDINSTIDS");
        if (instId <= 0 && (resList.IsEmpty() || instList.IsEmpty()))
            return 0;
        int gridRes = m_grid->GetSysResID();
        CUIntArray ids;
        if (instId > 0 && resId == gridRes)
            ids.Add(static_cast<UINT>(instId));
        if (!resList.IsEmpty() && !instList.IsEmpty()) {
            CStringArray resIds, instIds;
            COXStringHelper::Split(resList, L",", resIds);
            COXStringHelper::Split(instList, L",", instIds);
            // Lists of different length cannot be paired, so they are ignored as a whole; a valid
            // single id is still used.
            if (resIds.GetSize() == instIds.GetSize()) {
                for (INT_PTR i = 0; i < instIds.GetSize(); ++i) {
                    int id = COXStringHelper::ParseINT(instIds[i]);
                    if (COXStringHelper::ParseINT(resIds[i]) != gridRes || id <= 0)
                        continue;
                    bool known = false;
                    for (INT_PTR k = 0; k < ids.GetSize() && !known; ++k)
                        known = ids[k] == static_cast<UINT>(id);
                    if (!known)
                        ids.Add(static_cast<UINT>(id));
                }
            }
        }
        if (ids.GetSize() > 0)
            LoadAndLocateResTableRecord(ids);
        return 1;
    } catch (...) {
        return 0;
    }
}

// Selects the records that are already shown and then reads the missing ones one at a time. The
// answer is 1 even if some were not found; 0 means that there was nothing to look for or no list
// that supports it.
int COXListHandler::LoadAndLocateResTableRecord(const CUIntArray& recordIds) {
    if (recordIds.GetSize() == 0 || IsNavNodeTreeList() || !m_grid || !m_view)
        return 0;
    int resId = m_grid->GetSysResID();
    CUIntArray missing;
    for (INT_PTR i = 0; i < recordIds.GetSize(); ++i) {
        int id = static_cast<int>(recordIds[i]);
        if (m_view->FindRowByResInstID(resId, id) >= 0)
            m_view->SelectListCtrlItem(resId, id);
        else
            missing.Add(recordIds[i]);
    }
    if (missing.GetSize() == 0)
        return 1;
    IComClientObject* metadata = GetClientObject();
    IResObject* res = metadata ? metadata->GetResObject(resId, m_grid->GetResAtPos(), nullptr) : nullptr;
    ISysTableDict* dict = res ? res->GetTableDict() : nullptr;
    CString keyField = dict ? dict->GetKeyFieldName() : CString();
    // The key field's name becomes part of the statement text, so it has to be a plain SQL name.
    // Otherwise the missing records are not read, and those already selected stay selected.
    if (!res || !COXStringHelper::IsSQLName(keyField))
        return 1;
    // The load statement is built from the list's current filter, so the filter is swapped for
    // each record and put back after the loop. With a key field ID and record 45 the filter is "ID
    // = 45".
    CBoundSql saved = m_currentFilter;
    for (INT_PTR i = 0; i < missing.GetSize(); ++i) {
        CString filter;
        filter.Format(L"%s = %d", keyField.GetString(), static_cast<int>(missing[i]));
        m_currentFilter = CBoundSql(filter);
        CBoundSql sql = GetDBGridListLoadRecordsSQL();
        if (sql.IsEmpty())
            continue;
        COXRecordSet rows;
        if (ReadAllRows(sql.text, sql.values, ExecutePosition(), rows))
            CreateDBGridListRecordRows(rows, 1, 0);
        int id = static_cast<int>(missing[i]);
        // Looked up again because the read may have brought no row for this record.
        if (m_view->FindRowByResInstID(resId, id) >= 0)
            m_view->SelectListCtrlItem(resId, id);
    }
    m_currentFilter = saved;
    return 1;
}

int COXListHandler::HandlerSysActContextMsg(UINT, ACTMSGCONTEXT* record) {
    return static_cast<int>(HandleActContextMessage(record, GetHandlerWnd()));
}

// Answers an act message in one of two ways. An act whose function this handler knows runs here
// with the message's own context, provided the instance is permitted; if it is not, the message
// counts as handled but gets no answer text. Any other act goes to the application with a context
// enriched by the list. 0 means that no context was claimed or an exception was caught.
LRESULT COXListHandler::HandleActContextMessage(ACTMSGCONTEXT* message, HWND window) {
    try {
        ReleaseObjectPtr<ISysActInstContext> context(ClaimActMessage(message, window));
        if (!context)
            return 0;
        ISysActInst* actInst = context->GetActInst();
        ISysAct* act = actInst->GetSysAct();
        if (HasAction(act->GetFunName())) {
            if (IsActInstPermitted(actInst))
                message->strAnswer = ActInvoke(act->GetFunName(), message->strContext);
            return 1;
        }
        // Gathered into one bag and passed as args, so that what came with the message is set
        // after the list's own values.
        COXObject values;
        context->CopyArgs(&values);
        context->CopyInputParams(&values);
        context->GetMPageCacheCtrlVars(&values);
        CString built = BuildCurrentContext(&values, actInst, context.get());
        if (IOXWinApp* app = GetAppInterface())
            message->strAnswer = app->ActInvoke(actInst->GetActInsID(), built);
        return 1;
    } catch (...) {
        g_AppLogger.LogError(L"Act message failed:%s", CurrentExceptionText().GetString());
        return 0;
    }
}

// Finds where a row's record lives. The position override applies to plain lists, and there when
// the caller asks for it. The out values may already be written when the answer is false, so they
// count just after true. A grid must be set before the call.
bool COXListHandler::RowResource(COXObject* row, int& resId, int& resPos, int& exePos, bool overridePos) {
    if (IsNavNodeTreeList()) {
        ISysNavTreeNode* node = GetRowDataTreeNode(row);
        if (!node || node->GetNodeType() == 0)
            return false;
        resId = node->GetResID();
        resPos = node->GetResAtPos();
        exePos = node->GetSQLExePos();
    } else {
        resId = m_grid->GetSysResID();
        resPos = m_grid->GetResAtPos();
        exePos = m_grid->GetSQLExePos();
        if (overridePos && m_positionOverrideFlag)
            exePos = m_positionOverride;
    }
    return resId >= 1;
}

// Prefers the row's PAM_RESINSTID and falls back to the key column of the resource's table: a row
// without the first but with 45 in its key column gives 45. The key field's name is handed out
// even when the fallback was not needed. A result below 1 means that the row has no record id.
int COXListHandler::RowRecordId(COXObject* row, int resId, int resPos, CString* keyField) {
    int id = COXStringHelper::ParseINT(row->GetValue(L"PAM_RESINSTID"));
    IComClientObject* metadata = GetClientObject();
    IResObject* res = metadata ? metadata->GetResObject(resId, resPos, nullptr) : nullptr;
    ISysTableDict* dict = res ? res->GetTableDict() : nullptr;
    CString key = dict ? dict->GetKeyFieldName() : CString();
    if (keyField)
        *keyField = key;
    if (id <= 0 && !key.IsEmpty())
        id = COXStringHelper::ParseINT(row->GetValue(key));
    return id;
}

// Adds the two id values that selection, contexts and value lists read from a row. A row that
// already has PAM_RESID is left alone, so calling this twice does no harm, and a row without a
// record id stays unmarked.
void COXListHandler::AddRowIds(COXObject& row) {
    if (!m_grid || IsNavNodeTreeList() || m_grid->GetSysResID() < 1 || !row.GetValue(L"PAM_RESID").IsEmpty())
        return;
    const int id = RowRecordId(&row, m_grid->GetSysResID(), m_grid->GetResAtPos(), nullptr);
    if (id < 1)
        return;
    row.SetAt(L"PAM_RESID", COXStringHelper::toString(m_grid->GetSysResID()));
    row.SetAt(L"PAM_RESINSTID", COXStringHelper::toString(id));
}

void COXListHandler::OnDBGridListBegindrag(CPoint screenPoint, CPoint clientPoint) {
    if (!m_grid || !m_grid->GetEnableDrag() || !m_view)
        return;
    // The data of the last drag goes first, so that a drag which finds no acceptable row leaves
    // nothing old behind.
    m_dropTarget = -1;
    m_dragResIds.Empty();
    m_dragInstIds.Empty();
    m_dragRecords.Empty();
    CArray<COXObject*> rows;
    m_view->GetSelectedRowData(rows);
    CArray<COXObject*, COXObject*> accepted;
    CString resIds, instIds;
    CString dragIf = m_grid->GetDragIFExpression();
    for (INT_PTR i = 0; i < rows.GetSize(); ++i) {
        COXObject* row = rows[i];
        if (!row)
            continue;
        int resId = 0, resPos = 0;
        if (IsNavNodeTreeList()) {
            ISysNavTreeNode* node = GetRowDataTreeNode(row);
            if (!node)
                continue;
            resId = node->GetResID(), resPos = node->GetResAtPos();
        } else {
            resId = m_grid->GetSysResID(), resPos = m_grid->GetResAtPos();
        }
        if (resId < 1)
            continue;
        int id = RowRecordId(row, resId, resPos, nullptr);
        if (id <= 0)
            continue;
        if (!dragIf.IsEmpty() && COXStringHelper::CalcBOOLExpress(dragIf, row) != 1)
            continue;
        // The row and its two ids are added together, after all checks, so the id lists and the
        // XML records keep the same order.
        accepted.Add(row);
        Join(resIds, resId);
        Join(instIds, id);
    }
    if (resIds.IsEmpty() || instIds.IsEmpty())
        return;
    COXXMLResult records;
    records.FillWithProps(accepted, L"RECORD", 1);
    m_dragResIds = resIds;
    m_dragInstIds = instIds;
    m_dragRecords = records.GetDoc();
    _tagOBJDRAGGINGCONTEXT context;
    // The grid's target act instance names the drag, or this list's own if none is set.
    // OnDBGridListMouseMove works out the id the same way to recognise its drag.
    context.nContextID =
        m_grid->GetDragDropTargetActInsID() ? m_grid->GetDragDropTargetActInsID() : m_actInsId;
    POINT hotSpot{clientPoint.x, clientPoint.y};
    context.pDragImages = m_view->CreateDraggingImageList(&hotSpot);
    context.nHotSpotX = screenPoint.x;
    context.nHotSpotY = screenPoint.y;
    context.pSourceWnd = reinterpret_cast<CWnd*>(GetHandlerWnd());
    IOXWinApp* app = GetAppInterface();
    if (context.pDragImages && app)
        app->StartObjectDragging(context);
}

// Serves the list as the source of the drag first, by showing the drag images, and then as a
// possible target, by marking the row under the cursor. A target value of -1 stands for no row.
void COXListHandler::OnDBGridListMouseMove(UINT, CPoint screenPoint, HWND windowUnderCursor) {
    IOXWinApp* app = GetAppInterface();
    int dragId =
        m_grid && m_grid->GetDragDropTargetActInsID() ? m_grid->GetDragDropTargetActInsID() : m_actInsId;
    if (!app || !m_view || !app->IsDraggingObject(dragId, reinterpret_cast<CWnd*>(GetHandlerWnd())))
        return;
    IGuiHost* host = app->GetGuiHost();
    CImageList* images = app->GetDraggingImages();
    if (host && images)
        host->BeginObjectDrag(images, screenPoint.x, screenPoint.y);
    if (!app->IsDraggingTarget(m_actInsId))
        return;
    if (windowUnderCursor != GetHandlerWnd()) {
        if (m_dropTarget >= 0) {
            m_view->SelectDragDropTarget(-1);
            m_dropTarget = -1;
        }
        return;
    }
    int row = m_view->HitTestDragDropTarget(screenPoint);
    // The mark is moved when the row changes, not at each mouse message.
    if (row != m_dropTarget) {
        m_view->SelectDragDropTarget(row);
        m_dropTarget = row;
    }
}

void COXListHandler::OnDBGridListLButtonUp(UINT, CPoint point) {
    IOXWinApp* app = GetAppInterface();
    if (!app)
        return;
    // The drop is carried out first, because it needs both the dragging context and m_dropTarget;
    // ending the drag and clearing the mark come after it.
    if (app->IsDraggingTarget(m_actInsId) && m_view) {
        m_view->EndDragDropObject(point, m_dropTarget, app->GetDraggingContext());
        app->EndObjectDragging();
        m_view->SelectDragDropTarget(-1);
        m_dropTarget = -1;
        return;
    }
    m_dropTarget = -1;
    if (m_view)
        m_view->SelectDragDropTarget(-1);
    if (app->IsDraggingObject(m_actInsId, reinterpret_cast<CWnd*>(GetHandlerWnd())))
        app->EndObjectDragging();
}

}  // namespace GridListCtrl
