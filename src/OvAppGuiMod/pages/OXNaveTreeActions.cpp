// COXNaveTreeHandler: the action table, act-instance lists of the tree and its context values.
#include "OrvoAppLib/IGuiHost.h"
#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXXMLResult.h"
#include "OvAppDBAMod/IDataAccessor.h"
#include "OvAppGuiMod/pages/OXNaveTreeHandler.h"
#include "OvComClient/metadata/ISysActInst.h"
#include "OvComClient/metadata/ISysNavTree.h"
#include "OvComClient/metadata/ISysNavTreeNode.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvComClient/services/ISQLClient.h"

namespace NaveTreeCtrl {

namespace {

// The context of an action's parameters (the caller releases it); null when they do not read.
ISysActInstContext* ReadContext(const wchar_t* paramsXml) {
    ISysActInstContext* context = CreateActInstContext();
    // A context that does not read is released here, since the caller gets null and could no
    // longer do it. A null from CreateActInstContext is passed on as it is.
    if (context && !context->InitFromXML(paramsXml)) {
        context->Release();
        return nullptr;
    }
    return context;
}

// The parameter holds a fragment that may have several elements side by side, so it is wrapped in
// one root before parsing. Empty input skips the parser and gives an empty bag, which callers can
// test with GetCount.
COXObject ReadDocument(const CString& inner) {
    COXObject bag;
    if (!inner.IsEmpty())
        COXStringHelper::ParseProperty(L"<ROOT>" + inner + L"</ROOT>", &bag, 1);
    return bag;
}

}  // namespace

// Fills the action table by position: the number in each SetAction call and the index into names
// must stay the same. A new action needs its name at the end of the list, a higher loop bound and
// its own SetAction call below.
void COXNaveTreeHandler::RegisterActions() {
    auto unsupported = [](const wchar_t*) { return CString(); };
    const wchar_t* names[] = {
        L"CallRefreshNaveTreeNode",   L"CallDeleteNaveTreeNode",      L"CallAddNewNaveTreeNode",
        L"CallDeleteNavTreeRecord",   L"CallUpdateNavTreeRecord",     L"CallEditNaveTreeNodeField",
        L"CallCreateNewNodeRecord",   L"CallSetNavTreeNodeFieldData", L"CallHandleMultiActInsIDs",
        L"CallMoveNaveTreeNodeOrder", L"CallSetNaveTreeNodeBold",     L"CallSetNaveTreeNodeColor",
        L"CallSetNaveTreeNodeImage",  L"CallReloadNaveTreeNode",      L"CallFindNaveTreeNodeItem",
        L"CallSetContextPresetValue",
    };
    // Slots 0 to 15 first get a handler that answers an empty string; slots 1 to 15 are then set
    // again with their own.
    for (int i = 0; i < 16; ++i)
        SetAction(i, names[i], unsupported);
    SetAction(1, names[1], [this](const wchar_t* xml) {
        // The parameters only have to read for the action to go on; what is removed is the
        // selected item. No delete statement or act list is run here, unlike in
        // CallDeleteNavTreeRecord.
        ReleaseObjectPtr<ISysActInstContext> context(ReadContext(xml));
        if (context)
            RemoveItemAndClearParent(m_tree ? m_tree->GetSelectedItem() : 0);
        return CString();
    });
    SetAction(2, names[2], [this](const wchar_t* xml) { return CallAddNewNaveTreeNode(xml); });
    SetAction(3, names[3], [this](const wchar_t* xml) { return CallDeleteNavTreeRecord(xml); });
    SetAction(4, names[4], [this](const wchar_t* xml) { return CallUpdateNavTreeRecord(xml); });
    SetAction(5, names[5], [this](const wchar_t* xml) { return CallEditNaveTreeNodeField(xml); });
    SetAction(6, names[6], [this](const wchar_t* xml) { return CallCreateNewNodeRecord(xml); });
    SetAction(7, names[7], [this](const wchar_t* xml) { return CallSetNavTreeNodeFieldData(xml); });
    SetAction(9, names[9], [this](const wchar_t* xml) { return CallMoveNaveTreeNodeOrder(xml); });
    // Slots 10, 11 and 12 share one method; the last argument tells it which look to set: 0 for
    // bold, 1 for colour, 2 for image.
    SetAction(10, names[10], [this](const wchar_t* xml) { return CallSetNaveTreeNodeLook(xml, 0); });
    SetAction(11, names[11], [this](const wchar_t* xml) { return CallSetNaveTreeNodeLook(xml, 1); });
    SetAction(12, names[12], [this](const wchar_t* xml) { return CallSetNaveTreeNodeLook(xml, 2); });
    SetAction(8, names[8], [this](const wchar_t* xml) { return CallHandleMultiActInsIDs(xml); });
    SetAction(13, names[13], [this](const wchar_t* xml) { return CallReloadNaveTreeNode(xml); });
    SetAction(14, names[14], [this](const wchar_t* xml) { return CallFindNaveTreeNodeItem(xml); });
    SetAction(15, names[15], [this](const wchar_t* xml) { return CallSetContextPresetValue(xml); });
}

// Act lists of the tree need a selected item. An empty list also answers FALSE, which
// CallDeleteNavTreeRecord takes as a list that did not run to its end, so its item stays in the
// tree.
BOOL COXNaveTreeHandler::HandleNaveTreeActInsIDs(const CString& ids, COXObject* values) {
    if (ids.IsEmpty() || !m_tree || !m_tree->GetSelectedItem())
        return FALSE;
    return HandleActInstIDs(ids, values);
}

void COXNaveTreeHandler::RemoveItemAndClearParent(int item) {
    if (!item || !m_tree)
        return;
    // The parent is read before the delete, because the item can no longer be asked afterwards.
    // When the last child goes, the parent loses its expand button; a top-level item has parent 0
    // and needs no such step.
    int parent = m_tree->GetParent(item);
    if (DeleteTreeNodeItem(item) && parent && m_tree->GetChildren(parent).empty())
        m_tree->SetItemHasChildren(parent, false);
}

// Works in a fixed order: the check for dependent records, the question to the user, the delete
// itself, and last the removal of the tree item. Each step that refuses or fails returns before
// the item is touched, so the tree keeps showing a record that was not deleted. Only the refused
// check answers with a result document; the other ends answer an empty string.
CString COXNaveTreeHandler::CallDeleteNavTreeRecord(const wchar_t* xml) {
    ReleaseObjectPtr<ISysActInstContext> context(ReadContext(xml));
    int item = m_tree ? m_tree->GetSelectedItem() : 0;
    COXObject* record = GetItemRecord(item);
    ISysNavTreeNode* node = GetRecordTreeNode(record);
    if (!context || !record || !node)
        return CString();
    ILanguagePackage* language = GetLanguagePackage();
    ISysActInst* caller = context->GetActInst();
    const int callerId = caller ? caller->GetActInsID() : 0;
    // A text parameter of the act instance in the user's language: looked up in its stored form
    // (expanded, the language file would keep one record's values for every other), then its
    // "@name@" macros filled from the item.
    COXObject stored;
    if (caller)
        caller->GetParams(&stored);
    // The stored text is tried first, and only then is the context's value of the same parameter
    // taken. The language id carries the act instance: with callerId 12 the delete question is
    // looked up as IDS_NAVTREE_DELETEMESSAGE_ACTINSTID12, and without a caller the number is 0.
    // Macros are filled after the lookup and only for the stored form.
    auto actText = [&](const wchar_t* param, const wchar_t* idFormat) {
        CString text = stored.GetValue(param);
        const bool macros = !text.IsEmpty();
        if (!macros)
            text = context->GetParam(param, 1);
        CString id;
        id.Format(idFormat, callerId);
        text = GetLanguageText(id, text, L"APPGUIDBTREE");
        if (macros)
            ExpandNodeMacros(item, text, CString(), nullptr);
        return text;
    };
    // The act's own text, else the system's text in the user's language.
    auto messageText = [&](const wchar_t* param, const wchar_t* idFormat, const wchar_t* langId,
                           const wchar_t* text) {
        CString own = actText(param, idFormat);
        if (!own.IsEmpty())
            return own;
        return GetLanguageText(langId, text, L"APPGUIDBTREE");
    };
    // A record that others still name (a channel holding sites) is refused with the count
    // ("RECORDCOUNT" of the check, whose "?" is the record's id), before any question: deleting it
    // would leave them pointing at nothing.
    CString check = context->GetParam(L"PAM_DELETECHECKSQL", 1);
    if (!check.IsEmpty()) {
        CStringArray bound;
        bound.Add(record->GetValue(L"PAM_RESINSTID"));
        ISQLClient* client = GetSQLClient();
        CString error;
        // Without a client the count is -1, so a check that cannot run refuses the delete just as
        // a failed one does. Only a count of exactly 0 lets the method go on.
        int count = client
                        ? client->ReadIntegerField(check, bound, L"RECORDCOUNT", node->GetSQLExePos(), &error)
                        : -1;
        if (count != 0) {
            CString text = messageText(L"PAM_DELETEREFUSEDMESSAGE", L"IDS_NAVTREE_DELETEREFUSED_ACTINSTID%d",
                                       L"ID_NAVTREE_DELETEREFUSED", L"还有 %d 条记录属于它，不能删除");
            if (count < 0)
                text = error.IsEmpty() ? CString(L"delete check failed") : error;
            // The count is put in by Replace and not by Format, because the text may come from the
            // act's settings: one without the placeholder, or with other percent signs, is shown
            // unharmed. With a count of 3 the placeholder becomes 3.
            text.Replace(L"%d", COXStringHelper::toString(count));
            ShowErrorText(text);
            // Said once here; the rest of the act list does not run.
            COXXMLResult refused;
            refused.AddRootParam(L"PAM_RESULT", L"0");
            return refused.GetDoc();
        }
    }
    if (context->GetIntParam(L"PAM_DELETETIP", 1)) {
        CString text = messageText(L"PAM_DELETEMESSAGE", L"IDS_NAVTREE_DELETEMESSAGE_ACTINSTID%d",
                                   L"ID_NAVTREE_DELETERECORD", L"您确实想要删除所有选中的记录吗？");
        IOXWinApp* app = GetAppInterface();
        IGuiHost* host = app ? app->GetGuiHost() : nullptr;
        CString caption = language ? language->GetAppTitle() : CString();
        // With no host to ask, the answer counts as No and nothing is deleted.
        if (!host || host->MessageBox(m_window, text, caption, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return CString();
    }
    if (context->GetIntParam(L"PAM_DELETEBYACTINST", 1)) {
        // The item goes only when the list ran to its end.
        if (!HandleNaveTreeActInsIDs(context->GetParam(L"PAM_DELETEACTINST", 1), record))
            return CString();
    } else {
        int resId = node->GetResID();
        int recordId = COXStringHelper::ParseINT(record->GetValue(L"PAM_RESINSTID"));
        // Both ids must be at least 1 for a delete to be sent. Otherwise nothing is deleted in the
        // database, the ids are logged, and the item is still taken out of the tree below.
        if (resId >= 1 && recordId >= 1) {
            CString error;
            int done = 0;
            // The accessor and the SQL client are alternatives: with m_useAccessor set, a missing
            // accessor does not fall back to the client. In either branch, having no service
            // leaves done at 0, so the item stays.
            if (m_useAccessor) {
                done = m_accessor ? m_accessor->DeleteResRecord(resId, recordId, &error) : 0;
            } else if (ISQLClient* client = GetSQLClient()) {
                done = client->DeleteResTableRecord(resId, recordId, node->GetSQLExePos(),
                                                    node->GetResAtPos(), &error);
            }
            if (!done) {
                ShowErrorText(error);
                return CString();
            }
        } else {
            g_AppLogger.LogError(
                L"When CallDeleteNavTreeRecord,the record resid=%d and insid=%d,cannot delete the record",
                resId, recordId);
        }
    }
    RemoveItemAndClearParent(item);
    return CString();
}

CString COXNaveTreeHandler::CallHandleMultiActInsIDs(const wchar_t* xml) {
    ReleaseObjectPtr<ISysActInstContext> context(ReadContext(xml));
    if (!context)
        return CString();
    // The parameters become the values handed to the act list; the expression below is worked out
    // on the selected record instead.
    COXObject args = ReadDocument(context->GetParam(L"PAM_ACTINSPARAMS", 1));
    CString ids = context->GetParam(L"PAM_ACTINSTIDS", 1);
    CString expression = context->GetParam(L"PAM_HANDLECASEEXPR", 1);
    if (!expression.IsEmpty()) {
        COXObject* record = GetItemRecord(m_tree ? m_tree->GetSelectedItem() : 0);
        long error = 0;
        // The expression picks one of four lists: 1 takes PAM_ACTINSTIDSB, 2 takes
        // PAM_ACTINSTIDSC, 3 takes PAM_ACTINSTIDSD, and any other result keeps PAM_ACTINSTIDS. A
        // chosen list that is empty runs nothing; it does not fall back to the first.
        switch (COXStringHelper::CalcExpressValue(expression, record, &error)) {
            case 1:
                ids = context->GetParam(L"PAM_ACTINSTIDSB", 1);
                break;
            case 2:
                ids = context->GetParam(L"PAM_ACTINSTIDSC", 1);
                break;
            case 3:
                ids = context->GetParam(L"PAM_ACTINSTIDSD", 1);
                break;
            default:
                break;
        }
    }
    HandleNaveTreeActInsIDs(ids, &args);
    return CString();
}

CString COXNaveTreeHandler::CallReloadNaveTreeNode(const wchar_t* xml) {
    ReleaseObjectPtr<ISysActInstContext> context(ReadContext(xml));
    if (!context)
        return CString();
    int item = 0;
    // Method 0 finds the item by resource and record id, method 2 by tree node id. Other methods,
    // or a search without a hit, leave item at 0, and then nothing is reloaded.
    switch (context->GetIntParam(L"PAM_GETNODEMETHOD", 1)) {
        case 0: {
            // The inner parameter only chooses which name is read: nonzero takes PAM_DYNRESID, 0
            // takes PAM_RESID. A record id of 0 is accepted here, while the resource id must be
            // above 0.
            int resId = context->GetIntParam(
                context->GetIntParam(L"PAM_GETRESIDMETHOD", 1) ? L"PAM_DYNRESID" : L"PAM_RESID", 1);
            int recordId = context->GetIntParam(L"PAM_RESINSTID", 1);
            if (resId > 0 && recordId >= 0)
                item = FindResInstNodeRecord(resId, recordId);
            break;
        }
        case 2:
            item = FindNodeItem(context->GetIntParam(L"PAM_TREENODEID", 1));
            break;
        default:
            break;
    }
    // "PAM_FOLLOWCHANGES" 1: only what others changed, the selection and expansion kept.
    if (item && context->GetIntParam(L"PAM_FOLLOWCHANGES", 1) == 1)
        FollowNode(item);
    else if (item)
        ReloadNode(item);
    return CString();
}

int COXNaveTreeHandler::FindNodeItem(int nodeId) const {
    if (nodeId <= 0)
        return 0;
    // m_items leads from item to record and m_nodes from record to node, so both must be read
    // under the same lock. The first item with the node id wins when several items share a node.
    std::lock_guard<std::recursive_mutex> guard(m_recordMutex);
    for (const auto& [item, record] : m_items) {
        auto node = m_nodes.find(record.get());
        if (node != m_nodes.end() && node->second && node->second->GetNodeID() == nodeId)
            return item;
    }
    return 0;
}

CString COXNaveTreeHandler::CallFindNaveTreeNodeItem(const wchar_t* xml) {
    ReleaseObjectPtr<ISysActInstContext> context(ReadContext(xml));
    if (!context)
        return CString();
    COXObject wanted = ReadDocument(context->GetParam(L"PAM_MATCHTREEITEM", 1));
    // With no fields to compare, each item would match and the first would be selected, so an
    // empty request stops here.
    if (wanted.GetCount() == 0)
        return CString();
    bool ignoreCase = context->GetIntParam(L"PAM_IGNOREWORDCASE", 1) != 0;
    bool whole = context->GetIntParam(L"PAM_MATCHWHOLEWORD", 1) != 0;
    std::lock_guard<std::recursive_mutex> guard(m_recordMutex);
    // All wanted fields must match, and the first such item in the order of m_items is selected.
    // With case ignored and whole words off, a wanted "Ab" matches a field "xAB1": both are
    // lowered to "ab" and "xab1", and the text is found at position 1.
    for (const auto& [item, record] : m_items) {
        bool matches = true;
        POSITION pos = wanted.GetStartPosition();
        while (pos && matches) {
            CString key, value;
            wanted.GetNextAssoc(pos, key, value);
            CString field = record->GetValue(key);
            // An empty wanted value rules the item out, even when its field is empty too.
            if (value.IsEmpty()) {
                matches = false;
            } else if (whole) {
                matches = ignoreCase ? field.CompareNoCase(value) == 0 : field == value;
            } else {
                if (ignoreCase)
                    field.MakeLower(), value.MakeLower();
                matches = field.Find(value) >= 0;
            }
        }
        if (matches) {
            // Selecting raises the control's selection event, which calls back into the handler
            // while the lock is held; the mutex is recursive, so the same thread may take it
            // again. The break keeps the loop from walking on over m_items after that call.
            m_tree->SelectItem(item);
            break;
        }
    }
    return CString();
}

CString COXNaveTreeHandler::CallSetContextPresetValue(const wchar_t* xml) {
    ReleaseObjectPtr<ISysActInstContext> context(ReadContext(xml));
    if (!context)
        return CString();
    // Both methods add to m_presets, which GetPresetValueBag reads last, so a preset shows only
    // where the selected record and its ancestors lack the name. Method 0 takes the values as
    // given; method 1 takes them from one queried record, and a failed read leaves the presets as
    // they were.
    switch (context->GetIntParam(L"PAM_SETCTXVALMETHOD", 1)) {
        case 0:
            m_presets.Append(ReadDocument(context->GetParam(L"PAM_PRESETVALUES", 1)));
            break;
        case 1: {
            // The preset values are bound, never pasted into the statement.
            CString sql = context->GetParam(L"PAM_VALUESQL", 1);
            CStringArray values;
            COXStringHelper::ReplaceSQLParam(sql, values, &m_presets, CString());
            ISQLClient* client = GetSQLClient();
            COXObject first;
            if (client && !sql.IsEmpty() &&
                client->ReadQueryRecord(sql, values, &first, context->GetIntParam(L"PAM_SQLEXEPOS", 1),
                                        nullptr))
                m_presets.Append(first);
            break;
        }
        default:
            break;
    }
    return CString();
}

// Describes the selected item for its acts. Without a record and its node, values is left
// untouched, so callers must not count on these names being there.
void COXNaveTreeHandler::GetStandardValues(COXObject& values) {
    int item = m_tree ? m_tree->GetSelectedItem() : 0;
    COXObject* record = GetItemRecord(item);
    ISysNavTreeNode* node = GetRecordTreeNode(record);
    if (!record || !node)
        return;
    CString text;
    text.Format(L"%d", node->GetResID());
    values.SetAt(L"PAM_RESID", text);
    values.SetAt(L"PAM_RESINSTID", RecordIdOf(node, *record));
    values.SetAt(L"PAM_RESINSTPROPS", COXStringHelper::toString(record));
    // The record's address is passed as decimal text. It does not keep the record alive, so it
    // must not be used once the item has been deleted or reloaded.
    text.Format(L"%llu", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(record)));
    values.SetAt(L"PAM_CARDRUNTIMEPROP", text);
}

COXObject* COXNaveTreeHandler::GetPresetValueBag() {
    // Macro values: the selected record, its path, its ancestors nearest first, then the presets.
    m_macroValues.ClearAll();
    int item = m_tree ? m_tree->GetSelectedItem() : 0;
    // The first bag to bring a name wins, which makes the order of the calls below the order of
    // precedence. If the selected record has NAME "A" and its parent NAME "B", the macro gives
    // "A"; a name only the parent has comes from the parent.
    auto addMissing = [this](const COXObject& bag) {
        POSITION pos = bag.GetStartPosition();
        while (pos) {
            CString key, value, present;
            bag.GetNextAssoc(pos, key, value);
            if (!m_macroValues.Lookup(key, present))
                m_macroValues.SetAt(key, value);
        }
    };
    Chain chain = ChainOf(item);
    if (!chain.empty())
        addMissing(*chain.front());
    if (item) {
        CString selNode;
        CString path = GetNodePath(item, selNode);
        // The record's own PAM_SELNODEPATH goes before the computed path. The lookup uses selNode
        // just as a place for the found value.
        if (!m_macroValues.Lookup(L"PAM_SELNODEPATH", selNode))
            m_macroValues.SetAt(L"PAM_SELNODEPATH", path);
    }
    for (size_t i = 1; i < chain.size(); ++i)
        addMissing(*chain[i]);
    addMissing(m_presets);
    return &m_macroValues;
}

}  // namespace NaveTreeCtrl
