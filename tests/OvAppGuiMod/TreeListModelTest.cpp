// The tree-list view's rows without a window: visible rows as nodes open and close, row keys, and
// the drops a move refuses.
#include <gtest/gtest.h>

#include "OvAppGuiMod/lists/TreeListModel.h"

namespace {

using BCGPListCtrl::CTreeListModel;

// A(0) holds B(1) and C(2), B holds D(3); E(4) stands alone.
class TreeListModelTest : public testing::Test {
protected:
    void SetUp() override {
        a = tree.AddNode(-1, nullptr);
        b = tree.AddNode(a, nullptr);
        c = tree.AddNode(a, nullptr);
        d = tree.AddNode(b, nullptr);
        e = tree.AddNode(-1, nullptr);
    }
    CTreeListModel tree;
    int a = 0, b = 0, c = 0, d = 0, e = 0;
};

TEST_F(TreeListModelTest, VisibleRowsFollowExpansion) {
    EXPECT_EQ(tree.VisibleRows(), (std::vector<int>{a, e}));
    tree.ExpandTopLevelNodes();
    EXPECT_EQ(tree.VisibleRows(), (std::vector<int>{a, b, c, e}));
    tree.SetExpanded(b, true);
    EXPECT_EQ(tree.VisibleRows(), (std::vector<int>{a, b, d, c, e}));
    EXPECT_EQ(tree.RowOfNode(d), 2);
    EXPECT_EQ(tree.NodeOfRow(3), c);
    EXPECT_EQ(tree.Depth(d), 2);
    tree.SetExpanded(a, false);
    EXPECT_EQ(tree.VisibleRows(), (std::vector<int>{a, e}));
    EXPECT_EQ(tree.RowOfNode(d), -1);
    EXPECT_EQ(tree.NodeOfRow(2), -1);
    EXPECT_TRUE(tree.HasChildren(a));
    EXPECT_FALSE(tree.HasChildren(e));
    // A node added later under an open parent shows at once.
    tree.SetExpanded(e, true);
    int f = tree.AddNode(e, nullptr);
    EXPECT_EQ(tree.VisibleRows(), (std::vector<int>{a, e, f}));
}

TEST_F(TreeListModelTest, RowKeysAndRefusedDrops) {
    EXPECT_EQ(CTreeListModel::RowKey(12, 7), (uint64_t{7} << 32) | 12u);
    EXPECT_NE(CTreeListModel::RowKey(12, 7), CTreeListModel::RowKey(7, 12));

    struct Case {
        const char* name;
        std::vector<int> selected;
        int target;
        bool refused;
    };
    const Case cases[] = {
        {"onto itself", {1}, 1, true},
        {"onto its child", {1}, 3, true},
        {"onto a sibling", {1}, 2, false},
        {"onto its parent", {1}, 0, false},
        {"a grandchild of one of several", {0, 4}, 3, true},
        {"another tree", {0}, 4, false},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        EXPECT_EQ(tree.IsDropRefused(cs.target, cs.selected), cs.refused);
    }
}

}  // namespace
