// CSysUser: the logged-on user of the permission client (ISysUser over its own bag).
// Threads read it at once (the user id of every SQL call); only logon and logout change it.
#pragma once

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OvComClient/services/ISysUser.h"

class CSysUser : public ISysUser {
public:
    int InitProps(COXObject* row) override;
    void Release() override { delete this; }
    // The property's text, empty when absent; unlike other bags, an absent name is not added.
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
