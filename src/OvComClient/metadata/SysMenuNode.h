// CSysMenuNode: a menu node (ISysMenuNode, class id 1031). Loading empties the bag, copies the row
// and merges NodeProp. Releasing a node releases its whole subtree. Thread safety as CComObjBag.
#pragma once

#include "OrvoPlatform/core/RuntimeClass.h"
#include "OvComClient/metadata/ComObjBag.h"
#include "OvComClient/metadata/ISysMenuNode.h"

class CSysMenuNode : public CComObjBag<ISysMenuNode> {
    DECLARE_DYNCREATE(CSysMenuNode)

public:
    CSysMenuNode() = default;
    ~CSysMenuNode() override;

    int InitProps(COXObject* row) override;
    ORVO_SYSMENUNODE_PROPS(ORVO_DEFINE_GETTER)
    CArray<ISysMenuNode*>& GetSubNodes() override { return m_subNodes; }
    void AddSubNode(ISysMenuNode* node) override;
    ISysMenuNode* GetParentNode() override { return m_parent; }
    void SetParentNode(ISysMenuNode* parent) override { m_parent = parent; }

private:
    CArray<ISysMenuNode*> m_subNodes;
    ISysMenuNode* m_parent = nullptr;
};
