#include <unicode/uchar.h>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"

namespace {

bool IsSecretKey(const CString& key) {
    CString upper = key;
    upper.MakeUpper();
    return upper.Find(L"PSWD") >= 0 || upper.Find(L"PASSWORD") >= 0;
}

bool IsNameChar(wchar_t c) {
    return c == L'_' || c == L'$' || (c >= L'0' && c <= L'9') || u_isalpha(static_cast<UChar32>(c));
}

}  // namespace

CString COXStringHelper::QuoteSQLString(const CString& value, int dbKind) {
    const bool mysql = dbKind == 3;
    CString quoted;
    quoted.Preallocate(value.GetLength() + 8);
    quoted += L'\'';
    for (int i = 0; i < value.GetLength(); i++) {
        const wchar_t c = value[i];
        if (c == L'\'' || (mysql && c == L'\\'))
            quoted += c;
        quoted += c;
    }
    quoted += L'\'';
    return quoted;
}

int COXStringHelper::IsSQLName(const CString& name) {
    if (name.IsEmpty())
        return 0;
    int partLength = 0;
    for (int i = 0; i < name.GetLength(); i++) {
        const wchar_t c = name[i];
        if (c == L'.') {
            if (partLength == 0)
                return 0;
            partLength = 0;
        } else if (IsNameChar(c)) {
            partLength++;
        } else {
            return 0;
        }
    }
    return partLength > 0 ? 1 : 0;
}

CString COXStringHelper::toLogString(const COXObject* bag) {
    if (bag == nullptr)
        return CString();
    COXObject shown(*bag);
    POSITION pos = bag->GetStartPosition();
    while (pos) {
        CString key, value;
        bag->GetNextAssoc(pos, key, value);
        if (IsSecretKey(key))
            shown.SetAt(key, L"******");
    }
    try {
        return shown.ToXML();
    } catch (...) {
        return CString();
    }
}
