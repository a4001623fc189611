// ISysAct: an act, a row of SYSACT: the library (DLLName) or registered service object
// (InterfaceName) that runs it, and the function (FunName) called. Its subsystem comes later:
// every own operation has a neutral body (empty text), so a test double overrides what it needs.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/String.h"
#include "OvComClient/metadata/IComObjBase.h"

class ISysAct : public IComObjBase {
public:
    ~ISysAct() override;

    virtual CString GetDLLName() { return CString(); }
    // Empty for a library function.
    virtual CString GetInterfaceName() { return CString(); }
    virtual CString GetFunName() { return CString(); }
};
