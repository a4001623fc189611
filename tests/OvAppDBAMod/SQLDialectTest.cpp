// The statement texts of every engine kind, as exact texts.
#include <gtest/gtest.h>

#include <vector>

#include "OvAppDBAMod/OXSQLDialect.h"

namespace {

// Turns a CString into UTF-8 bytes so that gtest can print Chinese names and messages readably.
// The std::string copies the bytes before the temporary result of ToUtf8() is gone, so no pointer
// to it outlives the call.
std::string Utf8(const CString& text) {
    return text.ToUtf8().GetString();
}

// Checks the name given to a field type against a table with one column per engine kind. The
// interesting rows are the size limits of type 0: at 255 the name is still a VARCHAR, at 256 it
// turns into TEXT or LONGTEXT except on Oracle, and Oracle itself changes from VARCHAR2(4000) to
// CLOB at 4001.
TEST(SQLDialect, TypeNamesPerKindAndSize) {
    // Kinds 0 Access, 1 SQL Server, 2 Oracle, 3 MySQL, 4 SQLite, 5 Sybase.
    struct Row {
        // The size matters for type 0 alone. The other rows carry 0 as a filler, which the loop
        // below replaces with its own list of sizes.
        int type, size;
        // Indexed by the engine kind, so the order of the texts must follow the list of kinds
        // above. A further kind needs a longer array and a higher bound in the innermost loop.
        const wchar_t* names[6];
    } rows[] = {
        {0,
         255,
         {L"VARCHAR(255)", L"VARCHAR(255)", L"VARCHAR2(255)", L"VARCHAR(255)", L"VARCHAR(255)",
          L"VARCHAR(255)"}},
        {0, 256, {L"TEXT", L"TEXT", L"VARCHAR2(256)", L"LONGTEXT", L"TEXT", L"TEXT"}},
        {0, 4000, {L"TEXT", L"TEXT", L"VARCHAR2(4000)", L"LONGTEXT", L"TEXT", L"TEXT"}},
        {0, 4001, {L"TEXT", L"TEXT", L"CLOB", L"LONGTEXT", L"TEXT", L"TEXT"}},
        {1, 0, {L"DATETIME", L"DATETIME", L"DATE", L"DATETIME", L"DATETIME", L"DATETIME"}},
        {2, 0, {L"INT", L"INT", L"NUMBER(11)", L"INT", L"INT", L"INT"}},
        // SQLite knows no SINGLE: it kept 2.0 as the integer 2.
        {3, 0, {L"SINGLE", L"FLOAT", L"NUMBER(18,6)", L"DOUBLE", L"DOUBLE", L"SINGLE"}},
        {4, 0, {L"TEXT", L"TEXT", L"CLOB", L"LONGTEXT", L"TEXT", L"TEXT"}},
        {5, 0, {L"IMAGE", L"IMAGE", L"BLOB", L"BLOB", L"BLOB", L"BLOB"}},
        {6, 0, {L"", L"", L"", L"", L"", L""}},
        {-1, 0, {L"", L"", L"", L"", L"", L""}},
    };
    // Makes 192 comparisons: four string rows at one size and six kinds give 24, and seven other
    // rows at four sizes and six kinds give 168. The unknown types 6 and -1 must give an empty
    // name at every size.
    for (const Row& row : rows) {
        // Only strings depend on the size.
        std::vector<int> sizes =
            row.type == 0 ? std::vector<int>{row.size} : std::vector<int>{255, 256, 4000, 4001};
        // A date or a number is asked for at 255, 256, 4000 and 4001 as well, so a size limit
        // meant for strings that leaks into another type shows up here.
        for (int size : sizes) {
            for (int kind = 0; kind < 6; ++kind) {
                // One EXPECT serves the whole table, so its line number says nothing about the
                // failing case. The trace adds the type, size and kind.
                SCOPED_TRACE(testing::Message()
                             << "type " << row.type << " size " << size << " kind " << kind);
                EXPECT_EQ(COXSQLDialect::GetFieldTypeName(row.type, size, kind), row.names[kind]);
            }
        }
    }
}

// Reads a declared type back into a type number. Case and a length in parentheses make no
// difference: "nvarchar(8)" and "VARCHAR(20)" both give 0. A word outside the known ones, such as
// NUMERIC, an empty text and a null pointer fall back to 0 as well.
TEST(SQLDialect, DeclaredTypesMapBack) {
    struct Row {
        const wchar_t* declared;
        int type;
    } rows[] = {
        {L"VARCHAR(20)", 0},  {L"nvarchar(8)", 0}, {L"STRING", 0},
        {L"CHARACTER(4)", 0}, {L"INT", 2},         {L"INTEGER", 2},
        {L"bigint", 2},       {L"FLOAT", 3},       {L"DOUBLE", 3},
        {L"REAL", 3},         {L"SINGLE", 3},      {L"TEXT", 4},
        {L"LONGTEXT", 4},     {L"CLOB", 4},        {L"BLOB", 5},
        {L"IMAGE", 5},        {L"DATETIME", 1},    {L"date", 1},
        {L"TIMESTAMP", 1},    {L"NUMERIC", 0},     {L"", 0},
        {nullptr, 0},
    };
    for (const Row& row : rows) {
        // The trace needs a printable text, so the null row is shown as "(null)". The check below
        // still passes the null pointer itself.
        SCOPED_TRACE(Utf8(row.declared ? row.declared : L"(null)"));
        EXPECT_EQ(COXSQLDialect::FieldTypeFromDeclared(row.declared), row.type);
    }
    // What the connection writes on SQLite reads back as itself.
    for (int type = 0; type <= 5; ++type) {
        SCOPED_TRACE(type);
        // Kind 4 is SQLite, and the size 40 keeps type 0 a VARCHAR. With a size of 256 the name
        // would be TEXT, which reads back as 4, and the round trip would not hold for strings.
        EXPECT_EQ(COXSQLDialect::FieldTypeFromDeclared(COXSQLDialect::GetFieldTypeName(type, 40, 4)), type);
    }
}

// Parses a general CREATE TABLE and writes it anew for one engine. The name and type of a column,
// its size and the PRIMARY KEY mark survive, while defaults and NULL or NOT NULL clauses are
// dropped. A key column gets NOT NULL in front of PRIMARY KEY, so "ID INT PRIMARY KEY" becomes "ID
// NUMBER(11) NOT NULL PRIMARY KEY" on Oracle.
TEST(SQLDialect, TranslateCreateTable) {
    // Shared by the first rows, so that the engines can be compared on one input: an integer key,
    // a string with a size and a long text.
    const wchar_t* t1 = L"CREATE TABLE T1(ID INT PRIMARY KEY,NAME VARCHAR(50),BODY TEXT)";
    struct Row {
        const char* name;
        const wchar_t* sql;
        // The effective kind chooses the dialect, the own kind tells what the connection itself
        // is. The pair 3 and 6, a remote database with MySQL behind it, must give the same text as
        // the pair 3 and 3.
        int effectiveKind, ownKind;
        // The type names follow the limits tested above: on Oracle VARCHAR(300) stays a
        // VARCHAR2(300), while VARCHAR(5000) passes 4000 and becomes CLOB. Keywords come out in
        // upper case and single blanks, while table and column names keep the case they had.
        const wchar_t* ddl;
    } rows[] = {
        {"SQL Server", t1, 1, 1, L"CREATE TABLE T1(ID INT NOT NULL PRIMARY KEY,NAME VARCHAR(50),BODY TEXT)"},
        {"Oracle", t1, 2, 2,
         L"CREATE TABLE T1(ID NUMBER(11) NOT NULL PRIMARY KEY,NAME VARCHAR2(50),BODY CLOB)"},
        {"MySQL", t1, 3, 3, L"CREATE TABLE T1(ID INT NOT NULL PRIMARY KEY,NAME VARCHAR(50),BODY LONGTEXT)"},
        {"Sybase", t1, 5, 5,
         L"CREATE TABLE T1(ID INT NOT NULL PRIMARY KEY,NAME VARCHAR(50) null,BODY TEXT null)"},
        {"remote MySQL", t1, 3, 6,
         L"CREATE TABLE T1(ID INT NOT NULL PRIMARY KEY,NAME VARCHAR(50),BODY LONGTEXT)"},
        {"six types", L"CREATE TABLE T(A VARCHAR(20),B DATETIME,C INT,D DOUBLE,E TEXT,F BLOB)", 4, 4,
         L"CREATE TABLE T(A VARCHAR(20),B DATETIME,C INT,D DOUBLE,E TEXT,F BLOB)"},
        {"sizes", L"CREATE TABLE T(A VARCHAR(300),B VARCHAR(5000))", 2, 2,
         L"CREATE TABLE T(A VARCHAR2(300),B CLOB)"},
        {"not null and default dropped",
         L"CREATE TABLE T(A VARCHAR(10) NOT NULL DEFAULT 'x',B INT DEFAULT 0 NULL)", 4, 4,
         L"CREATE TABLE T(A VARCHAR(10),B INT)"},
        {"lower case", L"create table t(id int primary key, name varchar(20), d double)", 3, 3,
         L"CREATE TABLE t(id INT NOT NULL PRIMARY KEY,name VARCHAR(20),d DOUBLE)"},
        {"later type word wins", L"CREATE TABLE T(A INT TEXT)", 4, 4, L"CREATE TABLE T(A TEXT)"},
        {"blanks and empty pieces", L"  CREATE   TABLE  T  ( A INT ,, B INT ,  )", 4, 4,
         L"CREATE TABLE T(A INT,B INT)"},
        {"lines, tabs and a semicolon", L"CREATE TABLE T(\r\n\tA INT,\r\n\tB DATETIME PRIMARY KEY\r\n);\r\n",
         4, 4, L"CREATE TABLE T(A INT,B DATETIME NOT NULL PRIMARY KEY)"},
        {"quoted parenthesis", L"CREATE TABLE T(A VARCHAR(5) DEFAULT ')',B INT)", 4, 4,
         L"CREATE TABLE T(A VARCHAR(5),B INT)"},
        {"chinese names", L"CREATE TABLE 新闻(标题 VARCHAR(100))", 3, 3,
         L"CREATE TABLE 新闻(标题 VARCHAR(100))"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CString ddl, error;
        // On a failure the message of the translator is printed too, which tells a refused
        // statement from one that was translated differently.
        EXPECT_TRUE(COXSQLDialect::TranslateCreateTable(row.sql, row.effectiveKind, row.ownKind, ddl, &error))
            << Utf8(error);
        EXPECT_EQ(ddl, row.ddl);
    }
}

// Statements that must be refused, with the exact message. A column without a known type word and
// a name that is not a plain identifier are reported by that name, while a statement that cannot
// be split into a table and its columns is echoed whole. One final semicolon is accepted in the
// test above, two are not.
TEST(SQLDialect, TranslateCreateTableRefusals) {
    struct Row {
        const char* name;
        const wchar_t* sql;
        const wchar_t* error;
    } rows[] = {
        {"INTEGER is no type word", L"CREATE TABLE T(ID INTEGER PRIMARY KEY,NAME VARCHAR(5))",
         L"字段 ID 未指定字段类型"},
        {"table name with a second statement", L"CREATE TABLE T;DROP TABLE X;CREATE TABLE U(A INT)",
         L"名称[T;DROP TABLE X;CREATE TABLE U]不是合法的表名或字段名"},
        {"quoted column name", L"CREATE TABLE T(`A` INT)", L"名称[`A`]不是合法的表名或字段名"},
        {"no closing parenthesis", L"CREATE TABLE T(A INT,\r\nB INT",
         L"无法解析建表语句: CREATE TABLE T(A INT,\r\nB INT"},
        {"text after the columns", L"CREATE TABLE T(A INT) ENGINE=MyISAM",
         L"无法解析建表语句: CREATE TABLE T(A INT) ENGINE=MyISAM"},
        {"two semicolons", L"CREATE TABLE T(A INT);;", L"无法解析建表语句: CREATE TABLE T(A INT);;"},
        {"no columns", L"CREATE TABLE T( )", L"无法解析建表语句: CREATE TABLE T( )"},
        {"not a create", L"DROP TABLE T", L"无法解析建表语句: DROP TABLE T"},
        {"empty", L"", L"无法解析建表语句: "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Filled beforehand to prove that a refusal leaves the caller's text alone. An empty start
        // value could not show the difference between "untouched" and "cleared".
        CString ddl = L"kept";
        CString error;
        EXPECT_FALSE(COXSQLDialect::TranslateCreateTable(row.sql, 4, 4, ddl, &error));
        EXPECT_EQ(error, row.error);
        EXPECT_EQ(ddl, L"kept");
    }
    CString ddl;
    // A null statement is refused like an empty one, and a null error pointer is allowed: the
    // caller then gets just the FALSE.
    EXPECT_FALSE(COXSQLDialect::TranslateCreateTable(nullptr, 4, 4, ddl, nullptr));
}

// Pins the ALTER and rename texts for kinds 0 to 6. An empty rename text, as for kinds 0 and 6,
// means that there is no statement for it, so a caller must check for that before executing.
TEST(SQLDialect, ColumnAndTableStatementsPerKind) {
    struct Row {
        int kind;
        const wchar_t* add;
        const wchar_t* drop;
        const wchar_t* rename;
    } rows[] = {
        {0, L"ALTER TABLE T ADD C INT", L"ALTER TABLE T DROP C", L""},
        {1, L"ALTER TABLE T ADD C INT", L"ALTER TABLE T DROP COLUMN C", L"EXEC sp_rename 'T','U','OBJECT'"},
        {2, L"ALTER TABLE T ADD C INT", L"ALTER TABLE T DROP COLUMN C", L"ALTER TABLE T RENAME TO U"},
        {3, L"ALTER TABLE T ADD COLUMN C INT", L"ALTER TABLE T DROP COLUMN C", L"RENAME TABLE `T` TO `U`"},
        {4, L"ALTER TABLE T ADD COLUMN C INT", L"ALTER TABLE T DROP COLUMN C",
         L"ALTER TABLE T RENAME TO 'U'"},
        {5, L"ALTER TABLE T ADD C INT NULL", L"ALTER TABLE T DROP C", L"exec sp_rename 'T','U'"},
        {6, L"ALTER TABLE T ADD COLUMN C INT", L"ALTER TABLE T DROP C", L""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        // The kind is passed twice, as the effective kind and as the connection's own. With 6 in
        // both places the form is ADD COLUMN; the check after the loop passes 1 and 6 and gets the
        // SQL Server form without the word COLUMN.
        EXPECT_EQ(COXSQLDialect::AddColumnSQL(L"T", L"C", L"INT", row.kind, row.kind), row.add);
        EXPECT_EQ(COXSQLDialect::DropColumnSQL(L"T", L"C", row.kind), row.drop);
        EXPECT_EQ(COXSQLDialect::RenameTableSQL(L"T", L"U", row.kind), row.rename);
    }
    // A remote database follows the engine behind it for the ADD form.
    EXPECT_EQ(COXSQLDialect::AddColumnSQL(L"T", L"C", L"INT", 1, 6), L"ALTER TABLE T ADD C INT");
    // The backquotes go around the parts on either side of the dot. Quoted as one piece, `db.T`
    // would be a single table name containing a dot.
    EXPECT_EQ(COXSQLDialect::RenameTableSQL(L"db.T", L"db.U", 3), L"RENAME TABLE `db`.`T` TO `db`.`U`");
}

// Lists the statements that turn column A of table T into the wanted one, in the order they must
// run. For another type Oracle adds B_X, copies A into it, drops A and then renames B_X; dropping
// A before the UPDATE would lose the data. SQL Server renames first and alters B, whereas Sybase
// modifies A first and renames last, so the name used in the second step differs.
TEST(SQLDialect, ChangeColumnStatements) {
    // The statements, one per line.
    struct Row {
        const char* name;
        int kind;
        // The column is called A before the change. Names are compared without regard to case: "a"
        // on Oracle gives no rename, and on SQLite it gives no statement at all.
        const wchar_t* newField;
        // The old and new type and size decide whether a type change is needed. Access and Sybase
        // leave it out when both are equal, while SQL Server writes its ALTER COLUMN even for
        // VARCHAR(50) to VARCHAR(50).
        int newType, newSize, curType, curSize;
        // Empty when nothing is to be run. That holds for kind 6 and for a new type on SQLite,
        // where a rename is the one change that yields a statement.
        const wchar_t* statements;
    } rows[] = {
        {"Oracle, same type, renamed", 2, L"B", 0, 50, 0, 20,
         L"ALTER TABLE T RENAME COLUMN A TO B\nALTER TABLE T MODIFY B VARCHAR2(50)"},
        {"Oracle, same type and name", 2, L"a", 0, 50, 0, 20, L"ALTER TABLE T MODIFY a VARCHAR2(50)"},
        {"Oracle, another type", 2, L"B", 2, 0, 0, 20,
         L"ALTER TABLE T ADD B_X NUMBER(11)\nUPDATE T SET B_X=A\nALTER TABLE T DROP COLUMN A\n"
         L"ALTER TABLE T RENAME COLUMN B_X TO B"},
        {"MySQL", 3, L"B", 0, 50, 0, 20, L"ALTER TABLE T CHANGE `A` `B` VARCHAR(50)"},
        {"SQL Server, renamed", 1, L"B", 3, 0, 0, 20,
         L"EXEC sp_rename 'T.[A]','B','COLUMN'\nALTER TABLE T ALTER COLUMN B FLOAT"},
        {"SQL Server, same name", 1, L"A", 0, 50, 0, 50, L"ALTER TABLE T ALTER COLUMN A VARCHAR(50)"},
        {"Sybase, changed and renamed", 5, L"B", 0, 50, 0, 20,
         L"ALTER TABLE T MODIFY A VARCHAR(50)\nexec sp_rename 'T.A','B'"},
        {"Sybase, renamed only", 5, L"B", 0, 20, 0, 20, L"exec sp_rename 'T.A','B'"},
        {"Access, changed", 0, L"B", 0, 50, 0, 20, L"ALTER TABLE T ALTER COLUMN A VARCHAR(50)"},
        {"Access, unchanged", 0, L"B", 0, 20, 0, 20, L""},
        {"SQLite, renamed", 4, L"B", 2, 0, 0, 20, L"ALTER TABLE T RENAME COLUMN A TO B"},
        {"SQLite, case only and another type", 4, L"a", 2, 0, 0, 20, L""},
        {"remote database", 6, L"B", 0, 50, 0, 20, L""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CStringArray statements;
        // The method must append to the caller's list. This entry stands in front of its output
        // and is checked again after the call.
        statements.Add(L"first");
        COXSQLDialect::ChangeColumnSQLs(row.kind, L"T", L"A", row.newField, row.newType, row.newSize,
                                        row.curType, row.curSize, statements);
        CString joined;
        // Starts at 1 to skip the entry put in beforehand. With no statements added the loop does
        // not run and the joined text stays empty, which matches the rows expecting "".
        for (INT_PTR i = 1; i < statements.GetSize(); ++i)
            joined += (i > 1 ? L"\n" : L"") + statements[i];
        EXPECT_EQ(statements[0], L"first");
        EXPECT_EQ(joined, row.statements);
    }
}

// A count over "(... ORDER BY ID)" made SQLite copy every row of the query before counting; the
// order goes wherever it cannot change the number of rows, and stays wherever that is unsure.
TEST(SQLDialect, CountedStatementDropsOnlyAPlainFinalOrder) {
    struct Row {
        const char* name;
        const wchar_t* statement;
        // Kind 4 is where the order is dropped. The same plain statement with kind 3 must come
        // back unchanged.
        int kind;
        // Equal to the statement in the rows where nothing may be removed.
        const wchar_t* counted;
    } rows[] = {
        {"plain", L"SELECT * FROM ITEMS ORDER BY ID", 4, L"SELECT * FROM ITEMS"},
        {"terms", L"select a from t\norder  by t.a desc, 2 ASC", 4, L"select a from t"},
        {"after parenthesis", L"SELECT * FROM (SELECT * FROM T)ORDER BY ID", 4,
         L"SELECT * FROM (SELECT * FROM T)"},
        {"other engine", L"SELECT * FROM ITEMS ORDER BY ID", 3, L"SELECT * FROM ITEMS ORDER BY ID"},
        {"no order", L"SELECT * FROM ORDERS", 4, L"SELECT * FROM ORDERS"},
        {"limit", L"SELECT * FROM T ORDER BY ID LIMIT 10", 4, L"SELECT * FROM T ORDER BY ID LIMIT 10"},
        {"collate", L"SELECT * FROM T ORDER BY NAME COLLATE NOCASE", 4,
         L"SELECT * FROM T ORDER BY NAME COLLATE NOCASE"},
        {"inner order", L"SELECT * FROM (SELECT * FROM T ORDER BY ID) p", 4,
         L"SELECT * FROM (SELECT * FROM T ORDER BY ID) p"},
        {"window", L"SELECT ROW_NUMBER() OVER (ORDER BY ID) FROM T", 4,
         L"SELECT ROW_NUMBER() OVER (ORDER BY ID) FROM T"},
        {"in a text", L"SELECT * FROM T WHERE A = ' ORDER BY B'", 4,
         L"SELECT * FROM T WHERE A = ' ORDER BY B'"},
        {"expression", L"SELECT * FROM T ORDER BY A + 1", 4, L"SELECT * FROM T ORDER BY A + 1"},
        {"part of a name", L"SELECT * FROM T XORDER BY A", 4, L"SELECT * FROM T XORDER BY A"},
        {"empty", L"", 4, L""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Utf8(COXSQLDialect::CountedStatement(row.statement, row.kind)), Utf8(row.counted));
    }
}

}  // namespace
