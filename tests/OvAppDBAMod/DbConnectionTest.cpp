// Connecting, status and the logs of a connection.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "DbTestSupport.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "common/AppLogCapture.h"

namespace {

// Checks how a COXDBConnection takes its settings, connects, closes, reconnects and reports
// failures, and what it writes to the application and SQL logs. The first tests need no server,
// the next run on each engine, and the last suite runs on MariaDB alone. Log tests open an
// AppLogCapture before the action and then compare or search its lines, for which this helper
// looks for a part in any line. Tests that need other settings or a fresh state make their own
// handle from Info() and leave the fixture's m_db alone.
bool AnyLineHas(const std::vector<CString>& lines, const wchar_t* part) {
    return std::any_of(lines.begin(), lines.end(),
                       [part](const CString& line) { return line.Find(part) >= 0; });
}

TEST(DbConnectionKinds, NoEngineAndEmptySQLitePathFailWithoutText) {
    AppLogCapture log(1);
    COXDBConnection fresh;
    EXPECT_EQ(fresh.GetDBType(), -1);
    CString error = L"before";
    // A failed connect with no engine text empties the error instead of leaving "before", so here
    // only the result and the log tell of the failure.
    EXPECT_EQ(fresh.Connect(&error), 0);
    EXPECT_EQ(error, L"");
    EXPECT_EQ(fresh.IsConnected(), 0);

    COXDBConnection sqlite;
    DBCONNINFO info;
    // Type 4 selects SQLite; the path is left unset.
    info.DatabaseType = 4;
    sqlite.SetConnInfo(info);
    error = L"before";
    EXPECT_EQ(sqlite.Connect(&error), 0);
    EXPECT_EQ(error, L"");
    // One line for each of the two handles, with nothing after "error:".
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"ERROR\tConnect database: failed,error:",
                                                     "ERROR\tConnect database: failed,error:"}));
}

TEST(DbConnectionKinds, SettingsAreKeptAsGiven) {
    COXDBConnection db;
    DBCONNINFO info;
    info.DatabaseType = 3;
    info.DBHost = L"h";
    info.DatabasePort = 3307;
    info.DBCharset = L"gbk";
    db.SetConnInfo(info);
    DBCONNINFO out;
    db.GetConnInfo(out);
    EXPECT_EQ(out.DatabaseType, 3);
    EXPECT_EQ(out.DBHost, L"h");
    EXPECT_EQ(out.DatabasePort, 3307);
    EXPECT_EQ(out.DBCharset, L"gbk");
    db.SetConnectionKey(42);
    // A key given to a handle that never connected does not read back: 0 comes out, not 42.
    EXPECT_EQ(db.GetConnectionKey(), 0);
    // SetConnInfo does not connect, and a handle never connected is not connected.
    EXPECT_EQ(db.IsConnected(), 0);
    // Close has to accept a handle that never connected.
    db.Close();
}

using DbConnectionTest = DbTest;

TEST_P(DbConnectionTest, SecondConnectWritesNoLine) {
    AppLogCapture log(3);
    // A handle made under the capture, so that its first connect is the one line counted; the
    // second connect also returns 1 but must leave the count at one.
    COXDBConnection db;
    db.SetConnInfo(Info());
    EXPECT_EQ(db.Connect(nullptr), 1);
    ASSERT_EQ(log.Lines().size(), 1u);
    // rfind from position 0 can only match at the start, which makes it a prefix test.
    EXPECT_EQ(log.Lines()[0].rfind("INFO\tConnect database:", 0), 0u);
    EXPECT_NE(log.Lines()[0].find(" successed."), std::string::npos);
    EXPECT_EQ(db.Connect(nullptr), 1);
    EXPECT_EQ(log.Lines().size(), 1u);
}

TEST_P(DbConnectionTest, TableProbeAnswersWhetherTheTableRuns) {
    // A name of this process: the MariaDB rows of both clients run at once on one server.
    const CString table = Table(L"PROBE_T");
    CString error;
    // The table does not exist yet, so the probe fails and brings a text.
    EXPECT_EQ(m_db->GetTableRecordCount(table, &error), 0);
    EXPECT_FALSE(error.IsEmpty());
    EXPECT_EQ(m_db->GetTableRecordCount(L"", &error), 0);
    ASSERT_EQ(m_db->CreateTable(L"CREATE TABLE " + table + L"(ID INT)", &error), 1) << error.ToUtf8();
    // Despite its name the call returns 1 for a table that can be read, not the number of rows:
    // this one is still empty.
    EXPECT_EQ(m_db->GetTableRecordCount(table, &error), 1);
    EXPECT_EQ(m_db->CreateTable(L"CREATE TABLE " + table + L"(ID INT)", &error), 0);
    m_db->ExecuteSQL(L"DROP TABLE " + table, nullptr, nullptr);
}

TEST_P(DbConnectionTest, CloseThenTheNextStatementConnectsAgain) {
    m_db->Close();
    EXPECT_EQ(m_db->IsConnected(), 0);
    // A second Close in a row must do no harm.
    m_db->Close();
    // No Connect is called here; the statement has to open the connection itself.
    EXPECT_EQ(Scalar(L"SELECT 6*7"), L"42");
    EXPECT_EQ(m_db->IsConnected(), 1);
}

TEST_P(DbConnectionTest, WithSqlLoggingOffOnlyFailuresReachTheSqlLog) {
    CString table = Table(L"LOGGED");
    Exec(L"CREATE TABLE " + table + L"(ID INT)");
    for (int logSQL : {1, 0}) {
        SCOPED_TRACE(logSQL);
        // Made inside the loop so that each pass starts with no lines: two are expected with
        // logging on, one with it off.
        AppLogCapture sqlLog(3, g_SQLLogger);
        m_db->SetLogSQL(logSQL);
        EXPECT_EQ(m_db->ExecuteSQL(L"INSERT INTO " + table + L" VALUES(1)", nullptr, nullptr), 1);
        CString error;
        EXPECT_EQ(m_db->ExecuteSQL(L"INSERT INTO NO_SUCH_TABLE_X VALUES(1)", &error, nullptr), 0);
        std::vector<CString> lines = sqlLog.WideLines();
        std::vector<CString> expected;
        if (logSQL)
            expected.push_back(L"INFO\t执行SQL成功: SQL : INSERT INTO " + table + L" VALUES(1)");
        // The text the call returned is put into the expected line, which keeps the test free of
        // each engine's own wording.
        expected.push_back(L"ERROR\t执行SQL错误:[" + error + L"] SQL: INSERT INTO NO_SUCH_TABLE_X VALUES(1)");
        EXPECT_EQ(lines, expected);
    }
}

TEST_P(DbConnectionTest, PasswordColumnValuesNeverReachTheSqlLog) {
    CString table = Table(L"USERS");
    Exec(L"CREATE TABLE " + table + L"(ID INT, LOGONPSWD VARCHAR(40))");
    // Opened after the table is made, so the two inserts below account for exactly two lines, one
    // success and one failure.
    AppLogCapture sqlLog(3, g_SQLLogger);
    m_db->SetLogSQL(1);
    EXPECT_EQ(m_db->ExecuteSQL(L"INSERT INTO " + table + L"(ID,LOGONPSWD) VALUES(1,'0CC175B9C0F1')", nullptr,
                               nullptr),
              1);
    EXPECT_EQ(
        m_db->ExecuteSQL(L"INSERT INTO NO_SUCH_TABLE_X(LOGONPSWD) VALUES('0CC175B9C0F1')", nullptr, nullptr),
        0);
    std::vector<CString> lines = sqlLog.WideLines();
    EXPECT_EQ(lines.size(), 2u);
    EXPECT_FALSE(AnyLineHas(lines, L"0CC175B9C0F1"));
    // Only the value of the password column is masked; the ID 1 beside it stays readable.
    EXPECT_TRUE(AnyLineHas(lines, L"VALUES(1,'******')"));
    // The masking touches the log alone, and the table holds the real value.
    EXPECT_EQ(Scalar(L"SELECT LOGONPSWD FROM " + table), L"0CC175B9C0F1");
    // A duplicate key error quotes the value.
    Exec(L"CREATE UNIQUE INDEX " + table + L"_P ON " + table + L"(LOGONPSWD)");
    // The ID is new but the password repeats row 1, so the unique index refuses the insert.
    EXPECT_EQ(m_db->ExecuteSQL(L"INSERT INTO " + table + L"(ID,LOGONPSWD) VALUES(2,'0CC175B9C0F1')", nullptr,
                               nullptr),
              0);
    EXPECT_FALSE(AnyLineHas(sqlLog.WideLines(), L"0CC175B9C0F1"));
}

INSTANTIATE_TEST_SUITE_P(Engines, DbConnectionTest, AllEngines(), EngineName);

// MariaDB only.
class DbMariaDBConnectionTest : public DbTest {};

// Texts go out as UTF-8 whatever character set is configured: one of another name is not set
// (SET NAMES 'gbk' made the server misread every text), and utf8 is set as utf8mb4 (as utf8mb3
// it refused every statement holding a character beyond U+FFFF).
TEST_P(DbMariaDBConnectionTest, ConfiguredCharsetKeepsTextsUtf8) {
    // Lives across all passes, so lines add up; the check for the "not set" line therefore
    // includes the name of the character set.
    AppLogCapture sqlLog(1, g_SQLLogger);
    DBCONNINFO info = Info();
    for (const wchar_t* charset : {L"no_such_charset", L"gbk", L"latin1"}) {
        SCOPED_TRACE(Utf8(charset));
        info.DBCharset = charset;
        COXDBConnection db;
        db.SetConnInfo(info);
        CString error;
        ASSERT_EQ(db.Connect(&error), 1) << Utf8(error);
        EXPECT_FALSE(AnyLineHas(sqlLog.WideLines(), L"SET NAMES"));
        EXPECT_TRUE(AnyLineHas(sqlLog.WideLines(),
                               (CString(L"the character set ") + charset + L" is not set").GetString()));
        // Passing &db runs the query on the handle with the odd character set rather than on the
        // fixture's.
        EXPECT_EQ(Scalar(L"SELECT '中文 ü 😀'", &db), L"中文 ü 😀");
    }
    // All four spellings must end up as utf8mb4 on the server.
    for (const wchar_t* charset : {L"utf8", L"UTF-8", L"utf8mb3", L"utf8mb4"}) {
        SCOPED_TRACE(Utf8(charset));
        info.DBCharset = charset;
        COXDBConnection db;
        db.SetConnInfo(info);
        CString error;
        ASSERT_EQ(db.Connect(&error), 1) << Utf8(error);
        EXPECT_EQ(Scalar(L"SELECT @@character_set_client", &db), L"utf8mb4");
        // The emoji and the last character take four bytes in UTF-8, one more than utf8mb3 can
        // store.
        EXPECT_EQ(Scalar(L"SELECT '中文 😀 𠀀'", &db), L"中文 😀 𠀀");
    }
}

TEST_P(DbMariaDBConnectionTest, RefusedPasswordNeverReachesALog) {
    AppLogCapture appLog(3);
    AppLogCapture sqlLog(3, g_SQLLogger);
    DBCONNINFO info = Info();
    info.DBUserPswd = L"Wrong-Secret-7781";
    COXDBConnection db;
    db.SetConnInfo(info);
    CString error;
    EXPECT_EQ(db.Connect(&error), 0);
    EXPECT_GE(error.Find(L"Access denied"), 0) << Utf8(error);
    EXPECT_EQ(db.IsConnected(), 0);
    std::vector<CString> lines = appLog.WideLines();
    std::vector<CString> sqlLines = sqlLog.WideLines();
    // Both logs are joined so that one search covers them.
    lines.insert(lines.end(), sqlLines.begin(), sqlLines.end());
    // Without this, the search for the password would also pass on logs that caught nothing.
    EXPECT_FALSE(lines.empty());
    EXPECT_FALSE(AnyLineHas(lines, L"Wrong-Secret-7781"));
    EXPECT_TRUE(AnyLineHas(sqlLines, L"Access denied"));
    // The failed handle is gone; a later connect with the right password works.
    db.SetConnInfo(Info());
    EXPECT_EQ(db.Connect(&error), 1);
}

TEST_P(DbMariaDBConnectionTest, ServerGoneIsNotConnectedAndReconnects) {
    // Taken from m_db before the kill, both to name the victim and to compare with the id after
    // the reconnect.
    CString id = Scalar(L"SELECT CONNECTION_ID()");
    // A second connection sends the KILL, so the session that ends is not the one running the
    // statement.
    auto killer = Open();
    Exec(L"SELECT 1");
    CString error;
    ASSERT_EQ(killer->ExecuteSQL(L"KILL " + id, &error, nullptr), 1) << Utf8(error);
    // m_db has run no statement since the KILL, so IsConnected must notice the loss itself.
    EXPECT_EQ(m_db->IsConnected(), 0);
    EXPECT_EQ(Scalar(L"SELECT 5"), L"5");
    // A different id proves that a new session answered, not the old one.
    EXPECT_NE(Scalar(L"SELECT CONNECTION_ID()"), id);
}

// Tables made on a database whose default character set is utf8mb3 refused every record holding
// an emoji or a CJK character beyond U+FFFF ("Incorrect string value"): the record was lost.
TEST_P(DbMariaDBConnectionTest, TablesMadeOnAnOlderDatabaseHoldCharactersBeyondTheBmp) {
    UseOwnDatabase(L"utf8mb3");
    const CString text = L"a😀b𠀀c";
    CString error;
    // One table is made through CreateTable and the other through a plain statement with a closing
    // semicolon, since both ways must give columns that hold the text.
    const CString neutral = Table(L"NEUTRAL"), plain = Table(L"PLAIN");
    ASSERT_EQ(m_db->CreateTable(L"CREATE TABLE " + neutral + L"(ID INT PRIMARY KEY, T VARCHAR(20))", &error),
              1)
        << Utf8(error);
    Exec(L"CREATE TABLE " + plain + L" (ID INT PRIMARY KEY, T VARCHAR(20), B TEXT);");
    for (const CString& table : {neutral, plain}) {
        SCOPED_TRACE(Utf8(table));
        CStringArray values;
        values.Add(text);
        // Row 1 sends the text as a bound value and row 2 as a literal inside the statement, so
        // both routes are read back.
        ASSERT_EQ(
            m_db->ExecuteSQL(L"INSERT INTO " + table + L"(ID, T) VALUES(1, ?)", values, &error, nullptr), 1)
            << Utf8(error);
        Exec(L"INSERT INTO " + table + L"(ID, T) VALUES(2, '" + text + L"')");
        EXPECT_EQ(Scalar(L"SELECT T FROM " + table + L" WHERE ID=1"), text);
        EXPECT_EQ(Scalar(L"SELECT T FROM " + table + L" WHERE ID=2"), text);
    }
    // A table made from a query takes its statement as written.
    const CString copied = Table(L"COPIED");
    Exec(L"CREATE TABLE " + copied + L" AS SELECT ID, T FROM " + plain + L" WHERE ID IN (1, 2)");
    EXPECT_EQ(Scalar(L"SELECT T FROM " + copied + L" WHERE ID=1"), text);
    // A statement that names its own character set keeps it.
    const CString own = Table(L"OWN");
    Exec(L"CREATE TABLE " + own + L"(T VARCHAR(5)) CHARACTER SET latin1");
    // latin1_swedish_ci is the default collation of latin1. The schema condition keeps a table of
    // the same name in another database out of the answer.
    EXPECT_EQ(Scalar(L"SELECT TABLE_COLLATION FROM information_schema.TABLES WHERE TABLE_NAME='" + own +
                     L"' AND TABLE_SCHEMA=DATABASE()"),
              L"latin1_swedish_ci");
}

// MariaDB's default utf8mb4 collation weighs every character beyond U+FFFF alike: a search for
// one emoji or rare CJK character found the rows of every other.
TEST_P(DbMariaDBConnectionTest, ACharacterBeyondTheBmpFindsOnlyItsOwnRows) {
    const CString table = Table(L"BEYOND");
    CString error;
    ASSERT_EQ(m_db->CreateTable(L"CREATE TABLE " + table + L"(ID INT PRIMARY KEY, T VARCHAR(20))", &error), 1)
        << Utf8(error);
    // Texts 1 and 2 differ only in their emoji, 3 and 4 are two different characters beyond
    // U+FFFF, and 5 is the common start of 1 and 2. The ID is the index plus one.
    const std::vector<CString> texts = {L"新闻😀", L"新闻😎", L"𠀀", L"𠀁", L"新闻"};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        CStringArray values;
        values.Add(texts[i]);
        CString insert;
        insert.Format(L"INSERT INTO %s(ID, T) VALUES(%d, ?)", table.GetString(), static_cast<int>(i + 1));
        ASSERT_EQ(m_db->ExecuteSQL(insert, values, &error, nullptr), 1) << Utf8(error);
    }
    struct Case {
        const char* name;
        CString where;
        CString value;
        CString ids;
    };
    // The last case guards against matching too little: the prefix must still find 1, 2 and 5,
    // though the first two go on with an emoji.
    const Case cases[] = {
        {"equal: emoji", L"T = ?", L"新闻😀", L"1"},
        {"equal: another emoji", L"T = ?", L"新闻😎", L"2"},
        {"equal: CJK beyond U+FFFF", L"T = ?", L"𠀁", L"4"},
        {"like: emoji", L"T LIKE ?", L"%😀%", L"1"},
        {"like: CJK beyond U+FFFF", L"T LIKE ?", L"%𠀀%", L"3"},
        {"like: the text before the emoji", L"T LIKE ?", L"新闻%", L"1,2,5"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        CStringArray values;
        values.Add(row.value);
        COXObject found;
        // GROUP_CONCAT folds the matches into one row in ID order, so a single record such as
        // "1,2,5" shows every row found, wrong ones included.
        ASSERT_EQ(m_db->ReadRecord(
                      L"SELECT GROUP_CONCAT(ID ORDER BY ID) AS IDS FROM " + table + L" WHERE " + row.where,
                      values, &found, &error),
                  1)
            << Utf8(error);
        EXPECT_EQ(Utf8(found.GetValue(L"IDS")), Utf8(row.ids));
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, DbMariaDBConnectionTest, ::testing::Values(Engine::MariaDB), EngineName);

}  // namespace
