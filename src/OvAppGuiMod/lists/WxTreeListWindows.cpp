// The tree-list view's window: a virtual wxGrid over CTreeListView.
#include <algorithm>

#include <cstdlib>

#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/menu.h>
#include <wx/renderer.h>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoAppLib/OXDraggingContext.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/gui/WindowHandles.h"
#include "OrvoPlatform/gui/WindowMessage.h"
#include "OrvoPlatform/gui/WxImageList.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvAppGuiMod/lists/GridListTable.h"
#include "OvAppGuiMod/lists/OXBCGPInPlaceEdit.h"
#include "OvAppGuiMod/lists/OXBCGPListCtrl.h"
#include "OvAppGuiMod/lists/OXGridListCtrl.h"
#include "OvAppGuiMod/lists/OXIconListCtrl.h"
#include "OvAppGuiMod/lists/OXListHandler.h"
#include "OvAppGuiMod/lists/WxListSupport.h"
#include "OvComClient/metadata/ISysActInstContext.h"
#include "OvComClient/metadata/ISysDBGrid.h"
#include "OvComClient/metadata/ISysDBGridField.h"

namespace BCGPListCtrl {

using GridListCtrl::BindMenuBelowRows;
using GridListCtrl::ColourOf;
using GridListCtrl::WheelScrollsRows;

namespace {

constexpr UINT kRowsAddedMessage = 1125;
constexpr UINT kClearFlagMessage = 1137;
constexpr UINT kMoveEditorMessage = 1457;
constexpr UINT kCommandMessage = 0x0111;
constexpr UINT kFunctionMessage = 5147;

// The handler of a record list window of any kind; null for other windows.
COXListHandler* ListHandlerOfWindow(wxWindow* window) {
    // The casts are tried in turn. A null window fails all three, so it needs no check of its own
    // and ends in the null at the bottom.
    if (auto* tree = dynamic_cast<COXBCGPListCtrl*>(window))
        return tree->GetHandler();
    if (auto* grid = dynamic_cast<GridListCtrl::COXGridListCtrl*>(window))
        return grid->GetHandler();
    if (auto* icons = dynamic_cast<IconListCtrl::COXIconListCtrl*>(window))
        return icons->GetHandler();
    return nullptr;
}

// The first column: indent by depth and the expander of a row with children; any column: the
// row image (image column) or the cell's image; then the text.
class CTreeCellRenderer : public wxGridCellStringRenderer {
public:
    // Keeps a reference to the view and a plain pointer to the images, so both must outlive the
    // renderer. A null image pointer is allowed and turns images off.
    CTreeCellRenderer(const CTreeListView& view, GridListCtrl::CWxImageSink* images)
        : m_view(view), m_images(images) {}
    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override {
        // Calls the root renderer, which paints just the background. The string renderer's own
        // Draw would also write the text, without the indent.
        wxGridCellRenderer::Draw(grid, attr, dc, rect, row, col, isSelected);
        int node = m_view.NodeOfRow(row);
        const CTreeListModel& tree = m_view.Tree();
        wxRect text = rect;
        if (col == 0 && m_view.IsTreeStyle()) {
            // A row at depth 2 has its button box two kIndent widths from the left edge, and its
            // text starts after three.
            int indent = tree.Depth(node) * COXBCGPListCtrl::kIndent;
            wxRect box(rect.x + indent, rect.y, COXBCGPListCtrl::kIndent, rect.height);
            if (tree.HasChildren(node))
                wxRendererNative::Get().DrawTreeItemButton(
                    &grid, dc, box.CentreIn(box, wxBOTH),
                    tree.IsExpanded(node) ? int(wxCONTROL_EXPANDED) : 0);
            // The width of the button box is kept free even for a row without children, so labels
            // at the same depth line up.
            text.x += indent + COXBCGPListCtrl::kIndent;
            text.width -= indent + COXBCGPListCtrl::kIndent;
        }
        int image = ImageOf(row, col);
        // An image number outside the list is ignored, and the text then starts where the image
        // would have been.
        if (m_images && image >= 0 && image < m_images->GetCount()) {
            // Images are 16 pixels high and centred in the row: a height of 24 puts the image 4
            // pixels below the top.
            m_images->GetWxList().Draw(image, dc, text.x + 1, text.y + (text.height - 16) / 2,
                                       wxIMAGELIST_DRAW_TRANSPARENT);
            // 18 is the 16 pixel image with one pixel on either side.
            text.x += 18;
            text.width -= 18;
        }
        SetTextColoursAndFont(grid, attr, dc, isSelected);
        int horiz = wxALIGN_LEFT, vert = wxALIGN_CENTRE;
        attr.GetAlignment(&horiz, &vert);
        grid.DrawTextRectangle(dc, grid.GetCellValue(row, col), text.Deflate(2, 0), horiz, vert);
    }
    // The copy shares the same view and images; neither is duplicated.
    wxGridCellRenderer* Clone() const override { return new CTreeCellRenderer(m_view, m_images); }
    // In the image column the row's image goes before the cell's own: with row image 3 and cell
    // image 5 the result is 3. If the row has none, or in another column, the cell's image is
    // used. A missing row or a column beyond the stored images gives -1.
    int ImageOf(int row, int col) const {
        const CTreeListView::Row* item = m_view.GetRow(row);
        if (!item)
            return -1;
        if (col == m_view.GetImageColumn() && item->image >= 0)
            return item->image;
        return col >= 0 && col < static_cast<int>(item->cellImages.size()) ? item->cellImages[col] : -1;
    }

private:
    const CTreeListView& m_view;
    GridListCtrl::CWxImageSink* m_images;
};

}  // namespace

// Holds no cells of its own and asks the view each time. The grid does not notice by itself that
// the view's row or column count has changed; SyncShape has to tell it.
class CTreeListTable : public wxGridTableBase {
public:
    explicit CTreeListTable(CTreeListView& view) : m_view(view) {}
    int GetNumberRows() override { return m_view.GetRowCount(); }
    int GetNumberCols() override { return static_cast<int>(m_view.GetColumns().size()); }
    wxString GetValue(int row, int col) override {
        // A negative check state means the cell has no check box. Otherwise the text is "1" or
        // empty, as the bool renderer expects, so an unchecked box also counts as an empty cell in
        // IsEmptyCell.
        int check = m_view.GetCellCheck(row, col);
        if (check >= 0)
            return check ? wxString("1") : wxString();
        return ToWx(m_view.GetCellText(row, col));
    }
    void SetValue(int row, int col, const wxString& value) override {
        m_view.SetCellText(row, col, FromWx(value));
    }
    wxString GetColLabelValue(int col) override {
        const auto& columns = m_view.GetColumns();
        if (col < 0 || col >= static_cast<int>(columns.size()))
            return wxString();
        ISysDBGrid* grid = m_view.GetSysDBGrid();
        // The marker is added to the title of the sorted column, and only if the grid definition
        // asks for it.
        const bool marked = grid && grid->GetSortMarker() && m_view.GetSortColumn() == col;
        return ToWx(GridListCtrl::CRecordListModel::MarkedTitle(columns[col].title, marked,
                                                                m_view.IsSortAscending()));
    }
    bool IsEmptyCell(int row, int col) override { return GetValue(row, col).empty(); }

private:
    CTreeListView& m_view;
};

// Looks from the view; every cell is read-only but the one an editor was opened for.
class CTreeListAttrProvider : public wxGridCellAttrProvider {
public:
    CTreeListAttrProvider(CTreeListView& view, GridListCtrl::CWxImageSink* images)
        : m_view(view), m_images(images) {}
    // Releases the reference held on an editor that is still registered.
    ~CTreeListAttrProvider() override { SetEditCell(-1, -1, nullptr); }
    // Takes over the caller's reference to the new editor and drops the one held on the old. Row
    // and column -1 with a null editor clear the entry.
    void SetEditCell(int row, int col, wxGridCellEditor* editor) {
        if (m_editor)
            m_editor->DecRef();
        m_editRow = row, m_editCol = col, m_editor = editor;
    }
    wxGridCellAttr* GetAttr(int row, int col, wxGridCellAttr::wxAttrKind kind) const override {
        wxGridCellAttr* base = wxGridCellAttrProvider::GetAttr(row, col, kind);
        // The base attribute may be shared by several cells, so the changes below go to a copy.
        // The base reference is released after copying.
        wxGridCellAttr* attr = base ? base->Clone() : new wxGridCellAttr;
        if (base)
            base->DecRef();
        const TreeListColors& colors = m_view.GetColors();
        // Colours are settled from general to specific: the list's colour, the even or odd row's,
        // the row's own, then the cell's. A value of -1 means not set. In row 4, with evenBack
        // unset and a row colour given, the row colour wins unless the cell has one too.
        COLORREF back = row % 2 == 0 ? colors.evenBack : colors.oddBack;
        COLORREF text = row % 2 == 0 ? colors.evenText : colors.oddText;
        if (back == static_cast<COLORREF>(-1))
            back = colors.background;
        if (text == static_cast<COLORREF>(-1))
            text = colors.text;
        if (const CTreeListView::Row* item = m_view.GetRow(row)) {
            if (item->back != static_cast<COLORREF>(-1))
                back = item->back;
            if (item->text != static_cast<COLORREF>(-1))
                text = item->text;
            // A negative column turns into a huge number here, so the size checks below reject it.
            size_t at = static_cast<size_t>(col);
            if (at < item->cellBack.size() && item->cellBack[at] != static_cast<COLORREF>(-1))
                back = item->cellBack[at];
            if (at < item->cellText.size() && item->cellText[at] != static_cast<COLORREF>(-1))
                text = item->cellText[at];
            if (item->bold || (at < item->cellBold.size() && item->cellBold[at]))
                attr->SetFont(wxNORMAL_FONT->Bold());
        }
        // Tested after the row and cell colours, so the drop mark shows over both.
        if (row == m_view.GetDropTargetRow())
            back = static_cast<COLORREF>(0xF0CAA6);  // RGB(166, 202, 240)
        if (ColourOf(back).IsOk())
            attr->SetBackgroundColour(ColourOf(back));
        if (ColourOf(text).IsOk())
            attr->SetTextColour(ColourOf(text));
        const auto& columns = m_view.GetColumns();
        if (col >= 0 && col < static_cast<int>(columns.size())) {
            int align = columns[col].align == 1   ? wxALIGN_CENTRE
                        : columns[col].align == 2 ? wxALIGN_RIGHT
                                                  : wxALIGN_LEFT;
            attr->SetAlignment(align, wxALIGN_CENTRE);
        }
        // A check box cell gets the grid's bool renderer and is centred, replacing the column
        // alignment set just above.
        if (m_view.GetCellCheck(row, col) >= 0) {
            attr->SetRenderer(new wxGridCellBoolRenderer);
            attr->SetAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
        } else {
            // The renderer is made first because ImageOf decides whether it is needed. Outside the
            // first column a cell without an image gives it back, which deletes it, and is drawn
            // by the grid's default renderer.
            auto* renderer = new CTreeCellRenderer(m_view, m_images);
            if (col == 0 || renderer->ImageOf(row, col) >= 0)
                attr->SetRenderer(renderer);
            else
                renderer->DecRef();
        }
        if (row == m_editRow && col == m_editCol && m_editor) {
            // SetEditor takes over one reference, and this provider keeps its own, so another one
            // is needed for the attribute.
            m_editor->IncRef();
            attr->SetEditor(m_editor);
            attr->SetReadOnly(false);
        } else {
            // With the other cells read-only the grid cannot open an editor by itself; editing has
            // to go through EditCell, which registers the cell first.
            attr->SetReadOnly(true);
        }
        return attr;
    }

private:
    CTreeListView& m_view;
    // Not owned: the window holds the images and hands in a pointer.
    GridListCtrl::CWxImageSink* m_images;
    int m_editRow = -1, m_editCol = -1;
    wxGridCellEditor* m_editor = nullptr;
};

COXBCGPListCtrl::COXBCGPListCtrl() = default;

COXBCGPListCtrl::~COXBCGPListCtrl() {
    // An open editor goes before the grid's windows do.
    if (IsCellEditControlEnabled())
        DisableCellEditControl();
    // The provider's reference to the editor is dropped first, then the attributes the grid has
    // cached, which can hold references of their own.
    if (m_attrs)
        m_attrs->SetEditCell(-1, -1, nullptr);
    ClearAttrCache();
    // The settings are saved while the handler and the grid still exist.
    if (GetHandler())
        GetHandler()->SaveDBGridUserSettings();
    // The view must not report row changes to a window that is being taken down.
    m_view.SetRecordListSink(nullptr);
}

HWND COXBCGPListCtrl::GetListHandle() {
    return GetWindowHandle(this);
}

bool COXBCGPListCtrl::Create(wxWindow* parent, wxWindowID id, const CString& contextXml,
                             GridListCtrl::IGridContainerHost* container) {
    if (!wxGrid::Create(parent, id, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxBORDER_NONE))
        return false;
    // The image holders are made before the attribute provider, which keeps a plain pointer to one
    // of them.
    m_items = std::make_unique<GridListCtrl::CWxImageSink>(16, 16);
    m_headers = std::make_unique<GridListCtrl::CWxImageSink>(16, 16);
    m_table = new CTreeListTable(m_view);
    m_attrs = new CTreeListAttrProvider(m_view, m_items.get());
    m_table->SetAttrProvider(m_attrs);
    // Passing true makes the grid the owner of the table, and the table owns its attribute
    // provider. m_table and m_attrs are therefore plain pointers that must not be deleted here.
    SetTable(m_table, true, wxGridSelectRows);
    SetRowLabelSize(0);
    DisableDragRowSize();
    m_view.SetContextText(contextXml);
    m_view.SetListWnd(GetListHandle());
    m_view.SetContainer(container);
    m_view.SetImageSinks(m_items.get(), m_headers.get());
    m_view.SetRecordListSink(this);
    m_view.SetControlKeyProbe([] { return wxGetKeyState(WXK_CONTROL); });
    m_view.SetEditCellStarter([this](int row, int column) { return EditCell(row, column); });
    m_view.SetDragImageMaker([this](POINT* hotSpot) { return MakeDragImage(hotSpot); });
    m_view.SetHitTester([this](CPoint screen) {
        // Goes from screen to grid window to unscrolled position: a point 30 pixels down in a list
        // scrolled by 100 is looked up at 130. A point below the last row gives -1.
        wxPoint at = CalcUnscrolledPosition(GetGridWindow()->ScreenToClient(wxPoint(screen.x, screen.y)));
        return YToRow(at.y);
    });
    m_view.SetDropSourceResolver([this](_tagOBJDRAGGINGCONTEXT* context, TreeDropSource& source) {
        return ResolveDropSource(context, source);
    });
    Bind(wxEVT_OX_WINDOW_MESSAGE, &COXBCGPListCtrl::OnWindowMessage, this);
    Bind(wxEVT_GRID_CELL_LEFT_CLICK, &COXBCGPListCtrl::OnCellClick, this);
    Bind(wxEVT_GRID_CELL_LEFT_DCLICK, &COXBCGPListCtrl::OnDoubleClick, this);
    Bind(wxEVT_GRID_CELL_RIGHT_CLICK, &COXBCGPListCtrl::OnRightClick, this);
    Bind(wxEVT_GRID_SELECT_CELL, [this](wxGridEvent& event) {
        event.Skip();
        // The grid sends this event before it moves its cursor. Waiting until the event is done
        // lets OnSelectionChanged read the new state.
        CallAfter([this] { OnSelectionChanged(); });
    });
    Bind(wxEVT_GRID_RANGE_SELECTED, [this](wxGridRangeSelectEvent& event) {
        event.Skip();
        CallAfter([this] { OnSelectionChanged(); });
    });
    Bind(wxEVT_GRID_LABEL_LEFT_CLICK, [this](wxGridEvent& event) {
        // The column is negative when the click was not on a column label; the grid then handles
        // it.
        int col = event.GetCol();
        if (col < 0)
            return event.Skip();
        // A column whose field says "DisableSort" keeps its order.
        ISysDBGridField* field = m_view.GetColumnDBGridField(col);
        if (field && COXStringHelper::ParseBOOL(field->GetProp(L"DisableSort").GetString()))
            return;
        // A second click on the sorted column turns the order round, and a click on another column
        // starts ascending.
        bool ascending = m_view.GetSortColumn() == col ? !m_view.IsSortAscending() : true;
        m_view.SortByColumn(col, ascending);
        SetSortingColumn(col, ascending);
        GetGridColLabelWindow()->Refresh();
    });
    Bind(wxEVT_GRID_COL_SIZE, [this](wxGridSizeEvent& event) {
        event.Skip();
        // The view is told of the new width because ApplyColumns sets the widths from the view's
        // columns.
        m_view.SetColumnWidth(event.GetRowOrCol(), GetColSize(event.GetRowOrCol()));
    });
    Bind(wxEVT_GRID_EDITOR_HIDDEN, [this](wxGridEvent& event) {
        event.Skip();
        // The grid is still working with the editor when it sends this event, so releasing it
        // waits until the event is over.
        CallAfter([this] { OnEditorClosed(); });
    });
    Bind(wxEVT_MENU, [this](wxCommandEvent& event) { OnCommand(static_cast<unsigned>(event.GetId())); });
    // The cells are drawn in a child window that receives the keys and mouse itself, so these
    // events are bound there and not on the grid.
    GetGridWindow()->Bind(wxEVT_KEY_DOWN, &COXBCGPListCtrl::OnKeyDown, this);
    GetGridWindow()->Bind(wxEVT_LEFT_DOWN, &COXBCGPListCtrl::OnMouse, this);
    GetGridWindow()->Bind(wxEVT_MOTION, &COXBCGPListCtrl::OnMouse, this);
    BindMenuBelowRows(*this, [this] { return GetHandler(); });
    GetGridWindow()->Bind(wxEVT_LEFT_UP, &COXBCGPListCtrl::OnMouse, this);
    GetGridWindow()->Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& event) {
        COXListHandler* list = GetHandler();
        wxPoint at = wxGetMousePosition();
        // The grid keeps the wheel when there is no handler, when the rows can scroll, or when the
        // handler declines the turn. If the handler accepts it, the event stops here.
        if (!list || WheelScrollsRows(*this, event.GetWheelRotation()) ||
            !list->HandlerOnMouseWheel(0, static_cast<short>(event.GetWheelRotation()), CPoint(at.x, at.y)))
            event.Skip();
    });
    auto handler = std::make_unique<COXListHandler>();
    handler->SetDispatcher(std::make_shared<GridListCtrl::CWxListDispatcher>(this));
    // The view gets a plain pointer while m_handler takes ownership. Moving the unique_ptr does
    // not move the object, so the view's pointer stays good.
    m_view.SetHandler(handler.get());
    m_handler = std::move(handler);
    // The view is built after its window, callbacks and handler are set, since it may use them
    // while it loads.
    m_view.CreateBaseListCtrl();
    ApplyColumns();
    m_view.ExpandTopLevelNodes();
    // Expanding the top nodes changes the number of rows, so the grid is brought into step once
    // more.
    SyncShape();
    return true;
}

void COXBCGPListCtrl::ApplyColumns() {
    // The grid must have its columns before widths can be set on them.
    SyncShape();
    const auto& columns = m_view.GetColumns();
    for (size_t i = 0; i < columns.size(); ++i) {
        SetColSize(static_cast<int>(i), columns[i].width);
        // "ColumnLocked" fields keep their width.
        if (COXStringHelper::ParseBOOL(columns[i].field->GetProp(L"ColumnLocked").GetString()))
            DisableColResize(static_cast<int>(i));
    }
    // The grid has one switch for both directions, so the lines are drawn if the view shows either
    // kind.
    EnableGridLines(m_view.ShowsVerticalLines() || m_view.ShowsHorizontalLines());
    wxColour lines = ColourOf(m_view.GetColors().horzLines);
    if (lines.IsOk())
        SetGridLineColour(lines);
    if (ISysDBGrid* grid = m_view.GetSysDBGrid()) {
        // A label height of 0 hides the header. That happens when the header is off and there are
        // no columns; otherwise the height fits the titles.
        SetColLabelSize(grid->GetEnableHeader() || !columns.empty() ? wxGRID_AUTOSIZE : 0);
        if (grid->GetHeaderBold())
            SetLabelFont(GetLabelFont().Bold());
    }
    if (m_view.GetSortColumn() >= 0)
        SetSortingColumn(m_view.GetSortColumn(), m_view.IsSortAscending());
}

void COXBCGPListCtrl::SyncShape() {
    if (!m_table)
        return;
    // m_shownRows and m_shownCols are handed over with the table so that its present size can be
    // compared with what the grid was last told.
    GridListCtrl::SyncGridShape(*this, m_table, m_shownRows, m_shownCols);
    SyncSelection();
    ForceRefresh();
}

// The grid's selection follows the view's.
void COXBCGPListCtrl::SyncSelection() {
    if (m_syncing)
        return;
    m_syncing = true;
    // Cleared first because SelectRow with true adds to the selection and would keep rows the view
    // no longer has selected.
    ClearSelection();
    for (int row = 0; row < m_view.GetRowCount(); ++row)
        if (m_view.IsRowSelected(row))
            SelectRow(row, true);
    m_syncing = false;
}

void COXBCGPListCtrl::OnRowsAdded() {
    // A different number of columns means new widths, locks and header settings, not just more
    // rows.
    if (m_shownCols != static_cast<int>(m_view.GetColumns().size()))
        ApplyColumns();
    SyncShape();
}

void COXBCGPListCtrl::OnRowsCleared() {
    // The editor is closed while its cell is still there, before SyncShape takes the rows away.
    if (IsCellEditControlEnabled())
        DisableCellEditControl();
    SyncShape();
}

void COXBCGPListCtrl::OnRowChanged(int) {
    // "SHOWLISTGRID" may have turned the lines on or off.
    EnableGridLines(m_view.ShowsVerticalLines() || m_view.ShowsHorizontalLines());
    SyncSelection();
    ForceRefresh();
}

void COXBCGPListCtrl::OnSelectionChanged() {
    if (m_syncing)
        return;
    std::vector<int> rows;
    for (int row : GetSelectedRows())
        rows.push_back(row);
    // With nothing selected the cursor row stands in: a cursor on row 3 and an empty selection
    // give the view row 3. A cursor of -1 leaves the list empty.
    if (rows.empty() && GetGridCursorRow() >= 0)
        rows.push_back(GetGridCursorRow());
    // The view takes the new selection before the handler is told, so a handler that asks the view
    // gets the new rows.
    m_view.SetSelection(rows, GetGridCursorRow(), GetGridCursorCol());
    if (COXListHandler* list = GetHandler())
        list->HandlerOnItemSelectChange();
}

void COXBCGPListCtrl::OnCellClick(wxGridEvent& event) {
    int row = event.GetRow(), col = event.GetCol();
    wxRect cell = CellToRect(row, col);
    // The event's position counts from the grid's corner and includes the header, while CellToRect
    // works in unscrolled cell coordinates. With a 20 pixel header and a scroll of 100, a click at
    // y 65 becomes 45 and then 145.
    wxPoint at = CalcUnscrolledPosition(event.GetPosition() - GetGridWindow()->GetPosition());
    if (col == 0 && m_view.IsTreeStyle()) {
        int indent = m_view.Tree().Depth(m_view.NodeOfRow(row)) * kIndent;
        // A click on the button box that toggles the row ends here without Skip, so the grid does
        // not also select the row. If ToggleRow declines, it goes on as an ordinary click.
        if (at.x >= cell.x + indent && at.x < cell.x + indent + kIndent && m_view.ToggleRow(row))
            return;
    }
    int check = m_view.GetCellCheck(row, col);
    // One click flips a check box without opening an editor: state 1 is written as "0" and state 0
    // as "1". The click still goes on to select the row.
    if (check >= 0) {
        m_view.SetCellText(row, col, check ? L"0" : L"1");
        ForceRefresh();
    }
    event.Skip();
    if (COXListHandler* list = GetHandler()) {
        wxPoint screen = wxGetMousePosition();
        list->OnDBGridListLButtonDown(0, CPoint(screen.x, screen.y));
        // With no row selected, the mini tool bar is given null in place of a row's data.
        if (m_view.GetGridListSelectedCount() == 0)
            m_view.UpdateGridListMiniToolContextData(nullptr);
    }
}

void COXBCGPListCtrl::OnDoubleClick(wxGridEvent& event) {
    int row = event.GetRow(), col = event.GetCol();
    SetFocus();
    // The tree column holds the row's button and label: a double click there opens or closes it.
    if (col == 0)
        m_view.ToggleRow(row);
    // An editor goes first; the handler hears of the double click only if none could be opened.
    if (EditCell(row, col))
        return;
    if (COXListHandler* list = GetHandler()) {
        wxPoint at = event.GetPosition();
        list->HandlerOnLButtonDblClk(0, CPoint(at.x, at.y));
    }
}

void COXBCGPListCtrl::OnRightClick(wxGridEvent& event) {
    int row = event.GetRow(), col = event.GetCol();
    wxPoint screen = ClientToScreen(event.GetPosition());
    // A row that is not chosen is chosen alone first, as a click does, so the menu acts on it.
    if (row >= 0 && row < GetNumberRows() && !IsInSelection(row, std::max(col, 0))) {
        SetGridCursor(row, std::max(col, 0));
        SelectRow(row);
        // Called directly instead of waiting for the deferred event, so the view already has this
        // row when the menu is prepared.
        OnSelectionChanged();
    }
    wxArrayInt selected = GetSelectedRows();
    IOXWinApp* app = GetAppInterface();
    // Batch editing needs more than one selected row and a cell that allows it.
    if (app && selected.size() > 1 && m_view.IsEnableBatchEdit(row, col)) {
        // The selected rows need not come in order: 7, 3 and 5 give first 3 and last 7, with the
        // clicked column as both column limits.
        int first = *std::min_element(selected.begin(), selected.end());
        int last = *std::max_element(selected.begin(), selected.end());
        std::vector<BatchMenuItem> items = m_view.PrepareBatchEditMenu(row, col, first, col, last, col);
        // If there are no batch items, the click falls through to the handler like any other right
        // click.
        if (!items.empty()) {
            wxMenu menu;
            for (const BatchMenuItem& item : items)
                menu.Append(BatchMenuId(item.id), ToWx(item.text));
            app->ShowXPopupMenu(GetMenuHandle(&menu), CPoint(screen.x, screen.y), GetListHandle());
            // The menu is a local object, so its handle is dropped before the object goes out of
            // scope.
            ForgetMenuHandle(&menu);
            return;
        }
    }
    if (COXListHandler* list = GetHandler())
        list->HandlerOnRButtonDown(0, CPoint(screen.x, screen.y));
}

namespace {
// Start of a separate id range for batch items, so OnCommand can tell them from other commands by
// number alone.
constexpr int kBatchMenuBase = 0x6000;
}

// Maps the first batch command to 0x6000, the next to 0x6001 and so on. A command outside the
// batch range gives 0.
int COXBCGPListCtrl::BatchMenuId(unsigned command) {
    return command >= kBatchSameValue && command <= kBatchLast
               ? kBatchMenuBase + static_cast<int>(command - kBatchSameValue)
               : 0;
}

// The reverse of BatchMenuId: 0x6002 gives kBatchSameValue + 2, while 0x5FFF lies below the range
// and gives 0, which OnCommand takes as not a batch command.
unsigned COXBCGPListCtrl::BatchCommandOf(int menuId) {
    return menuId >= kBatchMenuBase &&
                   menuId <= kBatchMenuBase + static_cast<int>(kBatchLast - kBatchSameValue)
               ? kBatchSameValue + static_cast<unsigned>(menuId - kBatchMenuBase)
               : 0;
}

void COXBCGPListCtrl::OnCommand(unsigned id) {
    // A batch command that ran ends here. One that RunBatchCommand turns down is still offered to
    // the handler below.
    if (unsigned batch = BatchCommandOf(static_cast<int>(id)); batch && m_view.RunBatchCommand(batch)) {
        ForceRefresh();
        return;
    }
    // Ids from 1793 to 1841 go to the view first and then to the handler as well, since there is
    // no return in between.
    if (id >= 1793 && id <= 1841)
        m_view.OnListCommand(static_cast<int>(id));
    if (COXListHandler* list = GetHandler())
        list->HandleCommandEvent(id);
}

// Drags: a press on a row (the grid selects it) that moves starts one when the grid allows it; moves and the
// release go to the handler, which finds the target through the application's drag slot.
void COXBCGPListCtrl::OnMouse(wxMouseEvent& event) {
    // While a drag is on, moves do not stretch the grid's selection.
    if (!(m_dragging && event.GetEventType() == wxEVT_MOTION))
        event.Skip();
    COXListHandler* list = GetHandler();
    ISysDBGrid* grid = m_view.GetSysDBGrid();
    if (!list || !grid)
        return;
    wxPoint screen = GetGridWindow()->ClientToScreen(event.GetPosition());
    if (event.GetEventType() == wxEVT_LEFT_DOWN) {
        int row = YToRow(CalcUnscrolledPosition(event.GetPosition()).y);
        // The press is just noted, as a plain click and the start of a drag look the same at this
        // point. A press below the rows stores -1, which keeps a drag from starting.
        m_pressRow = row;
        m_pressAt = event.GetPosition();
        return;
    }
    if (event.GetEventType() == wxEVT_LEFT_UP) {
        // The drag state is cleared before the handler is called, so code it runs finds no drag in
        // progress. A release without a drag is not reported.
        bool dragged = m_dragging;
        m_dragging = false;
        m_pressRow = -1;
        if (dragged)
            list->OnDBGridListLButtonUp(0, CPoint(screen.x, screen.y));
        return;
    }
    // The pointer must move more than 4 pixels in one direction: 4 is still a click, 5 starts the
    // drag.
    if (!m_dragging && m_pressRow >= 0 && event.LeftIsDown() && grid->GetEnableDrag() &&
        (std::abs(event.GetX() - m_pressAt.x) > 4 || std::abs(event.GetY() - m_pressAt.y) > 4)) {
        m_dragging = true;
        // The drag is reported from where the button went down, not from where the pointer is now,
        // so the handler gets the row that was pressed.
        wxPoint start = GetGridWindow()->ClientToScreen(m_pressAt);
        list->OnDBGridListBegindrag(CPoint(start.x, start.y), CPoint(m_pressAt.x, m_pressAt.y));
    }
    wxWindow* under = wxFindWindowAtPoint(screen);
    // The grid's inner window is reported as the list itself, another window by its own handle,
    // and a point over no known window as null. The move that starts a drag is reported here too.
    HWND window = under == GetGridWindow() || under == this ? GetListHandle()
                  : under                                   ? GetWindowHandle(under)
                                                            : nullptr;
    list->OnDBGridListMouseMove(0, CPoint(screen.x, screen.y), window);
}

// The image of the focused row: its cells' texts on white.
CImageList* COXBCGPListCtrl::MakeDragImage(POINT* hotSpot) {
    int row = m_view.GetGridListSelectedItem();
    if (row < 0 || GetNumberCols() < 1)
        return nullptr;
    wxRect rect = CellToRect(row, 0);
    // The image ends at the last column or at the window's width, whichever is smaller: 450 for
    // columns ending at 450 in a window of 600. It is at least 1 pixel wide, as a bitmap cannot be
    // empty.
    rect.width = std::max(
        1, std::min(GetGridWindow()->GetClientSize().x, CellToRect(row, GetNumberCols() - 1).GetRight()));
    wxBitmap bitmap(rect.width, rect.height);
    {
        // The inner block ends the drawing context before the bitmap is added to the list, because
        // a bitmap should not be used elsewhere while it is selected into one.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetFont(GetDefaultCellFont());
        for (int col = 0; col < GetNumberCols(); ++col) {
            wxRect cell = CellToRect(row, col);
            if (cell.x >= rect.width)
                break;
            dc.DrawText(GetCellValue(row, col), cell.x + 2, 2);
        }
    }
    if (hotSpot) {
        // Comes in as a point in the window and goes out relative to the row: y 30 with a scroll
        // of 200 is 230, and in a row starting at 220 that leaves 10.
        hotSpot->y = CalcUnscrolledPosition(wxPoint(hotSpot->x, hotSpot->y)).y - rect.y;
        hotSpot->x = rect.x;
    }
    // The new list is handed to the caller; nothing here keeps a pointer to it.
    auto* images = new CWxImageList(rect.width, rect.height);
    images->Add(bitmap);
    return images;
}

bool COXBCGPListCtrl::ResolveDropSource(_tagOBJDRAGGINGCONTEXT* context, TreeDropSource& source) {
    HWND from = reinterpret_cast<HWND>(context->pSourceWnd);
    source.sameControl = from == GetListHandle();
    // A drag within this list uses its own handler. For another window the handler is looked up by
    // the window's type, and an unknown type ends in false.
    COXListHandler* handler = source.sameControl ? GetHandler() : ListHandlerOfWindow(GetHandleWindow(from));
    ISysDBGrid* grid = handler ? handler->GetSysDBGrid() : nullptr;
    if (!grid)
        return false;
    source.FillFrom(*handler, *grid);
    return true;
}

void COXBCGPListCtrl::OnKeyDown(wxKeyEvent& event) {
    // A never reaches the handler; Ctrl+A selects every row.
    if (event.GetKeyCode() == 'A') {
        // Without Ctrl the key is dropped: it returns before Skip, so the grid does not see it and
        // cannot start typing with it.
        if (event.ControlDown()) {
            m_view.SelectListCtrlAllItems();
            SyncSelection();
        }
        return;
    }
    // The grid still handles the key itself, for example to move the cursor, besides what the
    // handler does with it.
    event.Skip();
    COXListHandler* list = GetHandler();
    UINT key = VirtualKeyOf(event.GetKeyCode());
    // A key of 0 has no matching virtual key and is not passed on.
    if (list && key)
        list->HandleKeydownActInst(key);
}

// The same keys as the grid view.
UINT COXBCGPListCtrl::VirtualKeyOf(int wxKey) {
    return GridListCtrl::COXGridListCtrl::VirtualKeyOf(wxKey);
}

bool COXBCGPListCtrl::EditCell(int row, int column) {
    // An editor still open is closed first, because SetEditCell below drops the reference to it.
    if (IsCellEditControlEnabled())
        DisableCellEditControl();
    ISysDBGridField* field = nullptr;
    int kind = m_view.CellEditorFor(row, column, &field);
    if (kind == CELLEDITOR_NONE || !field)
        return false;
    INPLACEEDITINFO info;
    info.owner = nullptr;
    wxRect cell = CellToRect(row, column);
    info.rect = CRect(cell.GetLeft(), cell.GetTop(), cell.GetRight(), cell.GetBottom());
    info.row = row;
    info.column = column;
    info.fieldName = field->GetFieldName();
    info.text = m_view.GetCellText(row, column);
    wxGridCellEditor* editor = nullptr;
    if (kind == CELLEDITOR_COMBO) {
        auto* combo = new COXBCGPInPlaceCombo(this, field, info);
        // A combo without options is of no use. Its one reference is given back, which deletes it,
        // and the caller learns that no editor opened.
        if (!combo->HasOptions()) {
            combo->DecRef();
            return false;
        }
        editor = combo;
    } else {
        editor = new COXBCGPInPlaceEdit(this, field, info);
    }
    // The provider takes over the reference from new, so the editor is not released here.
    m_attrs->SetEditCell(row, column, editor);
    // The grid keeps the last cell's look: it must see the editor.
    ClearAttrCache();
    MakeCellVisible(row, column);
    m_syncing = true;
    // The grid opens its editor at the cursor, so the cursor has to be on the cell first.
    SetGridCursor(row, column);
    m_syncing = false;
    EnableCellEditControl();
    // Asked again because the grid can refuse to open the editor, for example when an event
    // handler vetoes it.
    return IsCellEditControlEnabled();
}

void COXBCGPListCtrl::OnEditorClosed() {
    // This runs some time after the editor was hidden. If EditCell has opened another one since,
    // its entry must stay, so nothing is cleared.
    if (!IsCellEditControlEnabled()) {
        m_attrs->SetEditCell(-1, -1, nullptr);
        ClearAttrCache();
        if (COXListHandler* handler = GetHandler())
            handler->RunHeldRefresh();
    }
}

void COXBCGPListCtrl::OnWindowMessage(COXWindowMessageEvent& event) {
    COXListHandler* handler = GetHandler();
    UINT message = event.GetMessage();
    try {
        // Messages shared by the list windows are tried first; the ones handled there are answered
        // with 0.
        if (GridListCtrl::HandleListWindowMessage(handler, message, event.GetLParam(), GetListHandle())) {
            event.SetResult(0);
            return;
        }
        switch (message) {
            // After the repaint this goes on below, where the handler is not offered wParam as a
            // command for this message.
            case kRowsAddedMessage:
                ForceRefresh();
                break;
            // lParam points to an int owned by the sender, which is set to 0.
            case kClearFlagMessage:
                if (auto* flag = reinterpret_cast<int*>(event.GetLParam()))
                    *flag = 0;
                event.SetResult(0);
                return;
            case kMoveEditorMessage: {
                // lParam points to two ints that are passed to MoveCellEditor after wParam. With a
                // null pointer the editor stays put, but the selection is still brought into step.
                auto* cell = reinterpret_cast<const int*>(event.GetLParam());
                event.SetResult(0);
                if (cell)
                    m_view.MoveCellEditor(static_cast<int>(event.GetWParam()), cell[0], cell[1]);
                SyncSelection();
                return;
            }
            case kFunctionMessage:
                // wParam: the action's name and parameters; lParam: its answer.
                event.SetResult(1);
                // wParam must point to two CStrings in a row and lParam to one that takes the
                // answer. If the handler or either pointer is missing, the result is 1 and nothing
                // is written.
                if (handler && event.GetWParam() && event.GetLParam()) {
                    const auto* call = reinterpret_cast<const CString*>(event.GetWParam());
                    *reinterpret_cast<CString*>(event.GetLParam()) = handler->ActInvoke(call[0], call[1]);
                }
                return;
            case kCommandMessage:
                event.SetResult(0);
                OnCommand(static_cast<unsigned>(event.GetWParam()));
                return;
            default:
                break;
        }
        WPARAM wParam = event.GetWParam();
        // For the messages that get this far, wParam is tried as a command id, with the same range
        // for the view as in OnCommand.
        if (wParam >= 1793 && wParam <= 1841)
            m_view.OnListCommand(static_cast<int>(wParam));
        if (message != kRowsAddedMessage && handler &&
            handler->HandleCommandEvent(static_cast<UINT>(wParam))) {
            event.SetResult(1);
            return;
        }
        // Nothing claimed the message, so it is left to other event handlers.
        event.Skip();
    } catch (...) {
        // An exception ends here and the answer becomes 0, even if a case had already set 1, as
        // the function call does before it runs.
        event.SetResult(0);
    }
}

}  // namespace BCGPListCtrl
