// SpiderRuleCfg::CWebSiteFldTrimPage: the wizard's field trimming page (key 15, "字段内容处理"), a
// binding of CWebSiteFldTrimPageModel: one gathered field at a time, the shown field stored before
// another is chosen, when the page is hidden and at Finish. A count that is no integer stores
// nothing and keeps Next disabled. GUI thread only.
#pragma once

#include "OvSpiderMod/ui/rulecfg/WizardPage.h"
#include "OvSpiderMod/ui/rulecfg/model/WebSiteFldTrimPageModel.h"

class wxButton;
class wxCheckBox;
class wxCheckListBox;
class wxChoice;
class wxGrid;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;

namespace SpiderRuleCfg {

class CWebSiteFldTrimPage : public CWizardPage {
public:
    enum {
        kFields = 1030,
        kFieldInfo = 1447,
        kEncode = 1626,
        kEncodeMethod = 1031,
        kTrimValue = 1345,
        kFind = 1490,
        kRegExpr = 4031,
        kReplace = 1301,
        kItems = 1128,
        kAddItem = 1150,
        kDeleteItem = 1060,
        kKeepHtml = 1346,
        kTags = 1287,
        kAttributes = 4035,
        kTagText = 1047,
        kAddTags = 1222,
        kTrimLeft = 5010,
        kTrimRight = 5049,
        kSpecialTrim = 1300,
        kCutLeft = 1358,
        kCutMiddle = 1359,
        kCutRight = 1360,
        kLeftCount = 1307,
        kMiddleStart = 1391,
        kMiddleCount = 1309,
        kRightCount = 1352,
        kPreFix = 1028,
        kPreFixText = 1415,
        kSubFix = 1390,
        kSubFixText = 1417,
    };

    CWebSiteFldTrimPage(wxWindow* parent, int key, const CString& title);

    void SetResObject(IResObject* sheet) override;
    void LoadSiteRule(IOXSpiderSite* site) override;
    int SaveSiteRule() override;
    BOOL CheckComplete() override;
    void ResetFieldRules() override;

    const CWebSiteFldTrimPageModel& Model() const { return m_model; }

private:
    // Reads the controls into the model; false (the counts left as they were) when a shown count
    // is no integer.
    bool ReadControls();
    void ShowModel();
    void ApplyRules();
    void OnButton(wxCommandEvent& event);
    void OnFieldChosen();

    CWebSiteFldTrimPageModel m_model;
    wxChoice* m_fields = nullptr;
    wxStaticText* m_fieldInfo = nullptr;
    wxCheckBox* m_encode = nullptr;
    wxChoice* m_encodeMethod = nullptr;
    wxCheckBox* m_trimValue = nullptr;
    wxTextCtrl* m_find = nullptr;
    wxCheckBox* m_regExpr = nullptr;
    wxTextCtrl* m_replace = nullptr;
    wxGrid* m_items = nullptr;
    wxButton* m_addItem = nullptr;
    wxButton* m_deleteItem = nullptr;
    wxCheckBox* m_keepHtml = nullptr;
    wxCheckListBox* m_tags = nullptr;
    wxStaticText* m_attributesLabel = nullptr;
    wxTextCtrl* m_attributes = nullptr;
    wxTextCtrl* m_tagText = nullptr;
    wxButton* m_addTags = nullptr;
    wxTextCtrl* m_trimLeft = nullptr;
    wxTextCtrl* m_trimRight = nullptr;
    wxCheckBox* m_specialTrim = nullptr;
    wxRadioButton* m_cuts[3] = {};
    wxTextCtrl* m_leftCount = nullptr;
    wxTextCtrl* m_middleStart = nullptr;
    wxTextCtrl* m_middleCount = nullptr;
    wxTextCtrl* m_rightCount = nullptr;
    wxCheckBox* m_preFix = nullptr;
    wxTextCtrl* m_preFixText = nullptr;
    wxCheckBox* m_subFix = nullptr;
    wxTextCtrl* m_subFixText = nullptr;
};

}  // namespace SpiderRuleCfg
