// SpiderRuleCfg::CWebSiteUrlParamDlg ("动态参数"): the modal editor of an opener's URL parameter
// list, a binding of CWebSiteUrlParamDlgModel. The grid edits the name, the value source (a
// choice of the four sources) and the two marks; the include columns are set only when a
// parameter is added. OK ("保存退出") applies, Cancel leaves the list as it was. GUI thread only.
#pragma once

#include <wx/dialog.h>

#include "OrvoPlatform/core/Collections.h"
#include "OvSpiderMod/ui/rulecfg/model/WebSiteUrlParamDlgModel.h"

class IExtractURLParam;
class wxCheckBox;
class wxChoice;
class wxGrid;
class wxGridEvent;
class wxTextCtrl;

namespace SpiderRuleCfg {

class CWebSiteUrlParamDlg : public wxDialog {
public:
    enum {
        kName = 1422,
        kSource = 1030,
        kPreFix = 1635,
        kIncPreFix = 1636,
        kSubFix = 1637,
        kIncSubFix = 1638,
        kAdd = 1150,
        kDelete = 1060,
        kList = 1128
    };

    // list: the opener's list, owned by the site rule (null: nothing to edit).
    CWebSiteUrlParamDlg(wxWindow* parent, CArray<IExtractURLParam*>* list);

    void OnAdd();
    void OnDelete();
    const CWebSiteUrlParamDlgModel& GetModel() const { return m_model; }

private:
    void AppendRow(const UrlParamRow& row);
    void OnCellChanged(wxGridEvent& event);
    void OnButton(wxCommandEvent& event);

    CWebSiteUrlParamDlgModel m_model;
    wxTextCtrl* m_name = nullptr;
    wxChoice* m_source = nullptr;
    wxTextCtrl* m_preFix = nullptr;
    wxCheckBox* m_incPreFix = nullptr;
    wxTextCtrl* m_subFix = nullptr;
    wxCheckBox* m_incSubFix = nullptr;
    wxGrid* m_grid = nullptr;
};

}  // namespace SpiderRuleCfg
