/*
 * Builds and checks SQL text, masks secrets in text meant for a log, and compares dotted version
 * texts. The functions share no changing state, so no order of calls is needed; what they have in
 * common is one sorted word table and one test of what counts as secret. The two name checks do
 * not overlap: IsSQLName looks at characters only, while OXNewSQLName::Check looks at reserved
 * words and length.
 */
#include <unicode/uchar.h>

#include <algorithm>
#include <cwchar>
#include <iterator>

#include "OrvoCmnDll/foundation/OXNewSQLName.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"

namespace {

// Matches a part of the text in any case, so "db_password_2" counts. HideSQLSecrets passes a whole
// statement here, where one such column name anywhere is enough.
bool IsSecretKey(const CString& key) {
    CString upper = key;
    upper.MakeUpper();
    return upper.Find(L"PSWD") >= 0 || upper.Find(L"PASSWORD") >= 0;
}

// Letters of every script count, through ICU, but only the ASCII digits. The dot is left out
// because IsSQLName treats it as the separator between parts.
bool IsNameChar(wchar_t c) {
    return c == L'_' || c == L'$' || (c >= L'0' && c <= L'9') || u_isalpha(static_cast<UChar32>(c));
}

// The words SQLite or MySQL/MariaDB refuse as an unquoted name, sorted.
const wchar_t* const kReservedWords[] = {
    L"ACCESSIBLE",
    L"ADD",
    L"ALL",
    L"ALTER",
    L"ANALYZE",
    L"AND",
    L"AS",
    L"ASC",
    L"ASENSITIVE",
    L"AUTOINCREMENT",
    L"BEFORE",
    L"BETWEEN",
    L"BIGINT",
    L"BINARY",
    L"BLOB",
    L"BOTH",
    L"BY",
    L"CALL",
    L"CASCADE",
    L"CASE",
    L"CHANGE",
    L"CHAR",
    L"CHARACTER",
    L"CHECK",
    L"COLLATE",
    L"COLUMN",
    L"CONDITION",
    L"CONSTRAINT",
    L"CONTINUE",
    L"CONVERT",
    L"CREATE",
    L"CROSS",
    L"CUBE",
    L"CUME_DIST",
    L"CURRENT_DATE",
    L"CURRENT_ROLE",
    L"CURRENT_TIME",
    L"CURRENT_TIMESTAMP",
    L"CURRENT_USER",
    L"CURSOR",
    L"DATABASE",
    L"DATABASES",
    L"DAY_HOUR",
    L"DAY_MICROSECOND",
    L"DAY_MINUTE",
    L"DAY_SECOND",
    L"DEC",
    L"DECIMAL",
    L"DECLARE",
    L"DEFAULT",
    L"DEFERRABLE",
    L"DELAYED",
    L"DELETE",
    L"DENSE_RANK",
    L"DESC",
    L"DESCRIBE",
    L"DETERMINISTIC",
    L"DISTINCT",
    L"DISTINCTROW",
    L"DIV",
    L"DOUBLE",
    L"DROP",
    L"DUAL",
    L"EACH",
    L"ELSE",
    L"ELSEIF",
    L"EMPTY",
    L"ENCLOSED",
    L"ESCAPE",
    L"ESCAPED",
    L"EXCEPT",
    L"EXISTS",
    L"EXIT",
    L"EXPLAIN",
    L"FALSE",
    L"FETCH",
    L"FILTER",
    L"FIRST_VALUE",
    L"FLOAT",
    L"FLOAT4",
    L"FLOAT8",
    L"FOR",
    L"FORCE",
    L"FOREIGN",
    L"FROM",
    L"FULLTEXT",
    L"FUNCTION",
    L"GENERATED",
    L"GET",
    L"GLOB",
    L"GRANT",
    L"GROUP",
    L"GROUPING",
    L"GROUPS",
    L"HAVING",
    L"HIGH_PRIORITY",
    L"HOUR_MICROSECOND",
    L"HOUR_MINUTE",
    L"HOUR_SECOND",
    L"IF",
    L"IGNORE",
    L"IN",
    L"INDEX",
    L"INFILE",
    L"INNER",
    L"INOUT",
    L"INSENSITIVE",
    L"INSERT",
    L"INT",
    L"INT1",
    L"INT2",
    L"INT3",
    L"INT4",
    L"INT8",
    L"INTEGER",
    L"INTERSECT",
    L"INTERVAL",
    L"INTO",
    L"IO_AFTER_GTIDS",
    L"IO_BEFORE_GTIDS",
    L"IS",
    L"ISNULL",
    L"ITERATE",
    L"JOIN",
    L"JSON_TABLE",
    L"KEY",
    L"KEYS",
    L"KILL",
    L"LAG",
    L"LAST_VALUE",
    L"LATERAL",
    L"LEAD",
    L"LEADING",
    L"LEAVE",
    L"LEFT",
    L"LIKE",
    L"LIMIT",
    L"LINEAR",
    L"LINES",
    L"LOAD",
    L"LOCALTIME",
    L"LOCALTIMESTAMP",
    L"LOCK",
    L"LONG",
    L"LONGBLOB",
    L"LONGTEXT",
    L"LOOP",
    L"LOW_PRIORITY",
    L"MASTER_BIND",
    L"MASTER_SSL_VERIFY_SERVER_CERT",
    L"MATCH",
    L"MAXVALUE",
    L"MEDIUMBLOB",
    L"MEDIUMINT",
    L"MEDIUMTEXT",
    L"MIDDLEINT",
    L"MINUTE_MICROSECOND",
    L"MINUTE_SECOND",
    L"MOD",
    L"MODIFIES",
    L"NATURAL",
    L"NOT",
    L"NOTHING",
    L"NOTNULL",
    L"NO_WRITE_TO_BINLOG",
    L"NTH_VALUE",
    L"NTILE",
    L"NULL",
    L"NUMERIC",
    L"OF",
    L"OFFSET",
    L"ON",
    L"OPTIMIZE",
    L"OPTIMIZER_COSTS",
    L"OPTION",
    L"OPTIONALLY",
    L"OR",
    L"ORDER",
    L"OUT",
    L"OUTER",
    L"OUTFILE",
    L"OVER",
    L"PARTITION",
    L"PERCENT_RANK",
    L"PRECISION",
    L"PRIMARY",
    L"PROCEDURE",
    L"PURGE",
    L"RAISE",
    L"RANGE",
    L"RANK",
    L"READ",
    L"READS",
    L"READ_WRITE",
    L"REAL",
    L"RECURSIVE",
    L"REFERENCES",
    L"REGEXP",
    L"RELEASE",
    L"RENAME",
    L"REPEAT",
    L"REPLACE",
    L"REQUIRE",
    L"RESIGNAL",
    L"RESTRICT",
    L"RETURN",
    L"RETURNING",
    L"REVOKE",
    L"RIGHT",
    L"RLIKE",
    L"ROW",
    L"ROWS",
    L"ROW_NUMBER",
    L"SCHEMA",
    L"SCHEMAS",
    L"SECOND_MICROSECOND",
    L"SELECT",
    L"SENSITIVE",
    L"SEPARATOR",
    L"SET",
    L"SHOW",
    L"SIGNAL",
    L"SMALLINT",
    L"SPATIAL",
    L"SPECIFIC",
    L"SQL",
    L"SQLEXCEPTION",
    L"SQLSTATE",
    L"SQLWARNING",
    L"SQL_BIG_RESULT",
    L"SQL_CALC_FOUND_ROWS",
    L"SQL_SMALL_RESULT",
    L"SSL",
    L"STARTING",
    L"STORED",
    L"STRAIGHT_JOIN",
    L"SYSTEM",
    L"TABLE",
    L"TERMINATED",
    L"THEN",
    L"TINYBLOB",
    L"TINYINT",
    L"TINYTEXT",
    L"TO",
    L"TRAILING",
    L"TRANSACTION",
    L"TRIGGER",
    L"TRUE",
    L"UNDO",
    L"UNION",
    L"UNIQUE",
    L"UNLOCK",
    L"UNSIGNED",
    L"UPDATE",
    L"USAGE",
    L"USE",
    L"USING",
    L"UTC_DATE",
    L"UTC_TIME",
    L"UTC_TIMESTAMP",
    L"VALUES",
    L"VARBINARY",
    L"VARCHAR",
    L"VARCHARACTER",
    L"VARYING",
    L"VIRTUAL",
    L"WHEN",
    L"WHERE",
    L"WHILE",
    L"WINDOW",
    L"WITH",
    L"WRITE",
    L"XOR",
    L"YEAR_MONTH",
    L"ZEROFILL",
};

}  // namespace

// Doubles each single quote, and for kind 3 each backslash too, because MySQL reads a backslash in
// a literal as an escape. O'Neil becomes 'O''Neil'; C:\tmp becomes 'C:\\tmp' for kind 3 and keeps
// its single backslash for other kinds. An empty value gives ''.
CString COXStringHelper::QuoteSQLString(const CString& value, int dbKind) {
    const bool mysql = dbKind == 3;
    CString quoted;
    // Room for the two outer quotes and six doubled characters.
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

// Returns 1 when the text has no semicolon or comment start outside quotes and its parentheses
// pair up. Empty text also gives 1. The depth may not drop below zero on the way: "a=1) OR (b=2"
// has equal counts but fails at its first ")", since it would close a parenthesis of the statement
// around it.
int COXStringHelper::IsOneSQLStatement(const CString& text) {
    wchar_t quote = 0;
    int depth = 0;
    for (int i = 0; i < text.GetLength(); ++i) {
        const wchar_t c = text[i];
        const wchar_t next = i + 1 < text.GetLength() ? text[i + 1] : 0;
        if (quote) {
            // Only the character that opened the quote closes it. A doubled quote closes here and
            // opens again at the next character, so it needs no branch of its own.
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

// Accepts one or more parts joined by dots, each with at least one name character: "a.b" passes,
// while ".a", "a..b" and "a." do not. Reserved words pass here.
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
    // A trailing dot has just reset the length to zero, so "a." ends here with 0.
    return partLength > 0 ? 1 : 0;
}

// The binary search needs the table in ascending wcscmp order, in upper case. The underscore sorts
// after the capital letters, so READS stands before READ_WRITE; a word put in at the wrong place
// can be missed. The whole name is compared, so "order" is found but "T.ORDER" is not.
int COXStringHelper::IsReservedSQLWord(const CString& name) {
    CString upper = name;
    upper.MakeUpper();
    return std::binary_search(std::begin(kReservedWords), std::end(kReservedWords), upper.GetString(),
                              [](const wchar_t* a, const wchar_t* b) { return std::wcscmp(a, b) < 0; })
               ? 1
               : 0;
}

// The reserved word is tested first, so a name that breaks both rules reports Reserved. A length
// of exactly kMaxLength still passes.
OXNewSQLName::Fault OXNewSQLName::Check(const CString& name) {
    if (COXStringHelper::IsReservedSQLWord(name))
        return Fault::Reserved;
    return name.GetLength() > kMaxLength ? Fault::TooLong : Fault::None;
}

CString COXStringHelper::toLogString(const COXObject* bag) {
    if (bag == nullptr)
        return CString();
    // Masks go into a copy, so the caller's bag keeps its real values and the walk over it is not
    // disturbed by SetAt. The mask has a fixed length and does not tell how long the secret is.
    COXObject shown(*bag);
    POSITION pos = bag->GetStartPosition();
    while (pos) {
        CString key, value;
        bag->GetNextAssoc(pos, key, value);
        if (IsSecretKey(key))
            shown.SetAt(key, L"******");
    }
    // A failure to build the XML gives an empty text, so that writing a log line does not break
    // the caller's work.
    try {
        return shown.ToXML();
    } catch (...) {
        return CString();
    }
}

// Once a statement counts as secret, each single-quoted literal is masked, not just the one beside
// the secret column: PASSWORD='a''b', N='x' becomes PASSWORD='******', N='******'. Text outside
// single quotes, numbers included, stays as it is.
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
            // Skips the escaped character too, so \' does not end the literal. A backslash at the
            // very end moves the index one past the length, which the loop conditions allow for.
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
        // Also reached when the literal was never closed; the rest of the statement is then hidden
        // behind this one mask.
        shown += L"'******'";
    }
    return shown;
}

namespace {

// An empty part is not a number, so CompareVersion compares it as text.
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
    // Without leading zeros the longer text is the larger number, and at equal length character
    // order is numeric order. "010" against "9" becomes "10" against "9" and gives 1; "0" and
    // "000" both become empty and are equal. Nothing is converted to an integer, so nothing can
    // overflow.
    left.TrimLeft(L'0');
    right.TrimLeft(L'0');
    if (left.GetLength() != right.GetLength())
        return left.GetLength() < right.GetLength() ? -1 : 1;
    return Sign(left.Compare(right));
}

}  // namespace

// Gives -1, 0 or 1 from the first part that differs. "1.10" is above "1.9" because 10 and 9
// compare as numbers; "2b" against "2" compares as text.
int COXStringHelper::CompareVersion(const CString& left, const CString& right) {
    CStringArray leftParts, rightParts;
    SplitEx(left, L".", leftParts);
    SplitEx(right, L".", rightParts);
    const INT_PTR count = std::max(leftParts.GetSize(), rightParts.GetSize());
    for (INT_PTR i = 0; i < count; i++) {
        // The shorter version is filled up with zeros, which makes "1.2" equal to "1.2.0".
        const CString a = i < leftParts.GetSize() ? leftParts[i] : CString(L"0");
        const CString b = i < rightParts.GetSize() ? rightParts[i] : CString(L"0");
        const int order = IsDigits(a) && IsDigits(b) ? CompareDigits(a, b) : Sign(a.Compare(b));
        if (order != 0)
            return order;
    }
    return 0;
}
