// COXNaveTreeHandler: a node dragged from the tree, and records dropped on a node.
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OvAppGuiMod/pages/OXNaveTreeHandler.h"
#include "OvComClient/metadata/ISysNavTreeNode.h"
#include "OvComClient/services/ISQLClient.h"

namespace NaveTreeCtrl {

namespace {

// The dragged rows: every "RECORD_ITEM" (one per list row) or, without them, every "RECORD".
std::vector<COXObject> ReadDraggedRecords(const CString& text) {
    // The two tag names are tried in order and the first one that yields rows wins, so the two
    // kinds are never mixed. The closing ">" is part of the search text, which keeps "<RECORD>"
    // from matching "<RECORD_ITEM>".
    std::vector<COXObject> rows;
    if (text.IsEmpty())
        return rows;
    for (const wchar_t* name : {L"RECORD_ITEM", L"RECORD"}) {
        int at = 0;
        CString open = CString(L"<") + name + L">", close = CString(L"</") + name + L">";
        while ((at = text.Find(open, at)) >= 0) {
            int end = text.Find(close, at);
            // An opening tag without its closing tag ends the scan for this name; rows read before
            // it are kept.
            if (end < 0)
                break;
            COXObject row;
            COXStringHelper::ParseProperty(text.Mid(at, end + close.GetLength() - at), &row, 1);
            rows.push_back(row);
            // The search goes on behind the closing tag. With "<RECORD>" at 0 and "</RECORD>" at
            // 20, which is 9 characters long, the row is the first 29 characters and the next
            // search starts at 29.
            at = end + close.GetLength();
        }
        if (!rows.empty())
            break;
    }
    return rows;
}

// An empty condition allows the drop. Otherwise only a result of exactly 1 does, so any other
// result counts as a refusal. The macros are replaced in a copy, which leaves the context's
// condition intact for the next dragged record.
bool DropAllowed(const CString& condition, COXObject* target, COXObject* dragged) {
    if (condition.IsEmpty())
        return true;
    CString expression = condition;
    COXStringHelper::ReplaceParam(expression, target, CString(), dragged);
    return COXStringHelper::CalcBOOLExpress(expression, target) == 1;
}

}  // namespace

// The item is selected before the checks, so it stays selected even when the drag is refused. The
// context is filled only after the last check, so a refused drag leaves it untouched.
BOOL COXNaveTreeHandler::OnBeginDrag(int item, NAVDRAGCONTEXT& context) {
    if (!m_tree)
        return FALSE;
    m_tree->SelectItem(item);
    COXObject* record = GetItemRecord(item);
    ISysNavTreeNode* node = GetRecordTreeNode(record);
    if (!record || !node || !node->GetEnableDragDrop() || node->GetResID() < 1)
        return FALSE;
    // A drag needs a stored record, because the drop writes to the table by resource id and record
    // id.
    int recordId = COXStringHelper::ParseINT(RecordIdOf(node, *record));
    if (recordId < 1)
        return FALSE;
    if (!node->GetDragIFExpression().IsEmpty() &&
        COXStringHelper::CalcBOOLExpress(node->GetDragIFExpression(), record) != 1)
        return FALSE;
    // A node that names no target act instance of its own uses the one this tree belongs to.
    context.nContextID = node->GetDragDropTargetActInsID() ? node->GetDragDropTargetActInsID() : m_actInsId;
    context.nTargetResID = node->GetDragDropTargetResID();
    context.nTargetResPos = node->GetDragDropTargetResPos();
    context.nSQLExePos = node->GetDragDropSQLExePos();
    context.bEnableNullInsID = node->GetEnableNullDragDropInsID();
    context.strDraggingField = node->GetDraggingFieldName();
    context.strRefTargetField = node->GetRefTargetFieldName();
    // The cookie marks the tree the drag came from. DropDraggingObject compares it with its own to
    // tell a move inside the tree from a drop out of another window.
    context.nSourceTree = GetCookie();
    // Both id lists hold a single entry here. They are strings because DropFromOtherWindow splits
    // them at commas and pairs them by position.
    context.strResIDs.Format(L"%d", node->GetResID());
    context.strResInstIDs.Format(L"%d", recordId);
    context.strRecords.Empty();
    context.strPreDropActInsIDs = node->GetPreDragDropActInsIDs();
    context.strEndDropActInsIDs = node->GetEndDragDropActInsIDs();
    context.strDragIF = node->GetDragIFExpression();
    context.strDropIF = node->GetDropIFExpression();
    // The context carries no item number, so the source is remembered here for a drop in the same
    // tree.
    m_dragSource = item;
    m_dropTarget = 0;
    return TRUE;
}

// The checks on the target apply to both kinds of drop; after them the cookie decides the path.
// For a move inside the tree the table is written first and the items are rearranged afterwards,
// so a failed write leaves the dragged item in its place.
BOOL COXNaveTreeHandler::DropDraggingObject(NAVDRAGCONTEXT& context, int target) {
    COXObject* targetRecord = GetItemRecord(target);
    if (!targetRecord) {
        g_AppLogger.LogError(L"Drag target has no data!");
        return FALSE;
    }
    ISysNavTreeNode* targetNode = GetRecordTreeNode(targetRecord);
    if (!targetNode || targetNode->GetResID() < 1) {
        g_AppLogger.LogError(L"Drag target has no tree node or tree node res id = 0!");
        return FALSE;
    }
    if (targetNode->GetResID() != context.nTargetResID) {
        g_AppLogger.LogError(L"Drag target has tree node res id != %d,is %d", context.nTargetResID,
                             targetNode->GetResID());
        return FALSE;
    }
    // A target without a record id, such as a plain grouping node, is accepted only if the source
    // node's settings allow it.
    if (COXStringHelper::ParseINT(targetRecord->GetValue(L"PAM_RESINSTID")) <= 0 &&
        !context.bEnableNullInsID) {
        g_AppLogger.LogError(L"Drag target has tree node res ins id");
        return FALSE;
    }
    if (context.strRefTargetField.IsEmpty() || context.strDraggingField.IsEmpty()) {
        g_AppLogger.LogError(L"Drag target has tree node parent node row id is empty or row id is empty.");
        return FALSE;
    }
    // The link is made by copying a value from the target record into the dragged one. If the
    // target's reference field holds 7, the dragging field of the dragged record becomes 7.
    CString newValue = targetRecord->GetValue(context.strRefTargetField);
    ISQLClient* client = GetSQLClient();
    // Item numbers mean something only within one tree, so m_dragSource must not be used for a
    // drag that came from elsewhere.
    if (context.nSourceTree != GetCookie())
        return DropFromOtherWindow(context, target, newValue);

    int source = m_dragSource;
    if (!source || source == target) {
        g_AppLogger.LogError(
            L"Drag target has tree node tree item is null or source htreeitem equal dest htreeitem.");
        return FALSE;
    }
    // The source is already a child of this target, so there is nothing to move.
    if (m_tree->GetParent(source) == target) {
        g_AppLogger.LogError(L"Drag target has tree node tree parent equal dest htreeitem.");
        return FALSE;
    }
    COXObject* sourceRecord = GetItemRecord(source);
    if (!sourceRecord) {
        g_AppLogger.LogError(L"Drag target has no item data.");
        return FALSE;
    }
    if (!DropAllowed(context.strDropIF, targetRecord, sourceRecord)) {
        g_AppLogger.LogError(L"Cannot drop at the drag target");
        return FALSE;
    }
    ISysNavTreeNode* sourceNode = GetRecordTreeNode(sourceRecord);
    if (!sourceNode || sourceNode->GetResID() < 1) {
        g_AppLogger.LogError(L"drag item has no itemdata");
        return FALSE;
    }
    // This walks from the target up to the top and refuses when it meets the source, because a
    // subtree cannot be copied into itself. With source 5 and target 9 below 7 below 5, it visits
    // 9, 7, 5 and stops. The depth limit ends the walk even if the parents never reach 0.
    for (int up = target, depth = 0; up && depth < 4096; up = m_tree->GetParent(up), ++depth) {
        if (up == source) {
            g_AppLogger.LogError(L"drag item is child of target child");
            return FALSE;
        }
    }
    // A target whose children were never loaded gets them now, before the move, so that a later
    // expansion does not read the moved record a second time.
    if (COXStringHelper::ParseINT(targetRecord->GetValue(L"SUBNODELOADFLAG")) == 0)
        LoadChildNodes(target, targetNode->GetNodeID());
    // Only the dragging field is written, with the record's key.
    COXObject values;
    values.SetAt(context.strDraggingField, newValue);
    CString error;
    int code = 0;
    // A missing client takes the same way out as a failed write, with an empty error text.
    if (!client ||
        !client->UpdateResTableRecord(sourceNode->GetResID(),
                                      COXStringHelper::ParseINT(sourceRecord->GetValue(L"PAM_RESINSTID")),
                                      &values, context.nSQLExePos, context.nTargetResPos, &error, &code)) {
        ShowErrorText(error);
        return FALSE;
    }
    // The record in memory has to follow the table before the items are copied, as conditions and
    // labels are worked out from it.
    sourceRecord->SetAt(context.strDraggingField, newValue);
    // The old parent is read now, because the source item no longer exists once it has been
    // deleted.
    int oldParent = m_tree->GetParent(source);
    std::vector<std::pair<int, int>> copied;
    int copy = m_tree->CopySubtree(source, target, 0, copied);
    if (!copy) {
        g_AppLogger.LogError(L"insert item and its child items failed");
        return FALSE;
    }
    {
        // Each pair holds an old item and its copy. The node data is handed over for the whole
        // subtree while the old items still exist; deleting first would leave nothing to hand over
        // from.
        std::lock_guard<std::recursive_mutex> guard(m_recordMutex);
        for (const auto& [from, to] : copied)
            SetTreeItemNode(from, to);
    }
    m_tree->DeleteItem(source);
    m_tree->SetItemHasChildren(target, true);
    m_tree->SelectItem(copy);
    // This test has to come after the delete, otherwise the source would still be counted among
    // the children.
    if (oldParent && m_tree->GetChildren(oldParent).empty())
        m_tree->SetItemHasChildren(oldParent, false);
    m_dragSource = 0;
    return TRUE;
}

// Handles the pairs of resource id and record id one by one. A pair that is invalid, refused by
// the condition or not written is skipped and the rest go on, so TRUE means the drop was
// processed, not that every record was written. The caller has already checked that the target has
// a record.
BOOL COXNaveTreeHandler::DropFromOtherWindow(NAVDRAGCONTEXT& context, int target, const CString& newValue) {
    COXObject* targetRecord = GetItemRecord(target);
    std::vector<COXObject> records = ReadDraggedRecords(context.strRecords);
    CStringArray resIds, recordIds;
    COXStringHelper::Split(context.strResIDs, L",", resIds);
    COXStringHelper::Split(context.strResInstIDs, L",", recordIds);
    // The lists are matched by position, so "3,3" and "10,11" stand for the records (3, 10) and
    // (3, 11). Lists of different length cannot be paired and stop the drop.
    if (resIds.GetSize() == 0 || resIds.GetSize() != recordIds.GetSize()) {
        g_AppLogger.LogError(L"res inst item count not equal");
        return FALSE;
    }
    ISQLClient* client = GetSQLClient();
    // Row values go to the actions only if there is exactly one row per pair. With three pairs and
    // two rows it is unclear which row belongs where, so the actions get just the ids.
    bool onePerPair = records.size() == static_cast<size_t>(resIds.GetSize());
    std::vector<std::pair<ResPair, COXObject>> written;
    for (INT_PTR i = 0; i < resIds.GetSize(); ++i) {
        int resId = COXStringHelper::ParseINT(resIds[i]), recordId = COXStringHelper::ParseINT(recordIds[i]);
        if (resId < 1 || recordId < 1)
            continue;
        // The row is taken by the index in the full list, so a skipped pair does not shift the
        // rows of those after it. A pair without a row is tested against the condition with an
        // empty record.
        COXObject dragged = static_cast<size_t>(i) < records.size() ? records[i] : COXObject();
        if (!DropAllowed(context.strDropIF, targetRecord, &dragged))
            continue;
        // Only the dragging field is written, so changes made since the drag began stay.
        COXObject values;
        values.SetAt(context.strDraggingField, newValue);
        CString error;
        int code = 0;
        if (!client || !client->UpdateResTableRecord(resId, recordId, &values, context.nSQLExePos,
                                                     context.nTargetResPos, &error, &code)) {
            ShowErrorText(error);
            continue;
        }
        // The copy takes the new value too, so the actions below and m_lastDropped see the record
        // as it was written.
        dragged.SetAt(context.strDraggingField, newValue);
        written.emplace_back(ResPair{resId, recordId}, dragged);
        // These actions run right after the write of their own record and before the next pair is
        // looked at.
        if (!context.strPreDropActInsIDs.IsEmpty()) {
            COXObject args;
            args.SetParamValue(L"PAM_RESID", resId);
            args.SetParamValue(L"PAM_RESINSTID", recordId);
            if (onePerPair) {
                // The properties are passed both as one document and as separate fields, so an
                // action can read either form.
                args.SetAt(L"PAM_RESINSTPROPS", COXStringHelper::toString(&dragged));
                args.Append(dragged);
            }
            HandleActInstIDs(context.strPreDropActInsIDs, &args);
        }
    }
    m_tree->SelectItem(target);
    // These actions wait until all pairs have been handled and the target is selected. They run
    // once per written record and also receive the target's fields, appended last.
    if (!context.strEndDropActInsIDs.IsEmpty()) {
        for (auto& [pair, dragged] : written) {
            COXObject args;
            args.SetParamValue(L"PAM_RESID", pair.first);
            args.SetParamValue(L"PAM_RESINSTID", pair.second);
            if (onePerPair) {
                args.SetAt(L"PAM_RESINSTPROPS", COXStringHelper::toString(&dragged));
                args.Append(dragged);
            }
            args.Append(targetRecord);
            HandleActInstIDs(context.strEndDropActInsIDs, &args);
        }
    }
    // The list is replaced, not extended: it holds the records written by the latest drop, and is
    // empty if none were.
    m_lastDropped.clear();
    for (auto& [pair, dragged] : written)
        m_lastDropped.push_back(dragged);
    return TRUE;
}

}  // namespace NaveTreeCtrl
