// COXNavTreeContainer: a panel holding the mini tool bar (shown with the tree's ShowMiniToolBar,
// loaded from MiniToolBarID) over the navigation tree (COXNaveTreeCtrl) made from an act context;
// act messages (5132) and dealer queries (5142) go to the tree's handler. COXNavTreeDialog: the
// same in a dialog ("导航树", 203 x 114 dialog units).
//
// Thread safety: GUI thread only.
#pragma once

#include <wx/dialog.h>
#include <wx/panel.h>

#include "OrvoPlatform/gui/Wnd.h"
#include "OvAppGuiMod/cards/OXBCGPMiniTool.h"
#include "OvAppGuiMod/pages/OXNaveTreeCtrl.h"

namespace NaveTreeCtrl {

class COXNavTreeContainer : public wxPanel, public CWnd {
public:
    COXNavTreeContainer(wxWindow* parent, const wxRect& rect);
    wxWindow* GetWxWindow() override { return this; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Makes the tree; false without the tree metadata.
    bool Create(const CString& contextXml);
    COXNaveTreeCtrl* GetTree() const { return m_tree; }
    AutoCardDialog::COXBCGPMiniTool* GetMiniTool() const { return m_miniTool; }
    // The selected record's values to the mini tool bar.
    void UpdateContextData(CMapStringToString* values);

private:
    AutoCardDialog::COXBCGPMiniTool* m_miniTool;
    COXNaveTreeCtrl* m_tree;
};

class COXNavTreeDialog : public wxDialog, public CWnd {
public:
    explicit COXNavTreeDialog(wxWindow* parent);
    wxWindow* GetWxWindow() override { return this; }
    bool Create(const CString& contextXml) { return m_container->Create(contextXml); }
    COXNavTreeContainer* GetContainer() const { return m_container; }

private:
    COXNavTreeContainer* m_container;
};

}  // namespace NaveTreeCtrl
