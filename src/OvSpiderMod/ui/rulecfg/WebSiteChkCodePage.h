// SpiderRuleCfg::CWebSiteChkCodePage: the wizard's log-on page (key 5, "SITECHECKCODE"), a binding
// of CLogonRuleModel. The check-code page, its picture and the test log-on run as page jobs, one
// at a time; the picture is shown from "apptmp/checkcode.bmp", its format found by content. A
// log-on is captured, and a manual log-on tried, in the browse dialog. GUI thread only.
#pragma once

#include "OvSpiderMod/ui/common/PageJob.h"
#include "OvSpiderMod/ui/rulecfg/WizardPage.h"
#include "OvSpiderMod/ui/rulecfg/model/LogonRuleModel.h"

class wxButton;
class wxCheckBox;
class wxChoice;
class wxRadioButton;
class wxSizer;
class wxSpinCtrl;
class wxStaticBitmap;
class wxTextCtrl;

namespace SpiderRuleCfg {

class CWebSiteChkCodePage : public CWizardPage {
public:
    enum {
        kNeedLogin = 1381,
        kMultiLogon = 1300,
        kMaxRecords = 1047,
        kManual = 4031,
        kLoginURL = 1354,
        kParams = 4018,
        kLogonTest = 1375,
        kLoginData = 1403,
        kRequest = 5010,
        kOKFlag = 1545,
        kNeedCode = 5001,
        kCodeAtURL = 1407,
        kFetchCode = 1394,
        kFeatureRadio = 1409,
        kRegexRadio = 1410,
        kMarksRadio = 1411,
        kAddressRadio = 1358,
        kFeature = 1419,
        kRegex = 1420,
        kPreFix = 1415,
        kSubFix = 1417,
        kCodeAddress = 1405,
        kCodeKind = 5007,
        kParamName = 1396,
        kCurrentCode = 1355,
        kPicture = 1389,
        kFetchTest = 1418,
        kSource = 1364
    };

    CWebSiteChkCodePage(wxWindow* parent, int key, const CString& title);
    ~CWebSiteChkCodePage() override;

    void LoadSiteRule(IOXSpiderSite* site) override;
    int SaveSiteRule() override;
    BOOL CheckComplete() override;

    // The fetch test: the check-code page, the code found in it, and its picture.
    void OnFetchTest();
    // Manual log-on: the browse dialog on the log-on address. Otherwise a test log-on job.
    void OnLogonTest();
    // "自动设置": the browse dialog on the site's start address; after OK the address it returns
    // goes into the check-code and log-on addresses and the post data it captured into the
    // log-on data.
    void OnCaptureLogon();
    bool IsBusy() const { return m_job.IsBusy(); }
    // Shows the picture file (any format wxImage knows by content); false when it cannot.
    bool ShowPicture(const CString& path);

private:
    void ReadControls();
    void ShowModel();
    void ApplyLayout();
    void OnButton(wxCommandEvent& event);
    void FetchPicture(const CString& address);

    CLogonRuleModel m_model;
    SpiderUi::CPageJob m_job;
    CString m_codePage;  // the last fetched check-code page
    wxCheckBox* m_needLogin = nullptr;
    wxCheckBox* m_multiLogon = nullptr;
    wxSpinCtrl* m_maxRecords = nullptr;
    wxCheckBox* m_manual = nullptr;
    wxTextCtrl* m_loginURL = nullptr;
    wxButton* m_params = nullptr;
    wxButton* m_logonTest = nullptr;
    wxTextCtrl* m_loginData = nullptr;
    wxTextCtrl* m_request = nullptr;
    wxTextCtrl* m_okFlag = nullptr;
    wxCheckBox* m_needCode = nullptr;
    wxTextCtrl* m_codeAtURL = nullptr;
    wxRadioButton* m_radios[4] = {};
    wxTextCtrl* m_feature = nullptr;
    wxTextCtrl* m_regex = nullptr;
    wxTextCtrl* m_preFix = nullptr;
    wxTextCtrl* m_subFix = nullptr;
    wxTextCtrl* m_codeAddress = nullptr;
    wxChoice* m_codeKind = nullptr;
    wxTextCtrl* m_paramName = nullptr;
    wxStaticBitmap* m_picture = nullptr;
    wxButton* m_fetchTest = nullptr;
    wxButton* m_source = nullptr;
    wxSizer* m_codeRows = nullptr;
    wxSizer* m_methodRows[4] = {};
    wxSizer* m_multiRow = nullptr;
    wxSizer* m_requestRow = nullptr;
};

}  // namespace SpiderRuleCfg
