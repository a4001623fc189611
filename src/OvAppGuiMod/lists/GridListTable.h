// CGridListTable: the virtual table of the grid view. Rows and cells come from the record list
// model; a cell's look (theme, row and cell colours, bold) from CGridListAttrProvider, so a row
// costs no widget work.
#pragma once

#include <wx/grid.h>

#include "OvAppGuiMod/lists/GridColorTheme.h"
#include "OvAppGuiMod/lists/RecordListModel.h"

namespace GridListCtrl {

class CGridCellEditors;

class CGridListTable : public wxGridTableBase {
public:
    explicit CGridListTable(CRecordListModel& model) : m_model(model) {}
    int GetNumberRows() override { return m_model.GetDisplayCount(); }
    int GetNumberCols() override { return static_cast<int>(m_model.GetColumns().size()); }
    wxString GetValue(int row, int col) override;
    void SetValue(int row, int col, const wxString& value) override;
    wxString GetColLabelValue(int col) override;
    bool IsEmptyCell(int row, int col) override;
    // Check box cells read and write booleans (the value's integer non-zero).
    bool CanGetValueAs(int row, int col, const wxString& typeName) override;
    bool CanSetValueAs(int row, int col, const wxString& typeName) override;
    bool GetValueAsBool(int row, int col) override;
    void SetValueAsBool(int row, int col, bool value) override;

private:
    CRecordListModel& m_model;
};

class CGridListAttrProvider : public wxGridCellAttrProvider {
public:
    // editors may be null: cells keep the text editor.
    CGridListAttrProvider(CRecordListModel& model, CGridCellEditors* editors = nullptr);
    ~CGridListAttrProvider() override;
    void SetTheme(const GridColorTheme* theme) { m_theme = theme; }
    void SetEditors(CGridCellEditors* editors) { m_editors = editors; }
    wxGridCellAttr* GetAttr(int row, int col, wxGridCellAttr::wxAttrKind kind) const override;

private:
    CRecordListModel& m_model;
    CGridCellEditors* m_editors;
    const GridColorTheme* m_theme = nullptr;
    // The "+" box of rows with sub-rows, in the image column.
    wxGridCellRenderer* m_subRowMark;
};

// A COLORREF (red in the low byte) as a wx colour; invalid for the default value.
wxColour ColourOf(COLORREF colour);

}  // namespace GridListCtrl
