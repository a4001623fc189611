// SpiderRuleCfg::CWebSiteMiscWizPage: the wizard's proxy page (key 4, "SITEPROXYCFG"), a binding
// of CWebSiteMiscWizPageModel: the switch, the entry boxes (the password masked), and the pool's
// rows with the password column shown as "******". GUI thread only.
#pragma once

#include "OvSpiderMod/ui/rulecfg/WizardPage.h"
#include "OvSpiderMod/ui/rulecfg/model/WebSiteMiscWizPageModel.h"

class wxCheckBox;
class wxListCtrl;
class wxSizer;
class wxSpinCtrl;
class wxTextCtrl;

namespace SpiderRuleCfg {

class CWebSiteMiscWizPage : public CWizardPage {
public:
    enum {
        kUseProxy = 1308,
        kServer = 1327,
        kPort = 1310,
        kNeedAuth = 1376,
        kUser = 1378,
        kPassword = 1380,
        kList = 1128,
        kAdd = 1150,
        kDelete = 1060,
        kImport = 1585
    };

    CWebSiteMiscWizPage(wxWindow* parent, int key, const CString& title);

    void LoadSiteRule(IOXSpiderSite* site) override;
    int SaveSiteRule() override;
    BOOL CheckComplete() override;

    void OnAdd();
    void OnDelete();
    void OnImport();

private:
    void ReadControls();
    void ShowEntry();
    void FillRows();
    void ApplyRules();

    CWebSiteMiscWizPageModel m_model;
    wxCheckBox* m_useProxy = nullptr;
    wxTextCtrl* m_server = nullptr;
    wxSpinCtrl* m_port = nullptr;
    wxCheckBox* m_needAuth = nullptr;
    wxTextCtrl* m_user = nullptr;
    wxTextCtrl* m_password = nullptr;
    wxListCtrl* m_list = nullptr;
    wxSizer* m_authRow = nullptr;
};

}  // namespace SpiderRuleCfg
