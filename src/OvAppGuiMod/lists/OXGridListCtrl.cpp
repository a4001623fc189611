#include "OvAppGuiMod/lists/OXGridListCtrl.h"

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/gui/WindowHandles.h"
#include "OrvoPlatform/gui/WindowMessage.h"
#include "OrvoPlatform/gui/Wnd.h"
#include "OvAppGuiMod/lists/GridCellEditors.h"
#include "OvAppGuiMod/lists/GridColorTheme.h"
#include "OvAppGuiMod/lists/GridListTable.h"
#include "OvAppGuiMod/lists/OXGridSubRowPopup.h"
#include "OvAppGuiMod/lists/OXListHandler.h"
#include "OvAppGuiMod/lists/WxListSupport.h"
#include "OvComClient/metadata/ISysDBGrid.h"
#include "OvComClient/metadata/ISysDBGridField.h"

namespace GridListCtrl {

COXGridListCtrl::COXGridListCtrl() = default;

COXGridListCtrl::~COXGridListCtrl() {
    // The user's widths, order and sort are kept for the next time the grid opens.
    if (COXListHandler* list = GetHandler())
        list->SaveDBGridUserSettings();
    // The handler goes first: it waits for its worker, whose result then finds no window.
    m_model.SetRecordListSink(nullptr);
    // The table outlives this class's members: its cells no longer ask for editors.
    if (m_attrs)
        m_attrs->SetEditors(nullptr);
}

HWND COXGridListCtrl::GetListHandle() {
    return GetWindowHandle(this);
}

bool COXGridListCtrl::Create(wxWindow* parent, wxWindowID id, const CString& contextXml,
                             IGridContainerHost* container) {
    if (!wxGrid::Create(parent, id, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxBORDER_NONE))
        return false;
    m_items = std::make_unique<CWxImageSink>(16, 16);
    m_headers = std::make_unique<CWxImageSink>(16, 16);
    m_table = new CGridListTable(m_model);
    m_editors = std::make_unique<CGridCellEditors>();
    m_attrs = new CGridListAttrProvider(m_model, m_editors.get());
    m_table->SetAttrProvider(m_attrs);
    SetTable(m_table, true, wxGridSelectRows);
    EnableEditing(true);
    SetRowLabelSize(0);
    // A cell's text ends at its cell instead of running over the empty cells beside it.
    SetDefaultCellOverflow(false);
    m_model.SetContextText(contextXml);
    m_model.SetListWnd(GetListHandle());
    m_model.SetContainer(container);
    m_model.SetImageSinks(m_items.get(), m_headers.get());
    m_model.SetRecordListSink(this);
    Bind(wxEVT_OX_WINDOW_MESSAGE, &COXGridListCtrl::OnWindowMessage, this);
    Bind(wxEVT_GRID_SELECT_CELL, &COXGridListCtrl::OnSelect, this);
    Bind(wxEVT_GRID_RANGE_SELECTED, &COXGridListCtrl::OnRangeSelected, this);
    Bind(wxEVT_GRID_LABEL_LEFT_CLICK, &COXGridListCtrl::OnLabelClick, this);
    Bind(wxEVT_GRID_CELL_LEFT_DCLICK, &COXGridListCtrl::OnDoubleClick, this);
    Bind(wxEVT_GRID_CELL_LEFT_CLICK, &COXGridListCtrl::OnCellClick, this);
    Bind(wxEVT_GRID_COL_SIZE, [this](wxGridSizeEvent& event) {
        event.Skip();
        m_model.SetColumnWidth(event.GetRowOrCol(), GetColSize(event.GetRowOrCol()));
    });
    // The moved column has its new place only once the event is done.
    Bind(wxEVT_GRID_COL_MOVE, [this](wxGridEvent& event) {
        event.Skip();
        CallAfter([this] { TakeColumnOrder(); });
    });
    auto handler = std::make_unique<COXListHandler>();
    handler->SetDispatcher(std::make_shared<CWxListDispatcher>(this));
    m_model.SetHandler(handler.get());
    m_handler = std::move(handler);
    // A read again held while a cell was edited runs once the edit is written.
    Bind(wxEVT_GRID_EDITOR_HIDDEN, [this](wxGridEvent& event) {
        event.Skip();
        CallAfter([this] {
            if (COXListHandler* handler = GetHandler(); handler && !IsCellEditControlEnabled())
                handler->RunHeldRefresh();
        });
    });
    Bind(wxEVT_MENU, &COXGridListCtrl::OnMenu, this);
    Bind(wxEVT_GRID_CELL_RIGHT_CLICK, &COXGridListCtrl::OnCellRightClick, this);
    BindMenuBelowRows(*this, [this] { return GetHandler(); });
    GetGridWindow()->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
        // Ctrl+A chooses every row shown.
        if (event.GetKeyCode() == 'A' && event.GetModifiers() == wxMOD_CONTROL && !IsCellEditControlShown()) {
            SelectAll();
            TakeGridSelection();
            return;
        }
        event.Skip();
        if ((event.GetKeyCode() == '+' || event.GetKeyCode() == WXK_NUMPAD_ADD) &&
            !IsCellEditControlShown() && ShowSubRows(GetGridCursorRow())) {
            event.Skip(false);
            return;
        }
        COXListHandler* list = GetHandler();
        UINT key = VirtualKeyOf(event.GetKeyCode());
        if (list && key)
            list->HandleKeydownActInst(key);
    });
    GetGridWindow()->Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& event) {
        COXListHandler* list = GetHandler();
        wxPoint at = wxGetMousePosition();
        if (!list || WheelScrollsRows(*this, event.GetWheelRotation()) ||
            !list->HandlerOnMouseWheel(0, static_cast<short>(event.GetWheelRotation()), CPoint(at.x, at.y)))
            event.Skip();
    });
    m_model.CreateBaseListCtrl();
    ApplyColumns();
    SyncShape();
    return true;
}

void COXGridListCtrl::ApplyColumns() {
    if (m_editors)
        m_editors->Clear();
    ISysDBGrid* grid = m_model.GetSysDBGrid();
    const GridColorTheme* theme =
        PickGridColorTheme(grid ? grid->GetEnableTheme() : 0, grid ? grid->GetColorTheme() : 0);
    if (m_attrs)
        m_attrs->SetTheme(theme);
    if (theme) {
        // Gradients are drawn flat: the header takes the header items' background and text.
        wxColour back = ColourOf(theme->headerItems.background), text = ColourOf(theme->headerItems.text);
        if (back.IsOk())
            SetLabelBackgroundColour(back);
        if (text.IsOk())
            SetLabelTextColour(text);
        wxColour lines = ColourOf(theme->horizontalLines);
        if (lines.IsOk())
            SetGridLineColour(lines);
    }
    SyncShape();
    const auto& columns = m_model.GetColumns();
    for (size_t i = 0; i < columns.size(); ++i)
        SetColSize(static_cast<int>(i), columns[i].width);
    const std::vector<int> order = m_model.GetColumnOrder();
    if (!order.empty() && static_cast<int>(order.size()) == GetNumberCols())
        SetColumnsOrder(wxArrayInt(order.begin(), order.end()));
    else
        ResetColPos();
    if (grid) {
        SetColLabelSize(grid->GetEnableHeader() ? wxGRID_AUTOSIZE : 0);
        EnableDragColMove(grid->GetMoveColumn() != 0);
    }
    if (m_model.GetSortColumn() >= 0)
        SetSortingColumn(m_model.GetSortColumn(), m_model.IsSortAscending());
    else
        UnsetSortingColumn();
}

void COXGridListCtrl::TakeColumnOrder() {
    std::vector<int> order;
    for (int pos = 0; pos < GetNumberCols(); ++pos)
        order.push_back(GetColAt(pos));
    m_model.SetColumnOrder(order);
}

void COXGridListCtrl::SyncShape() {
    if (!m_table)
        return;
    SyncGridShape(*this, m_table, m_shownRows, m_shownCols);
    ForceRefresh();
}

void COXGridListCtrl::OnRowsAdded() {
    m_model.RebuildDisplay();
    if (m_shownCols != static_cast<int>(m_model.GetColumns().size()))
        ApplyColumns();
    // Rows the handler chose (kept over a read again) are shown as they are, where they were on
    // screen; the grid's own cursor on new rows does not replace them.
    const bool chosen = !m_model.GetSelectedRows().empty();
    m_applyingSelection = chosen;
    SyncShape();
    m_applyingSelection = false;
    if (chosen) {
        ApplyModelSelection(false);
        if (m_clearedView.y >= 0)
            Scroll(m_clearedView);
    }
    m_clearedView = wxPoint(-1, -1);
}

void COXGridListCtrl::OnRowsCleared() {
    if (m_popup)
        m_popup->Dismiss();
    // A read again clears the rows first: the rows it adds back are shown from the same place.
    m_clearedView = GetViewStart();
    SyncShape();
}

bool COXGridListCtrl::ShowSubRows(int display) {
    int row = m_model.DisplayToRow(display);
    if (row < 0 || !m_model.HasSubRows(row))
        return false;
    if (!m_popup)
        m_popup = new COXGridSubRowPopup(this);
    if (m_popup->ShowRows(m_model, row) == 0)
        return false;
    wxRect cell = CellToRect(display, 0);
    wxPoint below = GetGridWindow()->ClientToScreen(CalcScrolledPosition(cell.GetBottomLeft()));
    m_popup->Position(below, wxSize(0, 0));
    m_popup->Popup();
    return true;
}

void COXGridListCtrl::ShowModelSelection() {
    m_model.RebuildDisplay();
    SyncShape();
    ApplyModelSelection(true);
}

void COXGridListCtrl::ApplyModelSelection(bool scrollToCurrent) {
    // The handler made this selection: moving the cursor or choosing rows reports nothing to it.
    m_applyingSelection = true;
    int current = m_model.RowToDisplay(m_model.GetCurrentRow());
    if (current >= 0)
        SetGridCursor(current, std::max(GetGridCursorCol(), 0));
    ClearSelection();
    const std::vector<int> rows = m_model.GetSelectedRows();
    for (int row : rows) {
        int display = m_model.RowToDisplay(row);
        if (display >= 0)
            SelectRow(display, true);
    }
    m_applyingSelection = false;
    if (current >= 0 && scrollToCurrent)
        MakeCellVisible(current, 0);
}

// A click on the "+" box of a row with sub-rows opens them; other clicks are the grid's.
void COXGridListCtrl::OnCellClick(wxGridEvent& event) {
    int display = event.GetRow();
    if (event.GetCol() == m_model.GetImageColumn() && m_model.HasSubRows(m_model.DisplayToRow(display))) {
        wxRect cell = CellToRect(display, event.GetCol());
        wxPoint at = CalcUnscrolledPosition(event.GetPosition());
        if (at.x - cell.x < CSubRowMarkRenderer::kBoxWidth && ShowSubRows(display))
            return;
    }
    event.Skip();
}

void COXGridListCtrl::OnRowChanged(int) {
    ForceRefresh();
}

void COXGridListCtrl::OnSelectionSetByHandler() {
    ApplyModelSelection(true);
}

void COXGridListCtrl::OnCellRightClick(wxGridEvent& event) {
    COXListHandler* list = GetHandler();
    if (!list)
        return;
    const int display = event.GetRow();
    const int row = m_model.DisplayToRow(display);
    if (row >= 0 && !IsInSelection(display, std::max(event.GetCol(), 0))) {
        m_model.SetCurrentRow(row);
        m_model.SetSelectedRows({row});
        ApplyModelSelection(false);
        list->HandlerOnItemSelectChange();
    }
    wxPoint at = ClientToScreen(event.GetPosition());
    list->HandlerOnRButtonDown(0, CPoint(at.x, at.y));
}

void COXGridListCtrl::OnSelect(wxGridEvent& event) {
    if (m_applyingSelection) {
        event.Skip();
        return;
    }
    m_model.SetCurrentRow(m_model.DisplayToRow(event.GetRow()));
    std::vector<int> rows;
    for (int display : GetSelectedRows())
        rows.push_back(m_model.DisplayToRow(display));
    if (rows.empty())
        rows.push_back(m_model.DisplayToRow(event.GetRow()));
    m_model.SetSelectedRows(rows);
    event.Skip();
    // A click chooses its row first (the range event, reported there): its acts run once.
    const bool reported = !m_rangeTaken.empty() && rows == m_rangeTaken;
    m_rangeTaken.clear();
    if (reported)
        return;
    if (COXListHandler* list = GetHandler())
        list->HandlerOnItemSelectChange();
}

// A range (shift or control click, select all) moves no cursor: the rows are taken here, and the
// selection acts run only when the chosen rows changed.
void COXGridListCtrl::OnRangeSelected(wxGridRangeSelectEvent& event) {
    event.Skip();
    if (!m_applyingSelection)
        TakeGridSelection();
}

void COXGridListCtrl::TakeGridSelection() {
    std::vector<int> rows;
    for (int display : GetSelectedRows())
        rows.push_back(m_model.DisplayToRow(display));
    m_rangeTaken.clear();
    if (rows.empty() || rows == m_model.GetSelectedRows())
        return;
    m_model.SetSelectedRows(rows);
    // One row chosen: the row the acts read is that one.
    if (rows.size() == 1)
        m_model.SetCurrentRow(rows.front());
    m_rangeTaken = rows;
    if (COXListHandler* list = GetHandler())
        list->HandlerOnItemSelectChange();
}

void COXGridListCtrl::OnLabelClick(wxGridEvent& event) {
    COXListHandler* handler = GetHandler();
    int col = event.GetCol();
    const auto& columns = m_model.GetColumns();
    if (!handler || col < 0 || col >= static_cast<int>(columns.size())) {
        event.Skip();
        return;
    }
    const bool ascending = m_model.GetSortColumn() == col ? !m_model.IsSortAscending() : true;
    m_model.SetSortColumn(col, ascending);
    SetSortingColumn(col, ascending);
    GetGridColLabelWindow()->Refresh();
    handler->SetDBGridListSortField(columns[col].field, ascending ? 1 : 0);
}

void COXGridListCtrl::OnDoubleClick(wxGridEvent& event) {
    event.Skip();
    if (COXListHandler* list = GetHandler()) {
        wxPoint at = event.GetPosition();
        list->HandlerOnLButtonDblClk(0, CPoint(at.x, at.y));
    }
}

UINT COXGridListCtrl::VirtualKeyOf(int wxKey) {
    switch (wxKey) {
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER:
            return 13;
        case WXK_SPACE:
            return 32;
        case WXK_PAGEUP:
            return 33;
        case WXK_PAGEDOWN:
            return 34;
        case WXK_LEFT:
            return 37;
        case WXK_UP:
            return 38;
        case WXK_RIGHT:
            return 39;
        case WXK_DOWN:
            return 40;
        case WXK_DELETE:
            return 46;
        case WXK_F5:
            return 116;
        default:
            return 0;
    }
}

// Only command events are offered to the popup menu's command ids.
void COXGridListCtrl::OnMenu(wxCommandEvent& event) {
    COXListHandler* handler = GetHandler();
    if (!handler || !handler->HandleCommandEvent(event.GetId()))
        event.Skip();
}

void COXGridListCtrl::OnWindowMessage(COXWindowMessageEvent& event) {
    COXListHandler* handler = GetHandler();
    const UINT message = event.GetMessage();
    try {
        if (HandleListWindowMessage(handler, message, event.GetLParam(), GetListHandle())) {
            event.SetResult(0);
            if (message == 5146)
                ShowModelSelection();
            return;
        }
        // A popup menu's choice arrives as WM_COMMAND with the item's command id.
        if (message == CWnd::kCommandMessage) {
            const UINT command = static_cast<UINT>(event.GetWParam() & 0xFFFF);
            if (handler && handler->HandleCommandEvent(command)) {
                event.SetResult(1);
                return;
            }
            g_AppLogger.LogWarn(L"Grid list command %u has no act instance", command);
            event.SetResult(0);
            return;
        }
    } catch (...) {
        event.SetResult(0);
        return;
    }
    event.Skip();
}

}  // namespace GridListCtrl
