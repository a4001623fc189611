/*
 * Builds and runs the page that edits a site's URL filters and its link range settings. The
 * constructor creates and tags the controls, LoadSiteRule fills them from the model, and
 * SaveSiteRule reads them back before the model saves. Filter rows take another path: adding or
 * deleting one goes through the model at once, and a row keeps its ISpiderURLFilter pointer as
 * item data so that a later delete can name it. Adding and saving do nothing until LoadSiteRule
 * has received a non-null site.
 */
#include "OvSpiderMod/ui/rulecfg/WebSiteFltCtrlPage.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "OrvoPlatform/core/WinTypes.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderURLFilter.h"
#include "OvSpiderMod/ui/common/SpiderUiText.h"

namespace SpiderRuleCfg {

namespace {

constexpr const wchar_t* kWord = L"SITEURLFILTER";

using SpiderUi::LowerEdit;
using SpiderUi::Tagged;

// Appends the texts in array order, so the selected index is the position in that array, and this
// index is what the page hands to the model. The selection comes after the loop because an index
// needs its entry to exist.
wxChoice* Choice(wxWindow* parent, int id, const CStringArray& texts, int selection) {
    auto* choice = Tagged(new wxChoice(parent, wxID_ANY), id);
    for (INT_PTR i = 0; i < texts.GetSize(); ++i)
        choice->Append(ToWx(texts[i]));
    choice->SetSelection(selection);
    return choice;
}

}  // namespace

CWebSiteFltCtrlPage::CWebSiteFltCtrlPage(wxWindow* parent, int key, const CString& title)
    : CWizardPage(parent, key, title) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* heading = Tagged(new wxStaticText(this, wxID_ANY, ToWx(CWebSiteFltCtrlPageModel::TitleText())), 0);
    heading->SetFont(heading->GetFont().Bold());
    sizer->Add(heading, 0, wxALL, 6);
    auto* add = new wxBoxSizer(wxHORIZONTAL);
    add->Add(m_position = Choice(this, kPosition, CWebSiteFltCtrlPageModel::Positions(), 0), 0, wxRIGHT, 4);
    add->Add(m_operator = Choice(this, kOperator, CWebSiteFltCtrlPageModel::Operators(), 0), 0, wxRIGHT, 4);
    add->Add(m_keywords = LowerEdit(this, kKeywords), 1, wxRIGHT, 4);
    add->Add(m_action = Choice(this, kAction, CWebSiteFltCtrlPageModel::Actions(), 0), 0, wxRIGHT, 4);
    auto* addButton =
        Tagged(new wxButton(this, wxID_ANY, L"+", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT), kAdd);
    auto* deleteButton =
        Tagged(new wxButton(this, wxID_ANY, L"-", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT), kDelete);
    add->Add(addButton, 0, wxRIGHT, 2);
    add->Add(deleteButton, 0);
    sizer->Add(add, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);
    m_list = Tagged(
        new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(-1, 120), wxLC_REPORT | wxLC_HRULES), kList);
    // Each pair holds the key looked up under kWord and the text passed along with it. This array,
    // the widths, the loop bound and the cells used by AddRow all count four columns and must
    // change together.
    const std::pair<const wchar_t*, const wchar_t*> columns[] = {{L"FILTERPOS", L"过滤位置"},
                                                                 {L"FILTEROPRT", L"过滤操作"},
                                                                 {L"FILTERKEYWORD", L"过滤关键字"},
                                                                 {L"FILTERACT", L"过滤动作"}};
    const int widths[] = {100, 80, 190, 80};
    for (int i = 0; i < 4; ++i)
        m_list->AppendColumn(ToWx(SpiderUi::PageText(kWord, columns[i].first, columns[i].second)),
                             wxLIST_FORMAT_LEFT, widths[i]);
    sizer->Add(m_list, 1, wxEXPAND | wxALL, 6);

    sizer->Add(m_byRange = Tagged(new wxCheckBox(this, wxID_ANY, L"需要设定信息链接提取范围"), kByRange), 0,
               wxLEFT, 6);
    auto* range = new wxFlexGridSizer(2, wxSize(6, 4));
    range->AddGrowableCol(1);
    range->Add(Tagged(new wxStaticText(this, wxID_ANY, L"前标识符"), 1414));
    range->Add(m_prefix = Tagged(new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(-1, 40),
                                                wxTE_MULTILINE),
                                 kPrefix),
               1, wxEXPAND);
    range->Add(Tagged(new wxStaticText(this, wxID_ANY, L"后标识符"), 1416));
    range->Add(m_suffix = Tagged(new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(-1, 40),
                                                wxTE_MULTILINE),
                                 kSuffix),
               1, wxEXPAND);
    sizer->Add(range, 0, wxEXPAND | wxALL, 6);
    auto* ext = new wxBoxSizer(wxHORIZONTAL);
    ext->Add(m_onlyExt = Tagged(new wxCheckBox(this, wxID_ANY, L"启用允许采集的网页文件扩展名"), kOnlyExt), 0,
             wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    ext->Add(m_extensions = LowerEdit(this, kExtensions), 1);
    sizer->Add(ext, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);
    sizer->Add(
        m_otherSite = Tagged(new wxCheckBox(this, wxID_ANY, L"允许采集所有外站或不同专题的信息"), kOtherSite),
        0, wxALL, 6);
    auto* unmatched = new wxBoxSizer(wxHORIZONTAL);
    unmatched->Add(Tagged(new wxStaticText(this, wxID_ANY, L"不符合以上过滤条件的"), 1518), 0,
                   wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    // Starts on entry 1, while the choices of the add row start on entry 0; LoadSiteRule then
    // replaces it with the stored action.
    unmatched->Add(m_unmatched = Choice(this, kUnmatched, CWebSiteFltCtrlPageModel::Actions(), 1));
    sizer->Add(unmatched, 0, wxLEFT | wxRIGHT, 6);
    sizer->Add(m_onlySpecial =
                   Tagged(new wxCheckBox(this, wxID_ANY, L"只采集并提取特殊链接地址的信息"), kOnlySpecial),
               0, wxALL, 6);
    SetSizer(sizer);
    SpiderUi::TranslateWindow(this, kWord);
    // Set again after TranslateWindow, so that the model's title is what the heading shows,
    // whatever that call did to the label.
    heading->SetLabel(ToWx(CWebSiteFltCtrlPageModel::TitleText()));
    // The filters are all to pass, in order: the heading alone does not say so.
    const wxString allPass = ToWx(SpiderUi::PageText(
        kWord, L"ALLPASS",
        L"链接要满足列表中的每一个过滤条件:按顺序逐条检查,第一条不满足的条件使它按\"不符合以上过滤条件的\""
        L"处理;全部满足时按最后一条的过滤动作处理"));
    // The casts give both entries one pointer type, without which the braced list has no common
    // element type.
    for (wxWindow* window : {static_cast<wxWindow*>(heading), static_cast<wxWindow*>(m_list)})
        window->SetToolTip(allPass);

    addButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAddFilter(); });
    deleteButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDeleteFilters(); });
    // Only these two boxes change which other controls are usable, so only they need a handler.
    // Skip lets the event travel on to further handlers.
    for (wxCheckBox* box : {m_byRange, m_onlyExt})
        box->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& event) {
            event.Skip();
            ApplyLayout();
        });
    // Must come after the controls are created, since it reads them. With both boxes still
    // unticked it hides the range fields and disables the extension field.
    ApplyLayout();
}

// Appends one row at the end, so rows follow the order of the calls: with three rows present the
// new one gets index 3. A filter whose texts number fewer than four gets no row.
void CWebSiteFltCtrlPage::AddRow(ISpiderURLFilter* filter) {
    const CStringArray cells = CWebSiteFltCtrlPageModel::RowTexts(filter);
    if (cells.GetSize() < 4)
        return;
    const long row = m_list->InsertItem(m_list->GetItemCount(), ToWx(cells[0]));
    for (int column = 1; column < 4; ++column)
        m_list->SetItem(row, column, ToWx(cells[column]));
    // The list stores the bare pointer and does not own the filter; clearing rows leaves the
    // filter object alone. OnDeleteFilters casts the same value back.
    m_list->SetItemPtrData(row, reinterpret_cast<wxUIntPtr>(filter));
}

// A null site leaves the page, the model and any earlier m_site as they were.
void CWebSiteFltCtrlPage::LoadSiteRule(IOXSpiderSite* site) {
    if (!site)
        return;
    m_site = site;
    m_model.Load(site);
    // Old rows go before the new ones are added, otherwise a second load would list the filters
    // twice.
    m_list->DeleteAllItems();
    m_otherSite->SetValue(m_model.otherSite != 0);
    m_onlyExt->SetValue(m_model.onlyFileExt != 0);
    m_byRange->SetValue(m_model.byRange != 0);
    // Only 0 to 2 are taken as entries. A stored 3, for example, selects nothing, and ReadControls
    // would then read back wxNOT_FOUND, which is -1.
    m_unmatched->SetSelection(
        m_model.unmatchedAction >= 0 && m_model.unmatchedAction <= 2 ? m_model.unmatchedAction : wxNOT_FOUND);
    m_onlySpecial->SetValue(m_model.onlySpecialURL != 0);
    // ChangeValue, unlike SetValue, sends no text event, so filling the fields does not look like
    // typing.
    m_extensions->ChangeValue(ToWx(m_model.fileExt));
    m_prefix->ChangeValue(ToWx(m_model.rangePrefix));
    m_suffix->ChangeValue(ToWx(m_model.rangeSuffix));
    // The array may be null and so may its entries. Skipped entries make row numbers differ from
    // array indexes, so a row is tied to its filter by pointer and not by position.
    if (CArray<ISpiderURLFilter*>* filters = m_model.Filters())
        for (INT_PTR i = 0; i < filters->GetSize(); ++i)
            if ((*filters)[i])
                AddRow((*filters)[i]);
    // Setting a checkbox from code raises no event, so the handlers bound in the constructor do
    // not run and the layout has to be refreshed here.
    ApplyLayout();
}

// Copies the page settings but not the filters, which the model already holds. Saving and the
// completeness check both start here, so both judge what is on screen.
void CWebSiteFltCtrlPage::ReadControls() {
    m_model.otherSite = m_otherSite->GetValue();
    m_model.onlyFileExt = m_onlyExt->GetValue();
    m_model.byRange = m_byRange->GetValue();
    m_model.unmatchedAction = m_unmatched->GetSelection();
    m_model.onlySpecialURL = m_onlySpecial->GetValue();
    m_model.fileExt = FromWx(m_extensions->GetValue());
    m_model.rangePrefix = FromWx(m_prefix->GetValue());
    m_model.rangeSuffix = FromWx(m_suffix->GetValue());
}

// Matches the range controls by resource id because the two labels have no member of their own.
// Hiding keeps the texts: ReadControls still reads them while the box is unticked.
void CWebSiteFltCtrlPage::ApplyLayout() {
    const bool range = m_byRange->GetValue();
    for (wxWindow* child : GetChildren()) {
        const int id = SpiderUi::GetResourceId(child);
        if (id == 1414 || id == 1416 || id == kPrefix || id == kSuffix)
            child->Show(range);
    }
    m_extensions->Enable(m_onlyExt->GetValue());
    Layout();
    ReportComplete();
}

// Without a new filter the keywords stay in place for correction, and a message appears only if
// the model left an error text. On success just the keywords are cleared, so the three choices
// serve for the next filter.
void CWebSiteFltCtrlPage::OnAddFilter() {
    if (!m_site)
        return;
    ISpiderURLFilter* filter = m_model.AddFilter(m_position->GetSelection(), m_operator->GetSelection(),
                                                 FromWx(m_keywords->GetValue()), m_action->GetSelection());
    if (!filter) {
        if (!m_model.errorText.IsEmpty())
            ShowPageBox(m_model.errorText, MB_OK | MB_ICONERROR);
        return;
    }
    AddRow(filter);
    m_keywords->ChangeValue(wxString());
}

void CWebSiteFltCtrlPage::OnDeleteFilters() {
    // Goes from the last row up because deleting a row shifts those below it. With rows 1 and 2
    // selected, removing 2 first leaves 1 in place; going down, removing 1 would move row 2 to
    // index 1 and the loop would pass it by.
    for (long row = m_list->GetItemCount() - 1; row >= 0; --row) {
        if (!(m_list->GetItemState(row, wxLIST_STATE_SELECTED) & wxLIST_STATE_SELECTED))
            continue;
        // The pointer is read from the row, so this has to happen before the row is deleted.
        m_model.RemoveFilter(reinterpret_cast<ISpiderURLFilter*>(m_list->GetItemData(row)));
        m_list->DeleteItem(row);
    }
}

// Returns 0 without touching the model when no site is loaded, otherwise whatever the model's Save
// returns.
int CWebSiteFltCtrlPage::SaveSiteRule() {
    if (!m_site)
        return 0;
    ReadControls();
    return m_model.Save();
}

// Needs no site, but it does overwrite the model's settings with the current control values before
// asking.
BOOL CWebSiteFltCtrlPage::CheckComplete() {
    ReadControls();
    return m_model.IsComplete();
}

}  // namespace SpiderRuleCfg
