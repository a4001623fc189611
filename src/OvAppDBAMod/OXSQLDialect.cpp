/*
 * Turns table and column changes written in one neutral form into the SQL text of a particular
 * database, and maps declared or ODBC column types back to the neutral field types 0 to 5. Those
 * type numbers link the methods: the mappers and the CREATE TABLE parser produce them, and
 * GetFieldTypeName turns them into a type name for a database kind. The translator finds the table
 * name and the column list, checks the names, and rebuilds each column with the target's type
 * name. The ALTER and rename builders only format text, and CountedStatement shortens a query for
 * one kind. Nothing here executes a statement or keeps state between calls.
 */
#include "OvAppDBAMod/OXSQLDialect.h"

#include <string_view>

#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXRegExpression.h"
#include "OrvoPlatform/core/Number.h"
#include "OvAppDBAMod/OvAppDBAMod.h"

namespace {

bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\v' || c == L'\f';
}

// Case counts in the search, so callers upper-case the text before passing it.
bool Contains(const CString& text, const wchar_t* word) {
    return text.Find(word) >= 0;
}

// The words of text, separated by blanks, tabs and line breaks.
CStringArray Words(const CString& text) {
    CStringArray words;
    int start = -1;
    // Runs one step past the last character so that a word reaching the end of the text is closed
    // as well. The length test comes first, so text[i] is not read at that position.
    for (int i = 0; i <= text.GetLength(); ++i) {
        bool end = i == text.GetLength() || IsBlank(text[i]);
        if (end && start >= 0) {
            words.Add(text.Mid(start, i - start));
            start = -1;
        } else if (!end && start < 0) {
            start = i;
        }
    }
    return words;
}

CString SyntaxText(const wchar_t* sql) {
    return FormatText(GetAppDBModuleText(L"ID_DBAMOD_CREATETABLESYNTAX", L"无法解析建表语句: %s"), sql);
}

// The position just after "CREATE<blanks>TABLE<blanks>" (either case), or -1.
int AfterCreateTable(const CString& text) {
    // The search runs on an upper-case copy, but the position returned is used on the original
    // text; this relies on upper-casing leaving the length unchanged.
    CString upper = text;
    upper.MakeUpper();
    for (int at = upper.Find(L"CREATE"); at >= 0; at = upper.Find(L"CREATE", at + 1)) {
        int i = at + 6;
        int blanks = i;
        while (i < upper.GetLength() && IsBlank(upper[i]))
            ++i;
        // At least one blank must stand between the two words; otherwise the search goes on with
        // the next CREATE. For "CREATE TABLE t(a INT)" i is 7 here, then 12 after TABLE, and 13,
        // the start of the name, is returned.
        if (i == blanks || upper.Mid(i, 5) != L"TABLE")
            continue;
        i += 5;
        blanks = i;
        while (i < upper.GetLength() && IsBlank(upper[i]))
            ++i;
        if (i > blanks)
            return i;
    }
    return -1;
}

// The position of the ")" that closes the "(" at open, quoted texts passed over; -1 when none.
int MatchingParenthesis(const CString& text, int open) {
    int depth = 0;
    for (int i = open; i < text.GetLength(); ++i) {
        wchar_t c = text[i];
        if (c == L'\'') {
            // A doubled quote inside a literal needs no special case: the first one ends the
            // literal and the second starts another at once. A literal that is not closed makes
            // the whole search fail.
            int close = text.Find(L'\'', i + 1);
            if (close < 0)
                return -1;
            i = close;
        } else if (c == L'(') {
            ++depth;
        } else if (c == L')' && --depth == 0) {
            return i;
        }
    }
    return -1;
}

// Only blanks, line breaks and at most one ";".
bool IsEndOfStatement(const CString& rest) {
    int semicolons = 0;
    for (int i = 0; i < rest.GetLength(); ++i) {
        if (rest[i] == L';')
            ++semicolons;
        else if (!IsBlank(rest[i]))
            return false;
    }
    return semicolons <= 1;
}

// A column name, quoted for MySQL: every part between backticks.
CString MySqlName(const wchar_t* name) {
    CString quoted(L"`");
    quoted += name;
    // A qualified name is quoted part by part, so db.t becomes `db`.`t` and not one name
    // containing a dot.
    quoted.Replace(L".", L"`.`");
    return quoted + L"`";
}

}  // namespace

// Only field type 0 uses size. Type numbers outside 0 to 5 give the empty text.
CString COXSQLDialect::GetFieldTypeName(int fieldType, int size, int effectiveKind) {
    switch (fieldType) {
        case 0:
            // Kind 2 switches at 4000: a size of 4000 gives VARCHAR2(4000), 4001 gives CLOB. The
            // other kinds switch at 255, so 256 gives LONGTEXT for kind 3 and TEXT for the rest.
            if (effectiveKind == 2)
                return size > 4000 ? CString(L"CLOB") : CString(FormatText(L"VARCHAR2(%d)", size));
            if (size <= 255)
                return FormatText(L"VARCHAR(%d)", size);
            return effectiveKind == 3 ? CString(L"LONGTEXT") : CString(L"TEXT");
        case 1:
            return effectiveKind == 2 ? L"DATE" : L"DATETIME";
        case 2:
            return effectiveKind == 2 ? L"NUMBER(11)" : L"INT";
        case 3:
            switch (effectiveKind) {
                case 2:
                    return L"NUMBER(18,6)";
                case 3:
                    return L"DOUBLE";
                case 1:
                    return L"FLOAT";  // SQL Server has no SINGLE
                case 4:
                    return L"DOUBLE";  // SQLite's SINGLE keeps 2.0 as the integer 2
                default:
                    return L"SINGLE";
            }
        case 4:
            return effectiveKind == 2 ? L"CLOB" : effectiveKind == 3 ? L"LONGTEXT" : L"TEXT";
        case 5:
            return effectiveKind == 0 || effectiveKind == 1 ? L"IMAGE" : L"BLOB";
        default:
            return CString();
    }
}

// Matches parts of words, and the first test that succeeds wins: NVARCHAR(50) gives 0, BIGINT 2,
// LONGTEXT 4 and TIMESTAMP 1. A null, empty or unrecognised declaration falls through to 0.
int COXSQLDialect::FieldTypeFromDeclared(const wchar_t* declaredType) {
    CString type(declaredType ? declaredType : L"");
    type.MakeUpper();
    if (Contains(type, L"CHAR") || Contains(type, L"STRING"))
        return 0;
    if (Contains(type, L"INT"))
        return 2;
    if (Contains(type, L"FLOAT") || Contains(type, L"DOUBLE") || Contains(type, L"REAL") ||
        Contains(type, L"SINGLE"))
        return 3;
    if (Contains(type, L"TEXT") || Contains(type, L"CLOB"))
        return 4;
    if (Contains(type, L"BLOB") || Contains(type, L"IMAGE"))
        return 5;
    if (Contains(type, L"DATE") || Contains(type, L"TIME"))
        return 1;
    return 0;
}

// effectiveKind selects the type names, while ownKind only decides whether null is written out. On
// failure ddl is left untouched and the reason goes to error, which may be null.
BOOL COXSQLDialect::TranslateCreateTable(const wchar_t* neutralSql, int effectiveKind, int ownKind,
                                         CString& ddl, CString* error) {
    CString sql(neutralSql ? neutralSql : L"");
    auto fail = [error](const CString& text) {
        if (error)
            *error = text;
        return FALSE;
    };
    // Each step passes on -1 when the one before failed, so the single test of close covers a
    // missing CREATE TABLE, a missing opening parenthesis and an unclosed one.
    int nameStart = AfterCreateTable(sql);
    int open = nameStart < 0 ? -1 : sql.Find(L'(', nameStart);
    int close = open < 0 ? -1 : MatchingParenthesis(sql, open);
    if (close < 0 || !IsEndOfStatement(sql.Mid(close + 1)))
        return fail(SyntaxText(sql));
    // Leading blanks were already skipped by AfterCreateTable; only those between the name and the
    // parenthesis remain, as in "t (id INT)".
    CString table = sql.Mid(nameStart, open - nameStart);
    table.TrimRight();
    if (!COXStringHelper::IsSQLName(table))
        return fail(BadNameText(table));

    CStringArray pieces;
    // The split takes no account of parentheses, so a neutral type must not contain a comma.
    // DECIMAL(10,2) would be cut in two, and its first half refused for having no known type.
    COXStringHelper::Split(sql.Mid(open + 1, close - open - 1), L",", pieces);
    CStringArray columns;
    for (INT_PTR p = 0; p < pieces.GetSize(); ++p) {
        CStringArray words = Words(pieces[p]);
        // A blank piece, such as the one after a trailing comma, is passed over and is not an
        // error.
        if (words.IsEmpty())
            continue;
        const CString& name = words[0];
        if (!COXStringHelper::IsSQLName(name))
            return fail(BadNameText(name));
        int type = -1;
        int size = 0;
        bool primary = false;
        // Words that are not recognised, such as NOT or KEY, are ignored. If several type words
        // appear, the last one decides.
        for (INT_PTR w = 1; w < words.GetSize(); ++w) {
            CString word = words[w];
            word.MakeUpper();
            // A partial match, because the length is attached to the word and because NVARCHAR
            // counts too. The length is looked for in this word alone, so VARCHAR(50) has to be
            // written without a blank inside.
            if (Contains(word, L"VARCHAR")) {
                type = 0;
                size = TextToInt(COXRegExpression::GetFirstMatchValue(word, L"\\((\\d+)\\)"));
            } else if (word == L"DATETIME") {
                type = 1;
            } else if (word == L"INT") {
                type = 2;
            } else if (word == L"DOUBLE") {
                type = 3;
            } else if (word == L"TEXT") {
                type = 4;
            } else if (word == L"BLOB") {
                type = 5;
            } else if (word == L"PRIMARY") {
                primary = true;
            }
        }
        if (type < 0)
            return fail(FormatText(
                GetAppDBModuleText(L"ID_DBAMOD_FIELDTYPEISNULL", L"字段 %s 未指定字段类型"), name));
        CString typeName = GetFieldTypeName(type, size, effectiveKind);
        // For "id INT PRIMARY KEY" and effectiveKind 2 this gives "id NUMBER(11) NOT NULL PRIMARY
        // KEY". An ordinary column is marked null explicitly for ownKind 5; for other kinds
        // nullability is left to the database's default.
        if (primary)
            columns.Add(FormatText(L"%s %s %s", name, typeName, L"NOT NULL PRIMARY KEY"));
        else if (ownKind == 5)
            columns.Add(FormatText(L"%s %s null", name, typeName));
        else
            columns.Add(FormatText(L"%s %s", name, typeName));
    }
    // Reached when the parentheses hold nothing but blanks and commas.
    if (columns.IsEmpty())
        return fail(SyntaxText(sql));
    ddl = FormatText(L"CREATE TABLE %s(%s)", table, COXStringHelper::Union(L",", columns));
    return TRUE;
}

CString COXSQLDialect::AddColumnSQL(const wchar_t* table, const wchar_t* field, const wchar_t* typeName,
                                    int effectiveKind, int ownKind) {
    // effectiveKind is tested first, so NULL is appended for ownKind 5 only when effectiveKind
    // lies outside 0 to 2.
    if (effectiveKind >= 0 && effectiveKind <= 2)
        return FormatText(L"ALTER TABLE %s ADD %s %s", table, field, typeName);
    if (ownKind == 5)
        return FormatText(L"ALTER TABLE %s ADD %s %s NULL", table, field, typeName);
    return FormatText(L"ALTER TABLE %s ADD COLUMN %s %s", table, field, typeName);
}

// Kinds differ in whether the word COLUMN is written. An unknown kind gives the empty text, which
// a caller must not take for a statement.
CString COXSQLDialect::DropColumnSQL(const wchar_t* table, const wchar_t* field, int ownKind) {
    switch (ownKind) {
        case 1:
        case 2:
        case 3:
            return FormatText(L"ALTER TABLE %s DROP COLUMN %s", table, field);
        case 0:
        case 5:
        case 6:
            return FormatText(L"ALTER TABLE %s DROP %s", table, field);
        case 4:
            return FormatText(L"ALTER TABLE %s DROP COLUMN %s", table, field);
        default:
            return CString();
    }
}

// The empty text means that there is no rename statement for this kind, which includes 0 and 6.
CString COXSQLDialect::RenameTableSQL(const wchar_t* oldName, const wchar_t* newName, int ownKind) {
    switch (ownKind) {
        case 1:
            return FormatText(L"EXEC sp_rename '%s','%s','OBJECT'", oldName, newName);
        case 2:
            return FormatText(L"ALTER TABLE %s RENAME TO %s", oldName, newName);
        case 3:
            return FormatText(L"RENAME TABLE %s TO %s", MySqlName(oldName), MySqlName(newName));
        case 4:
            return FormatText(L"ALTER TABLE %s RENAME TO '%s'", oldName, newName);
        case 5:
            return FormatText(L"exec sp_rename '%s','%s'", oldName, newName);
        default:
            return CString();
    }
}

// Appends to statements without clearing it. The statements depend on each other and must be
// executed in the order added; none may be added at all when nothing needs changing.
void COXSQLDialect::ChangeColumnSQLs(int ownKind, const wchar_t* table, const wchar_t* oldField,
                                     const wchar_t* newField, int newType, int newSize, int curType,
                                     int curSize, CStringArray& statements) {
    CString typeName = GetFieldTypeName(newType, newSize, ownKind);
    // Names that differ only in letter case do not count as renamed.
    bool renamed = CString(oldField).CompareNoCase(newField) != 0;
    bool changed = curType != newType || curSize != newSize;
    switch (ownKind) {
        case 3:
            // CHANGE sets the name and the type together, so one statement serves for a rename, a
            // new type or both.
            statements.Add(FormatText(L"ALTER TABLE %s CHANGE %s %s %s", table, MySqlName(oldField),
                                      MySqlName(newField), typeName));
            break;
        case 2:
            if (curType == newType) {
                if (renamed)
                    statements.Add(
                        FormatText(L"ALTER TABLE %s RENAME COLUMN %s TO %s", table, oldField, newField));
                // Follows the rename, so it has to address the column by its new name.
                statements.Add(FormatText(L"ALTER TABLE %s MODIFY %s %s", table, newField, typeName));
            } else {
                // Oracle does not convert a filled column to another type in place, so the values
                // go through a helper column. Changing price from type 0 to 3 adds price_X as
                // NUMBER(18,6), copies price into it, drops price and renames price_X to price.
                // The drop must come before the last rename, since the old and new names may be
                // the same.
                statements.Add(FormatText(L"ALTER TABLE %s ADD %s_X %s", table, newField, typeName));
                statements.Add(FormatText(L"UPDATE %s SET %s_X=%s", table, newField, oldField));
                statements.Add(FormatText(L"ALTER TABLE %s DROP COLUMN %s", table, oldField));
                statements.Add(
                    FormatText(L"ALTER TABLE %s RENAME COLUMN %s_X TO %s", table, newField, newField));
            }
            break;
        case 4:
            // SQLite keeps any value in any column: only a rename needs a statement.
            if (renamed)
                statements.Add(
                    FormatText(L"ALTER TABLE %s RENAME COLUMN %s TO %s", table, oldField, newField));
            break;
        case 0:
            if (changed)
                statements.Add(FormatText(L"ALTER TABLE %s ALTER COLUMN %s %s", table, oldField, typeName));
            break;
        case 5:
            // The type is changed before the rename, so this statement still uses the old name;
            // the default branch below renames first and therefore uses the new one.
            if (changed)
                statements.Add(FormatText(L"ALTER TABLE %s MODIFY %s %s", table, oldField, typeName));
            if (renamed)
                statements.Add(FormatText(L"exec sp_rename '%s.%s','%s'", table, oldField, newField));
            break;
        case 6:
            break;
        default:
            if (renamed && ownKind == 1)
                statements.Add(
                    FormatText(L"EXEC sp_rename '%s.[%s]','%s','COLUMN'", table, oldField, newField));
            statements.Add(FormatText(L"ALTER TABLE %s ALTER COLUMN %s %s", table, newField, typeName));
            break;
    }
}

CString COXSQLDialect::BadNameText(const wchar_t* name) {
    return FormatText(GetAppDBModuleText(L"ID_DBAMOD_INVALIDSQLNAME", L"名称[%s]不是合法的表名或字段名"),
                      name ? name : L"");
}

int COXSQLDialect::FieldTypeFromOdbc(int sqlType, int decimalDigits) {
    switch (sqlType) {
        case -7:  // SQL_BIT
        case -6:  // SQL_TINYINT
        case 5:   // SQL_SMALLINT
        case 4:   // SQL_INTEGER
        case -5:  // SQL_BIGINT
            return 2;
        case 7:  // SQL_REAL
        case 6:  // SQL_FLOAT
        case 8:  // SQL_DOUBLE
            return 3;
        case 3:  // SQL_DECIMAL
        case 2:  // SQL_NUMERIC
            // The scale decides: a decimal with 0 digits after the point is treated as an integer,
            // whatever its precision, and one with 2 digits as a floating number.
            return decimalDigits > 0 ? 3 : 2;
        case 91:  // SQL_TYPE_DATE
        case 92:  // SQL_TYPE_TIME
        case 93:  // SQL_TYPE_TIMESTAMP
        case 9:   // ODBC 2's date, time and timestamp
        case 10:
        case 11:
            return 1;
        case -2:  // SQL_BINARY
        case -3:  // SQL_VARBINARY
        case -4:  // SQL_LONGVARBINARY
            return 5;
        case -1:   // SQL_LONGVARCHAR
        case -10:  // SQL_WLONGVARCHAR
            return 4;
        default:
            return 0;
    }
}

namespace {

// Quotes, brackets, parentheses and semicolons are left out on purpose of the match: a term
// containing one makes IsPlainOrderList answer false.
bool IsOrderTermChar(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'_' ||
           c == L'.';
}

// True when text is a list of terms "name [ASC|DESC]" separated by commas.
bool IsPlainOrderList(const CString& text) {
    int start = 0;
    for (;;) {
        const int comma = text.Find(L',', start);
        CString term = comma < 0 ? text.Mid(start) : text.Mid(start, comma - start);
        term.Trim();
        int words = 0;
        CString second;
        for (int i = 0; i < term.GetLength();) {
            if (IsBlank(term[i])) {
                ++i;
                continue;
            }
            const int begin = i;
            while (i < term.GetLength() && IsOrderTermChar(term[i]))
                ++i;
            // The word stopped at a character that is neither a term character nor a blank, as in
            // "lower(a)" or "a;".
            if (i == begin || (i < term.GetLength() && !IsBlank(term[i])))
                return false;
            if (++words == 2)
                second = term.Mid(begin, i - begin);
        }
        // An empty term, as in "a,,b", is refused, and so is a third word: "a LIMIT 5" has three,
        // so a LIMIT after the sort keeps the statement whole.
        if (words == 0 || words > 2 ||
            (words == 2 && second.CompareNoCase(L"ASC") != 0 && second.CompareNoCase(L"DESC") != 0))
            return false;
        if (comma < 0)
            return true;
        start = comma + 1;
    }
}

}  // namespace

// Drops a final ORDER BY, which does not affect how many rows there are, for ownKind 4 only.
// Whenever the ending is not clearly a plain sort list, the statement is returned unchanged.
CString COXSQLDialect::CountedStatement(const CString& statement, int ownKind) {
    if (ownKind != 4)
        return statement;
    CString upper = statement;
    upper.MakeUpper();
    // The view points into upper, which must stay alive and unmodified while text is used.
    const std::wstring_view text = upper.view();
    // The last ORDER that follows a blank or a closing parenthesis.
    size_t order = text.rfind(L"ORDER");
    // Passes over matches inside longer words such as BORDER, and over an ORDER directly after an
    // opening parenthesis, as in a window clause.
    while (order != std::wstring_view::npos && order > 0 && !IsBlank(text[order - 1]) &&
           text[order - 1] != L')')
        order = text.rfind(L"ORDER", order - 1);
    if (order == std::wstring_view::npos || order == 0)
        return statement;
    size_t by = order + 5;
    while (by < text.size() && IsBlank(text[by]))
        ++by;
    // Requires blanks on both sides of BY and something after it. A last match such as ORDER_ID
    // also ends here, with the statement unchanged.
    if (by == order + 5 || text.substr(by, 2) != L"BY" || by + 2 >= text.size() || !IsBlank(text[by + 2]))
        return statement;
    if (!IsPlainOrderList(statement.Mid(static_cast<int>(by) + 2)))
        return statement;
    // For "SELECT a FROM t ORDER BY a DESC" order is 16 and by is 22; the list checked is " a
    // DESC", and "SELECT a FROM t" is returned.
    CString counted = statement.Left(static_cast<int>(order));
    counted.TrimRight();
    return counted;
}
