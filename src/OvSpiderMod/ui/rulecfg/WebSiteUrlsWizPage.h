// SpiderRuleCfg::CWebSiteUrlsWizPage: the wizard's start-address links page (key 8, "站点链接地址"),
// a binding of CWebSiteUrlsWizPageModel. When the wizard arrives on the way forward it fetches the
// start page on a page job (logged on first) and lists the page's links under the start address,
// coloured by their URL action; a followed link opens one level deeper on the same job. Rows come
// into the tree in batches from the job's answer, so a page of thousands of links does not hold
// the GUI. GUI thread only.
#pragma once

#include <memory>

#include "OvSpiderMod/ui/common/PageJob.h"
#include "OvSpiderMod/ui/rulecfg/WizardPage.h"
#include "OvSpiderMod/ui/rulecfg/model/WebSiteUrlsWizPageModel.h"

class wxCheckBox;
class wxSpinCtrl;

namespace SpiderRuleCfg {

class CWebSiteURLListCtrl;

class CWebSiteUrlsWizPage : public CWizardPage {
public:
    enum { kTree = 1425, kDepth = 1428, kAutoClassify = 1300, kGatherURLOnly = 5001 };
    // Rows added to the tree per turn of the event loop.
    static constexpr size_t kRowBatch = 400;

    CWebSiteUrlsWizPage(wxWindow* parent, int key, const CString& title);
    ~CWebSiteUrlsWizPage() override;

    void LoadSiteRule(IOXSpiderSite* site) override;
    int SaveSiteRule() override;
    BOOL CheckComplete() override;

    // A fresh tree under the start address, whose links are fetched on the page job; nothing
    // while the job runs.
    void StartSiteLinks();
    // Lists the row's links one level deeper (a box for a link not gathered); nothing while the
    // job runs.
    void OpenLink(int rowId);
    // A command of the tree's menu on the selected row.
    void OnLinkCommand(int command);
    // The rows recoloured by the site's current filters, without a fetch.
    void RecheckLinkRows();
    void CollectTestURLs(COXURLArray& urls) override { m_model.CollectTestURLs(urls); }

    bool IsBusy() const { return m_job.IsBusy(); }
    // Whether a fetch was started whose rows are not all in the tree yet.
    bool IsAddingRows() const { return m_addingRows > 0; }
    const CWebSiteUrlsWizPageModel& Model() const { return m_model; }
    CWebSiteURLListCtrl* Tree() const { return m_tree; }

private:
    void ReadControls();
    void StartFetch(const LinkFetch& fetch);
    void AddRows(std::shared_ptr<const LinkFetchResult> result, size_t first);

    CWebSiteUrlsWizPageModel m_model;
    SpiderUi::CPageJob m_job;
    CWebSiteURLListCtrl* m_tree = nullptr;
    wxSpinCtrl* m_depth = nullptr;
    wxCheckBox* m_autoClassify = nullptr;
    wxCheckBox* m_gatherURLOnly = nullptr;
    int m_addingRows = 0;
};

}  // namespace SpiderRuleCfg
