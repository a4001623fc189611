// SpiderRuleCfg::CWebSiteHtmlSpanPage: the wizard's extraction range page (key 12), a binding of
// CWebSiteHtmlSpanPageModel. GUI thread only.
#pragma once

#include "OvSpiderMod/ui/rulecfg/WizardPage.h"
#include "OvSpiderMod/ui/rulecfg/model/WebSiteHtmlSpanPageModel.h"

// Declares a wizard page that edits extraction marks and page joining options through a model it
// holds by value, read from the controls on each save or check.
class wxCheckBox;
class wxTextCtrl;

namespace SpiderRuleCfg {

class CWebSiteHtmlSpanPage : public CWizardPage {
public:
    enum { kStart = 1047, kEnd = 1301, kRecord = 4027, kNextPage = 1300, kCustom = 5001 };

    CWebSiteHtmlSpanPage(wxWindow* parent, int key, const CString& title);
    void LoadSiteRule(IOXSpiderSite* site) override;
    int SaveSiteRule() override;
    BOOL CheckComplete() override;

private:
    // Refreshes the model, so it must run before the model is saved or asked whether it is
    // complete.
    void ReadControls();
    void ApplyBoxRule();

    CWebSiteHtmlSpanPageModel m_model;
    wxTextCtrl* m_start = nullptr;
    wxTextCtrl* m_end = nullptr;
    wxTextCtrl* m_record = nullptr;
    wxCheckBox* m_nextPage = nullptr;
    wxCheckBox* m_custom = nullptr;
};

}  // namespace SpiderRuleCfg
