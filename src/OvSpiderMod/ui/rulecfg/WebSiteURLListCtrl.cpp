/*
 * Shows the model's link rows as a two-column tree and turns clicks into calls on the owner. Items
 * hold no data: each one is a row id cast to a pointer, and the adapter class looks the row up
 * again whenever wx asks for a value, parent, child list or colour. The rows must therefore be
 * changed in the page's model first, and the matching Rows… or RowChanged call made afterwards.
 * Menu commands and double-clicks leave through onCommand and onOpen, which may be unset.
 */
#include "OvSpiderMod/ui/rulecfg/WebSiteURLListCtrl.h"

#include <cstdint>

#include <wx/menu.h>

#include "OrvoPlatform/gui/WxText.h"
#include "OvSpiderMod/ui/panels/OvLogListCtrl.h"
#include "OvSpiderMod/ui/rulecfg/model/WebSiteUrlsWizPageModel.h"

namespace SpiderRuleCfg {

// The rows of the page's model as wx asks for them; the item of a row is its serial number.
class CWebSiteURLListCtrl::CRowsModel : public wxDataViewModel {
public:
    // A row's image field is a position in m_images, not a number of the shared image list: image
    // 2 draws SmallImage(3). The order of this list is therefore part of what the model's image
    // values mean.
    explicit CRowsModel(CWebSiteUrlsWizPageModel& rows) : m_rows(rows) {
        // Start address, followed, not gathered, opened (and the fifth of the list).
        for (int index : {43, 10, 3, 4, 11})
            m_images.push_back(SpiderLogList::SmallImage(index));
    }

    unsigned int GetColumnCount() const override { return 2; }
    // These names must agree with what GetValue stores: an icon with text in column 0, a plain
    // string in column 1.
    wxString GetColumnType(unsigned int column) const override {
        return column == 0 ? "wxDataViewIconText" : "string";
    }
    void GetValue(wxVariant& value, const wxDataViewItem& item, unsigned int column) const override {
        const LinkRow* row = m_rows.Row(IdOf(item));
        // An item can name a row the model no longer has. It gets an empty value, still of the
        // column's own type, because the column's renderer expects that type.
        if (!row) {
            if (column == 0)
                value << wxDataViewIconText();
            else
                value = wxString();
            return;
        }
        if (column == 0) {
            // The cast turns a negative image into a huge number, so one test catches both ends;
            // whatever is out of range draws image 0.
            const size_t image = static_cast<size_t>(row->image) < m_images.size() ? row->image : 0;
            value << wxDataViewIconText(ToWx(row->link.m_strURL), wxBitmapBundle(m_images[image]));
        } else {
            value = ToWx(row->link.m_strTitle);
        }
    }
    bool SetValue(const wxVariant&, const wxDataViewItem&, unsigned int) override { return false; }
    wxDataViewItem GetParent(const wxDataViewItem& item) const override {
        const LinkRow* row = m_rows.Row(IdOf(item));
        // A parent of 0 marks a top row, and wx expects the invalid item for it.
        return row && row->parent ? ItemOf(row->parent) : wxDataViewItem();
    }
    // The invalid item is wx's hidden root and has to be a container. A row with a non-zero action
    // counts as one even while childless, so links can be added under it later without a leaf
    // having to become a branch.
    bool IsContainer(const wxDataViewItem& item) const override {
        if (!item.IsOk())
            return true;
        const LinkRow* row = m_rows.Row(IdOf(item));
        return row && (row->action != 0 || !row->children.empty());
    }
    // By default wx draws just the first column of a container row; without this the titles of
    // such rows would stay blank.
    bool HasContainerColumns(const wxDataViewItem&) const override { return true; }
    unsigned int GetChildren(const wxDataViewItem& parent, wxDataViewItemArray& children) const override {
        // The hidden root has one child, the start address, or none before that row exists.
        if (!parent.IsOk()) {
            if (!m_rows.Row(m_rows.RootId()))
                return 0;
            children.Add(ItemOf(m_rows.RootId()));
            return 1;
        }
        const LinkRow* row = m_rows.Row(IdOf(parent));
        if (!row)
            return 0;
        children.Alloc(row->children.size());
        for (int id : row->children)
            children.Add(ItemOf(id));
        return static_cast<unsigned int>(row->children.size());
    }
    // The order of the tests decides: the start address is bold in both columns and never red,
    // even with action 0. Another row with action 0 is red in both columns, and the remaining rows
    // get a bold title but a plain address.
    bool GetAttr(const wxDataViewItem& item, unsigned int column, wxDataViewItemAttr& attr) const override {
        const LinkRow* row = m_rows.Row(IdOf(item));
        if (!row)
            return false;
        if (row->id == m_rows.RootId()) {
            attr.SetBold(true);
            return true;
        }
        if (row->action == 0) {
            attr.SetColour(wxColour(255, 0, 0));
            return true;
        }
        if (column == 1) {
            attr.SetBold(true);
            return true;
        }
        return false;
    }

private:
    CWebSiteUrlsWizPageModel& m_rows;
    std::vector<wxBitmap> m_images;
};

// The pointer is just a number in disguise and is never followed. Id 0 gives a null pointer, which
// is wx's invalid item, so 0 cannot serve as the id of a real row.
wxDataViewItem CWebSiteURLListCtrl::ItemOf(int id) {
    return wxDataViewItem(reinterpret_cast<void*>(static_cast<uintptr_t>(id)));
}

int CWebSiteURLListCtrl::IdOf(const wxDataViewItem& item) {
    return static_cast<int>(reinterpret_cast<uintptr_t>(item.GetID()));
}

CWebSiteURLListCtrl::CWebSiteURLListCtrl(wxWindow* parent, CWebSiteUrlsWizPageModel& rows)
    : wxDataViewCtrl(parent, wxID_ANY, wxDefaultPosition, wxSize(-1, 240), wxDV_SINGLE | wxDV_ROW_LINES) {
    m_model = new CRowsModel(rows);
    AssociateModel(m_model);
    // AssociateModel took its own reference, so this gives up the one from new. Done the other way
    // round, the model would be deleted before the control had it.
    m_model->DecRef();
    AppendIconTextColumn(ToWx(SiteUrlListText(L"URLHREF", L"链接地址")), 0, wxDATAVIEW_CELL_INERT, 230,
                         wxALIGN_LEFT);
    AppendTextColumn(ToWx(SiteUrlListText(L"URLTITLE", L"链接标题")), 1, wxDATAVIEW_CELL_INERT, 230,
                     wxALIGN_LEFT);

    Bind(wxEVT_DATAVIEW_ITEM_ACTIVATED, [this](wxDataViewEvent& event) {
        if (onOpen && event.GetItem().IsOk())
            onOpen(IdOf(event.GetItem()));
    });
    Bind(wxEVT_DATAVIEW_ITEM_CONTEXT_MENU, [this](wxDataViewEvent& event) {
        if (!event.GetItem().IsOk())
            return;
        // The command handler works on the selection, so the clicked row is selected before the
        // menu opens.
        Select(event.GetItem());
        using Model = CWebSiteUrlsWizPageModel;
        wxMenu menu;
        menu.Append(Model::kCopyAddress, ToWx(SiteUrlListText(L"COPYURLADDR", L"复制链接地址")));
        menu.Append(Model::kCopyTitle, ToWx(SiteUrlListText(L"COPYURLTITLE", L"复制链接标题")));
        menu.AppendSeparator();
        menu.Append(Model::kBrowse, ToWx(SiteUrlListText(L"BROWSEURL", L"浏览原文件")));
        menu.Append(Model::kOpenLink, ToWx(SiteUrlListText(L"OPENURL", L"打开该链接")));
        menu.AppendSeparator();
        menu.Append(Model::kSetTestURL, ToWx(SiteUrlListText(L"SETTESTURL", L"设为典型页面")));
        PopupMenu(&menu);
    });
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent& event) {
            // The range bound here includes both end ids, so a new menu command needs an id
            // between them to arrive.
            if (onCommand)
                onCommand(event.GetId());
        },
        CWebSiteUrlsWizPageModel::kCopyAddress, CWebSiteUrlsWizPageModel::kSetTestURL);
}

// Makes the control forget its items and read the tree again. Rows come back collapsed, so a
// caller who wants one open calls ExpandRow afterwards.
void CWebSiteURLListCtrl::RowsReset() {
    m_model->Cleared();
}

// The rows must already be in the model under parentId, since wx may ask for their values during
// this call.
void CWebSiteURLListCtrl::RowsAdded(int parentId, const std::vector<int>& ids) {
    if (ids.empty())
        return;
    wxDataViewItemArray items;
    items.Alloc(ids.size());
    for (int id : ids)
        items.Add(ItemOf(id));
    m_model->ItemsAdded(ItemOf(parentId), items);
}

void CWebSiteURLListCtrl::RowsRechecked() {
    // The values and colours of every row change; the tree's shape stays.
    Refresh();
}

void CWebSiteURLListCtrl::RowChanged(int id) {
    m_model->ItemChanged(ItemOf(id));
}

void CWebSiteURLListCtrl::ExpandRow(int id) {
    Expand(ItemOf(id));
}

int CWebSiteURLListCtrl::SelectedRow() const {
    const wxDataViewItem item = GetSelection();
    return item.IsOk() ? IdOf(item) : 0;
}

void CWebSiteURLListCtrl::SelectRow(int id) {
    Select(ItemOf(id));
}

wxDataViewItemAttr CWebSiteURLListCtrl::RowAttr(int id, unsigned column) const {
    wxDataViewItemAttr attr;
    // The result can be ignored: when GetAttr returns false it has left attr at its defaults,
    // which is the plain look.
    m_model->GetAttr(ItemOf(id), column, attr);
    return attr;
}

}  // namespace SpiderRuleCfg
