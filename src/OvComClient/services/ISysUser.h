// ISysUser: the logged-on user, over a bag holding the user's row (keys without case).
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/String.h"
#include "OvComClient/metadata/IComObjBase.h"

class ISysUser : public IComObjBase {
public:
    ~ISysUser() override;

    virtual int GetUserID() = 0;         // "UserID"
    virtual int GetUnitID() = 0;         // "UnitID"
    virtual CString GetUserName() = 0;   // "UserName"
    virtual CString GetLogonName() = 0;  // "LogonName"
    virtual CString GetLogonPswd() = 0;  // always empty text: no password hash is kept
};
