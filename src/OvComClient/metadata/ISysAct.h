// ISysAct: an act, a row of SYSACT: the library (DLLName) or registered service object
// (InterfaceName) that runs it, the function (FunName) called, its name lists, its messages and
// its dealers (neither list owned by the act). Operations in their fixed order; the column getters
// have neutral bodies (0, empty text), so a test double overrides what it needs.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OvComClient/metadata/IComObjBase.h"

class ISysActMsg;
class ISysActDealer;

class ISysAct : public IComObjBase {
public:
    ~ISysAct() override;

    // The comma lists ParaInNameStr, PubVarNameStr and PubActNameStr, split.
    virtual CStringArray& GetParaInNames() = 0;
    virtual CStringArray& GetPubVarNames() = 0;
    virtual CStringArray& GetPubActNames() = 0;
    // The act's messages, filled by the metadata object.
    virtual CArray<ISysActMsg*>& GetActMsgs() = 0;
    // The first message of that ActMsgID, or null.
    virtual ISysActMsg* GetActMsg(int msgId) {
        (void)msgId;
        return nullptr;
    }
    // The act's own dealers; no loader fills them.
    virtual CArray<ISysActDealer*>& GetActDealers() = 0;
    virtual int GetSysActID() { return 0; }
    virtual int GetResID() { return 0; }
    virtual CString GetSysActName() { return CString(); }
    virtual int GetActType() { return 0; }
    virtual CString GetDLLName() { return CString(); }
    // Empty for a library function.
    virtual CString GetInterfaceName() { return CString(); }
    virtual CString GetFunName() { return CString(); }
};
