// Connecting, status and the logs of a connection.
#include <gtest/gtest.h>

#include <algorithm>

#include "DbTestSupport.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "common/AppLogCapture.h"

namespace {

bool AnyLineHas(const std::vector<CString>& lines, const wchar_t* part) {
    return std::any_of(lines.begin(), lines.end(),
                       [part](const CString& line) { return line.Find(part) >= 0; });
}

TEST(DbConnectionKinds, NoEngineAndEmptySQLitePathFailWithoutText) {
    AppLogCapture log(1);
    COXDBConnection fresh;
    EXPECT_EQ(fresh.GetDBType(), -1);
    CString error = L"before";
    EXPECT_EQ(fresh.Connect(&error), 0);
    EXPECT_EQ(error, L"");
    EXPECT_EQ(fresh.IsConnected(), 0);

    COXDBConnection sqlite;
    DBCONNINFO info;
    info.DatabaseType = 4;
    sqlite.SetConnInfo(info);
    error = L"before";
    EXPECT_EQ(sqlite.Connect(&error), 0);
    EXPECT_EQ(error, L"");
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
    EXPECT_EQ(db.GetConnectionKey(), 0);
    // SetConnInfo does not connect, and a handle never connected is not connected.
    EXPECT_EQ(db.IsConnected(), 0);
    db.Close();
}

using DbConnectionTest = DbTest;

TEST_P(DbConnectionTest, SecondConnectWritesNoLine) {
    AppLogCapture log(3);
    COXDBConnection db;
    db.SetConnInfo(Info());
    EXPECT_EQ(db.Connect(nullptr), 1);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].rfind("INFO\tConnect database:", 0), 0u);
    EXPECT_NE(log.Lines()[0].find(" successed."), std::string::npos);
    EXPECT_EQ(db.Connect(nullptr), 1);
    EXPECT_EQ(log.Lines().size(), 1u);
}

TEST_P(DbConnectionTest, TableProbeAnswersWhetherTheTableRuns) {
    // A name of this process: the MariaDB rows of both clients run at once on one server.
    const CString table = Table(L"PROBE_T");
    CString error;
    EXPECT_EQ(m_db->GetTableRecordCount(table, &error), 0);
    EXPECT_FALSE(error.IsEmpty());
    EXPECT_EQ(m_db->GetTableRecordCount(L"", &error), 0);
    ASSERT_EQ(m_db->CreateTable(L"CREATE TABLE " + table + L"(ID INT)", &error), 1) << error.ToUtf8();
    EXPECT_EQ(m_db->GetTableRecordCount(table, &error), 1);
    EXPECT_EQ(m_db->CreateTable(L"CREATE TABLE " + table + L"(ID INT)", &error), 0);
    m_db->ExecuteSQL(L"DROP TABLE " + table, nullptr, nullptr);
}

TEST_P(DbConnectionTest, CloseThenTheNextStatementConnectsAgain) {
    m_db->Close();
    EXPECT_EQ(m_db->IsConnected(), 0);
    m_db->Close();
    EXPECT_EQ(Scalar(L"SELECT 6*7"), L"42");
    EXPECT_EQ(m_db->IsConnected(), 1);
}

TEST_P(DbConnectionTest, WithSqlLoggingOffOnlyFailuresReachTheSqlLog) {
    CString table = Table(L"LOGGED");
    Exec(L"CREATE TABLE " + table + L"(ID INT)");
    for (int logSQL : {1, 0}) {
        SCOPED_TRACE(logSQL);
        AppLogCapture sqlLog(3, g_SQLLogger);
        m_db->SetLogSQL(logSQL);
        EXPECT_EQ(m_db->ExecuteSQL(L"INSERT INTO " + table + L" VALUES(1)", nullptr, nullptr), 1);
        CString error;
        EXPECT_EQ(m_db->ExecuteSQL(L"INSERT INTO NO_SUCH_TABLE_X VALUES(1)", &error, nullptr), 0);
        std::vector<CString> lines = sqlLog.WideLines();
        std::vector<CString> expected;
        if (logSQL)
            expected.push_back(L"INFO\t执行SQL成功: SQL : INSERT INTO " + table + L" VALUES(1)");
        expected.push_back(L"ERROR\t执行SQL错误:[" + error + L"] SQL: INSERT INTO NO_SUCH_TABLE_X VALUES(1)");
        EXPECT_EQ(lines, expected);
    }
}

TEST_P(DbConnectionTest, PasswordColumnValuesNeverReachTheSqlLog) {
    CString table = Table(L"USERS");
    Exec(L"CREATE TABLE " + table + L"(ID INT, LOGONPSWD VARCHAR(40))");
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
    EXPECT_TRUE(AnyLineHas(lines, L"VALUES(1,'******')"));
    EXPECT_EQ(Scalar(L"SELECT LOGONPSWD FROM " + table), L"0CC175B9C0F1");
    // A duplicate key error quotes the value.
    Exec(L"CREATE UNIQUE INDEX " + table + L"_P ON " + table + L"(LOGONPSWD)");
    EXPECT_EQ(m_db->ExecuteSQL(L"INSERT INTO " + table + L"(ID,LOGONPSWD) VALUES(2,'0CC175B9C0F1')", nullptr,
                               nullptr),
              0);
    EXPECT_FALSE(AnyLineHas(sqlLog.WideLines(), L"0CC175B9C0F1"));
}

INSTANTIATE_TEST_SUITE_P(Engines, DbConnectionTest, AllEngines(), EngineName);

// MariaDB only.
class DbMariaDBConnectionTest : public DbTest {};

TEST_P(DbMariaDBConnectionTest, RefusedCharsetStillConnectsAndTextsStayUtf8) {
    AppLogCapture sqlLog(1, g_SQLLogger);
    DBCONNINFO info = Info();
    info.DBCharset = L"no_such_charset";
    COXDBConnection db;
    db.SetConnInfo(info);
    CString error;
    ASSERT_EQ(db.Connect(&error), 1) << Utf8(error);
    EXPECT_TRUE(AnyLineHas(sqlLog.WideLines(), L"SQL: SET NAMES 'no_such_charset'"));
    EXPECT_EQ(Scalar(L"SELECT '中文 ü'", &db), L"中文 ü");

    info.DBCharset = L"utf8mb4";
    COXDBConnection named;
    named.SetConnInfo(info);
    ASSERT_EQ(named.Connect(&error), 1);
    EXPECT_EQ(Scalar(L"SELECT @@character_set_client", &named), L"utf8mb4");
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
    lines.insert(lines.end(), sqlLines.begin(), sqlLines.end());
    EXPECT_FALSE(lines.empty());
    EXPECT_FALSE(AnyLineHas(lines, L"Wrong-Secret-7781"));
    EXPECT_TRUE(AnyLineHas(sqlLines, L"Access denied"));
    // The failed handle is gone; a later connect with the right password works.
    db.SetConnInfo(Info());
    EXPECT_EQ(db.Connect(&error), 1);
}

TEST_P(DbMariaDBConnectionTest, ServerGoneIsNotConnectedAndReconnects) {
    CString id = Scalar(L"SELECT CONNECTION_ID()");
    auto killer = Open();
    Exec(L"SELECT 1");
    CString error;
    ASSERT_EQ(killer->ExecuteSQL(L"KILL " + id, &error, nullptr), 1) << Utf8(error);
    EXPECT_EQ(m_db->IsConnected(), 0);
    EXPECT_EQ(Scalar(L"SELECT 5"), L"5");
    EXPECT_NE(Scalar(L"SELECT CONNECTION_ID()"), id);
}

INSTANTIATE_TEST_SUITE_P(Engines, DbMariaDBConnectionTest, ::testing::Values(Engine::MariaDB), EngineName);

}  // namespace
