// SpiderRuleCfg::CWebSiteExtrUrlPage: the wizard's special-link page (key 7, "提取特殊链接地址"),
// a binding of CWebSiteExtrUrlPageModel. The start page is fetched on a page job (the sheet
// calls StartFetchStartPage when it arrives here); the blocks and links of the current rule are
// shown from it. Template controls are shown and hidden by their sizer. GUI thread only.
#pragma once

#include "OvSpiderMod/ui/common/PageJob.h"
#include "OvSpiderMod/ui/rulecfg/WizardPage.h"
#include "OvSpiderMod/ui/rulecfg/model/WebSiteExtrUrlPageModel.h"

class wxButton;
class wxCheckBox;
class wxListCtrl;
class wxRadioButton;
class wxSizer;
class wxTextCtrl;

namespace SpiderRuleCfg {

class CWebBlockListBox;

class CWebSiteExtrUrlPage : public CWizardPage {
public:
    enum {
        kBlockPreFix = 1391,
        kBlockSubFix = 1474,
        kKeyword = 1047,
        kShowBlocks = 1150,
        kBlocks = 1287,
        kTitlePreFix = 1309,
        kIncTitlePreFix = 1623,
        kTitleSubFix = 1352,
        kIncTitleSubFix = 1346,
        kURLPreFix = 1002,
        kIncURLPreFix = 1345,
        kURLSubFix = 1307,
        kIncURLSubFix = 1028,
        kShowLinks = 1060,
        kViewSource = 1222,
        kLinks = 1128,
        kAbsolute = 1013,
        kTemplateMode = 1359,
        kKeepBlock = 1300,
        kTemplate = 1015,
        kPostData = 1559,
        kHeaders = 1612,
        kParams = 1631
    };

    CWebSiteExtrUrlPage(wxWindow* parent, int key, const CString& title);
    ~CWebSiteExtrUrlPage() override;

    void LoadSiteRule(IOXSpiderSite* site) override;
    int SaveSiteRule() override;
    BOOL CheckComplete() override;

    // Fetches the site's start page on the page job, then shows its blocks and links.
    void StartFetchStartPage();
    void OnShowBlocks();
    void OnShowLinks();
    bool IsBusy() const { return m_job.IsBusy(); }

private:
    void ReadControls();
    // Without page text: fetches the start page, or says that the site has no address to read.
    void FetchOrSayWhy();
    void ApplyLayout();
    void OnButton(wxCommandEvent& event);
    void OnViewSource();

    CWebSiteExtrUrlPageModel m_model;
    SpiderUi::CPageJob m_job;
    wxTextCtrl* m_blockPreFix = nullptr;
    wxTextCtrl* m_blockSubFix = nullptr;
    wxTextCtrl* m_keyword = nullptr;
    CWebBlockListBox* m_blocks = nullptr;
    wxTextCtrl* m_titlePreFix = nullptr;
    wxCheckBox* m_incTitlePreFix = nullptr;
    wxTextCtrl* m_titleSubFix = nullptr;
    wxCheckBox* m_incTitleSubFix = nullptr;
    wxTextCtrl* m_urlPreFix = nullptr;
    wxCheckBox* m_incURLPreFix = nullptr;
    wxTextCtrl* m_urlSubFix = nullptr;
    wxCheckBox* m_incURLSubFix = nullptr;
    wxListCtrl* m_links = nullptr;
    wxRadioButton* m_absolute = nullptr;
    wxRadioButton* m_templateMode = nullptr;
    wxCheckBox* m_keepBlock = nullptr;
    wxTextCtrl* m_template = nullptr;
    wxTextCtrl* m_postData = nullptr;
    wxTextCtrl* m_headers = nullptr;
    wxButton* m_params = nullptr;
    wxSizer* m_templateRows = nullptr;
};

}  // namespace SpiderRuleCfg
