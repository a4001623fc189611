/*
 * Recognises encrypted text by its form, builds the masked form of a secret, merges typed input
 * with the secret in use, and reads and writes the parameter's database row. Shown is the centre:
 * Typed compares the input with it and StoreShown writes it to the row, so a change to the mask
 * affects both. IsSecretUserParam and StoreShown pick the row by the same conditions, which must
 * stay alike. No state is kept between calls.
 */
#include "OrvoAppLib/OXSecretParams.h"

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/UrlAccount.h"
#include "OrvoPlatform/core/AsciiCase.h"
#include "OvComClient/services/ISQLClient.h"

namespace SecretParams {

bool IsSealed(const CString& text) {
    // One 8-byte block is 16 hex digits, so lengths 16 and 32 pass and 18 does not. Empty text
    // needs its own test because 0 is a multiple of 16 too.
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

const wchar_t kMask[] = L"******";

// TRUE for "<scheme>://...", the scheme of ASCII letters, digits, "+", "-" or ".".
bool IsAddress(const CString& value) {
    const int scheme = value.Find(L"://");
    // This refuses both text without the separator (-1) and text that starts with it (0), where
    // the scheme would be empty.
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
    if (IsAddress(value))
        return MaskUrlPassword(value);
    return value.IsEmpty() ? CString() : CString(kMask);
}

bool IsShownOnly(const CString& text) {
    // The second test looks for ":******@" anywhere in the text, the place of a masked password in
    // an address.
    return text == kMask || text.Find(CString(L":") + kMask + L"@") >= 0;
}

CString Typed(const CString& typed, const CString& inUse) {
    // This comparison has to come first: with "abc" in use, the row shows "******", and the same
    // text coming back must return "abc" and not be taken as a new secret.
    if (typed == Shown(inUse))
        return inUse;
    // The plain mask with nothing behind it is no password.
    if (typed == kMask && inUse.IsEmpty())
        return CString();
    return UnmaskUrlPassword(typed, inUse);
}

namespace {

// A parameter's name as a property bag gives it (upper-cased) or as its row spells it: the name
// compared in capitals.
CString NameKey(const CString& name) {
    // The queries compare this key with UPPER(PARAMNAME), so it must be in capitals before it is
    // bound.
    CString key = name;
    for (int i = 0; i < key.GetLength(); ++i)
        key.SetAt(i, AsciiUpper(key[i]));
    return key;
}

}  // namespace

bool IsSecretUserParam(ISQLClient& client, const CString& name) {
    CStringArray values;
    values.Add(NameKey(name));
    COXRecordSet rows;
    CString error;
    // FALSE also covers a query that fails, not only a parameter without the flag.
    if (!client.ReadQueryRecords(
            L"SELECT PARAMPROP FROM SYSAPPPARAM WHERE UPPER(PARAMNAME)=? AND PARAMTYPE=1 AND "
            L"GROUPFLAG=0 AND PARAMOPEN=1",
            values, &rows, 0, &error))
        return false;
    // One matching row with the flag set is enough.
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

bool StoreShown(ISQLClient& client, const CString& name, const CString& value) {
    CStringArray values;
    // The values follow the order of the question marks: first the new PARAMVALUE, then the name.
    // Only the masked form is handed to the database.
    values.Add(Shown(value));
    values.Add(NameKey(name));
    CString error;
    if (client.ExecuteSQL(L"UPDATE SYSAPPPARAM SET PARAMVALUE=? WHERE UPPER(PARAMNAME)=? AND PARAMTYPE=1 AND "
                          L"GROUPFLAG=0 AND PARAMOPEN=1",
                          values, 0, &error, nullptr))
        return true;
    g_AppLogger.LogError(L"Store the shown value of parameter %s failed:%s", name, error);
    return false;
}

}  // namespace SecretParams
