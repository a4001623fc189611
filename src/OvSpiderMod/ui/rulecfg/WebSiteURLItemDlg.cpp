/*
 * Runs an embeddable panel where the user enters a site address, fetches its page and narrows the
 * links found there. Create must succeed first, since the other methods use the controls it makes.
 * The buttons and the Enter key go through WindowProc, which logs exceptions. OnFetch downloads
 * and parses on m_worker, and a closure posted to the GUI thread hands the title and links to
 * SetFetchedPage. m_model holds the state, with ReadControls and ShowModel copying it from and to
 * the widgets.
 */
#include "OvSpiderMod/ui/rulecfg/WebSiteURLItemDlg.h"

#include <exception>

#include <wx/button.h>
#include <wx/imaglist.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/markup/OXHtmlParser.h"
#include "OrvoCmnDll/markup/OXURL.h"
#include "OrvoNetLib/HttpClient.h"
#include "OrvoPlatform/gui/GuiThread.h"
#include "OrvoPlatform/gui/TextWrap.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvComClient/metadata/ISysActInstContext.h"
#include "OvSpiderMod/ui/common/SpiderUiText.h"

namespace SpiderRuleCfg {

namespace {

const wchar_t* const kWord = L"URLHREFLIST";

wxStaticText* Label(wxWindow* parent, int id, const wchar_t* text) {
    auto* label = new wxStaticText(parent, wxID_ANY, ToWx(text));
    SpiderUi::SetResourceId(label, id);
    return label;
}

wxTextCtrl* Edit(wxWindow* parent, int id, long style = 0) {
    auto* edit = new wxTextCtrl(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, style);
    SpiderUi::SetResourceId(edit, id);
    return edit;
}

}  // namespace

CWebSiteURLItemDlg::CWebSiteURLItemDlg() = default;

CWebSiteURLItemDlg::~CWebSiteURLItemDlg() {
    // Waits for a running fetch, however long its request takes, because destroying a joinable
    // std::thread terminates the program.
    if (m_worker.joinable())
        m_worker.join();
}

bool CWebSiteURLItemDlg::Create(wxWindow* host, const wchar_t* contextXml) {
    if (!host || !wxPanel::Create(host, wxID_ANY, wxPoint(0, 0), host->GetClientSize()))
        return false;
    CString initial;
    int showDepth = 1;
    if (IOXWinApp* app = GetAppInterface()) {
        CObject* object = app->CreateRuntimeObj(1020);
        // A null object and one of another type both fail the cast, and delete on null does
        // nothing. A matching context is given back through Release instead.
        if (auto* context = dynamic_cast<ISysActInstContext*>(object)) {
            if (context->InitFromXML(contextXml ? contextXml : L"")) {
                initial = context->GetParam(L"PAM_INITWEBSITEURL", 1);
                showDepth = context->GetIntParam(L"PAM_SHOWSPIDERDEPTH", 1);
            }
            context->Release();
        } else {
            delete object;
        }
    }

    // Without wxTE_PROCESS_ENTER the box would send no wxEVT_TEXT_ENTER, which starts a fetch
    // below.
    m_address = Edit(this, kAddress, wxTE_PROCESS_ENTER);
    m_fetch = new wxButton(this, wxID_ANY, ToWx(SpiderUi::PageText(kWord, L"FETCH", L"获取")));
    SpiderUi::SetResourceId(m_fetch, kFetch);
    m_name = Edit(this, kName);
    m_depth = Edit(this, kDepth);
    m_nextPages = Edit(this, kNextPages);
    m_include = Edit(this, kInclude);
    m_exclude = Edit(this, kExclude);
    auto* apply = new wxButton(this, wxID_ANY, ToWx(L"应用"));
    SpiderUi::SetResourceId(apply, kApply);
    auto* hint = Label(this, kHint,
                       L"设置后只允许提取链接地址中包含有指定字符的信息,不填写为全部提取;可以同时指定多项,"
                       L"中间以逗号分隔,如:\"article,news\"");

    auto* grid = new wxFlexGridSizer(4, wxSize(6, 4));
    grid->AddGrowableCol(1);
    grid->Add(Label(this, 1046, L"网站地址:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_address, 1, wxEXPAND);
    // Takes the third of the four columns, so that the fetch button lands in the fourth.
    grid->AddSpacer(0);
    grid->Add(m_fetch);
    grid->Add(Label(this, 1269, L"网站名称:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_name, 1, wxEXPAND);
    wxStaticText* depthLabel = Label(this, kDepthLabel, L"采集深度:");
    grid->Add(depthLabel, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_depth);
    grid->Add(Label(this, 5048, L"地址包含:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_include, 1, wxEXPAND);
    grid->Add(Label(this, 4001, L"且不含:"), 0, wxALIGN_CENTER_VERTICAL);
    auto* excludeRow = new wxBoxSizer(wxHORIZONTAL);
    excludeRow->Add(m_exclude, 1, wxEXPAND);
    excludeRow->Add(apply, 0, wxLEFT, 4);
    grid->Add(excludeRow, 1, wxEXPAND);
    wxStaticText* nextPagesLabel = Label(this, kNextPagesLabel, L"列表翻页:");
    grid->Add(nextPagesLabel, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_nextPages);

    // The panel itself is the list's data source: ShowModel sets the row count and GetCell
    // supplies the texts.
    m_list = new SpiderLogList::COvLogListCtrl(this, *this, false);
    m_images = std::make_unique<wxImageList>(16, 16, true, 2);
    m_images->Add(SpiderLogList::SmallImage(10));
    m_images->Add(SpiderLogList::SmallImage(3));
    // SetImageList leaves ownership with the caller, hence the m_images member.
    m_list->SetImageList(m_images.get(), wxIMAGE_LIST_SMALL);
    m_list->AppendColumn(ToWx(SpiderUi::PageText(kWord, L"URLHREF", L"链接地址")), wxLIST_FORMAT_LEFT, 230);
    m_list->AppendColumn(ToWx(SpiderUi::PageText(kWord, L"URLTITLE", L"链接标题")), wxLIST_FORMAT_LEFT, 200);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 0, wxEXPAND | wxALL, 4);
    sizer->Add(hint, 0, wxEXPAND | wxLEFT | wxRIGHT, 4);
    sizer->Add(m_list, 1, wxEXPAND | wxALL, 4);
    SetSizer(sizer);
    // The fields are hidden, not removed. ReadControls still reads them, so the depth set further
    // down stays in the value.
    if (!showDepth) {
        depthLabel->Hide();
        m_depth->Hide();
        nextPagesLabel->Hide();
        m_nextPages->Hide();
    }
    // Must come before the lambda below captures the hint's label. That copy is the translated,
    // unbroken text, so each later wrap starts from it and not from lines already broken.
    SpiderUi::TranslateWindow(this, kWord);
    // The hint is longer than the panel is wide: it wraps at the panel's edge.
    auto wrap = [this, hint, text = hint->GetLabel()](int width) {
        // The 8 taken off by the callers is the sizer's border of 4 on both sides, so a panel 408
        // wide wraps at 400. A resize that changes just the height gives the same width and is
        // passed over, as is a panel too narrow to leave any.
        if (width > 0 && width != m_hintWidth) {
            m_hintWidth = width;
            // wx's Wrap breaks only at blanks, and the Chinese text has none.
            hint->SetLabel(WrapToWidth(text, [hint, width](const wxString& line) {
                return hint->GetTextExtent(line).GetWidth() <= width;
            }));
        }
    };
    wrap(GetClientSize().GetWidth() - 8);
    Bind(wxEVT_SIZE, [wrap](wxSizeEvent& event) {
        wrap(event.GetSize().GetWidth() - 8);
        // Skipped so that the panel's own size handling still lays out the sizer.
        event.Skip();
    });

    m_model.m_strAddress = initial;
    // The depth a new site gets from the site wizard too: at 1 a news site would take its start
    // page alone and none of the articles it links to.
    m_model.m_nDepth = GetAppUserParam(L"SPIDERDEPTH", 1);
    ShowModel();
    m_fetch->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { WindowProc(kCommandMessage, kFetch, 0); });
    m_address->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { WindowProc(kCommandMessage, kFetch, 0); });
    apply->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { WindowProc(kCommandMessage, kApply, 0); });
    m_list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& event) {
        // Read first, so that the word is added to what the include box holds now.
        ReadControls();
        m_model.AppendIncludeWord(static_cast<int>(event.GetIndex()));
        ShowModel();
    });
    Layout();
    Show();
    return true;
}

CString CWebSiteURLItemDlg::GetCell(int row, int col) const {
    // The row must lie below the count ShowModel last gave the list; it is not checked here.
    const CSiteURLItemModel::Row& item = m_model.GetRow(row);
    return col == 0 ? item.strURL : col == 1 ? item.strTitle : CString();
}

wxWindow* CWebSiteURLItemDlg::FindControl(int resourceId) const {
    for (wxWindow* child : GetChildren())
        if (SpiderUi::GetResourceId(child) == resourceId)
            return child;
    // Create gives m_list no tag, so the list is matched by its number here.
    return resourceId == kList ? m_list : nullptr;
}

void CWebSiteURLItemDlg::ReadControls() {
    m_model.m_strAddress = FromWx(m_address->GetValue());
    m_model.m_strName = FromWx(m_name->GetValue());
    long depth = 1;
    // Text that is not a whole number, such as "abc" or an empty box, keeps the former depth, and
    // a number is taken as it stands. The page count is stricter: 0 or less keeps the former count
    // too.
    m_model.m_nDepth = m_depth->GetValue().ToLong(&depth) ? static_cast<int>(depth) : m_model.m_nDepth;
    long pages = 0;
    if (m_nextPages->GetValue().ToLong(&pages) && pages > 0)
        m_model.m_nNextPages = static_cast<int>(pages);
    m_model.m_strInclude = FromWx(m_include->GetValue());
    m_model.m_strExclude = FromWx(m_exclude->GetValue());
}

void CWebSiteURLItemDlg::ShowModel() {
    m_address->ChangeValue(ToWx(m_model.m_strAddress));
    m_name->ChangeValue(ToWx(m_model.m_strName));
    m_depth->ChangeValue(wxString::Format("%d", m_model.m_nDepth));
    m_nextPages->ChangeValue(wxString::Format("%d", m_model.m_nNextPages));
    m_include->ChangeValue(ToWx(m_model.m_strInclude));
    m_exclude->ChangeValue(ToWx(m_model.m_strExclude));
    m_list->SetItemCount(m_model.GetRowCount());
    m_list->Refresh();
}

LRESULT CWebSiteURLItemDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Exceptions end here so that none passes into the caller or the event loop. The result is 0
    // whether the message was handled, unknown or failed.
    try {
        if (message == SpiderUi::kGetValueMessage || message == SpiderUi::kSetValueMessage) {
            HandleValueMessage(message, lParam);
            return 0;
        }
        if (message == kCommandMessage && wParam == kFetch)
            OnFetch();
        else if (message == kCommandMessage && wParam == kApply)
            OnApplyFilter();
    } catch (const std::exception& error) {
        g_AppLogger.LogError(L"Site address panel: message 0x%X failed: %S", message, error.what());
    } catch (...) {
        g_AppLogger.LogError(L"Site address panel: message 0x%X failed.", message);
    }
    return 0;
}

CString CWebSiteURLItemDlg::GetInPlaceValue() {
    // Takes in text typed since the last read, so the value matches what the panel shows.
    ReadControls();
    return m_model.GetValueXml();
}

void CWebSiteURLItemDlg::ResetInPlaceValue() {
    ReadControls();
    m_model.Reset();
    ShowModel();
}

void CWebSiteURLItemDlg::OnApplyFilter() {
    ReadControls();
    m_model.ApplyFilter();
    ShowModel();
}

void CWebSiteURLItemDlg::SetFetchedPage(const CString& title, const COXURLArray& links) {
    // The user may have typed in the other boxes while the fetch ran. ShowModel rewrites them all,
    // so without this read that text would be lost.
    ReadControls();
    m_model.SetPage(title, links);
    ShowModel();
}

void CWebSiteURLItemDlg::OnFetch() {
    // The flag is set here and cleared in the posted closure, both on the GUI thread, so it needs
    // no lock.
    if (m_fetching)
        return;
    ReadControls();
    if (m_model.m_strAddress.IsEmpty()) {
        wxMessageBox(ToWx(SpiderUi::PageText(kWord, L"SITEURLISEMPTY", L"请输入目标网站地址")), wxString(),
                     wxOK | wxICON_ERROR, this);
        return;
    }
    // The former worker has already posted its closure, its last step, so this join is short. It
    // cannot be left out: assigning to a joinable std::thread terminates the program.
    if (m_worker.joinable())
        m_worker.join();
    m_fetching = true;
    m_fetch->Disable();
    // The weak reference is made, read and dropped on the GUI thread only; the worker carries it.
    auto self = std::make_shared<wxWeakRef<CWebSiteURLItemDlg>>(this);
    const CString address = m_model.m_strAddress;
    // The worker gets a copy of the address and touches no member of the panel. The lambda is
    // mutable so that self can be moved out of it later.
    m_worker = std::thread([self, address]() mutable {
        auto links = std::make_shared<COXURLArray>();
        CString title;
        try {
            CHttpClient client;
            CString url = address, page;
            // If the download, the page or the parsing yields nothing, links and title stay empty
            // and are posted all the same, so the fetch button comes back after a failure too.
            if (client.GetHtmlFromUrl(url, page) && !page.IsEmpty()) {
                COXHtmlParser parser;
                if (parser.Parse(page, address, L"")) {
                    parser.GetHtmlUrlLink(*links);
                    title = parser.GetHtmlTitle();
                }
            }
        } catch (...) {
            // An exception leaving a std::thread function would terminate the program, so it is
            // logged here and the post below still runs.
            g_AppLogger.LogError(L"Site address panel: the fetch of %s failed.", address.GetString());
        }
        PostToGuiThread([self = std::move(self), links, title] {
            // Null once the panel has been destroyed; the result is then dropped.
            if (CWebSiteURLItemDlg* panel = self->get()) {
                // Cleared before the result is shown, so an exception in SetFetchedPage cannot
                // leave the panel stuck in the fetching state.
                panel->m_fetching = false;
                panel->m_fetch->Enable();
                panel->SetFetchedPage(title, *links);
            }
        });
    });
}

}  // namespace SpiderRuleCfg
