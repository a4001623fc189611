// CSysActDealer: a dealer of an act instance's message (ISysActDealer, class id 1018), a
// SysMsgDealer row. Thread safety as CComObjBag.
#pragma once

#include "OrvoPlatform/core/RuntimeClass.h"
#include "OvComClient/metadata/ComObjBag.h"
#include "OvComClient/metadata/ISysActDealer.h"

class CSysActDealer : public CComObjBag<ISysActDealer> {
    DECLARE_DYNCREATE(CSysActDealer)

public:
    int GetMsgDealerID() override { return Int(L"MsgDealerID"); }
    int GetActMsgID() override { return Int(L"ActMsgID"); }
    int GetActType() override { return Int(L"ActType"); }
    int GetDstActInsID() override { return Int(L"DstActInsID"); }
    CString GetDealactinsidstr() override { return Text(L"Dealactinsidstr"); }
};
