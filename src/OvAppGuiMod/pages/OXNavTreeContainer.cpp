// The navigation tree's container and dialog.
#include "OvAppGuiMod/pages/OXNavTreeContainer.h"

#include <wx/sizer.h>

#include "OrvoCmnDll/foundation/OXAppServices.h"

namespace NaveTreeCtrl {

COXNavTreeContainer::COXNavTreeContainer(wxWindow* parent, const wxRect& rect)
    : wxPanel(parent, GetGlobalResourceID(), rect.GetPosition(), rect.GetSize()) {
    m_tree = new COXNaveTreeCtrl(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_tree, 1, wxEXPAND);
    SetSizer(sizer);
}

bool COXNavTreeContainer::Create(const CString& contextXml) {
    bool made = m_tree->Create(contextXml);
    Layout();
    return made;
}

COXNavTreeDialog::COXNavTreeDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8("导航树"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    SetClientSize(ConvertDialogToPixels(wxSize(203, 114)));
    m_container = new COXNavTreeContainer(this, wxRect(GetClientSize()));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_container, 1, wxEXPAND);
    SetSizer(sizer);
}

}  // namespace NaveTreeCtrl
