// CGridListTable: the virtual table of the grid view. Rows and cells come from the record list
// model; a cell's look (theme, row and cell colours, bold) from CGridListAttrProvider, so a row
// costs no widget work.
#pragma once

#include <wx/grid.h>

#include "OvAppGuiMod/lists/GridColorTheme.h"
#include "OvAppGuiMod/lists/RecordListModel.h"

namespace GridListCtrl {

class CGridListTable : public wxGridTableBase {
public:
    explicit CGridListTable(CRecordListModel& model) : m_model(model) {}
    int GetNumberRows() override { return m_model.GetDisplayCount(); }
    int GetNumberCols() override { return static_cast<int>(m_model.GetColumns().size()); }
    wxString GetValue(int row, int col) override;
    void SetValue(int row, int col, const wxString& value) override;
    wxString GetColLabelValue(int col) override;
    bool IsEmptyCell(int row, int col) override;

private:
    CRecordListModel& m_model;
};

class CGridListAttrProvider : public wxGridCellAttrProvider {
public:
    explicit CGridListAttrProvider(CRecordListModel& model) : m_model(model) {}
    void SetTheme(const GridColorTheme* theme) { m_theme = theme; }
    wxGridCellAttr* GetAttr(int row, int col, wxGridCellAttr::wxAttrKind kind) const override;

private:
    CRecordListModel& m_model;
    const GridColorTheme* m_theme = nullptr;
};

// A COLORREF (red in the low byte) as a wx colour; invalid for the default value.
wxColour ColourOf(COLORREF colour);

}  // namespace GridListCtrl
