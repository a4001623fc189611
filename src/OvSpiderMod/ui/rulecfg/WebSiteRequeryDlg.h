// SpiderRuleCfg::CWebSiteRequeryDlg ("从其它地址重新获取值"): the modal editor of a field rule's
// Requery keys, a binding of CRequeryDlgModel. The test stores the settings and runs the engine's
// second request on a page job; OK ("保存退出") stores and closes, Cancel puts every Requery key
// back as it was when the dialog opened and is refused while the test runs. View source writes the
// second page of the last test (before a test, the field page's test page). GUI thread only.
#pragma once

#include <vector>

#include <wx/dialog.h>

#include "OvSpiderMod/ui/common/PageJob.h"
#include "OvSpiderMod/ui/rulecfg/model/RequeryDlgModel.h"

class IOXSpiderSite;
class ISpiderSiteField;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxRadioButton;
class wxTextCtrl;
class wxToggleButton;

namespace SpiderRuleCfg {

class CWebSiteRequeryDlg : public wxDialog {
public:
    enum {
        kURL = 1559,
        kRequest = 1616,
        kPostData = 1421,
        kByKind = 1359,
        kByRegExpr = 1358,
        kByMarks = 1362,
        kKind = 1450,
        kKindParam = 1451,
        kTemplate = 1030,
        kRegExpr = 1478,
        kPrimary = 5038,
        kBackup = 5016,
        kPreFix = 1415,
        kIncPreFix = 1346,
        kSubFix = 1417,
        kIncSubFix = 1028,
        kBackupPreFix = 5010,
        kBackupIncPreFix = 5043,
        kBackupSubFix = 5045,
        kBackupIncSubFix = 5044,
        kTestValue = 1309,
        kViewSource = 1364,
        kTest = 1150,
        // The boxes, tagged for the language package only.
        kAddressBox = 4012,
        kMethodBox = 4013,
    };

    // site and field: the rules edited and tested (not owned; a null field edits nothing).
    CWebSiteRequeryDlg(wxWindow* parent, IOXSpiderSite* site, ISpiderSiteField* field);
    ~CWebSiteRequeryDlg() override;

    // The field page's test page and its result text, the value the test starts from.
    void SetTestPage(const CString& url, const CString& title, const CString& html, const CString& headers);
    void SetTestValue(const CString& value);

    void OnTest();
    void OnViewSource();
    bool IsTesting() const { return m_busyCount > 0; }
    const CRequeryDlgModel& GetModel() const { return m_model; }

private:
    void ReadControls();
    void ShowModel();
    void ShowMethod();
    void ShowPair(bool primary);
    // Lays out the rows shown, the dialog grown to what they need (never shrunk below the size
    // it has).
    void FitShown();
    void OnButton(wxCommandEvent& event);
    void OnBusy(wxCommandEvent& event);

    IOXSpiderSite* m_site;
    CRequeryDlgModel m_model;
    CString m_testValue;
    int m_busyCount = 0;
    wxTextCtrl* m_url = nullptr;
    wxTextCtrl* m_request = nullptr;
    wxTextCtrl* m_postData = nullptr;
    wxRadioButton* m_methods[3] = {};
    wxChoice* m_kind = nullptr;
    wxTextCtrl* m_kindParam = nullptr;
    wxChoice* m_template = nullptr;
    wxTextCtrl* m_regExpr = nullptr;
    wxToggleButton* m_primary = nullptr;
    wxToggleButton* m_backup = nullptr;
    wxTextCtrl* m_preFix = nullptr;
    wxCheckBox* m_incPreFix = nullptr;
    wxTextCtrl* m_subFix = nullptr;
    wxCheckBox* m_incSubFix = nullptr;
    wxTextCtrl* m_backupPreFix = nullptr;
    wxCheckBox* m_backupIncPreFix = nullptr;
    wxTextCtrl* m_backupSubFix = nullptr;
    wxCheckBox* m_backupIncSubFix = nullptr;
    wxTextCtrl* m_testText = nullptr;
    // The controls of each method, and of the two mark pairs.
    std::vector<wxWindow*> m_kindWindows, m_exprWindows, m_pairButtons, m_primaryWindows, m_backupWindows;
    // Last, so that its thread is joined before the model it works on goes.
    SpiderUi::CPageJob m_job;
};

}  // namespace SpiderRuleCfg
