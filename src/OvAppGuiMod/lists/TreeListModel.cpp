// CTreeListModel: nodes, expansion, the flattened visible rows and subtree tests.
#include "OvAppGuiMod/lists/TreeListModel.h"

#include <algorithm>
#include <cstddef>

namespace BCGPListCtrl {

// The id is the node's index in m_nodes and stays valid until Clear, because removal leaves the
// slot in place. A parent outside the existing ids makes the node a root.
int CTreeListModel::AddNode(int parent, COXObject* record) {
    int id = NodeCount();
    Node node;
    node.parent = parent >= 0 && parent < id ? parent : -1;
    node.record = record;
    m_nodes.push_back(node);
    if (m_nodes[id].parent < 0)
        m_roots.push_back(id);
    else
        m_nodes[m_nodes[id].parent].children.push_back(id);
    m_visibleStale = true;
    return id;
}

void CTreeListModel::Clear() {
    m_nodes.clear();
    m_roots.clear();
    m_visible.clear();
    // An empty row list already fits an empty tree, so no rebuild is needed. Ids start at 0 again,
    // which makes ids kept from before meaningless.
    m_visibleStale = false;
}

int CTreeListModel::Parent(int node) const {
    return node >= 0 && node < NodeCount() ? m_nodes[node].parent : -1;
}

COXObject* CTreeListModel::Record(int node) const {
    return node >= 0 && node < NodeCount() ? m_nodes[node].record : nullptr;
}

bool CTreeListModel::HasChildren(int node) const {
    return node >= 0 && node < NodeCount() && !m_nodes[node].children.empty();
}

// Counts the steps up to the root: a root has depth 0, and so does an id out of range.
int CTreeListModel::Depth(int node) const {
    int depth = 0;
    for (int at = Parent(node); at >= 0; at = Parent(at))
        ++depth;
    return depth;
}

void CTreeListModel::SetExpanded(int node, bool expanded) {
    // Leaving early on an unchanged state avoids a needless rebuild of the visible rows.
    if (node < 0 || node >= NodeCount() || m_nodes[node].expanded == expanded)
        return;
    m_nodes[node].expanded = expanded;
    m_visibleStale = true;
}

bool CTreeListModel::IsExpanded(int node) const {
    return node >= 0 && node < NodeCount() && m_nodes[node].expanded;
}

void CTreeListModel::ExpandTopLevelNodes() {
    for (int root : m_roots)
        SetExpanded(root, true);
}

void CTreeListModel::AppendVisible(int node) const {
    // Depth-first without recursion, so a deep tree cannot exhaust the stack.
    std::vector<int> pending{node};
    while (!pending.empty()) {
        int at = pending.back();
        pending.pop_back();
        m_visible.push_back(at);
        if (!m_nodes[at].expanded)
            continue;
        const std::vector<int>& children = m_nodes[at].children;
        // Children are pushed in reverse because the last one pushed is taken first: node 0 with
        // children 1 and 2 pushes 2, then 1, and the rows come out as 0, 1, 2.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            pending.push_back(*it);
    }
}

// Rebuilds the rows only when a change has marked them stale, so several edits in a row cost one
// rebuild. The returned reference is to the cache itself, whose content changes with the next
// rebuild or Clear.
const std::vector<int>& CTreeListModel::VisibleRows() const {
    if (m_visibleStale) {
        m_visible.clear();
        for (int root : m_roots)
            AppendVisible(root);
        m_visibleStale = false;
    }
    return m_visible;
}

int CTreeListModel::NodeOfRow(int row) const {
    const std::vector<int>& rows = VisibleRows();
    return row >= 0 && row < static_cast<int>(rows.size()) ? rows[row] : -1;
}

// Searches the visible rows from the top; a node below a collapsed ancestor has no row and gives
// -1.
int CTreeListModel::RowOfNode(int node) const {
    const std::vector<int>& rows = VisibleRows();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i] == node)
            return static_cast<int>(i);
    return -1;
}

bool CTreeListModel::IsLive(int node) const {
    return node >= 0 && node < NodeCount() && m_nodes[node].live;
}

// A negative node stands for the invisible top and gives the roots; a removed or unknown one gives
// a shared empty list, so the reference is valid in each case.
const std::vector<int>& CTreeListModel::Children(int node) const {
    static const std::vector<int> none;
    return IsLive(node) ? m_nodes[node].children : node < 0 ? m_roots : none;
}

// Takes the node out of its parent's list but leaves its parent field as it was. The caller must
// pass a valid id and then either set a new parent or mark the node removed.
void CTreeListModel::Detach(int node) {
    std::vector<int>& from = m_nodes[node].parent < 0 ? m_roots : m_nodes[m_nodes[node].parent].children;
    from.erase(std::remove(from.begin(), from.end(), node), from.end());
    m_visibleStale = true;
}

// Marks the whole subtree as not live instead of erasing it, as erasing would shift the ids of
// other nodes. The ids go to removed with each parent ahead of its children.
void CTreeListModel::RemoveNode(int node, std::vector<int>* removed) {
    if (!IsLive(node))
        return;
    Detach(node);
    std::vector<int> pending{node};
    while (!pending.empty()) {
        int at = pending.back();
        pending.pop_back();
        Node& gone = m_nodes[at];
        gone.live = false;
        gone.record = nullptr;
        if (removed)
            removed->push_back(at);
        // The children must be queued before the list is cleared, or their subtrees would stay
        // live without a parent.
        pending.insert(pending.end(), gone.children.begin(), gone.children.end());
        gone.children.clear();
    }
}

bool CTreeListModel::MoveNode(int node, int newParent, int after) {
    // A node counts as part of its own subtree, so this refuses both the node itself and its
    // descendants as new parent; either would create a loop that the walks up the parents never
    // leave.
    if (!IsLive(node) || (newParent >= 0 && (!IsLive(newParent) || IsInSubtree(newParent, node))))
        return false;
    Detach(node);
    m_nodes[node].parent = newParent;
    std::vector<int>& into = newParent < 0 ? m_roots : m_nodes[newParent].children;
    // Searched after Detach, since removing the node shifts its siblings: with children 1, 2, 3,
    // moving 1 after 2 leaves 2, 3 and then gives 2, 1, 3. An after that is not in the list puts
    // the node at the end.
    auto at = std::find(into.begin(), into.end(), after);
    if (after == kFirst)
        into.insert(into.begin(), node);
    else
        into.insert(at == into.end() ? into.end() : at + 1, node);
    m_visibleStale = true;
    return true;
}

bool CTreeListModel::IsInSubtree(int node, int ancestor) const {
    if (ancestor < 0)
        return false;
    for (int at = node; at >= 0; at = Parent(at))
        if (at == ancestor)
            return true;
    return false;
}

// Refuses a target that is a selected node or lies below one. A negative target, the top level, is
// in no subtree and is never refused here.
bool CTreeListModel::IsDropRefused(int target, const std::vector<int>& selected) const {
    for (int node : selected)
        if (IsInSubtree(target, node))
            return true;
    return false;
}

}  // namespace BCGPListCtrl
