/*
 * Lets the user explore a site's links as a tree and set a few gathering options. A fetch starts
 * from the start address or an opened row, runs in the page's job, and returns a closure that adds
 * the links in batches through AddRows. The model is changed first and the tree told afterwards.
 * m_addingRows counts fetches from their start until their last batch is in, so each way out of
 * that path has to lower it exactly once. The options travel from site rule to controls in
 * LoadSiteRule and back in SaveSiteRule.
 */
#include "OvSpiderMod/ui/rulecfg/WebSiteUrlsWizPage.h"

#include <exception>

#include <wx/checkbox.h>
#include <wx/clipbrd.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/ui/common/Opener.h"
#include "OvSpiderMod/ui/common/SpiderUiText.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteURLListCtrl.h"

namespace SpiderRuleCfg {

namespace {

using SpiderUi::Tagged;

// The locker opens the clipboard and closes it on return; if it cannot be opened, nothing is
// copied. SetData takes ownership of the text object, so it must not be deleted here.
bool CopyText(const CString& text) {
    wxClipboardLocker locker;
    if (!locker)
        return false;
    return wxTheClipboard->SetData(new wxTextDataObject(ToWx(text)));
}

}  // namespace

CWebSiteUrlsWizPage::CWebSiteUrlsWizPage(wxWindow* parent, int key, const CString& title)
    : CWizardPage(parent, key, title), m_job(this) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_tree = Tagged(new CWebSiteURLListCtrl(this, m_model), kTree);
    sizer->Add(m_tree, 1, wxEXPAND | wxALL, 8);
    auto* settings = new wxBoxSizer(wxHORIZONTAL);
    settings->Add(Tagged(new wxStaticText(this, wxID_ANY, L"采集深度:"), 1429), 0,
                  wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    m_depth = Tagged(new wxSpinCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                    wxSP_ARROW_KEYS, 0, 100000, 0),
                     kDepth);
    settings->Add(m_depth, 0, wxRIGHT, 16);
    m_autoClassify = Tagged(new wxCheckBox(this, wxID_ANY, L"启用软件智能分类有效的信息"), kAutoClassify);
    m_gatherURLOnly = Tagged(new wxCheckBox(this, wxID_ANY, L"只采集最新信息链接地址"), kGatherURLOnly);
    settings->Add(m_autoClassify, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 16);
    settings->Add(m_gatherURLOnly, 0, wxALIGN_CENTER_VERTICAL);
    sizer->Add(settings, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizer(sizer);
    SpiderUi::TranslateWindow(this, L"SITEURLLIST");
    // Visibility is settled once, from what the model holds before a site is loaded. A hidden box
    // still carries its value: LoadSiteRule sets it and ReadControls reads it back.
    m_autoClassify->Show(m_model.hasAutoClass != 0);
    m_gatherURLOnly->Show(m_model.hasExtrOnlyURL != 0);

    m_tree->onOpen = [this](int id) { OpenLink(id); };
    m_tree->onCommand = [this](int command) { OnLinkCommand(command); };
}

CWebSiteUrlsWizPage::~CWebSiteUrlsWizPage() {
    // The job's closure holds this page and the site pointer, so the worker must end before the
    // members are destroyed.
    m_job.Wait();
}

void CWebSiteUrlsWizPage::LoadSiteRule(IOXSpiderSite* site) {
    // A null site means loading the current one again; without any site yet, the controls stay
    // untouched.
    if (site)
        m_site = site;
    if (!m_site)
        return;
    m_model.Load(m_site);
    m_depth->SetValue(m_model.maxDepth);
    m_autoClassify->SetValue(m_model.autoClassify != 0);
    m_gatherURLOnly->SetValue(m_model.gatherURLOnly != 0);
}

// Copies the controls into the model. Save writes from the model, so this has to run before it or
// the user's last changes would be missed.
void CWebSiteUrlsWizPage::ReadControls() {
    m_model.maxDepth = m_depth->GetValue();
    m_model.autoClassify = m_autoClassify->GetValue() ? 1 : 0;
    m_model.gatherURLOnly = m_gatherURLOnly->GetValue() ? 1 : 0;
}

int CWebSiteUrlsWizPage::SaveSiteRule() {
    ReadControls();
    return m_model.Save();
}

BOOL CWebSiteUrlsWizPage::CheckComplete() {
    return TRUE;
}

void CWebSiteUrlsWizPage::StartSiteLinks() {
    // The busy test comes before the model is touched, because StartFetch could not start a second
    // job for the emptied tree.
    if (!m_site || m_site->GetSiteURL().IsEmpty() || m_job.IsBusy())
        return;
    const LinkFetch fetch = m_model.StartSiteLinks();
    // The tree still holds items of the old rows, so it is reset before the fetch can bring new
    // ones.
    m_tree->RowsReset();
    StartFetch(fetch);
}

void CWebSiteUrlsWizPage::OpenLink(int rowId) {
    if (m_job.IsBusy())
        return;
    const LinkFetch fetch = m_model.OpenLink(rowId);
    // The model reports a refusal through errorText, which is looked at before the fetch is used.
    if (!m_model.errorText.IsEmpty()) {
        ShowPageBox(m_model.errorText, MB_OK | MB_ICONERROR);
        return;
    }
    StartFetch(fetch);
}

void CWebSiteUrlsWizPage::StartFetch(const LinkFetch& fetch) {
    // Row id 0 is the model's way of saying there is nothing to fetch.
    if (fetch.rowId == 0)
        return;
    // The pointer is copied so that the worker does not read m_site, which LoadSiteRule can
    // change.
    IOXSpiderSite* site = m_site;
    // The worker reads the site's settings only; no page changes them while the wizard is busy.
    // Its answer always comes (an empty one when the fetch failed), so the count goes down again.
    const bool started = m_job.Start([this, site, fetch]() -> SpiderUi::CPageJob::Answer {
        auto result = std::make_shared<LinkFetchResult>();
        // Set before the fetch because an exception skips the assignment below. The empty result
        // then still names its row, and AddRows can finish it and lower the count.
        result->rowId = fetch.rowId;
        try {
            *result = CWebSiteUrlsWizPageModel::FetchPageLinks(site, fetch);
        } catch (const std::exception& error) {
            g_AppLogger.LogError(L"The links of %s were not fetched: %S", fetch.url.GetString(),
                                 error.what());
        }
        return [this, result] {
            if (result->logonFailed) {
                --m_addingRows;
                ShowPageBox(SiteUrlListText(L"LOGONFAIL", L"登录失败"), MB_OK | MB_ICONERROR);
                return;
            }
            AddRows(result, 0);
        };
    });
    // A job that did not start gives no answer, so counting it would leave m_addingRows raised for
    // good.
    if (started)
        ++m_addingRows;
}

// Adds the links from index first on, at most kRowBatch of them, then queues itself for the rest
// so the window can handle events in between. If the batch were 200, 450 links would go in with
// first at 0, 200 and 400. The shared result keeps the links alive between the calls, and the
// count goes down only after the last one. An empty result passes through once and just finishes
// the row.
void CWebSiteUrlsWizPage::AddRows(std::shared_ptr<const LinkFetchResult> result, size_t first) {
    const int parent = result->rowId;
    // A row that is gone (the tree was started anew meanwhile) takes no rows.
    if (!m_model.Row(parent)) {
        --m_addingRows;
        return;
    }
    const std::vector<int> added = m_model.AddLinkRows(parent, result->links, first, kRowBatch);
    if (parent == m_model.RootId()) {
        // The start page's links, often thousands: the tree reads its rows afresh, which costs
        // far less than telling it of each row under an open parent.
        m_tree->RowsReset();
        // The reset collapsed the tree, so the start row is opened again after every batch.
        m_tree->ExpandRow(parent);
    } else {
        m_tree->RowsAdded(parent, added);
        // Opened with the first batch only, so that a row the user closes meanwhile stays closed
        // until the last batch.
        if (first == 0)
            m_tree->ExpandRow(parent);
    }
    const size_t next = first + kRowBatch;
    if (next < result->links.size()) {
        CallAfter([this, result, next] { AddRows(result, next); });
        return;
    }
    // The row itself is redrawn only if finishing the fetch changed it.
    if (m_model.FinishFetch(parent))
        m_tree->RowChanged(parent);
    m_tree->ExpandRow(parent);
    --m_addingRows;
}

void CWebSiteUrlsWizPage::OnLinkCommand(int command) {
    // The control selects a row before showing its menu, so the selection is the row that was
    // clicked.
    const LinkRow* row = m_model.Row(m_tree->SelectedRow());
    if (!row)
        return;
    switch (command) {
        case CWebSiteUrlsWizPageModel::kCopyAddress:
            CopyText(row->link.m_strURL);
            break;
        case CWebSiteUrlsWizPageModel::kCopyTitle:
            CopyText(row->link.m_strTitle);
            break;
        case CWebSiteUrlsWizPageModel::kBrowse:
            SpiderUi::OpenAddress(row->link.m_strURL);
            break;
        case CWebSiteUrlsWizPageModel::kOpenLink:
            // The id is passed by value, so OpenLink does not depend on this row pointer while the
            // model works.
            OpenLink(row->id);
            break;
        case CWebSiteUrlsWizPageModel::kSetTestURL:
            if (!m_model.SetTestURL(row->id))
                ShowPageBox(m_model.errorText, MB_OK | MB_ICONERROR);
            break;
        default:
            break;
    }
}

// The model judges its rows again first; the tree then only repaints, which keeps open rows and
// the selection.
void CWebSiteUrlsWizPage::RecheckLinkRows() {
    m_model.RecheckLinkRows();
    m_tree->RowsRechecked();
}

}  // namespace SpiderRuleCfg
