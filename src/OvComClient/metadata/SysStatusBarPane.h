// CSysStatusBarPane: a status-bar pane (ISysStatusBarPane). Loading copies the row over the bag
// and merges IndicatorProp. Thread safety as CComObjBag.
#pragma once

#include "OrvoPlatform/core/RuntimeClass.h"
#include "OvComClient/metadata/ComObjBag.h"
#include "OvComClient/metadata/ISysStatusBarPane.h"

class CSysStatusBarPane : public CComObjBag<ISysStatusBarPane> {
    DECLARE_DYNCREATE(CSysStatusBarPane)

public:
    int InitProps(COXObject* row) override {
        LoadRowAndDocument(row, L"IndicatorProp", false);
        return 1;
    }
    ORVO_SYSSTATUSBARPANE_PROPS(ORVO_DEFINE_GETTER)
};
