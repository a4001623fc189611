// The pages of the site-rule wizard: the base every page shares (reload when shown, store when
// hidden, completeness sent to the sheet after each edit), the end page, the stand-in of the
// pages still to come, and the control rows the pages and their dialogs share. GUI thread only.
#pragma once

#include <functional>
#include <span>

#include <wx/panel.h>

#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

class wxBoxSizer;
class wxButton;
class wxCommandEvent;
class wxRadioButton;
class wxString;
class COXURLArray;
class IOXSpiderSite;
class IResObject;

namespace SpiderRuleCfg {

class CWizardPage : public wxPanel {
public:
    CWizardPage(wxWindow* parent, int key, const CString& title);

    int GetKey() const { return m_key; }
    const CString& GetTitle() const { return m_title; }

    // Keeps the site (not owned; null is ignored) and fills the controls from it.
    virtual void LoadSiteRule(IOXSpiderSite* site) = 0;
    // Stores the controls into the site; 1 on success, 0 (the page has said why) on refusal.
    virtual int SaveSiteRule() = 0;
    // Reads the controls and answers whether the page is complete.
    virtual BOOL CheckComplete() = 0;
    // The record sheet the fields come from (not owned; may be null).
    virtual void SetResObject(IResObject* sheet) { m_sheet = sheet; }
    // Forgets the current field rule (the site's field rules were removed).
    virtual void ResetFieldRules() {}
    // Fills the wizard's sample record pages when it leaves the URL filter step (the links page
    // answers it; other pages leave the list alone).
    virtual void CollectTestURLs(COXURLArray& links) { (void)links; }
    // Whether showing the page reloads it from the site.
    virtual bool ReloadsWhenShown() const { return true; }

    // Shown: reload from the kept site, then report completeness. Hidden: store.
    void OnShown();
    void OnHidden();
    // After OnShown, when the page has just come on screen in place of another (not when the
    // sheet refreshes the page already shown, as the field walk does).
    virtual void OnArrived() {}
    // Tells the sheet whether the page is complete.
    void ReportComplete();
    // A box of the GUI host with the page's window as owner (error, warning or message style).
    void ShowPageBox(const CString& text, unsigned int style);

protected:
    IOXSpiderSite* m_site = nullptr;
    IResObject* m_sheet = nullptr;

private:
    int m_key;
    CString m_title;
};

// The stand-in of a page still to come: shows its title, is complete, loads and stores nothing.
class CWizardPlaceholderPage : public CWizardPage {
public:
    CWizardPlaceholderPage(wxWindow* parent, int key, const CString& title);
    void LoadSiteRule(IOXSpiderSite* site) override;
    int SaveSiteRule() override { return 1; }
    BOOL CheckComplete() override { return TRUE; }
};

// Key 19: "配置完成"; keeps the site, stores nothing, always complete.
class CWebSiteEndWizdPage : public CWizardPage {
public:
    CWebSiteEndWizdPage(wxWindow* parent, int key, const CString& title);
    void LoadSiteRule(IOXSpiderSite* site) override;
    int SaveSiteRule() override { return 1; }
    BOOL CheckComplete() override { return TRUE; }
};

// "<application folder>/apptmp", made when missing: where the pages write their test files.
CString WizardTempFolder();
// Writes a fetched page's text to "apptmp/testextract.txt" (UTF-8) and opens it; FALSE when not
// written.
BOOL ShowPageSource(const CString& text);

// A row of grouped radio buttons, one per text, each tagged with its resource id and kept in
// buttons; picked(event, i) runs when button i is chosen.
wxBoxSizer* RadioRow(wxWindow* parent, std::span<wxRadioButton*> buttons, const wchar_t* const* texts,
                     const int* ids, std::function<void(wxCommandEvent&, int)> picked);

// The buttons that close a dialog: OK (resource id 1) and Cancel (id 2), pushed to the row's end.
struct CloseButtons {
    wxButton* ok;
    wxButton* cancel;
};
CloseButtons AddCloseButtons(wxWindow* dialog, wxBoxSizer* row, const wxString& okText,
                             const wxString& cancelText);

}  // namespace SpiderRuleCfg
