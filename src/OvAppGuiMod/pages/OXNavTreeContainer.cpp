// The navigation tree's container and dialog.
#include "OvAppGuiMod/pages/OXNavTreeContainer.h"

#include <wx/sizer.h>

#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvAppGuiMod/pages/AppGuiModHelpers.h"
#include "OvComClient/metadata/ISysNavTree.h"

namespace NaveTreeCtrl {

// The panel builds its tool bar and tree as child windows in the constructor and leaves them empty
// until Create loads them from the act context. The tree is made first, because its handler then
// tells whether the tool bar shows and which one it loads. Once running, WindowProc passes act,
// dealer and menu messages to the tree's handler, while UpdateContextData feeds the tool bar. The
// dialog wraps one such panel, sized to its client area, and hands Create on to it.
COXNavTreeContainer::COXNavTreeContainer(wxWindow* parent, const wxRect& rect)
    : wxPanel(parent, GetGlobalResourceID(), rect.GetPosition(), rect.GetSize()) {
    m_miniTool = new AutoCardDialog::COXBCGPMiniTool(this);
    m_tree = new COXNaveTreeCtrl(this, GetGlobalResourceID());
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_miniTool, 0, wxEXPAND);
    sizer->Add(m_tree, 1, wxEXPAND);
    SetSizer(sizer);
    // Hidden until Create has read the tree's setting, so a failed Create leaves no empty bar
    // standing.
    m_miniTool->Hide();
}

bool COXNavTreeContainer::Create(const CString& contextXml) {
    if (!m_tree->Create(contextXml))
        return false;
    // Boxes of the tree's acts stand over it, and a node menu's choice comes back here.
    m_tree->GetTreeHandler()->SetHandlerWnd(GetSafeHwnd());
    m_miniTool->CreateMiniToolBar(contextXml);
    ISysNavTree* tree = m_tree->GetTreeHandler() ? m_tree->GetTreeHandler()->GetNavTree() : nullptr;
    bool show = tree && tree->GetShowMiniToolBar() != 0;
    if (show)
        m_miniTool->LoadMiniToolBar(tree->GetMiniToolBarID());
    m_miniTool->Show(show);
    // The sizer gives a hidden window no room, so the tree takes the whole panel or makes way for
    // the bar only after this.
    Layout();
    return true;
}

void COXNavTreeContainer::UpdateContextData(CMapStringToString* values) {
    m_miniTool->UpdateContextData(values);
}

LRESULT COXNavTreeContainer::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    COXNaveTreeHandler* handler = m_tree->GetTreeHandler();
    if (message == 5132 && handler)
        return handler->HandleActContextMessage(reinterpret_cast<ACTMSGCONTEXT*>(lParam), GetSafeHwnd());
    if (message == 5142 && handler)
        return handler->HandleDealerQuery(reinterpret_cast<DEALERMSGCONTEXT*>(lParam), GetSafeHwnd());
    // A node menu's choice arrives as WM_COMMAND with the item's command id.
    if (message == kCommandMessage && handler)
        return handler->HandleCommandEvent(static_cast<int>(wParam & 0xFFFF)) ? 1 : 0;
    // Other messages from 5120 to 9215 end here with 1, and so do 5132 and 5142 while the tree has
    // no handler.
    if (message >= 5120 && message <= 9215)
        return 1;
    return CWnd::WindowProc(message, wParam, lParam);
}

COXNavTreeDialog::COXNavTreeDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, ToWx(GetAppGuiModuleText(L"ID_APPGUIMOD_NAVTREE", L"导航树")),
               wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    SetClientSize(ConvertDialogToPixels(wxSize(203, 114)));
    m_container = new COXNavTreeContainer(this, wxRect(GetClientSize()));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_container, 1, wxEXPAND);
    SetSizer(sizer);
}

}  // namespace NaveTreeCtrl
