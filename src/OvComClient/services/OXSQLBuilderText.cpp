// The SQL builder's value helpers: texts, dates, quoting and string fitting.
#include "OvComClient/services/OXSQLBuilderText.h"

#include <algorithm>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/core/OleDateTime.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysTableDict.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/services/ILanguagePackage.h"

namespace SQLBuilderText {

// Gives the default text when there is no language package or when its lookup throws, so callers
// can use the result without checks.
CString Text(const wchar_t* id, const wchar_t* defaultText) {
    ILanguagePackage* package = GetLanguagePackage();
    if (!package)
        return CString(defaultText);
    try {
        return package->GetLanguageString(id, defaultText, L"APPCOMCLIENT");
    } catch (...) {
        return CString(defaultText);
    }
}

CString NormaliseDate(const CString& value) {
    // Empty stays empty, which ValueLiteral relies on to write NULL.
    if (value.IsEmpty())
        return value;
    COleDateTime parsed;
    if (!parsed.ParseDateTime(value.GetString()))
        parsed = COleDateTime::GetCurrentTime();
    return parsed.Format(L"%Y-%m-%d %H:%M:%S");
}

// Expects the text form that NormaliseDate produces.
CString OracleDate(const CString& normalised) {
    return COXStringHelper::toOrcString(COXStringHelper::ParseOrcTime(normalised.GetString()));
}

// Access and Oracle need the date wrapped in their own conversion; other engines read the quoted
// text.
CString DateLiteral(const CString& normalised, int kind) {
    if (kind == kAccess)
        return L"cdate(" + Quote(normalised, kind) + L")";
    if (kind == kOracle)
        return OracleDate(normalised);
    return Quote(normalised, kind);
}

CString Quote(const CString& value, int kind) {
    return COXStringHelper::QuoteSQLString(value, kind);
}

// Tests the value and the engine before asking the field, then passes its length and name to the
// overload below, which does the cutting.
CString FitString(ISysTableField* field, int kind, const CString& value, bool warn) {
    if (value.IsEmpty() || kind == kSQLite || field->GetFieldType() != kString)
        return value;
    return FitString(kString, field->GetFieldLen(), field->GetFieldName(), kind, value, warn);
}

CString FitString(int type, int length, const CString& name, int kind, const CString& value, bool warn) {
    if (value.IsEmpty() || kind == kSQLite || type != kString)
        return value;
    const int limit = length;
    // A column without a positive length has no known limit, so the value is kept whole.
    if (limit <= 0)
        return value;
    // Access and MySQL (the connection speaks UTF-8 to VARCHAR(n) columns of n characters) count
    // characters. A cut falls between two characters, never inside one.
    int kept = 0;
    if (kind == kAccess || kind == kMySql) {
        kept = std::min(limit, value.GetLength());
    } else {
        // Other engines count bytes, taken here as 1 for ASCII and 2 for the rest. With limit 5
        // and a value of two ASCII and two wider characters, the sum runs 1, 2, 4, and the next
        // would be 6, so three characters are kept.
        int bytes = 0;
        for (; kept < value.GetLength(); ++kept) {
            int width = static_cast<unsigned>(value[kept]) <= 0x7F ? 1 : 2;
            if (bytes + width > limit)
                break;
            bytes += width;
        }
    }
    if (warn && kept < value.GetLength())
        g_AppLogger.LogWarn(
            L"The value of field %s (%d characters) is longer than its size %d: %d characters kept", name,
            value.GetLength(), limit, kept);
    return value.Left(kept);
}

// The table dictionary's name comes first; the template's own is used only when that is empty.
CString TableOf(IResObject* resObject) {
    CString table = resObject->GetTableDict()->GetTableName();
    return table.IsEmpty() ? resObject->GetTableName() : table;
}

CString KeyFieldOf(IResObject* resObject) {
    return resObject->GetTableDict()->GetKeyFieldName();
}

}  // namespace SQLBuilderText
