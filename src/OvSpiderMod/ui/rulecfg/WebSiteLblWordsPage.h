// SpiderRuleCfg::CWebSiteLblWordsPage: the wizard's label words page (key 17, "RECORDLABEL"), a
// binding of CWebSiteLblWordsPageModel. The chosen field's words are rows of a wxGrid: the keywords
// edited in the cell, the two colours drawn by a renderer and chosen with the GUI host's colour
// dialog; every edited cell is written back to its word at once, as are Add, Import and Delete.
// Only "LabelKeyWords" waits for the page to be hidden. GUI thread only.
#pragma once

#include <vector>

#include "OvSpiderMod/ui/rulecfg/WizardPage.h"
#include "OvSpiderMod/ui/rulecfg/model/WebSiteLblWordsPageModel.h"

class wxCheckBox;
class wxChoice;
class wxGrid;
class wxGridEvent;
class wxStaticText;
class wxTextCtrl;

namespace SpiderRuleCfg {

class CWebSiteLblWordsPage : public CWizardPage {
public:
    enum {
        kLabelWords = 1345,
        kField = 1030,
        kFieldInfo = 1447,
        kKeywords = 1559,
        kAdd = 1222,
        kDelete = 1060,
        kImport = 1577,
        kList = 1128,
    };
    enum { kColKeywords = 0, kColTextColor = 1, kColBackColor = 2 };

    CWebSiteLblWordsPage(wxWindow* parent, int key, const CString& title);

    void SetResObject(IResObject* sheet) override;
    void LoadSiteRule(IOXSpiderSite* site) override;
    int SaveSiteRule() override;
    BOOL CheckComplete() override { return TRUE; }
    // The site's field rules were removed: no field is listed until the next load.
    void ResetFieldRules() override;

    void OnSelectField();
    void OnAdd();
    void OnDelete();
    void OnImport();

private:
    void FillRows();
    void AppendRow(ISpiderLabelWord* word);
    void ApplyRules();
    void OnCellChanged(wxGridEvent& event);

    CWebSiteLblWordsPageModel m_model;
    std::vector<ISpiderLabelWord*> m_rowWords;  // the word of each grid row, owned by the field
    wxCheckBox* m_labelWords = nullptr;
    wxChoice* m_field = nullptr;
    wxStaticText* m_fieldInfo = nullptr;
    wxTextCtrl* m_keywords = nullptr;
    wxGrid* m_grid = nullptr;
};

}  // namespace SpiderRuleCfg
