/*
 * Builds two resizable dialogs: one wraps a grid container and titles itself after the grid that
 * container loaded, the other shows a text that cannot be edited. The grid dialog is made by
 * Create after construction, because making its container can fail; the container comes first,
 * since title and grid are asked of its handler. The text box is complete once constructed.
 */
#include "OvAppGuiMod/lists/OXGridListDialog.h"

#include <algorithm>

#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "OrvoPlatform/gui/WxText.h"
#include "OvAppGuiMod/lists/OXGridContainer.h"
#include "OvAppGuiMod/lists/OXListHandler.h"
#include "OvAppGuiMod/pages/AppGuiModHelpers.h"
#include "OvComClient/metadata/ISysDBGrid.h"

namespace GridListCtrl {

bool COXGridListDialog::Create(wxWindow* parent, const CString& contextXml) {
    if (!wxDialog::Create(parent, wxID_ANY, wxT("Dialog"), wxDefaultPosition, wxSize(560, 320),
                          wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER))
        return false;
    m_contextXml = contextXml;
    m_container = new COXGridContainer;
    if (!m_container->Create(this, wxRect(), contextXml)) {
        // After a failure GetContainer answers null, while the dialog window itself already exists
        // and is left to the caller.
        m_container->Destroy();
        m_container = nullptr;
        return false;
    }
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_container, 1, wxEXPAND);
    SetSizer(sizer);
    // Named after its grid, over the window that opened it.
    COXListHandler* handler = m_container->GetListHandler();
    ISysDBGrid* grid = handler ? handler->GetSysDBGrid() : nullptr;
    // With no handler, no grid or an unnamed grid the first title stays.
    if (grid && !grid->GetGridName().IsEmpty())
        SetTitle(ToWx(GridTitleText(grid)));
    // Room for the rows: two thirds of the window it opens over, never below the first size.
    if (parent) {
        // Each side is taken on its own: over a 1500 x 450 window the room is 1000 x 300, so the
        // dialog becomes 1000 x 320.
        const wxSize room = parent->GetSize() * 2 / 3;
        SetSize(wxSize(std::max(room.x, GetSize().x), std::max(room.y, GetSize().y)));
    }
    // Centred after the resize, as the place depends on the final size.
    CentreOnParent();
    return true;
}

COXGridCellTextDlg::COXGridCellTextDlg(wxWindow* parent, const CString& text)
    : wxDialog(parent, wxID_ANY, ToWx(GetAppGuiModuleText(L"ID_GRIDCELLTEXT", L"文字内容")),
               wxDefaultPosition, wxSize(640, 400), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* edit = new wxTextCtrl(this, 8015, ToWx(text), wxDefaultPosition, wxDefaultSize,
                                wxTE_MULTILINE | wxTE_READONLY);
    sizer->Add(edit, 1, wxEXPAND | wxALL, 4);
    // Read-only: nothing typed here could be kept.
    sizer->Add(CreateButtonSizer(wxOK), 0, wxEXPAND | wxALL, 4);
    SetSizer(sizer);
}

}  // namespace GridListCtrl
