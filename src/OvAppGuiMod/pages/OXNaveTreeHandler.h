// COXNaveTreeHandler: the handler behind a navigation tree. Metadata nodes (ISysNavTreeNode) are
// rules that make zero, one or many items under each item of their parent node; each item owns a
// record (a property bag with the row, "NODEID", "PAM_RESID", the node's presets and
// "SUBNODELOADFLAG"). Children load on demand; the path selected when the tree closed is opened
// again at the next load.
//
// Node SQL never holds values: every "@name@" macro (extra values, run-time parameters, fields
// of the item and its ancestors) is bound. Type-4 self-references and parent cycles stop at 32
// levels and on a revisited (resource id, record id), with one WARN line per load.
//
// The tree is reached only through ITreeSink. A load on the worker only reads records; the items
// are made on the GUI thread through the dispatcher, in order, and nothing is made once the
// handler is gone (the worker is joined by the destructor).
//
// Thread safety: GUI thread, except the worker's reading; the record maps are guarded by the
// record mutex.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "OrvoPlatform/core/Collections.h"
#include "OvAppGuiMod/lists/OXListHandler.h"
#include "OvAppGuiMod/lists/RecordChanges.h"
#include "OvAppGuiMod/pages/ITreeSink.h"
#include "OvAppGuiMod/pages/NaveTreeDrag.h"
#include "OvAppGuiMod/pages/OXHandlerBase.h"

class IDataAccessor;
class ISysNavTree;
class ISysNavTreeNode;
class COXRecordSet;

namespace NaveTreeCtrl {

// Window style bits of the tree's metadata.
enum TreeStyle : unsigned {
    kCheckBoxes = 1u << 0,
    kDisableDragDrop = 1u << 1,
    kEditLabels = 1u << 2,
    kHasButtons = 1u << 3,
    kHasLines = 1u << 4,
    kLinesAtRoot = 1u << 5,
    kSingleExpand = 1u << 6,
    kTrackSelect = 1u << 7,
    kNoToolTips = 1u << 8,
    kShowSelAlways = 1u << 9,
};

using ResPair = std::pair<int, int>;  // (resource id, record id)

class COXNaveTreeHandler : public COXHandlerBase, public GridListCtrl::IRecordChangeListener {
public:
    COXNaveTreeHandler();
    ~COXNaveTreeHandler() override;

    // The application database connected anew: every loaded item follows its children there
    // (FollowNode), unless the tree reads a database of its own.
    void OnRecordsChanged(const GridListCtrl::RecordChange& change) override;

    // Where posted calls of the worker run (the GUI thread's hop); without one a load runs at once.
    void SetDispatcher(std::shared_ptr<GridListCtrl::IListDispatcher> dispatcher) {
        m_dispatcher = dispatcher;
    }

    // Keeps the tree and the context, finds the tree metadata ("PAM_NAVTREEID"), opens the own
    // database when the tree asks for one and starts the load. FALSE without tree or metadata.
    virtual BOOL CreateNavTree(ITreeSink* tree, const CString& paramsXml);
    // The style bits of the metadata; 0 without it.
    virtual unsigned GetTreeCtrlStyle() const;
    // LoadNavTreeUserSettings, then the full load at once or on the worker (ignored while the
    // worker runs). FALSE without tree or metadata.
    BOOL StartLoad();
    bool IsWorkerBusy() const { return m_workerBusy.load(); }
    bool IsLoading() const { return m_loading; }

    // Adds the children of parent (0: the top) made by the nodes under parentNodeId; TRUE when
    // one was added.
    BOOL LoadChildNodes(int parent, int parentNodeId);
    // Loads the children of an item not loaded yet; clears its expander when none come.
    BOOL OnItemExpanding(int item);
    // Removes the item's children, loads them again and expands it.
    BOOL ReloadNode(int item);
    // Reads the item's children again and changes only what differs, so that records other users
    // add, rename or delete show: a child whose record is gone goes, one whose values changed is
    // decorated again, a new one is added last. The selection, the expansion and the items kept
    // stay, and no node act runs, unless the selected child went (its parent is selected then).
    // Nothing while the children were never loaded or a label is being edited; TRUE when
    // something changed.
    BOOL FollowNode(int item);
    // The selected item's node acts: its CLKActInsIDs on a selection (nothing while loading or
    // for a node with DisableSelect), its DBKActInsIDs on a double click; TRUE when a list ran.
    BOOL OnTreeSelChanged(int item);
    BOOL OnTreeDblClk(int item);
    // Shows the selected item's node menu (RMenuID) at the screen point through the application;
    // the chosen item comes back to the handler's window as a command (HandleCommandEvent).
    // FALSE when the item has no record, node or menu.
    BOOL OnTreeRClick(CPoint point);

    COXObject* GetItemRecord(int item) const;
    ISysNavTreeNode* GetRecordTreeNode(COXObject* record) const;
    // The item of the first record of the pair (that meets the condition when one is given); 0.
    int FindResInstNodeRecord(int resId, int recordId, const CString& condition = CString());
    // The child of parent showing the pair; 0 for non-positive ids.
    int FindChildTreeItem(int parent, int resId, int recordId);
    // "%d,%d" entries from the top down to item, joined by ";"; the item's own entry in selNode.
    CString GetNodePath(int item, CString& selNode) const;

    virtual BOOL DeleteTreeNodeItem(int item);
    virtual BOOL DeleteChildItems(int item, BOOL withItem);
    virtual void SetTreeItemNode(int oldItem, int newItem);

    virtual BOOL SaveNavTreeUserSettings();
    virtual BOOL LoadNavTreeUserSettings();
    virtual BOOL ParseLastNodePath(const CString& path, const CString& selNode);
    virtual int FindTreeItemByResInst(int resId, int recordId) const;
    virtual BOOL IsLastSelNode(int resId, int recordId) const;

    // Expands the "@name@" macros of text against the item: with bound, each macro becomes "?"
    // and its value is appended (SQL); without, values are pasted (labels). TRUE.
    BOOL ExpandNodeMacros(int item, CString& text, const CString& extraValues, CStringArray* bound);
    // Count, text, bold, image and colour of the item, in that order.
    BOOL DecorateTreeItem(int item, ISysNavTreeNode* node);

    // Label editing of the selected item: the begin answers whether the edit may start and the
    // stored value of the edit field (at most 100 characters); the end (null: cancelled, nothing
    // stored) checks for a duplicate, writes the field and decorates the item again. A refused or
    // failed write leaves the record and the label as they were. TRUE when written.
    virtual BOOL OnBeginLabelEdit(CString& editText, int& limit);
    virtual BOOL OnEndLabelEdit(const CString* newText);

    // Runs the act instances of the list with a copy of values; FALSE, running nothing, when
    // nothing is selected; see HandleActInstIDs.
    BOOL HandleNaveTreeActInsIDs(const CString& ids, COXObject* values);

    // Starts a drag of the item (selected first): fills the context and makes it the drag source;
    // FALSE when the node cannot be dragged.
    virtual BOOL OnBeginDrag(int item, NAVDRAGCONTEXT& context);
    // Drops the context's records on target: a node of this tree moves under it with its
    // subtree; records of another window get the target's reference value. Only the dragging
    // field is written. FALSE with a log line when refused.
    virtual BOOL DropDraggingObject(NAVDRAGCONTEXT& context, int target);
    // The dragged records as the last drop from another window wrote them, one per row.
    const std::vector<COXObject>& GetLastDropped() const { return m_lastDropped; }

    COXObject& GetPresetValues() { return m_presets; }
    ISysNavTree* GetNavTree() const { return m_navTree; }
    ITreeSink* GetTree() const { return m_tree; }
    // The legend ids an item shows (normal, selected); (0, 0) when none.
    std::pair<int, int> GetItemLegends(int item) const;
    // The pair an item stands for (see GetNodePath); (0, 0) when unknown.
    ResPair GetItemPair(int item) const;

    // New values of the item's record by value method (0 copied, 1 expressions, 2 queries, their
    // macros bound); the label (textOnly) or every decoration made again. No database write.
    BOOL SetTreeItemFieldData(int item, int method, const CString& valueText, BOOL textOnly, int position);
    // Moves the item one place among its siblings with its subtree; the moved item or 0.
    int MoveTreeItem(int item, bool down);

protected:
    CString GetWindowNameFormat() const override { return L"NaveTree-%d"; }
    CString GetContextName() const override { return L"CTX_NaveTreeCtrl"; }
    COXObject* GetPresetValueBag() override;
    // PAM_RESID, PAM_RESINSTID, PAM_RESINSTPROPS and PAM_CARDRUNTIMEPROP of the selected item.
    void GetStandardValues(COXObject& values) override;

    // An item read but not made yet.
    struct Planned {
        ISysNavTreeNode* node = nullptr;
        std::unique_ptr<COXObject> record;
        bool childrenLoaded = false;  // children read now (restore path, LoadSubNode)
        bool hasChildren = false;     // the expander, when children were not read
        std::vector<Planned> children;
        bool childrenAdded = false;
    };
    using Chain = std::vector<const COXObject*>;  // the context record first, then its ancestors

    std::vector<Planned> ReadChildren(const Chain& chain, int parentNodeId, int depth,
                                      std::set<ResPair>& seen);
    std::vector<Planned> ReadSQLNodeItems(const Chain& chain, ISysNavTreeNode* node, int depth,
                                          std::set<ResPair>& seen);
    void ReadItemChildren(Planned& planned, const Chain& chain, int depth, std::set<ResPair>& seen,
                          bool type4);
    // Makes the items of the plan under parent; TRUE when one was made.
    BOOL ApplyPlan(int parent, std::vector<Planned>& plan);
    int AddTreeNodeItem(ISysNavTreeNode* node, int parent, std::unique_ptr<COXObject> record);
    void PrepareRecord(ISysNavTreeNode* node, COXObject& record) const;
    ResPair PairOf(ISysNavTreeNode* node, const COXObject& record) const;
    CString RecordIdOf(ISysNavTreeNode* node, const COXObject& record) const;
    bool IsNodeShown(ISysNavTreeNode* node) const;
    bool HasPermittedChildNode(int nodeId) const;
    Chain ChainOf(int item) const;
    void ExpandMacros(const Chain& chain, CString& text, const CString& extraValues, CStringArray* bound,
                      const COXObject* extraBag = nullptr) const;
    int ReadFirst(const CString& sql, const CStringArray& values, int position, COXObject& out) const;
    int ReadAll(const CString& sql, const CStringArray& values, int position, COXRecordSet& out) const;
    void RunLoad();
    // Ends a full load: the first top-level item expanded (its children read), the control told.
    void FinishLoad();
    void RegisterActions();
    BOOL DropFromOtherWindow(NAVDRAGCONTEXT& context, int target, const CString& newValue);
    void RemoveItemAndClearParent(int item);
    int FindNodeItem(int nodeId) const;
    CString CallDeleteNavTreeRecord(const wchar_t* xml);
    CString CallHandleMultiActInsIDs(const wchar_t* xml);
    CString CallReloadNaveTreeNode(const wchar_t* xml);
    CString CallFindNaveTreeNodeItem(const wchar_t* xml);
    CString CallSetContextPresetValue(const wchar_t* xml);
    CString CallEditNaveTreeNodeField(const wchar_t* xml);
    CString CallAddNewNaveTreeNode(const wchar_t* xml);
    CString CallCreateNewNodeRecord(const wchar_t* xml);
    CString CallUpdateNavTreeRecord(const wchar_t* xml);
    CString CallSetNavTreeNodeFieldData(const wchar_t* xml);
    CString CallMoveNaveTreeNodeOrder(const wchar_t* xml);
    // Bold (0), colour (1) or image (2) of the item of a pair, written to its field.
    CString CallSetNaveTreeNodeLook(const wchar_t* xml, int kind);
    // The item of a locating method (0 pair, 1 queries, 2 node id, 3 selected); -1 when not found.
    int LocateItem(ISysActInstContext& context, int method, const wchar_t* resIdName,
                   const wchar_t* recordIdName, const wchar_t* nodeIdName);
    // Writes one field of the item's record to the database; FALSE (error text set) on failure.
    BOOL WriteItemField(int item, const CString& field, const CString& value, int position, int resPosition,
                        CString& error);
    void OnItemSelectedOnLoad(int item, ISysNavTreeNode* node);
    void RemoveRecord(int item);
    bool TooDeep(int depth, const ResPair& pair, std::set<ResPair>& seen);
    // FollowNode on the item (not the top) and then on each of its children.
    void FollowSubtree(int item);

    ITreeSink* m_tree = nullptr;
    ISysNavTree* m_navTree = nullptr;
    int m_createFlag = 0;
    int m_actInsId = 0;
    bool m_loading = false;
    // Set by a list read that failed (a server that did not answer), so a follow changes nothing.
    mutable bool m_readFailed = false;
    int m_navNodeResId = 0;
    std::shared_ptr<GridListCtrl::IListDispatcher> m_dispatcher;
    IDataAccessor* m_accessor = nullptr;
    bool m_useAccessor = false;
    COXObject m_presets;
    COXObject m_macroValues;
    int m_dragSource = 0;
    int m_dropTarget = 0;
    std::vector<COXObject> m_lastDropped;

    mutable std::recursive_mutex m_recordMutex;
    std::map<int, std::unique_ptr<COXObject>> m_items;     // item -> record (guarded)
    std::map<const COXObject*, ISysNavTreeNode*> m_nodes;  // record -> node (guarded)
    std::map<ResPair, std::vector<COXObject*>> m_pairs;    // pair -> records (guarded)
    std::map<ResPair, bool> m_restore;
    ResPair m_lastSel{0, 0};
    std::map<int, int> m_legendCache;
    std::map<int, std::pair<int, int>> m_legends;  // item -> legend ids

    std::atomic<bool> m_workerBusy{false};
    std::atomic<bool> m_warnedDepth{false};
    std::thread m_worker;
    std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);
};

}  // namespace NaveTreeCtrl
