// CRecordListModel: the record list a grid window shows, without the window. It is the view the
// handler drives (rows, selection, images), keeps each row's cell texts, colours, bold and images
// as the handler computed them when the row was made, and answers the window's questions by
// display row and column, so showing a row costs no widget work. Grouped grids (GridStyle 3) get
// their rows sorted by the group column with a group row before each group.
// Thread safety: GUI thread only.
#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "OvAppGuiMod/lists/OXBaseListCtrl.h"

namespace BCGPListCtrl {
class CMaskFormat;
}  // namespace BCGPListCtrl

namespace GridListCtrl {

// The cell editor a field's InputType chooses for a value.
enum class CellEditor {
    None,
    Bool,
    Password,
    Mask,
    Spin,
    Text,
    Choice,
    Date,
    Time,
    Font,
    Colour,
    Folder,
    File
};

// One shown column of the grid.
struct CGridColumn {
    ISysDBGridField* field = nullptr;
    CString name;
    CString title;
    int width = 100;
    int locked = 0;
    int bold = 0;
    // 0 left, 1 centre, 2 right.
    int align = 0;
    int headerImage = -1;
};

class CRecordListModel : public COXBaseListCtrl {
public:
    struct Row {
        COXObject* data = nullptr;
        std::vector<CString> cells;
        std::vector<int> cellImages;
        COLORREF textColor = static_cast<COLORREF>(-1);
        COLORREF backColor = static_cast<COLORREF>(-1);
        int bold = 0;
        int image = -1;
        // Row data of the parent row (nested grids); null at the top level.
        COXObject* parent = nullptr;
    };

    CRecordListModel();
    ~CRecordListModel() override;

    // The column plan of a grid: visible fields the user may see, widths 1-1000 else 100, titles
    // from the language package ("APPGUIDBLIST", FieldCode, FieldTitle as default).
    static std::vector<CGridColumn> BuildColumnPlan(ISysDBGrid* grid, COXListHandler* handler,
                                                    IImageSink* headers, int* imageColumn);
    // The editor of a field for a cell value; None when the field cannot be edited in place.
    static CellEditor ChooseCellEditor(ISysDBGridField* field, const CString& value);
    // The options of a choice cell (ComboBoxDataSource 0, 1 or 2) as label and value.
    static void LoadChoiceOptions(ISysDBGridField* field, CStringArray& labels, CUIntArray& values);
    // The masked input of a field (EditMask, EditTemplate, DefaultChar, ValidChar).
    static BCGPListCtrl::CMaskFormat MaskOf(ISysDBGridField* field);
    // The label of the option whose value is the integer of value; empty when none matches.
    static CString ChoiceLabelOf(const CStringArray& labels, const CUIntArray& values, const CString& value);
    // The field and direction of the first term of an ORDER BY text ("RECID DESC, X"); false when
    // it names none.
    static bool ParseFirstOrderTerm(const CString& orderBy, CString& field, bool& ascending);
    // A header's text: the title, with " ▲" (ascending) or " ▼" (descending) when sorted.
    static CString MarkedTitle(const CString& title, bool sorted, bool ascending);

    const std::vector<CGridColumn>& GetColumns() const { return m_columns; }
    // The column the rows are sorted by (-1: none shown), set up from the user's last sort
    // ("ORDERBYFIELD", "ORDERBYMETHOD") or the grid's OrderByFields; marked in the header only
    // when the grid's SortMarker is set.
    int GetSortColumn() const { return m_sortColumn; }
    bool IsSortAscending() const { return m_sortAscending; }
    void SetSortColumn(int column, bool ascending);
    // The header text of a column: its title with the sort marker.
    CString GetHeaderText(int column) const;
    // A column's width as the user dragged it; kept as the setting "<field>_WIDTH" (a grid with
    // EnableSaveRestore shows it again next time).
    void SetColumnWidth(int column, int width);
    // The user's order of the columns, left to right, as column indexes: from the setting
    // "COLUMNORDER" (field names joined by ","), empty when none is kept or it does not name
    // exactly the columns shown.
    std::vector<int> GetColumnOrder() const;
    void SetColumnOrder(const std::vector<int>& order);
    // The widths and the order into the handler's user settings; 1.
    int SaveDBGridListState() override;
    int GetImageColumn() const { return m_imageColumn; }
    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    const Row* GetRow(int index) const;
    // Display rows: the rows, with a group row before each group of a grouped grid.
    int GetDisplayCount() const { return static_cast<int>(m_display.size()); }
    // The row index of a display row; -1 for a group row (text in groupText).
    int DisplayToRow(int display, CString* groupText = nullptr) const;
    CString GetCellText(int display, int column) const;
    // Whether the field's cells can be edited (AllowEdit and an editor for its type).
    bool IsCellEditable(int display, int column) const;
    // The editor of a cell: None for group rows and fields without AllowEdit.
    CellEditor GetCellEditor(int display, int column) const;
    // The options of a choice column, read once per column set-up; null for other columns.
    const CStringArray* GetChoiceLabels(int column);
    // Takes an edited cell text: the row data's value of the field and the cell text change
    // (check box "1"/"0", choice label to its value, a mask's typed characters, time and date
    // keeping the other part of the old value). Mask cells show the template filled. The row is
    // marked modified in the handler, so "CallSaveDBGridListItem" writes it.
    // False, changing nothing, for a cell that cannot be edited or a label that names no option.
    bool CommitCellText(int display, int column, const CString& text);
    // The row data's value behind a cell (the record's value of the column's field).
    CString GetCellValue(int display, int column) const;
    int GetCurrentRow() const { return m_current; }
    // The selected rows, in the order they were selected.
    const std::vector<int>& GetSelectedRows() const { return m_selected; }
    // The display row of a row; -1 when it is not shown at the top level.
    int RowToDisplay(int row) const;
    void SetCurrentRow(int row);
    void SetSelectedRows(const std::vector<int>& rows);

    int GetSelectedRowData(CArray<COXObject*>& out) override;
    COXObject* GetSelectedRowData() override;
    int InitializeListCtrl(ISysDBGrid* grid) override;
    int DeleteListAllRecords() override;
    int SelectListCtrlAllItems() override;
    int UnSelectListCtrlAllItems() override;
    int GetGridListSelectedCount() override;
    int GetGridListItemCount() override;
    int SetGridListSelectedItem(int index) override;
    int GetGridListSelectedItem() override;
    int GetListAllRowData(CArray<COXObject*>& out) override;
    COXObject* CreateListItemRecordRow(COXObject& record, int added, int select) override;
    COXObject* CreateTreeListNodeRecord(COXObject* parentRow, COXObject& record) override;
    CString GetGridListFocusCellText() override;
    int FindRowByResInstID(int resId, int insId) override;
    int SelectListCtrlItem(int resId, int insId) override;
    COXObject* GetGridListRowData(int resId, int insId) override;
    int UpdateListItemRecordRow(COXObject& record, int resId, int insId) override;
    int DeleteSelectedListItem() override;
    int SetDBGridListRowBold(int resId, int insId, int bold) override;
    int SetDBGridListRowColor(int resId, int insId, int isText, int color) override;
    int MoveSelectedListItem(int up) override;
    int RegisterBuildContextCallBack(ISysActInstContext* context) override;

    // Rebuilds the display rows (grouping); the window calls it when rows were added.
    void RebuildDisplay();
    int IsGrouped() const { return m_groupColumn >= 0; }

    // Nested rows: the rows whose parent is the row, in row order.
    std::vector<int> GetSubRows(int row) const;
    bool HasSubRows(int row) const;

private:
    struct ChoiceColumn {
        bool loaded = false;
        CStringArray labels;
        CUIntArray values;
    };
    Row MakeRow(COXObject* data, COXObject& record);
    ChoiceColumn& ChoiceOf(int column);
    // The parent row data of a record by the grid's RowIDField/PRowIDField; records it under its id.
    COXObject* PlaceByParentId(COXObject* data, COXObject& record);

    std::vector<CGridColumn> m_columns;
    // The user's column order (field names); empty while the grid's own order stands.
    std::vector<CString> m_columnOrder;
    int m_imageColumn = 0;
    int m_groupColumn = -1;
    int m_sortColumn = -1;
    bool m_sortAscending = true;
    bool m_sortMarker = false;
    std::vector<Row> m_rows;
    std::vector<int> m_displayRows;
    std::vector<std::pair<int, CString>> m_display;
    std::vector<int> m_selected;
    int m_current = -1;
    std::vector<ChoiceColumn> m_choices;
    // Id text (RowIDField) to the row data made for it; emptied with the rows and the columns.
    std::map<std::wstring, COXObject*> m_rowKeys;
    // Row index by the pair of resource id and record id, made again when a row moves, goes or
    // changes its ids: the actions that place one row by its ids run for every row.
    std::unordered_map<long long, int> m_rowByIds;
    bool m_rowByIdsValid = false;
    void RebuildRowByIds();
};

}  // namespace GridListCtrl
