// SpiderRuleCfg::CWebSiteNextUrlPage: the wizard's next-page page (key 13, "页面重组设置"), a
// binding of CWebSiteNextUrlPageModel. The custom rule's controls are shown and hidden by their
// sizers; the fetch and the test run on one page job and list the found links. GUI thread only.
#pragma once

#include <vector>

#include "OvSpiderMod/ui/common/PageJob.h"
#include "OvSpiderMod/ui/rulecfg/WizardPage.h"
#include "OvSpiderMod/ui/rulecfg/model/WebSiteNextUrlPageModel.h"

class COXURLArray;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxListCtrl;
class wxRadioButton;
class wxSizer;
class wxTextCtrl;

namespace SpiderRuleCfg {

class CWebSiteNextUrlPage : public CWizardPage {
public:
    enum {
        kAddress = 1047,
        kTitle = 1301,
        kFetch = 1054,
        kNextSample = 1150,
        kAuto = 1358,
        kCustom = 1552,
        kByRange = 1345,
        kRangePreFix = 1559,
        kRangeSubFix = 1307,
        kPosition = 1030,
        kMethod = 1031,
        kRule = 1551,
        kList = 1128,
        kTest = 1443,
        kViewSource = 1364,
        kParams = 4028,
        kAddSeparator = 1346,
        kSeparator = 1557,
        kEachPage = 1300
    };

    CWebSiteNextUrlPage(wxWindow* parent, int key, const CString& title);
    ~CWebSiteNextUrlPage() override;

    void LoadSiteRule(IOXSpiderSite* site) override;
    int SaveSiteRule() override;
    BOOL CheckComplete() override { return TRUE; }
    // The wizard's sample record pages.
    void SetTestURLs(const COXURLArray& links);

    // Fetches the test address, then tests (on the page job).
    void OnFetch();
    void OnTest();
    bool IsBusy() const { return m_job.IsBusy(); }

private:
    void ReadControls();
    void ApplyLayout();
    void UpdateButtons();
    void ShowLinks(const std::vector<NextPageLink>& links);
    void OnButton(wxCommandEvent& event);
    void OnViewSource();

    CWebSiteNextUrlPageModel m_model;
    SpiderUi::CPageJob m_job;
    wxTextCtrl* m_address = nullptr;
    wxTextCtrl* m_title = nullptr;
    wxRadioButton* m_auto = nullptr;
    wxRadioButton* m_customRule = nullptr;
    wxCheckBox* m_byRange = nullptr;
    wxTextCtrl* m_rangePreFix = nullptr;
    wxTextCtrl* m_rangeSubFix = nullptr;
    wxChoice* m_position = nullptr;
    wxChoice* m_method = nullptr;
    wxTextCtrl* m_rule = nullptr;
    wxListCtrl* m_list = nullptr;
    wxButton* m_params = nullptr;
    wxCheckBox* m_addSeparator = nullptr;
    wxTextCtrl* m_separator = nullptr;
    wxCheckBox* m_eachPage = nullptr;
    wxSizer* m_customRows = nullptr;
    wxSizer* m_rangeRows = nullptr;
};

}  // namespace SpiderRuleCfg
