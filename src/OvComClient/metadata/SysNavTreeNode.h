// CSysNavTreeNode: a navigation-tree node (ISysNavTreeNode). Loading empties the bag, copies the
// row and merges NodeProp. Thread safety as CComObjBag.
#pragma once

#include "OrvoPlatform/core/RuntimeClass.h"
#include "OvComClient/metadata/ComObjBag.h"
#include "OvComClient/metadata/ISysNavTreeNode.h"

class CSysNavTreeNode : public CComObjBag<ISysNavTreeNode> {
    DECLARE_DYNCREATE(CSysNavTreeNode)

public:
    int InitProps(COXObject* row) override {
        LoadRowAndDocument(row, L"NodeProp");
        return 1;
    }
    ISysNavTree* GetNavTree() override { return m_navTree; }
    ORVO_SYSNAVTREENODE_PROPS(ORVO_DEFINE_NAVNODE)

private:
    ISysNavTree* m_navTree = nullptr;  // not set by loading
};
