// COXListHandler: tree lists (rows linked by their parent column, or levels of navigation nodes)
// and the expansion of node SQL.
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvAppGuiMod/lists/OXBaseListCtrl.h"
#include "OvAppGuiMod/lists/OXListHandler.h"
#include "OvAppGuiMod/lists/SqlMarkers.h"
#include "OvComClient/metadata/ISysDBGrid.h"
#include "OvComClient/metadata/ISysDBGridField.h"
#include "OvComClient/metadata/ISysNavTree.h"
#include "OvComClient/metadata/ISysNavTreeNode.h"

namespace GridListCtrl {

namespace {

// name=value;name=value, names and values trimmed, names without case.
COXObject ParseNodeParams(const CString& text) {
    // Each piece is cut at its first "=", so "a = 1; b=x=y; c" gives a the value "1" and b the
    // value "x=y", while c is skipped for having no "=".
    COXObject params;
    CStringArray pieces;
    COXStringHelper::Split(text, L";", pieces);
    for (INT_PTR i = 0; i < pieces.GetSize(); ++i) {
        int equals = pieces[i].Find(L'=');
        if (equals < 0)
            continue;
        CString name = pieces[i].Left(equals), value = pieces[i].Mid(equals + 1);
        name.Trim();
        value.Trim();
        if (!name.IsEmpty())
            params.SetAt(name, value);
    }
    return params;
}

}  // namespace

// Null means either a top-level item or one that was never linked; both end a climb towards the
// root.
COXObject* COXListHandler::GetParentItem(COXObject* item) const {
    auto found = m_parentItems.find(item);
    return found == m_parentItems.end() ? nullptr : found->second;
}

// Rewrites sql in place and collects the bound values through BindSqlMarkers. Sources are tried in
// a fixed order: NodeID of the row, node parameters, current filter, columns of the row and its
// ancestors, preset values. The result is 1 even if a marker found no value.
int COXListHandler::BuildNodeSQLParam(COXObject* row, CString& sql, CStringArray& values,
                                      const CString& sqlParam) {
    COXObject params = ParseNodeParams(sqlParam);
    BindSqlMarkers(sql, values, [&](const CString& marker) {
        MarkerValue value;
        if (marker.IsEmpty()) {
            value.kind = MarkerValue::Remove;
            return value;
        }
        CString found;
        // NodeID comes from the row itself, not from its ancestors, and is bound even when empty.
        // Without a row the marker goes through the sources below.
        if (marker.CompareNoCase(L"NODEID") == 0 && row) {
            value.kind = MarkerValue::Bind;
            value.text = row->GetValue(L"NodeID");
            return value;
        }
        // An empty parameter counts as absent, so the search goes on. The name is compared with
        // the whole marker, including any dot.
        if (params.Lookup(marker, found) && !found.IsEmpty()) {
            value.kind = MarkerValue::Bind;
            value.text = found;
            return value;
        }
        if (marker.CompareNoCase(L"PAM_SQLFILTER") == 0) {
            // The filter is a condition: its text goes in, its values stay bound.
            value.kind = MarkerValue::Paste;
            value.text = m_currentFilter.text;
            value.values.Append(m_currentFilter.values);
            return value;
        }
        int dot = marker.Find(L'.');
        // For "A.CODE" only CODE is looked up as a column.
        CString column = dot >= 0 ? marker.Mid(dot + 1) : marker;
        value.kind = MarkerValue::Bind;
        int depth = 0;
        // The nearest non-empty value wins, so the SQL of a child node can use a column of any
        // linked ancestor within the limit. The depth count also ends the climb if the parent
        // links ever form a loop.
        for (COXObject* item = row; item && depth <= kMaxTreeDepth; item = GetParentItem(item), ++depth) {
            if (item->Lookup(column, found) && !found.IsEmpty()) {
                value.text = found;
                return value;
            }
        }
        // The kind is already Bind, so a marker found nowhere still takes its place among the
        // bound values instead of being removed.
        m_presetValues.Lookup(column, value.text);
        return value;
    });
    return 1;
}

// Only grids of style 4 with auto tree method 1 have navigation nodes behind their rows; for other
// grids the map is not consulted.
ISysNavTreeNode* COXListHandler::GetRowDataTreeNode(COXObject* row) {
    if (!m_grid || !(m_grid->GetGridStyle() == 4 && m_grid->GetAutoTreeMethod() == 1))
        return nullptr;
    auto found = m_nodeItems.find(row);
    return found == m_nodeItems.end() ? nullptr : found->second;
}

void COXListHandler::LinkItem(COXObject* item, COXObject* parent, ISysNavTreeNode* node) {
    m_parentItems[item] = parent;
    m_nodeItems[item] = node;
}

// Rebuilds the whole tree, starting with the nodes whose parent id is 0.
void COXListHandler::DoSetupTreeListNodeRecords() {
    if (!m_view)
        return;
    m_view->DeleteListAllRecords();
    RemoveGridListItemData();
    // The flag covers the whole build and is lowered before the sink is told, so OnRowsAdded runs
    // with it at 0 and once for all rows.
    m_creatingRows = 1;
    // The counter restarts so that each rebuild can log the depth warning once.
    m_treeWarned = 0;
    SetupTreeNodes(nullptr, 0, 0);
    m_creatingRows = 0;
    if (m_view->GetRecordListSink())
        m_view->GetRecordListSink()->OnRowsAdded();
}

void COXListHandler::SetupTreeListNodeRecords(COXObject* parent, int parentNodeId, int) {
    SetupTreeNodes(parent, parentNodeId, 0);
}

// Scans the full node list for the children of parentNodeId, creates their items under parent and
// calls itself for each item. A node below a query node is therefore expanded once for every row
// of that query.
void COXListHandler::SetupTreeNodes(COXObject* parent, int parentNodeId, int depth) {
    if (!m_navTree || !m_view)
        return;
    if (depth > kMaxTreeDepth) {
        // LoadTreeNodeItemAt shares this counter, so a deep tree logs one warning, not one per
        // branch.
        if (!m_treeWarned++)
            g_AppLogger.LogWarn(L"Navigation nodes deeper than %d levels are not shown", kMaxTreeDepth);
        return;
    }
    CArray<ISysNavTreeNode*>& nodes = m_navTree->GetNodes();
    for (INT_PTR i = 0; i < nodes.GetSize(); ++i) {
        ISysNavTreeNode* node = nodes[i];
        if (!node || node->GetParentID() != parentNodeId)
            continue;
        CString sql = node->GetNodeSQL();
        CString resId;
        resId.Format(L"%d", node->GetResID());
        int type = node->GetNodeType();
        // A node of type 0 gives one item whatever its SQL returns; the query only adds columns to
        // it.
        if (type == 0) {
            COXObject bag;
            if (!sql.IsEmpty()) {
                CStringArray values;
                BuildNodeSQLParam(parent, sql, values, node->GetSQLParam());
                ReadFirstRow(sql, values, node->GetSQLExePos(), bag);
            }
            // The node text is set after the read, so it replaces a query column with the name of
            // the first grid column.
            if (ISysDBGridField* first = m_view->GetColumnDBGridField(0))
                bag.SetAt(first->GetFieldName(), node->GetNodeText());
            if (COXObject* item = m_view->CreateTreeListNodeRecord(parent, bag)) {
                // The link must exist before descending, because the markers of child nodes are
                // resolved by climbing the parent links.
                LinkItem(item, parent, node);
                SetupTreeNodes(item, node->GetNodeID(), depth + 1);
            }
        } else if (type >= 1 && type <= 4) {
            if (sql.IsEmpty())
                continue;
            CStringArray values;
            BuildNodeSQLParam(parent, sql, values, node->GetSQLParam());
            COXRecordSet rows;
            ReadAllRows(sql, values, node->GetSQLExePos(), rows);
            for (int r = 0; r < rows.GetCount(); ++r) {
                COXObject bag;
                // For type 4 the resource id of the node is written over any PAM_RESID the query
                // returned; for types 1 to 3 it is set first and the row's columns are added after
                // it.
                if (type == 4) {
                    bag = *rows.GetAt(r);
                    bag.SetAt(L"PAM_RESID", resId);
                } else {
                    bag.SetAt(L"PAM_RESID", resId);
                    bag.Append(*rows.GetAt(r));
                }
                COXObject* item = m_view->CreateTreeListNodeRecord(parent, bag);
                if (!item)
                    continue;
                LinkItem(item, parent, node);
                SetupTreeNodes(item, node->GetNodeID(), depth + 1);
                // Type 4 nests within itself: the same node is run again under each of its items,
                // after the child nodes have been added.
                if (type == 4)
                    LoadTreeNodeItemAt(item, node, depth + 1);
            }
        }
    }
}

void COXListHandler::LoadTreeNodeItem(COXObject* item, ISysNavTreeNode* node) {
    LoadTreeNodeItemAt(item, node, 0);
}

// Runs the node's SQL with item as the row, so its columns fill the markers, and repeats this for
// each child. If 1 returns 2 and 3, everything under 2 is built before 3 is added. A branch ends
// when its query returns no rows.
void COXListHandler::LoadTreeNodeItemAt(COXObject* item, ISysNavTreeNode* node, int depth) {
    if (!node || !m_view)
        return;
    // This limit is what stops data that leads back to itself, such as 1 to 2 to 1, since no
    // visited ids are kept here.
    if (depth > kMaxTreeDepth) {
        if (!m_treeWarned++)
            g_AppLogger.LogWarn(L"Navigation node %d stops at %d levels", node->GetNodeID(), kMaxTreeDepth);
        return;
    }
    CString sql = node->GetNodeSQL();
    CStringArray values;
    BuildNodeSQLParam(item, sql, values, CString());
    COXRecordSet rows;
    ReadAllRows(sql, values, node->GetSQLExePos(), rows);
    CString resId;
    resId.Format(L"%d", node->GetResID());
    for (int r = 0; r < rows.GetCount(); ++r) {
        COXObject bag(*rows.GetAt(r));
        bag.SetAt(L"PAM_RESID", resId);
        COXObject* child = m_view->CreateTreeListNodeRecord(item, bag);
        if (!child)
            continue;
        LinkItem(child, item, node);
        SetupTreeNodes(child, node->GetNodeID(), depth + 1);
        LoadTreeNodeItemAt(child, node, depth + 1);
    }
}

// This overload runs no queries: the rows are already loaded and are linked through the parent id
// column of the grid.
void COXListHandler::SetupTreeListNodeRecords(COXObject* parent, int parentId, COXRecordSet& rows) {
    std::set<int> visited;
    SetupTreeByParent(parent, parentId, rows, visited);
}

// Each call goes through all rows and takes those whose parent column equals parentId. With
// id/parent pairs 1/0, 2/1 and 3/1 and a start at 0, item 1 is created first, then 2 and 3 under
// it.
void COXListHandler::SetupTreeByParent(COXObject* parent, int parentId, COXRecordSet& rows,
                                       std::set<int>& visited) {
    if (!m_grid || !m_view)
        return;
    CString rowIdField = m_grid->GetRowIDField(), parentField = m_grid->GetPRowIDField();
    if (rowIdField.IsEmpty() || parentField.IsEmpty())
        return;
    // The set holds just the ids on the path from the start to this level.
    visited.insert(parentId);
    for (int r = 0; r < rows.GetCount(); ++r) {
        COXObject* row = rows.GetAt(r);
        if (!row || COXStringHelper::ParseINT(row->GetValue(parentField)) != parentId)
            continue;
        int id = COXStringHelper::ParseINT(row->GetValue(rowIdField));
        COXObject* item = m_view->CreateTreeListNodeRecord(parent, *row);
        if (!item)
            continue;
        m_parentItems[item] = parent;
        // The check follows the creation of the item, so the repeated row is still shown once.
        // With 1 under 2 and 2 under 1, a start at 2 creates 1, then 2 below it, and stops.
        if (visited.count(id)) {
            // A cycle (or a row that is its own parent): the branch stops here.
            g_AppLogger.LogWarn(L"Grid %d: row %d is its own ancestor; its children are not shown",
                                m_grid->GetDBGridID(), id);
            continue;
        }
        SetupTreeByParent(item, id, rows, visited);
    }
    // Removing the id on the way out lets the same id be expanded again in another branch, where
    // it is no cycle.
    visited.erase(parentId);
}

}  // namespace GridListCtrl
