// CSysUser: the logged-on user of the permission client (ISysUser over its own bag).
#pragma once

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OvComClient/services/ISysUser.h"

class CSysUser : public ISysUser {
public:
    int InitProps(COXObject* row) override;
    void Release() override { delete this; }
    CString GetProp(const wchar_t* name) override;
    void SetProp(const wchar_t* name, const wchar_t* value) override;
    COXObject* GetProps() override { return &m_props; }

    int GetUserID() override;
    int GetUnitID() override;
    CString GetUserName() override;
    CString GetLogonName() override;
    CString GetLogonPswd() override { return CString(); }

private:
    COXObject m_props;
};
