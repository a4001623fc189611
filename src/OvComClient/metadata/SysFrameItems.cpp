// The frame's descriptors: menu nodes, tool bars with their buttons, status bars with their panes
// and application cells.
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OvComClient/metadata/SysAppCell.h"
#include "OvComClient/metadata/SysMenuNode.h"
#include "OvComClient/metadata/SysStatusBar.h"
#include "OvComClient/metadata/SysStatusBarPane.h"
#include "OvComClient/metadata/SysToolBar.h"
#include "OvComClient/metadata/SysToolBarBtn.h"

IMPLEMENT_DYNCREATE(CSysMenuNode, CObject)
IMPLEMENT_DYNCREATE(CSysToolBar, CObject)
IMPLEMENT_DYNCREATE(CSysToolBarBtn, CObject)
IMPLEMENT_DYNCREATE(CSysStatusBar, CObject)
IMPLEMENT_DYNCREATE(CSysStatusBarPane, CObject)
IMPLEMENT_DYNCREATE(CSysAppCell, CObject)

namespace {

// Releases every child (a release that throws is caught) and empties the list.
template <class Child>
void ReleaseAll(CArray<Child*>& children) {
    for (INT_PTR i = 0; i < children.GetSize(); ++i) {
        try {
            children[i]->Release();
        } catch (...) {
        }
    }
    children.RemoveAll();
}

// Releases the children held, then makes, loads and appends one per row; 1.
template <class Class, class Child>
int LoadChildren(CArray<Child*>& children, COXRecordSet* rows) {
    ReleaseAll(children);
    if (!rows)
        return 1;
    for (int i = 0; i < rows->GetCount(); ++i) {
        auto* child = new Class;
        child->InitProps(rows->GetAt(i));
        children.Add(child);
    }
    return 1;
}

}  // namespace

CSysMenuNode::~CSysMenuNode() {
    ReleaseAll(m_subNodes);
}

int CSysMenuNode::InitProps(COXObject* row) {
    LoadRowAndDocument(row, L"NodeProp");
    return 1;
}

void CSysMenuNode::AddSubNode(ISysMenuNode* node) {
    if (!node)
        return;
    for (INT_PTR i = 0; i < m_subNodes.GetSize(); ++i)
        if (m_subNodes[i] == node)
            return;
    node->SetParentNode(this);
    m_subNodes.Add(node);
}

CSysToolBar::~CSysToolBar() {
    ReleaseAll(m_buttons);
}

int CSysToolBar::LoadButtons(COXRecordSet* rows) {
    return LoadChildren<CSysToolBarBtn>(m_buttons, rows);
}

CSysStatusBar::~CSysStatusBar() {
    ReleaseAll(m_panes);
}

int CSysStatusBar::LoadPanes(COXRecordSet* rows) {
    return LoadChildren<CSysStatusBarPane>(m_panes, rows);
}
