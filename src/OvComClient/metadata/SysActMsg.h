// CSysActMsg: a message of an act (ISysActMsg, class id 1016), a SysActMsg row. Thread safety as
// CComObjBag.
#pragma once

#include "OrvoPlatform/core/RuntimeClass.h"
#include "OvComClient/metadata/ComObjBag.h"
#include "OvComClient/metadata/ISysActMsg.h"

class CSysActMsg : public CComObjBag<ISysActMsg> {
    DECLARE_DYNCREATE(CSysActMsg)

public:
    CStringArray& GetNameList() override { return m_names; }
    int GetActMsgID() override { return Int(L"ActMsgID"); }
    int GetMsgName() override { return Int(L"MsgName"); }
    int GetSysActID() override { return Int(L"SysActID"); }
    int GetSendType() override { return Int(L"SendType"); }
    CString GetDestIP() override { return Text(L"DestIP"); }

private:
    CStringArray m_names;
};
