/*
 * Builds the wizard's frame and pages for one site rule and moves the user through them. DoModal
 * calls InitSheet, which makes the navigator and the mode's pages, loads them from the site and
 * shows the first. After that OnNextStep and OnPrevStep store what the step needs, ask the
 * navigator for the next key and call ShowWizardPage. The site rule is the state the pages share:
 * a page writes to it in SaveSiteRule, and later steps read the record sheet id, type and scripts
 * back from it. Events from the pages and their jobs drive the buttons, and while the busy count
 * is above zero navigation is refused.
 */
#include "OvSpiderMod/ui/rulecfg/WebSiteWizardSheet.h"

#include <wx/activityindicator.h>
#include <wx/button.h>
#include <wx/simplebook.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "OrvoAppLib/IGuiHost.h"
#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoNetLib/URLItem.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/metadata/ISysTableFields.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderSiteField.h"
#include "OvSpiderMod/ui/common/PageJob.h"
#include "OvSpiderMod/ui/common/SpiderUiText.h"
#include "OvSpiderMod/ui/rulecfg/BBSItemMatchRule.h"
#include "OvSpiderMod/ui/rulecfg/BBSTemplMatchRule.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteAttExtrPage.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteChkCodePage.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteExtrUrlPage.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteFldExtrPage.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteFldTrimPage.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteFltCtrlPage.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteHtmlSpanPage.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteInfoWizPage.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteLblWordsPage.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteMiscWizPage.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteNextUrlPage.h"
#include "OvSpiderMod/ui/rulecfg/WebSitePageUrlPage.h"
#include "OvSpiderMod/ui/rulecfg/WebSitePostDatPage.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteRecdFiltPage.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteSrhSitePage.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteUrlsWizPage.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteXScriptPage.h"
#include "OvSpiderMod/ui/rulecfg/WizardPage.h"
#include "OvSpiderMod/ui/rulecfg/model/WebSiteFldExtrPageModel.h"
#include "OvSpiderMod/ui/rulecfg/model/WebSiteInfoWizPageModel.h"
#include "OvSpiderMod/ui/rulecfg/model/WebSiteXScriptPageModel.h"

namespace SpiderRuleCfg {

namespace {

// Names the text section for both SheetText and TranslateWindow, so the sheet's words and its
// translated controls come from the same place.
constexpr const wchar_t* kWord = L"CFGWIZSHEET";

// One row of the title table: the lookup word and the text handed to PageText along with it.
struct PageTitle {
    const wchar_t* word;
    const wchar_t* text;
};

// Indexed directly by page key, so the rows must stay in the order of the WIZKEY values. Key 8,
// for example, reads the ninth row, SITEURLS. A row inserted or left out in the middle would give
// every later page its neighbour's title.
const PageTitle kTitles[WIZKEY_COUNT] = {
    {L"SITEINFO", L"基本信息"},         {L"SEARCHSITEINFO", L"搜索引擎基本信息"},
    {L"BBSTEMPL", L"论坛模板设置"},     {L"BBSFORUM", L"论坛频道识别"},
    {L"MISCINFO", L"站点访问选项"},     {L"CHECKCODE", L"网站验证码设置"},
    {L"POSTDATA", L"提交访问数据"},     {L"EXTRURLEX", L"提取特殊链接地址"},
    {L"SITEURLS", L"站点链接地址"},     {L"GATHERACT", L"采集过滤控制"},
    {L"PAGEURLS", L"分页记录采集"},     {L"RECDATTS", L"附件提取设置"},
    {L"EXTRSPAN", L"页面信息提取范围"}, {L"NEXTPAGE", L"页面重组设置"},
    {L"EXTRFIELD", L"字段抽取设置"},    {L"TRIMFIELD", L"字段内容处理"},
    {L"RECDFILT", L"记录过滤"},         {L"LABELWORD", L"内容标注"},
    {L"CUSTOMACTION", L"定制采集脚本"}, {L"CONFIGDONE", L"配置完成报告"},
};

CString SheetText(const wchar_t* word, const wchar_t* text) {
    return SpiderUi::PageText(kWord, word, text);
}

// The window gets wxID_ANY and the resource number is attached as a tag. The sheet's numbers, such
// as 1 for OK, are therefore not wx ids, and the handlers have to be bound on the button objects
// rather than by id.
wxButton* SheetButton(wxWindow* parent, int id, const CString& text) {
    auto* button = new wxButton(parent, wxID_ANY, ToWx(text));
    SpiderUi::SetResourceId(button, id);
    return button;
}

}  // namespace

// A key outside 0 to WIZKEY_COUNT - 1 gives an empty title instead of reading past the table.
CString WizardPageTitle(int key) {
    if (key < 0 || key >= WIZKEY_COUNT)
        return CString();
    return SheetText(kTitles[key].word, kTitles[key].text);
}

// Makes the frame and the event bindings but no pages, because the caller sets the site and the
// mode after construction; InitSheet adds the pages. The caption given here is replaced there too.
CWebSiteWizardSheet::CWebSiteWizardSheet(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, L"新增站点-配置向导", wxDefaultPosition, wxSize(720, 600),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    m_title = new wxStaticText(this, wxID_ANY, wxString());
    SpiderUi::SetResourceId(m_title, kTitle);
    m_title->SetFont(m_title->GetFont().Bold().Larger());
    m_indicator = new wxActivityIndicator(this);
    m_indicator->Hide();
    top->Add(m_title, 1, wxALIGN_CENTER_VERTICAL);
    top->Add(m_indicator, 0, wxALIGN_CENTER_VERTICAL);
    sizer->Add(top, 0, wxEXPAND | wxALL, 8);
    // A simplebook has no tabs of its own, so the user cannot change pages past ShowWizardPage and
    // its hide and show calls.
    m_book = new wxSimplebook(this);
    sizer->Add(m_book, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    m_back = SheetButton(this, kBack, SheetText(L"PREVSTEP", L"<<上一步"));
    m_next = SheetButton(this, kNext, SheetText(L"NEXTSTEP", L"下一步>>"));
    m_ok = SheetButton(this, kOK, SheetText(L"COMPLETE", L"完成"));
    m_cancel = SheetButton(this, kCancel, SheetText(L"CANCEL", L"取消"));
    for (wxButton* button : {m_back, m_next, m_ok, m_cancel})
        buttons->Add(button, 0, wxLEFT, 6);
    sizer->Add(buttons, 0, wxEXPAND | wxALL, 8);
    SetSizer(sizer);
    // Turns off wxDialog's own Escape handling, which would otherwise look for a cancel button.
    // The key hook below decides instead, so Escape obeys the busy check in OnCancel.
    SetEscapeId(wxID_NONE);

    m_back->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnPrevStep(); });
    m_next->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnNextStep(); });
    m_ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnFinish(); });
    m_cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); });
    // Escape and the close box are Cancel, refused like it while a page job runs.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE)
            OnCancel();
        else
            event.Skip();
    });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        // A close that cannot be vetoed goes through even while a job runs; refusing it would have
        // no effect.
        if (IsBusy() && event.CanVeto()) {
            event.Veto();
            return;
        }
        EndWizard(IDCANCEL);
    });
    Bind(SpiderUi::EVT_WIZARD_ENABLENEXT, &CWebSiteWizardSheet::OnEnableNext, this);
    Bind(SpiderUi::EVT_WIZARD_BUSY, &CWebSiteWizardSheet::OnWizardBusy, this);
    Bind(SpiderUi::EVT_WIZARD_JOINPROGRESS, &CWebSiteWizardSheet::OnJoinProgress, this);
}

CWebSiteWizardSheet::~CWebSiteWizardSheet() = default;

// An id of 0 or less means the site has not been stored yet. The answer shapes the whole sheet: an
// existing site can be finished with OK from any page, a new one has to be walked to its end.
bool CWebSiteWizardSheet::IsNewSite() const {
    return !m_pSpiderSite || m_pSpiderSite->GetSiteID() <= 0;
}

// Gives null for a page this wizard did not make, such as the record filter page when its flag is
// off. Callers use that null to skip optional pages.
CWizardPage* CWebSiteWizardSheet::FindPage(int key) const {
    for (CWizardPage* page : m_pages)
        if (page->GetKey() == key)
            return page;
    return nullptr;
}

// The book and m_pages must grow together, since ShowWizardPage uses an index in m_pages as the
// book's selection.
void CWebSiteWizardSheet::AddWizardPage(CWizardPage* page) {
    m_book->AddPage(page, wxString());
    m_pages.push_back(page);
}

// Null when there is no client object or the sheet id is not positive, so an unset id never
// reaches the client.
IResObject* CWebSiteWizardSheet::ReadSheet(int sheetId, int position) {
    IComClientObject* client = ::GetClientObject();
    return client && sheetId > 0 ? client->GetResObject(sheetId, position, nullptr) : nullptr;
}

// Gives the record sheet to the pages that work on its fields, then rebuilds the navigator's field
// list from it. It has to run again whenever the sheet changes, or the field walk would follow the
// old sheet's fields.
void CWebSiteWizardSheet::HandOutSheet(IResObject* sheet) {
    for (int key :
         {WIZKEY_FIELD, WIZKEY_RECDFILT, WIZKEY_LABELWORD, WIZKEY_SCRIPT, WIZKEY_ATTACH, WIZKEY_TRIM})
        if (CWizardPage* page = FindPage(key))
            page->SetResObject(sheet);
    // The second sheet is read just for a site of type 2 with a sub-sheet id; otherwise the
    // navigator is given a null one.
    IResObject* reply = nullptr;
    if (m_pSpiderSite->GetSubSheetID() > 0 && m_pSpiderSite->GetSiteType() == 2)
        reply = ReadSheet(m_pSpiderSite->GetSubSheetID(), m_nResPosition);
    m_nav->SetFields(m_nav->GatheredFields(sheet, reply));
}

// Needs m_pSpiderSite, which DoModal checks. The order matters: m_scripted decides the navigator's
// mode, the navigator must exist before HandOutSheet passes it fields, and the pages must exist
// before one is shown.
void CWebSiteWizardSheet::InitSheet() {
    const bool newSite = IsNewSite();
    m_scripted = m_pSpiderSite->GetSpiderMethod() == 2;
    const int hasRecordFilter = GetSpiderModFlag(L"PAM_SPIDER_HASRECORDFILTER");
    const int hasLabelWords = GetSpiderModFlag(L"PAM_SPIDER_HASLABELWORDS");
    // A scripted site is walked as a plain web site whatever mode the caller chose. The two flags
    // also decide below which optional pages are made, so the navigator and the page list agree.
    m_nav = std::make_unique<CWizardNavigator>(m_pSpiderSite, m_scripted ? SITEWIZ_WEBSITE : m_nWizardMode,
                                               hasRecordFilter, hasLabelWords);
    // The translation asks the caption's id "ID_CFGWIZSHEET_TITLE", which is also the search-engine
    // caption's: it is asked with that caption's text, so the package keeps one text for it.
    SetTitle(L"搜索引擎配置-配置向导");
    SpiderUi::TranslateWindow(this, kWord);
    // Chosen after TranslateWindow, which had to see the search-engine text. A scripted site takes
    // the new or edit caption even in search-engine mode.
    const CString caption = m_nWizardMode == SITEWIZ_SEARCHSITE && !m_scripted
                                ? SheetText(L"TITLE", L"搜索引擎配置-配置向导")
                            : newSite ? SheetText(L"NEWSITE", L"新建站点-配置向导")
                                      : SheetText(L"EDITSITE", L"编辑站点-配置向导");
    SetTitle(ToWx(caption));

    if (m_scripted || m_nWizardMode == SITEWIZ_WEBSITE) {
        auto* info = new CWebSiteInfoWizPage(m_book, WIZKEY_BASEINFO, WizardPageTitle(WIZKEY_BASEINFO));
        // The queries and preset ids are set before LoadSiteRule so that they are in place when
        // the page fills itself.
        info->SetListQuery(m_strListTableSQL, m_strListItemSQL, m_nSqlExePos);
        if (newSite)
            info->SetPresetIDs(m_nPresetSheetID, m_nPresetItemID);
        info->LoadSiteRule(m_pSpiderSite);
        AddWizardPage(info);
    } else if (m_nWizardMode == SITEWIZ_SEARCHSITE) {
        auto* search = new CWebSiteSrhSitePage(m_book, WIZKEY_SEARCHSITE, WizardPageTitle(WIZKEY_SEARCHSITE));
        search->SetSheetQuery(m_strListTableSQL, m_nSqlExePos);
        if (newSite)
            search->SetPresetSheetID(m_nPresetSheetID);
        search->LoadSiteRule(m_pSpiderSite);
        AddWizardPage(search);
    } else {
        // The forum step hands out m_pResObject without reading it again, so in this mode the
        // sheet has to be read here.
        m_pResObject = ReadSheet(m_pSpiderSite->GetSYSRESID(), m_nResPosition);
        auto* templ = new CBBSTemplMatchRule(m_book, WIZKEY_BBSTEMPL, WizardPageTitle(WIZKEY_BBSTEMPL));
        AddWizardPage(templ);
        templ->LoadTemplate(m_pBBSTempl, m_pSpiderSite);
        auto* forum = new CBBSItemMatchRule(m_book, WIZKEY_BBSFORUM, WizardPageTitle(WIZKEY_BBSFORUM));
        AddWizardPage(forum);
        forum->SetTemplate(m_pBBSTempl);
        forum->SetTestSite(m_pSpiderSite);
    }
    m_nCurPage = m_nav->StartKey();
    if (m_scripted) {
        // A scripted site has its information page and no others, so there is nowhere to step to;
        // OK and Cancel remain.
        m_back->Hide();
        m_next->Hide();
    } else {
        std::vector<int> keys;
        // Relies on the keys from WIZKEY_PROXY to WIZKEY_TRIM being contiguous. A key added inside
        // that range without a branch below gets the placeholder page.
        for (int key = WIZKEY_PROXY; key <= WIZKEY_TRIM; ++key)
            keys.push_back(key);
        if (hasRecordFilter)
            keys.push_back(WIZKEY_RECDFILT);
        if (hasLabelWords)
            keys.push_back(WIZKEY_LABELWORD);
        keys.push_back(WIZKEY_SCRIPT);
        keys.push_back(WIZKEY_END);
        for (int key : keys) {
            CWizardPage* page = nullptr;
            if (key == WIZKEY_SPAN)
                page = new CWebSiteHtmlSpanPage(m_book, key, WizardPageTitle(key));
            else if (key == WIZKEY_SCRIPT)
                page = new CWebSiteXScriptPage(m_book, key, WizardPageTitle(key));
            else if (key == WIZKEY_URLFILTER)
                page = new CWebSiteFltCtrlPage(m_book, key, WizardPageTitle(key));
            else if (key == WIZKEY_ATTACH)
                page = new CWebSiteAttExtrPage(m_book, key, WizardPageTitle(key));
            else if (key == WIZKEY_FIELD)
                page = new CWebSiteFldExtrPage(m_book, key, WizardPageTitle(key));
            else if (key == WIZKEY_PROXY)
                page = new CWebSiteMiscWizPage(m_book, key, WizardPageTitle(key));
            else if (key == WIZKEY_LOGON)
                page = new CWebSiteChkCodePage(m_book, key, WizardPageTitle(key));
            else if (key == WIZKEY_SPECIALURL)
                page = new CWebSiteExtrUrlPage(m_book, key, WizardPageTitle(key));
            else if (key == WIZKEY_POSTDATA)
                page = new CWebSitePostDatPage(m_book, key, WizardPageTitle(key));
            else if (key == WIZKEY_NEXTPAGE)
                page = new CWebSiteNextUrlPage(m_book, key, WizardPageTitle(key));
            else if (key == WIZKEY_PAGEURLS)
                page = new CWebSitePageUrlPage(m_book, key, WizardPageTitle(key));
            else if (key == WIZKEY_RECDFILT)
                page = new CWebSiteRecdFiltPage(m_book, key, WizardPageTitle(key));
            else if (key == WIZKEY_LABELWORD)
                page = new CWebSiteLblWordsPage(m_book, key, WizardPageTitle(key));
            else if (key == WIZKEY_END)
                page = new CWebSiteEndWizdPage(m_book, key, WizardPageTitle(key));
            else if (key == WIZKEY_SITEURLS)
                page = new CWebSiteUrlsWizPage(m_book, key, WizardPageTitle(key));
            else if (key == WIZKEY_TRIM)
                page = new CWebSiteFldTrimPage(m_book, key, WizardPageTitle(key));
            else
                page = new CWizardPlaceholderPage(m_book, key, WizardPageTitle(key));
            page->LoadSiteRule(m_pSpiderSite);
            AddWizardPage(page);
        }
        // An existing site may be finished from its first page without a Next step, so its sheet
        // is handed out now. For a new web or search site the sheet is read when the first page is
        // left, once the user has chosen it.
        if (!newSite) {
            m_pResObject = ReadSheet(m_pSpiderSite->GetSYSRESID(), m_pSpiderSite->GetResAtPos());
            HandOutSheet(m_pResObject);
        }
    }
    // m_nCurPage already holds this key, so ShowWizardPage finds the same page as old and new and
    // hides none.
    ShowWizardPage(m_nCurPage);
    // A new site ends through the Next button, relabelled on the end page. A scripted one has no
    // Next button and keeps OK.
    if (newSite && !m_scripted)
        m_ok->Hide();
    Layout();
}

// InitSheet appends pages without removing earlier ones, so each run needs a sheet object of its
// own.
int CWebSiteWizardSheet::DoModal() {
    if (!m_pSpiderSite)
        return IDCANCEL;
    InitSheet();
    return ShowModal() == wxID_OK ? IDOK : IDCANCEL;
}

// Does nothing outside a modal run, where EndModal must not be called. Any answer but IDOK closes
// as a cancel.
void CWebSiteWizardSheet::EndWizard(int answer) {
    if (IsModal())
        EndModal(answer == IDOK ? wxID_OK : wxID_CANCEL);
}

void CWebSiteWizardSheet::FinishWizard() {
    if (m_save) {
        // A save refused (another user changed the site since it was read, its channel is gone)
        // keeps the wizard open with what was typed; nothing was stored.
        CString error;
        // Zero means the save was refused. Without m_save the wizard closes at once with IDOK, and
        // storing is left to the caller of DoModal.
        if (!m_save(error)) {
            if (IOXWinApp* app = GetAppInterface())
                if (IGuiHost* host = app->GetGuiHost())
                    host->MessageBox(nullptr, error, CString(), MB_OK | MB_ICONERROR);
            return;
        }
    }
    EndWizard(IDOK);
}

// Switches to the page of a key, or does nothing when the page was not made. Calling it for the
// page already on view refreshes it through OnShown but does not count as an arrival.
void CWebSiteWizardSheet::ShowWizardPage(int key) {
    CWizardPage* shown = FindPage(key);
    if (!shown)
        return;
    // Next stays off until the new page reports itself complete through OnEnableNext, so the old
    // page's state is not carried over.
    m_next->Disable();
    CWizardPage* old = FindPage(m_nCurPage);
    // Worked out before ChangeSelection, which changes what IsShown answers.
    const bool arriving = old != shown || !shown->IsShown();
    if (old && old != shown && old->IsShown())
        old->OnHidden();
    // Must be set before OnShown, because OnEnableNext drops reports from any page that is not the
    // current one.
    m_nCurPage = key;
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i] == shown)
            m_book->ChangeSelection(i);
    m_title->SetLabel(ToWx(shown->GetTitle()));
    UpdateWizardButtons();
    shown->OnShown();
    Layout();
    if (arriving)
        shown->OnArrived();
}

// Sets the buttons from the current key, the busy state and whether the site is new. A scripted
// sheet is left as InitSheet made it.
void CWebSiteWizardSheet::UpdateWizardButtons() {
    if (m_scripted)
        return;
    const bool newSite = IsNewSite();
    // Depends on the numeric order of the keys: pages up to WIZKEY_BBSTEMPL offer no way back.
    m_back->Show(m_nCurPage > WIZKEY_BBSTEMPL);
    // On the end page a new site finishes with this button, while an existing site has OK for that
    // and needs no Next.
    if (m_nCurPage == WIZKEY_END) {
        if (newSite)
            m_next->SetLabel(ToWx(SheetText(L"COMPLETE", L"完成")));
        else
            m_next->Hide();
    } else {
        if (newSite)
            m_next->SetLabel(ToWx(SheetText(L"NEXTSTEP", L"下一步>>")));
        else
            m_next->Show();
    }
    // Repeats what OnWizardBusy did, since the Show call above would bring Back up again during a
    // job.
    if (IsBusy() && !newSite)
        m_back->Hide();
    Layout();
}

// A page that was not made counts as stored, so a missing optional page does not stop a step.
int CWebSiteWizardSheet::StorePage(int key) {
    CWizardPage* page = FindPage(key);
    return page ? page->SaveSiteRule() : 1;
}

// Run after RemoveAllSiteFields, when rule pointers kept by the pages would no longer be valid.
// The navigator's walk restarts as well.
void CWebSiteWizardSheet::ResetFieldRules() {
    for (CWizardPage* page : m_pages)
        page->ResetFieldRules();
    m_nav->ResetFieldWalk();
}

void CWebSiteWizardSheet::SelectField(const WizField& field) {
    // The field page gets the sheet's field and the site's rule of it, made when missing.
    ISpiderSiteField* rule = m_pSpiderSite->FindSiteField(field.name, field.sheetId);
    if (!rule)
        rule = m_pSpiderSite->AddSiteField(field.name, field.type, field.sheetId);
    auto* page = dynamic_cast<CWebSiteFldExtrPage*>(FindPage(WIZKEY_FIELD));
    if (!page)
        return;
    // The current sheet is reused when the field belongs to it; a field of another sheet, such as
    // the sub-sheet, has its own sheet read by id.
    IResObject* sheet = m_pResObject && m_pResObject->GetSYSRESID() == field.sheetId
                            ? m_pResObject
                            : ReadSheet(field.sheetId, m_nResPosition);
    ISysTableFields* fields = sheet ? sheet->GetTableFields() : nullptr;
    // The field is null when its sheet cannot be read. It is set before the rule, so the page
    // knows its field when LoadFieldRule runs.
    page->SetCurrentField(fields ? fields->GetFieldByName(field.name) : nullptr);
    page->LoadFieldRule(rule);
}

void CWebSiteWizardSheet::HandOutTestURLs(bool toNextPage) {
    if (auto* field = dynamic_cast<CWebSiteFldExtrPage*>(FindPage(WIZKEY_FIELD)))
        field->SetTestURLs(m_arrTestURLs);
    if (auto* next = toNextPage ? dynamic_cast<CWebSiteNextUrlPage*>(FindPage(WIZKEY_NEXTPAGE)) : nullptr)
        next->SetTestURLs(m_arrTestURLs);
}

void CWebSiteWizardSheet::InitFieldCustomWizard() {
    m_nav->ResetFieldWalk();
    WizField field;
    if (m_nav->NextField(field)) {
        // The page's present edits go into their rule before SelectField replaces that rule. When
        // the sheet has no gathered field, nothing is stored or selected.
        StorePage(WIZKEY_FIELD);
        SelectField(field);
    }
}

// Runs in three stages: the work owed on leaving the current page, the navigator's choice of the
// next key, and the fetch that some pages start on arrival. A return inside the switch keeps the
// user on the same page.
void CWebSiteWizardSheet::OnNextStep() {
    // The method is public, so the button's state is checked here as well as by the button itself.
    if (IsBusy() || !m_next->IsEnabled())
        return;
    const int key = m_nCurPage;
    if (m_scripted) {
        if (StorePage(WIZKEY_BASEINFO))
            FinishWizard();
        return;
    }
    if (key == WIZKEY_END) {
        // The end page's button is 完成: a duplicate is refused here too, the wizard kept open.
        if (!RefuseSameSite() && !RefuseBrokenScript() && !RefuseSnapshotWithoutFolder())
            FinishWizard();
        return;
    }
    switch (key) {
        case WIZKEY_BASEINFO:
        case WIZKEY_SEARCHSITE: {
            // Taken before StorePage, which may change it. Going from sheet 12 to sheet 15 drops
            // the field rules, as they belong to the old sheet's fields; going from 0 to 15 on a
            // new site has nothing to drop.
            const int oldSheet = m_pSpiderSite->GetSYSRESID();
            if (!StorePage(key))
                return;
            const int newSheet = m_pSpiderSite->GetSYSRESID();
            if (oldSheet > 0 && newSheet > 0 && oldSheet != newSheet) {
                m_pSpiderSite->RemoveAllSiteFields();
                ResetFieldRules();
            }
            if (auto* fieldPage = dynamic_cast<CWebSiteFldExtrPage*>(FindPage(WIZKEY_FIELD)))
                fieldPage->LoadFieldRule(nullptr);
            IResObject* sheet = ReadSheet(newSheet, m_nResPosition);
            // Without a readable sheet the wizard stays here, and m_pResObject keeps its former
            // value because it is assigned afterwards.
            if (!sheet)
                return;
            m_pResObject = sheet;
            HandOutSheet(sheet);
            break;
        }
        case WIZKEY_BBSFORUM:
            HandOutSheet(m_pResObject);
            break;
        case WIZKEY_LOGON:
            StorePage(WIZKEY_LOGON);
            break;
        case WIZKEY_URLFILTER: {
            // The filters are stored before the links page is asked for sample pages, so the site
            // already holds them. The list is emptied first, or passing this step twice would
            // double its entries.
            StorePage(WIZKEY_URLFILTER);
            m_arrTestURLs.RemoveAll();
            if (CWizardPage* links = FindPage(WIZKEY_SITEURLS))
                links->CollectTestURLs(m_arrTestURLs);
            HandOutTestURLs(true);
            break;
        }
        case WIZKEY_PAGEURLS:
            InitFieldCustomWizard();
            break;
        case WIZKEY_SPAN:
            StorePage(WIZKEY_SPAN);
            if (m_pSpiderSite->GetSiteType() == 3) {
                // A single-page site: its own start request is the sample.
                CURLItem item;
                COvSpiderHelper::MakeRealSiteURL(m_pSpiderSite, item);
                COXURL start;
                start.SetURL(item.m_strURL, m_pSpiderSite->GetSiteName());
                start.m_strPostData = item.m_strPostData;
                start.m_strExtra = item.m_strReqHeaders;
                // Replaces whatever the filter step collected. The next-page page is not given
                // this sample, hence the false below.
                m_arrTestURLs.RemoveAll();
                m_arrTestURLs.AddURL(start);
                HandOutTestURLs(false);
            }
            break;
        case WIZKEY_SCRIPT:
            // Stored first, because RefuseBrokenScript checks the script held by the site, not the
            // text in the page.
            StorePage(WIZKEY_SCRIPT);
            if (RefuseBrokenScript())
                return;
            break;
        case WIZKEY_FIELD: {
            if (!m_pResObject)
                return;
            StorePage(WIZKEY_FIELD);
            if (RefuseBrokenScript())
                return;
            WizField field;
            // The walk moves on just when the navigator wants to stay on the field page. With
            // three gathered fields, the first chosen on entry, two presses select the second and
            // third and the next one leaves the page.
            if (m_nav->NextKey(WIZKEY_FIELD) == WIZKEY_FIELD && m_nav->NextField(field)) {
                SelectField(field);
                // The page is already on view, so it is refreshed directly; ShowWizardPage would
                // switch Next off and go through the page change for nothing.
                FindPage(WIZKEY_FIELD)->OnShown();
                return;
            }
            break;
        }
        default:
            break;
    }
    // The finish value is tested before the range check. Any other negative answer leaves the
    // current page where it is.
    const int next = m_nav->NextKey(key);
    if (next == WIZNAV_FINISH)
        FinishWizard();
    else if (next >= 0)
        ShowWizardPage(next);
    // Both fetches start here and not in ShowWizardPage, so stepping back to these pages does not
    // fetch again. They follow the page change, so the page is current when its job reports.
    if (auto* special =
            next == WIZKEY_SPECIALURL ? dynamic_cast<CWebSiteExtrUrlPage*>(FindPage(next)) : nullptr)
        special->StartFetchStartPage();
    if (auto* links = next == WIZKEY_SITEURLS ? dynamic_cast<CWebSiteUrlsWizPage*>(FindPage(next)) : nullptr)
        links->StartSiteLinks();
}

// Going back never validates: a broken pattern or script is stopped by Next or at the finish. On
// the field page each press stores the current field and selects the previous one until the
// navigator names another key.
void CWebSiteWizardSheet::OnPrevStep() {
    if (IsBusy())
        return;
    const int key = m_nCurPage;
    if (key == WIZKEY_FIELD && m_nav->BackKey(WIZKEY_FIELD) == WIZKEY_FIELD) {
        StorePage(WIZKEY_FIELD);
        WizField field;
        if (m_nav->PrevField(field)) {
            SelectField(field);
            FindPage(WIZKEY_FIELD)->OnShown();
        }
        return;
    }
    const int back = m_nav->BackKey(key);
    if (back >= 0)
        ShowWizardPage(back);
    // Back from the filters: the links are recoloured by the filters as they are now.
    if (auto* links = key == WIZKEY_URLFILTER && back == WIZKEY_SITEURLS
                          ? dynamic_cast<CWebSiteUrlsWizPage*>(FindPage(back))
                          : nullptr)
        links->RecheckLinkRows();
}

// Finishes from any page by saving the pages in the navigator's order. The first page, or the
// first two in forum template mode, can refuse and stop the finish; the answers of the later ones
// are not looked at.
void CWebSiteWizardSheet::OnFinish() {
    if (IsBusy())
        return;
    CArray<int> order = m_nav->FinishOrder();
    const int firstPages = m_scripted || m_nWizardMode != SITEWIZ_BBSTEMPL ? 1 : 2;
    for (INT_PTR i = 0; i < order.GetSize(); ++i) {
        CWizardPage* page = FindPage(order[i]);
        if (!page)
            continue;
        if (i < firstPages) {
            if (!page->SaveSiteRule())
                return;
            continue;
        }
        // A hidden page stored its own edits when it was hidden; it reloads first, so that its
        // boxes do not overwrite what the first page changed since.
        if (page->GetKey() != m_nCurPage)
            page->LoadSiteRule(m_pSpiderSite);
        page->SaveSiteRule();
    }
    // Runs after the saves, since the checks read the site rule. They stop at the first refusal,
    // so the user gets one message at a time.
    if (!RefuseSameSite() && !RefuseBrokenScript() && !RefuseSnapshotWithoutFolder())
        FinishWizard();
}

// When the record filter page was not made, nothing is refused, because there would be no page on
// which to give the folder.
bool CWebSiteWizardSheet::RefuseSnapshotWithoutFolder() {
    // Left ticked without a folder on a page the user went back from: the run would save no
    // snapshot and say nothing. Its page is shown again, asking for the folder.
    if (!m_pSpiderSite || !m_pSpiderSite->GetSaveSnashHtml() ||
        !m_pSpiderSite->GetSaveSnashHtmlFolder().IsEmpty() || !FindPage(WIZKEY_RECDFILT))
        return false;
    ShowWizardPage(WIZKEY_RECDFILT);
    return true;
}

// Reports one error at a time: field patterns come first, and the script is checked when they
// compile and the site needs one. Without a GUI host no message appears, but the answer is still
// true.
bool CWebSiteWizardSheet::RefuseBrokenScript() {
    // A pattern or script that does not compile would find or run nothing in any run: said here,
    // with the wizard still open.
    if (!m_pSpiderSite)
        return false;
    CString error = CWebSiteFldExtrPageModel::PatternSyntaxError(m_pSpiderSite);
    if (error.IsEmpty() && m_pSpiderSite->GetNeedScript())
        error = CWebSiteXScriptPageModel::ScriptSyntaxError(m_pSpiderSite);
    if (error.IsEmpty())
        return false;
    if (IOXWinApp* app = GetAppInterface())
        if (IGuiHost* host = app->GetGuiHost())
            host->MessageBox(nullptr, error, CString(), MB_OK | MB_ICONERROR);
    return true;
}

// In forum template mode no duplicate check is made.
bool CWebSiteWizardSheet::RefuseSameSite() {
    // A site the store would refuse as a duplicate is refused here, with the wizard still open.
    if (m_nWizardMode == SITEWIZ_BBSTEMPL)
        return false;
    const CString same = CWebSiteInfoWizPageModel::SameSiteError(m_pSpiderSite);
    if (same.IsEmpty())
        return false;
    if (IOXWinApp* app = GetAppInterface())
        if (IGuiHost* host = app->GetGuiHost())
            host->MessageBox(nullptr, same, CString(), MB_OK | MB_ICONERROR);
    return true;
}

// Escape arrives here without passing the disabled Cancel button, so the busy check is needed here
// too.
void CWebSiteWizardSheet::OnCancel() {
    if (IsBusy())
        return;
    EndWizard(IDCANCEL);
}

void CWebSiteWizardSheet::OnEnableNext(wxCommandEvent& event) {
    // Only the page shown decides.
    if (event.GetEventObject() && event.GetEventObject() != FindPage(m_nCurPage))
        return;
    // A completeness report that arrives during a job counts as not complete, so it cannot switch
    // the buttons back on early.
    const bool complete = event.GetInt() != 0 && !IsBusy();
    m_next->Enable(complete);
    if (!IsNewSite())
        m_ok->Enable(complete);
}

// Counts overlapping jobs, so the buttons come back after the last one. With two jobs the count
// goes 0, 1, 2, 1, 0: the controls are locked at the first step and released at the last.
void CWebSiteWizardSheet::OnWizardBusy(wxCommandEvent& event) {
    if (event.GetInt()) {
        if (m_busyCount++ == 0) {
            m_cancel->Disable();
            m_ok->Disable();
            m_next->Disable();
            if (!IsNewSite())
                m_back->Hide();
            m_indicator->Show();
            m_indicator->Start();
            Layout();
        }
        return;
    }
    // An end without a matching start is ignored; a count below zero would make the next start
    // skip the locking.
    if (m_busyCount == 0 || --m_busyCount > 0)
        return;
    m_indicator->Stop();
    m_indicator->Hide();
    m_cancel->Enable();
    m_ok->Enable();
    // Switched on without conditions here and then corrected: UpdateWizardButtons restores which
    // buttons show, and ReportComplete has the page decide on Next again.
    m_next->Enable();
    UpdateWizardButtons();
    // The page says again whether Next may be pressed.
    if (CWizardPage* page = FindPage(m_nCurPage))
        page->ReportComplete();
}

// Puts a job's progress into the title label: the event's int is the page being joined and its
// extra long the total. With 2 and 5 the label reads the page title followed by [正在重组 第2页/共5页]. A
// translated format must keep one %s and two %d in that order.
void CWebSiteWizardSheet::OnJoinProgress(wxCommandEvent& event) {
    CWizardPage* page = FindPage(m_nCurPage);
    CString text;
    text.Format(SheetText(L"JOINPROGRESS", L"%s [正在重组 第%d页/共%d页]").GetString(),
                page ? page->GetTitle().GetString() : L"", event.GetInt(),
                static_cast<int>(event.GetExtraLong()));
    m_title->SetLabel(ToWx(text));
}

}  // namespace SpiderRuleCfg
