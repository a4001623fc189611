// CSysCardField: a card field (ISysCardField, class id 1009). Loading empties the bag, copies the
// row and merges FieldProp. Thread safety as CComObjBag.
#pragma once

#include "OrvoPlatform/core/RuntimeClass.h"
#include "OvComClient/metadata/ComObjBag.h"
#include "OvComClient/metadata/ISysCardField.h"

class CSysCardField : public CComObjBag<ISysCardField> {
    DECLARE_DYNCREATE(CSysCardField)

public:
    int InitProps(COXObject* row) override {
        LoadRowAndDocument(row, L"FieldProp");
        return 1;
    }
    ORVO_SYSCARDFIELD_PROPS(ORVO_DEFINE_GETTER)
};
