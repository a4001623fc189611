// SpiderRuleCfg::CSelectBBSForumDlg ("选择订阅论坛频道", "SELECTBBSITEM"): the modal board picker
// over the caller's record set, a binding of CSelectBBSForumModel. Every listed board starts
// ticked; "全选" ticks all, "反选" clears all; OK marks the ticked records "SELECTED" "1", Cancel
// touches none. GUI thread only.
#pragma once

#include <wx/dialog.h>

#include "OvSpiderMod/ui/rulecfg/model/ForumItemPanelModel.h"

class COXRecordSet;
class wxCheckListBox;

namespace SpiderRuleCfg {

class CSelectBBSForumDlg : public wxDialog {
public:
    enum { kList = 5036, kTickAll = 5038, kClearAll = 5016 };

    // records: the caller's, written on OK, never freed (null: an empty list).
    CSelectBBSForumDlg(wxWindow* parent, COXRecordSet* records);
    // IDOK or IDCANCEL.
    int DoModal();

private:
    void ShowTicks();
    void ReadTicks();
    void OnButton(wxCommandEvent& event);

    CSelectBBSForumModel m_model;
    wxCheckListBox* m_list = nullptr;
};

}  // namespace SpiderRuleCfg
