// CSysToolBarBtn: a tool-bar button (ISysToolBarBtn). Loading copies the row over the bag and
// merges ButtonProp. Thread safety as CComObjBag.
#pragma once

#include "OrvoPlatform/core/RuntimeClass.h"
#include "OvComClient/metadata/ComObjBag.h"
#include "OvComClient/metadata/ISysToolBarBtn.h"

class CSysToolBarBtn : public CComObjBag<ISysToolBarBtn> {
    DECLARE_DYNCREATE(CSysToolBarBtn)

public:
    int InitProps(COXObject* row) override {
        LoadRowAndDocument(row, L"ButtonProp", false);
        return 1;
    }
    ORVO_SYSTOOLBARBTN_PROPS(ORVO_DEFINE_GETTER)
};
