/*
 * Builds the wizard page that edits a site's basic settings and moves their values between the
 * controls and m_model. ShowModel writes the model to the controls, ReadControls copies them back
 * before completeness checks, saves and access tests, and ApplyVisibility decides which controls
 * the current state calls for. An access test takes copies of its inputs on the GUI thread,
 * fetches on m_job and comes back through OnFetchDone, which merges the result into the model.
 * LoadSiteRule has to have stored a site before SaveSiteRule does any work.
 */
#include "OvSpiderMod/ui/rulecfg/WebSiteInfoWizPage.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/core/WinTypes.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvSpiderMod/ui/common/SpiderUiText.h"

namespace SpiderRuleCfg {

namespace {

constexpr const wchar_t* kWord = L"SITEBASEINFO";

using SpiderUi::Tagged;

// Captions made with id 0 are not looked up again, so they stay visible; a caption that must
// vanish with its control needs an id of its own for ShowTagged.
wxStaticText* Label(wxWindow* parent, int id, const wchar_t* text) {
    return Tagged(new wxStaticText(parent, wxID_ANY, text), id);
}

// No range check happens here: whatever ParseINT makes of the text goes into the model as it is.
int ReadInt(wxTextCtrl* edit) {
    return COXStringHelper::ParseINT(FromWx(edit->GetValue()));
}

// Looks at direct children only, so a tagged control has to have the page itself as its parent to
// be found; sizers do not count as parents. Every child with the id is switched, and the caller
// must run Layout afterwards.
void ShowTagged(wxWindow* parent, int id, bool show) {
    for (wxWindow* child : parent->GetChildren())
        if (SpiderUi::GetResourceId(child) == id)
            child->Show(show);
}

}  // namespace

CWebSiteInfoWizPage::CWebSiteInfoWizPage(wxWindow* parent, int key, const CString& title)
    : CWizardPage(parent, key, title), m_job(this) {
    // Two columns with gaps of 8 across and 6 down. The zero-based column 1, which holds the
    // controls, takes the spare width.
    auto* grid = new wxFlexGridSizer(2, wxSize(8, 6));
    grid->AddGrowableCol(1);
    // Adds exactly two cells per call, which keeps captions in column 0 and controls in column 1;
    // a lone extra Add on the grid would shift the rows after it.
    auto row = [&](int labelId, const CString& label, wxWindow* control) {
        grid->Add(Label(this, labelId, label.GetString()), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(control, 1, wxEXPAND);
    };
    m_address = Tagged(new wxTextCtrl(this, wxID_ANY), kAddress);
    m_test = Tagged(new wxButton(this, wxID_ANY, ToWx(SiteBaseText(L"TESTACCESS", L"访问测试"))), kTest);
    m_test->SetToolTip(ToWx(SiteBaseText(L"TESTACCESS", L"访问测试")));
    auto* addressRow = new wxBoxSizer(wxHORIZONTAL);
    addressRow->Add(m_address, 1, wxEXPAND | wxRIGHT, 4);
    addressRow->Add(m_test, 0);
    // This row is added by hand because its second cell is a sizer holding the address and the
    // test button, while the row helper accepts a single window.
    grid->Add(Label(this, 0, SiteBaseText(L"SITEURL", L"站点地址").GetString()), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(addressRow, 1, wxEXPAND);
    row(0, SiteBaseText(L"SITENAME", L"站点名称"), m_name = Tagged(new wxTextCtrl(this, wxID_ANY), kName));
    row(0, SiteBaseText(L"SITETYPE", L"站点类型"), m_type = Tagged(new wxChoice(this, wxID_ANY), kType));
    row(0, SiteBaseText(L"SITECODE", L"站点编码"), m_encode = Tagged(new wxChoice(this, wxID_ANY), kEncode));
    row(0, SiteBaseText(L"SAVESHEET", L"保存表单"),
        m_sheetList = Tagged(new wxChoice(this, wxID_ANY), kSheet));
    // From here on the captions carry their own ids, so ApplyVisibility can hide a caption
    // together with its control.
    row(kItemLabel, L"保存频道", m_item = Tagged(new wxChoice(this, wxID_ANY), kItem));
    row(kReplyLabel, L"回贴保存", m_reply = Tagged(new wxChoice(this, wxID_ANY), kReply));
    row(kScriptLabel, L"采集脚本", m_script = Tagged(new wxTextCtrl(this, wxID_ANY), kScript));
    row(kParamLabel, L"采集参数",
        m_param = Tagged(
            new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(-1, 48), wxTE_MULTILINE),
            kParam));
    row(kHeaderLabel, L"请求信息",
        m_header = Tagged(
            new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(-1, 48), wxTE_MULTILINE),
            kHeader));

    auto box = [this](int id, const wchar_t* text) {
        return Tagged(new wxCheckBox(this, wxID_ANY, text), id);
    };
    auto* boxes = new wxFlexGridSizer(2, wxSize(16, 4));
    boxes->Add(m_login = box(kLogin, L"该网站需要登录"));
    boxes->Add(m_reqHeader = box(kReqHeader, L"设置特定请求头"));
    boxes->Add(m_postData = box(kPostData, L"需要提交访问数据"));
    boxes->Add(m_specialURL = box(kSpecialURL, L"需要提取特殊的链接地址"));
    boxes->Add(m_proxy = box(kProxy, L"需要使用代理"));
    boxes->Add(m_needScript = box(kNeedScript, L"需要使用脚本"));
    boxes->Add(m_disableLog = box(kDisableLog, L"禁用采集日志"));

    auto* delayRow = new wxBoxSizer(wxHORIZONTAL);
    delayRow->Add(m_delay = box(kDelay, L"启用延时采集策略"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    delayRow->Add(Label(this, kDelayLabel, L"延时"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    delayRow->Add(m_delaySeconds = Tagged(new wxTextCtrl(this, wxID_ANY), kDelaySeconds), 0, wxRIGHT, 4);
    delayRow->Add(Label(this, kDelayUnit, L"秒"), 0, wxALIGN_CENTER_VERTICAL);
    auto* cycleRow = new wxBoxSizer(wxHORIZONTAL);
    cycleRow->Add(m_period = box(kPeriod, L"自动检测站点更新"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    cycleRow->Add(Label(this, kCycleLabel, L"更新周期:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    cycleRow->Add(m_cycle = Tagged(new wxTextCtrl(this, wxID_ANY), kCycle), 0, wxRIGHT, 4);
    cycleRow->Add(m_cycleUnit = Tagged(new wxChoice(this, wxID_ANY), kCycleUnit), 0);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 0, wxEXPAND | wxALL, 8);
    sizer->Add(boxes, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    sizer->Add(delayRow, 0, wxEXPAND | wxALL, 8);
    sizer->Add(cycleRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizer(sizer);

    // The encoding and cycle unit lists are filled once, here. ShowModel merely selects in them,
    // so they need their entries before it runs.
    for (INT_PTR i = 0; i < m_model.encodings.GetSize(); ++i)
        m_encode->Append(ToWx(m_model.encodings[i]));
    for (INT_PTR i = 0; i < m_model.cycleUnits.GetSize(); ++i)
        m_cycleUnit->Append(ToWx(m_model.cycleUnits[i]));
    FillChoice(m_type, m_model.siteTypes, m_model.typeIndex);
    SpiderUi::TranslateWindow(this, kWord);

    m_test->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnTestAccess(); });
    // Skip lets the choice event travel on to other handlers, such as those of a parent window,
    // after this page has reacted.
    m_type->Bind(wxEVT_CHOICE, [this](wxCommandEvent& event) {
        event.Skip();
        OnSiteTypeChange();
    });
    m_sheetList->Bind(wxEVT_CHOICE, [this](wxCommandEvent& event) {
        event.Skip();
        OnSheetChange();
    });
    // The user's own say on the log-on: a later access test no longer takes a notice's tick back.
    m_login->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& event) {
        event.Skip();
        m_model.ForgetNotice();
    });
    // These three boxes decide whether other controls are shown: the update cycle, the delay
    // seconds and the request header text. Toggling one therefore has to run ApplyVisibility
    // again.
    for (wxCheckBox* toggle : {m_period, m_delay, m_reqHeader})
        toggle->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& event) {
            event.Skip();
            ApplyVisibility();
        });
    // Shows the model's starting values and, through ApplyVisibility, hides what does not apply
    // before a site is loaded.
    ShowModel();
}

CWebSiteInfoWizPage::~CWebSiteInfoWizPage() {
    // A running fetch holds this page's pointer for its answer, so the job is waited for before
    // the controls and the model go away.
    m_job.Wait();
}

// Changes the model alone. The controls keep their old lists until ShowModel runs again.
void CWebSiteInfoWizPage::SetListQuery(const CString& sheetSql, const CString& itemSql, int sqlPos) {
    m_model.SetListQuery(sheetSql, itemSql, sqlPos);
}

void CWebSiteInfoWizPage::SetPresetIDs(int sheetId, int itemId) {
    m_model.SetPresetIDs(sheetId, itemId);
}

// Entries are appended in list order, so a selected position is also an index into the list, as
// ValueAt needs. An index outside the list selects nothing: with three entries, 2 picks the last
// one, while 3 or -1 gives wxNOT_FOUND. Selecting from code sends no choice event, so the change
// handlers do not run.
void CWebSiteInfoWizPage::FillChoice(wxChoice* choice, const CArray<WizListEntry>& list, int index) {
    choice->Clear();
    for (INT_PTR i = 0; i < list.GetSize(); ++i)
        choice->Append(ToWx(list[i].text));
    choice->SetSelection(index >= 0 && index < list.GetSize() ? index : wxNOT_FOUND);
}

void CWebSiteInfoWizPage::LoadSiteRule(IOXSpiderSite* site) {
    // A null site leaves the page, the model and the previously stored site untouched.
    if (!site)
        return;
    m_site = site;
    m_model.Load(site);
    ShowModel();
}

// The counterpart of ReadControls: a setting added to one must be added to the other, or the next
// ReadControls overwrites the model with whatever the control happens to hold. ChangeValue is used
// for text because, unlike SetValue, it sends no text event that would look like typing.
void CWebSiteInfoWizPage::ShowModel() {
    m_address->ChangeValue(ToWx(m_model.siteURL));
    m_name->ChangeValue(ToWx(m_model.siteName));
    FillChoice(m_type, m_model.siteTypes, m_model.typeIndex);
    // The model's index is checked against the entries really in the choice, since selecting a
    // position beyond them is invalid.
    m_encode->SetSelection(m_model.encodeIndex >= 0 &&
                                   m_model.encodeIndex < static_cast<int>(m_encode->GetCount())
                               ? m_model.encodeIndex
                               : wxNOT_FOUND);
    FillChoice(m_sheetList, m_model.sheets, m_model.sheetIndex);
    FillChoice(m_item, m_model.items, m_model.itemIndex);
    FillChoice(m_reply, m_model.replySheets, m_model.replyIndex);
    m_script->ChangeValue(ToWx(m_model.scriptPath));
    m_param->ChangeValue(ToWx(m_model.siteParam));
    m_header->ChangeValue(ToWx(m_model.requestHeader));
    m_login->SetValue(m_model.needLogin != 0);
    m_reqHeader->SetValue(m_model.useReqHeader != 0);
    m_postData->SetValue(m_model.needPostData != 0);
    m_specialURL->SetValue(m_model.extractSpecialURL != 0);
    m_proxy->SetValue(m_model.useProxy != 0);
    m_delay->SetValue(m_model.delayGather != 0);
    m_delaySeconds->ChangeValue(wxString::Format(L"%d", m_model.delaySeconds));
    m_period->SetValue(m_model.spiderPeriod != 0);
    m_cycle->ChangeValue(wxString::Format(L"%d", m_model.cycValue));
    m_cycleUnit->SetSelection(m_model.cycUnit);
    m_needScript->SetValue(m_model.needScript != 0);
    m_disableLog->SetValue(m_model.disableURLLog != 0);
    // The sheet can be chosen for a new site only; for an existing one the list is shown but
    // locked.
    m_sheetList->Enable(!m_model.IsExistingSite());
    // Has to come last, because visibility is worked out from the type, request header, delay and
    // period controls set above.
    ApplyVisibility();
}

// Reads hidden and disabled controls too, so a setting that is out of sight keeps its value in the
// model. A choice with nothing selected stores wxNOT_FOUND, which is -1, as its index.
void CWebSiteInfoWizPage::ReadControls() {
    m_model.siteURL = FromWx(m_address->GetValue());
    m_model.siteName = FromWx(m_name->GetValue());
    m_model.typeIndex = m_type->GetSelection();
    m_model.encodeIndex = m_encode->GetSelection();
    m_model.sheetIndex = m_sheetList->GetSelection();
    m_model.itemIndex = m_item->GetSelection();
    m_model.replyIndex = m_reply->GetSelection();
    m_model.scriptPath = FromWx(m_script->GetValue());
    m_model.siteParam = FromWx(m_param->GetValue());
    m_model.requestHeader = FromWx(m_header->GetValue());
    m_model.needLogin = m_login->GetValue();
    m_model.useReqHeader = m_reqHeader->GetValue();
    m_model.needPostData = m_postData->GetValue();
    m_model.extractSpecialURL = m_specialURL->GetValue();
    m_model.useProxy = m_proxy->GetValue();
    m_model.delayGather = m_delay->GetValue();
    m_model.delaySeconds = ReadInt(m_delaySeconds);
    m_model.spiderPeriod = m_period->GetValue();
    m_model.cycValue = ReadInt(m_cycle);
    m_model.cycUnit = m_cycleUnit->GetSelection();
    m_model.needScript = m_needScript->GetValue();
    m_model.disableURLLog = m_disableLog->GetValue();
}

// Combines flags from the model (scripted, anti-spider, log option, channel query) with the live
// state of the type choice and the boxes, so it works before ReadControls has copied a click. It
// changes no values, only what is shown or enabled.
void CWebSiteInfoWizPage::ApplyVisibility() {
    const bool scripted = m_model.IsScripted() != FALSE;
    // ValueAt turns the selected position into that entry's value, so the tests for 2 and 3 below
    // compare type values and not positions in the list.
    const int type = CWebSiteInfoWizPageModel::ValueAt(m_model.siteTypes, m_type->GetSelection());
    for (int id : {kScriptLabel, kScript, kParamLabel, kParam})
        ShowTagged(this, id, scripted);
    ShowTagged(this, kNeedScript, !scripted);
    for (int id : {kLogin, kPostData, kSpecialURL})
        ShowTagged(this, id, !scripted);
    // For type 2 on an unscripted site the request header box disappears and the reply sheet row
    // appears.
    ShowTagged(this, kReqHeader, !scripted && type != 2);
    ShowTagged(this, kReplyLabel, type == 2);
    ShowTagged(this, kReply, type == 2);
    // Follows the tick and not the type, so a box hidden while still ticked would leave the header
    // text on screen. OnSiteTypeChange clears the tick first for that reason.
    const bool header = !scripted && m_reqHeader->GetValue();
    ShowTagged(this, kHeaderLabel, header);
    ShowTagged(this, kHeader, header);
    // Type 3 greys the box out instead of hiding it.
    m_specialURL->Enable(type != 3);
    const bool antiSpider = m_model.hasAntiSpider != 0;
    // A scripted site gets the proxy box even without the anti-spider flag, but the delay box
    // depends on that flag alone. With the flag at 0 and a scripted site, the proxy box shows
    // while the delay box and its seconds stay hidden, ticked or not.
    ShowTagged(this, kProxy, antiSpider || scripted);
    ShowTagged(this, kDelay, antiSpider);
    for (int id : {kDelayLabel, kDelaySeconds, kDelayUnit})
        ShowTagged(this, id, antiSpider && m_delay->GetValue());
    for (int id : {kCycleLabel, kCycle, kCycleUnit})
        ShowTagged(this, id, m_period->GetValue());
    ShowTagged(this, kDisableLog, m_model.hasDisableURLLog != 0);
    ShowTagged(this, kItemLabel, m_model.HasChannelQuery() != FALSE);
    ShowTagged(this, kItem, m_model.HasChannelQuery() != FALSE);
    // Showing and hiding does not move the neighbours, so the sizers are run once after all the
    // changes.
    Layout();
}

// Unticks a box before the new type hides or disables it, since the user could no longer clear it
// afterwards. For a scripted site the type has no such effect and nothing changes.
void CWebSiteInfoWizPage::OnSiteTypeChange() {
    if (m_model.IsScripted())
        return;
    const int type = CWebSiteInfoWizPageModel::ValueAt(m_model.siteTypes, m_type->GetSelection());
    if (type == 2)
        m_reqHeader->SetValue(false);
    if (type == 3)
        m_specialURL->SetValue(false);
    ApplyVisibility();
}

// Rebuilds the channel list for the newly chosen sheet. The model's sheetIndex is not touched
// here; it catches up at the next ReadControls.
void CWebSiteInfoWizPage::OnSheetChange() {
    const int sheetId = CWebSiteInfoWizPageModel::ValueAt(m_model.sheets, m_sheetList->GetSelection());
    m_model.FillItemList(sheetId);
    FillChoice(m_item, m_model.items, m_model.itemIndex);
}

BOOL CWebSiteInfoWizPage::CheckComplete() {
    ReadControls();
    const BOOL complete = m_model.IsComplete();
    // The model may have altered the address while checking it. The box is rewritten only when the
    // text differs, because setting it each time would move the caret while the user types.
    if (m_address->GetValue() != ToWx(m_model.siteURL))
        m_address->ChangeValue(ToWx(m_model.siteURL));
    // The test button needs an address and an idle job, so it stays disabled while a fetch runs.
    m_test->Enable(!m_model.siteURL.IsEmpty() && !m_job.IsBusy());
    return complete;
}

// Returns 1 when the model saved, and 0 when no site was loaded or the save failed; in the second
// case the model's error text is shown.
int CWebSiteInfoWizPage::SaveSiteRule() {
    if (!m_site)
        return 0;
    ReadControls();
    if (!m_model.Save()) {
        ShowPageBox(m_model.errorText, MB_OK | MB_ICONERROR);
        return 0;
    }
    return 1;
}

void CWebSiteInfoWizPage::OnTestAccess() {
    ReadControls();
    // Trimmed first, so an address made of blanks counts as empty.
    m_model.siteURL.Trim();
    if (m_model.siteURL.IsEmpty()) {
        ShowPageBox(SiteBaseText(L"INPUTSITEURL", L"请输入采集该站点的入口地址"), MB_OK | MB_ICONERROR);
        return;
    }
    // Copies are taken here because the fetch runs off the GUI thread, where neither the controls
    // nor the model may be touched.
    const CString url = m_model.siteURL;
    const CString headerLines = m_model.AccessHeaderLines();
    const int encode = m_model.encodeIndex;
    // The outer function uses just the captured copies and the static FetchSite; it carries the
    // page pointer solely to hand it to the answer.
    m_job.Start([this, url, headerLines, encode]() -> SpiderUi::CPageJob::Answer {
        SiteFetchResult result = CWebSiteInfoWizPageModel::FetchSite(url, headerLines, encode);
        // The answer runs on the GUI thread only while the page exists.
        return [this, result] { OnFetchDone(result); };
    });
}

void CWebSiteInfoWizPage::OnFetchDone(const SiteFetchResult& result) {
    // The user may have gone on editing during the fetch. Reading the controls first keeps those
    // edits from being overwritten when the model is written back below.
    ReadControls();
    m_model.ApplyFetch(result);
    m_address->ChangeValue(ToWx(m_model.siteURL));
    m_encode->SetSelection(m_model.encodeIndex >= 0 &&
                                   m_model.encodeIndex < static_cast<int>(m_encode->GetCount())
                               ? m_model.encodeIndex
                               : wxNOT_FOUND);
    // A notice ticks the log-on; a page to gather after it takes that tick back.
    m_login->SetValue(m_model.needLogin != 0);
    // An error text takes precedence over a log-on notice, and the notice over the success
    // message. The site name is rewritten on success alone, so after an error or a notice the
    // typed name stays.
    if (!m_model.errorText.IsEmpty()) {
        ShowPageBox(m_model.errorText, MB_OK | MB_ICONERROR);
    } else if (!m_model.logonNotice.IsEmpty()) {
        ShowPageBox(m_model.logonNotice, MB_OK | MB_ICONINFORMATION);
    } else {
        m_name->ChangeValue(ToWx(m_model.siteName));
        ShowPageBox(SiteBaseText(L"ACCESSURLOK", L"访问目标站点的指定采集地址测试成功"),
                    MB_OK | MB_ICONINFORMATION);
    }
    // A failed fetch also gets the general failure message, unless the error already shown was
    // that very one. A failure with another errorId therefore brings up two boxes in a row.
    if (!result.ok && m_model.errorId != SiteBaseId(L"ACCESSURLFAIL"))
        ShowPageBox(SiteBaseText(L"ACCESSURLFAIL",
                                 L"访问目标站点的指定采集地址测试失败\r\n请检查输入的链接地址是否正确"),
                    MB_OK | MB_ICONERROR);
    ReportComplete();
}

}  // namespace SpiderRuleCfg
