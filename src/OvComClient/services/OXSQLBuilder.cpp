// COXSQLBuilder: reserved words, type names, column definitions, table DDL, conditions and where
// texts.
#include "OvComClient/services/OXSQLBuilder.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXColumnIndexName.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvAppDBAMod/IDbConnection.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysTableDict.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/metadata/ISysTableFields.h"
#include "OvComClient/services/ISQLClient.h"
#include "OvComClient/services/OXSQLBuilderText.h"

using namespace SQLBuilderText;

namespace {

// Turns field descriptions and values into SQL text for the database kind in hand: column types,
// CREATE TABLE and CREATE INDEX statements, and conditions. Conditions come in two forms, with the
// values written in as literals or with "?" markers and a matching list of values; ValueLiteral
// serves the first and BoundValue the second, and both decide which field types can be searched.
// Table DDL goes into the caller's batch, the table before its indexes. The word list below fills
// a lookup bag in the constructor, which the Access table check then reads.
const wchar_t* const kKeepWords[] = {
    L"ABSOLUTE",
    L"ACTION",
    L"ADD",
    L"ADMINDB",
    L"ALL",
    L"ALLOCATE",
    L"ALPHANUMERIC",
    L"ALTER",
    L"AND",
    L"ANY",
    L"ARE",
    L"AS",
    L"ASC",
    L"ASSERTION",
    L"AT",
    L"AUTHORIZATION",
    L"AUTOINCREMENT",
    L"AVG",
    L"BAND",
    L"BEGIN",
    L"BETWEEN",
    L"BINARY",
    L"BIT",
    L"BIT_LENGTH",
    L"BNOT",
    L"BOR",
    L"BOTH",
    L"BXOR",
    L"BY",
    L"BYTE",
    L"CASCADE",
    L"CASCADED",
    L"CASE",
    L"CAST",
    L"CATALOG",
    L"CHAR",
    L"CHARACTER",
    L"CHAR_LENGTH",
    L"CHARACTER_LENGTH",
    L"CHECK",
    L"CLOSE",
    L"COALESCE",
    L"COLLATE",
    L"COLLATION",
    L"COLUMN",
    L"COMMIT",
    L"COMP",
    L"COMPRESSION",
    L"CONNECT",
    L"CONNECTION",
    L"CONSTRAINT",
    L"CONSTRAINTS",
    L"CONTAINER",
    L"CONTINUE",
    L"CONVERT",
    L"CORRESPONDING",
    L"COUNT",
    L"COUNTER",
    L"CREATE",
    L"CREATEDB",
    L"CROSS",
    L"CURRENCY",
    L"CURRENT",
    L"CURRENT_DATE",
    L"CURRENT_TIME",
    L"CURRENT_TIMESTAMP",
    L"CURRENT_USER",
    L"CURSOR",
    L"DATABASE",
    L"DATE",
    L"DATETIME",
    L"DAY",
    L"DEALLOCATE",
    L"DEC",
    L"DECIMAL",
    L"DECLARE",
    L"DEFAULT",
    L"DEFERRABLE",
    L"DEFERRED",
    L"DELETE",
    L"DESC",
    L"DESCRIBE",
    L"DESCRIPTOR",
    L"DIAGNOSTICS",
    L"DISALLOW",
    L"DISCONNECT",
    L"DISTINCT",
    L"DOMAIN",
    L"DOUBLE",
    L"DROP",
    L"ELSE",
    L"END",
    L"END-EXEC",
    L"ESCAPE",
    L"EXCEPT",
    L"EXCEPTION",
    L"EXCLUSIVECONNECT",
    L"EXEC",
    L"EXECUTE",
    L"EXISTS",
    L"EXTERNAL",
    L"EXTRACT",
    L"FALSE",
    L"FETCH",
    L"FIRST",
    L"FLOAT",
    L"FLOAT4",
    L"FLOAT8",
    L"FOR",
    L"FOREIGN",
    L"FOUND",
    L"FROM",
    L"FULL",
    L"GENERAL",
    L"GET",
    L"GLOBAL",
    L"GO",
    L"GOTO",
    L"GRANT",
    L"GROUP",
    L"GUID",
    L"HAVING",
    L"HOUR",
    L"IDENTITY",
    L"IEEEDOUBLE",
    L"IEEESINGLE",
    L"IGNORE",
    L"IMAGE",
    L"IMMEDIATE",
    L"IN",
    L"INDEX",
    L"INDICATOR",
    L"INHERITABLE",
    L"INITIALLY",
    L"INNER",
    L"INPUT",
    L"INSENSITIVE",
    L"INSERT",
    L"INT",
    L"INTEGER",
    L"INTEGER1",
    L"INTEGER2",
    L"INTEGER4",
    L"INTERSECT",
    L"INTERVAL",
    L"INTO",
    L"IS",
    L"ISOLATION",
    L"JOIN",
    L"KEY",
    L"LANGUAGE",
    L"LAST",
    L"LEADING",
    L"LEFT",
    L"LEVEL",
    L"LIKE",
    L"LOCAL",
    L"LOGICAL",
    L"LOGICAL1",
    L"LONG",
    L"LONGBINARY",
    L"LONGCHAR",
    L"LONGTEXT",
    L"LOWER",
    L"MATCH",
    L"MAX",
    L"MEMO",
    L"MIN",
    L"MINUTE",
    L"MODULE",
    L"MONEY",
    L"MONTH",
    L"NAMES",
    L"NATIONAL",
    L"NATURAL",
    L"NCHAR",
    L"NEXT",
    L"NO",
    L"NOT",
    L"NOTE",
    L"NULL",
    L"NULLIF",
    L"NUMBER",
    L"NUMERIC",
    L"OBJECT",
    L"OCTET_LENGTH",
    L"OF",
    L"OLEOBJECT",
    L"ON",
    L"ONLY",
    L"OPEN",
    L"OPTION",
    L"OR",
    L"ORDER",
    L"OUTER",
    L"OUTPUT",
    L"OVERLAPS",
    L"OWNERACCESS",
    L"PAD",
    L"PARAMETERS",
    L"PARTIAL",
    L"PASSWORD",
    L"PERCENT",
    L"PIVOT",
    L"POSITION",
    L"PRECISION",
    L"PREPARE",
    L"PRESERVE",
    L"PRIMARY",
    L"PRIOR",
    L"PRIVILEGES",
    L"PROC",
    L"PROCEDURE",
    L"PUBLIC",
    L"READ",
    L"REAL",
    L"REFERENCES",
    L"RELATIVE",
    L"RESTRICT",
    L"REVOKE",
    L"RIGHT",
    L"ROLLBACK",
    L"ROWS",
    L"SCHEMA",
    L"SCROLL",
    L"SECOND",
    L"SECTION",
    L"SELECT",
    L"SELECTSCHEMA",
    L"SELECTSECURITY",
    L"SESSION",
    L"SESSION_USER",
    L"SET",
    L"SHORT",
    L"SINGLE",
    L"SIZE",
    L"SMALLINT",
    L"SOME",
    L"SPACE",
    L"SQL",
    L"SQLCODE",
    L"SQLERROR",
    L"SQLSTATE",
    L"STRING",
    L"SUBSTRING",
    L"SUM",
    L"SYSTEM_USER",
    L"TABLE",
    L"TABLEID",
    L"TEMPORARY",
    L"TEXT",
    L"THEN",
    L"TIME",
    L"TIMESTAMP",
    L"TIMEZONE_HOUR",
    L"TIMEZONE_MINUTE",
    L"TO",
    L"TOP",
    L"TRAILING",
    L"TRANSACTION",
    L"TRANSFORM",
    L"TRANSLATE",
    L"TRANSLATION",
    L"TRIM",
    L"TRUE",
    L"UNION",
    L"UNIQUE",
    L"UNIQUEIDENTIFIER",
    L"UNKNOWN",
    L"UPDATE",
    L"UPDATEIDENTITY",
    L"UPDATEOWNER",
    L"UPDATESECURITY",
    L"UPPER",
    L"USAGE",
    L"USER",
    L"USING",
    L"VALUE",
    L"VALUES",
    L"VARBINARY",
    L"VARCHAR",
    L"VARYING",
    L"VIEW",
    L"WHEN",
    L"WHENEVER",
    L"WHERE",
    L"WITH",
    L"WORK",
    L"WRITE",
    L"YEAR",
    L"YESNO",
    L"ZONE",
};

// Type names by field type (rows) and kind: Access, SQL Server, Oracle, SQLite, Sybase, MySQL and
// the others.
const wchar_t* const kTypeNames[6][6] = {
    {L"VARCHAR", L"VARCHAR", L"VARCHAR2", L"VARCHAR", L"VARCHAR", L"VARCHAR"},
    {L"DATETIME", L"DATETIME", L"DATE", L"DATETIME", L"DATETIME", L"DATETIME"},
    {L"INTEGER", L"INTEGER", L"NUMBER(11)", L"INT", L"INT", L"INT"},
    {L"SINGLE", L"FLOAT", L"NUMBER(18,6)", L"DOUBLE", L"DOUBLE", L"DOUBLE"},
    {L"TEXT", L"TEXT", L"CLOB", L"TEXT", L"TEXT", L"LONGTEXT"},
    {L"IMAGE", L"IMAGE", L"BLOB", L"BLOB", L"IMAGE", L"LONGBLOB"},
};

// The numbers are the column positions of kTypeNames, so the order here and in that table must
// change together. A kind not named here shares the last column with MySQL.
int TypeColumn(int kind) {
    switch (kind) {
        case kAccess:
            return 0;
        case kSqlServer:
            return 1;
        case kOracle:
            return 2;
        case kSQLite:
            return 3;
        case kSybase:
            return 4;
        default:
            return 5;
    }
}

// The item is created with new and not deleted here; it lives on in the batch it is added to, so
// whoever holds the batch has to release it.
EXESQLITEM* NewStatement(const CString& sql) {
    auto* item = new EXESQLITEM;
    item->SQL = sql;
    return item;
}

// The position is the op code of BuildWhere: 0 is "=", 1 "<", 2 ">", 3 "<=" and 4 ">=". Both
// overloads check for 0 to 4 before they index it, so a new operator needs those checks changed
// too.
const wchar_t* const kCompare[] = {L"=", L"<", L">", L"<=", L">="};

// Whether an equal text is compared byte for byte as well. MariaDB's collation takes "Résumé" for
// "Resume", "APPLE" for "apple", "ß" for "ss" and "abc " for "abc", so a duplicate check dropped
// records SQLite keeps; the plain comparison beside it keeps the column's index in use.
bool ExactTextOnMySql(int type, int kind) {
    return kind == kMySql && (type == kString || type == kLongText);
}

// The literal of one value of the field's type; false for a type that has none.
bool ValueLiteral(int type, int kind, const CString& value, CString& literal) {
    // Numbers are parsed and printed again instead of being copied, so the typed text itself does
    // not enter the statement. A float gets six decimals: "1.5" becomes 1.500000. The kind matters
    // for texts and dates only.
    switch (type) {
        case kString:
        case kLongText:
            literal = Quote(value, kind);
            return true;
        case kInteger:
            literal.Format(L"%d", COXStringHelper::ParseINT(value.GetString()));
            return true;
        case kFloat:
            literal.Format(L"%.6f", COXStringHelper::ParseDOUBLE(value.GetString()));
            return true;
        case kDateTime:
            literal = DateLiteral(NormaliseDate(value), kind);
            return true;
        default:
            return false;
    }
}

// The bound value of one value of the field's type (numbers as their literals, dates normalised,
// texts unchanged); false for a type that has none.
bool BoundValue(int type, const CString& value, CString& bound) {
    // The kind passed on for numbers is a mere placeholder, as ValueLiteral does not look at it
    // for integers and floats. Numbers are therefore bound as text, "1.5" as "1.500000".
    switch (type) {
        case kString:
        case kLongText:
            bound = value;
            return true;
        case kInteger:
        case kFloat:
            return ValueLiteral(type, kSQLite, value, bound);
        case kDateTime:
            bound = NormaliseDate(value);
            return true;
        default:
            return false;
    }
}

}  // namespace

COXSQLBuilder::COXSQLBuilder() {
    // The stored value has to be one that ParseBOOL reads as true, because IsKeepWord parses it
    // and does not stop at finding the key.
    for (const wchar_t* word : kKeepWords)
        m_keepWords.SetAt(word, L"1");
}

COXSQLBuilder::~COXSQLBuilder() = default;

int COXSQLBuilder::IsKeepWord(const wchar_t* word) {
    CString value;
    // The null test comes first, so a null word is answered with 0 without touching the bag.
    if (!word || !m_keepWords.Lookup(word, value))
        return 0;
    return COXStringHelper::ParseBOOL(value.GetString()) ? 1 : 0;
}

CString COXSQLBuilder::GetFieldTypeName(int type, int kind) {
    // The type is used directly as the row of the table, so this check keeps the index within its
    // six rows; any other type gets empty text. String types come back without a length, which the
    // callers add.
    if (type < kString || type > kBytes)
        return CString();
    return kTypeNames[type][TypeColumn(kind)];
}

// Gives one column with its type and, if flagged, PRIMARY KEY, but no default, NOT NULL or index;
// BuildTableDDL writes its own column texts and does not call this. A string on Access with length
// 255 stays VARCHAR(255), with 256 it takes the long-text type, and a length of 0 or less becomes
// 100.
CString COXSQLBuilder::BuildColumnDef(ISysTableField* field, int kind) {
    if (!field)
        return CString();
    CString definition;
    int type = field->GetFieldType();
    int length = field->GetFieldLen();
    if (type != kString)
        definition.Format(L"%s %s", field->GetFieldName(), GetFieldTypeName(type, kind));
    else if (kind == kAccess && length > 255)
        definition.Format(L"%s %s", field->GetFieldName(), GetFieldTypeName(kLongText, kind));
    else
        definition.Format(L"%s %s(%d)", field->GetFieldName(), GetFieldTypeName(type, kind),
                          length > 0 ? length : 100);
    if (field->GetPrimaryFlag())
        definition += L" PRIMARY KEY";
    return definition;
}

// Works in two passes: the first builds the column list and collects the indexed fields, the
// second adds the statements. Each way to return 0 lies before the first Add, so a refused table
// leaves the batch as it was. The error text is set only for a reserved word.
int COXSQLBuilder::BuildTableDDL(IResObject* resObject, int kind, CArray<EXESQLITEM*>* batch,
                                 CString* error) {
    if (!resObject || !batch)
        return 0;
    CArray<ISysTableField*>* fields = resObject->GetTableFields()->GetFields();
    if (fields->IsEmpty())
        return 0;
    CString table = TableOf(resObject);
    CString columns;
    CArray<ISysTableField*> indexed;
    bool primaryWritten = false;
    for (INT_PTR i = 0; i < fields->GetSize(); ++i) {
        // Logic fields have no column in the table, so they are left out here and again in the
        // search for the key below.
        ISysTableField* field = fields->GetAt(i);
        if (!field || field->GetLogicFlag())
            continue;
        CString name = field->GetFieldName();
        // Only Access is checked for reserved words; on the other kinds such a name goes into the
        // statement unchanged. The first hit ends the whole table, not just the column.
        if (kind == kAccess && IsKeepWord(name.GetString())) {
            if (error)
                *error = FormatText(Text(L"ID_SQLBUILDER_KEEPWORD", L"字段名称[%s]为保留关键字").GetString(),
                                    name);
            g_AppLogger.LogError(L"In table name:%s field name %s is access keep word.", table, name);
            return 0;
        }
        int type = field->GetFieldType();
        int length = field->GetFieldLen();
        CString column;
        // An Access text column holds at most 255 characters, and Oracle strings move to the long
        // type from 4000 on. So Oracle length 3999 gives VARCHAR2(3999) and 4000 gives CLOB, while
        // Access changes at 256.
        bool longText =
            type == kString && ((kind == kAccess && length > 255) || (kind == kOracle && length >= 4000));
        if (type != kString)
            column.Format(L"%s %s", name, GetFieldTypeName(type, kind));
        else if (longText)
            column.Format(L"%s %s", name, GetFieldTypeName(kLongText, kind));
        else
            column.Format(L"%s %s(%d)", name, GetFieldTypeName(type, kind), length);
        if (field->GetIndexFlag())
            indexed.Add(field);
        // A table takes just one column-level PRIMARY KEY, so the first flagged field gets it and
        // later ones only NOT NULL. With flagged fields A and B the text is "A ... PRIMARY KEY,B
        // ... NOT NULL". Defaults are not written for key fields.
        if (field->GetPrimaryFlag()) {
            column += primaryWritten ? L" NOT NULL" : L" PRIMARY KEY";
            primaryWritten = true;
        } else {
            CString defaultValue = field->GetDefaultValue();
            // Text defaults are quoted as literals; for the other types the default is written as
            // it stands, so it must already be valid SQL for the kind, such as 0 or a function
            // call.
            if (!defaultValue.IsEmpty())
                column += L" DEFAULT " +
                          (type == kString || type == kLongText ? Quote(defaultValue, kind) : defaultValue);
            // Sybase can take a column with neither word as NOT NULL, so a column that may be
            // empty says NULL there explicitly.
            if (field->GetIsNotNull())
                column += L" NOT NULL";
            else if (kind == kSybase)
                column += L" NULL";
        }
        if (!columns.IsEmpty())
            columns += L",";
        columns += column;
    }
    // Reached with no columns when the template has logic fields only; there is no table to create
    // then.
    if (columns.IsEmpty())
        return 0;
    // The table goes in first because the index statements after it name the table and need it to
    // exist.
    batch->Add(NewStatement(FormatText(L"CREATE TABLE %s (%s)", table, columns)));
    CString key;
    // Stops at the first physical key field, the same one that was given PRIMARY KEY above.
    // Without one the key stays empty, and BuildIndexDDL then leaves it out of the index.
    for (INT_PTR i = 0; i < fields->GetSize() && key.IsEmpty(); ++i)
        if (ISysTableField* field = fields->GetAt(i);
            field && !field->GetLogicFlag() && field->GetPrimaryFlag())
            key = field->GetFieldName();
    for (INT_PTR i = 0; i < indexed.GetSize(); ++i)
        batch->Add(NewStatement(BuildIndexDDL(indexed[i], table, key)));
    return 1;
}

// Flag 0 means no index and gives empty text. Flag 1 makes a plain index, 3 a plain one that also
// carries the key column, and other values a unique one.
CString COXSQLBuilder::BuildIndexDDL(ISysTableField* field, const wchar_t* table, const wchar_t* key) {
    if (!field || !field->GetIndexFlag() || !table || !*table)
        return CString();
    const int flag = field->GetIndexFlag();
    const CString name = field->GetFieldName();
    const CString index = ColumnIndexName(table, name);
    // The key is added only when it is another column, since an index may not list a column twice.
    // For field NAME and key ID this ends in "(NAME, ID)"; for field ID itself it falls through to
    // the plain "(ID)" form. The comparison ignores case, as column names do.
    if (flag == 3 && key && *key && name.CompareNoCase(key) != 0)
        return FormatText(L"CREATE INDEX %s ON %s(%s, %s)", index, table, name, key).c_str();
    const wchar_t* format =
        flag == 1 || flag == 3 ? L"CREATE INDEX %s ON %s(%s)" : L"CREATE UNIQUE INDEX %s ON %s(%s)";
    return FormatText(format, index, table, name).c_str();
}

// Writes the value into the condition as a literal. Ops 0 to 4 compare, 5 searches for the text
// anywhere in the column and 6 takes a comma-separated list. The result 0 means no condition could
// be built, and the error text is set only for an empty value.
int COXSQLBuilder::BuildWhere(ISysTableField* field, int kind, const wchar_t* value, int op,
                              CString* condition, CString* error) {
    if (!field)
        return 0;
    CString text(value);
    if (text.IsEmpty()) {
        if (error)
            *error = Text(L"ID_SQLBUILDER_NOFIELDVALUE", L"请输入查询关键字");
        return 0;
    }
    int type = field->GetFieldType();
    // The column holds a string as an insert cut it: an equal value is compared so.
    if (op == 0 && type == kString)
        text = FitString(field, kind, text, false);
    CString literal;
    // Also serves as the test of the field type for every op. For a list such as "1,2,3" the
    // literal made here is not used; the pieces get their own below.
    if (!ValueLiteral(type, kind, text, literal))
        return 0;
    // True when the literal is a quoted text. Such a literal cannot be put between the "%" signs
    // of a pattern, because its quotes would become part of the search, so op 5 goes back to the
    // bare value.
    bool quotedType =
        type != kInteger && type != kFloat && (type != kDateTime || (kind != kAccess && kind != kOracle));
    CString name = field->GetFieldName();
    CString built;
    if (op == 0 && ExactTextOnMySql(type, kind)) {
        built.Format(L"(%s = %s AND %s = BINARY %s)", name, literal, name, literal);
    } else if (op >= 0 && op <= 4) {
        built.Format(L"(%s %s %s)", name, kCompare[op], literal);
    } else if (op == 5) {
        // The pattern holds the value of a quoted type, else the literal (a number, or an Access
        // or Oracle date literal).
        CString inner = !quotedType ? literal : type == kDateTime ? NormaliseDate(text) : text;
        // MySQL reads a backslash in a pattern as its escape character.
        if (kind == kMySql)
            inner.Replace(L"\\", L"\\\\");
        // The "%" signs are added before quoting, so that the quotes enclose the whole pattern:
        // the integer 42 gives "(QTY LIKE '%42%')".
        built.Format(L"(%s LIKE %s)", name, Quote(L"%" + inner + L"%", kind));
    } else if (op == 6) {
        CStringArray pieces;
        COXStringHelper::Split(text, L",", pieces);
        CString list;
        for (INT_PTR i = 0; i < pieces.GetSize(); ++i) {
            // The result of ValueLiteral needs no check for a piece, because the same type was
            // accepted for the whole text above. For an integer field "1,2,3" ends as "(QTY
            // IN(1,2,3))".
            CString piece;
            if (type == kDateTime && quotedType)
                piece = Quote(pieces[i], kind);
            else
                ValueLiteral(type, kind, pieces[i], piece);
            if (!list.IsEmpty())
                list += L",";
            list += piece;
        }
        built.Format(L"(%s IN(%s))", name, list);
    } else {
        // An op outside 0 to 6 still answers 1 but leaves the caller's condition untouched, so the
        // result alone does not show that a condition was written.
        return 1;
    }
    // The condition may be null; the call then only tells whether the value can be used.
    if (condition)
        *condition = built;
    return 1;
}

// The same ops as the literal form, but with a marker for each value. The condition is replaced
// while the values are appended, so one array can gather the values of several conditions,
// provided that these are joined in the order of the calls.
int COXSQLBuilder::BuildWhere(ISysTableField* field, int kind, const wchar_t* value, int op,
                              CString* condition, CStringArray* values, CString* error) {
    if (!field)
        return 0;
    CString text(value);
    if (text.IsEmpty()) {
        if (error)
            *error = Text(L"ID_SQLBUILDER_NOFIELDVALUE", L"请输入查询关键字");
        return 0;
    }
    int type = field->GetFieldType();
    // SQLite keeps a string whole: no cut copy.
    if (op == 0 && type == kString && kind != kSQLite)
        text = FitString(field, kind, text, false);
    CString bound;
    // Done before anything is written, so a field type without a bound form leaves both outputs
    // unchanged.
    if (!BoundValue(type, text, bound))
        return 0;
    // Dates are bound as normalised text, so Access and Oracle need a conversion around the
    // marker; the Oracle format has to match the layout NormaliseDate produces.
    const wchar_t* marker = L"?";
    if (type == kDateTime && kind == kAccess)
        marker = L"cdate(?)";
    else if (type == kDateTime && kind == kOracle)
        marker = L"To_Date(?, 'yyyy-MM-dd HH24:MI:SS')";
    CString name = field->GetFieldName();
    CString built;
    CStringArray taken;
    // This form has two markers, so the value is taken twice; the number and order of values must
    // match the markers or the later ones shift.
    if (op == 0 && ExactTextOnMySql(type, kind)) {
        built.Format(L"(%s = ? AND %s = BINARY ?)", name, name);
        taken.Add(bound);
        taken.Add(bound);
    } else if (op >= 0 && op <= 4) {
        // "(name op marker)", written in place (a check runs it for every record).
        built.Preallocate(name.GetLength() + 48);
        // The 48 spare characters cover the longest case: 35 for the Oracle date marker, 2 for the
        // operator, 2 blanks and 2 brackets make 41.
        built += L'(';
        built += name;
        built += L' ';
        built += kCompare[op];
        built += L' ';
        built += marker;
        built += L')';
        // The text is moved out, which is why this branch returns by itself and does not run into
        // the common end below.
        if (condition)
            *condition = std::move(built);
        if (values)
            values->Add(bound);
        return 1;
    } else if (op == 5) {
        // Texts are searched as typed, other types by their bound form, so a date is looked for in
        // its normalised layout. The marker stays a plain "?" here, since a pattern is text and
        // must not be converted to a date.
        CString inner = type == kString || type == kLongText ? text : bound;
        // MySQL reads a backslash in a pattern as its escape character.
        if (kind == kMySql)
            inner.Replace(L"\\", L"\\\\");
        built.Format(L"(%s LIKE ?)", name);
        taken.Add(L"%" + inner + L"%");
    } else if (op == 6) {
        CStringArray pieces;
        COXStringHelper::Split(text, L",", pieces);
        CString list;
        for (INT_PTR i = 0; i < pieces.GetSize(); ++i) {
            CString piece;
            // One marker and one value are added per piece, which keeps the two in step: "a,b"
            // gives "(NAME IN(?,?))" with the values "a" and "b".
            BoundValue(type, pieces[i], piece);
            if (!list.IsEmpty())
                list += L",";
            list += marker;
            taken.Add(piece);
        }
        built.Format(L"(%s IN(%s))", name, list);
    } else {
        return 1;
    }
    if (condition)
        *condition = built;
    if (values)
        for (INT_PTR i = 0; i < taken.GetSize(); ++i)
            values->Add(taken[i]);
    return 1;
}

// Builds a prefix search in which the wildcards of the typed text count as ordinary characters. It
// answers 0, with both outputs untouched, for a field that is not text and for a prefix that
// leaves nothing to search by.
int COXSQLBuilder::BuildStartsWith(ISysTableField* field, int kind, const wchar_t* prefix, CString* condition,
                                   CStringArray* values) {
    if (!field || (field->GetFieldType() != kString && field->GetFieldType() != kLongText))
        return 0;
    const std::wstring_view text(prefix ? prefix : L"");
    std::wstring pattern;
    // Room for the worst case, where each character gets an escape before it, and the closing "%".
    pattern.reserve(text.size() * 2 + 1);
    const bool escapes =
        kind == kSqlServer || kind == kOracle || kind == kMySql || kind == kSQLite || kind == kSybase;
    if (escapes) {
        // SQL Server and Sybase read "[" as the start of a set; Oracle refuses "!" before other
        // characters.
        const bool sets = kind == kSqlServer || kind == kSybase;
        // The escape character "!" is itself escaped, or it would swallow the character after it.
        // The prefix "5%!" becomes "5!%!!" and, with the closing wildcard, "5!%!!%".
        for (wchar_t c : text) {
            if (c == L'%' || c == L'_' || c == L'!' || (sets && c == L'['))
                pattern += L'!';
            pattern += c;
        }
    } else {
        // Jet has no ESCAPE, and its older wildcards are "*", "?" and "#".
        pattern = text.substr(0, std::min(text.size(), text.find_first_of(L"%_[*?#")));
    }
    // Without escapes the text was cut at its first wildcard: "ab*cd" leaves "ab" and "*x" leaves
    // nothing. The test comes before "%" is added, since a lone "%" would match every text. A cut
    // prefix finds more rows than asked for, so the caller has to compare the rows with the full
    // prefix.
    if (pattern.empty())
        return 0;
    pattern += L'%';
    CString built = L"(" + field->GetFieldName() + (escapes ? L" LIKE ? ESCAPE '!')" : L" LIKE ?)");
    if (condition)
        *condition = std::move(built);
    if (values)
        values->Add(CString(std::move(pattern)));
    return 1;
}

// Joins an equality for each usable entry of the bag with AND, in the order ForEach gives them: ID
// 5 and NAME Ann make "(ID=5) AND (NAME='Ann')". Empty values, unknown names and types without a
// literal are passed over, so the result can be narrower in terms than the bag, or empty. A caller
// must test for empty text before using it to limit a write.
CString COXSQLBuilder::JoinWhere(IResObject* resObject, int kind, COXObject* values) {
    CString where;
    if (!resObject || !values)
        return where;
    ISysTableFields* fields = resObject->GetTableFields();
    values->ForEach([&](const CString& key, const CString& value) {
        if (value.IsEmpty())
            return;
        ISysTableField* field = fields->GetFieldByName(key.GetString());
        if (!field)
            return;
        int type = field->GetFieldType();
        CString literal;
        // Floats do not go through ValueLiteral here, as its six decimals would turn 0.0000004
        // into 0.000000 and the equality would miss the record.
        if (type == kFloat)
            literal = COXStringHelper::NumberText(COXStringHelper::ParseDOUBLE(value.GetString()));
        else if (!ValueLiteral(type, kind, value, literal))
            return;
        // The name is taken from the field, not from the bag's key. The AND depends on the text
        // built so far, so skipped entries leave no stray separator.
        const CString name = field->GetFieldName();
        if (ExactTextOnMySql(type, kind))
            where += FormatText(L"%s(%s=%s AND %s=BINARY %s)", where.IsEmpty() ? L"" : L" AND ", name,
                                literal, name, literal);
        else
            where += FormatText(L"%s(%s=%s)", where.IsEmpty() ? L"" : L" AND ", name, literal);
    });
    return where;
}

// Takes the kind from the SQL client instead of a parameter. Field and operator are copied into
// the text as given, so they must be valid SQL; only the date is quoted. A null or empty argument
// gives empty text.
CString COXSQLBuilder::BuildDateCompare(const wchar_t* field, const wchar_t* op, const wchar_t* date) {
    if (!field || !*field || !op || !*op || !date || !*date)
        return CString();
    ISQLClient* client = GetSQLClient();
    // Without a client the kind is -1, which matches neither case below, so the date stays a plain
    // quoted text.
    int kind = client ? client->GetConnDatabaseType(1) : -1;
    CString literal = Quote(date, kind);
    // The date is not normalised here, so for Oracle the caller has to pass it in the layout that
    // the format names.
    if (kind == kAccess)
        literal = L"cdate(" + literal + L")";
    else if (kind == kOracle)
        literal = L"To_Date(" + literal + L", 'yyyy-MM-dd HH24:MI:SS')";
    return FormatText(L"(%s %s %s)", field, op, literal);
}
