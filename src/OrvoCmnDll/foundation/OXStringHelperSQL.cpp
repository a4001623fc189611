#include <unicode/uchar.h>

#include <algorithm>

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

int COXStringHelper::IsOneSQLStatement(const CString& text) {
    wchar_t quote = 0;
    int depth = 0;
    for (int i = 0; i < text.GetLength(); ++i) {
        const wchar_t c = text[i];
        const wchar_t next = i + 1 < text.GetLength() ? text[i + 1] : 0;
        if (quote) {
            if (c == quote)
                quote = 0;
            continue;
        }
        if (c == L'\'' || c == L'"' || c == L'`')
            quote = c;
        else if (c == L';' || (c == L'-' && next == L'-') || (c == L'/' && next == L'*'))
            return 0;
        else if (c == L'(')
            ++depth;
        else if (c == L')' && --depth < 0)
            return 0;
    }
    return quote == 0 && depth == 0 ? 1 : 0;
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

CString COXStringHelper::HideSQLSecrets(const CString& sql, bool always) {
    if (!always && !IsSecretKey(sql))
        return sql;
    // A backslash is taken as an escape inside a literal on every engine: where it is not one,
    // more of the statement is hidden, never less.
    CString shown;
    shown.Preallocate(sql.GetLength());
    const int length = sql.GetLength();
    int i = 0;
    while (i < length) {
        const wchar_t c = sql[i];
        if (c != L'\'') {
            shown += c;
            i++;
            continue;
        }
        i++;
        while (i < length) {
            if (sql[i] == L'\\') {
                i += 2;
            } else if (sql[i] == L'\'') {
                if (i + 1 < length && sql[i + 1] == L'\'') {
                    i += 2;
                } else {
                    i++;
                    break;
                }
            } else {
                i++;
            }
        }
        shown += L"'******'";
    }
    return shown;
}

namespace {

bool IsDigits(const CString& part) {
    if (part.IsEmpty())
        return false;
    for (int i = 0; i < part.GetLength(); i++) {
        if (part[i] < L'0' || part[i] > L'9')
            return false;
    }
    return true;
}

int Sign(int value) {
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// Two digit texts as numbers of any length.
int CompareDigits(CString left, CString right) {
    left.TrimLeft(L'0');
    right.TrimLeft(L'0');
    if (left.GetLength() != right.GetLength())
        return left.GetLength() < right.GetLength() ? -1 : 1;
    return Sign(left.Compare(right));
}

}  // namespace

int COXStringHelper::CompareVersion(const CString& left, const CString& right) {
    CStringArray leftParts, rightParts;
    SplitEx(left, L".", leftParts);
    SplitEx(right, L".", rightParts);
    const INT_PTR count = std::max(leftParts.GetSize(), rightParts.GetSize());
    for (INT_PTR i = 0; i < count; i++) {
        const CString a = i < leftParts.GetSize() ? leftParts[i] : CString(L"0");
        const CString b = i < rightParts.GetSize() ? rightParts[i] : CString(L"0");
        const int order = IsDigits(a) && IsDigits(b) ? CompareDigits(a, b) : Sign(a.Compare(b));
        if (order != 0)
            return order;
    }
    return 0;
}
