// CSysReportField: a report field (ISysReportField, class id 1012). Loading empties the bag,
// copies the row and merges FieldProp. Thread safety as CComObjBag.
#pragma once

#include "OrvoPlatform/core/RuntimeClass.h"
#include "OvComClient/metadata/ComObjBag.h"
#include "OvComClient/metadata/ISysReportField.h"

class CSysReportField : public CComObjBag<ISysReportField> {
    DECLARE_DYNCREATE(CSysReportField)

public:
    int InitProps(COXObject* row) override {
        LoadRowAndDocument(row, L"FieldProp");
        return 1;
    }
    ORVO_SYSREPORTFIELD_PROPS(ORVO_DEFINE_GETTER)
};
