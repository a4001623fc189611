// CSysNavTree: a navigation tree (ISysNavTree) owning its nodes, found by NodeID. Loading stores
// the style defaults, copies the row over the bag and merges NavTreeProp. Thread safety as
// CComObjBag; nodes are loaded before the tree is shared.
#pragma once

#include <unordered_map>

#include "OrvoPlatform/core/RuntimeClass.h"
#include "OvComClient/metadata/ComObjBag.h"
#include "OvComClient/metadata/ISysNavTree.h"
#include "OvComClient/metadata/ISysNavTreeNode.h"

class CSysNavTree : public CComObjBag<ISysNavTree> {
    DECLARE_DYNCREATE(CSysNavTree)

public:
    CSysNavTree() = default;
    ~CSysNavTree() override;

    int InitProps(COXObject* row) override;
    int LoadNodes(COXRecordSet* rows) override;
    CArray<ISysNavTreeNode*>& GetNodes() override { return m_nodes; }
    ISysNavTreeNode* GetNodeByID(int nodeId) override {
        auto it = m_byId.find(nodeId);
        return it == m_byId.end() ? nullptr : it->second;
    }
    ORVO_SYSNAVTREE_PROPS(ORVO_DEFINE_GETTER)

private:
    void ReleaseNodes();
    CArray<ISysNavTreeNode*> m_nodes;
    std::unordered_map<int, ISysNavTreeNode*> m_byId;
};
