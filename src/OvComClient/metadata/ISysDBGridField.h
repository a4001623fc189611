// ISysDBGridField: a column of a record grid, a row of SysDBGridField (class id 1014) merged with
// its FieldProp document: what the column shows (DispFieldName: the field displayed, FieldName
// when empty), how its cells are drawn, translated and edited (EditForeColor and EditBkgndColor
// -1: the grid's own). Operations in the interface's fixed order: GetDBGrid, then a setter and a
// getter per property.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/String.h"
#include "OvComClient/metadata/DescriptorProps.h"
#include "OvComClient/metadata/IComObjBase.h"

class ISysDBGrid;

// clang-format off
#define ORVO_SYSDBGRIDFIELD_PROPS(X) \
    X(Int, FieldID) \
    X(Text, FieldName) \
    X(Text, DispFieldName) \
    X(Int, GridID) \
    X(Int, DispOrder) \
    X(Text, FieldCode) \
    X(Text, FieldTitle) \
    X(Text, LoadSQL) \
    X(Int, Visible) \
    X(Text, FieldProp) \
    X(Int, PowerID) \
    X(Int, ColumnAlign) \
    X(Int, HeaderHasImage) \
    X(Int, HeaderLegendID) \
    X(Int, HeaderImageAlign) \
    X(Int, ColumnWidth) \
    X(Int, ColumnLocked) \
    X(Int, ColumnBold) \
    X(Int, NotShowColText) \
    X(Int, DisableSelected) \
    X(Int, RowColHasImage) \
    X(Int, RowColLegendMthd) \
    X(Text, RowColLegendField) \
    X(Int, RowColLegendSGroupID) \
    X(Int, RowColLegendID) \
    X(Text, RowColLegendSQL) \
    X(Int, RowColLegendSQLExePos) \
    X(Int, RowColLegendActInsID) \
    X(Int, RowColLegendScriptID) \
    X(Int, RowColHasBold) \
    X(Int, RowColBoldMthd) \
    X(Text, RowColBoldField) \
    X(Int, RowColBold) \
    X(Int, RowColBoldSGroupID) \
    X(Text, RowColBoldSQL) \
    X(Int, RowColBoldSQLExePos) \
    X(Int, RowColBoldActInsID) \
    X(Int, RowColBoldScriptID) \
    X(Int, RowColHasTextColor) \
    X(Int, RowColTextColorMthd) \
    X(Int, RowColTextColor) \
    X(Text, RowColTextColorField) \
    X(Int, RowColTextColorSGroupID) \
    X(Text, RowColTextColorSQL) \
    X(Int, RowColTextColorSQLExePos) \
    X(Int, RowColTextColorActInsID) \
    X(Int, RowColTextColorScriptID) \
    X(Int, RowColHasBkgndColor) \
    X(Int, RowColBkgndColorMthd) \
    X(Int, RowColBkgndColor) \
    X(Text, RowColBkgndColorField) \
    X(Int, RowColBkgndColorSGroupID) \
    X(Text, RowColBkgndColorSQL) \
    X(Int, RowColBkgndColorSQLExePos) \
    X(Int, RowColBkgndColorActInstID) \
    X(Int, RowColBkgndColorScriptID) \
    X(Int, NeedTranslate) \
    X(Int, TranslateMthd) \
    X(Int, TransBySGroupID) \
    X(Text, TransBySQL) \
    X(Int, TransSQLExePos) \
    X(Int, TransByActInsID) \
    X(Int, TranslateScript) \
    X(Int, AllowEdit) \
    X(Int, EnableEditControl) \
    X(Text, EnableEditExpress) \
    X(Int, EnableBatchEdit) \
    X(Int, InputType) \
    X(Int, EditForeColor) \
    X(Int, EditBkgndColor) \
    X(Int, ComboBoxStyle) \
    X(Int, ComboBoxDataSource) \
    X(Text, ComboBoxListValue) \
    X(Int, ComboBoxSGroupID) \
    X(Text, ComboBoxSQL) \
    X(Int, ComboBoxSQLExePos) \
    X(Int, MultiLine) \
    X(Int, Password) \
    X(Int, EnableMask) \
    X(Text, EditMask) \
    X(Text, EditTemplate) \
    X(Text, DefaultChar) \
    X(Text, ValidChar) \
    X(Int, LimitLength) \
    X(Int, EnableSpin) \
    X(Int, MinSpinValue) \
    X(Int, MaxSpinValue) \
    X(Int, EditBoldFont) \
    X(Int, InitSelAll) \
    X(Int, EditDateType) \
    X(Text, DefaultFileExt) \
    X(Text, FileFilter)
// clang-format on

class ISysDBGridField : public IComObjBase {
public:
    ~ISysDBGridField() override;

    // The grid of the column; loading does not set it (null for loaded columns).
    virtual ISysDBGrid* GetDBGrid() { return nullptr; }
    ORVO_SYSDBGRIDFIELD_PROPS(ORVO_DECLARE_ACCESSORS)
};
