#include "OvSpiderMod/ui/rulecfg/WebForumBBSItemDlg.h"

#include <exception>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "OrvoAppLib/IGuiHost.h"
#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvSpiderMod/ui/common/SpiderUiText.h"
#include "OvSpiderMod/ui/panels/OvLogListCtrl.h"

namespace SpiderRuleCfg {

namespace {

constexpr const wchar_t* kWord = L"BBSSITEFORUM";

using SpiderUi::Tagged;

wxStaticText* Label(wxWindow* parent, int id, const wchar_t* text) {
    return Tagged(new wxStaticText(parent, wxID_ANY, text), id);
}

}  // namespace

CWebForumBBSItemDlg::CWebForumBBSItemDlg() : m_job(this, this) {}

CWebForumBBSItemDlg::~CWebForumBBSItemDlg() {
    m_job.Wait();
}

bool CWebForumBBSItemDlg::Create(wxWindow* host) {
    if (!host || !wxPanel::Create(host, wxID_ANY, wxPoint(0, 0), host->GetClientSize()))
        return false;
    m_address = Tagged(
        new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER),
        kAddress);
    auto* recognise = Tagged(new wxButton(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                          wxBU_EXACTFIT | wxBU_NOTEXT),
                             kRecognise);
    recognise->SetBitmap(SpiderLogList::SmallImage(35));
    recognise->SetToolTip(L"识别论坛");
    m_templates = Tagged(new wxChoice(this, wxID_ANY), kTemplates);
    m_needLogon = Tagged(new wxCheckBox(this, wxID_ANY, L"该论坛需要登录"), kNeedLogon);
    m_user = Tagged(new wxTextCtrl(this, wxID_ANY), kUser);
    m_password =
        Tagged(new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD),
               kPassword);
    m_boards = Tagged(new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                     wxLC_REPORT | wxLC_HRULES | wxLC_VRULES),
                      kBoards);
    m_boards->EnableCheckBoxes();
    m_images = std::make_unique<wxImageList>(16, 16, true, 1);
    m_images->Add(SpiderLogList::SmallImage(21));
    m_boards->SetImageList(m_images.get(), wxIMAGE_LIST_SMALL);
    m_boards->AppendColumn(ToWx(BBSSiteForumText(L"BBSITEMNAME", L"论坛频道名称")), wxLIST_FORMAT_LEFT, 150);
    m_boards->AppendColumn(ToWx(BBSSiteForumText(L"BBSITEMURL", L"论坛频道地址")), wxLIST_FORMAT_LEFT, 250);

    auto* grid = new wxFlexGridSizer(3, wxSize(6, 6));
    grid->AddGrowableCol(1);
    grid->Add(Label(this, 0, L"论坛地址:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_address, 1, wxEXPAND);
    grid->Add(recognise);
    grid->AddSpacer(0);
    grid->Add(Label(this, kHint, L"点击以上按钮可以自动识别论坛类型,也可以选择:"), 0,
              wxALIGN_CENTER_VERTICAL);
    grid->AddSpacer(0);
    grid->AddSpacer(0);
    grid->Add(m_templates, 1, wxEXPAND);
    grid->Add(Tagged(new wxButton(this, wxID_ANY, L"应用论坛"), kApply));
    grid->AddSpacer(0);
    grid->Add(m_needLogon);
    grid->AddSpacer(0);
    auto* account = new wxBoxSizer(wxHORIZONTAL);
    account->Add(Label(this, kUserLabel, L"用户名:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    account->Add(m_user, 1, wxRIGHT, 8);
    account->Add(Label(this, kPasswordLabel, L"密码:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    account->Add(m_password, 0, wxRIGHT, 8);
    account->Add(Tagged(new wxButton(this, wxID_ANY, L"登录测试"), kLogonTest));
    grid->AddSpacer(0);
    grid->Add(account, 1, wxEXPAND);
    grid->AddSpacer(0);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 0, wxEXPAND | wxALL, 4);
    sizer->Add(m_boards, 1, wxEXPAND | wxALL, 4);
    SetSizer(sizer);
    SpiderUi::TranslateWindow(this, kWord);

    m_model.LoadTemplates();
    ShowModel();
    Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) {
        const int id = SpiderUi::GetResourceId(dynamic_cast<wxWindow*>(event.GetEventObject()));
        if (id == kRecognise || id == kApply || id == kLogonTest)
            WindowProc(kCommandMessage, static_cast<WPARAM>(id), 0);
        else
            event.Skip();
    });
    m_address->Bind(wxEVT_TEXT_ENTER,
                    [this](wxCommandEvent&) { WindowProc(kCommandMessage, kRecognise, 0); });
    m_needLogon->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { ApplyLogonFields(); });
    m_boards->Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent&) {
        wxMenu menu;
        menu.Append(kTickAll, ToWx(BBSSiteForumText(L"SELECTALLBBSITEM", L"选择全部板块")));
        menu.Append(kClearAll, ToWx(BBSSiteForumText(L"UNSELECTALLBBSITEM", L"反选全部板块")));
        PopupMenu(&menu);
    });
    Bind(wxEVT_MENU, [this](wxCommandEvent& event) {
        WindowProc(kCommandMessage, static_cast<WPARAM>(event.GetId()), 0);
    });
    Bind(SpiderUi::EVT_WIZARD_BUSY, &CWebForumBBSItemDlg::OnBusy, this);
    Layout();
    Show();
    return true;
}

LRESULT CWebForumBBSItemDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        if (message == SpiderUi::kGetValueMessage || message == SpiderUi::kSetValueMessage) {
            HandleValueMessage(message, lParam);
            return 0;
        }
        if (message != kCommandMessage)
            return 0;
        switch (static_cast<int>(wParam)) {
            case kRecognise:
                RecogniseForum();
                break;
            case kApply:
                ApplyForumTemplate();
                break;
            case kLogonTest:
                TestForumLogon();
                break;
            case kTickAll:
            case kClearAll:
                TickAllBoards(static_cast<int>(wParam) == kTickAll);
                break;
            default:
                break;
        }
    } catch (const std::exception& error) {
        g_AppLogger.LogError(L"Forum panel: message 0x%X failed: %S", message, error.what());
    } catch (...) {
        g_AppLogger.LogError(L"Forum panel: message 0x%X failed.", message);
    }
    return 0;
}

void CWebForumBBSItemDlg::ShowBox(const CString& text, unsigned int style) {
    IOXWinApp* app = GetAppInterface();
    IGuiHost* host = app ? app->GetGuiHost() : nullptr;
    if (host && !text.IsEmpty())
        host->MessageBox(nullptr, text, CString(), style);
}

void CWebForumBBSItemDlg::OnBusy(wxCommandEvent& event) {
    const bool busy = event.GetInt() != 0;
    for (int id : {kRecognise, kApply, kLogonTest})
        for (wxWindow* child : GetChildren())
            if (SpiderUi::GetResourceId(child) == id)
                child->Enable(!busy);
    SetCursor(busy ? wxCursor(wxCURSOR_WAIT) : wxNullCursor);
}

void CWebForumBBSItemDlg::ReadControls() {
    m_model.address = FromWx(m_address->GetValue());
    m_model.templIndex = m_templates->GetSelection();
    m_model.needLogon = m_needLogon->GetValue() ? 1 : 0;
    m_model.user = FromWx(m_user->GetValue());
    m_model.password = FromWx(m_password->GetValue());
    for (size_t i = 0; i < m_model.boards.size() && i < static_cast<size_t>(m_boards->GetItemCount()); ++i)
        m_model.boards[i].ticked = m_boards->IsItemChecked(static_cast<long>(i)) ? TRUE : FALSE;
}

void CWebForumBBSItemDlg::ShowModel() {
    m_address->ChangeValue(ToWx(m_model.address));
    m_templates->Clear();
    for (INT_PTR i = 0; i < m_model.templates.GetSize(); ++i)
        m_templates->Append(ToWx(m_model.templates[i].text));
    m_templates->SetSelection(m_model.templIndex);
    m_needLogon->SetValue(m_model.needLogon != 0);
    m_user->ChangeValue(ToWx(m_model.user));
    m_password->ChangeValue(ToWx(m_model.password));
    FillBoards();
    ApplyLogonFields();
}

void CWebForumBBSItemDlg::FillBoards() {
    m_boards->Freeze();
    m_boards->DeleteAllItems();
    for (size_t i = 0; i < m_model.boards.size(); ++i) {
        const long row = m_boards->InsertItem(static_cast<long>(i), ToWx(m_model.boards[i].name), 0);
        m_boards->SetItem(row, 1, ToWx(m_model.boards[i].url));
        m_boards->CheckItem(row, m_model.boards[i].ticked != FALSE);
    }
    m_boards->Thaw();
}

void CWebForumBBSItemDlg::ApplyLogonFields() {
    const bool shown = m_needLogon->GetValue();
    for (int id : {kUserLabel, kUser, kPasswordLabel, kPassword, kLogonTest})
        for (wxWindow* child : GetChildren())
            if (SpiderUi::GetResourceId(child) == id)
                child->Show(shown);
    Layout();
}

CString CWebForumBBSItemDlg::GetInPlaceValue() {
    ReadControls();
    return m_model.GetPanelValue();
}

void CWebForumBBSItemDlg::ResetInPlaceValue() {
    ReadControls();
    m_model.address.Empty();
    m_model.boards.clear();
    m_model.templSiteId = 0;
    m_model.templIndex = 0;
    ShowModel();
}

void CWebForumBBSItemDlg::TickAllBoards(bool ticked) {
    ReadControls();
    m_model.TickAll(ticked ? TRUE : FALSE);
    FillBoards();
}

void CWebForumBBSItemDlg::RecogniseForum() {
    if (m_job.IsBusy())
        return;
    ReadControls();
    const CString error = m_model.BeginRecognise();
    if (!error.IsEmpty()) {
        ShowModel();
        ShowBox(error, MB_OK | MB_ICONERROR);
        return;
    }
    const CString address = m_model.address;
    m_job.Start([this, address]() -> SpiderUi::CPageJob::Answer {
        const ForumLookup lookup = CForumItemPanelModel::Recognise(address);
        return [this, lookup] {
            ReadControls();
            const CString failed = m_model.EndRecognise(lookup);
            ShowModel();
            ShowBox(failed, MB_OK | MB_ICONERROR);
        };
    });
}

void CWebForumBBSItemDlg::ApplyForumTemplate() {
    if (m_job.IsBusy())
        return;
    ReadControls();
    CString error;
    if (!m_model.BeginApply(error)) {
        FillBoards();
        ShowBox(error, MB_OK | MB_ICONERROR);
        return;
    }
    const CString address = m_model.address;
    const int templId = m_model.SelectedTemplId();
    m_job.Start([this, address, templId]() -> SpiderUi::CPageJob::Answer {
        const ForumLookup lookup = CForumItemPanelModel::ApplyTemplate(address, templId);
        return [this, lookup] {
            ReadControls();
            const CString failed = m_model.EndApply(lookup);
            FillBoards();
            ShowBox(failed, MB_OK | MB_ICONERROR);
        };
    });
}

void CWebForumBBSItemDlg::TestForumLogon() {
    if (m_job.IsBusy())
        return;
    ReadControls();
    int siteId = m_model.templSiteId;
    if (siteId <= 0) {
        const CString error = m_model.BeginRecognise();
        if (!error.IsEmpty()) {
            ShowModel();
            ShowBox(error, MB_OK | MB_ICONERROR);
            ShowBox(BBSSiteForumText(L"NOFORUMTEMPL", L"没有相应的论坛模板"), MB_OK | MB_ICONERROR);
            return;
        }
    }
    const CString address = m_model.address;
    const CString user = m_model.user;
    const CString password = m_model.password;
    m_job.Start([this, address, siteId, user, password]() -> SpiderUi::CPageJob::Answer {
        const ForumLogonTest test = CForumItemPanelModel::TestLogon(address, siteId, user, password);
        return [this, test] {
            if (test.recognised) {
                ReadControls();
                const CString failed = m_model.EndRecognise(test.lookup);
                ShowModel();
                ShowBox(failed, MB_OK | MB_ICONERROR);
            }
            if (!test.errorText.IsEmpty())
                ShowBox(test.errorText, MB_OK | MB_ICONERROR);
            else if (test.tried && test.ok)
                ShowBox(BBSSiteForumText(L"LOGONFORUMOK", L"论坛登陆成功"), MB_OK | MB_ICONINFORMATION);
            else if (test.tried)
                ShowBox(BBSSiteForumText(L"LOGONFORUMFAILED", L"论坛登陆失败"), MB_OK | MB_ICONWARNING);
        };
    });
}

}  // namespace SpiderRuleCfg
