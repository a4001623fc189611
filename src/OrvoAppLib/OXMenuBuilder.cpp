// COXMenuBuilder: menu items from menu nodes.
#include "OrvoAppLib/OXMenuBuilder.h"

INT_PTR COXMenuItem::CountItems() const {
    INT_PTR count = children.GetSize();
    for (INT_PTR i = 0; i < children.GetSize(); ++i)
        count += children[i].CountItems();
    return count;
}

const COXMenuItem* COXMenuItem::FindCommand(UINT id) const {
    for (INT_PTR i = 0; i < children.GetSize(); ++i) {
        const COXMenuItem& child = children[i];
        if (child.nKind == kCommand && child.nCmdID == id)
            return &child;
        if (const COXMenuItem* found = child.FindCommand(id))
            return found;
    }
    return nullptr;
}

int COXMenuBuilder::CreatePopupMenuNode(COXMenuItem&, MENUCONTEXT&, const CArray<ISysMenuNode*>&, int) {
    return 0;
}

int COXMenuBuilder::SetMenuNodeImage(COXMenuItem&, ISysMenuNode*) {
    return 0;
}

CString COXMenuBuilder::CaptionSection(int) {
    return CString();
}

CString COXMenuBuilder::CaptionId(int, int, const CString& nodeCode) {
    return nodeCode;
}
