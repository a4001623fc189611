// ISysNavTreeNode: a node of a navigation tree, a row of SysNavTreeNode merged with its NodeProp
// document: its source rows, commands, label editing, drag and drop, and the rules of its bold
// text, image, colours and count. Operations in the interface's fixed order: GetNavTree, then the
// accessors (DragIFExpression and DropIFExpression have a setter before the getter).
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/String.h"
#include "OvComClient/metadata/DescriptorProps.h"
#include "OvComClient/metadata/IComObjBase.h"

class ISysNavTree;

// (accessor form, kind, name) in slot order: G a getter, SG a setter and a getter.
// clang-format off
#define ORVO_SYSNAVTREENODE_PROPS(X) \
    X(G, Int, NodeID) \
    X(G, Int, ResID) \
    X(G, Int, ResAtPos) \
    X(G, Int, NavTreeID) \
    X(G, Text, NodeCode) \
    X(G, Text, NodeName) \
    X(G, Text, NodeText) \
    X(G, Int, ParentID) \
    X(G, Int, NodeType) \
    X(G, Text, NodeSQL) \
    X(G, Text, SQLParam) \
    X(G, Int, SQLExePos) \
    X(G, Int, LoadSubNode) \
    X(G, Text, NodeProp) \
    X(G, Int, RMenuID) \
    X(G, Int, PowerID) \
    X(G, Text, CLKActInsIDs) \
    X(G, Text, DBKActInsIDs) \
    X(G, Int, VisibleControl) \
    X(G, Text, VisibleExpress) \
    X(G, Int, EnableLabelEdit) \
    X(G, Text, EditFieldName) \
    X(G, Text, SaveCheckSQLWhere) \
    X(G, Int, DisableSelect) \
    X(G, Int, EnableDragDrop) \
    X(G, Int, EnableNullDragDropInsID) \
    X(G, Int, DragDropTargetActInsID) \
    X(G, Int, DragDropTargetResID) \
    X(G, Int, DragDropTargetResPos) \
    X(G, Int, DragDropSQLExePos) \
    X(G, Text, DraggingFieldName) \
    X(G, Text, RefTargetFieldName) \
    X(G, Text, EndDragDropActInsIDs) \
    X(G, Text, PreDragDropActInsIDs) \
    X(SG, Text, DragIFExpression) \
    X(SG, Text, DropIFExpression) \
    X(G, Int, EnableNodeBold) \
    X(G, Int, SetBoldMethod) \
    X(G, Text, NodeBoldField) \
    X(G, Int, NodeBoldFlag) \
    X(G, Int, NodeBoldActInsID) \
    X(G, Text, NodeBoldSQL) \
    X(G, Int, NodeBoldSQLExePos) \
    X(G, Int, EnableNodeImage) \
    X(G, Int, SetImageMethod) \
    X(G, Text, ImageLegendField) \
    X(G, Text, SelImageLegendField) \
    X(G, Int, ImageLegendID) \
    X(G, Int, SelImageLegendID) \
    X(G, Int, ImageLegendActInsID) \
    X(G, Text, ImageLegendSQL) \
    X(G, Int, ImageLegendSQLExePos) \
    X(G, Int, NodeLegendSGroupID) \
    X(G, Text, NodeLegendSGroupField) \
    X(G, Int, EnableNodeColor) \
    X(G, Int, SetColorMethod) \
    X(G, Text, TextColorField) \
    X(G, Text, BkgdnColorField) \
    X(G, Int, UseTextColor) \
    X(G, Int, NodeTextColor) \
    X(G, Int, UseBkgndColor) \
    X(G, Int, NodeBkgndColor) \
    X(G, Int, NodeColorActInsID) \
    X(G, Text, NodeColorSQL) \
    X(G, Int, NodeColorSQLExePos) \
    X(G, Int, EnableNodeCount) \
    X(G, Int, SetCountMethod) \
    X(G, Text, NodeCountSQL) \
    X(G, Int, NodeCountSQLExePos) \
    X(G, Int, NodeCountActInsID)
// clang-format on

#define ORVO_DECLARE_NAVNODE_G(kind, name) ORVO_DECLARE_GETTER(kind, name)
#define ORVO_DECLARE_NAVNODE_SG(kind, name) ORVO_DECLARE_ACCESSORS(kind, name)
#define ORVO_DECLARE_NAVNODE(form, kind, name) ORVO_DECLARE_NAVNODE_##form(kind, name)
#define ORVO_DEFINE_NAVNODE_G(kind, name) ORVO_DEFINE_GETTER(kind, name)
#define ORVO_DEFINE_NAVNODE_SG(kind, name) ORVO_DEFINE_ACCESSORS(kind, name)
#define ORVO_DEFINE_NAVNODE(form, kind, name) ORVO_DEFINE_NAVNODE_##form(kind, name)

class ISysNavTreeNode : public IComObjBase {
public:
    ~ISysNavTreeNode() override;

    // The tree of the node; loading does not set it (null for loaded nodes).
    virtual ISysNavTree* GetNavTree() { return nullptr; }
    ORVO_SYSNAVTREENODE_PROPS(ORVO_DECLARE_NAVNODE)
};
