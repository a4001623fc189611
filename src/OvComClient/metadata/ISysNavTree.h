// ISysNavTree: a navigation tree, one row of SysNavTree merged with its NavTreeProp document (the
// tree styles default to HasButtons, HasLine, LineAtRoot and InfoTip 1, the others 0), with its
// nodes (owned). Operations in the interface's fixed order: LoadNodes, GetNodes, GetNodeByID, then
// the properties.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OvComClient/metadata/DescriptorProps.h"
#include "OvComClient/metadata/IComObjBase.h"

class COXRecordSet;
class ISysNavTreeNode;

// clang-format off
#define ORVO_SYSNAVTREE_PROPS(X) \
    X(Int, NavTreeID) \
    X(Text, NavTreeName) \
    X(Text, NavTreeProp) \
    X(Text, CHGActInsIDs) \
    X(Int, LoadInThread) \
    X(Int, ShowMiniToolBar) \
    X(Int, MiniToolBarID) \
    X(Int, AlwaysShowSelection) \
    X(Int, HasButtons) \
    X(Int, HasLine) \
    X(Int, LineAtRoot) \
    X(Int, SingleExpand) \
    X(Int, TrackSelect) \
    X(Int, CheckBoxes) \
    X(Int, EditLabels) \
    X(Int, DisableDragDrop) \
    X(Int, InfoTip) \
    X(Int, SelectExpand) \
    X(Int, EnableSaveRestore)
// clang-format on

class ISysNavTree : public IComObjBase {
public:
    ~ISysNavTree() override;

    // Releases the nodes held, then makes one per row in row order (the last node of an id is
    // the one found by id); 1.
    virtual int LoadNodes(COXRecordSet* rows) = 0;
    // The nodes in NODEORDER, NODEID, owned by the tree.
    virtual CArray<ISysNavTreeNode*>& GetNodes() = 0;
    virtual ISysNavTreeNode* GetNodeByID(int nodeId) = 0;
    ORVO_SYSNAVTREE_PROPS(ORVO_DECLARE_GETTER)
};
