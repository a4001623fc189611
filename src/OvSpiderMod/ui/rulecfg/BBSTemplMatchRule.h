// SpiderRuleCfg::CBBSTemplMatchRule: the first page of the wizard in forum-template mode (key 2,
// "BBSTEMPLRULE"), a binding of CBBSTemplMatchRuleModel: the template's texts, the test account
// of its site, the two lists of match rules (edited with CMatchRuleDlg) and the match test, which
// fetches the test address on a page job with a client of its own.
// SpiderRuleCfg::CMatchRuleDlg ("模板规则", "MATCHBBSTEMPL"): one match rule's three texts.
// GUI thread only.
#pragma once

#include <wx/dialog.h>

#include "OvSpiderMod/ui/common/PageJob.h"
#include "OvSpiderMod/ui/rulecfg/WizardPage.h"
#include "OvSpiderMod/ui/rulecfg/model/BBSTemplMatchRuleModel.h"

class wxListCtrl;
class wxTextCtrl;

namespace SpiderRuleCfg {

class CMatchRuleDlg : public wxDialog {
public:
    enum { kPreFix = 1415, kSubFix = 1417, kMatchValue = 5043 };

    CMatchRuleDlg(wxWindow* parent, const SpiderObjects::COXMatch& rule);
    // The rule as the boxes hold it (no check: empty texts are taken).
    SpiderObjects::COXMatch GetRule() const;

private:
    wxTextCtrl* m_preFix = nullptr;
    wxTextCtrl* m_subFix = nullptr;
    wxTextCtrl* m_matchValue = nullptr;
};

class CBBSTemplMatchRule : public CWizardPage {
public:
    enum {
        kName = 5010,
        kPoweredBy = 5034,
        kVersion = 5053,
        kTestURL = 5049,
        kUser = 5051,
        kPassword = 5060,
        kListA = 5035,
        kListB = 5036,
        kAddA = 5037,
        kModifyA = 5016,
        kDeleteA = 5038,
        kAddB = 5039,
        kModifyB = 5040,
        kDeleteB = 5041,
        kTest = 4028
    };

    CBBSTemplMatchRule(wxWindow* parent, int key, const CString& title);
    ~CBBSTemplMatchRule() override;

    // Keeps both (not owned) and shows them; nothing shown when either is null.
    void LoadTemplate(SpiderObjects::COXBBSTempl* templ, IOXSpiderSite* site);
    // Stores the page into the template and its site; 0 (and the error box) when it refuses.
    BOOL SaveTemplate();
    // The match test of the rules on screen against the test address, on the page job.
    void TestTemplate();
    bool IsTesting() const { return m_job.IsBusy(); }

    void LoadSiteRule(IOXSpiderSite* site) override;
    int SaveSiteRule() override { return SaveTemplate(); }
    BOOL CheckComplete() override { return TRUE; }

private:
    void ReadControls();
    void ShowModel();
    static void FillList(wxListCtrl* list, const CArray<SpiderObjects::COXMatch>& rules);
    void OnButton(wxCommandEvent& event);
    // Add, modify or delete on a list and its rules.
    void EditRules(wxListCtrl* list, CArray<SpiderObjects::COXMatch>& rules, int action);

    CBBSTemplMatchRuleModel m_model;
    SpiderUi::CPageJob m_job;
    wxTextCtrl* m_name = nullptr;
    wxTextCtrl* m_poweredBy = nullptr;
    wxTextCtrl* m_version = nullptr;
    wxTextCtrl* m_testURL = nullptr;
    wxTextCtrl* m_user = nullptr;
    wxTextCtrl* m_password = nullptr;
    wxListCtrl* m_listA = nullptr;
    wxListCtrl* m_listB = nullptr;
};

}  // namespace SpiderRuleCfg
