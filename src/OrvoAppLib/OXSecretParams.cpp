#include "OrvoAppLib/OXSecretParams.h"

#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/UrlAccount.h"
#include "OvComClient/services/ISQLClient.h"

namespace SecretParams {

bool IsSealed(const CString& text) {
    if (text.IsEmpty() || text.GetLength() % 16 != 0)
        return false;
    for (int i = 0; i < text.GetLength(); ++i) {
        const wchar_t c = text[i];
        if (!((c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F') || (c >= L'a' && c <= L'f')))
            return false;
    }
    return true;
}

namespace {

// TRUE for "<scheme>://...", the scheme of ASCII letters, digits, "+", "-" or ".".
bool IsAddress(const CString& value) {
    const int scheme = value.Find(L"://");
    if (scheme <= 0)
        return false;
    for (int i = 0; i < scheme; ++i) {
        const wchar_t c = value[i];
        if (!((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'+' ||
              c == L'-' || c == L'.'))
            return false;
    }
    return true;
}

}  // namespace

CString Shown(const CString& value) {
    return IsAddress(value) ? MaskUrlPassword(value) : CString();
}

CString Typed(const CString& typed, const CString& inUse) {
    if (typed == Shown(inUse))
        return inUse;
    return UnmaskUrlPassword(typed, inUse);
}

bool IsSecretUserParam(ISQLClient& client, const CString& name) {
    CStringArray values;
    values.Add(name);
    COXRecordSet rows;
    CString error;
    if (!client.ReadQueryRecords(L"SELECT PARAMPROP FROM SYSAPPPARAM WHERE PARAMNAME=? AND PARAMTYPE=1 AND "
                                 L"GROUPFLAG=0 AND PARAMOPEN=1",
                                 values, &rows, 0, &error))
        return false;
    for (int i = 0; i < rows.GetCount(); ++i) {
        COXObject props;
        const CString text = rows.GetAt(i)->GetValue(L"PARAMPROP");
        if (!text.IsEmpty())
            COXStringHelper::ParseProperty(text.GetString(), &props, 1);
        if (COXStringHelper::ParseBOOL(props.GetValue(L"DATAENCRYPT").GetString()))
            return true;
    }
    return false;
}

}  // namespace SecretParams
