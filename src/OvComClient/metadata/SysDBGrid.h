// CSysDBGrid: a record grid (ISysDBGrid, class id 1013) owning its columns. Loading empties the
// bag, stores the defaults (LoadData, ReadOnly, ShowAsPage, EnableHeader, HeaderBold,
// VerticalGrid, HorizontGrid, MoveColumn, SelectWholeRow 1, PageSize "20"), copies the row, merges
// GridProp, empties GridProp and computes the colour record. Thread safety as CComObjBag; columns
// are loaded before the grid is shared.
#pragma once

#include "OrvoPlatform/core/RuntimeClass.h"
#include "OvComClient/metadata/ChildList.h"
#include "OvComClient/metadata/ComObjBag.h"
#include "OvComClient/metadata/ISysDBGrid.h"
#include "OvComClient/metadata/ISysDBGridField.h"

class CSysDBGrid : public CComObjBag<ISysDBGrid> {
    DECLARE_DYNCREATE(CSysDBGrid)

public:
    CSysDBGrid();

    int InitProps(COXObject* row) override;
    int LoadFields(COXRecordSet* rows) override;
    CArray<ISysDBGridField*>& GetFields() override { return *m_fields.Items(); }
    int AddField(ISysDBGridField* field) override;
    int RemoveField(ISysDBGridField* field) override;
    ISysDBGridField* GetFieldByID(int fieldId) override { return m_fields.FindById(fieldId); }
    ISysDBGridField* GetFieldByName(const wchar_t* name) override;
    const SYSGRIDCOLORDATA* GetGridColorData() override { return &m_colors; }
    ORVO_SYSDBGRID_PROPS(ORVO_DEFINE_ACCESSORS)
    void InitGridStyle() override;

private:
    CChildList<ISysDBGridField> m_fields;
    SYSGRIDCOLORDATA m_colors;
};
