// ISysMenuNode: a node of a menu tree, a row of SYSMENUNODE (class id 1031), merged with its
// NodeProp document. A node owns its sub-nodes and refers to its parent (not owned; null for a
// top node). NodeType 1 is drawn as a separator by the menu builder. Operations in the
// interface's fixed order: the properties, then the tree operations.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OvComClient/metadata/DescriptorProps.h"
#include "OvComClient/metadata/IComObjBase.h"

// (kind, name) in slot order. Control flags pair with their expressions (state by condition);
// Visible: only rows of 1 are loaded.
// clang-format off
#define ORVO_SYSMENUNODE_PROPS(X) \
    X(Int, NodeID) \
    X(Int, MenuID) \
    X(Int, ParentID) \
    X(Int, NodeType) \
    X(Text, NodeCode) \
    X(Text, NodeName) \
    X(Text, NodeTip) \
    X(Text, ActInsIDs) \
    X(Int, Visible) \
    X(Int, LegendID) \
    X(Int, PowerID) \
    X(Int, BasicCommand) \
    X(Int, LanguageMenu) \
    X(Text, NodeProp) \
    X(Int, EnableControl) \
    X(Text, EnableExpress) \
    X(Int, CheckControl) \
    X(Text, CheckExpress) \
    X(Int, VisibleControl) \
    X(Text, VisibleExpress) \
    X(Int, RadioControl) \
    X(Text, RadioExpress)
// clang-format on

class ISysMenuNode : public IComObjBase {
public:
    ~ISysMenuNode() override;

    ORVO_SYSMENUNODE_PROPS(ORVO_DECLARE_GETTER)

    // The sub-nodes in NODEORDER, owned by this node.
    virtual CArray<ISysMenuNode*>& GetSubNodes() = 0;
    // Appends the node once (the same object twice changes nothing), setting its parent first;
    // the node then belongs to this one.
    virtual void AddSubNode(ISysMenuNode* node) = 0;
    virtual ISysMenuNode* GetParentNode() = 0;
    virtual void SetParentNode(ISysMenuNode* parent) = 0;
};
