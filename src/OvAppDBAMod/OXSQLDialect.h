// COXSQLDialect: the statement texts of table definitions per engine kind (0 Access, 1 SQL Server,
// 2 Oracle, 3 MySQL, 4 SQLite, 5 Sybase, 6 the remote web database), as pure functions, so that
// every dialect is tested without its server. The connection runs what they give.
//
// Neutral field types: 0 string (size in characters), 1 date-time, 2 integer, 3 floating point,
// 4 long text, 5 bytes. The "effective" kind is the engine behind a remote web database (its own
// kind otherwise); type names follow it, while the statement forms follow the connection's own
// kind. Table and column names are put in as given: the connection checks them with
// COXStringHelper::IsSQLName first. All static; thread-safe.
#pragma once

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"

class COXSQLDialect {
public:
    // The engine's type name of a neutral type at a requested size; empty text for a type
    // outside 0-5.
    static CString GetFieldTypeName(int fieldType, int size, int effectiveKind);

    // The neutral type of a declared column type (SQLite), tested in this order on the upper-cased
    // text: "CHAR" or "STRING" 0, "INT" 2, "FLOAT", "DOUBLE", "REAL" or "SINGLE" 3, "TEXT" or
    // "CLOB" 4, "BLOB" or "IMAGE" 5, "DATE" or "TIME" 1, otherwise 0.
    static int FieldTypeFromDeclared(const wchar_t* declaredType);

    // The neutral type of an ODBC column type: the integer types and SQL_BIT 2; the floating
    // types 3; decimal and numeric 3 with digits after the point, else 2; dates, times and
    // timestamps (ODBC 3 and 2) 1; the binary types 5; the long character types 4; else 0.
    static int FieldTypeFromOdbc(int sqlType, int decimalDigits);

    // The engine's CREATE TABLE for a neutral one: "CREATE TABLE name(" then columns separated by
    // ",", each a name and words, up to the matching ")" (across lines; blanks, line breaks and
    // one ";" may follow). The words that count are one holding "VARCHAR" (with "(n)"),
    // "DATETIME", "INT", "DOUBLE", "TEXT", "BLOB" and "PRIMARY"; the others are dropped. TRUE
    // with ddl set; FALSE with the reason in error (when given) and ddl unchanged for a text that
    // does not parse, a name that fails IsSQLName or a column without a type word.
    static BOOL TranslateCreateTable(const wchar_t* neutralSql, int effectiveKind, int ownKind, CString& ddl,
                                     CString* error);

    // "ALTER TABLE ... ADD ..." in the connection's form.
    static CString AddColumnSQL(const wchar_t* table, const wchar_t* field, const wchar_t* typeName,
                                int effectiveKind, int ownKind);
    // "ALTER TABLE ... DROP ..." (on SQLite "DROP COLUMN", which needs 3.35 and a column no index
    // covers); empty for unknown kinds.
    static CString DropColumnSQL(const wchar_t* table, const wchar_t* field, int ownKind);
    // The rename statement; empty where the kind has none here (Access, the remote database).
    static CString RenameTableSQL(const wchar_t* oldName, const wchar_t* newName, int ownKind);
    // Appends the statements that change a column (name, type, size), in the order they run.
    // curType and curSize describe the column as it is. Names are compared without case.
    // Nothing for the remote database and for SQLite without a rename; for Access only its
    // ALTER COLUMN.
    static void ChangeColumnSQLs(int ownKind, const wchar_t* table, const wchar_t* oldField,
                                 const wchar_t* newField, int newType, int newSize, int curType, int curSize,
                                 CStringArray& statements);

    // The statement whose rows a count wraps as a subquery: for SQLite (kind 4) without a final
    // ORDER BY of plain names or numbers, each with ASC or DESC at most, since the order does not
    // change the number of rows while it keeps the engine from flattening the subquery (it would
    // copy every row before counting). Any other text and kind: the statement as given.
    static CString CountedStatement(const CString& statement, int ownKind);

    // The module's failure text for a name that fails IsSQLName.
    static CString BadNameText(const wchar_t* name);

    // MySQL texts: utf8mb4 holds every character. Its default collation (utf8mb4_general_ci, as
    // utf8mb4_unicode_ci) weighs every character beyond U+FFFF alike, so that a search or a
    // duplicate check for one emoji or rare CJK character matched every other; this one tells
    // them apart and is on MariaDB and MySQL since 5.6.
    static constexpr const wchar_t* kMySqlCharset = L"utf8mb4";
    static constexpr const wchar_t* kMySqlCollation = L"utf8mb4_unicode_520_ci";
};
