/*
 * Edits a site's page templates in a grid and runs tests on them. The switches and page-count
 * marks wait in the controls until SaveSiteRule, but the templates change at once: OnCellChanged
 * writes to the site's page objects, and OnAdd and OnDelete go through the model. Grid row n
 * stands for the n-th non-null entry of GetSitePages(), so a change to one has to be matched in
 * the other. Both tests run on m_job and read the site, and EnableEditing locks the grid and the
 * buttons that would interfere until the answer arrives.
 */
#include "OvSpiderMod/ui/rulecfg/WebSitePageUrlPage.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "OrvoPlatform/gui/WxText.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderSitePage.h"
#include "OvSpiderMod/ui/common/SpiderUiText.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteUrlParamDlg.h"

namespace SpiderRuleCfg {

namespace {

constexpr const wchar_t* kWord = L"SITEPAGEURLS";

using SpiderUi::Tagged;

wxStaticText* Label(wxWindow* parent, const wchar_t* text) {
    return new wxStaticText(parent, wxID_ANY, text);
}

CString HelpText() {
    return SitePageUrlsText(
        L"MODELMEMO",
        L"链接地址模板或者提交数据中可以有零个或多个变量标识，零个表示只有一个起始地址\r\n"
        L"链接地址模板示例 : http://www.example.com/recd.jsp?funtype={1,20,1}&&page={1,100,2}\r\n"
        L"提交数据示例       : ...PageNo={1,100,1}&&funtype={1,20,1}&&...");
}

}  // namespace

CWebSitePageUrlPage::CWebSitePageUrlPage(wxWindow* parent, int key, const CString& title)
    : CWizardPage(parent, key, title), m_job(this) {
    auto* entry = new wxFlexGridSizer(2, wxSize(8, 4));
    entry->AddGrowableCol(1);
    entry->Add(Label(this, SitePageUrlsText(L"URLMODEL", L"链接模板").GetString()), 0,
               wxALIGN_CENTER_VERTICAL);
    entry->Add(m_template = Tagged(new wxTextCtrl(this, wxID_ANY), kTemplate), 1, wxEXPAND);
    entry->Add(Label(this, SitePageUrlsText(L"REFERMODEL", L"引用模板").GetString()), 0,
               wxALIGN_CENTER_VERTICAL);
    entry->Add(m_reference = Tagged(new wxTextCtrl(this, wxID_ANY), kReference), 1, wxEXPAND);
    m_needPost = Tagged(new wxCheckBox(this, wxID_ANY, L"该类型页面需要提交数据"), kNeedPost);
    m_post = Tagged(
        new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(-1, 40), wxTE_MULTILINE), kPost);
    m_action = Tagged(new wxChoice(this, wxID_ANY), kAction);
    // Items 0 and 1 stand for actions 1 and 2, so OnAdd turns selection 1 into action 2 and
    // anything else into action 1.
    m_action->Append(ToWx(CWebSitePageUrlPageModel::ActionText(1)));
    m_action->Append(ToWx(CWebSitePageUrlPageModel::ActionText(2)));
    m_action->SetSelection(0);
    auto* actionRow = new wxBoxSizer(wxHORIZONTAL);
    actionRow->Add(Label(this, SitePageUrlsText(L"LINKACTION", L"链接采集动作").GetString()), 0,
                   wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    actionRow->Add(m_action, 0, wxRIGHT, 8);
    actionRow->AddStretchSpacer();
    actionRow->Add(Tagged(new wxButton(this, wxID_ANY, L"添加"), kAdd), 0, wxRIGHT, 4);
    actionRow->Add(Tagged(new wxButton(this, wxID_ANY, L"删除"), kDelete));

    m_extractCount = Tagged(new wxCheckBox(this, wxID_ANY, L"提取页数"), kExtractCount);
    // Kept as a member so that ApplyLayout can show or hide the marks and their test button as one
    // row.
    m_countRow = new wxBoxSizer(wxHORIZONTAL);
    m_countRow->Add(Label(this, L"前标识符"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    m_countRow->Add(m_countPreFix = Tagged(new wxTextCtrl(this, wxID_ANY), kCountPreFix), 1, wxRIGHT, 4);
    m_countRow->Add(m_incCountPreFix = Tagged(new wxCheckBox(this, wxID_ANY, L"包含"), kIncCountPreFix), 0,
                    wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    m_countRow->Add(Label(this, L"后标识符"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    m_countRow->Add(m_countSubFix = Tagged(new wxTextCtrl(this, wxID_ANY), kCountSubFix), 1, wxRIGHT, 4);
    m_countRow->Add(m_incCountSubFix = Tagged(new wxCheckBox(this, wxID_ANY, L"包含"), kIncCountSubFix), 0,
                    wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    m_countRow->Add(Tagged(new wxButton(this, wxID_ANY, L"测试"), kCountTest));

    m_grid = Tagged(new wxGrid(this, wxID_ANY, wxDefaultPosition, wxSize(-1, 140)), kList);
    // Starts without rows; FillRows and AppendRow add them. The four columns follow the column
    // numbers that CellText and SetPageCell take.
    m_grid->CreateGrid(0, 4);
    m_grid->HideRowLabels();
    const struct {
        const wchar_t* key;
        const wchar_t* text;
        int width;
    } columns[] = {{L"URLMODEL", L"链接模板", 200},
                   {L"SPIDERACTION", L"采集动作", 80},
                   {L"REQUEST", L"请求表头", 100},
                   {L"POSTDATA", L"提交数据", 80}};
    for (int column = 0; column < 4; ++column) {
        m_grid->SetColLabelValue(column, ToWx(SitePageUrlsText(columns[column].key, columns[column].text)));
        m_grid->SetColSize(column, columns[column].width);
    }

    auto* help = Tagged(new wxStaticText(this, wxID_ANY, ToWx(HelpText())), kHelp);
    help->SetForegroundColour(wxColour(204, 0, 0));
    m_enable = Tagged(new wxCheckBox(this, wxID_ANY, L"启用分页模板"), kEnable);
    m_scanOnce = Tagged(new wxCheckBox(this, wxID_ANY, L"分页遍历完成后自动禁用分页模板"), kScanOnce);
    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    bottom->Add(m_enable, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    bottom->Add(m_scanOnce, 0, wxALIGN_CENTER_VERTICAL);
    bottom->AddStretchSpacer();
    bottom->Add(Tagged(new wxButton(this, wxID_ANY, L"测试分页"), kURLTest), 0, wxRIGHT, 4);
    auto* params = Tagged(new wxButton(this, wxID_ANY, L"分页参数"), kParams);
    bottom->Add(params);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(entry, 0, wxEXPAND | wxALL, 8);
    sizer->Add(m_needPost, 0, wxLEFT | wxRIGHT, 8);
    sizer->Add(m_post, 0, wxEXPAND | wxALL, 8);
    sizer->Add(actionRow, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    sizer->Add(m_extractCount, 0, wxALL, 8);
    sizer->Add(m_countRow, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    sizer->Add(m_grid, 1, wxEXPAND | wxALL, 8);
    sizer->Add(help, 0, wxLEFT | wxRIGHT, 8);
    sizer->Add(bottom, 0, wxEXPAND | wxALL, 8);
    SetSizer(sizer);
    SpiderUi::TranslateWindow(this, kWord);

    // Ticked from the start, though ApplyLayout keeps the box hidden until the paging switch is
    // on.
    m_scanOnce->SetValue(true);
    m_post->Disable();
    // The model's flags decide here whether these two controls are offered. ApplyLayout later asks
    // the box itself, through IsShown, whether the count row may appear.
    m_extractCount->Show(m_model.hasExtrPageCount != 0);
    params->Show(m_model.hasExtrCplxURL != 0);
    ApplyLayout();
    Bind(wxEVT_BUTTON, &CWebSitePageUrlPage::OnButton, this);
    Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& event) {
        event.Skip();
        // OnAdd takes the post text without looking at this switch, so unticking it has to empty
        // the box, or the hidden intent would still go into the next template.
        if (event.GetEventObject() == m_needPost && !m_needPost->GetValue())
            m_post->Clear();
        ApplyLayout();
    });
    m_grid->Bind(wxEVT_GRID_CELL_CHANGED, &CWebSitePageUrlPage::OnCellChanged, this);
}

// The tests' work and answers hold this page's pointer, so a running job has to finish before the
// page goes.
CWebSitePageUrlPage::~CWebSitePageUrlPage() {
    m_job.Wait();
}

// Derives the state of the dependent controls from the switches. It is called after user clicks
// and after LoadSiteRule, whose SetValue calls send no events.
void CWebSitePageUrlPage::ApplyLayout() {
    m_post->Enable(m_needPost->GetValue());
    m_scanOnce->Show(m_enable->GetValue());
    // The row needs the count box both offered and ticked. IsShown tells the box's own state, so
    // the result is the same while the whole page is hidden.
    GetSizer()->Show(m_countRow, m_extractCount->IsShown() && m_extractCount->GetValue(), true);
    Layout();
}

// One function both locks and unlocks: it is called right after a job starts and again from the
// job's answer, and takes the direction from IsBusy. The job therefore has to count as idle by the
// time its answer runs.
void CWebSitePageUrlPage::EnableEditing() {
    // The tests read the site's templates on their job: no edit of them meanwhile.
    const bool idle = !m_job.IsBusy();
    m_grid->EnableEditing(idle);
    // These buttons are direct children of the page, so one level of search is enough.
    for (int id : {kAdd, kDelete, kParams, kCountTest, kURLTest})
        for (wxWindow* child : GetChildren())
            if (SpiderUi::GetResourceId(child) == id)
                child->Enable(idle);
}

// Shows the site's values and rebuilds the grid from its templates. A null site changes nothing.
void CWebSitePageUrlPage::LoadSiteRule(IOXSpiderSite* site) {
    if (!site)
        return;
    m_site = site;
    m_model.Load(site);
    m_scanOnce->SetValue(m_model.scanSitePageOnce != 0);
    m_enable->SetValue(m_model.enableSitePage != 0);
    // Without the feature the box is unticked, so the count row stays hidden and ReadControls
    // gives 0.
    if (m_model.hasExtrPageCount)
        m_extractCount->SetValue(m_model.extractPageCount != 0);
    else
        m_extractCount->SetValue(false);
    m_countPreFix->ChangeValue(ToWx(m_model.pageCountPreFix));
    m_countSubFix->ChangeValue(ToWx(m_model.pageCountSubFix));
    m_incCountPreFix->SetValue(m_model.incPageCountPreFix != 0);
    m_incCountSubFix->SetValue(m_model.incPageCountSubFix != 0);
    FillRows();
    ApplyLayout();
}

// Collects only the switches and the marks. The templates are not read here, because finished grid
// edits are already in the page objects.
void CWebSitePageUrlPage::ReadControls() {
    m_model.enableSitePage = m_enable->GetValue() ? 1 : 0;
    m_model.scanSitePageOnce = m_scanOnce->GetValue() ? 1 : 0;
    m_model.extractPageCount = m_extractCount->GetValue() ? 1 : 0;
    m_model.pageCountPreFix = FromWx(m_countPreFix->GetValue());
    m_model.pageCountSubFix = FromWx(m_countSubFix->GetValue());
    m_model.incPageCountPreFix = m_incCountPreFix->GetValue() ? 1 : 0;
    m_model.incPageCountSubFix = m_incCountSubFix->GetValue() ? 1 : 0;
}

int CWebSitePageUrlPage::SaveSiteRule() {
    if (!m_site)
        return 0;
    // Closing an open cell editor stores its text and raises the cell-changed event, so
    // OnCellChanged puts the last typed value into the template before the save.
    if (m_grid->IsCellEditControlEnabled())
        m_grid->DisableCellEditControl();
    ReadControls();
    return m_model.Save();
}

// Rebuilds the grid from the site's collection and skips null entries, so row numbers count only
// real pages: for A, null, B the rows are 0 for A and 1 for B.
void CWebSitePageUrlPage::FillRows() {
    if (m_grid->GetNumberRows() > 0)
        m_grid->DeleteRows(0, m_grid->GetNumberRows());
    if (!m_site)
        return;
    CArray<ISpiderSitePage*>& pages = m_site->GetSitePages();
    for (INT_PTR i = 0; i < pages.GetSize(); ++i)
        if (pages[i])
            AppendRow(pages[i]);
}

void CWebSitePageUrlPage::AppendRow(ISpiderSitePage* page) {
    const int at = m_grid->GetNumberRows();
    m_grid->AppendRows(1);
    for (int column = 0; column < 4; ++column) {
        // Setting a cell from code raises no cell-changed event, so filling a row does not write
        // back to the page.
        m_grid->SetCellValue(at, column, ToWx(CWebSitePageUrlPageModel::CellText(page, column)));
        // The grid takes over the editors it is given, so each cell gets a new one and nothing is
        // deleted here.
        if (column != 1)
            m_grid->SetCellEditor(at, column, new wxGridCellAutoWrapStringEditor());
    }
    wxArrayString actions;
    actions.Add(ToWx(CWebSitePageUrlPageModel::ActionText(1)));
    actions.Add(ToWx(CWebSitePageUrlPageModel::ActionText(2)));
    // This editor offers just the two action texts, which lets OnCellChanged recognise the action
    // by comparing text.
    m_grid->SetCellEditor(at, 1, new wxGridCellChoiceEditor(actions));
}

// Writes a finished cell edit straight to the template it belongs to, without waiting for
// SaveSiteRule.
void CWebSitePageUrlPage::OnCellChanged(wxGridEvent& event) {
    if (!m_site)
        return;
    const int row = event.GetRow();
    CArray<ISpiderSitePage*>& pages = m_site->GetSitePages();
    // Rows follow the non-null pages of the collection in order.
    ISpiderSitePage* page = nullptr;
    // The counter moves only on non-null entries, because the null test comes first. For A, null,
    // B and row 1: A is compared as 0, the null is passed over, B is compared as 1 and found, and
    // the loop ends.
    for (INT_PTR i = 0, shown = 0; i < pages.GetSize() && !page; ++i)
        if (pages[i] && shown++ == row)
            page = pages[i];
    if (!page)
        return;
    const CString text = FromWx(m_grid->GetCellValue(row, event.GetCol()));
    // The cell holds the shown text, so it is turned back into a number: the text of action 1
    // gives 1, anything else gives 2.
    if (event.GetCol() == 1)
        page->SetSpiderAction(text == CWebSitePageUrlPageModel::ActionText(1) ? 1 : 2);
    else
        CWebSitePageUrlPageModel::SetPageCell(page, event.GetCol(), text);
}

void CWebSitePageUrlPage::OnButton(wxCommandEvent& event) {
    switch (SpiderUi::GetResourceId(dynamic_cast<wxWindow*>(event.GetEventObject()))) {
        case kAdd:
            OnAdd();
            break;
        case kDelete:
            OnDelete();
            break;
        case kCountTest:
            OnCountTest();
            break;
        case kURLTest:
            OnURLTest();
            break;
        case kParams:
            OnParams();
            break;
        default:
            event.Skip();
            break;
    }
}

void CWebSitePageUrlPage::OnAdd() {
    if (!m_site || m_job.IsBusy())
        return;
    // The new template is made from the entry boxes; the post box is empty unless its switch was
    // ticked.
    ISpiderSitePage* page =
        m_model.AddPage(FromWx(m_template->GetValue()), m_action->GetSelection() == 1 ? 2 : 1,
                        FromWx(m_reference->GetValue()), FromWx(m_post->GetValue()));
    // A refused template leaves the entry boxes filled so that they can be corrected, and a box
    // appears only if the model gave a reason.
    if (!page) {
        if (!m_model.errorText.IsEmpty())
            ShowPageBox(m_model.errorText, MB_OK | MB_ICONERROR);
        return;
    }
    // The row goes to the end of the grid, which fits the row order only as long as AddPage puts
    // the page at the end of the collection.
    AppendRow(page);
    // Only the text boxes are emptied; the action and the post switch stay as set for the next
    // template.
    m_template->Clear();
    m_reference->Clear();
    m_post->Clear();
}

void CWebSitePageUrlPage::OnDelete() {
    if (!m_site || m_job.IsBusy())
        return;
    // GetSelectedRows lists only rows selected as a whole; with none, the cursor's row is used.
    // One template is deleted per click, the first one listed.
    wxArrayInt rows = m_grid->GetSelectedRows();
    int row = rows.IsEmpty() ? m_grid->GetGridCursorRow() : rows[0];
    // Covers a grid without a cursor, where the row is -1, and an empty grid, where no row number
    // is valid.
    if (row < 0 || row >= m_grid->GetNumberRows())
        return;
    CArray<ISpiderSitePage*>& pages = m_site->GetSitePages();
    ISpiderSitePage* page = nullptr;
    // The same count over non-null entries as in OnCellChanged; the two have to stay alike, or an
    // edit and a delete would hit different templates.
    for (INT_PTR i = 0, shown = 0; i < pages.GetSize() && !page; ++i)
        if (pages[i] && shown++ == row)
            page = pages[i];
    // The grid row goes only after the model has deleted the page. Removing it after a failure
    // would shift the later rows against the collection.
    if (page && m_model.DeletePage(page))
        m_grid->DeleteRows(row, 1);
}

// Needs a site with an address, and stores the page before the job starts because the work reads
// the marks from the site.
void CWebSitePageUrlPage::OnCountTest() {
    if (!m_site || m_site->GetSiteURL().IsEmpty() || m_job.IsBusy())
        return;
    // The marks on screen are the ones tested, not those stored when the page was last left.
    SaveSiteRule();
    // The work holds this copy, so loading another site into the page does not switch the site
    // under a running test.
    IOXSpiderSite* site = m_site;
    if (m_job.Start([this, site]() -> SpiderUi::CPageJob::Answer {
            PageTestAnswer answer = CWebSitePageUrlPageModel::TestPageCount(site);
            return [this, answer] {
                // Unlocks the page before the result is shown, and also when the answer is silent.
                EnableEditing();
                if (!answer.silent)
                    ShowPageBox(answer.text, MB_OK | (answer.error ? MB_ICONERROR : MB_ICONINFORMATION));
            };
        }))
        EnableEditing();
}

// Tests the templates as they stand in the site, which already has the finished cell edits. Unlike
// the count test it stores nothing first, and each answer is shown in a box.
void CWebSitePageUrlPage::OnURLTest() {
    if (!m_site || m_job.IsBusy())
        return;
    IOXSpiderSite* site = m_site;
    if (m_job.Start([this, site]() -> SpiderUi::CPageJob::Answer {
            PageTestAnswer answer = CWebSitePageUrlPageModel::TestPageURLs(site);
            return [this, answer] {
                EnableEditing();
                ShowPageBox(answer.text, MB_OK | (answer.error ? MB_ICONERROR : MB_ICONINFORMATION));
            };
        }))
        EnableEditing();
}

// Closed while a test runs, since the dialog gets the address of the site's own parameter list and
// the job is reading that site.
void CWebSitePageUrlPage::OnParams() {
    if (!m_site || m_job.IsBusy())
        return;
    CWebSiteUrlParamDlg dialog(this, &m_site->GetExtrPageParams());
    dialog.ShowModal();
}

}  // namespace SpiderRuleCfg
