// CSysDBGridField: a grid column (ISysDBGridField, class id 1014). Loading empties the bag, sets
// EditForeColor and EditBkgndColor to -1, copies the row, merges FieldProp and takes FieldName as
// DispFieldName when that is empty. Thread safety as CComObjBag.
#pragma once

#include "OrvoPlatform/core/RuntimeClass.h"
#include "OvComClient/metadata/ComObjBag.h"
#include "OvComClient/metadata/ISysDBGridField.h"

class CSysDBGridField : public CComObjBag<ISysDBGridField> {
    DECLARE_DYNCREATE(CSysDBGridField)

public:
    int InitProps(COXObject* row) override;
    ISysDBGrid* GetDBGrid() override { return m_grid; }
    ORVO_SYSDBGRIDFIELD_PROPS(ORVO_DEFINE_ACCESSORS)

private:
    ISysDBGrid* m_grid = nullptr;  // not set by loading
};
