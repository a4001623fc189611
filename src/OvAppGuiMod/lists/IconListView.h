// CIconListView: the icon view the record list handler drives, without a window: one item per
// record (label from the grid's first field, the row image), found by a linear scan over
// "PAM_RESID" and "PAM_RESINSTID"; in grid style 5 items have places, remembered per record in the
// user settings ("ITEM_<resource id>_<instance id>") and moved by drops.
// Thread safety: GUI thread only.
#pragma once

#include <functional>
#include <vector>

#include "OvAppGuiMod/lists/OXBaseListCtrl.h"

namespace IconListCtrl {

class CIconListView : public GridListCtrl::COXBaseListCtrl {
public:
    struct Item {
        COXObject* record = nullptr;
        CString label;
        int image = -1;
        CPoint at;
        bool placed = false;  // a remembered or dropped place
        bool selected = false;
    };

    int GetGridStyle() const;
    // 32 pixels in grid style 5, else 16.
    int IconSize() const { return GetGridStyle() == 5 ? 32 : 16; }
    const std::vector<Item>& Items() const { return m_items; }
    int ItemCount() const { return static_cast<int>(m_items.size()); }
    int FindItem(int resId, int instId) const;
    // The window's place of an item (layout or user move) and its selection.
    void SetItemPosition(int index, const CPoint& at);
    void SetSelection(const std::vector<int>& indexes);
    // The drag image of the selected items; set by the window.
    void SetDragImageMaker(std::function<CImageList*(POINT*)> maker) { m_dragImage = std::move(maker); }

    int GetSelectedRowData(CArray<COXObject*>& out) override;
    COXObject* GetSelectedRowData() override;
    int InitializeListCtrl(ISysDBGrid* grid) override;
    int DeleteListAllRecords() override;
    int DeleteSelectedListItem() override;
    int SelectListCtrlAllItems() override;
    int UnSelectListCtrlAllItems() override;
    int GetGridListSelectedCount() override;
    int GetGridListItemCount() override { return ItemCount(); }
    int FindRowByResInstID(int resId, int instId) override { return FindItem(resId, instId); }
    int SelectListCtrlItem(int resId, int instId) override;
    int GetListAllRowData(CArray<COXObject*>& out) override;
    // Copies every pair of values into the item's record; the label stays.
    int UpdateListItemRecordRow(COXObject& values, int resId, int instId) override;
    COXObject* CreateListItemRecordRow(COXObject& record, int interactive, int select) override;
    CImageList* CreateDraggingImageList(POINT* hotSpot) override;
    // Only grid style 5 moves items: each dragged item by the drop's offset from the drag start.
    int EndDragDropObject(CPoint point, int row, _tagOBJDRAGGINGCONTEXT* context) override;
    int RegisterBuildContextCallBack(ISysActInstContext* context) override;

private:
    void Changed();

    std::vector<Item> m_items;
    std::function<CImageList*(POINT*)> m_dragImage;
};

}  // namespace IconListCtrl
