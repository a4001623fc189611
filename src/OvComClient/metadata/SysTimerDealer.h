// CSysTimerDealer: a timer dealer (ISysTimerDealer, class id 1035). Loading copies the row over
// the bag and merges TimerProp. Thread safety as CComObjBag.
#pragma once

#include "OrvoPlatform/core/RuntimeClass.h"
#include "OvComClient/metadata/ComObjBag.h"
#include "OvComClient/metadata/ISysTimerDealer.h"

class CSysTimerDealer : public CComObjBag<ISysTimerDealer> {
    DECLARE_DYNCREATE(CSysTimerDealer)

public:
    int InitProps(COXObject* row) override {
        LoadRowAndDocument(row, L"TimerProp", false);
        return 1;
    }
    ORVO_SYSTIMERDEALER_PROPS(ORVO_DEFINE_GETTER)
};
