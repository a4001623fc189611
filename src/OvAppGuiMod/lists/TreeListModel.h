// CTreeListModel: the tree-list view's rows without a window: an expandable tree whose visible
// rows are flattened for the virtual grid, the row key of a record, and the drops a move refuses.
#pragma once

#include <cstdint>
#include <vector>

class COXObject;

namespace BCGPListCtrl {

class CTreeListModel {
public:
    // The row key map's key: instance id in the high 32 bits, resource id in the low 32 bits.
    static uint64_t RowKey(int resId, int instId) {
        return (static_cast<uint64_t>(static_cast<uint32_t>(instId)) << 32) | static_cast<uint32_t>(resId);
    }

    // Adds a node under parent (-1 for a top-level node), last among its siblings; its id.
    int AddNode(int parent, COXObject* record);
    void Clear();
    int NodeCount() const { return static_cast<int>(m_nodes.size()); }
    int Parent(int node) const;
    COXObject* Record(int node) const;
    bool HasChildren(int node) const;
    int Depth(int node) const;

    void SetExpanded(int node, bool expanded);
    bool IsExpanded(int node) const;
    // Grid style 4 opens the top-level nodes.
    void ExpandTopLevelNodes();

    // The visible rows in display order: every top-level node, and the children of expanded ones.
    const std::vector<int>& VisibleRows() const;
    // The node of a visible row; -1 beyond the rows.
    int NodeOfRow(int row) const;
    // The visible row of a node; -1 when it is hidden under a closed node.
    int RowOfNode(int node) const;

    // 0 for a removed node or an id out of range.
    bool IsLive(int node) const;
    const std::vector<int>& Children(int node) const;
    // Removes the node with its subtree (their ids stay unused); the removed ids in out.
    void RemoveNode(int node, std::vector<int>* removed = nullptr);
    // Moves the node with its subtree under newParent (-1 top level), right behind after when after
    // is one of newParent's children, first for kFirst, else last; 0 when the move would make a
    // node its own ancestor.
    static constexpr int kFirst = -2;
    bool MoveNode(int node, int newParent, int after = -1);

    // 1 when node is ancestor itself or lies in its subtree.
    bool IsInSubtree(int node, int ancestor) const;
    // A move of the selected nodes onto target is refused when target is one of them or inside
    // the subtree of one (no node may become its own ancestor).
    bool IsDropRefused(int target, const std::vector<int>& selected) const;

private:
    struct Node {
        int parent = -1;
        COXObject* record = nullptr;
        bool expanded = false;
        bool live = true;
        std::vector<int> children;
    };
    void AppendVisible(int node) const;
    void Detach(int node);

    std::vector<Node> m_nodes;
    std::vector<int> m_roots;
    mutable std::vector<int> m_visible;
    mutable bool m_visibleStale = true;
};

}  // namespace BCGPListCtrl
