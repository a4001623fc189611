/*
 * Builds the wizard page where a site's rule for picking special links out of its start page is
 * edited and tried. Rule values travel from the site through m_model into the controls in
 * LoadSiteRule, and back through ReadControls and SaveSiteRule. The block and link previews save
 * the controls first, then ask the model to apply the rule to the page text it holds. With no text
 * held they start the fetch instead, and its answer stores the page and runs both previews. Fetch,
 * previews and source view share m_job and do nothing while it is busy.
 */
#include "OvSpiderMod/ui/rulecfg/WebSiteExtrUrlPage.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "OrvoPlatform/gui/WxText.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/ui/common/SpiderUiText.h"
#include "OvSpiderMod/ui/rulecfg/WebBlockListBox.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteUrlParamDlg.h"
#include "OvSpiderMod/ui/rulecfg/model/WebSitePageUrlPageModel.h"

namespace SpiderRuleCfg {

namespace {

using SpiderUi::Tagged;

// Two lines or more can be typed, as a mark may be a piece of page source with line breaks in it.
// The width of -1 leaves the width to the sizer.
wxTextCtrl* Mark(wxWindow* parent, int id) {
    return Tagged(
        new wxTextCtrl(parent, wxID_ANY, wxString(), wxDefaultPosition, wxSize(-1, 36), wxTE_MULTILINE), id);
}

// The tag lets a label without a member be found by its resource id.
wxStaticText* Label(wxWindow* parent, int id, const wchar_t* text, bool bold = false) {
    auto* label = Tagged(new wxStaticText(parent, wxID_ANY, text), id);
    if (bold)
        label->SetFont(label->GetFont().Bold());
    return label;
}

}  // namespace

CWebSiteExtrUrlPage::CWebSiteExtrUrlPage(wxWindow* parent, int key, const CString& title)
    : CWizardPage(parent, key, title), m_job(this) {
    // Left: the marks; right: the blocks and the links.
    auto* marks = new wxFlexGridSizer(3, wxSize(6, 4));
    // Column 1 holds the edits, so spare width goes to them and not to the captions or check
    // boxes.
    marks->AddGrowableCol(1);
    // The grid has three columns and fills them in order, so a row must add exactly three items. A
    // row without a third control adds an empty spacer; without it the next row's caption would
    // slip into column 2.
    auto markRow = [&](int labelId, const wchar_t* label, wxTextCtrl* edit, wxWindow* include) {
        marks->Add(Label(this, labelId, label), 0, wxALIGN_CENTER_VERTICAL);
        marks->Add(edit, 1, wxEXPAND);
        if (include)
            marks->Add(include, 0, wxALIGN_CENTER_VERTICAL);
        else
            marks->AddSpacer(0);
    };
    // A heading takes column 0 and two spacers fill its row, for the same reason as in markRow.
    marks->Add(Label(this, 5024, L"提取链接块", true));
    marks->AddSpacer(0);
    marks->AddSpacer(0);
    markRow(5025, L"前标识", m_blockPreFix = Mark(this, kBlockPreFix), nullptr);
    markRow(5026, L"后标识", m_blockSubFix = Mark(this, kBlockSubFix), nullptr);
    // The third cell is not tied to check boxes: here it carries the button that shows the blocks.
    markRow(1560, L"包含", m_keyword = Tagged(new wxTextCtrl(this, wxID_ANY), kKeyword),
            Tagged(new wxButton(this, wxID_ANY, ToWx(SiteCustomUrlText(L"EXTRBLOCK", L"提取链接块"))),
                   kShowBlocks));
    marks->Add(Label(this, 5027, L"链接标题提取", true));
    marks->AddSpacer(0);
    marks->AddSpacer(0);
    markRow(5028, L"前标识", m_titlePreFix = Mark(this, kTitlePreFix),
            m_incTitlePreFix = Tagged(new wxCheckBox(this, wxID_ANY, L"包含"), kIncTitlePreFix));
    markRow(5029, L"后标识", m_titleSubFix = Mark(this, kTitleSubFix),
            m_incTitleSubFix = Tagged(new wxCheckBox(this, wxID_ANY, L"包含"), kIncTitleSubFix));
    marks->Add(Label(this, 5030, L"链接地址提取", true));
    marks->AddSpacer(0);
    marks->AddSpacer(0);
    markRow(5031, L"前标识", m_urlPreFix = Mark(this, kURLPreFix),
            m_incURLPreFix = Tagged(new wxCheckBox(this, wxID_ANY, L"包含"), kIncURLPreFix));
    markRow(5032, L"后标识", m_urlSubFix = Mark(this, kURLSubFix),
            m_incURLSubFix = Tagged(new wxCheckBox(this, wxID_ANY, L"包含"), kIncURLSubFix));

    auto* results = new wxBoxSizer(wxVERTICAL);
    m_blocks = new CWebBlockListBox(this, wxID_ANY, wxSize(300, 120));
    SpiderUi::SetResourceId(m_blocks, kBlocks);
    results->Add(m_blocks, 1, wxEXPAND | wxBOTTOM, 4);
    auto* linkButtons = new wxBoxSizer(wxHORIZONTAL);
    linkButtons->Add(
        Tagged(new wxButton(this, wxID_ANY, ToWx(SiteCustomUrlText(L"EXTRHREF", L"提取链接"))), kShowLinks),
        0, wxRIGHT, 4);
    linkButtons->Add(
        Tagged(new wxButton(this, wxID_ANY, ToWx(SiteCustomUrlText(L"VIEWHTML", L"查看源码"))), kViewSource));
    results->Add(linkButtons, 0, wxBOTTOM, 4);
    m_links =
        Tagged(new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(300, 120), wxLC_REPORT | wxLC_HRULES),
               kLinks);
    m_links->AppendColumn(ToWx(SiteCustomUrlText(L"URLHREF", L"链接地址")), wxLIST_FORMAT_LEFT, 250);
    m_links->AppendColumn(ToWx(SiteCustomUrlText(L"URLTITLE", L"链接标题")), wxLIST_FORMAT_LEFT, 200);
    results->Add(m_links, 1, wxEXPAND);

    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(marks, 1, wxEXPAND | wxRIGHT, 8);
    top->Add(results, 1, wxEXPAND);

    auto* modes = new wxBoxSizer(wxHORIZONTAL);
    // wxRB_GROUP starts a new radio group that m_templateMode joins by being created next. A radio
    // button created between the two would become part of the same choice.
    m_absolute = Tagged(new wxRadioButton(this, wxID_ANY, L"自动将相对链接地址转换成绝对地址",
                                          wxDefaultPosition, wxDefaultSize, wxRB_GROUP),
                        kAbsolute);
    m_templateMode =
        Tagged(new wxRadioButton(this, wxID_ANY, L"按模板对提取出的链接地址进行转换"), kTemplateMode);
    m_keepBlock = Tagged(new wxCheckBox(this, wxID_ANY, L"保留链接块信息用于提取"), kKeepBlock);
    modes->Add(m_absolute, 0, wxRIGHT, 8);
    modes->Add(m_templateMode, 0, wxRIGHT, 8);
    modes->Add(m_keepBlock);

    // Kept as a member because ApplyLayout shows and hides the template controls through this one
    // sizer. A control that belongs to template mode has to be added somewhere below it.
    m_templateRows = new wxBoxSizer(wxVERTICAL);
    auto* templateRow = new wxBoxSizer(wxHORIZONTAL);
    templateRow->Add(m_template = Tagged(new wxTextCtrl(this, wxID_ANY, L"@URLADDR@"), kTemplate), 1, wxRIGHT,
                     4);
    m_params = Tagged(new wxButton(this, wxID_ANY, ToWx(SiteCustomUrlText(L"EXTRPARAM", L"参数"))), kParams);
    m_params->SetToolTip(ToWx(SiteCustomUrlText(L"EXTRPARAM_TIP", L"构建提取特殊链接参数")));
    templateRow->Add(m_params);
    m_templateRows->Add(templateRow, 0, wxEXPAND | wxBOTTOM, 4);
    wxStaticText* templateHelp =
        Label(this, 1582,
              L"@URLADDR@表示链接地址,@URLTITLE@表示提取出的链接标题,需要更多的参数,请使用构建参数列表进行"
              L"替换,转换后的链接需要提交访问数据或引用地址:");
    m_templateRows->Add(templateHelp, 0, wxBOTTOM, 4);
    auto* extra = new wxFlexGridSizer(4, wxSize(6, 4));
    extra->AddGrowableCol(1);
    extra->AddGrowableCol(3);
    extra->Add(Label(this, 4006, L"提交数据:"), 0, wxALIGN_CENTER_VERTICAL);
    extra->Add(m_postData = Mark(this, kPostData), 1, wxEXPAND);
    extra->Add(Label(this, 4007, L"请求数据:"), 0, wxALIGN_CENTER_VERTICAL);
    extra->Add(m_headers = Mark(this, kHeaders), 1, wxEXPAND);
    m_templateRows->Add(extra, 0, wxEXPAND);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(top, 1, wxEXPAND | wxALL, 8);
    sizer->Add(modes, 0, wxLEFT | wxRIGHT, 8);
    sizer->Add(m_templateRows, 0, wxEXPAND | wxALL, 8);
    SetSizer(sizer);
    // Translation comes after the controls are built and before the help text is wrapped: the
    // wrapping reads the label back, so it breaks the translated text and not the built-in one.
    SpiderUi::TranslateWindow(this, L"SITECUSTOMURL");
    // The template's help is long: all of it is shown, on as many lines as it takes.
    SpiderUi::SetBrokenLabel(templateHelp, FromWx(templateHelp->GetLabelText()), 600);

    // Button clicks are command events and rise from the child to the page, so one handler serves
    // the page's buttons and tells them apart by resource id.
    Bind(wxEVT_BUTTON, &CWebSiteExtrUrlPage::OnButton, this);
    Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent& event) {
        event.Skip();
        ApplyLayout();
    });
    // Setting a radio button from code sends no event, so the layout has to be applied by hand
    // afterwards.
    m_absolute->SetValue(true);
    ApplyLayout();
}

// The worker's answer uses this page, so the job must have ended before the controls and the model
// go away.
CWebSiteExtrUrlPage::~CWebSiteExtrUrlPage() {
    m_job.Wait();
}

// ShowItems(true) shows everything below the sizer, the parameter button included. The button's
// own condition is therefore applied after it; in the other order a button meant to stay hidden
// would reappear.
void CWebSiteExtrUrlPage::ApplyLayout() {
    m_templateRows->ShowItems(m_templateMode->GetValue());
    if (m_templateMode->GetValue())
        m_params->Show(m_model.hasExtrCplxURL != 0);
    Layout();
}

// A null site is ignored and the page keeps the site and values it had. ChangeValue is used for
// the text because, unlike SetValue, it sends no text event.
void CWebSiteExtrUrlPage::LoadSiteRule(IOXSpiderSite* site) {
    if (!site)
        return;
    m_site = site;
    m_model.Load(site);
    m_blockPreFix->ChangeValue(ToWx(m_model.blockPreFix));
    m_blockSubFix->ChangeValue(ToWx(m_model.blockSubFix));
    m_keyword->ChangeValue(ToWx(m_model.blockKeyword));
    m_titlePreFix->ChangeValue(ToWx(m_model.titlePreFix));
    m_titleSubFix->ChangeValue(ToWx(m_model.titleSubFix));
    m_incTitlePreFix->SetValue(m_model.includeTitlePreFix != 0);
    m_incTitleSubFix->SetValue(m_model.includeTitleSubFix != 0);
    m_urlPreFix->ChangeValue(ToWx(m_model.urlPreFix));
    m_urlSubFix->ChangeValue(ToWx(m_model.urlSubFix));
    m_incURLPreFix->SetValue(m_model.includeURLPreFix != 0);
    m_incURLSubFix->SetValue(m_model.includeURLSubFix != 0);
    // The mode is 0 for absolute addresses and 1 for the template; ReadControls maps the buttons
    // back to the same two numbers.
    m_absolute->SetValue(m_model.mode == 0);
    m_templateMode->SetValue(m_model.mode == 1);
    m_template->ChangeValue(ToWx(m_model.urlTemplate));
    m_postData->ChangeValue(ToWx(m_model.postDataTemplate));
    m_headers->ChangeValue(ToWx(m_model.headerTemplate));
    m_keepBlock->SetValue(m_model.keepBlock != 0);
    // The mode and hasExtrCplxURL may both have changed with the load, and the radio handler does
    // not run for changes made in code.
    ApplyLayout();
}

// Copies the controls into the model and leaves the site alone, so it can also be used without a
// site, as CheckComplete does.
void CWebSiteExtrUrlPage::ReadControls() {
    m_model.blockPreFix = FromWx(m_blockPreFix->GetValue());
    m_model.blockSubFix = FromWx(m_blockSubFix->GetValue());
    m_model.blockKeyword = FromWx(m_keyword->GetValue());
    m_model.titlePreFix = FromWx(m_titlePreFix->GetValue());
    m_model.titleSubFix = FromWx(m_titleSubFix->GetValue());
    m_model.includeTitlePreFix = m_incTitlePreFix->GetValue() ? 1 : 0;
    m_model.includeTitleSubFix = m_incTitleSubFix->GetValue() ? 1 : 0;
    m_model.urlPreFix = FromWx(m_urlPreFix->GetValue());
    m_model.urlSubFix = FromWx(m_urlSubFix->GetValue());
    m_model.includeURLPreFix = m_incURLPreFix->GetValue() ? 1 : 0;
    m_model.includeURLSubFix = m_incURLSubFix->GetValue() ? 1 : 0;
    m_model.mode = m_templateMode->GetValue() ? 1 : 0;
    m_model.urlTemplate = FromWx(m_template->GetValue());
    m_model.postDataTemplate = FromWx(m_postData->GetValue());
    m_model.headerTemplate = FromWx(m_headers->GetValue());
    m_model.keepBlock = m_keepBlock->GetValue() ? 1 : 0;
}

// Returns 0 when no site has been loaded; otherwise the result is the model's own.
int CWebSiteExtrUrlPage::SaveSiteRule() {
    if (!m_site)
        return 0;
    ReadControls();
    return m_model.Save();
}

// Judges what is typed now, not what was last saved; nothing is written to the site here.
BOOL CWebSiteExtrUrlPage::CheckComplete() {
    ReadControls();
    return m_model.IsComplete();
}

// Returns silently without a site, without an address or while a job runs. FetchOrSayWhy is the
// way in that tells the user about a missing address.
void CWebSiteExtrUrlPage::StartFetchStartPage() {
    if (!m_site || m_site->GetSiteURL().IsEmpty() || m_job.IsBusy())
        return;
    IOXSpiderSite* site = m_site;
    // The outer function does the slow fetch on the job and touches no control. The function it
    // returns is the answer, which may use the page and its model.
    m_job.Start([this, site]() -> SpiderUi::CPageJob::Answer {
        SiteStartPage start = FetchSiteStartPage(site);
        return [this, start] {
            if (start.logonFailed) {
                ShowPageBox(SiteCustomUrlText(L"LOGONFAIL", L"登录失败"), MB_OK | MB_ICONERROR);
                return;
            }
            // An empty answer stops here and keeps the text held before. Going on with no text
            // held would make OnShowBlocks ask for another fetch, and so on without end.
            if (start.text.IsEmpty())
                return;
            m_model.pageText = start.text;
            m_model.pageAddress = start.address;
            // Both previews return at once while the job is busy, so they rely on the job no
            // longer counting as busy when its answer runs.
            OnShowBlocks();
            OnShowLinks();
        };
    });
}

// The callers have already checked m_site, which is used here without a test.
void CWebSiteExtrUrlPage::FetchOrSayWhy() {
    // A forum template's address is its test channel: without one the buttons did nothing.
    if (m_site->GetSiteURL().IsEmpty()) {
        const CString text = SiteCustomUrlText(L"NOTESTURL", L"没有页面地址:请设测试论坛频道或填写入口地址");
        ShowPageBox(text, MB_OK | MB_ICONINFORMATION);
        return;
    }
    StartFetchStartPage();
}

void CWebSiteExtrUrlPage::OnShowBlocks() {
    if (!m_site || m_job.IsBusy())
        return;
    // The old rows go before the page text is looked at, so a list never shows blocks of an
    // earlier rule while a fetch is under way.
    m_blocks->Clear();
    if (m_model.pageText.IsEmpty()) {
        FetchOrSayWhy();
        return;
    }
    // The model works from its own fields, so the marks just typed must be read first. This also
    // writes them to the site: a preview is a save too.
    SaveSiteRule();
    const CStringArray blocks = m_model.Blocks();
    for (INT_PTR i = 0; i < blocks.GetSize(); ++i)
        m_blocks->Append(ToWx(blocks[i]));
}

void CWebSiteExtrUrlPage::OnShowLinks() {
    if (!m_site || m_job.IsBusy())
        return;
    m_links->DeleteAllItems();
    if (m_model.pageText.IsEmpty()) {
        FetchOrSayWhy();
        return;
    }
    SaveSiteRule();
    for (const NextPageLink& link : m_model.Links()) {
        // Inserting at the current count appends, which keeps the links in the model's order. The
        // returned row is then used to fill the title column.
        const long row = m_links->InsertItem(m_links->GetItemCount(), ToWx(link.url));
        m_links->SetItem(row, 1, ToWx(link.title));
    }
}

void CWebSiteExtrUrlPage::OnButton(wxCommandEvent& event) {
    switch (SpiderUi::GetResourceId(dynamic_cast<wxWindow*>(event.GetEventObject()))) {
        case kShowBlocks:
            OnShowBlocks();
            break;
        case kShowLinks:
            OnShowLinks();
            break;
        case kViewSource:
            OnViewSource();
            break;
        case kParams:
            if (m_site) {
                // The dialog gets a pointer to the site's own parameter list, so its edits do not
                // pass through m_model or SaveSiteRule.
                CWebSiteUrlParamDlg dialog(this, &m_site->GetExtrURLParams());
                dialog.ShowModal();
            }
            break;
        default:
            event.Skip();
            break;
    }
}

// Shows the text already held and, unlike the previews, starts no fetch when there is none.
void CWebSiteExtrUrlPage::OnViewSource() {
    if (m_job.IsBusy() || m_model.pageText.IsEmpty())
        return;
    ShowPageSource(m_model.pageText);
}

}  // namespace SpiderRuleCfg
