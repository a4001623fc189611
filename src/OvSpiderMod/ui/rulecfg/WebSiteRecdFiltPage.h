// SpiderRuleCfg::CWebSiteRecdFiltPage: the wizard's record filter page (key 16, "RECORDFILTER"), a
// binding of CWebSiteRecdFiltPageModel; Add and Delete change the site's filters at once, the
// other settings are stored when the page is hidden. "需要过滤" only enables the filter controls.
// The snapshot folder is chosen with a wxDirPickerCtrl; a snapshot without one leaves the page
// incomplete, said under the box. GUI thread only.
#pragma once

#include "OvSpiderMod/ui/rulecfg/WizardPage.h"
#include "OvSpiderMod/ui/rulecfg/model/WebSiteRecdFiltPageModel.h"

class wxCheckBox;
class wxChoice;
class wxDirPickerCtrl;
class wxListCtrl;
class wxSpinCtrl;
class wxStaticText;
class wxTextCtrl;

namespace SpiderRuleCfg {

class CWebSiteRecdFiltPage : public CWizardPage {
public:
    enum {
        kUseFilter = 1617,
        kField = 1031,
        kOperator = 1618,
        kKeywords = 1616,
        kSaveAction = 1619,
        kAdd = 1620,
        kDelete = 1621,
        kList = 1287,
        kUnmatched = 1622,
        kAttLimit = 1390,
        kLimitLabel = 1471,
        kLimit = 1391,
        kSnapshot = 1300,
        kFolder = 1047,
        kFolderHint = 1048,  // asks for the folder while the box is ticked without one
    };

    CWebSiteRecdFiltPage(wxWindow* parent, int key, const CString& title);

    void SetResObject(IResObject* sheet) override;
    void LoadSiteRule(IOXSpiderSite* site) override;
    int SaveSiteRule() override;
    // Complete unless a snapshot is asked for without a folder to put it in.
    BOOL CheckComplete() override;

    void OnAddFilter();
    void OnDeleteFilters();

private:
    void ReadControls();
    void FillRows();
    void ApplyRules();

    CWebSiteRecdFiltPageModel m_model;
    wxCheckBox* m_useFilter = nullptr;
    wxChoice* m_field = nullptr;
    wxChoice* m_operator = nullptr;
    wxTextCtrl* m_keywords = nullptr;
    wxChoice* m_saveAction = nullptr;
    wxListCtrl* m_list = nullptr;
    wxChoice* m_unmatched = nullptr;
    wxCheckBox* m_attLimit = nullptr;
    wxSpinCtrl* m_limit = nullptr;
    wxCheckBox* m_snapshot = nullptr;
    wxDirPickerCtrl* m_folder = nullptr;
    wxStaticText* m_folderHint = nullptr;
};

}  // namespace SpiderRuleCfg
