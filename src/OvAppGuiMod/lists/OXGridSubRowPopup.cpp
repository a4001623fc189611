/*
 * Fills a small read-only grid with the sub-rows of one model row and draws the box that marks
 * such rows. ShowRows first flattens the tree into two parallel lists, model row and depth, then
 * rebuilds the child grid from them and sizes the popup to fit. The lists stay until the next
 * ShowRows, so a child grid row can be traced back to its model row.
 */
#include "OvAppGuiMod/lists/OXGridSubRowPopup.h"

#include <wx/dc.h>
#include <wx/sizer.h>

#include "OrvoPlatform/gui/WxText.h"
#include "OvAppGuiMod/lists/RecordListModel.h"

namespace GridListCtrl {

namespace {
// Nesting deeper than this is not followed.
constexpr int kMaxDepth = 32;
}  // namespace

COXGridSubRowPopup::COXGridSubRowPopup(wxWindow* parent) : wxPopupTransientWindow(parent, wxBORDER_SIMPLE) {
    m_grid = new wxGrid(this, wxID_ANY);
    m_grid->CreateGrid(0, 0);
    m_grid->EnableEditing(false);
    m_grid->SetRowLabelSize(0);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_grid, 1, wxEXPAND);
    SetSizer(sizer);
}

void COXGridSubRowPopup::AddLevel(const CRecordListModel& model, int row, int depth) {
    // The bound ends the recursion when rows name each other as parent. Direct sub-rows have depth
    // 0, so depths 0 to 32 are listed.
    if (depth > kMaxDepth)
        return;
    for (int child : model.GetSubRows(row)) {
        // Parent before children: the display order is the order of these pushes, and both lists
        // must grow together.
        m_rows.push_back(child);
        m_depths.push_back(depth);
        AddLevel(model, child, depth + 1);
    }
}

int COXGridSubRowPopup::ShowRows(const CRecordListModel& model, int row) {
    m_rows.clear();
    m_depths.clear();
    AddLevel(model, row, 0);
    const auto& columns = model.GetColumns();
    m_grid->BeginBatch();
    // The guards matter on the first call: deleting at position 0 of an empty grid is an invalid
    // position to wxGrid.
    if (m_grid->GetNumberRows() > 0)
        m_grid->DeleteRows(0, m_grid->GetNumberRows());
    if (m_grid->GetNumberCols() > 0)
        m_grid->DeleteCols(0, m_grid->GetNumberCols());
    m_grid->AppendCols(static_cast<int>(columns.size()));
    m_grid->AppendRows(static_cast<int>(m_rows.size()));
    for (size_t c = 0; c < columns.size(); ++c) {
        m_grid->SetColLabelValue(static_cast<int>(c), ToWx(columns[c].title));
        m_grid->SetColSize(static_cast<int>(c), columns[c].width);
    }
    for (size_t r = 0; r < m_rows.size(); ++r) {
        const CRecordListModel::Row* item = model.GetRow(m_rows[r]);
        // A missing row leaves its line blank, and a row with fewer cells than columns leaves the
        // rest blank.
        for (size_t c = 0; item && c < columns.size() && c < item->cells.size(); ++c) {
            wxString text = ToWx(item->cells[c]);
            // Four spaces for each level below the first: a row at depth 2 gets eight, in the
            // first column alone.
            if (c == 0 && m_depths[r] > 0)
                text.Prepend(wxString(' ', 4 * m_depths[r]));
            m_grid->SetCellValue(static_cast<int>(r), static_cast<int>(c), text);
        }
    }
    m_grid->EndBatch();
    // As wide as the columns, as high as the rows, within a bound.
    wxSize best = m_grid->GetBestSize();
    // A best size of 1000 x 250 gives 900 x 254; what does not fit is scrolled.
    SetClientSize(wxSize(std::min(best.x + 4, 900), std::min(best.y + 4, 400)));
    Layout();
    return static_cast<int>(m_rows.size());
}

void CSubRowMarkRenderer::Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row,
                               int col, bool isSelected) {
    // The base renderer paints just the background; the string renderer's own Draw would put the
    // text under the box.
    wxGridCellRenderer::Draw(grid, attr, dc, rect, row, col, isSelected);
    wxRect box(rect.x + 3, rect.y + (rect.height - 9) / 2, 9, 9);
    dc.SetPen(*wxGREY_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(box);
    dc.SetPen(*wxBLACK_PEN);
    // DrawLine leaves out its end point, so both strokes are five pixels long and cross at the
    // middle of the 9 x 9 box.
    dc.DrawLine(box.x + 2, box.y + 4, box.x + 7, box.y + 4);
    dc.DrawLine(box.x + 4, box.y + 2, box.x + 4, box.y + 7);
    wxRect text = rect;
    text.x += kBoxWidth;
    // A column narrower than the box would otherwise give the text a negative width.
    text.width = std::max(0, text.width - kBoxWidth);
    SetTextColoursAndFont(grid, attr, dc, isSelected);
    int hAlign, vAlign;
    attr.GetAlignment(&hAlign, &vAlign);
    grid.DrawTextRectangle(dc, grid.GetCellValue(row, col), text.Deflate(2, 0), hAlign, vAlign);
}

}  // namespace GridListCtrl
