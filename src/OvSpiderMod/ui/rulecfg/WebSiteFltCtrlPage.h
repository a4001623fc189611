// SpiderRuleCfg::CWebSiteFltCtrlPage: the wizard's URL filter page (key 9), a binding of
// CWebSiteFltCtrlPageModel; adding and deleting filters change the site's list at once. GUI
// thread only.
#pragma once

#include "OvSpiderMod/ui/rulecfg/WizardPage.h"
#include "OvSpiderMod/ui/rulecfg/model/WebSiteFltCtrlPageModel.h"

// Declares a wizard page that lets the user edit URL filters and link settings through a model it
// holds by value. Loading sets the site that adding and saving depend on; filter edits reach the
// model at once, the other settings when the page is saved or checked.
class wxButton;
class wxCheckBox;
class wxChoice;
class wxListCtrl;
class wxTextCtrl;

namespace SpiderRuleCfg {

class CWebSiteFltCtrlPage : public CWizardPage {
public:
    // These are resource ids attached to the controls, whose wx ids are wxID_ANY. ApplyLayout
    // looks controls up by them, so kPrefix and kSuffix must stay unique on the page.
    enum {
        kPosition = 1030,
        kOperator = 1031,
        kKeywords = 1047,
        kAction = 1475,
        kAdd = 1473,
        kDelete = 1060,
        kList = 1128,
        kPrefix = 1301,
        kSuffix = 1307,
        kByRange = 1345,
        kOnlyExt = 1300,
        kExtensions = 1325,
        kOtherSite = 1335,
        kUnmatched = 1476,
        kOnlySpecial = 5001,
    };

    CWebSiteFltCtrlPage(wxWindow* parent, int key, const CString& title);
    void LoadSiteRule(IOXSpiderSite* site) override;
    int SaveSiteRule() override;
    BOOL CheckComplete() override;

    void OnAddFilter();
    void OnDeleteFilters();
    wxListCtrl* GetList() const { return m_list; }

private:
    void ReadControls();
    void AddRow(ISpiderURLFilter* filter);
    void ApplyLayout();

    CWebSiteFltCtrlPageModel m_model;
    // Children of the page: wxWidgets destroys them with it, so they are never deleted here.
    wxChoice* m_position = nullptr;
    wxChoice* m_operator = nullptr;
    wxTextCtrl* m_keywords = nullptr;
    wxChoice* m_action = nullptr;
    wxListCtrl* m_list = nullptr;
    wxTextCtrl* m_prefix = nullptr;
    wxTextCtrl* m_suffix = nullptr;
    wxCheckBox* m_byRange = nullptr;
    wxCheckBox* m_onlyExt = nullptr;
    wxTextCtrl* m_extensions = nullptr;
    wxCheckBox* m_otherSite = nullptr;
    wxChoice* m_unmatched = nullptr;
    wxCheckBox* m_onlySpecial = nullptr;
};

}  // namespace SpiderRuleCfg
