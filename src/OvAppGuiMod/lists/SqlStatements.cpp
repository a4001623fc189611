// FindStatementBreak, SplitSqlStatements, LastSqlStatement, HoldsSqlComment.
#include "OvAppGuiMod/lists/SqlStatements.h"

namespace GridListCtrl {

// The quote state starts empty on each call, so start must lie outside quotes, such as just after
// an earlier break. A negative start means 0.
int FindStatementBreak(const CString& sql, int start) {
    wchar_t quote = 0;
    for (int i = start < 0 ? 0 : start; i < sql.GetLength(); ++i) {
        wchar_t ch = sql[i];
        if (quote) {
            // Only the same character closes a quote; the others are plain text inside it, so the
            // ";" in "it's;" is not a break.
            if (ch == quote)
                quote = 0;  // a doubled quote closes and opens again
        } else if (ch == L'\'' || ch == L'"' || ch == L'`') {
            quote = ch;
        } else if (ch == L';') {
            return i;
        }
    }
    return -1;
}

void SplitSqlStatements(const CString& sql, CStringArray& statements) {
    int start = 0;
    // A text ending in ";" makes start equal to the length; that last round finds nothing to add
    // and leaves by the end < 0 test.
    while (start <= sql.GetLength()) {
        int end = FindStatementBreak(sql, start);
        CString statement = sql.Mid(start, (end < 0 ? sql.GetLength() : end) - start);
        statement.Trim();
        if (!statement.IsEmpty())
            statements.Add(statement);
        if (end < 0)
            break;
        start = end + 1;
    }
}

bool HoldsSqlComment(const CString& sql) {
    wchar_t quote = 0;
    for (int i = 0; i < sql.GetLength(); ++i) {
        wchar_t ch = sql[i];
        wchar_t next = i + 1 < sql.GetLength() ? sql[i + 1] : 0;
        if (quote) {
            if (ch == quote)
                quote = 0;
        } else if (ch == L'\'' || ch == L'"' || ch == L'`') {
            // A marker inside quotes is data: '--' gives false, while a -- b gives true.
            quote = ch;
        } else if ((ch == L'-' && next == L'-') || (ch == L'/' && next == L'*') || ch == L'#') {
            return true;
        }
    }
    return false;
}

CString LastSqlStatement(const CString& sql) {
    CStringArray statements;
    SplitSqlStatements(sql, statements);
    // Empty statements are dropped by the split, so "a; b; ;" gives "b".
    return statements.IsEmpty() ? CString() : statements[statements.GetSize() - 1];
}

}  // namespace GridListCtrl
