// SpiderRuleCfg::CWebSiteFldExtrPage: the wizard's field extraction page (key 14), one field
// rule at a time, a binding of CWebSiteFldExtrPageModel with its value-source lists (recognition
// targets, value kinds with the custom kinds' windows, translation, date choices); its test area
// binds CFieldTestModel and fetches on a page job (test, view source and next link wait while the
// job runs). Coming on screen without a test page held, it fetches one; the walk over the fields
// keeps the page it holds. Button 1222 opens the re-query dialog on the current rule. GUI thread
// only.
#pragma once

#include <initializer_list>
#include <map>

#include "OvSpiderMod/ui/common/PageJob.h"
#include "OvSpiderMod/ui/rulecfg/WizardPage.h"
#include "OvSpiderMod/ui/rulecfg/model/FieldTestModel.h"
#include "OvSpiderMod/ui/rulecfg/model/WebSiteFldExtrPageModel.h"

class ISpiderSiteField;
class ISysTableField;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxListBox;
class wxRadioButton;
class wxSizer;
class wxStaticText;
class wxTextCtrl;

namespace SpiderRuleCfg {

class CWebSiteFldExtrPage : public CWizardPage {
public:
    enum {
        kAutoReg = 1456,
        kRegExpr = 1458,
        kValue = 1459,
        kMarks = 1460,
        kStart = 1439,
        kEnd = 1417,
        kIncludePre = 1346,
        kIncludeSub = 1028,
        kTemplate = 1030,
        kExpr = 1440,
        kSeprate = 5001,
        kOneOnly = 4021,
        kKeepHtml = 1441,
        kExtractAtt = 1442,
        kValueIsAtt = 1345,
        kCombinNextPage = 1300,
        kDefault = 5005,
        kFieldName = 5051,
        kFieldInfo = 1447,
        kTestURL = 1047,
        kTestTitle = 1301,
        kFetch = 1054,
        kNextLink = 1150,
        kTest = 1443,
        kViewSource = 1364,
        kCaption = 1445,
        kResult = 1446,
        kAttachments = 1128,
        kShowContent = 1060,
        kRequery = 1222,
        kRequeryFlag = 1639,
        kTarget = 5002,
        kRecogLabel = 5049,
        kAlternate = 4005,
        kValueKind = 1450,
        kValueText = 1451,
        kSourceField = 1031,
        kFromLanguage = 1627,
        kToLanguage = 1628,
        kDateChoice = 5059,
    };

    CWebSiteFldExtrPage(wxWindow* parent, int key, const CString& title);
    ~CWebSiteFldExtrPage() override;

    void LoadSiteRule(IOXSpiderSite* site) override;
    int SaveSiteRule() override;
    BOOL CheckComplete() override;
    void ResetFieldRules() override;
    // Fetches the test page when none is held.
    void OnArrived() override;

    void SetCurrentField(ISysTableField* field);
    void LoadFieldRule(ISpiderSiteField* rule);
    void SetResObject(IResObject* sheet) override;
    void SetTestURLs(const COXURLArray& links);
    void StartFetchTestPage();
    void TestExtractField();
    // The caption, the result area (the values, else reason) and the attachments of the last test.
    void ShowTestResult(const CStringArray& values, const CString& reason);
    void OnViewPageSource();
    // Button 1222: the test without the re-query, then the re-query dialog on the current rule.
    void OnRequerySettings();
    bool IsFetching() const { return m_job.IsBusy(); }
    CFieldTestModel& TestModel() { return m_test; }

private:
    // A custom kind's window, with the handle its act answered.
    struct CustomWindowEntry {
        wxWindow* window;
        HWND handle;
    };

    void ReadControls();
    void ShowModel();
    void ShowMethod();
    void UpdateTestButtons();
    // Empties the values, attachments and caption of the last test.
    void ClearTestResult();
    void ShowRequery();
    void LoadCustomRuleActions();
    // The custom kind's window, null for another kind.
    const CustomWindowEntry* CustomWindow(int kind) const;
    void ShowTags(std::initializer_list<int> ids, bool shown);

    CWebSiteFldExtrPageModel m_model;
    CFieldTestModel m_test;
    SpiderUi::CPageJob m_job;
    wxRadioButton* m_methods[4] = {};
    wxTextCtrl* m_start = nullptr;
    wxTextCtrl* m_end = nullptr;
    wxCheckBox* m_includePre = nullptr;
    wxCheckBox* m_includeSub = nullptr;
    wxChoice* m_template = nullptr;
    wxTextCtrl* m_expr = nullptr;
    wxCheckBox* m_seprate = nullptr;
    wxCheckBox* m_oneOnly = nullptr;
    wxCheckBox* m_keepHtml = nullptr;
    wxCheckBox* m_extractAtt = nullptr;
    wxCheckBox* m_valueIsAtt = nullptr;
    wxCheckBox* m_combinNextPage = nullptr;
    wxTextCtrl* m_default = nullptr;
    wxChoice* m_dateChoice = nullptr;
    wxChoice* m_target = nullptr;
    wxTextCtrl* m_recogLabel = nullptr;
    wxChoice* m_alternate = nullptr;
    wxChoice* m_valueKind = nullptr;
    wxTextCtrl* m_valueText = nullptr;
    wxChoice* m_sourceField = nullptr;
    wxChoice* m_fromLanguage = nullptr;
    wxChoice* m_toLanguage = nullptr;
    wxSizer* m_customArea = nullptr;
    std::map<int, CustomWindowEntry> m_customWindows;  // by act-instance id
    wxTextCtrl* m_fieldName = nullptr;
    wxStaticText* m_fieldInfo = nullptr;
    wxTextCtrl* m_testURL = nullptr;
    wxTextCtrl* m_testTitle = nullptr;
    wxButton* m_fetch = nullptr;
    wxButton* m_nextLink = nullptr;
    wxButton* m_testButton = nullptr;
    wxButton* m_viewSource = nullptr;
    wxButton* m_showContent = nullptr;
    wxStaticText* m_caption = nullptr;
    wxTextCtrl* m_result = nullptr;
    wxListBox* m_attachments = nullptr;
    bool m_showingContent = true;
    wxCheckBox* m_requery = nullptr;
    wxButton* m_requeryButton = nullptr;
};

}  // namespace SpiderRuleCfg
