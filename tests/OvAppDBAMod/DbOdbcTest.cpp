// The ODBC engine kinds: connection texts from settings, the drivers' failures, and what only
// the ODBC back end does (long values as text or bytes, statement failures that keep the
// connection and its transaction, rows held in memory, dates, type maps, Access renames), on the
// SQLite3 and "MariaDB Unicode" drivers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DbTestSupport.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXField.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OvAppDBAMod/IDataReader.h"
#include "OvAppDBAMod/OXOdbcConnString.h"
#include "common/AppLogCapture.h"
#include "common/FakeWinApp.h"

namespace {

// Checks the ODBC path in three stages: the connection text built from settings, connections that
// cannot open, and statements on a live connection. The first two need no database and go through
// COXOdbcConnString and COXDBConnection directly. The third uses the DbOdbcTest fixture, which
// creates a table with two rows per test and is run for the two ODBC engines; the last test opens
// its own SQLite file as an Access kind. Log captures show which statements were sent and what was
// reported. Readers are ended by Release through this deleter.
struct ReleaseReader {
    void operator()(IDataReader* reader) const { reader->Release(); }
};
using ReaderPtr = std::unique_ptr<IDataReader, ReleaseReader>;

// Database name and user are fixed to db and u, so the expected texts differ only by kind, host,
// password, port and charset.
DBCONNINFO Settings(int kind, const wchar_t* host, const wchar_t* password, int port = 0,
                    const wchar_t* charset = L"") {
    DBCONNINFO info;
    info.DatabaseType = kind;
    info.DBHost = host;
    info.DatabaseName = L"db";
    info.DBUserName = L"u";
    info.DBUserPswd = password;
    info.DatabasePort = port;
    info.DBCharset = charset;
    return info;
}

TEST(DbOdbcConnString, TextsFromSettings) {
    DBCONNINFO access;
    access.DatabaseType = 0;
    access.DBFilePath = L"/data/app db.mdb";
    DBCONNINFO stored;
    // With UseConnectionStr set the stored text is taken as it is; the host filled in below must
    // not appear in the result.
    stored.DatabaseType = 1;
    stored.UseConnectionStr = 1;
    stored.DBConnectionStr = L"DRIVER=SQLite3;Database=/tmp/a.db;";
    stored.DBHost = L"ignored";
    // A value is put in braces when it holds a semicolon or braces, or has a blank at an end, and
    // a closing brace inside it is doubled. So p;DRIVER={x} becomes {p;DRIVER={x}}} and cannot add
    // a key of its own. The blank within the Access path needs no braces. A port of 0 and an empty
    // charset leave their keys out.
    struct Row {
        const char* name;
        DBCONNINFO info;
        const wchar_t* text;
    } rows[] = {
        {"access", access, L"DRIVER={MDBTools};DBQ=/data/app db.mdb;"},
        {"sql server", Settings(1, L"h", L"p"), L"DRIVER={FreeTDS};SERVER=h;DATABASE=db;UID=u;PWD=p;"},
        {"sql server port", Settings(1, L"h", L"p", 1433),
         L"DRIVER={FreeTDS};SERVER=h;DATABASE=db;UID=u;PWD=p;PORT=1433;"},
        {"password with keys", Settings(1, L"h", L"p;DRIVER={x}"),
         L"DRIVER={FreeTDS};SERVER=h;DATABASE=db;UID=u;PWD={p;DRIVER={x}}};"},
        {"blanks at the ends", Settings(1, L" h", L"p "),
         L"DRIVER={FreeTDS};SERVER={ h};DATABASE=db;UID=u;PWD={p };"},
        {"oracle", Settings(2, L"orcl", L"p"), L"DRIVER={Oracle};DBQ=orcl;UID=u;PWD=p;"},
        {"sybase", Settings(5, L"h", L"p", 5000),
         L"DRIVER={FreeTDS};SERVER=h;PORT=5000;DATABASE=db;UID=u;PWD=p;TDS_Version=5.0;"},
        {"sybase charset", Settings(5, L"h", L"p", 5000, L"utf8"),
         L"DRIVER={FreeTDS};SERVER=h;PORT=5000;DATABASE=db;UID=u;PWD=p;TDS_Version=5.0;ClientCharset=utf8;"},
        {"stored text", stored, L"DRIVER=SQLite3;Database=/tmp/a.db;"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CString text;
        CString error;
        EXPECT_EQ(COXOdbcConnString::Build(row.info, text, &error), 1) << Utf8(error);
        EXPECT_EQ(text, row.text);
        // Reads the password back out of the finished text. The key is found in any case, and
        // braces and doubled braces are undone: {p;DRIVER={x}}} gives p;DRIVER={x} again. The
        // stored text has no such key and gives an empty value.
        EXPECT_EQ(COXOdbcConnString::KeyValue(text, L"pwd"),
                  row.info.UseConnectionStr ? L"" : row.info.DBUserPswd);
    }
}

TEST(DbOdbcConnString, RefusalsAndDriverParameters) {
    CString text;
    CString error;
    DBCONNINFO access;
    access.DatabaseType = 0;
    // A file kind without a path is refused before any text is built for a driver.
    EXPECT_EQ(COXOdbcConnString::Build(access, text, &error), 0);
    EXPECT_EQ(error, L"数据库路径不允许为空");

    DBCONNINFO oleDb;
    oleDb.DatabaseType = 1;
    oleDb.UseConnectionStr = 1;
    // Leading blanks and the lower-case key must not hide that this is an OLE DB text.
    oleDb.DBConnectionStr = L"  provider=SQLOLEDB.1;Datasource=h;PWD=p;";
    EXPECT_EQ(COXOdbcConnString::Build(oleDb, text, &error), 0);
    EXPECT_EQ(error,
              L"OLE DB connection strings are not supported; store an ODBC connection string "
              L"(DRIVER={...};...)");

    // The builder reads driver names from the application's settings through the global gOXWinApp.
    // The application is a local, so the global is set back to null before it ends.
    FakeWinApp app;
    gOXWinApp = &app;
    app.sys.SetAt(L"ODBCDRIVER_SQLSERVER", L"ODBC Driver 18 for SQL Server");
    // The driver name is in braces in each text built from settings, so a semicolon in it does not
    // end the key.
    app.sys.SetAt(L"ODBCDRIVER_ORACLE", L"Oracle 21;x");
    EXPECT_EQ(COXOdbcConnString::Build(Settings(1, L"h", L"p"), text, &error), 1);
    EXPECT_EQ(text, L"DRIVER={ODBC Driver 18 for SQL Server};SERVER=h;DATABASE=db;UID=u;PWD=p;");
    EXPECT_EQ(COXOdbcConnString::Build(Settings(2, L"h", L"p"), text, &error), 1);
    EXPECT_EQ(text, L"DRIVER={Oracle 21;x};DBQ=h;UID=u;PWD=p;");
    gOXWinApp = nullptr;
}

// Connections that cannot open: the text, one failure line without the password, and a
// statement that reports the same text.
TEST(DbOdbcConnString, UnopenableConnectionsFailWithTheirText) {
    DBCONNINFO missing;
    missing.DatabaseType = 1;
    missing.UseConnectionStr = 1;
    // The password holds a semicolon inside braces, so hiding it from the log has to follow the
    // quoting and not stop at the first semicolon.
    missing.DBConnectionStr = L"DRIVER={No Such Driver};SERVER=h;PWD={Secret!;}";
    DBCONNINFO oracle = Settings(2, L"orcl", L"Secret!");
    DBCONNINFO web;
    web.DatabaseType = 6;
    web.DBUserPswd = L"Secret!";
    struct Row {
        const char* name;
        DBCONNINFO info;
        const wchar_t* text;
    } rows[] = {
        {"driver not installed", missing, L"ODBC driver \"No Such Driver\" is not installed: ["},
        {"default oracle driver", oracle, L"ODBC driver \"Oracle\" is not installed: ["},
        {"web database without address", web, L"数据库连接地址为空"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both captures start before the connection gets its settings, so they see what Connect
        // writes to either log.
        AppLogCapture log(1);
        AppLogCapture sqlLog(1, g_SQLLogger);
        COXDBConnection db;
        db.SetConnInfo(row.info);
        CString error;
        EXPECT_EQ(db.Connect(&error), 0);
        // Find must answer 0: the error begins with this text, and for the two driver rows the
        // driver manager's own message follows the bracket.
        EXPECT_EQ(error.Find(row.text), 0) << Utf8(error);
        std::vector<CString> lines = log.WideLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].Find(L"ERROR\tConnect database:"), 0);
        // The lines of the SQL log join those of the application log, so the search for the
        // password covers both.
        for (const CString& line : sqlLog.WideLines())
            lines.push_back(line);
        // Find answers -1 when the text is absent, so a result below 0 means that the password is
        // not in the line.
        for (const CString& line : lines)
            EXPECT_LT(line.Find(L"Secret!"), 0) << Utf8(line);
        CString again;
        // A statement after the failed Connect must fail with the same text and not with a vaguer
        // one about a closed connection.
        EXPECT_EQ(db.ExecuteSQL(L"SELECT 1", &again, nullptr), 0);
        EXPECT_EQ(again, error);
    }
}

// Gives each test a table with a column for each neutral type. Row 1 has dates, row 2 has none,
// and PRICE, BODY and DATA start as NULL in both, so the tests can tell a converted value from a
// missing one.
class DbOdbcTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // The base SetUp may have skipped or failed, and the statements below need its connection.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_table = Table(L"ODBCT");
        Exec(L"CREATE TABLE " + m_table +
             L"(ID INT PRIMARY KEY, NAME VARCHAR(40), PRICE DOUBLE, WHEN_AT DATETIME, DAY_AT DATE, " +
             (IsMySql() ? L"BODY LONGTEXT, DATA LONGBLOB)" : L"BODY TEXT, DATA BLOB)"));
        Exec(L"INSERT INTO " + m_table +
             L"(ID, NAME, WHEN_AT, DAY_AT) VALUES(1,'one','2024-02-03 04:05:06','2024-02-03')");
        Exec(L"INSERT INTO " + m_table + L"(ID, NAME) VALUES(2,'two')");
    }

    // Like Bytes in the long-value tests, but for a column of choice. It takes over the buffer and
    // frees it with delete[]; NULL and a missing row both give an empty string.
    std::string Blob(const wchar_t* field, const wchar_t* where) {
        char* data = nullptr;
        int size = 0;
        CString error;
        EXPECT_EQ(m_db->GetDBBlob(m_table, field, where, &data, &size, &error), 1) << Utf8(error);
        std::unique_ptr<char[]> owned(data);
        return data ? std::string(data, static_cast<size_t>(size)) : std::string();
    }

    CString m_table;
};

TEST_P(DbOdbcTest, LongTextTravelsAsTextAndBytesAsBytes) {
    EXESQLITEM write;
    write.SQLTYPE = 1;
    write.TABLENAME = m_table;
    write.FIELDNAME = L"BODY";
    write.WHERE = L"ID=1";
    write.LONGTEXT = L"abcd";
    CArray<EXESQLITEM*> batch;
    batch.Add(&write);
    CString error;
    ASSERT_EQ(m_db->ExecuteBatchSQL(&batch, &error, 1), 1) << Utf8(error);
    // An ordinary SELECT must see the characters themselves. Had the text been sent as UTF-16LE
    // bytes, zero bytes would stand between the letters.
    EXPECT_EQ(Scalar(L"SELECT BODY FROM " + m_table + L" WHERE ID=1"), L"abcd");
    // A character column reads back as its UTF-16LE bytes and one zero byte.
    EXPECT_EQ(Blob(L"BODY", L"ID=1"), std::string("a\0b\0c\0d\0\0", 9));
    // The copy keeps table, field and condition, so changing the type is enough to read back what
    // was written. The closing zero byte seen above must not end up in the text.
    EXESQLITEM read = write;
    read.SQLTYPE = 2;
    batch.RemoveAll();
    batch.Add(&read);
    COXObject bag;
    ASSERT_EQ(m_db->ReadBatchSQLRecord(&batch, &bag, &error), 1) << Utf8(error);
    EXPECT_EQ(bag.GetValue(L"BODY"), L"abcd");

    // Zero, quote, backslash and FF: bytes that would be cut, escaped or converted if the value
    // travelled as text.
    const std::string bytes("\x00\x27\x5C\xFF", 4);
    ASSERT_EQ(m_db->SetDBBlob(m_table, L"DATA", L"ID=1", bytes.data(), 4, 1, &error), 1) << Utf8(error);
    EXPECT_EQ(Blob(L"DATA", L"ID=1"), bytes);
    // A megabyte goes in pieces.
    std::string big(1 << 20, '\0');
    // The second term makes neighbouring blocks of 256 bytes differ, so a lost or repeated piece
    // shows: byte 0 is 0, but byte 256 is 1792 + 1 = 1793, which is 1 in a byte.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7 + i / 251);
    ASSERT_EQ(m_db->SetDBBlob(m_table, L"DATA", L"ID=2", big.data(), static_cast<int>(big.size()), 1, &error),
              1)
        << Utf8(error);
    // Compared inside EXPECT_TRUE, so a mismatch does not print two megabytes of data.
    EXPECT_TRUE(Blob(L"DATA", L"ID=2") == big);
}

TEST_P(DbOdbcTest, LongValueForNoRowFailsAndLeavesTheErrorAlone) {
    AppLogCapture sqlLog(1, g_SQLLogger);
    // Filled beforehand, so that a call that clears or replaces the text would show. The caller
    // learns of the missing row from the 0, and the reason stands in the SQL log.
    CString error = L"kept";
    EXPECT_EQ(m_db->SetDBBlob(m_table, L"DATA", L"ID=99", "ab", 2, 1, &error), 0);
    EXPECT_EQ(error, L"kept");
    std::vector<CString> lines = sqlLog.WideLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_GE(lines[0].Find(L"Cannot find record to update"), 0) << Utf8(lines[0]);
    EXPECT_TRUE(m_db->IsConnected());
}

TEST_P(DbOdbcTest, FailedStatementKeepsTheConnectionAndItsTransaction) {
    CString error;
    EXPECT_EQ(m_db->ExecuteSQL(L"SELEC nonsense", &error, nullptr), 0);
    // The text has the form [state] message, so it starts with a bracket and has the closing one
    // further on.
    EXPECT_EQ(error.Find(L"["), 0) << Utf8(error);
    EXPECT_GT(error.Find(L"] "), 0) << Utf8(error);
    EXPECT_TRUE(m_db->IsConnected());
    // Starts at -1, so the 0 checked below can only come from the call. An UPDATE that matches no
    // row is a success.
    int affected = -1;
    EXPECT_EQ(m_db->ExecuteSQL(L"UPDATE " + m_table + L" SET NAME='x' WHERE ID=99", &error, &affected), 1);
    EXPECT_EQ(affected, 0);

    EXESQLITEM items[3];
    items[0].SQL = L"INSERT INTO " + m_table + L"(ID, NAME) VALUES(3,'three')";
    items[1].SQL = L"INSERT INTO NO_SUCH_TABLE VALUES(1)";
    // The middle item fails but is allowed to, so the batch answers 1 and must still commit the
    // inserts before and after it.
    items[1].ContinueOnError = 1;
    items[2].SQL = L"INSERT INTO " + m_table + L"(ID, NAME) VALUES(4,'four')";
    CArray<EXESQLITEM*> batch;
    for (EXESQLITEM& item : items)
        batch.Add(&item);
    EXPECT_EQ(m_db->ExecuteBatchSQL(&batch, &error, 1), 1) << Utf8(error);
    EXPECT_TRUE(m_db->IsConnected());
    // Another connection sees what the batch committed.
    std::unique_ptr<COXDBConnection> other = Open();
    // Rows 3 and 4 make the count 2. Read over the batch's own connection, rows not yet committed
    // would be counted too.
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM " + m_table + L" WHERE ID IN (3,4)", other.get()), L"2");
}

TEST_P(DbOdbcTest, ReaderHoldsItsRowsWhileOtherStatementsRun) {
    CString error;
    ReaderPtr reader(m_db->ExecuteReader(
        L"SELECT ID, NAME, WHEN_AT, DAY_AT, PRICE FROM " + m_table + L" ORDER BY ID", &error, 0, 0));
    ASSERT_TRUE(reader) << Utf8(error);
    Exec(L"INSERT INTO " + m_table + L"(ID, NAME) VALUES(5,'five')");
    // The insert above came after the query, so the reader still counts 2 although the table now
    // has 3 rows.
    EXPECT_EQ(reader->GetRecordCount(), 2);
    // The reader stands before its first row until MoveNext is called, and MoveNext answers 0 once
    // the rows are used up.
    ASSERT_EQ(reader->MoveNext(), 1);
    // The column was selected as NAME: field names are found in any case.
    EXPECT_EQ(reader->GetFieldValue(L"name"), L"one");
    EXPECT_EQ(reader->GetFieldValue(L"WHEN_AT"), L"2024-02-03 04:05:06");
    // A DATE comes back in the same form as a DATETIME, with midnight as its time.
    EXPECT_EQ(reader->GetFieldValue(L"DAY_AT"), L"2024-02-03 00:00:00");
    EXPECT_EQ(reader->GetFieldValue(L"NO_SUCH_COLUMN"), L"");
    // The query has five columns, 0 to 4, so 5 is the first index past the end. A bad index or
    // name gives an empty text and no failure.
    EXPECT_EQ(reader->GetFieldName(5), L"");
    EXPECT_EQ(reader->GetFieldName(-1), L"");
    ASSERT_EQ(reader->MoveNext(), 1);
    EXPECT_EQ(reader->GetFieldValue(L"PRICE"), L"");  // NULL
    EXPECT_EQ(reader->MoveNext(), 0);
}

TEST_P(DbOdbcTest, CountDropsTheOrderClauseOnThisKind) {
    AppLogCapture sqlLog(3, g_SQLLogger);
    CString error;
    EXPECT_EQ(m_db->GetQueryRecordCount(L"SELECT ID FROM " + m_table + L" ORDER BY ID DESC", &error), 2)
        << Utf8(error);
    std::vector<CString> lines = sqlLog.WideLines();
    ASSERT_FALSE(lines.empty());
    // The blank before the closing bracket is what remains where ORDER BY ID DESC was cut off.
    EXPECT_GE(
        lines.back().Find(L"SELECT COUNT(*) AS RECORDCOUNT FROM (SELECT ID FROM " + m_table + L" ) cnt"), 0)
        << Utf8(lines.back());
}

TEST_P(DbOdbcTest, TablesAndNeutralColumnTypes) {
    CStringArray names;
    CString error;
    ASSERT_EQ(m_db->GetDataBaseTables(&names, &error), 1) << Utf8(error);
    bool found = false;
    // The database may report the name in another case than the one used to create the table.
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
        found = found || names[i].CompareNoCase(m_table) == 0;
    EXPECT_TRUE(found);

    AppLogCapture sqlLog(3, g_SQLLogger);
    // The call fills the array with fields that the caller owns; the loop deletes each after
    // copying what the checks need.
    CArray<COXField*> fields;
    ASSERT_EQ(m_db->GetTableFields(m_table, &fields, &error), 1) << Utf8(error);
    std::vector<std::pair<CString, int>> got;
    for (COXField* field : fields) {
        got.emplace_back(CString(field->GetFieldName()).MakeUpper(), field->GetFieldType());
        if (got.back().first == L"NAME") {
            EXPECT_EQ(field->GetFieldSize(), 40);
        }
        // Types 4 and 5, long text and bytes, report no length, while NAME keeps the 40 of its
        // declaration.
        if (field->GetFieldType() >= 4) {
            EXPECT_EQ(field->GetFieldSize(), 0);
        }
        delete field;
    }
    // The order is that of CREATE TABLE. DATETIME and DATE share type 1, and both drivers must
    // give the same numbers although the MariaDB table declares LONGTEXT and LONGBLOB.
    std::vector<std::pair<CString, int>> expected = {
        {L"ID", 2}, {L"NAME", 0}, {L"PRICE", 3}, {L"WHEN_AT", 1}, {L"DAY_AT", 1}, {L"BODY", 4}, {L"DATA", 5}};
    EXPECT_EQ(got, expected);
    std::vector<CString> lines = sqlLog.WideLines();
    ASSERT_EQ(lines.size(), 1u);
    // The condition is false for every row, so the result carries the column descriptions and no
    // data.
    EXPECT_GE(lines[0].Find(L"SELECT * FROM " + m_table + L" WHERE 1=0"), 0);
}

// Only the two ODBC engines: the checks on log texts, long values and failures above hold for this
// back end.
INSTANTIATE_TEST_SUITE_P(Engines, DbOdbcTest, ::testing::Values(Engine::SQLiteOdbc, Engine::MariaDBOdbc),
                         EngineName);

// Access (kind 0) reached through the SQLite driver: renames are refused and run nothing.
TEST(DbOdbcAccess, RenamesAreRefusedAndRunNothing) {
    // Declared before the connection, so the connection is destroyed first and the folder with its
    // file afterwards.
    ScratchFolder folder;
    COXDBConnection db;
    DBCONNINFO info;
    info.DatabaseType = 0;
    info.UseConnectionStr = 1;
    info.DBConnectionStr = L"DRIVER=SQLite3;Database=" + (folder / L"access.db") + L";";
    db.SetConnInfo(info);
    CString error;
    // There is no Connect before this: the statement opens the connection itself.
    ASSERT_EQ(db.ExecuteSQL(L"CREATE TABLE T1(ID INT, NAME VARCHAR(10))", &error, nullptr), 1) << Utf8(error);
    // Starts after CREATE TABLE, so the two lines expected below come from the two renames alone.
    AppLogCapture sqlLog(3, g_SQLLogger);
    EXPECT_EQ(db.RenameTable(L"T1", L"T2", &error), 0);
    EXPECT_EQ(error, L"Renaming Access tables and columns is not available on this platform");
    EXPECT_EQ(db.ChangeColumn(L"T1", L"NAME", L"TITLE", 0, 10, &error), 0);
    EXPECT_EQ(error, L"Renaming Access tables and columns is not available on this platform");
    std::vector<CString> lines = sqlLog.WideLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_GE(lines[0].Find(L"ERROR\t执行SQL错误:[Renaming Access"), 0) << Utf8(lines[0]);
    // The refused statement is written to the log with its error, although it was not sent.
    EXPECT_GE(lines[0].Find(L"RENAME TABLE 'T1' TO 'T2'"), 0) << Utf8(lines[0]);
    EXPECT_GE(lines[1].Find(L"ALTER TABLE T1 RENAME COLUMN NAME TO TITLE"), 0) << Utf8(lines[1]);
    // Selecting the old column from the old table works only if neither rename took place.
    EXPECT_EQ(db.ExecuteSQL(L"SELECT NAME FROM T1", &error, nullptr), 1) << Utf8(error);
}

}  // namespace
