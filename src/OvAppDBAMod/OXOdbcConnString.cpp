// COXOdbcConnString: connection texts from settings.
#include "OvAppDBAMod/OXOdbcConnString.h"

#include <cwctype>

#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OvAppDBAMod/OvAppDBAMod.h"

namespace {

// A closing brace inside the value is doubled before the outer pair goes on, so "a}b" becomes
// "{a}}b}", which KeyValue reads back as "a}b". An empty value becomes "{}".
CString Braced(const CString& value) {
    CString inner = value;
    inner.Replace(L"}", L"}}");
    return L"{" + inner + L"}";
}

// Leading white space is trimmed from a copy and the case is ignored. Only a text that begins with
// the nine characters "Provider=" counts; the same key further on does not.
bool IsOleDbText(const CString& text) {
    CString head = text;
    head.TrimLeft();
    return head.GetLength() >= 9 && head.Left(9).CompareNoCase(L"Provider=") == 0;
}

}  // namespace

CString COXOdbcConnString::Value(const CString& value) {
    bool brace = value.FindOneOf(L";{}=") >= 0;
    // An empty value has no first or last character to test and goes out without braces. White
    // space at either end needs braces, since a reader of the text may otherwise drop it.
    if (!value.IsEmpty()) {
        wchar_t first = value[0];
        wchar_t last = value[value.GetLength() - 1];
        if (std::iswspace(static_cast<wint_t>(first)) || std::iswspace(static_cast<wint_t>(last)))
            brace = true;
    }
    return brace ? Braced(value) : value;
}

CString COXOdbcConnString::DriverName(int kind) {
    switch (kind) {
        case 0:
            return GetAppSysParam(L"ODBCDRIVER_ACCESS", L"MDBTools");
        case 1:
            return GetAppSysParam(L"ODBCDRIVER_SQLSERVER", L"FreeTDS");
        case 2:
            return GetAppSysParam(L"ODBCDRIVER_ORACLE", L"Oracle");
        case 5:
            return GetAppSysParam(L"ODBCDRIVER_SYBASE", L"FreeTDS");
        default:
            return CString();
    }
}

// The output is emptied first, so a 0 leaves no half-built text behind. An empty stored text and
// an engine kind without a case give 0 without touching error, so a caller that shows error must
// set it beforehand.
int COXOdbcConnString::Build(const DBCONNINFO& info, CString& text, CString* error) {
    text.Empty();
    if (info.UseConnectionStr) {
        if (IsOleDbText(info.DBConnectionStr)) {
            if (error)
                *error =
                    L"OLE DB connection strings are not supported; store an ODBC connection string "
                    L"(DRIVER={...};...)";
            return 0;
        }
        // A stored text is passed on as it stands: no braces are added and no driver name is put
        // in.
        text = info.DBConnectionStr;
        return text.IsEmpty() ? 0 : 1;
    }
    CString driver = Braced(DriverName(info.DatabaseType));
    switch (info.DatabaseType) {
        case 0:
            if (info.DBFilePath.IsEmpty()) {
                if (error)
                    *error = GetAppDBModuleText(L"ID_DBAMOD_NOACCESSDBPATH", L"数据库路径不允许为空");
                return 0;
            }
            text.Format(L"DRIVER=%s;DBQ=%s;", driver,
                        Value(COXAppUtility::GetAbsoluteFilePath(info.DBFilePath)));
            return 1;
        case 1:
            text.Format(L"DRIVER=%s;SERVER=%s;DATABASE=%s;UID=%s;PWD=%s;", driver, Value(info.DBHost),
                        Value(info.DatabaseName), Value(info.DBUserName), Value(info.DBUserPswd));
            // A port of 0 or less is left out, which leaves the choice of port to the driver.
            if (info.DatabasePort > 0)
                text.AppendFormat(L"PORT=%d;", info.DatabasePort);
            return 1;
        case 2:
            text.Format(L"DRIVER=%s;DBQ=%s;UID=%s;PWD=%s;", driver, Value(info.DBHost),
                        Value(info.DBUserName), Value(info.DBUserPswd));
            return 1;
        case 5:
            text.Format(L"DRIVER=%s;SERVER=%s;PORT=%d;DATABASE=%s;UID=%s;PWD=%s;TDS_Version=5.0;", driver,
                        Value(info.DBHost), info.DatabasePort, Value(info.DatabaseName),
                        Value(info.DBUserName), Value(info.DBUserPswd));
            if (!info.DBCharset.IsEmpty())
                text.AppendFormat(L"ClientCharset=%s;", Value(info.DBCharset));
            return 1;
        default:
            return 0;
    }
}

// Walks the text one "key=value" at a time from the left, and the first key that matches wins.
// With "DRIVER={a}}b};UID=x", the key UID steps over the braced value as a whole and gives "x".
CString COXOdbcConnString::KeyValue(const CString& text, const wchar_t* key) {
    const std::wstring& s = text.str();
    size_t i = 0;
    while (i < s.size()) {
        size_t equals = s.find(L'=', i);
        if (equals == std::wstring::npos)
            break;
        CString name(s.substr(i, equals - i));
        name.Trim();
        size_t p = equals + 1;
        std::wstring value;
        if (p < s.size() && s[p] == L'{') {
            for (++p; p < s.size(); ++p) {
                // Two closing braces stand for one and the value goes on; a single one ends it. In
                // "{a}}b}" the scan takes "a", then "}", then "b", and stops at the last brace. A
                // ";" met on the way is plain text.
                if (s[p] == L'}') {
                    if (p + 1 < s.size() && s[p + 1] == L'}') {
                        value += L'}';
                        ++p;
                        continue;
                    }
                    ++p;
                    break;
                }
                value += s[p];
            }
            // Whatever stands between the closing brace and the next ";" is passed over, so the
            // next round begins at a key.
            size_t end = s.find(L';', p);
            i = end == std::wstring::npos ? s.size() : end + 1;
        } else {
            size_t end = s.find(L';', p);
            value = s.substr(p, (end == std::wstring::npos ? s.size() : end) - p);
            i = end == std::wstring::npos ? s.size() : end + 1;
        }
        if (name.CompareNoCase(key) == 0)
            return CString(std::move(value));
    }
    return CString();
}
