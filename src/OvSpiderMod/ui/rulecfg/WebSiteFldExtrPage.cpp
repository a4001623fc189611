/*
 * Builds the wizard page that edits one field's extraction rule and tries it on a fetched test
 * page. m_model holds the rule being edited: ShowModel copies it to the controls, ReadControls
 * copies it back, SaveSiteRule stores it, and ShowMethod shows the controls that fit the chosen
 * method. m_test holds the test links, the page and the attachments found. StartFetchTestPage gets
 * the page on m_job, and its answer goes on to TestExtractField and ShowTestResult. Custom value
 * kinds are windows made by other actions, hosted here and spoken to by window messages. A rule
 * must be loaded before a field can be tested.
 */
#include "OvSpiderMod/ui/rulecfg/WebSiteFldExtrPage.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/MessageTarget.h"
#include "OrvoPlatform/gui/WindowHandles.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/ui/common/InPlaceValue.h"
#include "OvSpiderMod/ui/common/SpiderUiText.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteRequeryDlg.h"

namespace SpiderRuleCfg {

namespace {

constexpr const wchar_t* kWord = L"FIELDEXTRACT";

using SpiderUi::Tagged;

// With both flags left out this is an editable single line of default height; a multi-line edit
// asks for a height of 44.
wxTextCtrl* Edit(wxWindow* parent, int id, bool multiLine = false, bool readOnly = false) {
    long style = (multiLine ? wxTE_MULTILINE : 0) | (readOnly ? wxTE_READONLY : 0);
    return Tagged(new wxTextCtrl(parent, wxID_ANY, wxString(), wxDefaultPosition,
                                 wxSize(-1, multiLine ? 44 : -1), style),
                  id);
}

}  // namespace

CWebSiteFldExtrPage::CWebSiteFldExtrPage(wxWindow* parent, int key, const CString& title)
    : CWizardPage(parent, key, title), m_job(this) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_fieldName = Edit(this, kFieldName, false, true);
    m_fieldInfo = Tagged(new wxStaticText(this, wxID_ANY, L"字段类型:  字段长度: 允许为空"), kFieldInfo);
    sizer->Add(m_fieldName, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 6);
    sizer->Add(m_fieldInfo, 0, wxALL, 6);

    // The position in these two arrays is the method number: ReadControls stores the button's
    // index in m_model.method, and ShowMethod compares that with the FLDMETHOD_ values. Texts and
    // ids must therefore keep the same order as those values.
    const wchar_t* methodTexts[] = {L"通过智能识别提取", L"通过正则表达式提取", L"指定一个特定的值",
                                    L"通过前后标识符提取"};
    const int methodIds[] = {kAutoReg, kRegExpr, kValue, kMarks};
    sizer->Add(RadioRow(this, m_methods, methodTexts, methodIds,
                        [this](wxCommandEvent& event, int method) {
                            event.Skip();
                            // The other controls are read first, because ShowMethod decides from
                            // the model's target and value kind as well as from the method.
                            ReadControls();
                            // Set after ReadControls, so the index that came with the event wins
                            // over what the scan of the buttons found.
                            m_model.method = method;
                            ShowMethod();
                        }),
               0, wxALL, 6);

    auto* rule = new wxFlexGridSizer(3, wxSize(6, 4));
    rule->AddGrowableCol(1);
    rule->Add(Tagged(new wxStaticText(this, wxID_ANY, L"前标识符"), 1414), 0, wxALIGN_CENTER_VERTICAL);
    rule->Add(m_start = Edit(this, kStart, true), 1, wxEXPAND);
    rule->Add(m_includePre = Tagged(new wxCheckBox(this, wxID_ANY, L"包含前标识符"), kIncludePre));
    rule->Add(Tagged(new wxStaticText(this, wxID_ANY, L"后标识符"), 1416), 0, wxALIGN_CENTER_VERTICAL);
    rule->Add(m_end = Edit(this, kEnd, true), 1, wxEXPAND);
    rule->Add(m_includeSub = Tagged(new wxCheckBox(this, wxID_ANY, L"包含后标识符"), kIncludeSub));
    rule->Add(Tagged(new wxStaticText(this, wxID_ANY, L"正则表达式"), 1444), 0, wxALIGN_CENTER_VERTICAL);
    rule->Add(m_expr = Edit(this, kExpr), 1, wxEXPAND);
    rule->Add(m_template = Tagged(new wxChoice(this, wxID_ANY), kTemplate));
    // The check boxes belong under the expression, in column 1, so empty cells are added on both
    // sides to fill the three-column row.
    rule->AddSpacer(0);
    auto* exprBoxes = new wxBoxSizer(wxHORIZONTAL);
    exprBoxes->Add(m_seprate = Tagged(new wxCheckBox(this, wxID_ANY, L"按该字段打散成多条记录"), kSeprate), 0,
                   wxRIGHT, 10);
    exprBoxes->Add(m_oneOnly = Tagged(new wxCheckBox(this, wxID_ANY, L"只取一个"), kOneOnly));
    rule->Add(exprBoxes);
    rule->AddSpacer(0);
    sizer->Add(rule, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);

    // Smart recognition: the target, its label or the alternate value.
    auto* smart = new wxBoxSizer(wxHORIZONTAL);
    smart->Add(Tagged(new wxStaticText(this, wxID_ANY, L"使用: "), 1437), 0,
               wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    smart->Add(m_target = Tagged(new wxChoice(this, wxID_ANY), kTarget), 0, wxRIGHT, 8);
    smart->Add(Tagged(new wxStaticText(this, wxID_ANY, L"识别标签:"), 5048), 0,
               wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    smart->Add(m_recogLabel = Edit(this, kRecogLabel), 1, wxRIGHT, 8);
    smart->Add(Tagged(new wxStaticText(this, wxID_ANY, L"备用值:"), 4013), 0,
               wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    smart->Add(m_alternate = Tagged(new wxChoice(this, wxID_ANY), kAlternate));
    sizer->Add(smart, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 6);
    // These lists are filled in the order of the model's tables, and the row number itself is
    // stored as autoTarget or alternate. Sorting a list or leaving a row out would change the
    // meaning of the stored numbers.
    for (const RecogTarget& target : CWebSiteFldExtrPageModel::RecogTargets())
        m_target->Append(ToWx(target.text));
    for (const FieldListEntry& value : CWebSiteFldExtrPageModel::AlternateValues())
        m_alternate->Append(ToWx(value.text));

    // A specific value: its kind and its text, translation or custom window.
    auto* value = new wxBoxSizer(wxHORIZONTAL);
    value->Add(Tagged(new wxStaticText(this, wxID_ANY, L"特定值类型"), 1448), 0,
               wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    value->Add(m_valueKind = Tagged(new wxChoice(this, wxID_ANY), kValueKind), 0, wxRIGHT, 8);
    value->Add(m_valueText = Edit(this, kValueText), 1, wxRIGHT, 4);
    value->Add(Tagged(new wxStaticText(this, wxID_ANY, L"由"), 1630), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
               4);
    value->Add(m_sourceField = Tagged(new wxChoice(this, wxID_ANY), kSourceField), 0, wxRIGHT, 4);
    value->Add(m_fromLanguage = Tagged(new wxChoice(this, wxID_ANY), kFromLanguage), 0, wxRIGHT, 4);
    value->Add(Tagged(new wxStaticText(this, wxID_ANY, L"翻译成"), 1629), 0,
               wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    value->Add(m_toLanguage = Tagged(new wxChoice(this, wxID_ANY), kToLanguage));
    // Empty for now: LoadCustomRuleActions puts the custom windows here, so this sizer must exist
    // before that call.
    m_customArea = new wxBoxSizer(wxHORIZONTAL);
    value->Add(m_customArea, 1, wxEXPAND);
    sizer->Add(value, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 6);
    // Both lists get the same languages in the same order, so translateFrom and translateTo are
    // row numbers into one table. Without translation they stay empty.
    if (m_model.hasTranslate)
        for (const TranslateLanguage& language : CWebSiteFldExtrPageModel::Languages()) {
            m_fromLanguage->Append(language.name);
            m_toLanguage->Append(language.name);
        }

    auto* flags = new wxBoxSizer(wxHORIZONTAL);
    flags->Add(m_keepHtml = Tagged(new wxCheckBox(this, wxID_ANY, L"保留字段值中的HTML代码"), kKeepHtml), 0,
               wxRIGHT, 10);
    flags->Add(m_extractAtt = Tagged(new wxCheckBox(this, wxID_ANY, L"提取该字段的附件"), kExtractAtt), 0,
               wxRIGHT, 10);
    flags->Add(m_valueIsAtt = Tagged(new wxCheckBox(this, wxID_ANY, L"字段值直接作为附件"), kValueIsAtt), 0,
               wxRIGHT, 10);
    // Offered while the site follows an article's own pages (the extraction range page).
    flags->Add(m_combinNextPage =
                   Tagged(new wxCheckBox(this, wxID_ANY, L"需要重组分页内容"), kCombinNextPage));
    sizer->Add(flags, 0, wxALL, 6);
    auto* defaults = new wxBoxSizer(wxHORIZONTAL);
    defaults->Add(Tagged(new wxStaticText(this, wxID_ANY, L"默认值:"), 5006), 0,
                  wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    defaults->Add(m_default = Edit(this, kDefault), 1);
    defaults->Add(m_dateChoice = Tagged(new wxChoice(this, wxID_ANY), kDateChoice), 1);
    // As with the targets, the row number is what the model keeps as dateChoice.
    for (const FieldListEntry& choice : CWebSiteFldExtrPageModel::DateChoices())
        m_dateChoice->Append(ToWx(choice.text));
    sizer->Add(defaults, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);

    // The test area.
    auto* test = new wxFlexGridSizer(2, wxSize(6, 4));
    test->AddGrowableCol(1);
    auto* testRow = new wxBoxSizer(wxHORIZONTAL);
    testRow->Add(m_testURL = Edit(this, kTestURL), 1, wxRIGHT, 4);
    m_fetch = Tagged(new wxButton(this, wxID_ANY, L"获取", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT),
                     kFetch);
    m_nextLink = Tagged(new wxButton(this, wxID_ANY, L">>", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT),
                        kNextLink);
    m_nextLink->SetToolTip(ToWx(FieldExtractText(L"NEXTURLTIP", L"下一个测试链接")));
    testRow->Add(m_fetch, 0, wxRIGHT, 2);
    testRow->Add(m_nextLink, 0);
    test->Add(Tagged(new wxStaticText(this, wxID_ANY, L"测试地址"), 1525), 0, wxALIGN_CENTER_VERTICAL);
    test->Add(testRow, 1, wxEXPAND);
    test->Add(Tagged(new wxStaticText(this, wxID_ANY, L"页面标题"), 1070), 0, wxALIGN_CENTER_VERTICAL);
    test->Add(m_testTitle = Edit(this, kTestTitle), 1, wxEXPAND);
    sizer->Add(test, 0, wxEXPAND | wxALL, 6);
    auto* resultRow = new wxBoxSizer(wxHORIZONTAL);
    resultRow->Add(m_caption = Tagged(new wxStaticText(this, wxID_ANY, wxString()), kCaption), 1,
                   wxALIGN_CENTER_VERTICAL);
    m_testButton = Tagged(new wxButton(this, wxID_ANY, L"测试"), kTest);
    m_viewSource = Tagged(new wxButton(this, wxID_ANY, L"源码"), kViewSource);
    m_showContent = Tagged(new wxButton(this, wxID_ANY, L"显示内容"), kShowContent);
    for (wxButton* button : {m_testButton, m_viewSource, m_showContent})
        resultRow->Add(button, 0, wxLEFT, 4);
    // The re-query flag and its settings, offered with "PAM_SPIDER_HASREQUERYVAL".
    m_requery = Tagged(new wxCheckBox(this, wxID_ANY, L"需要从其它地址重新获值"), kRequeryFlag);
    m_requeryButton = Tagged(new wxButton(this, wxID_ANY, L"设置..."), kRequery);
    resultRow->Add(m_requery, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 8);
    resultRow->Add(m_requeryButton, 0, wxLEFT, 4);
    // The settings button depends on the box, so a click on the box has to work out the button's
    // visibility again.
    m_requery->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& event) {
        event.Skip();
        ShowRequery();
    });
    m_requeryButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRequerySettings(); });
    sizer->Add(resultRow, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);
    m_result = Edit(this, kResult, true, true);
    m_attachments = Tagged(new wxListBox(this, wxID_ANY), kAttachments);
    // The attachment list and the result text take turns in the same area; the text is what shows
    // first.
    m_attachments->Hide();
    sizer->Add(m_result, 1, wxEXPAND | wxALL, 6);
    sizer->Add(m_attachments, 1, wxEXPAND | wxALL, 6);
    SetSizer(sizer);

    for (INT_PTR i = 0; i < CWebSiteFldExtrPageModel::TemplateNames().GetSize(); ++i)
        m_template->Append(ToWx(CWebSiteFldExtrPageModel::TemplateNames()[i]));
    m_template->SetSelection(0);
    SpiderUi::TranslateWindow(this, kWord);
    // Button 0 is smart recognition. It is hidden and not removed, so the other methods keep their
    // index.
    m_methods[0]->Show(m_model.hasAutoReg != 0);
    // The actions come before the list is filled, so that the kinds they add to the model can be
    // chosen. The rows must match ValueKinds() one for one, because ReadControls turns a row
    // number into a kind's code by position.
    LoadCustomRuleActions();
    for (const FieldListEntry& kind : m_model.ValueKinds())
        m_valueKind->Append(ToWx(kind.text));
    for (wxChoice* list : {m_target, m_alternate, m_valueKind, m_dateChoice})
        list->Bind(wxEVT_CHOICE, [this](wxCommandEvent& event) {
            event.Skip();
            // The new selection must be in the model before ShowMethod looks at it.
            ReadControls();
            if (event.GetEventObject() == m_target) {
                // Choosing a target may change the label held by the model, so the label is copied
                // back to its control. It comes after ReadControls, which would otherwise
                // overwrite the new label with the old text.
                m_model.ChooseTarget(m_target->GetSelection());
                m_recogLabel->ChangeValue(ToWx(m_model.recogLabel));
            }
            ShowMethod();
        });

    m_template->Bind(wxEVT_CHOICE, [this](wxCommandEvent& event) {
        event.Skip();
        // Other edits are read into the model first; the template then sets the expression there,
        // and only that one control needs a refresh.
        ReadControls();
        m_model.ChooseTemplate(m_template->GetSelection());
        m_expr->ChangeValue(ToWx(m_model.regExpr));
    });
    m_fetch->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { StartFetchTestPage(); });
    m_nextLink->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        CString url, title;
        // The busy test stands first, so NextLink is not called, and the position in the links
        // does not move, for a fetch that could not start.
        if (!m_job.IsBusy() && m_test.NextLink(url, title)) {
            m_testURL->ChangeValue(ToWx(url));
            m_testTitle->ChangeValue(ToWx(title));
            StartFetchTestPage();
        }
    });
    m_testButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // If the page held does not serve the address typed, a fetch is started and its answer
        // runs the test; otherwise the field is tested at once on the page held.
        if (m_test.NeedsFetch(FromWx(m_testURL->GetValue()).Trim()))
            StartFetchTestPage();
        else
            TestExtractField();
    });
    m_viewSource->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnViewPageSource(); });
    m_showContent->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // Switches to the attachments only if one of the two attachment boxes is ticked. From the
        // text view with a box ticked this gives false || false, so the list appears; with neither
        // ticked it gives false || true and the text stays. From the list it goes back to the text
        // in either case.
        m_showingContent = !m_showingContent || !(m_extractAtt->GetValue() || m_valueIsAtt->GetValue());
        m_showContent->SetLabel(m_showingContent ? L"显示内容" : L"显示附件");
        m_result->Show(m_showingContent);
        m_attachments->Show(!m_showingContent);
        Layout();
    });
    // Events have not run yet, so visibility and button states are set once by hand.
    ShowMethod();
    ShowRequery();
    UpdateTestButtons();
}

// The job's answer uses the page's controls and m_test, so they must outlive it.
CWebSiteFldExtrPage::~CWebSiteFldExtrPage() {
    m_job.Wait();
}

// A null site means "the same site again": SetResObject uses this to refresh what depends on the
// sheet.
void CWebSiteFldExtrPage::LoadSiteRule(IOXSpiderSite* site) {
    if (site)
        m_site = site;
    m_model.SetSite(m_site);
    if (m_model.hasTranslate) {
        // The source fields come from the sheet, so the choice is rebuilt on each load; its rows
        // follow SourceFields(), whose index is stored as sourceField.
        m_model.FillSourceFields(m_sheet);
        m_sourceField->Clear();
        for (ISysTableField* field : m_model.SourceFields())
            m_sourceField->Append(ToWx(field->GetFieldChnName()));
    }
    // Reads the current rule again, so edits that were not saved before this call are replaced by
    // the rule's values.
    if (m_model.GetRule())
        m_model.Load(m_model.GetRule());
    ShowModel();
}

// The base class goes first, so that the reload below works with the new sheet.
void CWebSiteFldExtrPage::SetResObject(IResObject* sheet) {
    CWizardPage::SetResObject(sheet);
    LoadSiteRule(nullptr);
}

// Asks the application to run each configured action, which answers with the handle of a window as
// text. Without the option, the application or the client object the page simply offers the
// built-in kinds.
void CWebSiteFldExtrPage::LoadCustomRuleActions() {
    if (!m_model.enableCustomRule)
        return;
    IOXWinApp* app = GetAppInterface();
    IComClientObject* client = ::GetClientObject();
    if (!app || !client)
        return;
    for (const CustomRuleAction& action : CWebSiteFldExtrPageModel::ParseCustomRuleActions(
             GetSpiderModParam(L"PAM_SPIDER_CUSTOMRULEACTION"))) {
        // An action that cannot be found, or further down one that gives no window, is skipped and
        // the rest are still tried; its kind is then not offered.
        ISysActInst* actInst = client->GetSysActInst(action.actInstId);
        if (!actInst)
            continue;
        COXObject args;
        args.SetValue(L"PAM_CREATEFLAG", L"64");
        // The page's own handle is passed as text, so that the action can create its window inside
        // this page.
        args.SetValue(L"PAM_INPLACEWND", HandleToText(GetWindowHandle(this)));
        args.SetValue(L"PAM_DIALOGCHILD", L"1");
        const CString context = app->BuildCurrentContext(&args, actInst, nullptr, nullptr);
        const HWND handle = HandleFromText(app->ActInvoke(action.actInstId, context));
        wxWindow* window = GetHandleWindow(handle);
        if (!window)
            continue;
        // A sizer can lay out only children of the window it belongs to, so a window created
        // elsewhere is moved here before it is added.
        if (window->GetParent() != this)
            window->Reparent(this);
        // Stays hidden until ShowMethod finds that its kind is chosen.
        window->Hide();
        m_customArea->Add(window, 1, wxEXPAND);
        // The action's id is the key, and CustomWindow looks a value kind up by the same number.
        m_customWindows[action.actInstId] = CustomWindowEntry{window, handle};
        m_model.AddCustomKind(action);
    }
}

// Null means the kind has no window of its own. The callers test for it and then send no message
// and show no window.
const CWebSiteFldExtrPage::CustomWindowEntry* CWebSiteFldExtrPage::CustomWindow(int kind) const {
    if (CWebSiteFldExtrPageModel::TakesText(kind) || kind == 8)
        return nullptr;  // a custom id equal to a built-in kind is that kind
    auto found = m_customWindows.find(kind);
    return found == m_customWindows.end() ? nullptr : &found->second;
}

// Shows or hides controls by resource id. It serves the captions, which have no members, and looks
// at the page's direct children only.
void CWebSiteFldExtrPage::ShowTags(std::initializer_list<int> ids, bool shown) {
    for (wxWindow* child : GetChildren())
        for (int id : ids)
            if (SpiderUi::GetResourceId(child) == id)
                child->Show(shown);
}

void CWebSiteFldExtrPage::SetCurrentField(ISysTableField* field) {
    m_model.SetCurrentField(field);
    m_fieldName->ChangeValue(ToWx(m_model.fieldNameInfo));
    m_fieldInfo->SetLabel(ToWx(m_model.fieldInfo));
}

// The test result on view came from the rule before, so it is cleared before the new rule is
// shown.
void CWebSiteFldExtrPage::LoadFieldRule(ISpiderSiteField* rule) {
    m_model.Load(rule);
    ClearTestResult();
    ShowModel();
}

void CWebSiteFldExtrPage::ResetFieldRules() {
    m_model.ResetRule();
}

// Fetches on arrival only while no page is held, so coming back to this page does not load the
// same one again.
void CWebSiteFldExtrPage::OnArrived() {
    if (m_test.GetPage().html.IsEmpty())
        StartFetchTestPage();
}

void CWebSiteFldExtrPage::SetTestURLs(const COXURLArray& links) {
    m_test.SetTestURLs(links);
    if (links.GetSize() == 0)
        return;         // the address and the page held stay
    ClearTestResult();  // the values were of the page dropped
    // Read after SetTestURLs, so it is the link the new list starts with; it fills the address and
    // title that the next fetch will use.
    const COXURL link = m_test.CurrentLink();
    m_testURL->ChangeValue(ToWx(link.m_strURL));
    m_testTitle->ChangeValue(ToWx(link.m_strTitle));
    UpdateTestButtons();
}

// Clears what is on view only; the page held in m_test is not touched and can be tested again.
void CWebSiteFldExtrPage::ClearTestResult() {
    m_caption->SetLabel(wxString());
    m_result->ChangeValue(wxString());
    m_attachments->Clear();
}

void CWebSiteFldExtrPage::ShowModel() {
    for (int i = 0; i < 4; ++i)
        m_methods[i]->SetValue(i == m_model.method);
    m_start->ChangeValue(ToWx(m_model.startMark));
    m_end->ChangeValue(ToWx(m_model.endMark));
    m_includePre->SetValue(m_model.includePre != 0);
    m_includeSub->SetValue(m_model.includeSub != 0);
    m_expr->ChangeValue(ToWx(m_model.regExpr));
    // A stored number outside the list leaves nothing selected. With five templates, 4 selects the
    // last one, while 5 or -1 gives wxNOT_FOUND.
    m_template->SetSelection(m_model.regTemplate >= 0 &&
                                     m_model.regTemplate < static_cast<int>(m_template->GetCount())
                                 ? m_model.regTemplate
                                 : wxNOT_FOUND);
    m_seprate->SetValue(m_model.seprate != 0);
    m_oneOnly->SetValue(m_model.oneOnly != 0);
    m_keepHtml->SetValue(m_model.keepHtml != 0);
    m_extractAtt->SetValue(m_model.extractAtt != 0);
    m_valueIsAtt->SetValue(m_model.valueIsAtt != 0);
    m_combinNextPage->SetValue(m_model.combinNextPage != 0);
    // The box is set even when it is hidden. ReadControls reads it regardless, so an unset box
    // would overwrite the rule's value on the next save.
    m_combinNextPage->Show(m_model.canGoNextPage && m_site && m_site->GetSpiderHtmlNextPage());
    m_default->ChangeValue(ToWx(m_model.defaultValue));
    m_requery->SetValue(m_model.requery != 0);
    // Comes after the box is set, because the settings button follows the box and not the model.
    ShowRequery();
    m_dateChoice->SetSelection(m_model.dateChoice);
    m_target->SetSelection(m_model.autoTarget);
    m_recogLabel->ChangeValue(ToWx(m_model.recogLabel));
    m_alternate->SetSelection(m_model.alternate);
    // The model keeps a kind's code while the list needs its row, hence the search; ReadControls
    // does the reverse.
    m_valueKind->SetSelection(CWebSiteFldExtrPageModel::IndexOf(m_model.ValueKinds(), m_model.valueKind));
    m_valueText->ChangeValue(ToWx(m_model.valueText));
    if (m_model.hasTranslate) {
        m_sourceField->SetSelection(m_model.SourceFields().empty() ? wxNOT_FOUND : m_model.sourceField);
        m_fromLanguage->SetSelection(m_model.translateFrom);
        m_toLanguage->SetSelection(m_model.translateTo);
    }
    // A custom kind keeps its value in its own window, so the value is sent there wrapped in an
    // XML property bag under SPIDERFIELD.
    if (const CustomWindowEntry* custom = CustomWindow(m_model.valueKind)) {
        COXObject bag;
        bag.SetValue(L"SPIDERFIELD", m_model.customValue);
        // The message carries the address of this local string. SendMessage returns only after the
        // window has handled it, so the string lives long enough; a posted message would not give
        // that.
        CString xml = bag.ToXML();
        ::SendMessage(custom->handle, SpiderUi::kSetValueMessage, 0, reinterpret_cast<LPARAM>(&xml));
    }
    ShowMethod();
}

// Copies the controls into the model, hidden ones included, so what was typed for one method is
// still there after switching to another and back.
void CWebSiteFldExtrPage::ReadControls() {
    for (int i = 0; i < 4; ++i)
        if (m_methods[i]->GetValue())
            m_model.method = i;
    m_model.startMark = FromWx(m_start->GetValue());
    m_model.endMark = FromWx(m_end->GetValue());
    m_model.includePre = m_includePre->GetValue();
    m_model.includeSub = m_includeSub->GetValue();
    m_model.regExpr = FromWx(m_expr->GetValue());
    m_model.regTemplate = m_template->GetSelection();
    m_model.seprate = m_seprate->GetValue();
    m_model.oneOnly = m_oneOnly->GetValue();
    m_model.keepHtml = m_keepHtml->GetValue();
    m_model.extractAtt = m_extractAtt->GetValue();
    m_model.valueIsAtt = m_valueIsAtt->GetValue();
    m_model.combinNextPage = m_combinNextPage->GetValue() ? 1 : 0;
    m_model.defaultValue = FromWx(m_default->GetValue());
    m_model.requery = m_requery->GetValue() ? 1 : 0;
    m_model.dateChoice = m_dateChoice->GetSelection();
    // Without a selection the target falls back to row 0, so autoTarget is not negative after a
    // read.
    m_model.autoTarget = m_target->GetSelection() < 0 ? 0 : m_target->GetSelection();
    m_model.recogLabel = FromWx(m_recogLabel->GetValue());
    m_model.alternate = m_alternate->GetSelection();
    const int kind = m_valueKind->GetSelection();
    // Turns the row into the kind's code: row 2 gives ValueKinds()[2].code, and no selection gives
    // -1. The test for a negative row also keeps the index valid.
    m_model.valueKind = kind < 0 ? -1 : m_model.ValueKinds()[static_cast<size_t>(kind)].code;
    m_model.valueText = FromWx(m_valueText->GetValue());
    m_model.sourceField = m_sourceField->GetSelection();
    m_model.translateFrom = m_fromLanguage->GetSelection();
    m_model.translateTo = m_toLanguage->GetSelection();
    // Cleared first, so the flag is true only if the kind chosen now has a window that was asked
    // for its value.
    m_model.customValueSet = false;
    // The window fills the local string through the pointer before SendMessage returns, which is
    // why it can be used right after.
    if (const CustomWindowEntry* custom = CustomWindow(m_model.valueKind)) {
        CString value;
        ::SendMessage(custom->handle, SpiderUi::kGetValueMessage, 0, reinterpret_cast<LPARAM>(&value));
        m_model.customValue = value;
        m_model.customValueSet = true;
    }
}

// Works from the model alone, so callers must bring the model up to date before calling it.
void CWebSiteFldExtrPage::ShowMethod() {
    const int method = m_model.method;
    const bool marks = method == FLDMETHOD_MARKS;
    const bool expr = method == FLDMETHOD_REGEXPR;
    const bool smart = method == FLDMETHOD_AUTOREG;
    const bool value = method == FLDMETHOD_VALUE;
    for (wxWindow* window : std::initializer_list<wxWindow*>{m_start, m_end, m_includePre, m_includeSub})
        window->Show(marks);
    ShowTags({1414, 1416}, marks);
    for (wxWindow* window : std::initializer_list<wxWindow*>{m_expr, m_template, m_seprate, m_oneOnly})
        window->Show(expr);
    ShowTags({1444}, expr);
    // Smart recognition: the label for an author, source or date target; title and body take an
    // alternate value unless the field takes a date.
    const CString key = CWebSiteFldExtrPageModel::TargetKey(m_model.autoTarget);
    // For example, smart recognition with the target TEXTPUBDATE shows the label edit, while the
    // same target under another method does not.
    const bool label = smart && (key == L"TEXTAUTHOR" || key == L"TEXTSOURCE" || key == L"TEXTPUBDATE");
    const bool alternate = smart && CWebSiteFldExtrPageModel::TakesAlternate(key) && !m_model.IsDateField();
    m_target->Show(smart);
    ShowTags({1437}, smart);
    m_recogLabel->Show(label);
    ShowTags({5048}, label);
    m_alternate->Show(alternate);
    ShowTags({4013}, alternate);
    // The default value: a date choice for a date-time field, else the text.
    ShowTags({5006}, !alternate);
    // The alternate value, the date choice and the default text share one role, and exactly one of
    // them shows: the alternate when it applies, else the date choice for a date field, else the
    // text.
    m_dateChoice->Show(!alternate && m_model.IsDateField());
    m_default->Show(!alternate && !m_model.IsDateField());
    // A specific value: the text, the translation row or the kind's own window.
    const int kind = m_model.valueKind;
    m_valueKind->Show(value);
    ShowTags({1448}, value);
    m_valueText->Show(value && CWebSiteFldExtrPageModel::TakesText(kind));
    // Kind 8 is translation, and its row shows only if the model offers translation as well.
    const bool translate = value && kind == 8 && m_model.hasTranslate;
    for (wxWindow* window : std::initializer_list<wxWindow*>{m_sourceField, m_fromLanguage, m_toLanguage})
        window->Show(translate);
    ShowTags({1630, 1629}, translate);
    const CustomWindowEntry* custom = value ? CustomWindow(kind) : nullptr;
    // With another method or a built-in kind, custom is null and each hosted window is hidden;
    // otherwise just the matching one shows.
    for (const auto& entry : m_customWindows)
        entry.second.window->Show(custom && entry.second.window == custom->window);
    // Showing and hiding does not move the neighbours by itself; the sizers have to be run again.
    Layout();
}

// Reports 1 whatever the model did with the values; completeness is asked separately through
// CheckComplete.
int CWebSiteFldExtrPage::SaveSiteRule() {
    ReadControls();
    m_model.Save();
    return 1;
}

// Also refreshes the test buttons, so their state follows the page held each time completeness is
// asked.
BOOL CWebSiteFldExtrPage::CheckComplete() {
    ReadControls();
    UpdateTestButtons();
    return m_model.IsComplete();
}

// Testing and viewing need source text as well as an idle job, while fetching needs just the idle
// job.
void CWebSiteFldExtrPage::UpdateTestButtons() {
    const bool busy = m_job.IsBusy();
    const bool hasSource = !m_test.SourceText(m_site).IsEmpty();
    m_fetch->Enable(!busy);
    m_nextLink->Enable(!busy);
    m_testButton->Enable(!busy && hasSource);
    m_viewSource->Enable(!busy && hasSource);
}

void CWebSiteFldExtrPage::StartFetchTestPage() {
    if (m_job.IsBusy())
        return;
    // Spaces around a pasted address are dropped, so an address of blanks counts as empty and
    // starts nothing.
    const CString url = FromWx(m_testURL->GetValue()).Trim();
    const CString title = FromWx(m_testTitle->GetValue());
    if (url.IsEmpty())
        return;
    // The site, the link and the texts are copied here, on the GUI thread, so the worker needs
    // neither the controls nor m_test.
    IOXSpiderSite* site = m_site;
    const COXURL link = m_test.CurrentLink();
    m_test.SetPage(FieldTestPage());            // a failed fetch leaves only what it returned
    ShowTestResult(CStringArray(), CString());  // no value of the page before stays in view
    // The worker reads the site's settings only; no page changes them while the wizard is busy.
    m_job.Start([site, link, url, title, this]() -> SpiderUi::CPageJob::Answer {
        FieldTestPage page = CFieldTestModel::FetchTestPage(site, link, url, title);
        // The page is copied into the answer, since the worker's local variable is gone by the
        // time the answer runs.
        return [this, page] {
            m_test.SetPage(page);
            m_testTitle->ChangeValue(ToWx(page.title));
            // Needed for a failed fetch too: that path does not reach TestExtractField, and the
            // buttons disabled at the start would stay disabled.
            UpdateTestButtons();
            if (page.ok)
                TestExtractField();
            else
                ShowTestResult(CStringArray(), m_test.FetchFailure());
        };
    });
    // Called after the start, so that the job counts as busy and the buttons turn grey.
    UpdateTestButtons();
}

// Without a rule or page text there is nothing to test, and the result on view stays as it is.
void CWebSiteFldExtrPage::TestExtractField() {
    if (m_job.IsBusy() || !m_model.GetRule() || m_test.GetPage().html.IsEmpty())
        return;
    // The test is given the rule object and not the controls, so the edits must be written to the
    // rule first.
    SaveSiteRule();
    CStringArray values = m_test.TestExtractField(m_site, m_model.GetRule(), m_sheet);
    ShowTestResult(values, m_test.GetReason());
    UpdateTestButtons();
}

void CWebSiteFldExtrPage::ShowTestResult(const CStringArray& values, const CString& reason) {
    // The count in the caption is the number of values passed in; the attachment figures come from
    // the last run held in m_test.
    m_caption->SetLabel(ToWx(CFieldTestModel::FormatCaption(m_model.extractAtt, m_test.attachments,
                                                            static_cast<int>(values.GetSize()))));
    // Without a value the result area says why; a script's fault shows after the value.
    m_result->ChangeValue(ToWx(CFieldTestModel::ResultText(values, reason)));
    // The list is rebuilt on each result even while it is hidden, so switching to it needs no
    // further work.
    m_attachments->Clear();
    for (INT_PTR i = 0; i < m_test.attachmentURLs.GetSize(); ++i)
        m_attachments->Append(ToWx(m_test.attachmentURLs[i]));
    Layout();
}

void CWebSiteFldExtrPage::OnViewPageSource() {
    if (m_job.IsBusy() || m_test.GetPage().html.IsEmpty())
        return;
    // Shows the same text that decides in UpdateTestButtons whether this button is enabled.
    ShowPageSource(m_test.SourceText(m_site));
    const CString folder = WizardTempFolder();
    const CStringArray& records = m_test.GetPage().records;
    // A page split into several records is also written out one file per record, numbered from 1:
    // three records give htmlsplit1.txt to htmlsplit3.txt. A single record would only repeat the
    // page, so no file is written.
    if (records.GetSize() > 1)
        for (INT_PTR i = 0; i < records.GetSize(); ++i) {
            CString block;
            block.Format(L"%s/htmlsplit%d.txt", folder.GetString(), static_cast<int>(i + 1));
            COXAppUtility::WriteToUTF8File(block, records[i].ToUtf8());
        }
}

// The box needs the option alone, while the button needs the option and a ticked box.
void CWebSiteFldExtrPage::ShowRequery() {
    m_requery->Show(m_model.hasRequery != 0);
    m_requeryButton->Show(m_model.hasRequery && m_requery->GetValue());
    Layout();
}

void CWebSiteFldExtrPage::OnRequerySettings() {
    ISpiderSiteField* rule = m_model.GetRule();
    // The dialog edits a rule and the test needs an idle job, so without either the click does
    // nothing.
    if (!rule || m_job.IsBusy())
        return;
    // The page's own test runs without the re-query.
    m_requery->SetValue(false);
    if (m_test.NeedsFetch(FromWx(m_testURL->GetValue()).Trim()))
        StartFetchTestPage();
    else
        TestExtractField();
    m_requery->SetValue(true);
    // Written to the rule before the dialog receives that same rule, so it starts from what the
    // controls show, with the re-query turned on.
    SaveSiteRule();
    CWebSiteRequeryDlg dialog(this, m_site, rule);
    const FieldTestPage& page = m_test.GetPage();
    dialog.SetTestPage(FromWx(m_testURL->GetValue()), page.title, page.html, page.headers);
    dialog.SetTestValue(FromWx(m_result->GetValue()));
    dialog.ShowModal();
}

}  // namespace SpiderRuleCfg
