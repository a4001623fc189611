// ISysActDealer: a dealer of an act instance's message, a row of SysMsgDealer: which act
// instances run (Dealactinsidstr, a comma list) when the message ActMsgID is sent, taken care of
// by the window of the act instance DstActInsID. Operations in their fixed order.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/String.h"
#include "OvComClient/metadata/IComObjBase.h"

class ISysActDealer : public IComObjBase {
public:
    ~ISysActDealer() override;

    virtual int GetMsgDealerID() = 0;
    virtual int GetActMsgID() = 0;
    virtual int GetActType() = 0;
    virtual int GetDstActInsID() = 0;
    virtual CString GetDealactinsidstr() = 0;
};
