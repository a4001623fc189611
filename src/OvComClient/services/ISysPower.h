// ISysPower: one grant row of the permission service, over a bag (keys without case). The integer
// accessors store decimal text and read it with a plain conversion (0 for a missing key).
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/String.h"
#include "OvComClient/metadata/IComObjBase.h"

class ISysPower : public IComObjBase {
public:
    ~ISysPower() override;

    virtual void SetPowerID(int value) = 0;  // "PowerID"
    virtual int GetPowerID() = 0;
    virtual void SetAuthorize(int value) = 0;  // "Authorize"
    virtual int GetAuthorize() = 0;
    virtual void SetAvailable(int value) = 0;  // "Available": 0 refused, 1 allowed, 2 by expression
    virtual int GetAvailable() = 0;
    virtual void SetExpressType(int value) = 0;  // "EXPRESSTYPE": 0 boolean, 1 SQL
    virtual int GetExpressType() = 0;
    virtual void SetEnableExpress(const wchar_t* value) = 0;  // "EnableExpress"
    virtual CString GetEnableExpress() = 0;
};
