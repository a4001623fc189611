// CTreeListView: the tree-list view the record list handler drives, without a window. It holds
// every row of a read (no row cap: a virtual grid shows only what is on screen), the row key and
// record maps, cell texts, checks and looks, selection and focus, and the cell edits: the gates of
// an editor, the commits by input type, the cell moves of message 1457, the batch edits and the
// drops. The window (COXBCGPListCtrl) shows it and reports events to it.
// Thread safety: GUI thread only; the handler's worker reaches it through the handler's hop.
#pragma once

#include <functional>
#include <unordered_map>
#include <vector>

#include "OvAppGuiMod/lists/CellEditRules.h"
#include "OvAppGuiMod/lists/OXBaseListCtrl.h"
#include "OvAppGuiMod/lists/TreeListModel.h"

namespace BCGPListCtrl {

using GridListCtrl::COXListHandler;

struct TreeListColumn {
    ISysDBGridField* field = nullptr;
    CString title;
    int width = 100;
    // 0 left, 1 centre, 2 right.
    int align = 0;
    int headerImage = -1;
};

// The grid's colours as the window draws them; -1 where the grid sets none.
struct TreeListColors {
    COLORREF background = static_cast<COLORREF>(-1), text = static_cast<COLORREF>(-1);
    COLORREF horzLines = static_cast<COLORREF>(-1), vertLines = static_cast<COLORREF>(-1);
    COLORREF evenText = static_cast<COLORREF>(-1), evenBack = static_cast<COLORREF>(-1);
    COLORREF oddText = static_cast<COLORREF>(-1), oddBack = static_cast<COLORREF>(-1);
    COLORREF selectedText = static_cast<COLORREF>(-1), selectedBack = static_cast<COLORREF>(-1);
};

// What a drop brings: the dragged records and the source grid's field names.
struct TreeDropSource {
    bool sameControl = false;
    CString resIds, instIds;
    int resId = 0, resPos = 0, sqlPos = 1, allowZero = 0;
    CString draggingField, refTargetField;

    // The drag settings of the source list's handler and grid.
    void FillFrom(COXListHandler& handler, ISysDBGrid& grid);
};

class CTreeListView : public GridListCtrl::COXBaseListCtrl {
public:
    struct Row {
        std::vector<CString> cells;
        std::vector<int> checks;  // -1: no check box
        std::vector<int> cellImages;
        std::vector<int> cellBold;
        std::vector<COLORREF> cellText, cellBack;
        int image = -1;
        int bold = 0;
        COLORREF text = static_cast<COLORREF>(-1), back = static_cast<COLORREF>(-1);
    };

    CTreeListView();
    ~CTreeListView() override;

    // ---- what the window shows (rows are visible row numbers)
    const CTreeListModel& Tree() const { return m_tree; }
    int GetRowCount() const { return static_cast<int>(m_tree.VisibleRows().size()); }
    int NodeOfRow(int row) const { return m_tree.NodeOfRow(row); }
    COXObject* RecordOfRow(int row) const { return m_tree.Record(m_tree.NodeOfRow(row)); }
    const Row* GetRow(int row) const;
    CString GetCellText(int row, int column) const;
    // -1 when the cell has no check box.
    int GetCellCheck(int row, int column) const;
    const std::vector<TreeListColumn>& GetColumns() const { return m_columns; }
    int GetImageColumn() const { return m_imageColumn; }
    const TreeListColors& GetColors() const { return m_colors; }
    bool IsTreeStyle() const;
    bool ShowsVerticalLines() const { return m_verticalLines; }
    bool ShowsHorizontalLines() const { return m_horizontalLines; }
    int GetSortColumn() const { return m_sortColumn; }
    bool IsSortAscending() const { return m_sortAscending; }
    int GetDropTargetRow() const { return m_tree.RowOfNode(m_dropTarget); }
    bool IsRowSelected(int row) const;
    int GetFocusColumn() const { return m_focusColumn; }

    // ---- what the window reports
    void SetColumnWidth(int column, int width);
    // Opens or closes a row; 0 when it has no children.
    bool ToggleRow(int row);
    // The user's selection: rows in display order, the focus row and column.
    void SetSelection(const std::vector<int>& rows, int focusRow, int focusColumn);
    // A header click: the sort the handler records (SortChildren).
    void SortByColumn(int column, bool ascending);
    // The Control key's state at a drop (a copy instead of a move).
    void SetControlKeyProbe(std::function<bool()> probe) { m_controlDown = std::move(probe); }
    // Opens the cell editor of (row, column) in the window; set by the window.
    void SetEditCellStarter(std::function<bool(int row, int column)> starter) {
        m_startEditor = std::move(starter);
    }
    // The drag image of the selected rows and the row under a screen point; set by the window.
    void SetDragImageMaker(std::function<CImageList*(POINT*)> maker) { m_dragImage = std::move(maker); }
    void SetHitTester(std::function<int(CPoint)> tester) { m_hitTest = std::move(tester); }
    // What a drag context brings; the default knows drags of this view only.
    void SetDropSourceResolver(std::function<bool(_tagOBJDRAGGINGCONTEXT*, TreeDropSource&)> resolver) {
        m_dropResolver = std::move(resolver);
    }

    // ---- record list view operations
    int GetSelectedRowData(CArray<COXObject*>& out) override;
    COXObject* GetSelectedRowData() override;
    int InitializeListCtrl(ISysDBGrid* grid) override;
    int DeleteListAllRecords() override;
    int DeleteSelectedListItem() override;
    int SelectListCtrlAllItems() override;
    int UnSelectListCtrlAllItems() override;
    int GetGridListSelectedCount() override;
    int GetGridListItemCount() override;
    int SetGridListSelectedItem(int row) override;
    int GetGridListSelectedItem() override;
    int MoveSelListItemToTop() override { return 1; }
    int MoveSelListItemToBottom() override { return 1; }
    int MoveSelectedListItem(int up) override;
    int RemoveListItemKeyMap(int resId, int instId) override;
    // 1 when a row has the pair, else -1 (a presence test).
    int FindRowByResInstID(int resId, int instId) override;
    int SelectListCtrlItem(int resId, int instId) override;
    int GetListAllRowData(CArray<COXObject*>& out) override;
    int EditSelItemRecordField(COXObject* record, const CString& fieldName) override;
    // Replaces only the keys the row's record already has.
    int UpdateListItemRecordRow(COXObject& values, int resId, int instId) override;
    COXObject* GetGridListRowData(int resId, int instId) override;
    COXObject* CreateListItemRecordRow(COXObject& record, int interactive, int select) override;
    COXObject* CreateTreeListNodeRecord(COXObject* parentRecord, COXObject& record) override;
    int SetGridListItemImage(ISysDBGridField* field, COXObject* record, int image) override;
    int SetDBGridListRowImage(int resId, int instId, int image) override;
    int SetDBGridListRowBold(int resId, int instId, int bold) override;
    int SetDBGridListRowColor(int resId, int instId, int isText, int color) override;
    CImageList* CreateDraggingImageList(POINT* hotSpot) override;
    void SelectDragDropTarget(int row) override;
    int HitTestDragDropTarget(CPoint point) override { return m_hitTest ? m_hitTest(point) : -1; }
    int EndDragDropObject(CPoint point, int row, _tagOBJDRAGGINGCONTEXT* context) override;
    int SaveDBGridListState() override;
    int SetDBGridListStyle(COXObject& styles) override;
    CString GetGridListFocusCellText() override;
    int SetGridListColumnCheck(const CString& fieldName, int check, const CString& condition) override;
    int RegisterBuildContextCallBack(ISysActInstContext* context) override;

    // ---- own operations
    int InsertGridColumns();
    int SetGridColors(ISysDBGrid* grid);
    // 1794 selects every row, 1795 clears the selection.
    void OnListCommand(int id);
    void ExpandTopLevelNodes();
    // The record of the new row (owned by the handler), or null. parentNode -1: top level.
    COXObject* InsertRecordRow(int parentNode, COXObject& record, int interactive, int select);
    // The drop itself, once the context is known; 1 done, 0 refused or not met.
    int DropRows(int targetRow, const TreeDropSource& source);

    // ---- cell edits
    // The editor kind (CELLEDITOR_EDIT, _COMBO) a cell opens with and its field (for type 134 the
    // field the script made, owned by the view until the next call); CELLEDITOR_NONE when the
    // gates refuse it.
    int CellEditorFor(int row, int column, ISysDBGridField** field);
    BOOL SetCellText(int row, int column, const CString& text);
    BOOL CommitCellValue(int row, int column, int inputType, const CString& text);
    // Message 1457: the cell the editor moves to; the editor starts there. 0 when none.
    bool MoveCellEditor(int direction, int row, int column);
    // Whether a block edit is offered for the column.
    bool IsEnableBatchEdit(int row, int column) const;
    // Stores the block and answers its menu (the window shows it through the application); empty
    // when the row does not exist.
    std::vector<BatchMenuItem> PrepareBatchEditMenu(int row, int column, int firstRow, int firstCol,
                                                    int lastRow, int lastCol);
    // A command of the batch menu on the stored block; 0 for other commands.
    bool RunBatchCommand(unsigned id);
    const CMapStringToString& GetDigitRuns() const { return m_digitRuns; }

private:
    int NodeOfKey(int resId, int instId) const;
    int NodeOfRecord(COXObject* record) const;
    void ForgetNode(int node);
    void FillCells(int node, COXObject* record, int interactive);
    void RefreshRowLook(int node);
    void Changed(int row);
    void Reshaped();
    bool IsControlDown() const { return m_controlDown && m_controlDown(); }
    ISysDBGridField* ScriptField(int row, int column, ISysDBGridField* field);
    std::vector<int> SelectedNodesInOrder() const;
    int CopySubtree(int node, int parent);
    // Whether the cell's committed text is its value (edit, folder, file, custom browse): only such
    // cells take a changed case or a series.
    bool CellTextIsValue(int row, int column) const;

    CTreeListModel m_tree;
    std::vector<Row> m_rows;  // by node id
    std::vector<TreeListColumn> m_columns;
    std::unordered_map<uint64_t, int> m_rowKeys;
    std::unordered_map<COXObject*, int> m_recordNodes;
    std::unordered_map<uint64_t, int> m_editorTypes;
    std::vector<int> m_selected;  // nodes
    int m_focusNode = -1;
    int m_focusColumn = 0;
    int m_dropTarget = -1;
    int m_imageColumn = 0;
    int m_showNewRecord = 1;
    bool m_verticalLines = false;
    bool m_horizontalLines = false;
    int m_sortColumn = -1;
    bool m_sortAscending = true;
    TreeListColors m_colors;
    int m_anchorRow = -1, m_anchorCol = -1, m_firstRow = -1, m_firstCol = -1, m_lastRow = -1, m_lastCol = -1;
    CMapStringToString m_digitRuns;
    ISysDBGridField* m_scriptField = nullptr;
    std::function<bool()> m_controlDown;
    std::function<bool(int, int)> m_startEditor;
    std::function<CImageList*(POINT*)> m_dragImage;
    std::function<int(CPoint)> m_hitTest;
    std::function<bool(_tagOBJDRAGGINGCONTEXT*, TreeDropSource&)> m_dropResolver;
};

}  // namespace BCGPListCtrl
