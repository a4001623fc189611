// SpiderRuleCfg::CWebSiteURLListCtrl: the links page's tree of the start address's links, a
// wxDataViewCtrl over the rows of CWebSiteUrlsWizPageModel (two columns, address with its image
// and title; red for links not gathered, bold titles for the rest). Its right-click menu sends
// commands 9510-9520 to the owner's handler, a double-click asks to open the row. GUI thread only.
#pragma once

#include <functional>
#include <vector>

#include <wx/dataview.h>

namespace SpiderRuleCfg {

class CWebSiteUrlsWizPageModel;

class CWebSiteURLListCtrl : public wxDataViewCtrl {
public:
    // The model outlives the control (the page owns both).
    CWebSiteURLListCtrl(wxWindow* parent, CWebSiteUrlsWizPageModel& rows);

    // The model's rows were emptied (and maybe a new start address made).
    void RowsReset();
    void RowsAdded(int parentId, const std::vector<int>& ids);
    // Every row below the start address changed its action.
    void RowsRechecked();
    void RowChanged(int id);
    void ExpandRow(int id);
    // The selected row's id; 0 without one.
    int SelectedRow() const;
    void SelectRow(int id);
    // The colours and fonts a row's column is drawn with (for the page's tests).
    wxDataViewItemAttr RowAttr(int id, unsigned column) const;

    static wxDataViewItem ItemOf(int id);
    static int IdOf(const wxDataViewItem& item);

    std::function<void(int command)> onCommand;  // a menu command on the selected row
    std::function<void(int id)> onOpen;          // a double-click on a row

private:
    class CRowsModel;
    CRowsModel* m_model = nullptr;  // reference held by the control
};

}  // namespace SpiderRuleCfg
