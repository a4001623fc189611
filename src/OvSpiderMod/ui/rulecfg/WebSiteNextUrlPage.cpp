/*
 * Binds the next-page rule to its controls and tries it out on a sample page. LoadSiteRule fills
 * the controls; ReadControls takes them back and the model's Save stores them, which OnFetch and
 * OnTest do before they start m_job, because the job reads the stored rule. The job's work uses
 * static model functions and copied values, and returns an answer that updates the page text, the
 * list and the buttons. One job runs at a time, and UpdateButtons follows its state. ApplyLayout
 * shows the controls that fit the chosen mode and has to run after values are set from code.
 */
#include "OvSpiderMod/ui/rulecfg/WebSiteNextUrlPage.h"

#include <functional>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "OrvoPlatform/gui/WxText.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/ui/common/SpiderUiText.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteUrlParamDlg.h"

namespace SpiderRuleCfg {

namespace {

using SpiderUi::Tagged;

wxStaticText* Label(wxWindow* parent, int id, const wchar_t* text) {
    return Tagged(new wxStaticText(parent, wxID_ANY, text), id);
}

}  // namespace

CWebSiteNextUrlPage::CWebSiteNextUrlPage(wxWindow* parent, int key, const CString& title)
    : CWizardPage(parent, key, title), m_job(this) {
    auto* test = new wxFlexGridSizer(3, wxSize(6, 4));
    test->AddGrowableCol(1);
    test->Add(Label(this, 1525, L"测试页面"), 0, wxALIGN_CENTER_VERTICAL);
    test->Add(m_address = Tagged(new wxTextCtrl(this, wxID_ANY), kAddress), 1, wxEXPAND);
    auto* sampleButtons = new wxBoxSizer(wxHORIZONTAL);
    sampleButtons->Add(Tagged(new wxButton(this, wxID_ANY, L"刷新"), kFetch), 0, wxRIGHT, 4);
    auto* next = Tagged(new wxButton(this, wxID_ANY, L"下一个"), kNextSample);
    next->SetToolTip(ToWx(SiteNextPageText(L"NEXTURL", L"下一个测试链接")));
    sampleButtons->Add(next);
    test->Add(sampleButtons);
    test->Add(Label(this, 1070, L"页面标题"), 0, wxALIGN_CENTER_VERTICAL);
    test->Add(m_title = Tagged(new wxTextCtrl(this, wxID_ANY), kTitle), 1, wxEXPAND);
    // The grid fills three cells to a row, so this empty cell ends the title's row.
    test->AddSpacer(0);

    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, wxString());
    // The rule's controls are children of this box, not of the page. Their events still climb to
    // the page's handlers, but a search for one of them has to go below the page's direct
    // children, as UpdateButtons does.
    wxWindow* box = group->GetStaticBox();
    SpiderUi::SetResourceId(box, 1588);
    auto* radios = new wxBoxSizer(wxHORIZONTAL);
    // wxRB_GROUP starts a new group and the next radio button joins it, so choosing one clears the
    // other.
    m_auto = Tagged(
        new wxRadioButton(box, wxID_ANY, L"自动识别多页链接", wxDefaultPosition, wxDefaultSize, wxRB_GROUP),
        kAuto);
    m_customRule = Tagged(new wxRadioButton(box, wxID_ANY, L"自定义提取规则"), kCustom);
    radios->Add(m_auto, 0, wxRIGHT, 12);
    radios->Add(m_customRule);
    group->Add(radios, 0, wxALL, 4);

    m_customRows = new wxBoxSizer(wxVERTICAL);
    auto* ruleRow = new wxBoxSizer(wxHORIZONTAL);
    m_position = Tagged(new wxChoice(box, wxID_ANY), kPosition);
    m_position->Append(ToWx(SiteNextPageText(L"URLHREF", L"链接地址")));
    m_position->Append(ToWx(SiteNextPageText(L"URLTITLE", L"链接标题")));
    // Item 0 is the address and item 1 the title. The title is the starting choice, which
    // ReadControls turns into position 0.
    m_position->SetSelection(1);
    m_method = Tagged(new wxChoice(box, wxID_ANY), kMethod);
    m_method->Append(ToWx(SiteNextPageText(L"INCLUDE", L"包含")));
    m_method->Append(ToWx(SiteNextPageText(L"EQUALE", L"等于")));
    m_method->SetSelection(0);
    ruleRow->Add(m_position, 0, wxRIGHT, 4);
    ruleRow->Add(m_method, 0, wxRIGHT, 4);
    ruleRow->Add(Label(box, 1546, L"特征字符串"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    ruleRow->Add(m_rule = Tagged(new wxTextCtrl(box, wxID_ANY), kRule), 1);
    m_customRows->Add(ruleRow, 0, wxEXPAND | wxALL, 4);
    m_customRows->Add(Label(box, 1553, L"对于链接地址或标题为含有数字连续的,可在特征符中带有如{2,20}"), 0,
                      wxALL, 4);
    m_customRows->Add(m_byRange = Tagged(new wxCheckBox(box, wxID_ANY, L"设定位置范围"), kByRange), 0, wxALL,
                      4);
    // Nested in m_customRows, so hiding the custom rows hides these too. The member is a plain
    // wxSizer, hence the cast for the growing column.
    m_rangeRows = new wxFlexGridSizer(2, wxSize(6, 4));
    static_cast<wxFlexGridSizer*>(m_rangeRows)->AddGrowableCol(1);
    m_rangeRows->Add(Label(box, 1586, L"范围的前标识符"), 0, wxALIGN_CENTER_VERTICAL);
    m_rangeRows->Add(m_rangePreFix = Tagged(new wxTextCtrl(box, wxID_ANY), kRangePreFix), 1, wxEXPAND);
    m_rangeRows->Add(Label(box, 1587, L"范围的后标识符"), 0, wxALIGN_CENTER_VERTICAL);
    m_rangeRows->Add(m_rangeSubFix = Tagged(new wxTextCtrl(box, wxID_ANY), kRangeSubFix), 1, wxEXPAND);
    m_customRows->Add(m_rangeRows, 0, wxEXPAND | wxALL, 4);
    group->Add(m_customRows, 0, wxEXPAND);

    auto* listRow = new wxBoxSizer(wxHORIZONTAL);
    m_list = Tagged(
        new wxListCtrl(box, wxID_ANY, wxDefaultPosition, wxSize(-1, 120), wxLC_REPORT | wxLC_HRULES), kList);
    m_list->AppendColumn(ToWx(SiteNextPageText(L"URLHREF", L"链接地址")), wxLIST_FORMAT_LEFT, 200);
    m_list->AppendColumn(ToWx(SiteNextPageText(L"URLTITLE", L"链接标题")), wxLIST_FORMAT_LEFT, 180);
    listRow->Add(m_list, 1, wxEXPAND | wxRIGHT, 4);
    auto* listButtons = new wxBoxSizer(wxVERTICAL);
    listButtons->Add(
        Tagged(new wxButton(box, wxID_ANY, ToWx(SiteNextPageText(L"EXTRACTURL", L"链接提取"))), kTest), 0,
        wxEXPAND | wxBOTTOM, 4);
    listButtons->Add(
        Tagged(new wxButton(box, wxID_ANY, ToWx(SiteNextPageText(L"VIEWHTML", L"查看源码"))), kViewSource), 0,
        wxEXPAND | wxBOTTOM, 4);
    listButtons->Add(m_params = Tagged(new wxButton(box, wxID_ANY, L"提取参数"), kParams), 0, wxEXPAND);
    listRow->Add(listButtons);
    group->Add(listRow, 1, wxEXPAND | wxALL, 4);

    m_addSeparator = Tagged(new wxCheckBox(this, wxID_ANY, L"页面间添加分隔符"), kAddSeparator);
    m_separator =
        Tagged(new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(-1, 40), wxTE_MULTILINE),
               kSeparator);
    m_eachPage = Tagged(new wxCheckBox(this, wxID_ANY, L"每页都遍历一次"), kEachPage);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(test, 0, wxEXPAND | wxALL, 8);
    sizer->Add(group, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
    sizer->Add(m_addSeparator, 0, wxALL, 8);
    sizer->Add(m_separator, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    sizer->Add(m_eachPage, 0, wxALL, 8);
    SetSizer(sizer);
    SpiderUi::TranslateWindow(this, L"SITENEXTPAGE");

    Bind(wxEVT_BUTTON, &CWebSiteNextUrlPage::OnButton, this);
    // Serves both the radio buttons and the check boxes, since either kind can change what is
    // shown. Skip lets other handlers see the event as well.
    auto relayout = [this](wxCommandEvent& event) {
        event.Skip();
        ApplyLayout();
    };
    Bind(wxEVT_RADIOBUTTON, relayout);
    Bind(wxEVT_CHECKBOX, relayout);
    // Setting a radio button from code sends no event, so the layout is applied by hand below.
    m_auto->SetValue(true);
    ApplyLayout();
    UpdateButtons();
}

// The job's work and its answer hold this page's pointer, so the job has to be over before the
// members go.
CWebSiteNextUrlPage::~CWebSiteNextUrlPage() {
    m_job.Wait();
}

void CWebSiteNextUrlPage::ApplyLayout() {
    const bool custom = m_customRule->GetValue();
    // The order matters: ShowItems reaches into nested sizers, so showing the custom rows also
    // shows the range rows, and these are then set by their own box. The other way round, an
    // unticked range box would still leave its rows visible. In automatic mode the outer call has
    // already hidden them.
    m_customRows->ShowItems(custom);
    if (custom)
        m_rangeRows->ShowItems(m_byRange->GetValue());
    // This button stands beside the list, outside the custom rows, so it needs a condition of its
    // own: custom mode and the model's flag.
    m_params->Show(custom && m_model.hasExtrCplxURL != 0);
    m_separator->Show(m_addSeparator->GetValue());
    Layout();
}

// Matches the buttons to the job: fetch, next sample and test need an idle job, and the source
// view also needs a fetched page. It is called after a job starts and again from the job's answer.
void CWebSiteNextUrlPage::UpdateButtons() {
    const bool idle = !m_job.IsBusy();
    const bool fetched = !m_model.pageText.IsEmpty();
    auto enable = [this](int id, bool on) {
        // Searches depth first, because some of the buttons lie inside the static box. It is a
        // std::function so that it can call itself by name, and the cast accepts only buttons with
        // the wanted id.
        std::function<wxWindow*(wxWindow*)> find = [&](wxWindow* root) -> wxWindow* {
            for (wxWindow* child : root->GetChildren()) {
                if (SpiderUi::GetResourceId(child) == id && dynamic_cast<wxButton*>(child))
                    return child;
                if (wxWindow* found = find(child))
                    return found;
            }
            return nullptr;
        };
        if (wxWindow* button = find(this))
            button->Enable(on);
    };
    enable(kFetch, idle);
    enable(kNextSample, idle);
    enable(kTest, idle);
    enable(kViewSource, idle && fetched);
}

// Fills the controls from the model without sending change events, then applies the layout once at
// the end. A null site leaves the page as it was.
void CWebSiteNextUrlPage::LoadSiteRule(IOXSpiderSite* site) {
    if (!site)
        return;
    m_site = site;
    m_model.Load(site);
    m_auto->SetValue(m_model.mode == 0);
    m_customRule->SetValue(m_model.mode == 1);
    m_rule->ChangeValue(ToWx(m_model.checkRule));
    m_separator->ChangeValue(ToWx(m_model.separator));
    m_rangePreFix->ChangeValue(ToWx(m_model.rangePreFix));
    m_rangeSubFix->ChangeValue(ToWx(m_model.rangeSubFix));
    m_byRange->SetValue(m_model.byRange != 0);
    m_eachPage->SetValue(m_model.visitEachPage != 0);
    // The list shows the address first, while the engine tests the address for a stored 1 and
    // the title for anything else.
    m_position->SetSelection(m_model.position == 1 ? 0 : 1);
    m_addSeparator->SetValue(m_model.addSeparator != 0);
    // The choice has two entries, so a stored 0 or 1 is the index itself. Any other value, such as
    // 2, selects nothing.
    m_method->SetSelection(m_model.method >= 0 && m_model.method < 2 ? m_model.method : wxNOT_FOUND);
    ApplyLayout();
}

// Reads hidden controls too, so custom marks survive while automatic mode is on.
void CWebSiteNextUrlPage::ReadControls() {
    m_model.mode = m_customRule->GetValue() ? 1 : 0;
    // Undoes the mapping in LoadSiteRule: a stored 1 shows item 0 and is read back as 1, while a
    // stored 7 shows item 1 and is read back as 0.
    m_model.position = m_position->GetSelection() == 0 ? 1 : 0;
    m_model.method = m_method->GetSelection();
    m_model.checkRule = FromWx(m_rule->GetValue());
    m_model.rangePreFix = FromWx(m_rangePreFix->GetValue());
    m_model.rangeSubFix = FromWx(m_rangeSubFix->GetValue());
    m_model.byRange = m_byRange->GetValue() ? 1 : 0;
    m_model.visitEachPage = m_eachPage->GetValue() ? 1 : 0;
    m_model.separator = FromWx(m_separator->GetValue());
    m_model.addSeparator = m_addSeparator->GetValue() ? 1 : 0;
    m_model.testAddress = FromWx(m_address->GetValue());
    m_model.testTitle = FromWx(m_title->GetValue());
}

int CWebSiteNextUrlPage::SaveSiteRule() {
    if (!m_site)
        return 0;
    ReadControls();
    return m_model.Save();
}

// An empty sample list leaves an address typed by hand in place.
void CWebSiteNextUrlPage::SetTestURLs(const COXURLArray& links) {
    m_model.SetTestURLs(links);
    if (m_model.SampleCount() > 0) {
        m_address->ChangeValue(ToWx(m_model.testAddress));
        m_title->ChangeValue(ToWx(m_model.testTitle));
    }
}

void CWebSiteNextUrlPage::OnButton(wxCommandEvent& event) {
    switch (SpiderUi::GetResourceId(dynamic_cast<wxWindow*>(event.GetEventObject()))) {
        case kFetch:
            OnFetch();
            break;
        case kNextSample:
            // The busy test comes first, so the model does not step on to a sample that could not
            // be fetched. The boxes are filled before OnFetch, which reads the address back from
            // them.
            if (!m_job.IsBusy() && m_model.NextSample()) {
                m_address->ChangeValue(ToWx(m_model.testAddress));
                m_title->ChangeValue(ToWx(m_model.testTitle));
                OnFetch();
            }
            break;
        case kTest:
            OnTest();
            break;
        case kViewSource:
            OnViewSource();
            break;
        case kParams:
            if (m_site) {
                // The dialog gets the address of the site's own parameter list, so it can only be
                // opened with a site.
                CWebSiteUrlParamDlg dialog(this, &m_site->GetExtrListParams());
                dialog.ShowModal();
            }
            break;
        default:
            event.Skip();
            break;
    }
}

void CWebSiteNextUrlPage::OnFetch() {
    if (m_job.IsBusy())
        return;
    // A fetch ends with the test, which uses the values on screen: they are stored first, and
    // the job reads the stored rule while the sheet is busy.
    ReadControls();
    // The result is not used here, unlike in OnTest: the page is fetched either way.
    m_model.Save();
    // The work gets the site and the address as copies, so it touches neither the controls nor the
    // model's fields.
    IOXSpiderSite* site = m_site;
    const CString address = m_model.testAddress;
    // The buttons change only if the job really started; a refused start leaves them as they are.
    if (m_job.Start([this, site, address]() -> SpiderUi::CPageJob::Answer {
            CString page = CWebSiteNextUrlPageModel::FetchPage(site, address);
            std::vector<NextPageLink> links = CWebSiteNextUrlPageModel::FindNextPages(site, address, page);
            // The answer carries the page and the links by value, since the work's locals are gone
            // when it runs. The page text is set before UpdateButtons, which enables the source
            // view by it.
            return [this, page, links] {
                m_model.pageText = page;
                ShowLinks(links);
                UpdateButtons();
            };
        }))
        UpdateButtons();
}

// Tests the rule on the page already fetched, so changed marks can be tried without another
// download. With no page yet it hands over to OnFetch, which ends with the same search.
void CWebSiteNextUrlPage::OnTest() {
    if (m_job.IsBusy())
        return;
    ReadControls();
    // The search reads the stored rule, so a Save that returns 0 ends the test here.
    if (!m_model.Save())
        return;
    if (m_model.pageText.IsEmpty()) {
        OnFetch();
        return;
    }
    IOXSpiderSite* site = m_site;
    const CString address = m_model.testAddress;
    const CString page = m_model.pageText;
    if (m_job.Start([this, site, address, page]() -> SpiderUi::CPageJob::Answer {
            std::vector<NextPageLink> links = CWebSiteNextUrlPageModel::FindNextPages(site, address, page);
            return [this, links] {
                ShowLinks(links);
                UpdateButtons();
            };
        }))
        UpdateButtons();
}

// Replaces the earlier result and keeps the order in which the links were found. An empty result
// leaves an empty list.
void CWebSiteNextUrlPage::ShowLinks(const std::vector<NextPageLink>& links) {
    m_list->DeleteAllItems();
    for (const NextPageLink& link : links) {
        const long row = m_list->InsertItem(m_list->GetItemCount(), ToWx(link.url));
        m_list->SetItem(row, 1, ToWx(link.title));
    }
}

// Holds to the same condition that UpdateButtons sets for its button: no running job and a fetched
// page.
void CWebSiteNextUrlPage::OnViewSource() {
    if (m_job.IsBusy() || m_model.pageText.IsEmpty())
        return;
    ShowPageSource(m_model.pageText);
}

}  // namespace SpiderRuleCfg
