// SpiderRuleCfg::CWebBlockListBox: a list of link or record blocks with a one-item context menu,
// "拷贝该链接块" (command 9522), copying the selected block to the clipboard. GUI thread only.
#pragma once

#include <wx/listbox.h>

namespace SpiderRuleCfg {

class CWebBlockListBox : public wxListBox {
public:
    enum { kCopyBlock = 9522 };

    CWebBlockListBox(wxWindow* parent, wxWindowID id, const wxSize& size = wxDefaultSize);

    // Copies the selected block as text; false (clipboard untouched) without a selection.
    bool CopySelectedBlock();
};

}  // namespace SpiderRuleCfg
