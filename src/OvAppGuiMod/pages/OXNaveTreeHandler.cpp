// COXNaveTreeHandler: creation, loading (at once or read on the worker), the record maps, the
// last path and node macros.
#include "OvAppGuiMod/pages/OXNaveTreeHandler.h"

#include <set>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvAppDBAMod/DBConnInfo.h"
#include "OvAppDBAMod/IDataAccessor.h"
#include "OvAppGuiMod/lists/SqlMarkers.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysActInst.h"
#include "OvComClient/metadata/ISysNavTree.h"
#include "OvComClient/metadata/ISysNavTreeNode.h"
#include "OvComClient/metadata/ISysTableDict.h"
#include "OvComClient/services/IPowerClient.h"
#include "OvComClient/services/ISQLClient.h"

namespace NaveTreeCtrl {

namespace {

// Limit for one read, not for the whole tree: ReadChildren counts from 0 at the item whose
// children are read. An item read at depth 30 can still bring children at depth 31, one at depth
// 31 brings none. ChainOf and GetNodePath allow four times as much, because items opened one after
// the other can lead deeper than a single read.
constexpr int kMaxNodeDepth = 32;

// name=value;name=value: each entry split at its first "=", everything behind it the value.
COXObject ParseExtraValues(const CString& text) {
    COXObject values;
    CStringArray entries;
    COXStringHelper::Split(text, L";", entries);
    for (INT_PTR i = 0; i < entries.GetSize(); ++i) {
        int equals = entries[i].Find(L'=');
        // Find gives -1 without "=" and 0 for an entry such as "=5"; both lack a name and are
        // skipped.
        if (equals <= 0)
            continue;
        CString name = entries[i].Left(equals);
        name.Trim();
        values.SetAt(name, entries[i].Mid(equals + 1));
    }
    return values;
}

// Two numbers separated by one ",".
bool ParsePair(const CString& text, ResPair& pair) {
    CStringArray parts;
    COXStringHelper::Split(text, L",", parts);
    if (parts.GetSize() != 2)
        return false;
    int numbers[2];
    for (int i = 0; i < 2; ++i) {
        CString part = parts[i];
        part.Trim();
        if (part.IsEmpty())
            return false;
        for (int c = 0; c < part.GetLength(); ++c)
            if (!(part[c] >= L'0' && part[c] <= L'9') && !(c == 0 && part[c] == L'-'))
                return false;
        numbers[i] = COXStringHelper::ParseINT(part);
    }
    pair = {numbers[0], numbers[1]};
    return true;
}

}  // namespace

// The handler listens for record changes for as long as it lives; OnRecordsChanged receives them
// and the destructor signs off.
COXNaveTreeHandler::COXNaveTreeHandler() : COXHandlerBase(30) {
    RegisterActions();
    GridListCtrl::ListenRecordChanges(this);
}

// The order matters: first no more change notices, then m_alive goes false so that a load result
// still waiting in the dispatcher returns without touching this object, then the worker is joined.
// The accessor is released last, because the worker may be reading through it until the join.
COXNaveTreeHandler::~COXNaveTreeHandler() {
    GridListCtrl::StopListeningRecordChanges(this);
    m_alive->store(false);
    if (m_worker.joinable())
        m_worker.join();
    if (m_accessor)
        m_accessor->Release();
}

// Binds the handler to a tree control and a tree definition and starts the load. FALSE means that
// no load was started; TRUE says nothing about the rows, since the load may still be running on
// the worker and a failed connection is only logged.
BOOL COXNaveTreeHandler::CreateNavTree(ITreeSink* tree, const CString& paramsXml) {
    if (!tree)
        return FALSE;
    m_tree = tree;
    if (!SetContextText(paramsXml) || !m_context)
        return FALSE;
    int treeId = m_context->GetIntParam(L"PAM_NAVTREEID", 1);
    m_createFlag = m_context->GetIntParam(L"PAM_CREATEFLAG", 1);
    CString toSelect = m_context->GetParam(L"PAM_TOSELNODEPATH", 1);
    if (ISysActInst* actInst = GetActInst())
        m_actInsId = actInst->GetActInsID();
    IComClientObject* metadata = GetClientObject();
    m_navTree = metadata ? metadata->GetSysNavTree(treeId) : nullptr;
    if (!m_navTree)
        return FALSE;
    // PairOf uses this as the resource id of type-0 nodes, so it has to be known before StartLoad
    // reads the first node.
    m_navNodeResId = metadata->GetResObjectID(L"RES_SYSNAVTREENODE", 0);
    if (COXStringHelper::ParseINT(m_navTree->GetProp(L"UseOwnerDBAccessor")) != 0) {
        DBCONNINFO info;
        info.DatabaseType = COXStringHelper::ParseINT(m_navTree->GetProp(L"DatabaseType"));
        info.DBFilePath = m_navTree->GetProp(L"DBFilePath");
        info.DBConnectURL = m_navTree->GetProp(L"DBConnectURL");
        // An accessor from an earlier call is kept and only gets the new connection data.
        if (!m_accessor) {
            IOXWinApp* app = GetAppInterface();
            CObject* object = app ? app->CreateRuntimeObj(1038) : nullptr;
            // The factory returns a plain CObject. If it is not an IDataAccessor it still belongs
            // to this method and is deleted here; deleting a null pointer does nothing.
            m_accessor = dynamic_cast<IDataAccessor*>(object);
            if (!m_accessor) {
                delete object;
                g_AppLogger.LogError(L"Create publish database accessor failed,not IDataAccessor");
                return FALSE;
            }
        }
        // From here on ReadFirst and ReadAll use the accessor instead of the SQL client, also when
        // the connection below fails.
        m_useAccessor = true;
        m_accessor->SetConnInfo(info);
        CString error;
        if (!m_accessor->Connect(&error))
            g_AppLogger.LogError(L"Connect database %s failed:%s",
                                 COXStringHelper::DBConnToString(info).GetString(), error.GetString());
    }
    // The path from the parameters is set before StartLoad, which reads the user's saved settings.
    // Where saving is enabled and settings are found, their path replaces this one.
    ParseLastNodePath(toSelect, CString());
    GetTreeCtrlStyle();
    StartLoad();
    return TRUE;
}

// Translates the flags of the tree definition into style bits; 0 without a definition.
unsigned COXNaveTreeHandler::GetTreeCtrlStyle() const {
    if (!m_navTree)
        return 0;
    unsigned style = 0;
    // Sets the bit for a non-zero flag and leaves the others as they are. The info tip flag is
    // passed negated, since kNoToolTips stands for its absence.
    auto set = [&style](int flag, TreeStyle bit) { style |= flag ? bit : 0u; };
    set(m_navTree->GetCheckBoxes(), kCheckBoxes);
    set(m_navTree->GetDisableDragDrop(), kDisableDragDrop);
    set(m_navTree->GetEditLabels(), kEditLabels);
    set(m_navTree->GetHasButtons(), kHasButtons);
    set(m_navTree->GetHasLine(), kHasLines);
    set(m_navTree->GetLineAtRoot(), kLinesAtRoot);
    set(m_navTree->GetSingleExpand(), kSingleExpand);
    set(m_navTree->GetTrackSelect(), kTrackSelect);
    set(!m_navTree->GetInfoTip(), kNoToolTips);
    set(m_navTree->GetAlwaysShowSelection(), kShowSelAlways);
    return style;
}

// Reads the whole plan first and builds the items afterwards, in both modes. The direct way is
// taken when the definition does not ask for a thread or when there is no dispatcher to bring the
// result back.
BOOL COXNaveTreeHandler::StartLoad() {
    if (!m_navTree || !m_tree)
        return FALSE;
    // Fills m_restore and m_lastSel before any read, because ReadItemChildren asks them, possibly
    // on the worker, which branches to load at once.
    LoadNavTreeUserSettings();
    if (!m_navTree->GetLoadInThread() || !m_dispatcher) {
        m_loading = true;
        std::set<ResPair> seen;
        std::vector<Planned> plan = ReadChildren({}, 0, 0, seen);
        ApplyPlan(0, plan);
        FinishLoad();
        return TRUE;
    }
    bool idle = false;
    // Only one load runs at a time: a second call while m_workerBusy is set changes nothing and
    // still answers TRUE. The flag is cleared by the closure that RunLoad posts, after the items
    // are in the tree.
    if (!m_workerBusy.compare_exchange_strong(idle, true))
        return TRUE;
    // The thread of an earlier load has posted its result but is still joinable, and assigning to
    // a joinable std::thread ends the program.
    if (m_worker.joinable())
        m_worker.join();
    // Set before the thread starts, so that expanding or selecting an item during the read does
    // not start a load or an action of its own.
    m_loading = true;
    m_worker = std::thread([this] { RunLoad(); });
    return TRUE;
}

// Runs on the worker and only reads; the tree control is first touched in the closure handed to
// the dispatcher. The plan is held by a shared_ptr so that it outlives this function.
void COXNaveTreeHandler::RunLoad() {
    auto plan = std::make_shared<std::vector<Planned>>();
    try {
        std::set<ResPair> seen;
        *plan = ReadChildren({}, 0, 0, seen);
    } catch (const std::exception& error) {
        // An exception leaving the thread function would end the program. The plan stays empty in
        // that case and is posted all the same, so that FinishLoad and the busy flag are still
        // reached.
        g_AppLogger.LogError(L"Navigation tree load failed: %S", error.what());
    }
    // The closure holds the flag weakly: once the handler is gone, lock gives null, and during its
    // destruction the flag reads false. Either way "this" is not used.
    std::weak_ptr<std::atomic<bool>> alive = m_alive;
    m_dispatcher->Post([this, alive, plan] {
        auto live = alive.lock();
        if (!live || !live->load())
            return;
        ApplyPlan(0, *plan);
        FinishLoad();
        m_workerBusy.store(false);
    });
}

// The loading flag is cleared before the first top-level item is expanded, so that the
// expansion reads its children instead of showing it open and empty.
void COXNaveTreeHandler::FinishLoad() {
    m_loading = false;
    std::vector<int> top = m_tree->GetChildren(0);
    if (!top.empty())
        m_tree->Expand(top.front());
    m_tree->OnTreeLoaded();
}

// A node has to pass both tests. An expression counts as passed only with the result 1, and a node
// with a power id stays hidden when there is no power client to ask.
bool COXNaveTreeHandler::IsNodeShown(ISysNavTreeNode* node) const {
    if (node->GetVisibleControl() && !node->GetVisibleExpress().IsEmpty()) {
        // The expression works on a copy, so that evaluating it cannot change m_presets.
        COXObject presets(m_presets);
        if (COXStringHelper::CalcBOOLExpress(node->GetVisibleExpress(), &presets) != 1)
            return false;
    }
    if (node->GetPowerID() > 0) {
        IPowerClient* power = GetPowerClient();
        IOXWinApp* app = GetAppInterface();
        if (!power || !power->CheckPower(node->GetPowerID(), app ? app->GetAppRunTimeParams() : nullptr))
            return false;
    }
    return true;
}

// A cheap guess for the expand button: it looks at parent and permission, not at the visibility
// expression or at whether a child's query has rows. A wrong yes is corrected by OnItemExpanding,
// which takes the button away when nothing was added.
bool COXNaveTreeHandler::HasPermittedChildNode(int nodeId) const {
    CArray<ISysNavTreeNode*>& nodes = m_navTree->GetNodes();
    for (INT_PTR i = 0; i < nodes.GetSize(); ++i) {
        ISysNavTreeNode* node = nodes[i];
        if (!node || node->GetParentID() != nodeId)
            continue;
        if (node->GetPowerID() <= 0)
            return true;
        IPowerClient* power = GetPowerClient();
        IOXWinApp* app = GetAppInterface();
        if (power && power->CheckPower(node->GetPowerID(), app ? app->GetAppRunTimeParams() : nullptr))
            return true;
    }
    return false;
}

// Completes a record read from the database, or an empty one for a plain node, with the values the
// handler itself relies on.
void COXNaveTreeHandler::PrepareRecord(ISysNavTreeNode* node, COXObject& record) const {
    CString presets = node->GetProp(L"PRESETVALUE");
    // The presets are a bare run of elements, so they get a root element to be parsed as one XML
    // text.
    if (!presets.IsEmpty())
        COXStringHelper::ParseProperty(L"<ROOT>" + presets + L"</ROOT>", &record, 0);
    CString text;
    text.Format(L"%d", node->GetNodeID());
    // NODEID and PAM_RESID are written last, so that the node's own ids stand even if a column or
    // preset has the same name.
    record.SetAt(L"NODEID", text);
    text.Format(L"%d", node->GetResID());
    record.SetAt(L"PAM_RESID", text);
}

// The id for the m_pairs index: PAM_RESINSTID if it is filled, else the value of the table's key
// field. PairOf does not use the key field, so the two can differ for a record without
// PAM_RESINSTID.
CString COXNaveTreeHandler::RecordIdOf(ISysNavTreeNode* node, const COXObject& record) const {
    CString id;
    if (record.Lookup(L"PAM_RESINSTID", id) && !id.IsEmpty())
        return id;
    IComClientObject* metadata = GetClientObject();
    IResObject* res = metadata && node->GetResID() > 0
                          ? metadata->GetResObject(node->GetResID(), node->GetResAtPos(), nullptr)
                          : nullptr;
    ISysTableDict* dict = res ? res->GetTableDict() : nullptr;
    return dict ? record.GetValue(dict->GetKeyFieldName()) : CString();
}

// The identity of an item across loads, used for the restore path, cycle checks and comparing old
// and new children. A type-0 node stands for itself, with the resource of navigation nodes and its
// node id; the other types stand for the record in PAM_RESINSTID.
ResPair COXNaveTreeHandler::PairOf(ISysNavTreeNode* node, const COXObject& record) const {
    if (node->GetNodeType() == 0)
        return {m_navNodeResId, node->GetNodeID()};
    return {node->GetResID(), COXStringHelper::ParseINT(record.GetValue(L"PAM_RESINSTID"))};
}

// Tells whether a branch must stop, and notes the pair in seen as it asks: the first question
// about {5, 12} inserts it, the second finds it there and counts as a cycle. Pairs without two
// positive ids identify no record and are held back by depth alone.
bool COXNaveTreeHandler::TooDeep(int depth, const ResPair& pair, std::set<ResPair>& seen) {
    bool revisit = pair.first > 0 && pair.second > 0 && !seen.insert(pair).second;
    if (depth < kMaxNodeDepth && !revisit)
        return false;
    // exchange returns the old value, so the warning is written once per handler, however many
    // branches are cut.
    if (!m_warnedDepth.exchange(true))
        g_AppLogger.LogWarn(
            L"Navigation tree nodes nested deeper than %d levels or in a cycle are not loaded",
            kMaxNodeDepth);
    return true;
}

// Decides for one planned item between reading its children now and just finding out whether it
// needs an expand button. Children are read at once for nodes marked for it and for items on the
// restore path; the others wait for OnItemExpanding.
void COXNaveTreeHandler::ReadItemChildren(Planned& planned, const Chain& chain, int depth,
                                          std::set<ResPair>& seen, bool type4) {
    ISysNavTreeNode* node = planned.node;
    ResPair pair = PairOf(node, *planned.record);
    // The chain runs from the nearest record up to the top, so ExpandMacros finds the closest
    // value first. It holds bare pointers, which stay valid when a Planned is moved, since the
    // record itself stays where its unique_ptr points.
    Chain inner{planned.record.get()};
    inner.insert(inner.end(), chain.begin(), chain.end());
    CString count;
    bool hasCount = planned.record->Lookup(L"CHILDCOUNT", count) != 0;
    if (FindTreeItemByResInst(pair.first, pair.second) || node->GetLoadSubNode()) {
        // Each branch gets its own copy of the set, so a pair counts as a cycle only below itself.
        // The same record may appear in two sibling branches.
        std::set<ResPair> branch = seen;
        if (TooDeep(depth + 1, pair, branch))
            return;
        // Marks the children as read, so that the first expansion does not read them again.
        planned.record->SetAt(L"SUBNODELOADFLAG", L"1");
        planned.childrenLoaded = true;
        planned.children = ReadChildren(inner, node->GetNodeID(), depth + 1, branch);
        return;
    }
    // A CHILDCOUNT column in the node's query spares a further look: "3" gives a button, "0" none.
    if (hasCount) {
        planned.hasChildren = COXStringHelper::ParseINT(count) > 0;
    } else if (!type4) {
        planned.hasChildren = HasPermittedChildNode(node->GetNodeID());
    } else {
        // A type-4 item has rows of its own query as children, so that query is counted with this
        // item in front of the chain. The macros are bound before the text is wrapped, which
        // leaves the markers in the order of their values.
        CString sql = node->GetNodeSQL();
        CStringArray values;
        ExpandMacros(inner, sql, CString(), &values);
        CString counting;
        counting.Format(L"SELECT COUNT(*) AS CHILDCOUNT FROM (%s)", sql.GetString());
        COXObject first;
        planned.hasChildren = ReadFirst(counting, values, node->GetSQLExePos(), first) &&
                              COXStringHelper::ParseINT(first.GetValue(L"CHILDCOUNT")) > 0;
    }
}

// Plans the items below one parent without touching the tree, so it can run on the worker.
// parentNodeId selects the node definitions, 0 for the top level, and chain supplies the
// ancestors' values for their queries. Children marked for loading are read recursively through
// ReadItemChildren.
std::vector<COXNaveTreeHandler::Planned> COXNaveTreeHandler::ReadChildren(const Chain& chain,
                                                                          int parentNodeId, int depth,
                                                                          std::set<ResPair>& seen) {
    std::vector<Planned> out;
    CArray<ISysNavTreeNode*>& nodes = m_navTree->GetNodes();
    for (INT_PTR i = 0; i < nodes.GetSize(); ++i) {
        ISysNavTreeNode* node = nodes[i];
        if (!node || node->GetParentID() != parentNodeId || !IsNodeShown(node))
            continue;
        int type = node->GetNodeType();
        CString sql = node->GetNodeSQL();
        std::vector<Planned> made;
        if (type == 0) {
            // A type-0 node yields exactly one item. Its query only adds fields, so the item
            // appears even when the query finds no row.
            Planned planned;
            planned.node = node;
            planned.record = std::make_unique<COXObject>();
            if (!sql.IsEmpty()) {
                CStringArray values;
                ExpandMacros(chain, sql, node->GetSQLParam(), &values);
                COXObject first;
                if (ReadFirst(sql, values, node->GetSQLExePos(), first))
                    planned.record->Append(first);
            }
            made.push_back(std::move(planned));
        } else if (type >= 1 && type <= 3) {
            if (sql.IsEmpty())
                continue;
            CStringArray values;
            ExpandMacros(chain, sql, node->GetSQLParam(), &values);
            COXRecordSet rows;
            ReadAll(sql, values, node->GetSQLExePos(), rows);
            for (int r = 0; r < rows.GetCount(); ++r) {
                Planned planned;
                planned.node = node;
                planned.record = std::make_unique<COXObject>(rows.GetAt(r));
                made.push_back(std::move(planned));
            }
        } else if (type == 4) {
            for (Planned& planned : ReadSQLNodeItems(chain, node, depth, seen))
                out.push_back(std::move(planned));
            continue;
        } else {
            continue;
        }
        for (Planned& planned : made) {
            PrepareRecord(node, *planned.record);
            ReadItemChildren(planned, chain, depth, seen, false);
            out.push_back(std::move(planned));
        }
    }
    // A type-4 parent: the same node's query again under the parent.
    if (!chain.empty()) {
        // Here the chain begins with the parent's row, so the same query text finds that row's
        // values in its macros and returns the next level. Child definitions below a type-4 node
        // come before these rows.
        ISysNavTreeNode* own = m_navTree->GetNodeByID(parentNodeId);
        if (own && own->GetNodeType() == 4)
            for (Planned& planned : ReadSQLNodeItems(chain, own, depth, seen))
                out.push_back(std::move(planned));
    }
    return out;
}

// Plans one item per row of a type-4 node. ReadChildren calls it for the node's first level and
// again below each of its rows, which is how one query forms a tree of any shape within the depth
// limit.
std::vector<COXNaveTreeHandler::Planned> COXNaveTreeHandler::ReadSQLNodeItems(const Chain& chain,
                                                                              ISysNavTreeNode* node,
                                                                              int depth,
                                                                              std::set<ResPair>& seen) {
    std::vector<Planned> out;
    CString sql = node->GetNodeSQL();
    if (sql.IsEmpty())
        return out;
    CStringArray values;
    ExpandMacros(chain, sql, CString(), &values);
    COXRecordSet rows;
    ReadAll(sql, values, node->GetSQLExePos(), rows);
    for (int r = 0; r < rows.GetCount(); ++r) {
        Planned planned;
        planned.node = node;
        planned.record = std::make_unique<COXObject>(rows.GetAt(r));
        PrepareRecord(node, *planned.record);
        // A row that is one of its own ancestors stops the self-reference here.
        ResPair pair = PairOf(node, *planned.record);
        bool ancestor = false;
        // An ancestor matches if it comes from the same node and has the same pair with a positive
        // record id. With rows 7 above 8, a row 7 read below 8 is dropped, while another node may
        // show record 7 there.
        for (const COXObject* up : chain)
            ancestor = ancestor || (COXStringHelper::ParseINT(up->GetValue(L"NODEID")) == node->GetNodeID() &&
                                    PairOf(node, *up) == pair && pair.second > 0);
        if (ancestor) {
            std::set<ResPair> none;
            // Passing the limit as the depth makes TooDeep take its warning path; the empty set is
            // thrown away and the answer is not needed.
            TooDeep(kMaxNodeDepth, pair, none);
            continue;
        }
        ReadItemChildren(planned, chain, depth, seen, true);
        out.push_back(std::move(planned));
    }
    return out;
}

// Turns a plan into items, parents before their children, and tells whether at least one was
// added. If an item cannot be added, its planned children are dropped with it.
BOOL COXNaveTreeHandler::ApplyPlan(int parent, std::vector<Planned>& plan) {
    BOOL added = FALSE;
    for (Planned& planned : plan) {
        ISysNavTreeNode* node = planned.node;
        int item = AddTreeNodeItem(node, parent, std::move(planned.record));
        if (!item)
            continue;
        added = TRUE;
        // The record was moved out of the plan by AddTreeNodeItem, so it is fetched from the map
        // again.
        COXObject* record = GetItemRecord(item);
        ResPair pair = PairOf(node, *record);
        if (IsLastSelNode(pair.first, pair.second))
            OnItemSelectedOnLoad(item, node);
        // For children read in advance the button follows what was really added, otherwise what
        // ReadItemChildren found out.
        if (planned.childrenLoaded)
            m_tree->SetItemHasChildren(item, ApplyPlan(item, planned.children) != FALSE);
        else
            m_tree->SetItemHasChildren(item, planned.hasChildren);
    }
    return added;
}

// While m_loading is set OnTreeSelChanged ignores the selection, so the click actions of the
// restored node are started here, with its record.
void COXNaveTreeHandler::OnItemSelectedOnLoad(int item, ISysNavTreeNode* node) {
    m_tree->SelectItem(item);
    CString ids = node->GetCLKActInsIDs();
    if (!ids.IsEmpty())
        HandleActInstIDs(ids, GetItemRecord(item));
}

// Takes ownership of the record and returns the new item, or 0 if there is none. The maps are
// filled before the item is decorated and announced, because both steps may look up its record.
int COXNaveTreeHandler::AddTreeNodeItem(ISysNavTreeNode* node, int parent,
                                        std::unique_ptr<COXObject> record) {
    if (!node || !record || !m_tree)
        return 0;
    int item = 0;
    {
        // Item and map entries are made under one lock, so that nobody holding m_recordMutex finds
        // the item without its record.
        std::lock_guard<std::recursive_mutex> guard(m_recordMutex);
        item = m_tree->AddItem(parent, CString(), 0, 1);
        if (!item)
            return 0;
        COXObject* kept = record.get();
        // m_nodes and m_pairs refer to the record by its address, which m_items owns. The record
        // must therefore be changed in place and not be exchanged for another.
        m_nodes[kept] = node;
        m_items[item] = std::move(record);
        CString id = RecordIdOf(node, *kept);
        if (node->GetResID() > 0 && !id.IsEmpty())
            m_pairs[{node->GetResID(), COXStringHelper::ParseINT(id)}].push_back(kept);
        if (node->GetDisableSelect())
            m_tree->SetItemColours(item, 0xF0F0F0, -1);
    }
    DecorateTreeItem(item, node);
    m_tree->OnTreeItemAdded(item, node);
    return item;
}

// Reads the children of one item and adds them at once on the calling thread. It does not remove
// children already there; ReloadNode does that first.
BOOL COXNaveTreeHandler::LoadChildNodes(int parent, int parentNodeId) {
    if (!m_navTree || !m_tree)
        return FALSE;
    // Set before the read, so an item without children is not queried again at each expansion.
    if (COXObject* record = GetItemRecord(parent))
        record->SetAt(L"SUBNODELOADFLAG", L"1");
    std::set<ResPair> seen;
    std::vector<Planned> plan = ReadChildren(ChainOf(parent), parentNodeId, 0, seen);
    return ApplyPlan(parent, plan);
}

// Loads children on the first expansion. The answer is TRUE in each case, so a failed or empty
// read costs the item its button but does not forbid expanding.
BOOL COXNaveTreeHandler::OnItemExpanding(int item) {
    if (m_loading)
        return TRUE;
    COXObject* record = GetItemRecord(item);
    ISysNavTreeNode* node = GetRecordTreeNode(record);
    if (record && node && COXStringHelper::ParseINT(record->GetValue(L"SUBNODELOADFLAG")) == 0) {
        if (!LoadChildNodes(item, node->GetNodeID()))
            m_tree->SetItemHasChildren(item, false);
    }
    return TRUE;
}

// Runs the click actions of the selected item. Selections made while m_loading is set are ignored,
// which lets loads and deletions move the selection without starting actions.
BOOL COXNaveTreeHandler::OnTreeSelChanged(int item) {
    if (!m_navTree || m_loading || item == 0)
        return FALSE;
    ISysNavTreeNode* node = GetRecordTreeNode(GetItemRecord(item));
    if (!node)
        return FALSE;
    if (node->GetDisableSelect())
        return FALSE;
    CString ids = node->GetCLKActInsIDs();
    return !ids.IsEmpty() && HandleNaveTreeActInsIDs(ids, nullptr);
}

BOOL COXNaveTreeHandler::OnTreeDblClk(int item) {
    if (!m_navTree || item == 0)
        return FALSE;
    ISysNavTreeNode* node = GetRecordTreeNode(GetItemRecord(item));
    CString ids = node ? node->GetDBKActInsIDs() : CString();
    return !ids.IsEmpty() && HandleNaveTreeActInsIDs(ids, nullptr);
}

// The menu belongs to the selected item; point only says where it opens.
BOOL COXNaveTreeHandler::OnTreeRClick(CPoint point) {
    int item = m_tree ? m_tree->GetSelectedItem() : 0;
    COXObject* record = GetItemRecord(item);
    ISysNavTreeNode* node = GetRecordTreeNode(record);
    IOXWinApp* app = GetAppInterface();
    if (!record || !node || node->GetRMenuID() <= 0 || !app)
        return FALSE;
    app->ShowXPopupMenu(node->GetRMenuID(), m_menuContext, point, GetHandlerWnd());
    return TRUE;
}

// A tree with its own accessor is left alone, as its rows do not come through the SQL client.
// During a load nothing is followed either, because FollowNode would change the items the load is
// building.
void COXNaveTreeHandler::OnRecordsChanged(const GridListCtrl::RecordChange& change) {
    if (change.kind != GridListCtrl::RecordChange::Kind::Database || !m_tree || m_useAccessor || m_loading ||
        m_workerBusy.load())
        return;
    FollowSubtree(0);
}

// Item 0 is the root and has no record to follow. The parent is followed before its children are
// listed, so items it has just deleted are not visited.
void COXNaveTreeHandler::FollowSubtree(int item) {
    if (item)
        FollowNode(item);
    for (int child : m_tree->GetChildren(item))
        FollowSubtree(child);
}

// Throws away the children of an item and reads them anew, in contrast to FollowNode, which keeps
// the items that still exist. Since the items are new, the selection is carried over by pair and
// not by item id.
BOOL COXNaveTreeHandler::ReloadNode(int item) {
    COXObject* record = GetItemRecord(item);
    ISysNavTreeNode* node = GetRecordTreeNode(record);
    if (!record || !node)
        return FALSE;
    // The chosen child is chosen again; a single new child (a channel just made) is chosen instead.
    const int selected = m_tree->GetSelectedItem();
    std::set<ResPair> before;
    ResPair chosen{0, 0};
    for (int child : m_tree->GetChildren(item)) {
        const ResPair pair = GetItemPair(child);
        before.insert(pair);
        if (child == selected)
            chosen = pair;
    }
    // Keeps the selection changes caused by deleting from running click actions. It is cleared
    // before the selection below, which is meant to run them.
    m_loading = true;
    DeleteChildItems(item, FALSE);
    m_tree->SetItemHasChildren(item, LoadChildNodes(item, node->GetNodeID()) != FALSE);
    m_loading = false;
    m_tree->Expand(item);
    int again = 0, added = 0, addedCount = 0;
    for (int child : m_tree->GetChildren(item)) {
        const ResPair pair = GetItemPair(child);
        if (pair.first <= 0)
            continue;
        if (pair == chosen)
            again = child;
        if (!before.count(pair)) {
            added = child;
            ++addedCount;
        }
    }
    // With children 1 and 2 before and 1, 2 and 3 after, 3 is selected. Two new ones are no clear
    // choice, and with no children before all would be new; then the earlier choice is used if it
    // is still there.
    if (addedCount == 1 && !before.empty())
        m_tree->SelectItem(added);
    else if (again)
        m_tree->SelectItem(again);
    return TRUE;
}

// Brings the loaded children of an item in line with the database while keeping the items that
// stay, along with their open branches. Items not loaded yet are skipped, as is the whole tree
// while a label is being edited. Returns TRUE if something changed.
BOOL COXNaveTreeHandler::FollowNode(int item) {
    COXObject* record = GetItemRecord(item);
    ISysNavTreeNode* node = GetRecordTreeNode(record);
    if (!record || !node || m_loading || m_tree->IsEditingLabel() ||
        COXStringHelper::ParseINT(record->GetValue(L"SUBNODELOADFLAG")) == 0)
        return FALSE;
    std::set<ResPair> seen;
    // ReadAll raises this flag on failure. It is cleared first, so that a failure in an earlier
    // load does not count against this read.
    m_readFailed = false;
    std::vector<Planned> plan = ReadChildren(ChainOf(item), node->GetNodeID(), 0, seen);
    // A read that failed (the server away) is no list of what is left: the items stay as shown.
    if (m_readFailed)
        return FALSE;
    // The map points into plan, so plan must not grow or shrink until both loops below are done.
    std::map<ResPair, Planned*> read;
    for (Planned& planned : plan) {
        const ResPair pair = PairOf(planned.node, *planned.record);
        if (pair.first > 0)
            read.emplace(pair, &planned);
    }
    const int selected = m_tree->GetSelectedItem();
    bool changed = false;
    bool selectedGone = false;
    m_loading = true;
    for (int child : m_tree->GetChildren(item)) {
        const ResPair pair = GetItemPair(child);
        // Items without a resource id cannot be matched with a new row and stay as they are.
        if (pair.first <= 0)
            continue;
        auto found = read.find(pair);
        if (found == read.end()) {
            selectedGone = selectedGone || child == selected;
            DeleteTreeNodeItem(child);
            changed = true;
            continue;
        }
        COXObject* kept = GetItemRecord(child);
        // The new row is laid over a copy before comparing. The kept record also holds values such
        // as SUBNODELOADFLAG that a fresh row may lack, so a direct comparison would report
        // changes where there are none.
        COXObject merged(*kept);
        merged.Append(*found->second->record);
        if (merged.ToXML() != kept->ToXML()) {
            // Changed in place, so that the address used by m_nodes and m_pairs stays valid.
            kept->Append(*found->second->record);
            DecorateTreeItem(child, GetRecordTreeNode(kept));
            changed = true;
        }
        found->second->node = nullptr;  // shown already
    }
    // What still has its node was not found among the shown children and is added now.
    for (Planned& planned : plan) {
        if (!planned.node || PairOf(planned.node, *planned.record).first <= 0)
            continue;
        ISysNavTreeNode* childNode = planned.node;
        const int child = AddTreeNodeItem(childNode, item, std::move(planned.record));
        if (!child)
            continue;
        changed = true;
        if (planned.childrenLoaded)
            m_tree->SetItemHasChildren(child, ApplyPlan(child, planned.children) != FALSE);
        else
            m_tree->SetItemHasChildren(child, planned.hasChildren);
    }
    // The button follows the children really present, as deletions may have taken the last one.
    if (changed)
        m_tree->SetItemHasChildren(item, !m_tree->GetChildren(item).empty());
    m_loading = false;
    // The record shown went: its parent is shown instead.
    if (selectedGone) {
        // The selection may have moved to the parent during the deletion, when m_loading kept its
        // actions from running. Selecting it again would then be no change, so the handler is
        // called directly.
        const bool already = m_tree->GetSelectedItem() == item;
        m_tree->SelectItem(item);
        if (already)
            OnTreeSelChanged(item);
    }
    return changed ? TRUE : FALSE;
}

// Null for an unknown item and for 0. The pointer stays owned by m_items and ends with the item.
COXObject* COXNaveTreeHandler::GetItemRecord(int item) const {
    std::lock_guard<std::recursive_mutex> guard(m_recordMutex);
    auto found = m_items.find(item);
    return found == m_items.end() ? nullptr : found->second.get();
}

ISysNavTreeNode* COXNaveTreeHandler::GetRecordTreeNode(COXObject* record) const {
    std::lock_guard<std::recursive_mutex> guard(m_recordMutex);
    auto found = m_nodes.find(record);
    return found == m_nodes.end() ? nullptr : found->second;
}

// Collects the records from the item up to the top, nearest first, which is the order ExpandMacros
// needs. Items without a record are passed over, and the step limit ends the walk if the parents
// should form a loop.
COXNaveTreeHandler::Chain COXNaveTreeHandler::ChainOf(int item) const {
    Chain chain;
    for (int depth = 0; item && depth <= kMaxNodeDepth * 4; item = m_tree->GetParent(item), ++depth)
        if (COXObject* record = GetItemRecord(item))
            chain.push_back(record);
    return chain;
}

// Finds the first item added for a record that also meets the condition, or 0. An empty condition
// accepts it right away.
int COXNaveTreeHandler::FindResInstNodeRecord(int resId, int recordId, const CString& condition) {
    std::lock_guard<std::recursive_mutex> guard(m_recordMutex);
    auto found = m_pairs.find({resId, recordId});
    if (found == m_pairs.end())
        return 0;
    for (COXObject* record : found->second) {
        if (!condition.IsEmpty() && COXStringHelper::CalcBOOLExpress(condition, record) != 1)
            continue;
        // There is no map from record back to item, so m_items is searched for the address.
        for (const auto& [item, kept] : m_items)
            if (kept.get() == record)
                return item;
    }
    return 0;
}

// Like FindResInstNodeRecord, but the item must lie directly below the given parent; the same
// record elsewhere in the tree does not count.
int COXNaveTreeHandler::FindChildTreeItem(int parent, int resId, int recordId) {
    if (resId <= 0 || recordId <= 0)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(m_recordMutex);
    auto found = m_pairs.find({resId, recordId});
    if (found == m_pairs.end())
        return 0;
    for (COXObject* record : found->second)
        for (const auto& [item, kept] : m_items)
            if (kept.get() == record && m_tree->GetParent(item) == parent)
                return item;
    return 0;
}

ResPair COXNaveTreeHandler::GetItemPair(int item) const {
    COXObject* record = GetItemRecord(item);
    ISysNavTreeNode* node = GetRecordTreeNode(record);
    if (!record || !node)
        return {0, 0};
    return PairOf(node, *record);
}

// Builds the path from the top down while walking up, by putting each entry in front. With 9 as
// m_navNodeResId, record 5 of resource 12 below node 3 gives "9,3;12,5" and selNode "12,5".
CString COXNaveTreeHandler::GetNodePath(int item, CString& selNode) const {
    selNode.Empty();
    CString path;
    bool first = true;
    for (int depth = 0; item; item = m_tree->GetParent(item), ++depth) {
        COXObject* record = GetItemRecord(item);
        ISysNavTreeNode* node = GetRecordTreeNode(record);
        if (!record || !node || depth > kMaxNodeDepth * 4) {
            selNode.Empty();
            return CString();
        }
        ResPair pair = PairOf(node, *record);
        // A path with a gap could not be followed at the next load, so one item without a valid
        // record id empties both results.
        if (node->GetNodeType() != 0 && (pair.first < 1 || pair.second < 1)) {
            selNode.Empty();
            return CString();
        }
        CString entry;
        entry.Format(L"%d,%d", pair.first, pair.second);
        if (first)
            selNode = entry;
        path = first ? entry : entry + L";" + path;
        first = false;
    }
    return path;
}

// Takes one item out of all maps; the caller holds m_recordMutex. The m_items entry goes last,
// since it owns the record whose address the other maps are searched for.
void COXNaveTreeHandler::RemoveRecord(int item) {
    auto found = m_items.find(item);
    if (found == m_items.end())
        return;
    COXObject* record = found->second.get();
    for (auto pair = m_pairs.begin(); pair != m_pairs.end();) {
        auto& list = pair->second;
        list.erase(std::remove(list.begin(), list.end(), record), list.end());
        // erase returns the next entry, so the loop can drop emptied lists while it runs.
        pair = list.empty() ? m_pairs.erase(pair) : std::next(pair);
    }
    m_nodes.erase(record);
    m_legends.erase(item);
    m_items.erase(found);
}

// Removes an item with everything below it.
BOOL COXNaveTreeHandler::DeleteTreeNodeItem(int item) {
    if (!item || !m_tree || !GetItemRecord(item))
        return FALSE;
    {
        // The records of the whole branch are removed while the tree can still list the children.
        // The lock is released before DeleteItem, and whatever asks for these items from then on
        // finds no record.
        std::lock_guard<std::recursive_mutex> guard(m_recordMutex);
        std::vector<int> stack{item};
        while (!stack.empty()) {
            int next = stack.back();
            stack.pop_back();
            for (int child : m_tree->GetChildren(next))
                stack.push_back(child);
            RemoveRecord(next);
        }
    }
    m_tree->DeleteItem(item);
    return TRUE;
}

// Deletes from the bottom up and stops at the first item that cannot be deleted. Item 0 counts as
// done without deleting anything.
BOOL COXNaveTreeHandler::DeleteChildItems(int item, BOOL withItem) {
    if (!item)
        return TRUE;
    for (int child : m_tree->GetChildren(item)) {
        if (!DeleteChildItems(child, FALSE))
            return FALSE;
        if (!DeleteTreeNodeItem(child))
            return FALSE;
    }
    return withItem ? DeleteTreeNodeItem(item) : TRUE;
}

// Moves a record to another item id. m_nodes and m_pairs go by the record's address, which does
// not change, so only the two maps keyed by item are adjusted.
void COXNaveTreeHandler::SetTreeItemNode(int oldItem, int newItem) {
    std::lock_guard<std::recursive_mutex> guard(m_recordMutex);
    auto found = m_items.find(oldItem);
    if (found == m_items.end() || oldItem == newItem)
        return;
    m_items[newItem] = std::move(found->second);
    m_items.erase(oldItem);
    auto legends = m_legends.find(oldItem);
    if (legends != m_legends.end()) {
        m_legends[newItem] = legends->second;
        m_legends.erase(legends);
    }
}

// Stores path and selection per tree, in the form ParseLastNodePath reads. Failing to save is no
// reason to stop the caller, so exceptions are dropped and the answer is TRUE.
BOOL COXNaveTreeHandler::SaveNavTreeUserSettings() {
    if (!m_navTree || !m_tree)
        return TRUE;
    try {
        if (m_navTree->GetEnableSaveRestore()) {
            COXObject bag;
            CString selNode;
            bag.SetAt(L"LASTNODEPATH", GetNodePath(m_tree->GetSelectedItem(), selNode));
            bag.SetAt(L"LASTSELNODE", selNode);
            if (IComClientObject* metadata = GetClientObject())
                metadata->SaveUserGUIConfig(metadata->GetResObjectID(L"RES_SYSNAVTREE", 0),
                                            m_navTree->GetNavTreeID(), &bag);
        }
    } catch (const std::exception&) {
    }
    return TRUE;
}

// The counterpart to SaveNavTreeUserSettings. If nothing is stored or saving is disabled,
// m_restore and m_lastSel keep what CreateNavTree put there.
BOOL COXNaveTreeHandler::LoadNavTreeUserSettings() {
    if (!m_navTree)
        return TRUE;
    try {
        IComClientObject* metadata = GetClientObject();
        COXObject bag;
        if (m_navTree->GetEnableSaveRestore() && metadata &&
            metadata->GetUserGUIConfig(metadata->GetResObjectID(L"RES_SYSNAVTREE", 0),
                                       m_navTree->GetNavTreeID(), &bag))
            return ParseLastNodePath(bag.GetValue(L"LASTNODEPATH"), bag.GetValue(L"LASTSELNODE"));
    } catch (const std::exception&) {
        return FALSE;
    }
    return TRUE;
}

// Keeps the pairs of a saved path as a set, because ReadItemChildren only asks whether a pair lies
// on it. An empty path clears m_restore but leaves m_lastSel, which changes only when selNode is a
// valid pair.
BOOL COXNaveTreeHandler::ParseLastNodePath(const CString& path, const CString& selNode) {
    m_restore.clear();
    if (path.IsEmpty())
        return TRUE;
    ResPair selected;
    if (ParsePair(selNode, selected))
        m_lastSel = selected;
    CStringArray parts;
    COXStringHelper::Split(path, L";", parts);
    for (INT_PTR i = 0; i < parts.GetSize(); ++i) {
        if (parts[i].IsEmpty())
            continue;
        ResPair pair;
        if (!ParsePair(parts[i], pair)) {
            // One bad part voids the whole path: "9,3;12,x" restores nothing, not the first half.
            m_restore.clear();
            break;
        }
        m_restore[pair] = true;
    }
    return TRUE;
}

// Answers 1 or 0, not an item id: whether the pair lies on the path to restore and its children
// are thus to be read at once.
int COXNaveTreeHandler::FindTreeItemByResInst(int resId, int recordId) const {
    if (m_restore.empty())
        return 0;
    return m_restore.count({resId, recordId}) ? 1 : 0;
}

// {0, 0} stands for no remembered selection and must not match an item without ids.
BOOL COXNaveTreeHandler::IsLastSelNode(int resId, int recordId) const {
    return m_lastSel != ResPair{0, 0} && m_navTree && m_navTree->GetEnableSaveRestore() &&
           m_lastSel == ResPair{resId, recordId};
}

BOOL COXNaveTreeHandler::ExpandNodeMacros(int item, CString& text, const CString& extraValues,
                                          CStringArray* bound) {
    ExpandMacros(ChainOf(item), text, extraValues, bound);
    return TRUE;
}

// Replaces macros in two ways. With bound the text is SQL and the values go into that array for
// the markers, so they do not become part of the statement; without it the text is a label and the
// values are pasted in.
void COXNaveTreeHandler::ExpandMacros(const Chain& chain, CString& text, const CString& extraValues,
                                      CStringArray* bound, const COXObject* extraBag) const {
    COXObject extra = ParseExtraValues(extraValues);
    // The bag is added after the text values, and both are searched together.
    extra.Append(extraBag);
    auto valueOf = [&](const CString& name) {
        CString value;
        // NODEID is answered by the nearest record before all other sources, so extra values
        // cannot replace it when there is a chain.
        if (name.CompareNoCase(L"NODEID") == 0 && !chain.empty())
            return chain.front()->GetValue(L"NODEID");
        // The order is extra values, application parameters, then the records from the nearest up.
        // An empty value counts as missing in each of them, so the search goes on.
        if (extra.Lookup(name, value) && !value.IsEmpty())
            return value;
        IOXWinApp* app = GetAppInterface();
        value = app ? app->GetAppRunTimeParam(name) : CString();
        if (!value.IsEmpty())
            return value;
        int dot = name.Find(L'.');
        // Only the records are searched without the prefix: "T.NAME" is looked up as "NAME" there,
        // but in full among the extra values and parameters.
        CString field = dot >= 0 ? name.Mid(dot + 1) : name;
        for (const COXObject* record : chain)
            if (record->Lookup(field, value) && !value.IsEmpty())
                return value;
        return CString();
    };
    if (bound) {
        GridListCtrl::BindSqlMarkers(text, *bound, [&](const CString& name) {
            GridListCtrl::MarkerValue value;
            // A marker without a name has no value to bind and is removed from the SQL.
            value.kind = name.IsEmpty() ? GridListCtrl::MarkerValue::Remove : GridListCtrl::MarkerValue::Bind;
            if (!name.IsEmpty())
                value.text = valueOf(name);
            return value;
        });
        return;
    }
    // Labels: every "@name@" is replaced, the values pasted as they are and never searched again.
    CString out;
    int at = 0;
    while (true) {
        int open = text.Find(L'@', at);
        int close = open >= 0 ? text.Find(L'@', open + 1) : -1;
        // A single "@" without a partner is plain text: "a@b" stays as it is, while "@@" vanishes
        // because its name is empty.
        if (close < 0) {
            out += text.Mid(at);
            break;
        }
        out += text.Mid(at, open - at);
        CString name = text.Mid(open + 1, close - open - 1);
        if (!name.IsEmpty())
            out += valueOf(name);
        at = close + 1;
    }
    text = out;
}

// Reads one row for callers that need a single record. The execution position only matters to the
// SQL client; 0 is returned when there is nothing to read through.
int COXNaveTreeHandler::ReadFirst(const CString& sql, const CStringArray& values, int position,
                                  COXObject& out) const {
    if (m_useAccessor)
        return m_accessor ? m_accessor->ReadRecord(sql, values, &out, nullptr) : 0;
    ISQLClient* client = GetSQLClient();
    return client ? client->ReadQueryRecord(sql, values, &out, position, nullptr) : 0;
}

int COXNaveTreeHandler::ReadAll(const CString& sql, const CStringArray& values, int position,
                                COXRecordSet& out) const {
    ISQLClient* client = m_useAccessor ? nullptr : GetSQLClient();
    const int ok = m_useAccessor
                       ? (m_accessor ? m_accessor->ReadQueryRecords(sql, values, &out, nullptr) : 0)
                       : (client ? client->ReadQueryRecords(sql, values, &out, position, nullptr) : 0);
    // Lets FollowNode tell a failed read from one without rows; otherwise it would delete all
    // children when the server cannot be reached.
    if (!ok)
        m_readFailed = true;
    return ok;
}

}  // namespace NaveTreeCtrl
