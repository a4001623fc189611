// ISysActMsg: a message an act declares, a row of SysActMsg. Operations in their fixed order.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OvComClient/metadata/IComObjBase.h"

class ISysActMsg : public IComObjBase {
public:
    ~ISysActMsg() override;

    // A list no loader fills.
    virtual CStringArray& GetNameList() = 0;
    virtual int GetActMsgID() = 0;
    // MsgName read as a number.
    virtual int GetMsgName() = 0;
    virtual int GetSysActID() = 0;
    virtual int GetSendType() = 0;
    virtual CString GetDestIP() = 0;
};
