// SpiderRuleCfg::CTestExtractValueDlg ("信息提取测试"): the modal workbench of the four extraction
// methods, a binding of CTestExtractValueModel. The fetch runs on a page job (a client of its own;
// the post data box is sent whether its check box is ticked or not); OK runs the extraction and
// stays open; Cancel closes, refused while a fetch runs. Nothing is stored. GUI thread only.
#pragma once

#include <vector>

#include <wx/dialog.h>

#include "OvSpiderMod/ui/common/PageJob.h"
#include "OvSpiderMod/ui/rulecfg/model/TestExtractValueModel.h"

class wxCheckBox;
class wxRadioButton;
class wxTextCtrl;

namespace SpiderRuleCfg {

class CWebBlockListBox;

class CTestExtractValueDlg : public wxDialog {
public:
    enum {
        kURL = 1559,
        kFetch = 1060,
        kUsePostData = 1361,
        kPostData = 1421,
        kSource = 1240,
        kPerBlock = 1345,
        kMarker = 1047,
        kSplit = 1150,
        kBlocks = 1128,
        kResult = 1446,
        kRegExpr = 1478,
        kFieldTag = 5004,
        kCharacter = 1309,
        kPreFix = 1415,
        kSubFix = 1417,
        kIncPreFix = 1346,
        kIncSubFix = 1028,
        // The address label and the boxes, tagged for the language package only.
        kURLLabel = 4008,
        kSourceBox = 4012,
        kResultBox = 4013,
        kMethodBox = 4014,
    };

    explicit CTestExtractValueDlg(wxWindow* parent);
    ~CTestExtractValueDlg() override;

    // Button 1060: fetches the address on the page job, then shows and cuts the page.
    void FetchSourcePage();
    // Button 1150: cuts the source text into the block list.
    void SplitRecords();
    // OK: the checks, then one line per input into the result box.
    void RunExtraction();
    bool IsFetching() const { return m_busyCount > 0; }

private:
    void ReadControls();
    void ShowMethod();
    void ApplyEnabling();
    void OnButton(wxCommandEvent& event);
    void OnBusy(wxCommandEvent& event);

    CTestExtractValueModel m_model;
    int m_busyCount = 0;
    wxTextCtrl* m_url = nullptr;
    wxCheckBox* m_usePostData = nullptr;
    wxTextCtrl* m_postData = nullptr;
    wxTextCtrl* m_source = nullptr;
    wxCheckBox* m_perBlock = nullptr;
    wxTextCtrl* m_marker = nullptr;
    CWebBlockListBox* m_blocks = nullptr;
    wxTextCtrl* m_result = nullptr;
    wxRadioButton* m_methods[4] = {};
    wxTextCtrl* m_regExpr = nullptr;
    wxTextCtrl* m_fieldTag = nullptr;
    wxTextCtrl* m_character = nullptr;
    wxTextCtrl* m_preFix = nullptr;
    wxTextCtrl* m_subFix = nullptr;
    wxCheckBox* m_incPreFix = nullptr;
    wxCheckBox* m_incSubFix = nullptr;
    // The label and boxes of each method.
    std::vector<wxWindow*> m_methodWindows[4];
    SpiderUi::CPageJob m_job;
};

}  // namespace SpiderRuleCfg
