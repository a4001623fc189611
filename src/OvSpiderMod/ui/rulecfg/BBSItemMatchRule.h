// SpiderRuleCfg::CBBSItemMatchRule: the second page of the wizard in forum-template mode (key 3,
// "BBSFORUMRULE"), a binding of CBBSItemMatchRuleModel: the channel rules (edited with
// CMatchItemDlg), the extraction test on a page job (a client of its own, a copy of the
// template), the fetched page's source and the test channel.
// SpiderRuleCfg::CBBSForumListCtrl: the recognised channels, whose context menu offers
// "设为测试论坛频道" (command 4216) for the selected row and hands it to the page.
// SpiderRuleCfg::CMatchItemDlg ("频道提取规则", "MATCHBBSFORUM"): one channel rule's fifteen values.
// GUI thread only.
#pragma once

#include <functional>
#include <memory>

#include <wx/dialog.h>
#include <wx/listctrl.h>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OvSpiderMod/ui/common/PageJob.h"
#include "OvSpiderMod/ui/rulecfg/WizardPage.h"
#include "OvSpiderMod/ui/rulecfg/model/BBSItemMatchRuleModel.h"

class wxCheckBox;
class wxImageList;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;

namespace SpiderRuleCfg {

class CBBSForumListCtrl : public wxListCtrl {
public:
    enum { kSetTestChannel = 4216 };

    // onSetTestChannel runs when the menu's command arrives.
    CBBSForumListCtrl(wxWindow* parent, std::function<void()> onSetTestChannel);
    // Red text on the row, the normal colours on every other.
    void MarkTestRow(long row);

private:
    std::function<void()> m_onSetTestChannel;
};

class CMatchItemDlg : public wxDialog {
public:
    enum {
        kMatchPreFix = 1391,
        kMatchSubFix = 1474,
        kMatchValue = 1047,
        kTitlePreFix = 1309,
        kIncTitlePreFix = 1623,
        kTitleSubFix = 1352,
        kIncTitleSubFix = 1346,
        kURLPreFix = 1002,
        kIncURLPreFix = 1345,
        kURLSubFix = 1307,
        kIncURLSubFix = 1028,
        kAbsolute = 1013,
        kByTemplate = 1359,
        kURLModel = 1015,
        kRequest = 1559,
        kPostData = 5047
    };

    CMatchItemDlg(wxWindow* parent, const COXObject& rule);
    // The fifteen values as the controls hold them (no check).
    COXObject GetRule() const;

private:
    wxTextCtrl* m_texts[10] = {};
    wxCheckBox* m_flags[4] = {};
    wxRadioButton* m_absolute = nullptr;
    wxRadioButton* m_byTemplate = nullptr;
};

class CBBSItemMatchRule : public CWizardPage {
public:
    enum {
        kRules = 5044,
        kAdd = 5045,
        kModify = 5048,
        kDelete = 5016,
        kCount = 4000,
        kChannels = 5050,
        kViewSource = 1364,
        kTest = 5034
    };

    CBBSItemMatchRule(wxWindow* parent, int key, const CString& title);
    ~CBBSItemMatchRule() override;

    // Keeps the template (not owned) and shows its rules.
    void SetTemplate(SpiderObjects::COXBBSTempl* templ);
    // Keeps the template's site (not owned).
    void SetTestSite(IOXSpiderSite* site);
    // Stores the rows into the template; 0 without one.
    BOOL SaveItemRules();
    // The extraction test of the rules on screen, on the page job.
    void TestItemRules();
    // The selected channel becomes the test channel.
    void SetTestChannel();
    bool IsTesting() const { return m_job.IsBusy(); }
    const CBBSItemMatchRuleModel& Model() const { return m_model; }

    void LoadSiteRule(IOXSpiderSite* site) override;
    int SaveSiteRule() override { return SaveItemRules(); }
    BOOL CheckComplete() override { return TRUE; }

private:
    void FillRules();
    void ShowRuleRow(long row);
    void FillChannels();
    void OnButton(wxCommandEvent& event);
    void OnAdd();
    void OnModify();
    void OnDelete();

    CBBSItemMatchRuleModel m_model;
    SpiderUi::CPageJob m_job;
    wxListCtrl* m_rules = nullptr;
    CBBSForumListCtrl* m_channels = nullptr;
    wxStaticText* m_count = nullptr;
    std::unique_ptr<wxImageList> m_images;
};

}  // namespace SpiderRuleCfg
