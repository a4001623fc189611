#include "OvSpiderMod/ui/rulecfg/WebSiteChkCodePage.h"

#include <filesystem>

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoNetLib/URLItem.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/ui/common/Opener.h"
#include "OvSpiderMod/ui/common/SpiderUiText.h"
#include "OvSpiderMod/ui/rulecfg/WebBrowseDialog.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteUrlParamDlg.h"

namespace SpiderRuleCfg {

namespace {

using SpiderUi::Tagged;

wxStaticText* Label(wxWindow* parent, int id, const wchar_t* text) {
    return Tagged(new wxStaticText(parent, wxID_ANY, text), id);
}

wxTextCtrl* Box(wxWindow* parent, int id, bool multiLine = false) {
    return Tagged(new wxTextCtrl(parent, wxID_ANY, wxString(), wxDefaultPosition,
                                 wxSize(-1, multiLine ? 40 : -1), multiLine ? wxTE_MULTILINE : 0),
                  id);
}

wxSizer* Row(wxWindow* parent, int labelId, const wchar_t* label, wxWindow* control) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(Label(parent, labelId, label), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    row->Add(control, 1, wxEXPAND);
    return row;
}

}  // namespace

CWebSiteChkCodePage::CWebSiteChkCodePage(wxWindow* parent, int key, const CString& title)
    : CWizardPage(parent, key, title), m_job(this) {
    // Left: the log-on; right: the check code.
    auto* left = new wxBoxSizer(wxVERTICAL);
    auto* switches = new wxBoxSizer(wxHORIZONTAL);
    switches->Add(m_needLogin = Tagged(new wxCheckBox(this, wxID_ANY, L"网站需要登录"), kNeedLogin), 0,
                  wxRIGHT, 8);
    switches->Add(m_manual = Tagged(new wxCheckBox(this, wxID_ANY, L"手工登录"), kManual), 0, wxRIGHT, 8);
    switches->Add(m_multiLogon = Tagged(new wxCheckBox(this, wxID_ANY, L"需要多次登录"), kMultiLogon));
    left->Add(switches, 0, wxBOTTOM, 4);
    m_multiRow = new wxBoxSizer(wxHORIZONTAL);
    m_multiRow->Add(Label(this, 1575, L"每采集"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    m_multiRow->Add(m_maxRecords = Tagged(new wxSpinCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                                         wxDefaultSize, wxSP_ARROW_KEYS, 0, 1000000, 0),
                                          kMaxRecords),
                    0, wxRIGHT, 4);
    m_multiRow->Add(Label(this, 1576, L"条记录重新登录"), 0, wxALIGN_CENTER_VERTICAL);
    left->Add(m_multiRow, 0, wxBOTTOM, 4);
    auto* urlRow = Row(this, 1382, L"登录地址", m_loginURL = Box(this, kLoginURL));
    m_params =
        Tagged(new wxButton(this, wxID_ANY, ToWx(SiteCheckCodeText(L"RUNPARAM", L"登录参数"))), kParams);
    m_logonTest =
        Tagged(new wxButton(this, wxID_ANY, ToWx(SiteCheckCodeText(L"LOGONTEST", L"登录测试"))), kLogonTest);
    urlRow->Add(m_params, 0, wxLEFT, 4);
    urlRow->Add(m_logonTest, 0, wxLEFT, 4);
    left->Add(urlRow, 0, wxEXPAND | wxBOTTOM, 4);
    left->Add(Row(this, 1404, L"登录数据", m_loginData = Box(this, kLoginData, true)), 0, wxEXPAND | wxBOTTOM,
              4);
    m_requestRow = Row(this, 5009, L"请求数据", m_request = Box(this, kRequest, true));
    left->Add(m_requestRow, 0, wxEXPAND | wxBOTTOM, 4);
    left->Add(Row(this, 1544, L"成功标志", m_okFlag = Box(this, kOKFlag, true)), 0, wxEXPAND | wxBOTTOM, 4);
    left->Add(m_needCode = Tagged(new wxCheckBox(this, wxID_ANY, L"需要验证码"), kNeedCode));

    m_codeRows = new wxBoxSizer(wxVERTICAL);
    auto* atRow = Row(this, 5008, L"获取验证码地址", m_codeAtURL = Box(this, kCodeAtURL));
    atRow->Add(Tagged(new wxButton(this, wxID_ANY, L"获取"), kFetchCode), 0, wxLEFT, 4);
    m_codeRows->Add(atRow, 0, wxEXPAND | wxBOTTOM, 4);
    const wchar_t* radioTexts[] = {L"使用特征符匹配", L"使用正则表达式", L"使用前后标识符获取",
                                   L"指定验证码所在地址"};
    const int radioIds[] = {kFeatureRadio, kRegexRadio, kMarksRadio, kAddressRadio};
    auto* radios = new wxGridSizer(2, wxSize(6, 2));
    for (int i = 0; i < 4; ++i) {
        m_radios[i] = Tagged(new wxRadioButton(this, wxID_ANY, radioTexts[i], wxDefaultPosition,
                                               wxDefaultSize, i == 0 ? wxRB_GROUP : 0),
                             radioIds[i]);
        radios->Add(m_radios[i]);
    }
    m_codeRows->Add(radios, 0, wxBOTTOM, 4);
    m_methodRows[0] = Row(this, 1413, L"识别特征符", m_feature = Box(this, kFeature));
    m_methodRows[1] = Row(this, 1412, L"正则表达式", m_regex = Box(this, kRegex));
    m_methodRows[2] = new wxBoxSizer(wxVERTICAL);
    m_methodRows[2]->Add(Row(this, 1414, L"前标识", m_preFix = Box(this, kPreFix, true)), 0,
                         wxEXPAND | wxBOTTOM, 4);
    m_methodRows[2]->Add(Row(this, 1416, L"后标识", m_subFix = Box(this, kSubFix, true)), 0, wxEXPAND);
    for (int i = 0; i < 3; ++i)
        m_codeRows->Add(m_methodRows[i], 0, wxEXPAND | wxBOTTOM, 4);
    m_codeRows->Add(m_codeAddress = Box(this, kCodeAddress), 0, wxEXPAND | wxBOTTOM, 4);
    auto* kindRow = new wxBoxSizer(wxHORIZONTAL);
    m_codeKind = Tagged(new wxChoice(this, wxID_ANY), kCodeKind);
    m_codeKind->Append(ToWx(SiteCheckCodeText(L"IMAGECHECKCODE", L"图片验证码")));
    m_codeKind->Append(ToWx(SiteCheckCodeText(L"TEXTCHECKCODE", L"文字验证码")));
    m_codeKind->SetSelection(0);
    kindRow->Add(m_codeKind, 0, wxRIGHT, 6);
    kindRow->Add(Label(this, 1395, L"验证码参数名"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    kindRow->Add(m_paramName = Box(this, kParamName), 1);
    m_codeRows->Add(kindRow, 0, wxEXPAND | wxBOTTOM, 4);
    auto* codeRow = new wxBoxSizer(wxHORIZONTAL);
    codeRow->Add(Label(this, 1388, L"当前验证码"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    codeRow->Add(Box(this, kCurrentCode), 1, wxRIGHT, 4);
    m_picture = Tagged(new wxStaticBitmap(this, wxID_ANY, wxBitmap(80, 30)), kPicture);
    m_picture->SetBackgroundColour(*wxWHITE);
    codeRow->Add(m_picture, 0, wxRIGHT, 4);
    codeRow->Add(m_fetchTest = Tagged(new wxButton(this, wxID_ANY, L"获取测试"), kFetchTest), 0, wxRIGHT, 4);
    codeRow->Add(m_source = Tagged(new wxButton(this, wxID_ANY, L"HTML源码"), kSource));
    m_codeRows->Add(codeRow, 0, wxEXPAND);

    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(left, 1, wxEXPAND | wxALL, 8);
    sizer->Add(m_codeRows, 1, wxEXPAND | wxALL, 8);
    SetSizer(sizer);
    SpiderUi::TranslateWindow(this, L"SITECHECKCODE");

    if (!m_model.hasAntiSpider) {
        m_multiLogon->SetValue(false);
        m_multiLogon->Hide();
    }
    m_params->SetLabel(ToWx(m_model.hasRunParam ? SiteCheckCodeText(L"RUNPARAM", L"登录参数")
                                                : SiteCheckCodeText(L"AUTOPARAM", L"自动设置")));
    m_radios[CLogonRuleModel::kGivenAddress]->SetValue(true);

    Bind(wxEVT_BUTTON, &CWebSiteChkCodePage::OnButton, this);
    auto rules = [this](wxCommandEvent& event) {
        event.Skip();
        ReadControls();
        if (event.GetEventObject() == m_needLogin)
            m_model.SetNeedLogin(m_model.needLogin);
        if (event.GetEventObject() == m_manual)
            m_model.SetManualLogon(m_model.manualLogon);
        ShowModel();
    };
    Bind(wxEVT_CHECKBOX, rules);
    Bind(wxEVT_RADIOBUTTON, rules);
    ApplyLayout();
}

CWebSiteChkCodePage::~CWebSiteChkCodePage() {
    m_job.Wait();
}

void CWebSiteChkCodePage::ApplyLayout() {
    const bool login = m_needLogin->GetValue();
    const bool manual = m_manual->GetValue();
    m_loginURL->Enable(login);
    m_manual->Enable(login);
    for (wxWindow* control : std::initializer_list<wxWindow*>{m_loginData, m_okFlag, m_request})
        control->Enable(login && !manual);
    m_multiLogon->Enable(login);
    m_needCode->Enable(!manual);
    m_params->Enable(!manual);
    GetSizer()->Layout();
    auto* left = GetSizer()->GetItem(static_cast<size_t>(0))->GetSizer();
    left->Show(m_multiRow, m_multiLogon->IsShown() && m_multiLogon->GetValue(), true);
    const bool code = m_needCode->GetValue();
    left->Show(m_requestRow, !code, true);
    m_codeRows->ShowItems(code);
    if (code)
        for (int i = 0; i < 3; ++i)
            m_codeRows->Show(m_methodRows[i], m_model.methodIndex == i, true);
    CheckComplete();
    Layout();
}

void CWebSiteChkCodePage::ShowModel() {
    m_needLogin->SetValue(m_model.needLogin != 0);
    m_multiLogon->SetValue(m_model.needMultiLogon != 0);
    m_maxRecords->SetValue(m_model.onceLogonMaxGatherRecd);
    m_manual->SetValue(m_model.manualLogon != 0);
    m_loginURL->ChangeValue(ToWx(m_model.siteLoginURL));
    m_loginData->ChangeValue(ToWx(m_model.siteLoginData));
    m_request->ChangeValue(ToWx(m_model.siteLoginRequest));
    m_okFlag->ChangeValue(ToWx(m_model.logonOKFlag));
    m_needCode->SetValue(m_model.needCheckCode != 0);
    m_codeAtURL->ChangeValue(ToWx(m_model.checkCodeAtURL));
    m_radios[m_model.methodIndex]->SetValue(true);
    m_feature->ChangeValue(ToWx(m_model.featureText));
    m_regex->ChangeValue(ToWx(m_model.regexText));
    m_preFix->ChangeValue(ToWx(m_model.markPreFix));
    m_subFix->ChangeValue(ToWx(m_model.markSubFix));
    m_codeAddress->ChangeValue(ToWx(m_model.givenAddress));
    m_codeKind->SetSelection(m_model.checkCodeType ? 1 : 0);
    m_paramName->ChangeValue(ToWx(m_model.checkCodeParamName));
    ApplyLayout();
}

void CWebSiteChkCodePage::ReadControls() {
    m_model.needLogin = m_needLogin->GetValue() ? 1 : 0;
    m_model.needMultiLogon = m_multiLogon->GetValue() ? 1 : 0;
    m_model.onceLogonMaxGatherRecd = m_maxRecords->GetValue();
    m_model.manualLogon = m_manual->GetValue() ? 1 : 0;
    m_model.siteLoginURL = FromWx(m_loginURL->GetValue());
    m_model.siteLoginData = FromWx(m_loginData->GetValue());
    m_model.siteLoginRequest = FromWx(m_request->GetValue());
    m_model.logonOKFlag = FromWx(m_okFlag->GetValue());
    m_model.needCheckCode = m_needCode->GetValue() ? 1 : 0;
    m_model.checkCodeAtURL = FromWx(m_codeAtURL->GetValue());
    for (int i = 0; i < 4; ++i)
        if (m_radios[i]->GetValue())
            m_model.methodIndex = i;
    m_model.featureText = FromWx(m_feature->GetValue());
    m_model.regexText = FromWx(m_regex->GetValue());
    m_model.markPreFix = FromWx(m_preFix->GetValue());
    m_model.markSubFix = FromWx(m_subFix->GetValue());
    m_model.givenAddress = FromWx(m_codeAddress->GetValue());
    m_model.checkCodeType = m_codeKind->GetSelection() == 1 ? 1 : 0;
    m_model.checkCodeParamName = FromWx(m_paramName->GetValue());
}

void CWebSiteChkCodePage::LoadSiteRule(IOXSpiderSite* site) {
    if (!site)
        return;
    m_site = site;
    m_model.Load(site);
    ShowModel();
}

int CWebSiteChkCodePage::SaveSiteRule() {
    if (!m_site)
        return 0;
    ReadControls();
    return m_model.Save();
}

BOOL CWebSiteChkCodePage::CheckComplete() {
    ReadControls();
    const BOOL complete = m_model.CheckLogonRule();
    const bool idle = !m_job.IsBusy();
    m_fetchTest->Enable(idle && m_model.fetchTestEnabled);
    m_logonTest->Enable(idle && m_model.logonTestEnabled);
    m_source->Enable(idle && !m_codePage.IsEmpty());
    return complete;
}

void CWebSiteChkCodePage::OnButton(wxCommandEvent& event) {
    switch (SpiderUi::GetResourceId(dynamic_cast<wxWindow*>(event.GetEventObject()))) {
        case kFetchCode:
        case kFetchTest:
            OnFetchTest();
            break;
        case kLogonTest:
            OnLogonTest();
            break;
        case kParams:
            if (m_site && m_model.hasRunParam) {
                CWebSiteUrlParamDlg dialog(this, &m_site->GetExtrLogonParams());
                dialog.ShowModal();
            } else if (m_site) {
                OnCaptureLogon();
            }
            break;
        case kSource:
            if (!m_codePage.IsEmpty() && !m_job.IsBusy()) {
                const CString folder = COXAppUtility::GetAppFilePath() + L"/apptmp";
                std::error_code ignored;
                std::filesystem::create_directories(std::filesystem::path(folder.ToUtf8().GetString()),
                                                    ignored);
                const CString path = folder + L"/checkcode.txt";
                if (COXAppUtility::WriteToUTF8File(path, m_codePage.ToUtf8())) {
                    SpiderUi::NoteWrittenFile(path);
                    SpiderUi::OpenFile(path);
                }
            }
            break;
        default:
            event.Skip();
            break;
    }
}

void CWebSiteChkCodePage::OnCaptureLogon() {
    if (!m_site || m_job.IsBusy())
        return;
    CURLItem item;
    COvSpiderHelper::MakeRealSiteURL(m_site, item);
    BrowseOptions options;
    options.address = item.m_strURL;
    CWebBrowseDialog dialog(this, options);
    if (dialog.ShowModal() != wxID_OK)
        return;
    m_codeAtURL->ChangeValue(ToWx(dialog.GetAddress()));
    m_loginURL->ChangeValue(ToWx(dialog.GetAddress()));
    m_loginData->ChangeValue(ToWx(dialog.GetPostData()));
    ReportComplete();
}

void CWebSiteChkCodePage::OnFetchTest() {
    if (!m_site || m_job.IsBusy())
        return;
    SaveSiteRule();
    const CString address = m_site->GetCheckCodeAtURL();
    IOXSpiderSite* site = m_site;
    m_job.Start([this, site, address]() -> SpiderUi::CPageJob::Answer {
        CString page;
        CString error;
        const bool fetched = CLogonRuleModel::FetchCheckCodePage(site, address, page, error);
        const CString code = fetched ? CLogonRuleModel::FindCheckCode(site, page) : CString();
        return [this, fetched, page, error, code] {
            if (!fetched) {
                ShowPageBox(error, MB_OK | MB_ICONERROR);
                CheckComplete();
                return;
            }
            m_codePage = page;
            m_codeAddress->ChangeValue(ToWx(code));
            CheckComplete();
            if (m_site && m_site->GetCheckCodeType() == 0)
                FetchPicture(code);
        };
    });
    CheckComplete();
}

void CWebSiteChkCodePage::FetchPicture(const CString& address) {
    if (!m_site || address.IsEmpty() || m_job.IsBusy())
        return;
    const CString referer = m_site->GetCheckCodeAtURL();
    IOXSpiderSite* site = m_site;
    m_job.Start([this, site, address, referer]() -> SpiderUi::CPageJob::Answer {
        const CString path = CLogonRuleModel::DownloadCheckCodeImage(site, address, referer);
        return [this, path] {
            if (!path.IsEmpty())
                ShowPicture(path);
            CheckComplete();
        };
    });
}

bool CWebSiteChkCodePage::ShowPicture(const CString& path) {
    wxImage image;
    wxLogNull quiet;
    if (!image.LoadFile(ToWx(path), wxBITMAP_TYPE_ANY) || !image.IsOk())
        return false;
    m_picture->SetBitmap(wxBitmap(image));
    Layout();
    return true;
}

void CWebSiteChkCodePage::OnLogonTest() {
    if (!m_site || m_job.IsBusy())
        return;
    ReadControls();
    if (m_model.manualLogon) {
        // The manual log-on is tried in the browse dialog; its answer is not used.
        BrowseOptions options;
        options.address = m_model.siteLoginURL;
        CWebBrowseDialog dialog(this, options);
        dialog.ShowModal();
        return;
    }
    SaveSiteRule();
    IOXSpiderSite* site = m_site;
    m_job.Start([this, site]() -> SpiderUi::CPageJob::Answer {
        CString notes;
        const BOOL ok = CLogonRuleModel::TestLogon(site, &notes);
        return [this, ok, notes] {
            // The parameters that found nothing follow the answer.
            const CString more = notes.IsEmpty() ? CString() : L"\n\n" + notes;
            if (ok)
                ShowPageBox(SiteCheckCodeText(L"LOGONSUCCESS", L"登录网站成功") + more,
                            notes.IsEmpty() ? MB_OK | MB_ICONINFORMATION : MB_OK | MB_ICONWARNING);
            else
                ShowPageBox(SiteCheckCodeText(L"LOGONFAIL", L"登录网站失败") + more, MB_OK | MB_ICONERROR);
            CheckComplete();
        };
    });
    CheckComplete();
}

}  // namespace SpiderRuleCfg
