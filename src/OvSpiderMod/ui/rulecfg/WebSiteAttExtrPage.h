// SpiderRuleCfg::CWebSiteAttExtrPage: the wizard's attachment page (key 11), a binding of
// CWebSiteAttExtrPageModel. It does not reload when shown. GUI thread only.
#pragma once

#include "OvSpiderMod/ui/rulecfg/WizardPage.h"
#include "OvSpiderMod/ui/rulecfg/model/WebSiteAttExtrPageModel.h"

class wxButton;
class wxCheckBox;
class wxRadioButton;
class wxTextCtrl;

namespace SpiderRuleCfg {

class CWebSiteAttExtrPage : public CWizardPage {
public:
    enum {
        kByExtension = 1358,
        kByMarker = 1359,
        kExtensions = 1334,
        kMarkers = 1462,
        kRecordAtt = 1300,
        kRename = 1346,
        kRule = 1047,
        kInsertDate = 1222,
        kInsertCount = 1548,
        kInsertField = 1573,
        kDatabase = 1195,
        kCompact = 1461,
        kFolder = 1196,
        kFolderPath = 1463,
        kBrowseFolder = 1465,
        kSubFolder = 1345,
        kLink = 1363,
    };

    CWebSiteAttExtrPage(wxWindow* parent, int key, const CString& title);
    void LoadSiteRule(IOXSpiderSite* site) override;
    int SaveSiteRule() override;
    BOOL CheckComplete() override;
    bool ReloadsWhenShown() const override { return false; }

private:
    void ReadControls();
    void ShowModel();
    void ApplyRules();
    void OnInsertField();
    void OnBrowseFolder();

    CWebSiteAttExtrPageModel m_model;
    wxRadioButton* m_byExtension = nullptr;
    wxRadioButton* m_byMarker = nullptr;
    wxTextCtrl* m_extensions = nullptr;
    wxTextCtrl* m_markers = nullptr;
    wxCheckBox* m_recordAtt = nullptr;
    wxCheckBox* m_rename = nullptr;
    wxTextCtrl* m_rule = nullptr;
    wxButton* m_insertDate = nullptr;
    wxButton* m_insertCount = nullptr;
    wxButton* m_insertField = nullptr;
    wxRadioButton* m_database = nullptr;
    wxCheckBox* m_compact = nullptr;
    wxRadioButton* m_folder = nullptr;
    wxTextCtrl* m_folderPath = nullptr;
    wxButton* m_browseFolder = nullptr;
    wxCheckBox* m_subFolder = nullptr;
    wxRadioButton* m_link = nullptr;
};

}  // namespace SpiderRuleCfg
