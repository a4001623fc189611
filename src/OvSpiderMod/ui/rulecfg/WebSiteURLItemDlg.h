// SpiderRuleCfg::CWebSiteURLItemDlg: the in-place site address panel. The user types an address,
// fetches the page (on a worker with its own HTTP client, one fetch at a time), and narrows its
// links by include and exclude words; the hosting card reads the result bag with 0x1419 and
// empties it with 0x141A. GUI thread only; the worker's result comes back through a hop that
// drops it when the panel is gone.
#pragma once

#include <memory>
#include <thread>

#include <wx/panel.h>

#include "OrvoPlatform/gui/Wnd.h"
#include "OvSpiderMod/ui/common/InPlaceValue.h"
#include "OvSpiderMod/ui/panels/OvLogListCtrl.h"
#include "OvSpiderMod/ui/rulecfg/model/SiteURLItemModel.h"

class COXURLArray;
class wxButton;
class wxStaticText;
class wxTextCtrl;

namespace SpiderRuleCfg {

class CWebSiteURLItemDlg : public wxPanel,
                           public CWnd,
                           public SpiderUi::IInPlaceValue,
                           private SpiderLogList::IListRows {
public:
    enum {
        kAddress = 1047,
        kFetch = 5038,
        kName = 1268,
        kDepth = 5053,
        kDepthLabel = 5069,
        kInclude = 5049,
        kExclude = 4002,
        kApply = 5016,
        kHint = 5070,
        kNextPages = 5071,
        kNextPagesLabel = 5072,
        kList = 1425
    };

    CWebSiteURLItemDlg();
    ~CWebSiteURLItemDlg() override;

    // Makes the panel inside host, shown and sized to its client area, from the caller context.
    bool Create(wxWindow* host, const wchar_t* contextXml);

    wxWindow* GetWxWindow() override { return this; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    CString GetInPlaceValue() override;
    void ResetInPlaceValue() override;

    // The fetch button and Enter; an empty address shows the error box.
    void OnFetch();
    void OnApplyFilter();
    bool IsFetching() const { return m_fetching; }
    const CSiteURLItemModel& GetModel() const { return m_model; }
    wxWindow* FindControl(int resourceId) const;
    // A fetched page handed over (the worker's result, or a test's).
    void SetFetchedPage(const CString& title, const COXURLArray& links);

private:
    int GetRowCount() const override { return m_model.GetRowCount(); }
    CString GetCell(int row, int col) const override;
    int GetImage(int row) const override { return m_model.GetRow(row).nImage; }
    bool IsRed(int row) const override { return m_model.GetRow(row).bRejected; }
    void ReadControls();
    void ShowModel();

    CSiteURLItemModel m_model;
    wxTextCtrl* m_address = nullptr;
    wxTextCtrl* m_name = nullptr;
    wxTextCtrl* m_depth = nullptr;
    wxTextCtrl* m_nextPages = nullptr;
    wxTextCtrl* m_include = nullptr;
    wxTextCtrl* m_exclude = nullptr;
    wxButton* m_fetch = nullptr;
    SpiderLogList::COvLogListCtrl* m_list = nullptr;
    std::unique_ptr<wxImageList> m_images;
    std::thread m_worker;
    bool m_fetching = false;
    // The width the hint was last wrapped to.
    int m_hintWidth = 0;
};

}  // namespace SpiderRuleCfg
