// COXBCGPListCtrl: the tree-list view of a record list: a wxGrid in virtual mode over the
// headless CTreeListView, the view its handler drives. The first column draws each row's indent
// and expander; editable check-box columns draw a check box a click toggles; a double click opens
// or closes a row, then starts the cell's in-place editor (COXBCGPInPlaceEdit, COXBCGPInPlaceCombo)
// or else runs the handler's double click. A right click on a block of cells of a batch-edit
// column shows the batch menu. Messages 5132, 5142, 5145, 5146, 1125, 1137, 1457 and the popup
// commands are handled here; every key but A goes to the handler, Ctrl+A selects all rows.
// Thread safety: GUI thread only; the handler's worker reaches it through its hop.
#pragma once

#include <memory>

#include <wx/grid.h>

#include "OvAppGuiMod/lists/TreeListView.h"

class COXWindowMessageEvent;

namespace GridListCtrl {
class CWxImageSink;
}

namespace BCGPListCtrl {

class CTreeListTable;
class CTreeListAttrProvider;

class COXBCGPListCtrl : public wxGrid, public GridListCtrl::IRecordListSink {
public:
    COXBCGPListCtrl();
    ~COXBCGPListCtrl() override;

    // Keeps the context, makes the grid window and its handler (which may read rows at once);
    // false when the window cannot be made.
    bool Create(wxWindow* parent, wxWindowID id, const CString& contextXml,
                GridListCtrl::IGridContainerHost* container);

    CTreeListView& GetView() { return m_view; }
    COXListHandler* GetHandler() { return m_view.GetHandler(); }
    HWND GetListHandle();

    // Starts the cell's editor; false when the cell opens none.
    bool EditCell(int row, int column);
    // The editor of the cell being edited ends (its control is gone from then on).
    void OnEditorClosed();

    void OnRowsAdded() override;
    void OnRowsCleared() override;
    void OnRowChanged(int row) override;
    bool IsEditingCell() const override { return IsCellEditControlEnabled(); }

    // The menu id of a batch command (wx menus hold ids below 0x7fff) and back; 0 for other ids.
    static int BatchMenuId(unsigned command);
    static unsigned BatchCommandOf(int menuId);

    // The width of the tree column's indent step and expander.
    static constexpr int kIndent = 16;

private:
    void SyncShape();
    void SyncSelection();
    void ApplyColumns();
    void OnWindowMessage(::COXWindowMessageEvent& event);
    void OnCellClick(wxGridEvent& event);
    void OnDoubleClick(wxGridEvent& event);
    void OnRightClick(wxGridEvent& event);
    void OnSelectionChanged();
    void OnKeyDown(wxKeyEvent& event);
    void OnMouse(wxMouseEvent& event);
    bool ResolveDropSource(_tagOBJDRAGGINGCONTEXT* context, TreeDropSource& source);
    CImageList* MakeDragImage(POINT* hotSpot);
    void OnCommand(unsigned id);
    static UINT VirtualKeyOf(int wxKey);

    std::unique_ptr<GridListCtrl::CWxImageSink> m_items;
    std::unique_ptr<GridListCtrl::CWxImageSink> m_headers;
    CTreeListTable* m_table = nullptr;
    CTreeListAttrProvider* m_attrs = nullptr;
    int m_shownRows = 0;
    int m_shownCols = 0;
    bool m_syncing = false;
    int m_pressRow = -1;
    wxPoint m_pressAt;
    bool m_dragging = false;
    CTreeListView m_view;
    // Destroyed before the view: it waits for its worker and frees the rows.
    std::unique_ptr<COXListHandler> m_handler;
};

}  // namespace BCGPListCtrl
