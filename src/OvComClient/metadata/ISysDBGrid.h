// ISysDBGrid: a record grid, one row of SYSDBGRID (class id 1013) merged with its GridProp
// document (GridProp then reads empty): its records, paging, commands, look, tree rows, drag and
// drop and row rules, its columns (owned; found by FieldID and by upper-cased FieldName) and its
// colour record. Operations in the interface's fixed order: the columns, GetGridColorData, a
// setter and a getter per property, then InitGridStyle.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include <cstdint>

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OvComClient/metadata/DescriptorProps.h"
#include "OvComClient/metadata/IComObjBase.h"

class COXRecordSet;
class ISysDBGridField;

// The grid colour record, the layout the grid control takes: 1 grid background, 2 grid text,
// 3 header text; then five values (background, text, gradient colour, gradient angle, border)
// for even rows (4-8), odd rows, group rows, selected group rows, selected rows, header items,
// selected header items and the left offset (39-43); 44 horizontal lines, 45 vertical lines,
// 46 preview text. A colour that is not used is -1 (positions count from 1).
struct SYSGRIDCOLORDATA {
    int32_t values[46];
};

// clang-format off
#define ORVO_SYSDBGRID_PROPS(X) \
    X(Int, DBGridID) \
    X(Text, GridName) \
    X(Int, SysResID) \
    X(Int, LoadData) \
    X(Text, GridSQL) \
    X(Int, SQLExePos) \
    X(Int, RmtSQLFlag) \
    X(Int, ResAtPos) \
    X(Text, GridSQLWhere) \
    X(Text, OrderByFields) \
    X(Text, GroupByFields) \
    X(Int, RMenuID) \
    X(Text, GridProp) \
    X(Text, DBKActInsIDs) \
    X(Text, CLKActInsIDs) \
    X(Int, FilterActInsID) \
    X(Int, ShowMiniToolBar) \
    X(Int, MiniToolBarID) \
    X(Int, GridStyle) \
    X(Int, ReadOnly) \
    X(Int, EnableTheme) \
    X(Int, ColorTheme) \
    X(Int, LoadInThread) \
    X(Int, ShowAsPage) \
    X(Text, PageSize) \
    X(Int, VerticalGrid) \
    X(Int, HorizontGrid) \
    X(Int, ShowNewRecord) \
    X(Int, DisableLanguage) \
    X(Int, EnableHeader) \
    X(Int, HeaderBold) \
    X(Int, AutoSize) \
    X(Int, SortMarker) \
    X(Int, MoveColumn) \
    X(Int, HideColumn) \
    X(Int, SingleSel) \
    X(Int, SelectWholeRow) \
    X(Int, IconStyleAlign) \
    X(Int, EnablePreviewRow) \
    X(Text, PreviewField) \
    X(Text, GroupFields) \
    X(Int, AutoTreeMethod) \
    X(Int, AutoExpand) \
    X(Text, RowIDField) \
    X(Text, PRowIDField) \
    X(Int, NaveTreeID) \
    X(Int, LeftOffsetDraw3dRect) \
    X(Int, ReturnValueType) \
    X(Text, ReturnValueExpr) \
    X(Int, EnableSaveRestore) \
    X(Int, EnableDrag) \
    X(Int, EnableNullDragDropInsID) \
    X(Int, DragDropTargetActInsID) \
    X(Int, DragDropTargetResID) \
    X(Int, DragDropTargetResPos) \
    X(Int, DragDropSQLExePos) \
    X(Text, DraggingFieldName) \
    X(Text, RefTargetFieldName) \
    X(Text, EndDragDropActInsIDs) \
    X(Text, PreDragDropActInsIDs) \
    X(Text, DragIFExpression) \
    X(Text, DropIFExpression) \
    X(Int, DrawFocusCell) \
    X(Int, FocusCellColor) \
    X(Int, RowHasImage) \
    X(Int, RowLegendMthd) \
    X(Text, RowLegendField) \
    X(Int, RowLegendSGroupID) \
    X(Text, RowLegendSGroupField) \
    X(Int, RowLegendID) \
    X(Text, RowLegendSQL) \
    X(Int, RowLegendSQLExePos) \
    X(Int, RowLegendActInsID) \
    X(Int, RowLegendScriptID) \
    X(Int, RowHasBold) \
    X(Int, RowBoldMthd) \
    X(Text, RowBoldField) \
    X(Int, RowBold) \
    X(Int, RowBoldSGroupID) \
    X(Text, RowBoldSGroupField) \
    X(Text, RowBoldSQL) \
    X(Int, RowBoldSQLExePos) \
    X(Int, RowBoldActInsID) \
    X(Int, RowBoldScriptID) \
    X(Int, RowHasTextColor) \
    X(Int, RowTextColorMthd) \
    X(Int, RowTextColor) \
    X(Text, RowTextColorField) \
    X(Int, RowTextColorSGroupID) \
    X(Text, RowTextColorSGroupField) \
    X(Text, RowTextColorSQL) \
    X(Int, RowTextColorSQLExePos) \
    X(Int, RowTextColorActInsID) \
    X(Int, RowTextColorScriptID) \
    X(Int, RowHasBkgndColor) \
    X(Int, RowBkgndColorMthd) \
    X(Int, RowBkgndColor) \
    X(Text, RowBkgndColorField) \
    X(Int, RowBkgndColorSGroupID) \
    X(Text, RowBkgndColorSGroupField) \
    X(Text, RowBkgndColorSQL) \
    X(Int, RowBkgndColorSQLExePos) \
    X(Int, RowBkgndColorActInstID) \
    X(Int, RowBkgndColorScriptID)
// clang-format on

class ISysDBGrid : public IComObjBase {
public:
    ~ISysDBGrid() override;

    // Releases the columns held and makes one per row in row order; 0 and nothing changed for a
    // set without rows, else 1.
    virtual int LoadFields(COXRecordSet* rows) = 0;
    virtual CArray<ISysDBGridField*>& GetFields() = 0;
    // Adds a column, which then belongs to the grid; 0 (the column stays the caller's) for null,
    // a known FieldID or a known upper-cased FieldName (an empty name counting as a name).
    virtual int AddField(ISysDBGridField* field) = 0;
    // Releases a column of the grid; 0 for null, else 1 (a column of another owner changes
    // nothing).
    virtual int RemoveField(ISysDBGridField* field) = 0;
    virtual ISysDBGridField* GetFieldByID(int fieldId) = 0;
    // Without regard to case; an empty name finds nothing.
    virtual ISysDBGridField* GetFieldByName(const wchar_t* name) = 0;
    // The record InitGridStyle computed, owned by the grid.
    virtual const SYSGRIDCOLORDATA* GetGridColorData() = 0;
    ORVO_SYSDBGRID_PROPS(ORVO_DECLARE_ACCESSORS)
    // Computes the colour record again from the bag (after colour properties were changed).
    virtual void InitGridStyle() = 0;
};
