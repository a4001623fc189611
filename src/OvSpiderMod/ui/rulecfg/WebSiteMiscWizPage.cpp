/*
 * Builds the proxy page's controls and moves values between them and m_model, which holds the
 * typed entry and hands out the pool's proxies by index. LoadSiteRule fills the page from a site,
 * and ReadControls carries the screen back before an add or a save, so the model works on what is
 * typed. After an add, a delete or an import, FillRows rebuilds the list so that row i is again
 * ProxyAt(i), the match OnDelete relies on. ApplyRules sets which controls are enabled and shown,
 * and has to be called by hand after values are set from code.
 */
#include "OvSpiderMod/ui/rulecfg/WebSiteMiscWizPage.h"

#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "OrvoAppLib/IGuiHost.h"
#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvSpiderMod/ui/common/SpiderUiText.h"

namespace SpiderRuleCfg {

namespace {

using SpiderUi::Tagged;

wxStaticText* Label(wxWindow* parent, int id, const wchar_t* text) {
    return Tagged(new wxStaticText(parent, wxID_ANY, text), id);
}

// Gives null without an application interface, so callers test the result before they open a box.
IGuiHost* Host() {
    IOXWinApp* app = GetAppInterface();
    return app ? app->GetGuiHost() : nullptr;
}

}  // namespace

CWebSiteMiscWizPage::CWebSiteMiscWizPage(wxWindow* parent, int key, const CString& title)
    : CWizardPage(parent, key, title) {
    m_useProxy = Tagged(new wxCheckBox(this, wxID_ANY, L"允许使用代理服务器"), kUseProxy);
    auto* entry = new wxBoxSizer(wxHORIZONTAL);
    entry->Add(Label(this, 1071, L"代理服务器地址"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    entry->Add(m_server = Tagged(new wxTextCtrl(this, wxID_ANY), kServer), 1, wxRIGHT, 8);
    entry->Add(Label(this, 1072, L"端口"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    entry->Add(m_port = Tagged(new wxSpinCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                              wxSP_ARROW_KEYS, 0, 65535, 0),
                               kPort),
               0, wxRIGHT, 8);
    entry->Add(m_needAuth = Tagged(new wxCheckBox(this, wxID_ANY, L"需要验证"), kNeedAuth), 0,
               wxALIGN_CENTER_VERTICAL);
    // Kept as a member because ApplyRules hides and shows the account and password controls
    // together through this sizer.
    m_authRow = new wxBoxSizer(wxHORIZONTAL);
    m_authRow->Add(Label(this, 1377, L"账号"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    m_authRow->Add(m_user = Tagged(new wxTextCtrl(this, wxID_ANY), kUser), 1, wxRIGHT, 8);
    m_authRow->Add(Label(this, 1379, L"密码"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    m_authRow->Add(m_password = Tagged(new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition,
                                                      wxDefaultSize, wxTE_PASSWORD),
                                       kPassword),
                   1);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(Tagged(new wxButton(this, wxID_ANY, ToWx(SiteProxyText(L"ADDPROXY", L"添加"))), kAdd), 0,
                 wxRIGHT, 4);
    buttons->Add(Tagged(new wxButton(this, wxID_ANY, ToWx(SiteProxyText(L"DELPROXY", L"删除"))), kDelete), 0,
                 wxRIGHT, 4);
    buttons->Add(Tagged(new wxButton(this, wxID_ANY, ToWx(SiteProxyText(L"IMPORT", L"导入"))), kImport));
    m_list = Tagged(
        new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(-1, 160), wxLC_REPORT | wxLC_HRULES), kList);
    // The order matters: FillRows fills cells 0 to 3 by number with CellText, so each heading has
    // to stand at its cell's index.
    const struct {
        const wchar_t* key;
        const wchar_t* text;
        int width;
    } columns[] = {{L"PROXYSERVER", L"地址", 120},
                   {L"PROXYPORT", L"端口", 80},
                   {L"PROXYUSERNAME", L"账号", 80},
                   {L"PROXYPASSWORD", L"密码", 80}};
    for (const auto& column : columns)
        m_list->AppendColumn(ToWx(SiteProxyText(column.key, column.text)), wxLIST_FORMAT_LEFT, column.width);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_useProxy, 0, wxALL, 8);
    sizer->Add(entry, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    sizer->Add(m_authRow, 0, wxEXPAND | wxALL, 8);
    sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    sizer->Add(m_list, 1, wxEXPAND | wxALL, 8);
    SetSizer(sizer);
    SpiderUi::TranslateWindow(this, L"SITEPROXYCFG");

    // Command events climb from the buttons to the page, so one handler serves them all. The
    // buttons have no fixed wx id and are told apart by the resource id that Tagged gave them; an
    // unknown button's event is passed on.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) {
        switch (SpiderUi::GetResourceId(dynamic_cast<wxWindow*>(event.GetEventObject()))) {
            case kAdd:
                OnAdd();
                break;
            case kDelete:
                OnDelete();
                break;
            case kImport:
                OnImport();
                break;
            default:
                event.Skip();
                break;
        }
    });
    Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& event) {
        event.Skip();
        ApplyRules();
    });
    // SetValue on a check box sends no event, so the rules are applied by hand, and after
    // ShowEntry because they read the box it sets.
    ShowEntry();
    ApplyRules();
}

// Writes the model's entry to the boxes with ChangeValue, which sends no text event. The proxy
// switch is not part of the entry and stays as it is.
void CWebSiteMiscWizPage::ShowEntry() {
    m_server->ChangeValue(ToWx(m_model.server));
    m_port->SetValue(m_model.port);
    m_needAuth->SetValue(m_model.needAuth != 0);
    m_user->ChangeValue(ToWx(m_model.userName));
    m_password->ChangeValue(ToWx(m_model.password));
}

// With the switch off, everything else on the page is disabled, labels and list included, and the
// account row is hidden even if its box is ticked. With the switch on, the row follows that box.
void CWebSiteMiscWizPage::ApplyRules() {
    const bool use = m_useProxy->GetValue();
    for (wxWindow* child : GetChildren())
        if (child != m_useProxy)
            child->Enable(use);
    // Hiding the row leaves its space in place until Layout runs, so the two calls belong
    // together.
    GetSizer()->Show(m_authRow, use && m_needAuth->GetValue(), true);
    Layout();
}

// The reverse of ShowEntry, plus the switch: ticks become 1 or 0 in the model. Nothing is checked
// here; that is left to the model's Add and Save.
void CWebSiteMiscWizPage::ReadControls() {
    m_model.useProxy = m_useProxy->GetValue() ? 1 : 0;
    m_model.server = FromWx(m_server->GetValue());
    m_model.port = m_port->GetValue();
    m_model.needAuth = m_needAuth->GetValue() ? 1 : 0;
    m_model.userName = FromWx(m_user->GetValue());
    m_model.password = FromWx(m_password->GetValue());
}

void CWebSiteMiscWizPage::FillRows() {
    m_list->DeleteAllItems();
    // Inserting at i always appends, so list rows and pool indexes agree. InsertItem sets column 0
    // and the inner loop sets columns 1 to 3.
    for (int i = 0; i < m_model.ProxyCount(); ++i) {
        ISpiderProxy* proxy = m_model.ProxyAt(i);
        const long row = m_list->InsertItem(i, ToWx(CWebSiteMiscWizPageModel::CellText(proxy, 0)));
        for (int column = 1; column < 4; ++column)
            m_list->SetItem(row, column, ToWx(CWebSiteMiscWizPageModel::CellText(proxy, column)));
    }
}

// A null site changes nothing: the page keeps the site and values it had.
void CWebSiteMiscWizPage::LoadSiteRule(IOXSpiderSite* site) {
    if (!site)
        return;
    m_site = site;
    m_model.Load(site);
    m_useProxy->SetValue(m_model.useProxy != 0);
    FillRows();
    ApplyRules();
}

// Returns 0 without a site; otherwise the screen is read first and the result of the model's Save
// is passed on.
int CWebSiteMiscWizPage::SaveSiteRule() {
    if (!m_site)
        return 0;
    ReadControls();
    return m_model.Save();
}

// Takes only the switch from the screen, so a half-typed entry does not reach the model through a
// completeness check.
BOOL CWebSiteMiscWizPage::CheckComplete() {
    m_model.useProxy = m_useProxy->GetValue() ? 1 : 0;
    return m_model.CheckProxyRule();
}

void CWebSiteMiscWizPage::OnAdd() {
    ReadControls();
    // On failure the typed text stays in the boxes to be corrected, and a box appears only if the
    // model gave a reason.
    if (!m_model.Add()) {
        if (!m_model.errorText.IsEmpty())
            ShowPageBox(m_model.errorText, MB_OK | MB_ICONERROR);
        return;
    }
    FillRows();
    // Puts the entry back on screen in the state Add left it.
    ShowEntry();
    ReportComplete();
}

void CWebSiteMiscWizPage::OnDelete() {
    if (m_list->GetSelectedItemCount() == 0)
        return;
    IGuiHost* host = Host();
    const CString question = SiteProxyText(L"DELETEPROXY", L"您确实想要删除所有选中的代理吗？");
    // Without a host the question cannot be asked, which counts as a no: deleting needs an
    // explicit yes.
    if (!host || host->MessageBox(nullptr, question, CString(), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // Rows are turned into pointers before the first delete, because a delete moves the later
    // indexes. With rows 1 and 3 of four chosen, removing row 1 first would leave the old row 3 at
    // index 2.
    std::vector<ISpiderProxy*> chosen;
    for (long row = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row >= 0;
         row = m_list->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        chosen.push_back(m_model.ProxyAt(static_cast<int>(row)));
    for (ISpiderProxy* proxy : chosen)
        m_model.Delete(proxy);
    FillRows();
    ReportComplete();
}

void CWebSiteMiscWizPage::OnImport() {
    IGuiHost* host = Host();
    if (!host)
        return;
    const CString path = host->ChooseFileToOpen(
        nullptr, CString(), SiteProxyText(L"PROXYFILE", L"文件文件(*.txt)|*.txt|所有文件(*.*)|*.*||"));
    if (path.IsEmpty())
        return;
    m_model.Import(path);
    FillRows();  // the list shows the pool at once
    ReportComplete();
}

}  // namespace SpiderRuleCfg
