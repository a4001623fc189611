// SpiderRuleCfg::CWebSiteInfoWizPage: the wizard's base-information page (key 0), a binding of
// CWebSiteInfoWizPageModel; the access test fetches on a page job. GUI thread only.
#pragma once

#include "OvSpiderMod/ui/common/PageJob.h"
#include "OvSpiderMod/ui/rulecfg/WizardPage.h"
#include "OvSpiderMod/ui/rulecfg/model/WebSiteInfoWizPageModel.h"

class wxButton;
class wxCheckBox;
class wxChoice;
class wxStaticText;
class wxTextCtrl;

namespace SpiderRuleCfg {

// Its load, save and completeness methods override those of CWizardPage, and the model holds the
// settings between those calls.
class CWebSiteInfoWizPage : public CWizardPage {
public:
    // Ids attached with Tagged, not wx window ids: the controls are created with wxID_ANY, and
    // handlers are bound to the controls themselves. The values must stay distinct, because
    // ShowTagged switches every child that carries a given id.
    enum {
        kAddress = 1047,
        kTest = 1394,
        kName = 1268,
        kType = 1031,
        kEncode = 1392,
        kSheet = 1368,
        kItem = 1369,
        kItemLabel = 1283,
        kReply = 4024,
        kReplyLabel = 4025,
        kScript = 1301,
        kScriptLabel = 1494,
        kParam = 1307,
        kParamLabel = 1495,
        kHeader = 1612,
        kHeaderLabel = 1613,
        kLogin = 1328,
        kReqHeader = 5001,
        kPostData = 1361,
        kSpecialURL = 1300,
        kProxy = 1308,
        kDelay = 1346,
        kDelaySeconds = 1559,
        kDelayLabel = 1567,
        kDelayUnit = 1568,
        kPeriod = 1347,
        kCycle = 1373,
        kCycleLabel = 1371,
        kCycleUnit = 1349,
        kNeedScript = 4030,
        kDisableLog = 4019,
    };

    CWebSiteInfoWizPage(wxWindow* parent, int key, const CString& title);
    ~CWebSiteInfoWizPage() override;

    // Both setters pass straight through to the model and refresh no control.
    void SetListQuery(const CString& sheetSql, const CString& itemSql, int sqlPos);
    void SetPresetIDs(int sheetId, int itemId);
    void LoadSiteRule(IOXSpiderSite* site) override;
    int SaveSiteRule() override;
    BOOL CheckComplete() override;

    // The access test (button 1394): fetches the address on the page job.
    void OnTestAccess();
    bool IsTesting() const { return m_job.IsBusy(); }
    // Gives write access to the live model. A change made through it is not visible until the page
    // shows the model again, and ReadControls replaces it with what the controls hold.
    CWebSiteInfoWizPageModel& Model() { return m_model; }

private:
    void ReadControls();
    void ShowModel();
    void FillChoice(wxChoice* choice, const CArray<WizListEntry>& list, int index);
    void ApplyVisibility();
    void OnSiteTypeChange();
    void OnSheetChange();
    void OnFetchDone(const SiteFetchResult& result);

    // Declared before m_job, so the model is destroyed after the job.
    CWebSiteInfoWizPageModel m_model;
    SpiderUi::CPageJob m_job;
    // The window pointers are not owned here: wx deletes child windows with their parent, so the
    // page must not delete them. The constructor sets them all.
    wxTextCtrl* m_address = nullptr;
    wxButton* m_test = nullptr;
    wxTextCtrl* m_name = nullptr;
    wxChoice* m_type = nullptr;
    wxChoice* m_encode = nullptr;
    wxChoice* m_sheetList = nullptr;
    wxChoice* m_item = nullptr;
    wxChoice* m_reply = nullptr;
    wxTextCtrl* m_script = nullptr;
    wxTextCtrl* m_param = nullptr;
    wxTextCtrl* m_header = nullptr;
    wxCheckBox* m_login = nullptr;
    wxCheckBox* m_reqHeader = nullptr;
    wxCheckBox* m_postData = nullptr;
    wxCheckBox* m_specialURL = nullptr;
    wxCheckBox* m_proxy = nullptr;
    wxCheckBox* m_delay = nullptr;
    wxTextCtrl* m_delaySeconds = nullptr;
    wxCheckBox* m_period = nullptr;
    wxTextCtrl* m_cycle = nullptr;
    wxChoice* m_cycleUnit = nullptr;
    wxCheckBox* m_needScript = nullptr;
    wxCheckBox* m_disableLog = nullptr;
};

}  // namespace SpiderRuleCfg
