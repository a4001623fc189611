// SpiderRuleCfg::CWebSiteWizardSheet: the modal wizard in which a user makes or edits a gathering
// site rule: a page area (wxSimplebook) holding the rule pages, a title label, a busy indicator and
// its own Back, Next, OK and Cancel row (OK stays on every page of an existing site, the field
// page repeats once per field, which wxWizard cannot). The page order is CWizardNavigator's; the
// sheet does the stores and hands the record sheet out. It saves the rule only through m_save when
// its caller gives one (else the caller saves when DoModal answers IDOK). GUI thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <wx/dialog.h>

#include "OrvoCmnDll/markup/OXURL.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"
#include "OvSpiderMod/ui/rulecfg/model/WizardNavigator.h"

class IOXSpiderSite;
class IResObject;
class wxActivityIndicator;
class wxButton;
class wxCommandEvent;
class wxSimplebook;
class wxStaticText;
namespace SpiderObjects {
class COXBBSTempl;
}

namespace SpiderRuleCfg {

class CWizardPage;

class CWebSiteWizardSheet : public wxDialog {
public:
    // The resource ids of the sheet's own controls (kept as tags).
    enum { kBack = 1150, kNext = 1060, kOK = 1, kCancel = 2, kTitle = 1367 };

    explicit CWebSiteWizardSheet(wxWindow* parent);
    ~CWebSiteWizardSheet() override;

    // Set by the caller before DoModal.
    IOXSpiderSite* m_pSpiderSite = nullptr;             // not owned
    SpiderObjects::COXBBSTempl* m_pBBSTempl = nullptr;  // not owned (mode 2)
    int m_nWizardMode = SITEWIZ_WEBSITE;
    int m_nResPosition = 0;
    int m_nSqlExePos = 1;
    CString m_strListTableSQL;
    CString m_strListItemSQL;
    int m_nPresetSheetID = 0;
    int m_nPresetItemID = 0;
    // When set, OK and 完成 save with it before the wizard closes; a refusal (0 and its reason) is
    // said in a box and the wizard stays open with what was typed.
    std::function<int(CString& error)> m_save;

    // Makes the pages and runs the wizard: IDOK after Finish, IDCANCEL after Cancel (or without
    // a site).
    int DoModal();

    void ShowWizardPage(int key);
    void UpdateWizardButtons();
    void OnPrevStep();
    void OnNextStep();
    void OnFinish();
    void OnCancel();
    // Makes the first gathered field current on the field page.
    void InitFieldCustomWizard();

    int GetCurrentKey() const { return m_nCurPage; }
    CWizardPage* FindPage(int key) const;
    bool IsBusy() const { return m_busyCount > 0; }
    CWizardNavigator* Navigator() { return m_nav.get(); }

private:
    // True when the site is a duplicate of a stored one, after a message saying what to change.
    bool RefuseSameSite();
    // A field pattern, or a scripted site's script, that does not compile: says which and why;
    // true when refused.
    bool RefuseBrokenScript();
    // 需要保存采集快照 ticked without a folder: its page is shown again; true when refused.
    bool RefuseSnapshotWithoutFolder();
    void InitSheet();
    void AddWizardPage(CWizardPage* page);
    IResObject* ReadSheet(int sheetId, int position);
    void HandOutSheet(IResObject* sheet);
    // After the site's field rules were removed: no page may keep one.
    void ResetFieldRules();
    int StorePage(int key);
    void SelectField(const WizField& field);
    // The sample record pages to the field page, and to the next-page page when asked.
    void HandOutTestURLs(bool toNextPage);
    bool IsNewSite() const;
    void EndWizard(int answer);
    // OK or 完成 once the pages are stored: the save, when there is one, then the end.
    void FinishWizard();

    void OnEnableNext(wxCommandEvent& event);
    void OnWizardBusy(wxCommandEvent& event);
    void OnJoinProgress(wxCommandEvent& event);

    std::unique_ptr<CWizardNavigator> m_nav;
    std::vector<CWizardPage*> m_pages;   // windows of the page area, in insertion order
    IResObject* m_pResObject = nullptr;  // owned by the metadata cache
    int m_nCurPage = 0;
    int m_busyCount = 0;
    bool m_scripted = false;
    COXURLArray m_arrTestURLs;  // sample record pages, filled when leaving the URL filter page
    wxSimplebook* m_book = nullptr;
    wxStaticText* m_title = nullptr;
    wxActivityIndicator* m_indicator = nullptr;
    wxButton* m_back = nullptr;
    wxButton* m_next = nullptr;
    wxButton* m_ok = nullptr;
    wxButton* m_cancel = nullptr;
};

// The wizard's title of a page key ("ID_CFGWIZSHEET_..." of section "SPIDERCLIENT_CFGWIZSHEET").
CString WizardPageTitle(int key);

}  // namespace SpiderRuleCfg
