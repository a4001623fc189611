// CSysPower: one grant row of the permission client's cache (ISysPower over its own bag).
#pragma once

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OvComClient/services/ISysPower.h"

// Keeps a grant row as text in one property bag. The typed getters and setters are views on that
// bag, so a value set by name through SetProp is seen at once by the matching getter, and the
// reverse.
class CSysPower : public ISysPower {
public:
    int InitProps(COXObject* row) override;
    // The object deletes itself, so it must have been created with new and must not be used
    // afterwards.
    void Release() override { delete this; }
    CString GetProp(const wchar_t* name) override;
    void SetProp(const wchar_t* name, const wchar_t* value) override;
    // Gives the live bag, not a copy; changes made through it change the grant.
    COXObject* GetProps() override { return &m_props; }

    void SetPowerID(int value) override { SetInt(L"PowerID", value); }
    int GetPowerID() override { return GetInt(L"PowerID"); }
    void SetAuthorize(int value) override { SetInt(L"Authorize", value); }
    int GetAuthorize() override { return GetInt(L"Authorize"); }
    void SetAvailable(int value) override { SetInt(L"Available", value); }
    int GetAvailable() override { return GetInt(L"Available"); }
    void SetExpressType(int value) override { SetInt(L"EXPRESSTYPE", value); }
    int GetExpressType() override { return GetInt(L"EXPRESSTYPE"); }
    void SetEnableExpress(const wchar_t* value) override { SetProp(L"EnableExpress", value); }
    CString GetEnableExpress() override { return GetProp(L"EnableExpress"); }

private:
    void SetInt(const wchar_t* name, int value);
    int GetInt(const wchar_t* name);

    COXObject m_props;
};
