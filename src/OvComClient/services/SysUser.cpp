// The user and grant objects of the permission client.
#include "OvComClient/services/SysUser.h"

#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvComClient/services/SysPower.h"

namespace {

// Replaces the whole content instead of merging, so no property of an earlier row survives. A null
// row leaves an empty bag and still counts as success.
int InitBag(COXObject& bag, COXObject* row) {
    bag.ClearAll();
    if (row)
        bag.Append(row);
    return 1;
}

}  // namespace

int CSysUser::InitProps(COXObject* row) {
    int ok = InitBag(m_props, row);
    // The password column is dropped right after the row is copied, so neither GetProp nor
    // GetProps can hand it out.
    m_props.RemoveKey(L"LOGONPSWD");
    return ok;
}

CString CSysUser::GetProp(const wchar_t* name) {
    // Read with GetValue, not with the index operator that CSysPower uses, because several threads
    // read this bag at once and a read must not add a key.
    return m_props.GetValue(name ? name : L"");
}

void CSysUser::SetProp(const wchar_t* name, const wchar_t* value) {
    m_props.SetAt(name ? name : L"", value ? value : L"");
}

int CSysUser::GetUserID() {
    return COXStringHelper::ParseINT(GetProp(L"UserID"));
}

int CSysUser::GetUnitID() {
    return COXStringHelper::ParseINT(GetProp(L"UnitID"));
}

CString CSysUser::GetUserName() {
    return GetProp(L"UserName");
}

CString CSysUser::GetLogonName() {
    return GetProp(L"LogonName");
}

int CSysPower::InitProps(COXObject* row) {
    return InitBag(m_props, row);
}

CString CSysPower::GetProp(const wchar_t* name) {
    return m_props[name ? name : L""];
}

void CSysPower::SetProp(const wchar_t* name, const wchar_t* value) {
    m_props.SetAt(name ? name : L"", value ? value : L"");
}

void CSysPower::SetInt(const wchar_t* name, int value) {
    // Numbers are stored as text, so GetInt has to parse them back.
    m_props.SetAt(name, COXStringHelper::toString(value));
}

int CSysPower::GetInt(const wchar_t* name) {
    return COXStringHelper::ParseINT(GetProp(name));
}
