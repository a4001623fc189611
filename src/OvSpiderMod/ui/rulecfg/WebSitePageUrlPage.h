// SpiderRuleCfg::CWebSitePageUrlPage: the wizard's paged-URL page (key 10, "分页记录采集"), a
// binding of CWebSitePageUrlPageModel. The page templates are edited in a grid (the address and
// the texts in wrapping editors, the action in a choice); the page-count and page-URL tests run
// as page jobs and show their answers on the GUI thread. GUI thread only.
#pragma once

#include "OvSpiderMod/ui/common/PageJob.h"
#include "OvSpiderMod/ui/rulecfg/WizardPage.h"
#include "OvSpiderMod/ui/rulecfg/model/WebSitePageUrlPageModel.h"

class wxButton;
class wxCheckBox;
class wxChoice;
class wxGrid;
class wxGridEvent;
class wxSizer;
class wxTextCtrl;

namespace SpiderRuleCfg {

class CWebSitePageUrlPage : public CWizardPage {
public:
    enum {
        kTemplate = 1047,
        kReference = 1616,
        kNeedPost = 1300,
        kPost = 1421,
        kAction = 1475,
        kExtractCount = 5067,
        kCountPreFix = 5010,
        kIncCountPreFix = 5063,
        kCountSubFix = 5049,
        kIncCountSubFix = 5064,
        kCountTest = 5038,
        kList = 1128,
        kAdd = 1150,
        kDelete = 1060,
        kHelp = 1506,
        kEnable = 5001,
        kScanOnce = 1345,
        kURLTest = 4028,
        kParams = 5017
    };

    CWebSitePageUrlPage(wxWindow* parent, int key, const CString& title);
    ~CWebSitePageUrlPage() override;

    void LoadSiteRule(IOXSpiderSite* site) override;
    int SaveSiteRule() override;
    BOOL CheckComplete() override { return TRUE; }

    void OnAdd();
    void OnDelete();
    void OnCountTest();
    void OnURLTest();
    void OnParams();
    bool IsTesting() const { return m_job.IsBusy(); }

private:
    void ReadControls();
    void FillRows();
    void AppendRow(ISpiderSitePage* page);
    void ApplyLayout();
    void EnableEditing();
    void OnButton(wxCommandEvent& event);
    void OnCellChanged(wxGridEvent& event);

    CWebSitePageUrlPageModel m_model;
    SpiderUi::CPageJob m_job;
    wxTextCtrl* m_template = nullptr;
    wxTextCtrl* m_reference = nullptr;
    wxCheckBox* m_needPost = nullptr;
    wxTextCtrl* m_post = nullptr;
    wxChoice* m_action = nullptr;
    wxCheckBox* m_extractCount = nullptr;
    wxTextCtrl* m_countPreFix = nullptr;
    wxCheckBox* m_incCountPreFix = nullptr;
    wxTextCtrl* m_countSubFix = nullptr;
    wxCheckBox* m_incCountSubFix = nullptr;
    wxGrid* m_grid = nullptr;
    wxCheckBox* m_enable = nullptr;
    wxCheckBox* m_scanOnce = nullptr;
    wxSizer* m_countRow = nullptr;
};

}  // namespace SpiderRuleCfg
