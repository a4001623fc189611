/*
 * Builds and runs the page for the marks that bound extraction, the mark that separates records
 * and the options for content spread over several pages. LoadSiteRule copies the model into the
 * controls, and ReadControls copies them back for both saving and checking. The custom rule option
 * depends on the next page option, a rule kept on screen by ApplyBoxRule and in the model by
 * ReadControls.
 */
#include "OvSpiderMod/ui/rulecfg/WebSiteHtmlSpanPage.h"

#include <wx/checkbox.h>
#include <wx/font.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "OrvoPlatform/gui/WxText.h"
#include "OvSpiderMod/ui/common/SpiderUiText.h"

namespace SpiderRuleCfg {

namespace {

wxStaticText* Text(wxWindow* parent, int id, const wchar_t* text, bool bold = false) {
    auto* label = new wxStaticText(parent, wxID_ANY, text);
    SpiderUi::SetResourceId(label, id);
    if (bold)
        label->SetFont(label->GetFont().Bold());
    return label;
}

// Multi-line, so a mark may contain line breaks; the width of -1 leaves the width to the default
// and the sizer.
wxTextCtrl* Mark(wxWindow* parent, int id) {
    auto* edit =
        new wxTextCtrl(parent, wxID_ANY, wxString(), wxDefaultPosition, wxSize(-1, 56), wxTE_MULTILINE);
    SpiderUi::SetResourceId(edit, id);
    return edit;
}

}  // namespace

CWebSiteHtmlSpanPage::CWebSiteHtmlSpanPage(wxWindow* parent, int key, const CString& title)
    : CWizardPage(parent, key, title) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(Text(this, 1497, L"信息提取范围限制", true), 0, wxALL, 8);
    auto* grid = new wxFlexGridSizer(2, wxSize(8, 6));
    grid->AddGrowableCol(1);
    grid->Add(Text(this, 1520, L"开始标识"));
    grid->Add(m_start = Mark(this, kStart), 1, wxEXPAND);
    grid->Add(Text(this, 1521, L"结束标识"));
    grid->Add(m_end = Mark(this, kEnd), 1, wxEXPAND);
    sizer->Add(grid, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    sizer->Add(Text(this, 1522,
                    L"开始与结束标识限定数据提取范围到一段HTML中，而非整个源文件有助于提高采集效率与准确性"),
               0, wxALL, 8);
    sizer->Add(Text(this, 1498, L"页面上多条记录提取", true), 0, wxALL, 8);
    auto* loop = new wxFlexGridSizer(2, wxSize(8, 6));
    loop->AddGrowableCol(1);
    loop->Add(Text(this, 1523, L"记录循环标识"));
    loop->Add(m_record = Mark(this, kRecord), 1, wxEXPAND);
    sizer->Add(loop, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    sizer->Add(Text(this, 1524, L"循环标识用于提取一个页面内多条记录,为空时默认只提取一条"), 0, wxALL, 8);
    m_nextPage = new wxCheckBox(this, wxID_ANY, L"信息分布在多个页面,需要重组");
    SpiderUi::SetResourceId(m_nextPage, kNextPage);
    m_custom = new wxCheckBox(this, wxID_ANY, L"需要定制页面重组规则");
    SpiderUi::SetResourceId(m_custom, kCustom);
    sizer->Add(m_nextPage, 0, wxLEFT | wxRIGHT, 8);
    sizer->Add(m_custom, 0, wxALL, 8);
    SetSizer(sizer);
    SpiderUi::TranslateWindow(this, L"SPIDERRANGE");
    // Decided here from the freshly built model; LoadSiteRule later sets the box's value but not
    // its visibility.
    m_nextPage->Show(m_model.canGoNextPage != 0);
    m_nextPage->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& event) {
        event.Skip();
        ApplyBoxRule();
    });
    ApplyBoxRule();
}

// Unticking the next page box also clears the custom box, so ticking it again brings the custom
// box back unticked. Layout then closes or opens the gap.
void CWebSiteHtmlSpanPage::ApplyBoxRule() {
    if (!m_nextPage->GetValue())
        m_custom->SetValue(false);
    m_custom->Show(m_nextPage->GetValue());
    Layout();
}

void CWebSiteHtmlSpanPage::LoadSiteRule(IOXSpiderSite* site) {
    if (!site)
        return;
    m_site = site;
    m_model.Load(site);
    m_start->ChangeValue(ToWx(m_model.startMark));
    m_end->ChangeValue(ToWx(m_model.endMark));
    m_record->ChangeValue(ToWx(m_model.recordMark));
    // Both values are set before ApplyBoxRule, which settles conflicts: a loaded customRule of 1
    // with nextPage 0 ends up unticked and hidden.
    m_nextPage->SetValue(m_model.nextPage != 0);
    m_custom->SetValue(m_model.customRule != 0);
    ApplyBoxRule();
}

void CWebSiteHtmlSpanPage::ReadControls() {
    m_model.startMark = FromWx(m_start->GetValue());
    m_model.endMark = FromWx(m_end->GetValue());
    m_model.recordMark = FromWx(m_record->GetValue());
    m_model.SetNextPage(m_nextPage->GetValue());
    // Must follow SetNextPage, because it takes the value nextPage holds after that call. With the
    // custom box ticked, nextPage 1 gives 1 and nextPage 0 gives 0.
    m_model.customRule = m_custom->GetValue() ? m_model.nextPage : 0;
}

// Returns 0 and leaves the model alone until a site is loaded.
int CWebSiteHtmlSpanPage::SaveSiteRule() {
    if (!m_site)
        return 0;
    ReadControls();
    return m_model.Save();
}

BOOL CWebSiteHtmlSpanPage::CheckComplete() {
    ReadControls();
    return m_model.IsComplete();
}

}  // namespace SpiderRuleCfg
