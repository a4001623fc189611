// COXNaveTreeHandler: the tree's actions that add, update, decorate and reorder items.
#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OvAppGuiMod/pages/OXNaveTreeHandler.h"
#include "OvComClient/metadata/ActContextFrame.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysNavTree.h"
#include "OvComClient/metadata/ISysNavTreeNode.h"
#include "OvComClient/metadata/ISysTableDict.h"
#include "OvComClient/services/ISQLClient.h"

namespace NaveTreeCtrl {

namespace {

// The fragment gets a single root element so that it parses as one document: "<NAME>Pump</NAME>"
// becomes "<ROOT><NAME>Pump</NAME></ROOT>". An empty fragment gives an empty bag.
COXObject ReadBag(const CString& inner) {
    COXObject bag;
    if (!inner.IsEmpty())
        COXStringHelper::ParseProperty(L"<ROOT>" + inner + L"</ROOT>", &bag, 1);
    return bag;
}

// A property document, wrapped in "<ROOT>" unless it is one already.
COXObject ReadRecordDocument(const CString& text) {
    COXObject bag;
    if (text.IsEmpty())
        return bag;
    // The text is first parsed as it stands. If that fails or yields no fields, the wrapped form
    // replaces the result.
    if (!COXStringHelper::ParseProperty(text, &bag, 1) || bag.IsEmpty())
        bag = ReadBag(text);
    return bag;
}

}  // namespace

// Finds an item in one of four ways: by ids given directly (0), by ids read with two queries (1),
// by tree node id (2) or by the selection (3). Methods 0 to 2 return -1 when nothing matches.
// Method 3 passes on the selection, which may be 0, so callers have to treat that case separately.
int COXNaveTreeHandler::LocateItem(ISysActInstContext& context, int method, const wchar_t* resIdName,
                                   const wchar_t* recordIdName, const wchar_t* nodeIdName) {
    switch (method) {
        case 0: {
            // A record id of 0 is accepted here, unlike in method 1, and an extra match expression
            // can narrow the search among items of the same record.
            int resId = context.GetIntParam(resIdName, 1);
            int recordId = context.GetIntParam(recordIdName, 1);
            CString condition = context.GetParam(L"PAM_PARENT_MATCHEXPR", 1);
            int item = resId > 0 && recordId >= 0 ? FindResInstNodeRecord(resId, recordId, condition) : 0;
            return item ? item : -1;
        }
        case 1: {
            int position = context.GetIntParam(L"PAM_SQLEXEPOS", 1);
            COXObject resRow, idRow;
            CStringArray none;
            // Each query gives one of the ids in its first row, in a column named like the
            // caller's parameter. A query without a row leaves its bag empty, and the id test
            // below then decides.
            ReadFirst(context.GetParam(L"PAM_GETPARENTRESIDSQL", 1), none, position, resRow);
            ReadFirst(context.GetParam(L"PAM_GETPARENTINSIDSQL", 1), none, position, idRow);
            int resId = COXStringHelper::ParseINT(resRow.GetValue(resIdName));
            int recordId = COXStringHelper::ParseINT(idRow.GetValue(recordIdName));
            int item = resId > 0 && recordId > 0 ? FindResInstNodeRecord(resId, recordId) : 0;
            return item ? item : -1;
        }
        case 2: {
            int item = FindNodeItem(context.GetIntParam(nodeIdName, 1));
            return item ? item : -1;
        }
        case 3:
            return m_tree ? m_tree->GetSelectedItem() : -1;
        default:
            return -1;
    }
}

// Starts the label editor on the selected item (0) or on the item of a given record (1). Another
// value leaves the item at 0 and ends with the debug entry. The result is an empty string in all
// cases, including after an exception, which is caught and logged here.
CString COXNaveTreeHandler::CallEditNaveTreeNodeField(const wchar_t* xml) {
    return RunActContextFrame(xml, [&](ISysActInstContext& context) {
        try {
            int which = context.GetIntParam(L"PAM_EDITWHICHNODE", 1);
            int item = 0;
            if (which == 0)
                item = m_tree ? m_tree->GetSelectedItem() : 0;
            else if (which == 1)
                item = FindResInstNodeRecord(context.GetIntParam(L"PAM_RESID", 1),
                                             context.GetIntParam(L"PAM_RESINSTID", 1));
            ISysNavTreeNode* node = GetRecordTreeNode(GetItemRecord(item));
            if (!item || !node) {
                g_AppLogger.LogDebug(L"To edit nave treenode cannot find edit item.");
                return CString();
            }
            if (COXStringHelper::ParseINT(node->GetProp(L"EnableLabelEdit")))
                m_tree->BeginLabelEdit(item);
        } catch (...) {
            g_AppLogger.LogError(L"====CallEditNaveTreeNodeField toke place unknown error");
        }
        return CString();
    });
}

// Adds an item for a record whose values come with the call; nothing in this method writes to the
// table. The order is: find the parent, load its children, look for a duplicate, add the item,
// load its own children. CallCreateNewNodeRecord is the counterpart that inserts the row first.
CString COXNaveTreeHandler::CallAddNewNaveTreeNode(const wchar_t* xml) {
    return RunActContextFrame(xml, [&](ISysActInstContext& context) {
        ISysNavTreeNode* node =
            m_navTree ? m_navTree->GetNodeByID(context.GetIntParam(L"PAM_NAVNODEID", 1)) : nullptr;
        COXObject values = ReadRecordDocument(context.GetParam(L"PAM_RESINSTPROPS", 1));
        if (!node || values.IsEmpty() || !m_tree)
            return CString();
        int method = context.GetIntParam(L"PAM_GETPARENTNODEMTHD", 1);
        int parent =
            LocateItem(context, method, L"PAM_PARENT_RESID", L"PAM_PARENT_RESINSTID", L"PAM_PARENTNODEID");
        // Method 3 answers 0 when nothing is selected, which counts as no parent just like the -1
        // of the other methods.
        if (parent < 0 || (method == 3 && parent == 0)) {
            if (method == 2)
                g_AppLogger.LogError(L"Cannot locate parent item no parent node id=%d",
                                     context.GetIntParam(L"PAM_PARENTNODEID", 1));
            else if (method == 0 || method == 1)
                g_AppLogger.LogError(L"Cannot locate parent item ParentResID=%d,ParentInsID=%d",
                                     context.GetIntParam(L"PAM_PARENT_RESID", 1),
                                     context.GetIntParam(L"PAM_PARENT_RESINSTID", 1));
            return CString();
        }
        COXObject* parentRecord = GetItemRecord(parent);
        ISysNavTreeNode* parentNode = GetRecordTreeNode(parentRecord);
        // The parent's children are loaded before the new item is added. The record may already be
        // among them, which the duplicate check below then finds; loading them later could show
        // the same record twice.
        if (parentRecord && parentNode && parentRecord->GetValue(L"SUBNODELOADFLAG") != L"1") {
            LoadChildNodes(parent, parentNode->GetNodeID());
            m_tree->SetItemHasChildren(parent, true);
        }
        auto record = std::make_unique<COXObject>(values);
        // Preparation has to come before the pair is taken, as the pair is worked out from the
        // prepared record.
        PrepareRecord(node, *record);
        ResPair pair = PairOf(node, *record);
        // A record already shown under this parent is not added again; the parent is just expanded
        // to reveal it. Records without a complete pair of ids cannot be compared and are added.
        if (pair.first > 0 && pair.second > 0 && FindChildTreeItem(parent, pair.first, pair.second)) {
            m_tree->Expand(parent);
            return CString();
        }
        // Ownership of the record passes to the new item, so the local pointer is empty from here
        // on.
        int item = AddTreeNodeItem(node, parent, std::move(record));
        if (!item)
            return CString();
        if (parent)
            m_tree->SetItemHasChildren(parent, true);
        LoadChildNodes(item, node->GetNodeID());
        if (parent)
            m_tree->Expand(parent);
        return CString();
    });
}

// Inserts a new row with the preset values and then shows it as an item. All checks on the node
// and its resource come before the insert, so an unusable node leaves no row behind. Once the row
// exists, a parent that cannot be found no longer stops the call: the item is added at the top
// level.
CString COXNaveTreeHandler::CallCreateNewNodeRecord(const wchar_t* xml) {
    return RunActContextFrame(xml, [&](ISysActInstContext& context) {
        try {
            ISysNavTreeNode* node =
                m_navTree ? m_navTree->GetNodeByID(context.GetIntParam(L"PAM_NAVNODEID", 1)) : nullptr;
            if (!node || !m_tree) {
                g_AppLogger.LogDebug(L"CallCreateNewNodeRecord ther is no navertree node id to create.");
                return CString();
            }
            int resId = node->GetResID();
            if (resId <= 0) {
                g_AppLogger.LogError(L"导航树结点:%d未指定资源编号=%d", node->GetNodeID(), resId);
                return CString();
            }
            IComClientObject* metadata = GetClientObject();
            if (!metadata || !metadata->GetResObject(resId, 0, nullptr)) {
                g_AppLogger.LogError(L"导航树结点:%d指定资源编号:%d不存在对象", node->GetNodeID(), resId);
                return CString();
            }
            COXObject values = ReadBag(context.GetParam(L"PAM_PRESETVALUE", 1));
            ISQLClient* client = GetSQLClient();
            int newId = 0;
            CString error;
            // The insert returns the new record id through newId, which the item needs below. The
            // preset bag is passed by address and used again for the item's record.
            if (!client || !client->AddNewResTableRecord(resId, &newId, &values, node->GetSQLExePos(), 0,
                                                         &error, nullptr)) {
                ShowErrorText(error);
                return CString();
            }
            // The ids are added before the record is copied, because label edits, look changes and
            // reordering later read PAM_RESINSTID from the item's record to find its row.
            values.SetAt(L"PAM_RESINSTID", COXStringHelper::toString(newId));
            values.SetAt(L"PAM_RESID", COXStringHelper::toString(resId));
            int method = context.GetIntParam(L"PAM_GETPARENTNODEMTHD", 1);
            // Only methods 0 to 2 are used here. Method 3, the selection, gives -1 and so leads to
            // the top level.
            int parent = method >= 0 && method <= 2 ? LocateItem(context, method, L"PAM_PARENT_RESID",
                                                                 L"PAM_PARENT_RESINSTID", L"PAM_PARENTNODEID")
                                                    : -1;
            if (parent < 0) {
                g_AppLogger.LogError(L"To create new nave tree node record,but there is no parent item");
                // Parent 0 stands for the top level; the steps below that mark and expand a parent
                // are skipped for it.
                parent = 0;
            }
            auto record = std::make_unique<COXObject>(values);
            PrepareRecord(node, *record);
            int item = AddTreeNodeItem(node, parent, std::move(record));
            if (!item)
                return CString();
            if (parent) {
                m_tree->SetItemHasChildren(parent, true);
                m_tree->Expand(parent);
            }
            LoadChildNodes(item, node->GetNodeID());
            m_tree->SelectItem(item);
        } catch (...) {
            g_AppLogger.LogDebug(L"COXNaveTreeHandler::CallCreateNewNodeRecord Unkown Error");
        }
        return CString();
    });
}

// Merges changed values into the loaded items that show a record and redraws them; the table is
// not written. A record that is not loaded is no error, and the call simply ends.
CString COXNaveTreeHandler::CallUpdateNavTreeRecord(const wchar_t* xml) {
    return RunActContextFrame(xml, [&](ISysActInstContext& context) {
        // A non-zero PAM_RESIDFROM takes the resource id from PAM_DYNRESID, otherwise it comes
        // from PAM_RESID.
        int resId =
            context.GetIntParam(context.GetIntParam(L"PAM_RESIDFROM", 1) ? L"PAM_DYNRESID" : L"PAM_RESID", 1);
        int recordId = context.GetIntParam(L"PAM_RESINSTID", 1);
        COXObject values = ReadRecordDocument(context.GetParam(L"PAM_RESINSTPROPS", 1));
        if (resId <= 0 || recordId <= 0)
            return CString();
        // The lock is held over both loops so that neither map changes under them.
        // DecorateTreeItem takes the same mutex again when it stores legends, which works only
        // because the mutex is recursive.
        std::lock_guard<std::recursive_mutex> guard(m_recordMutex);
        auto found = m_pairs.find({resId, recordId});
        if (found == m_pairs.end())
            return CString();
        // One record can be shown in several places, each with its own copy, so all copies listed
        // for the pair are updated. The item number is found by searching for the owner of the
        // copy.
        for (COXObject* record : found->second) {
            for (auto& [item, owned] : m_items) {
                if (owned.get() != record)
                    continue;
                ISysNavTreeNode* node = GetRecordTreeNode(record);
                if (!node)
                    break;
                record->Append(values);
                DecorateTreeItem(item, node);
                break;
            }
        }
        return CString();
    });
}

// Sets fields of the item's record in memory and then rebuilds its look. The method tells how to
// read a value: 0 takes it as it is, 1 calculates it as an expression, 2 runs it as a query. FALSE
// means the item has no record or no tree node; a query without a row does not change the result.
BOOL COXNaveTreeHandler::SetTreeItemFieldData(int item, int method, const CString& valueText, BOOL textOnly,
                                              int position) {
    COXObject* record = GetItemRecord(item);
    ISysNavTreeNode* node = GetRecordTreeNode(record);
    if (!record || !node)
        return FALSE;
    COXObject values = ReadBag(valueText);
    POSITION pos = values.GetStartPosition();
    // The fields are set one at a time, so an expression or query sees the values that were set
    // before it, in the order in which the bag hands them out.
    while (pos) {
        CString field, value;
        values.GetNextAssoc(pos, field, value);
        if (method == 0) {
            record->SetAt(field, value);
        } else if (method == 1) {
            // The macros are put into the expression as text before it is calculated. With QTY at
            // 4, "@QTY@*2" becomes "4*2" and gives 8.
            ExpandNodeMacros(item, value, CString(), nullptr);
            record->SetAt(field, COXStringHelper::toString(COXStringHelper::CalcExpressValue(value, record)));
        } else if (method == 2) {
            // Macros stand as values and are bound.
            CStringArray bound;
            ExpandNodeMacros(item, value, CString(), &bound);
            COXObject row;
            // The query has to return a column with the same name as the field. Without a row the
            // field keeps its old value.
            if (ReadFirst(value, bound, position, row))
                record->SetAt(field, row.GetValue(field));
        }
    }
    DecorateTreeItem(item, node);
    (void)textOnly;
    return TRUE;
}

// Works in two stages: first the matching items are collected, then the values are set on them.
// This way the records and labels are changed when the loops over the maps are finished and their
// lock is released.
CString COXNaveTreeHandler::CallSetNavTreeNodeFieldData(const wchar_t* xml) {
    return RunActContextFrame(xml, [&](ISysActInstContext& context) {
        std::vector<int> items;
        int method = context.GetIntParam(L"PAM_GETNODEMETHOD", 1);
        if (method == 0) {
            int resId = context.GetIntParam(L"PAM_NODERESID", 1);
            CStringArray ids;
            COXStringHelper::Split(context.GetParam(L"PAM_NODEINSID", 1), L",", ids);
            // The ids come as a comma-separated list, and spaces are trimmed: "12, 15" gives 12
            // and 15. A resource id below 1 skips the whole loop. Negative record ids are passed
            // over, while 0 is looked up like the others.
            for (INT_PTR i = 0; resId > 0 && i < ids.GetSize(); ++i) {
                CString id = ids[i];
                id.Trim();
                int recordId = COXStringHelper::ParseINT(id);
                if (recordId < 0)
                    continue;
                std::lock_guard<std::recursive_mutex> guard(m_recordMutex);
                auto found = m_pairs.find({resId, recordId});
                if (found == m_pairs.end())
                    continue;
                // All items showing the record are collected, not just the first. An id listed
                // twice puts its items in twice, and the values are then set on them twice.
                for (COXObject* record : found->second)
                    for (auto& [item, owned] : m_items)
                        if (owned.get() == record)
                            items.push_back(item);
            }
        } else if (method == 1) {
            COXObject resRow, idRow;
            CStringArray none;
            int position = context.GetIntParam(L"PAM_SQLEXEPOS", 1);
            ReadFirst(context.GetParam(L"PAM_GETNODERESIDSQL", 1), none, position, resRow);
            ReadFirst(context.GetParam(L"PAM_GETNODEINSIDSQL", 1), none, position, idRow);
            int resId = COXStringHelper::ParseINT(resRow.GetValue(L"PAM_RESID"));
            int recordId = COXStringHelper::ParseINT(idRow.GetValue(L"PAM_RESINSTID"));
            // Unlike method 0, this takes the single item the search returns, even if the record
            // is shown in several places.
            if (int item = resId > 0 && recordId > 0 ? FindResInstNodeRecord(resId, recordId) : 0)
                items.push_back(item);
        } else if (method == 2) {
            if (int item = FindNodeItem(context.GetIntParam(L"PAM_NAVTREENODEID", 1)))
                items.push_back(item);
        }
        for (int item : items)
            SetTreeItemFieldData(
                item, context.GetIntParam(L"PAM_FIELDVALMETHOD", 1), context.GetParam(L"PAM_FIELDVALUE", 1),
                context.GetIntParam(L"PAM_CHANGETEXTONLY", 1), context.GetIntParam(L"PAM_VALSQLEXXPOS", 1));
        return CString();
    });
}

// Sets one field in the item's record and then in its table row. The record changes before the row
// is checked, so FALSE can also mean that the item has the new value and the table does not.
// Without an item record, a tree node or a field name nothing changes at all.
BOOL COXNaveTreeHandler::WriteItemField(int item, const CString& field, const CString& value, int position,
                                        int resPosition, CString& error) {
    COXObject* record = GetItemRecord(item);
    ISysNavTreeNode* node = GetRecordTreeNode(record);
    if (!record || !node || field.IsEmpty())
        return FALSE;
    record->SetAt(field, value);
    int recordId = COXStringHelper::ParseINT(record->GetValue(L"PAM_RESINSTID"));
    ISQLClient* client = GetSQLClient();
    if (node->GetResID() < 1 || recordId < 1 || !client)
        return FALSE;
    // The update carries this single field, so the other columns of the row are not written from
    // the copy in memory.
    COXObject values;
    values.SetAt(field, value);
    return client->UpdateResTableRecord(node->GetResID(), recordId, &values, position, resPosition, &error,
                                        nullptr)
               ? TRUE
               : FALSE;
}

// Changes the look of one loaded item at once and stores the choice in the fields the call names:
// kind 0 is bold, 1 is colour, any other value the images. An empty field name makes
// WriteItemField return early, so the change then lasts only as long as the item is not rebuilt.
CString COXNaveTreeHandler::CallSetNaveTreeNodeLook(const wchar_t* xml, int kind) {
    return RunActContextFrame(xml, [&](ISysActInstContext& context) {
        int resId = context.GetIntParam(L"PAM_NAVTREENODERESID", 1);
        int recordId = context.GetIntParam(L"PAM_NAVTREENODEINSID", 1);
        int item = resId >= 1 && recordId >= 1 ? FindResInstNodeRecord(resId, recordId) : 0;
        if (!item || !m_tree)
            return CString();
        int resPosition = context.GetIntParam(L"PAM_RESPOSITION", 1);
        CString error;
        if (kind == 0) {
            if (context.GetIntParam(L"PAM_SETUPBOLDMEHTOD", 1) == 0)
                return CString();
            int bold = context.GetIntParam(L"PAM_BOLDSHOWFLAG", 1);
            // The weight is set in both directions here, and the flag itself is stored, so that a
            // node that takes its weight from this field can show the same after a reload.
            m_tree->SetItemBold(item, bold != 0);
            WriteItemField(item, context.GetParam(L"PAM_BOLDFIELD", 1), COXStringHelper::toString(bold), 1,
                           resPosition, error);
        } else if (kind == 1) {
            int method = context.GetIntParam(L"PAM_SETUPCOLORMEHTOD", 1);
            // Method 1 asks the user for a colour; without a colour chooser it counts as cancelled.
            if (method == 1)
                return CString();
            // A reset is stored as -1. DecorateTreeItem takes colours from a field only above 0,
            // so the stored -1 leaves the control's colour in place after a reload as well.
            int colour = method == 0 ? -1 : context.GetIntParam(L"PAM_NAVTREENODECOLOR", 1);
            // -2: the control's own colour.
            int64_t shown = method == 0 ? int64_t{-2} : int64_t{static_cast<uint32_t>(colour)};
            // One call sets either the text or the background; the -1 on the other side leaves
            // that colour as it is.
            if (context.GetIntParam(L"PAM_SETTEXTCOLOR", 1))
                m_tree->SetItemColours(item, shown, -1);
            else
                m_tree->SetItemColours(item, -1, shown);
            WriteItemField(item, context.GetParam(L"PAM_COLORFIELD", 1), COXStringHelper::toString(colour), 1,
                           resPosition, error);
        } else {
            if (context.GetIntParam(L"PAM_SETUPIMAGEMEHTOD", 1) == 0)
                return CString();
            int normal = context.GetIntParam(L"PAM_NAVTREENODLEGENDID", 1);
            int selected = context.GetIntParam(L"PAM_NAVTREENODSELLEGENDID", 1);
            if (normal < 1 && selected < 1)
                return CString();
            // Without a selected image the normal one serves for both: 7 and 0 are stored as {7,
            // 7}, the same fallback DecorateTreeItem uses.
            if (selected < 1)
                selected = normal;
            {
                // The block limits the lock to the map entry, so it is not held by this method
                // during the table writes below.
                std::lock_guard<std::recursive_mutex> guard(m_recordMutex);
                m_legends[item] = {normal, selected};
            }
            // The fields get the legend ids the decorations read, not image-list positions.
            WriteItemField(item, context.GetParam(L"PAM_IMAGEFIELD", 1), COXStringHelper::toString(normal), 1,
                           resPosition, error);
            WriteItemField(item, context.GetParam(L"PAM_SELIMAGEFIELD", 1),
                           COXStringHelper::toString(selected), 1, resPosition, error);
        }
        return CString();
    });
}

// Swaps an item with its neighbour and returns the number under which the item is found
// afterwards, or 0 if nothing moved. Moving down replaces the item by a copy with a new number, so
// the caller has to go on with the returned one. Only the tree changes here; the caller stores the
// order.
int COXNaveTreeHandler::MoveTreeItem(int item, bool down) {
    if (!item || !m_tree)
        return 0;
    int parent = m_tree->GetParent(item);
    std::vector<int> siblings = m_tree->GetChildren(parent);
    auto at = std::find(siblings.begin(), siblings.end(), item);
    if (at == siblings.end())
        return 0;
    size_t index = static_cast<size_t>(at - siblings.begin());
    // Copies (after = 0 puts last) only move an item after another: moving up moves the previous
    // sibling after the item.
    int moving = item, after = 0;
    // With the siblings 4, 5, 6, moving 5 down copies it behind 6, which gives 4, 6 and the copy.
    // Moving 5 up copies 4 behind 5 instead, which gives 5, the copy and 6, and item 5 keeps its
    // number.
    if (down) {
        // The last item cannot go further down; likewise the first one cannot go up.
        if (index + 1 >= siblings.size())
            return 0;
        after = siblings[index + 1];
    } else {
        if (index == 0)
            return 0;
        moving = siblings[index - 1];
        after = item;
    }
    std::vector<std::pair<int, int>> copied;
    int copy = m_tree->CopySubtree(moving, parent, after, copied);
    if (!copy)
        return 0;
    {
        // The copies take over the node data before the original is deleted, as in
        // DropDraggingObject.
        std::lock_guard<std::recursive_mutex> guard(m_recordMutex);
        for (const auto& [from, to] : copied)
            SetTreeItemNode(from, to);
    }
    m_tree->DeleteItem(moving);
    return moving == item ? copy : item;
}

// Moves the selected item by one place and, if an order field is named, numbers all its siblings
// anew. An item already at the edge stays where it is, but the numbering is still written.
CString COXNaveTreeHandler::CallMoveNaveTreeNodeOrder(const wchar_t* xml) {
    return RunActContextFrame(xml, [&](ISysActInstContext& context) {
        int item = m_tree ? m_tree->GetSelectedItem() : 0;
        if (!item)
            return CString();
        int moved = MoveTreeItem(item, context.GetIntParam(L"PAM_MOVETOWARD", 1) != 0);
        if (!moved)
            moved = item;
        // The move may have replaced the selected item by a copy, so the selection is set again.
        m_tree->SelectItem(moved);
        CString field = context.GetParam(L"PAM_ORDERFIELDNAME", 1);
        if (field.IsEmpty())
            return CString();
        IComClientObject* metadata = GetClientObject();
        ISQLClient* client = GetSQLClient();
        // The siblings are read after the move, through the new item number, because the old item
        // may be gone by now.
        std::vector<int> siblings = m_tree->GetChildren(m_tree->GetParent(moved));
        for (size_t i = 0; i < siblings.size(); ++i) {
            COXObject* record = GetItemRecord(siblings[i]);
            ISysNavTreeNode* node = GetRecordTreeNode(record);
            // Items that cannot be stored are skipped but still use up a position: if the second
            // of three is skipped, the others get 1 and 3.
            if (!record || !node || !metadata ||
                !metadata->GetResObject(node->GetResID(), node->GetResAtPos(), nullptr))
                continue;
            int recordId = COXStringHelper::ParseINT(record->GetValue(L"PAM_RESINSTID"));
            if (recordId <= 0 || !client)
                continue;
            // The stored order starts at 1, while the index starts at 0.
            CString position = COXStringHelper::toString(static_cast<int>(i + 1));
            record->SetAt(field, position);
            COXObject values;
            values.SetAt(field, position);
            CString error;
            // The first failed write ends the numbering and goes back to the caller as an error
            // document. Siblings handled before it keep their new numbers in the table.
            if (!client->UpdateResTableRecord(node->GetResID(), recordId, &values, node->GetSQLExePos(),
                                              node->GetResAtPos(), &error, nullptr))
                return COXXMLReturnError(0, error).GetDoc();
        }
        return CString();
    });
}

}  // namespace NaveTreeCtrl
