// SpiderRuleCfg::CWebSiteSrhSitePage: the first page of the wizard in search-engine mode (key 1,
// "SRCHSITECFG"), a binding of CWebSiteSrhSitePageModel. The search parameters are edited in a
// grid (name and test data in text editors, the method in a choice of the seven methods) whose
// "编码结果" column follows every edit. GUI thread only.
#pragma once

#include "OvSpiderMod/ui/rulecfg/WizardPage.h"
#include "OvSpiderMod/ui/rulecfg/model/WebSiteSrhSitePageModel.h"

class wxCheckBox;
class wxChoice;
class wxGrid;
class wxGridEvent;
class wxTextCtrl;

namespace SpiderRuleCfg {

class CWebSiteSrhSitePage : public CWizardPage {
public:
    enum {
        kEngineURL = 1036,
        kName = 1037,
        kSheet = 1368,
        kReplyLabel = 4032,
        kReply = 4005,
        kQuery = 1040,
        kHeader = 5010,
        kLogin = 1328,
        kNeedScript = 4030,
        kDelay = 1346,
        kDelaySeconds = 1559,
        kDelayLabel = 1567,
        kDelayUnit = 1568,
        kPostData = 1361,
        kParamName = 1422,
        kMethod = 1025,
        kOptions = 5049,
        kOptionUse = 5059,
        kAdd = 5015,
        kDelete = 5016,
        kList = 5012
    };

    CWebSiteSrhSitePage(wxWindow* parent, int key, const CString& title);

    void SetSheetQuery(const CString& sql, int position) { m_model.SetSheetQuery(sql, position); }
    void SetPresetSheetID(int sheetId) { m_model.SetPresetSheetID(sheetId); }
    void LoadSiteRule(IOXSpiderSite* site) override;
    int SaveSiteRule() override;
    BOOL CheckComplete() override;

    void OnAdd();
    void OnDelete();
    const CWebSiteSrhSitePageModel& Model() const { return m_model; }

private:
    void ReadControls();
    void ShowModel();
    void FillRows();
    void AppendRow(int row);
    void ShowRow(int row);
    void ApplyVisibility();
    void OnCellChanged(wxGridEvent& event);

    CWebSiteSrhSitePageModel m_model;
    wxTextCtrl* m_engineURL = nullptr;
    wxTextCtrl* m_name = nullptr;
    wxChoice* m_sheetList = nullptr;
    wxChoice* m_reply = nullptr;
    wxTextCtrl* m_query = nullptr;
    wxTextCtrl* m_header = nullptr;
    wxCheckBox* m_login = nullptr;
    wxCheckBox* m_needScript = nullptr;
    wxCheckBox* m_delay = nullptr;
    wxTextCtrl* m_delaySeconds = nullptr;
    wxCheckBox* m_postData = nullptr;
    wxTextCtrl* m_paramName = nullptr;
    wxChoice* m_method = nullptr;
    wxTextCtrl* m_options = nullptr;
    wxChoice* m_optionUse = nullptr;
    wxGrid* m_grid = nullptr;
};

}  // namespace SpiderRuleCfg
