/*
 * Binds a wizard page to its model, with edits reaching the model by two routes. The six text
 * boxes are copied into it only by ReadControls, when the page is saved or tested. Adding,
 * modifying or deleting a rule changes the model's array and the list row together, so row i of a
 * list and element i of its array have to stay the same rule. SaveTemplate then leaves the storing
 * to the model. The match test runs on copies in the page job and hands back a closure that shows
 * the outcome.
 */
#include "OvSpiderMod/ui/rulecfg/BBSTemplMatchRule.h"

#include <vector>

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "OrvoPlatform/gui/WxText.h"
#include "OvSpiderMod/siterule/OXBBSTempl.h"
#include "OvSpiderMod/ui/common/SpiderUiText.h"

namespace SpiderRuleCfg {

using SpiderObjects::COXMatch;

namespace {

// Used for translating the page's controls; TemplRuleText spells the same section name out again,
// so the two must change together.
constexpr const wchar_t* kWord = L"BBSTEMPLRULE";

// Actions for EditRules, which takes a plain int because the header does not know this enum.
enum { kAddRule, kModifyRule, kDeleteRule };

using SpiderUi::Tagged;

// The wx id stays wxID_ANY; the number is attached by Tagged and is what GetResourceId reads back.
wxStaticText* Label(wxWindow* parent, int id, const CString& text) {
    return Tagged(new wxStaticText(parent, wxID_ANY, ToWx(text)), id);
}

CString TemplRuleText(const wchar_t* key, const wchar_t* defaultText) {
    return ForumPageText(L"BBSTEMPLRULE", key, defaultText);
}

CString MatchTemplText(const wchar_t* key, const wchar_t* defaultText) {
    return ForumPageText(L"MATCHBBSTEMPL", key, defaultText);
}

// With wxTE_MULTILINE the Enter key adds a line break to the text, so a marker may span several
// lines.
wxTextCtrl* MultiLine(wxWindow* parent, int id) {
    return Tagged(
        new wxTextCtrl(parent, wxID_ANY, wxString(), wxDefaultPosition, wxSize(320, 48), wxTE_MULTILINE), id);
}

// Without wxLC_SINGLE_SEL several rows can be selected at once, which EditRules has to allow for.
// The column order here must match the indexes in ShowRule.
wxListCtrl* RuleList(wxWindow* parent, int id) {
    auto* list = Tagged(new wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxSize(-1, 90),
                                       wxLC_REPORT | wxLC_HRULES | wxLC_VRULES),
                        id);
    for (const CString& column :
         {TemplRuleText(L"MATCHTEMPLPREFIX", L"前标识符"), TemplRuleText(L"MATCHTEMPLSUBFIX", L"后标识符"),
          TemplRuleText(L"MATCHTEMPLKEYWORD", L"匹配字符")})
        list->AppendColumn(ToWx(column), wxLIST_FORMAT_LEFT, 130);
    return list;
}

// SetItem only fills a row that exists, so a new row has to be inserted before this is called.
void ShowRule(wxListCtrl* list, long row, const COXMatch& rule) {
    list->SetItem(row, 0, ToWx(rule.m_strPreFix));
    list->SetItem(row, 1, ToWx(rule.m_strSubFix));
    list->SetItem(row, 2, ToWx(rule.m_strMatchVal));
}

// Starting from -1 makes GetNextItem search from the first row, and it returns -1 after the last
// match. The rows therefore come out in ascending order, which the delete branch of EditRules
// depends on.
std::vector<long> SelectedRows(wxListCtrl* list) {
    std::vector<long> rows;
    for (long row = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row >= 0;
         row = list->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        rows.push_back(row);
    return rows;
}

}  // namespace

CMatchRuleDlg::CMatchRuleDlg(wxWindow* parent, const COXMatch& rule)
    : wxDialog(parent, wxID_ANY, ToWx(MatchTemplText(L"TITLE", L"模板规则")), wxDefaultPosition,
               wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    auto* grid = new wxFlexGridSizer(2, wxSize(8, 6));
    grid->AddGrowableCol(1);
    grid->Add(Label(this, 0, MatchTemplText(L"PREFIX", L"前缀标识符:")));
    grid->Add(m_preFix = MultiLine(this, kPreFix), 1, wxEXPAND);
    grid->Add(Label(this, 0, MatchTemplText(L"SUBFIX", L"后缀标识符:")));
    grid->Add(m_subFix = MultiLine(this, kSubFix), 1, wxEXPAND);
    grid->Add(Label(this, 0, MatchTemplText(L"MATCHVALUE", L"匹配结果:")));
    grid->Add(m_matchValue = MultiLine(this, kMatchValue), 1, wxEXPAND);
    auto* ok = Tagged(new wxButton(this, wxID_OK, ToWx(MatchTemplText(L"OK", L"确定"))), 1);
    auto* cancel = Tagged(new wxButton(this, wxID_CANCEL, ToWx(MatchTemplText(L"CANCEL", L"取消"))), 2);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(ok, 0, wxRIGHT, 6);
    buttons->Add(cancel);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 1, wxEXPAND | wxALL, 8);
    sizer->Add(buttons, 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(sizer);
    SpiderUi::TranslateWindow(this, L"MATCHBBSTEMPL");
    // The rule's own texts go in after the translation pass, which therefore meets only empty
    // boxes.
    m_preFix->ChangeValue(ToWx(rule.m_strPreFix));
    m_subFix->ChangeValue(ToWx(rule.m_strSubFix));
    m_matchValue->ChangeValue(ToWx(rule.m_strMatchVal));
}

// Builds a new COXMatch from the three boxes instead of changing the one passed in, so a cancelled
// dialog leaves the caller's rule as it was. The dialog object must still exist, because the boxes
// are read after ShowModal has returned.
COXMatch CMatchRuleDlg::GetRule() const {
    COXMatch rule;
    rule.m_strPreFix = FromWx(m_preFix->GetValue());
    rule.m_strSubFix = FromWx(m_subFix->GetValue());
    rule.m_strMatchVal = FromWx(m_matchValue->GetValue());
    return rule;
}

CBBSTemplMatchRule::CBBSTemplMatchRule(wxWindow* parent, int key, const CString& title)
    : CWizardPage(parent, key, title), m_job(this) {
    auto* grid = new wxFlexGridSizer(4, wxSize(8, 6));
    // Columns count from 0: 1 and 3 hold the edits and share the spare width, while the label
    // columns 0 and 2 keep their natural width.
    grid->AddGrowableCol(1);
    grid->AddGrowableCol(3);
    // Adds one label and edit pair. Two pairs fill a row of the four-column grid, so the order of
    // the calls below sets the layout: name and publisher, version and test address, user and
    // password.
    auto field = [&](int labelId, const CString& label, wxTextCtrl* edit) {
        grid->Add(Label(this, labelId, label), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(edit, 1, wxEXPAND);
        return edit;
    };
    m_name =
        field(0, TemplRuleText(L"TEMPLNAME", L"模板名称:"), Tagged(new wxTextCtrl(this, wxID_ANY), kName));
    m_poweredBy =
        field(0, TemplRuleText(L"POWEREDBY", L"出版商:"), Tagged(new wxTextCtrl(this, wxID_ANY), kPoweredBy));
    m_version =
        field(5058, TemplRuleText(L"VERSION", L"版本:"), Tagged(new wxTextCtrl(this, wxID_ANY), kVersion));
    m_testURL =
        field(0, TemplRuleText(L"TESTURL", L"测试地址:"), Tagged(new wxTextCtrl(this, wxID_ANY), kTestURL));
    m_user =
        field(5062, TemplRuleText(L"TESTUSER", L"测试账号:"), Tagged(new wxTextCtrl(this, wxID_ANY), kUser));
    m_password = field(
        5061, TemplRuleText(L"PASSWORD", L"密码:"),
        Tagged(new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD),
               kPassword));

    auto buttonRow = [this](int add, int modify, int remove) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->AddStretchSpacer();
        row->Add(Tagged(new wxButton(this, wxID_ANY, ToWx(TemplRuleText(L"ADD", L"添加"))), add), 0, wxRIGHT,
                 4);
        row->Add(Tagged(new wxButton(this, wxID_ANY, ToWx(TemplRuleText(L"MODIFY", L"修改"))), modify), 0,
                 wxRIGHT, 4);
        row->Add(Tagged(new wxButton(this, wxID_ANY, ToWx(TemplRuleText(L"DELETE", L"删除"))), remove));
        return row;
    };
    m_listA = RuleList(this, kListA);
    m_listB = RuleList(this, kListB);
    auto* test = new wxBoxSizer(wxHORIZONTAL);
    test->AddStretchSpacer();
    test->Add(Tagged(new wxButton(this, wxID_ANY, ToWx(TemplRuleText(L"TEST", L"测试"))), kTest));

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 0, wxEXPAND | wxALL, 8);
    sizer->Add(Label(this, 0, TemplRuleText(L"RULESA", L"模板匹配规则[*]")), 0, wxLEFT | wxRIGHT, 8);
    sizer->Add(m_listA, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
    sizer->Add(buttonRow(kAddA, kModifyA, kDeleteA), 0, wxEXPAND | wxALL, 8);
    sizer->Add(Label(this, 0, TemplRuleText(L"RULESB", L"除了符合上述规则外，还要符合以下规则:")), 0,
               wxLEFT | wxRIGHT, 8);
    sizer->Add(m_listB, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
    sizer->Add(buttonRow(kAddB, kModifyB, kDeleteB), 0, wxEXPAND | wxALL, 8);
    sizer->Add(test, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizer(sizer);
    SpiderUi::TranslateWindow(this, kWord);
    // Button clicks are command events and travel up to the parent, so one binding serves the
    // whole page. Clicks inside CMatchRuleDlg do not arrive here, since a wxDialog stops command
    // events by default.
    Bind(wxEVT_BUTTON, &CBBSTemplMatchRule::OnButton, this);
    // Has to follow the creation of the controls, because it writes to all six boxes and both
    // lists.
    ShowModel();
}

CBBSTemplMatchRule::~CBBSTemplMatchRule() {
    // The job's closures hold this page's pointer, so the job is waited for before any member is
    // destroyed.
    m_job.Wait();
}

void CBBSTemplMatchRule::LoadTemplate(SpiderObjects::COXBBSTempl* templ, IOXSpiderSite* site) {
    // The model is given both pointers even if one is null; in that case m_site and the controls
    // stay as they were.
    m_model.Load(templ, site);
    if (!templ || !site)
        return;
    m_site = site;
    ShowModel();
}

// The wizard passes only a site, so the template already kept by the model is used again. Until
// the model has one, this call shows nothing.
void CBBSTemplMatchRule::LoadSiteRule(IOXSpiderSite* site) {
    LoadTemplate(m_model.GetTemplate(), site);
}

// Overwrites whatever has been typed since the last ReadControls. ChangeValue is used because,
// unlike SetValue, it sends no text-changed event.
void CBBSTemplMatchRule::ShowModel() {
    m_name->ChangeValue(ToWx(m_model.templName));
    m_poweredBy->ChangeValue(ToWx(m_model.poweredBy));
    m_version->ChangeValue(ToWx(m_model.templVer));
    m_testURL->ChangeValue(ToWx(m_model.testURL));
    m_user->ChangeValue(ToWx(m_model.logonUser));
    m_password->ChangeValue(ToWx(m_model.logonPswd));
    FillList(m_listA, m_model.rulesA);
    FillList(m_listB, m_model.rulesB);
}

void CBBSTemplMatchRule::FillList(wxListCtrl* list, const CArray<COXMatch>& rules) {
    list->DeleteAllItems();
    // InsertItem runs first and returns the new row's index, which ShowRule then fills. Inserting
    // at i keeps the rows in array order.
    for (INT_PTR i = 0; i < rules.GetSize(); ++i)
        ShowRule(list, list->InsertItem(static_cast<long>(i), wxString()), rules[i]);
}

// The rule lists are not read here, because EditRules has already put their changes into the
// model.
void CBBSTemplMatchRule::ReadControls() {
    m_model.templName = FromWx(m_name->GetValue());
    m_model.poweredBy = FromWx(m_poweredBy->GetValue());
    m_model.templVer = FromWx(m_version->GetValue());
    m_model.testURL = FromWx(m_testURL->GetValue());
    m_model.logonUser = FromWx(m_user->GetValue());
    m_model.logonPswd = FromWx(m_password->GetValue());
}

BOOL CBBSTemplMatchRule::SaveTemplate() {
    ReadControls();
    if (m_model.Save())
        return TRUE;
    // A refusal without an error text returns FALSE with no box. Either way the model keeps the
    // values just read from the controls.
    if (!m_model.errorText.IsEmpty())
        ShowPageBox(m_model.errorText, MB_OK | MB_ICONERROR);
    return FALSE;
}

void CBBSTemplMatchRule::OnButton(wxCommandEvent& event) {
    // The buttons share wxID_ANY as their wx id, so they are told apart by the number given to
    // Tagged.
    switch (SpiderUi::GetResourceId(dynamic_cast<wxWindow*>(event.GetEventObject()))) {
        case kAddA:
            EditRules(m_listA, m_model.rulesA, kAddRule);
            break;
        case kModifyA:
            EditRules(m_listA, m_model.rulesA, kModifyRule);
            break;
        case kDeleteA:
            EditRules(m_listA, m_model.rulesA, kDeleteRule);
            break;
        case kAddB:
            EditRules(m_listB, m_model.rulesB, kAddRule);
            break;
        case kModifyB:
            EditRules(m_listB, m_model.rulesB, kModifyRule);
            break;
        case kDeleteB:
            EditRules(m_listB, m_model.rulesB, kDeleteRule);
            break;
        case kTest:
            TestTemplate();
            break;
        default:
            event.Skip();
            break;
    }
}

void CBBSTemplMatchRule::EditRules(wxListCtrl* list, CArray<COXMatch>& rules, int action) {
    const std::vector<long> selected = SelectedRows(list);
    if (action == kDeleteRule) {
        // Deletes from the last row upwards so the remaining indexes stay valid. With rows 1 and 3
        // selected, 3 goes first and 1 still names the same rule; starting with 1 would make index
        // 3 point at the former row 4.
        for (auto row = selected.rbegin(); row != selected.rend(); ++row) {
            rules.RemoveAt(*row);
            list->DeleteItem(*row);
        }
        return;
    }
    if (action == kModifyRule && selected.empty())
        return;
    // Modify takes only the first of several selected rows; -1 stands for a new rule, which starts
    // from the model's default.
    const long row = action == kModifyRule ? selected.front() : -1;
    CMatchRuleDlg dialog(this, row >= 0 ? rules[row] : CBBSTemplMatchRuleModel::DefaultRule());
    if (dialog.ShowModal() != wxID_OK)
        return;
    if (row >= 0) {
        rules[row] = dialog.GetRule();
        ShowRule(list, row, rules[row]);
        return;
    }
    // The new rule goes to the end of both array and list: with three rules present, it gets index
    // 3 in each.
    rules.Add(dialog.GetRule());
    ShowRule(list, list->InsertItem(list->GetItemCount(), wxString()), rules[rules.GetSize() - 1]);
}

void CBBSTemplMatchRule::TestTemplate() {
    if (m_job.IsBusy())
        return;
    // Brings the typed address into the model without saving the template.
    ReadControls();
    if (m_model.testURL.IsEmpty()) {
        ShowPageBox(TemplRuleText(L"INPUTBBSURL", L"请输入论坛地址"), MB_OK | MB_ICONERROR);
        return;
    }
    // The job gets its own copies of the address and both rule arrays, so edits made while it runs
    // do not affect the test.
    const CString address = m_model.testURL;
    auto rulesA = m_model.rulesA;
    auto rulesB = m_model.rulesB;
    m_job.Start([this, address, rulesA, rulesB]() -> SpiderUi::CPageJob::Answer {
        const ForumPage page = FetchForumPage(address);
        // An empty answer stands for a page that could not be fetched, which keeps that case apart
        // from a page that was read but does not match.
        const CString answer = page.ok ? CForumMatchTest::Test(page.text, rulesA, rulesB) : CString();
        // Windows belong to the GUI thread, so the job only works out the answer and returns the
        // message box as a closure.
        return [this, answer] {
            if (answer.IsEmpty())
                ShowPageBox(TemplRuleText(L"OPENBBSFAILED", L"打开论坛网页失败"), MB_OK | MB_ICONERROR);
            else if (answer == CForumMatchTest::kMatched)
                ShowPageBox(TemplRuleText(L"MATCHED", L"符合论坛匹配规则"), MB_OK | MB_ICONINFORMATION);
            else
                ShowPageBox(TemplRuleText(L"NOTMATCHED", L"不符合论坛匹配规则"), MB_OK | MB_ICONERROR);
        };
    });
}

}  // namespace SpiderRuleCfg
