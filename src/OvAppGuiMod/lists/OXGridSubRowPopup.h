// COXGridSubRowPopup: the sub-rows of a nested grid's row (RowIDField/PRowIDField) shown as a
// read-only child grid in a popup below that row; deeper levels follow their parent, indented.
// It closes when the user clicks elsewhere. The grid view marks rows that have sub-rows with a
// "+" box in the image column and opens the popup from that box or the "+" key.
// Thread safety: GUI thread only.
#pragma once

#include <wx/grid.h>
#include <wx/popupwin.h>

namespace GridListCtrl {

class CRecordListModel;

class COXGridSubRowPopup : public wxPopupTransientWindow {
public:
    explicit COXGridSubRowPopup(wxWindow* parent);

    // Fills the child grid with the row's sub-rows (all levels, depth-first); their count.
    int ShowRows(const CRecordListModel& model, int row);
    wxGrid* GetSubGrid() const { return m_grid; }
    // The model rows shown, in the child grid's row order.
    const std::vector<int>& GetShownRows() const { return m_rows; }

private:
    void AddLevel(const CRecordListModel& model, int row, int depth);

    wxGrid* m_grid;
    std::vector<int> m_rows;
    std::vector<int> m_depths;
};

// The "+" box of a row with sub-rows, drawn before the cell's text.
class CSubRowMarkRenderer : public wxGridCellStringRenderer {
public:
    static constexpr int kBoxWidth = 14;
    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override;
    wxGridCellRenderer* Clone() const override { return new CSubRowMarkRenderer; }
};

}  // namespace GridListCtrl
