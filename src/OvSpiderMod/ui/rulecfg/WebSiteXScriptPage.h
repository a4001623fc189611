// SpiderRuleCfg::CWebSiteXScriptPage: the wizard's site script page (key 18), a binding of
// CWebSiteXScriptPageModel with the scripts in a wxStyledTextCtrl (Lua lexer). Always complete.
// GUI thread only.
#pragma once

#include "OvSpiderMod/ui/rulecfg/WizardPage.h"
#include "OvSpiderMod/ui/rulecfg/model/WebSiteXScriptPageModel.h"

class wxChoice;
class wxStyledTextCtrl;

namespace SpiderRuleCfg {

class CWebSiteXScriptPage : public CWizardPage {
public:
    enum { kKind = 5059, kField = 5068, kFieldLabel = 1486, kScript = 5010 };

    CWebSiteXScriptPage(wxWindow* parent, int key, const CString& title);
    void SetResObject(IResObject* sheet) override;
    void LoadSiteRule(IOXSpiderSite* site) override;
    int SaveSiteRule() override;
    BOOL CheckComplete() override { return TRUE; }
    void ResetFieldRules() override;

private:
    void ShowModel();

    CWebSiteXScriptPageModel m_model;
    wxChoice* m_kind = nullptr;
    wxChoice* m_field = nullptr;
    wxStyledTextCtrl* m_script = nullptr;
};

}  // namespace SpiderRuleCfg
