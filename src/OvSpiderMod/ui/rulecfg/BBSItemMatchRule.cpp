/*
 * Lets the user edit the rules that extract forum channels from a page and try them on a test
 * address. The page shows the model's rules in one list and the channels found by the last
 * successful test in another; a row number in either list is also the index in the model, so both
 * sides must change together. Adding and modifying go through a dialog that takes a rule object
 * and builds a new one. The test runs as a job on a snapshot of the template, and its answer
 * brings the result back into the model and the lists.
 */
#include "OvSpiderMod/ui/rulecfg/BBSItemMatchRule.h"

#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvSpiderMod/ui/common/SpiderUiText.h"
#include "OvSpiderMod/ui/panels/OvLogListCtrl.h"

namespace SpiderRuleCfg {

namespace {

// Used to translate the whole page. ForumRuleText spells the same word out again, so a change must
// be made in both places.
constexpr const wchar_t* kWord = L"BBSFORUMRULE";

using SpiderUi::Tagged;

wxStaticText* Label(wxWindow* parent, int id, const CString& text) {
    return Tagged(new wxStaticText(parent, wxID_ANY, ToWx(text)), id);
}

CString ForumRuleText(const wchar_t* key, const wchar_t* defaultText) {
    return ForumPageText(L"BBSFORUMRULE", key, defaultText);
}

CString MatchForumText(const wchar_t* key, const wchar_t* defaultText) {
    return ForumPageText(L"MATCHBBSFORUM", key, defaultText);
}

// The dialog's text controls and the rule keys they edit, in the dialog's order.
struct TextKey {
    // The resource id the control is tagged with, not its wxWidgets id, which is wxID_ANY.
    int id;
    int key;  // index into CBBSItemMatchRuleModel::kRuleKeys
    bool multiLine;
};
// The position in this table is also the index into m_texts, and the dialog's layout uses those
// positions as plain numbers, so a row moved here puts a control in the wrong place. The keys skip
// 4, 6, 8, 10 and 11, which belong to the check boxes and the radio buttons.
const TextKey kTextKeys[10] = {
    {CMatchItemDlg::kMatchPreFix, 0, false}, {CMatchItemDlg::kMatchSubFix, 1, false},
    {CMatchItemDlg::kMatchValue, 2, false},  {CMatchItemDlg::kTitlePreFix, 3, false},
    {CMatchItemDlg::kTitleSubFix, 5, false}, {CMatchItemDlg::kURLPreFix, 7, false},
    {CMatchItemDlg::kURLSubFix, 9, false},   {CMatchItemDlg::kURLModel, 12, false},
    {CMatchItemDlg::kRequest, 13, true},     {CMatchItemDlg::kPostData, 14, true},
};
// Same layout for the check boxes: the position is the index into m_flags, and each key directly
// follows that of the mark it belongs to, as 4 follows the title prefix 3. multiLine has no
// meaning here.
const TextKey kFlagKeys[4] = {
    {CMatchItemDlg::kIncTitlePreFix, 4, false},
    {CMatchItemDlg::kIncTitleSubFix, 6, false},
    {CMatchItemDlg::kIncURLPreFix, 8, false},
    {CMatchItemDlg::kIncURLSubFix, 10, false},
};
// The one key edited by two controls, the radio buttons: "1" stands for the template, "0" for the
// absolute address.
constexpr int kAbsoluteMethodKey = 11;

const wchar_t* RuleKey(int index) {
    return CBBSItemMatchRuleModel::kRuleKeys[index];
}

// Answers the selected rows in ascending order, since the search starts before row 0 and goes on
// from the last hit. OnDelete relies on that order, and the callers that need one row take the
// topmost by front().
std::vector<int> SelectedRows(wxListCtrl* list) {
    std::vector<int> rows;
    for (long row = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row >= 0;
         row = list->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        rows.push_back(static_cast<int>(row));
    return rows;
}

}  // namespace

CBBSForumListCtrl::CBBSForumListCtrl(wxWindow* parent, std::function<void()> onSetTestChannel)
    : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxSize(-1, 120),
                 wxLC_REPORT | wxLC_HRULES | wxLC_VRULES),
      m_onSetTestChannel(std::move(onSetTestChannel)) {
    Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent&) {
        // The menu acts on a selected channel, so without a selection it does not open.
        if (GetSelectedItemCount() == 0)
            return;
        wxMenu menu;
        menu.Append(kSetTestChannel, ToWx(ForumRuleText(L"SETTESTBBSURL", L"设为测试论坛频道")));
        PopupMenu(&menu);
    });
    // PopupMenu is called on this list, so the chosen command arrives here and is passed on to the
    // owner's callback, which may be empty.
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&) {
            if (m_onSetTestChannel)
                m_onSetTestChannel();
        },
        kSetTestChannel);
}

// Goes through all the rows, not just the new one, so that the row marked before gets its normal
// colour back. A row number outside the list leaves no row red.
void CBBSForumListCtrl::MarkTestRow(long row) {
    const wxColour normal = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
    const wxColour back = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    for (long item = 0; item < GetItemCount(); ++item) {
        SetItemTextColour(item, item == row ? wxColour(255, 0, 0) : normal);
        SetItemBackgroundColour(item, back);
    }
}

CMatchItemDlg::CMatchItemDlg(wxWindow* parent, const COXObject& rule)
    : wxDialog(parent, wxID_ANY, ToWx(MatchForumText(L"TITLE", L"频道提取规则")), wxDefaultPosition,
               wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    for (int i = 0; i < 10; ++i) {
        const long style = kTextKeys[i].multiLine ? wxTE_MULTILINE : 0;
        // Each control starts with the rule's value for its key; GetRule reads it back through the
        // same table entry.
        m_texts[i] =
            Tagged(new wxTextCtrl(this, wxID_ANY, ToWx(rule.GetValue(RuleKey(kTextKeys[i].key))),
                                  wxDefaultPosition, wxSize(kTextKeys[i].multiLine ? 300 : 140, -1), style),
                   kTextKeys[i].id);
    }
    for (int i = 0; i < 4; ++i) {
        m_flags[i] = Tagged(new wxCheckBox(this, wxID_ANY, ToWx(MatchForumText(L"INCLUDE", L"包含"))),
                            kFlagKeys[i].id);
        // A number other than 0 ticks the box, though GetRule writes only "1" or "0".
        m_flags[i]->SetValue(COXStringHelper::ParseINT(rule.GetValue(RuleKey(kFlagKeys[i].key))) != 0);
    }
    // wxRB_GROUP starts a new group here and the next radio button joins it, so choosing one
    // clears the other.
    m_absolute =
        Tagged(new wxRadioButton(this, wxID_ANY,
                                 ToWx(MatchForumText(L"ABSOLUTEURL", L"自动将相对链接地址转换成绝对地址")),
                                 wxDefaultPosition, wxDefaultSize, wxRB_GROUP),
               kAbsolute);
    m_byTemplate =
        Tagged(new wxRadioButton(this, wxID_ANY,
                                 ToWx(MatchForumText(L"URLBYMODEL", L"按模板对提取出的链接地址进行转换"))),
               kByTemplate);
    // Only 1 selects the template; another number falls back to the absolute address.
    if (COXStringHelper::ParseINT(rule.GetValue(RuleKey(kAbsoluteMethodKey))) == 1)
        m_byTemplate->SetValue(true);
    else
        m_absolute->SetValue(true);

    // One row of marks: prefix (with its flag), suffix (with its flag), and for the block the value.
    auto marks = [this](const CString& caption, int preFix, wxCheckBox* incPreFix, int subFix,
                        wxCheckBox* incSubFix) {
        // preFix and subFix are positions in m_texts, not rule keys: the title row passes 3 and 4,
        // and m_texts[4] holds key 5. A null check box leaves its place out, as the link block has
        // no include flags.
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(Label(this, 0, caption), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
        row->Add(Label(this, 0, MatchForumText(L"PREFIX", L"前标识")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
                 4);
        row->Add(m_texts[preFix], 1, wxRIGHT, 4);
        if (incPreFix)
            row->Add(incPreFix, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
        row->Add(Label(this, 0, MatchForumText(L"SUBFIX", L"后标识")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
                 4);
        row->Add(m_texts[subFix], 1, wxRIGHT, 4);
        if (incSubFix)
            row->Add(incSubFix, 0, wxALIGN_CENTER_VERTICAL);
        return row;
    };
    auto* block = marks(MatchForumText(L"LINKBLOCK", L"提取链接块"), 0, nullptr, 1, nullptr);
    block->Add(Label(this, 0, MatchForumText(L"INCLUDE", L"包含")), 0,
               wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 4);
    // The match value belongs to the block alone, so it is added to the finished row and not
    // inside the helper.
    block->Add(m_texts[2], 1);
    auto* grid = new wxFlexGridSizer(2, wxSize(8, 6));
    grid->AddGrowableCol(1);
    grid->Add(Label(this, 0, MatchForumText(L"URLMODEL", L"链接模板:")), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_texts[7], 1, wxEXPAND);
    grid->Add(Label(this, 0, MatchForumText(L"REQUESTHEADER", L"请求头:")));
    grid->Add(m_texts[8], 1, wxEXPAND);
    grid->Add(Label(this, 0, MatchForumText(L"POSTDATA", L"提交数据:")));
    grid->Add(m_texts[9], 1, wxEXPAND);

    auto* ok = Tagged(new wxButton(this, wxID_OK, ToWx(MatchForumText(L"OK", L"确定"))), 1);
    auto* cancel = Tagged(new wxButton(this, wxID_CANCEL, ToWx(MatchForumText(L"CANCEL", L"取消"))), 2);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(ok, 0, wxRIGHT, 6);
    buttons->Add(cancel);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(block, 0, wxEXPAND | wxALL, 8);
    sizer->Add(marks(MatchForumText(L"LINKTITLE", L"链接标题提取"), 3, m_flags[0], 4, m_flags[1]), 0,
               wxEXPAND | wxLEFT | wxRIGHT, 8);
    sizer->Add(marks(MatchForumText(L"LINKURL", L"链接地址提取"), 5, m_flags[2], 6, m_flags[3]), 0,
               wxEXPAND | wxALL, 8);
    sizer->Add(m_absolute, 0, wxLEFT | wxRIGHT, 8);
    sizer->Add(m_byTemplate, 0, wxALL, 8);
    sizer->Add(grid, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
    sizer->Add(buttons, 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(sizer);
    SpiderUi::TranslateWindow(this, L"MATCHBBSFORUM");
}

// Builds a new object from the controls, so a value of the opening rule that has no control here
// is not carried over. The ten texts, four flags and the method together fill keys 0 to 14.
COXObject CMatchItemDlg::GetRule() const {
    COXObject rule;
    for (int i = 0; i < 10; ++i)
        rule.SetValue(RuleKey(kTextKeys[i].key), FromWx(m_texts[i]->GetValue()));
    for (int i = 0; i < 4; ++i)
        rule.SetValue(RuleKey(kFlagKeys[i].key), m_flags[i]->GetValue() ? L"1" : L"0");
    rule.SetValue(RuleKey(kAbsoluteMethodKey), m_byTemplate->GetValue() ? L"1" : L"0");
    return rule;
}

CBBSItemMatchRule::CBBSItemMatchRule(wxWindow* parent, int key, const CString& title)
    : CWizardPage(parent, key, title), m_job(this) {
    m_rules = Tagged(new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(-1, 100),
                                    wxLC_REPORT | wxLC_HRULES | wxLC_VRULES),
                     kRules);
    for (const CString& column :
         {ForumRuleText(L"MATCHITEMPREFIX", L"前标识符"), ForumRuleText(L"MATCHITEMSUBFIX", L"后标识符"),
          ForumRuleText(L"MATCHITEMKEYWORD", L"匹配字符")})
        m_rules->AppendColumn(ToWx(column), wxLIST_FORMAT_LEFT, 130);
    auto* ruleButtons = new wxBoxSizer(wxHORIZONTAL);
    ruleButtons->AddStretchSpacer();
    ruleButtons->Add(Tagged(new wxButton(this, wxID_ANY, ToWx(ForumRuleText(L"ADD", L"添加"))), kAdd), 0,
                     wxRIGHT, 4);
    ruleButtons->Add(Tagged(new wxButton(this, wxID_ANY, ToWx(ForumRuleText(L"MODIFY", L"修改"))), kModify),
                     0, wxRIGHT, 4);
    ruleButtons->Add(Tagged(new wxButton(this, wxID_ANY, ToWx(ForumRuleText(L"DELETE", L"删除"))), kDelete));

    m_count = Label(this, kCount, ForumRuleText(L"CHANNELCOUNT", L"频道识别效果:"));
    m_channels = Tagged(new CBBSForumListCtrl(this, [this] { SetTestChannel(); }), kChannels);
    // SetImageList does not take ownership, unlike AssignImageList, so the page keeps the list in
    // m_images. It holds a single picture, the image 0 that FillChannels gives to its rows.
    m_images = std::make_unique<wxImageList>(16, 16, true, 1);
    m_images->Add(SpiderLogList::SmallImage(21));
    m_channels->SetImageList(m_images.get(), wxIMAGE_LIST_SMALL);
    m_channels->AppendColumn(ToWx(ForumRuleText(L"BBSITEMNAME", L"论坛频道名称")), wxLIST_FORMAT_LEFT, 150);
    m_channels->AppendColumn(ToWx(ForumRuleText(L"BBSITEMURL", L"论坛频道地址")), wxLIST_FORMAT_LEFT, 250);
    auto* testButtons = new wxBoxSizer(wxHORIZONTAL);
    testButtons->AddStretchSpacer();
    testButtons->Add(
        Tagged(new wxButton(this, wxID_ANY, ToWx(ForumRuleText(L"VIEWHTML", L"查看源码"))), kViewSource), 0,
        wxRIGHT, 4);
    testButtons->Add(
        Tagged(new wxButton(this, wxID_ANY, ToWx(ForumRuleText(L"EXTRACTTEST", L"提取测试"))), kTest));

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(Label(this, 0, ForumRuleText(L"RULES", L"设置提取论坛频道规则:")), 0, wxLEFT | wxRIGHT | wxTOP,
               8);
    sizer->Add(m_rules, 1, wxEXPAND | wxALL, 8);
    sizer->Add(ruleButtons, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    sizer->Add(m_count, 0, wxLEFT | wxRIGHT | wxTOP, 8);
    sizer->Add(m_channels, 2, wxEXPAND | wxALL, 8);
    sizer->Add(testButtons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizer(sizer);
    SpiderUi::TranslateWindow(this, kWord);
    // Button events travel up from the child to its parent, so one handler on the page serves all
    // five buttons.
    Bind(wxEVT_BUTTON, &CBBSItemMatchRule::OnButton, this);
}

CBBSItemMatchRule::~CBBSItemMatchRule() {
    // The test job's answer works on this page's model and lists, so the job is waited for before
    // they are destroyed.
    m_job.Wait();
}

void CBBSItemMatchRule::SetTemplate(SpiderObjects::COXBBSTempl* templ) {
    m_model.SetTemplate(templ);
    FillRules();
}

void CBBSItemMatchRule::SetTestSite(IOXSpiderSite* site) {
    // A null site reaches the model, but m_site keeps the site it had.
    m_model.SetTestSite(site);
    if (site)
        m_site = site;
}

void CBBSItemMatchRule::LoadSiteRule(IOXSpiderSite* site) {
    if (site)
        m_site = site;
    // The model loads first, because FillRules shows what the model holds at that moment.
    m_model.Load();
    FillRules();
}

BOOL CBBSItemMatchRule::SaveItemRules() {
    return m_model.Save();
}

void CBBSItemMatchRule::FillRules() {
    // Rebuilds the list from nothing, so that list row and model row carry the same number again.
    // This also drops the user's selection.
    m_rules->DeleteAllItems();
    for (int row = 0; row < m_model.RowCount(); ++row) {
        m_rules->InsertItem(row, wxString());
        ShowRuleRow(row);
    }
}

// Writes the three columns of a row that must already be in the list; callers insert an empty row
// first, or call it after a change to an existing one.
void CBBSItemMatchRule::ShowRuleRow(long row) {
    for (int column = 0; column < 3; ++column)
        m_rules->SetItem(row, column, ToWx(m_model.RowText(static_cast<int>(row), column)));
}

void CBBSItemMatchRule::FillChannels() {
    // Frozen while it is refilled, so that the list does not repaint for every row; each Freeze
    // needs its Thaw. Rows go in by channel index, which SetTestChannel later uses to find the
    // channel. The new rows carry no red mark.
    m_channels->Freeze();
    m_channels->DeleteAllItems();
    for (size_t i = 0; i < m_model.channels.size(); ++i) {
        const long row = m_channels->InsertItem(static_cast<long>(i), ToWx(m_model.channels[i].name), 0);
        m_channels->SetItem(row, 1, ToWx(m_model.channels[i].url));
    }
    m_channels->Thaw();
}

void CBBSItemMatchRule::OnButton(wxCommandEvent& event) {
    // The buttons were made with wxID_ANY, so they are told apart by the resource id that Tagged
    // gave them. Other buttons are skipped, to leave their events to further handlers.
    switch (SpiderUi::GetResourceId(dynamic_cast<wxWindow*>(event.GetEventObject()))) {
        case kAdd:
            OnAdd();
            break;
        case kModify:
            OnModify();
            break;
        case kDelete:
            OnDelete();
            break;
        case kTest:
            TestItemRules();
            break;
        case kViewSource:
            // The source is not shown while a test is running; a click then does nothing.
            if (!m_job.IsBusy())
                ShowPageSource(m_model.pageText);
            break;
        default:
            event.Skip();
            break;
    }
}

void CBBSItemMatchRule::OnAdd() {
    CMatchItemDlg dialog(this, CBBSItemMatchRuleModel::DefaultRule());
    if (dialog.ShowModal() != wxID_OK)
        return;
    // The model gives the index and the list inserts at the same place, which keeps both in step.
    // A cancelled dialog returns above, before either has changed.
    const int row = m_model.AddRule(dialog.GetRule());
    m_rules->InsertItem(row, wxString());
    ShowRuleRow(row);
}

void CBBSItemMatchRule::OnModify() {
    const std::vector<int> selected = SelectedRows(m_rules);
    // With several rows selected only the topmost is edited. The check against the model's count
    // guards RowRule from an index it does not have.
    if (selected.empty() || selected.front() >= m_model.RowCount())
        return;
    const int row = selected.front();
    CMatchItemDlg dialog(this, m_model.RowRule(row));
    if (dialog.ShowModal() != wxID_OK)
        return;
    m_model.SetRule(row, dialog.GetRule());
    ShowRuleRow(row);
}

void CBBSItemMatchRule::OnDelete() {
    const std::vector<int> selected = SelectedRows(m_rules);
    m_model.DeleteRows(selected);
    // Deletes from the bottom up, since a removed row moves those below it. With rows 1 and 3
    // selected, removing 1 first would turn the old row 3 into row 2, and the second call would
    // hit the old row 4.
    for (auto row = selected.rbegin(); row != selected.rend(); ++row)
        m_rules->DeleteItem(*row);
}

void CBBSItemMatchRule::TestItemRules() {
    if (m_job.IsBusy())
        return;
    // The job gets its own copy of the template, so edits made on the page while it runs do not
    // reach the test. Without a test address there is nothing to fetch and no job starts.
    const COXObject snapshot = m_model.TemplateSnapshot();
    if (snapshot.IsEmpty() || snapshot.GetValue(L"TestBBSURL").IsEmpty())
        return;
    // Works in two steps: the outer function uses only the snapshot and a static method of the
    // model, and the function it returns is the one that touches the model and the controls. Keep
    // page access out of the first step.
    m_job.Start([this, snapshot]() -> SpiderUi::CPageJob::Answer {
        const ChannelTest test = CBBSItemMatchRuleModel::TestChannels(snapshot);
        return [this, test] {
            // A page that was not fetched ends the test silently, and the channels and count of
            // the earlier test stay on show.
            if (!test.fetched)
                return;
            const CString error = m_model.ApplyTest(test);
            if (!error.IsEmpty()) {
                ShowPageBox(error, MB_OK | MB_ICONERROR);
                return;
            }
            FillChannels();
            m_count->SetLabel(ToWx(m_model.CountText()));
            // The count text may have a new width, so the sizer has to place the label again.
            Layout();
        };
    });
}

void CBBSItemMatchRule::SetTestChannel() {
    const std::vector<int> selected = SelectedRows(m_channels);
    // The model decides first; a row it refuses is not marked, so the red row is one the model has
    // accepted as test channel.
    if (selected.empty() || !m_model.SetTestChannel(selected.front()))
        return;
    m_channels->MarkTestRow(selected.front());
}

}  // namespace SpiderRuleCfg
