// SpiderRuleCfg::CWebSitePostDatPage: the wizard's post-data page (key 6, "提交访问数据"), a
// binding of CPostDataModel: the text and a grid of its pairs kept in step (text to grid when
// the box loses the focus, grid to text after a cell edit); "自动获取" captures the text from a
// form posted in the browse dialog. GUI thread only.
#pragma once

#include "OvSpiderMod/ui/rulecfg/WizardPage.h"
#include "OvSpiderMod/ui/rulecfg/model/PostDataModel.h"

class wxGrid;
class wxGridEvent;
class wxTextCtrl;

namespace SpiderRuleCfg {

class CWebSitePostDatPage : public CWizardPage {
public:
    enum {
        kHelp = 1515,
        kCapture = 4017,
        kText = 1421,
        kName = 1422,
        kValue = 1423,
        kAdd = 1062,
        kDelete = 1057,
        kList = 1424
    };

    CWebSitePostDatPage(wxWindow* parent, int key, const CString& title);

    void LoadSiteRule(IOXSpiderSite* site) override;
    int SaveSiteRule() override;
    BOOL CheckComplete() override;

    void OnAdd();
    void OnDelete();
    // The box's text split into rows (what leaving the box does).
    void OnTextLeft();
    // The browse dialog on the site's start address; after OK the post data it captured becomes
    // the text (none captured: the text stays).
    void OnCapture();

private:
    void ShowPairs();
    void OnCellChanged(wxGridEvent& event);

    CPostDataModel m_model;
    wxTextCtrl* m_text = nullptr;
    wxTextCtrl* m_name = nullptr;
    wxTextCtrl* m_value = nullptr;
    wxGrid* m_grid = nullptr;
};

}  // namespace SpiderRuleCfg
