// The database-management actions against a headless application with the database and client
// modules loaded, SQLite files and a GUI host whose boxes and file choices the test sets.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OvComServer/OvComServerExp.h"
#include "ServerTestSupport.h"
#include "common/AppLogCapture.h"
#include "common/FakeGuiHost.h"

namespace {

// Wraps ready-made parameter elements in a single caller context, the text that Run hands to
// ActInvoke. Empty inputs still give a well-formed document, which is how a test calls an action
// without parameters.
CString Context(const CString& inputs) {
    return L"<CALLERCONTEXTS><CALLERCONTEXT><CONTEXTNAME>CTX_TEST</CONTEXTNAME><INPUTPARAMS>" + inputs +
           L"</INPUTPARAMS></CALLERCONTEXT></CALLERCONTEXTS>";
}

// The value goes in unescaped, so a test value must not hold an ampersand or an angle bracket.
// Several parameters are passed by joining the results with +.
CString Param(const wchar_t* name, const CString& value) {
    return CString(L"<") + name + L">" + value + L"</" + name + L">";
}

// Reads in binary mode so that contents can be compared byte for byte. A file that cannot be
// opened yields an empty string, not a test failure.
std::string FileBytes(const CString& path) {
    std::ifstream in(path.ToUtf8().GetString(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Each test starts connected to the SQLite file app.db, with the same settings stored as user
// parameters, and then drives the actions through Run. Many actions answer empty text whether they
// worked or not, so the tests judge them by the boxes, the log, the files and the database.
class ComServerExpTest : public ServerWorld {
protected:
    void SetUp() override {
        ServerWorld::SetUp();
        // A fatal failure in the base SetUp merely returns from that function, so it has to be
        // checked here before the world is used.
        if (HasFatalFailure())
            return;
        app.SetGuiHost(&host);
        app.SetAppUserParam(L"AppDBConnMthd", L"0");
        info = SQLiteInfo(L"app.db");
        StoreUserParams(info);
        CString error;
        ASSERT_EQ(service.ConnectAppDatabase(&error), 1) << Utf8(error);
    }
    void TearDown() override {
        // The host is a member of this fixture, so the application lets go of it before the base
        // class takes the rest down.
        app.SetGuiHost(nullptr);
        ServerWorld::TearDown();
    }

    CString Run(const wchar_t* action, const CString& inputs) {
        return exp.ActInvoke(action, Context(inputs));
    }
    // Copies the texts in the order shown, questions included. The host keeps adding to its list
    // during a test, so a test with several steps compares counts before and after a call.
    std::vector<CString> BoxTexts() {
        std::vector<CString> texts;
        for (const FakeGuiHost::Box& box : host.Boxes())
            texts.push_back(box.text);
        return texts;
    }
    // Asks for database type 4, the one these tests use for SQLite, and also runs a query, so a
    // connection that still reports its type but cannot execute SQL counts as lost.
    bool Connected() {
        COXObject row;
        CString error;
        return service.GetConnDatabaseType(0) == 4 &&
               service.ReadQueryRecord(L"SELECT 1 AS ONE", &row, -1, &error);
    }
    // A dictionary of table name with two columns in the database of the accessor or the service.
    void AddDictionary(const CString& table, bool configuration) {
        // The order matters: both dictionary tables must exist before their rows go in. IF NOT
        // EXISTS lets a test add several tables to the same database.
        const CString statements[] = {
            L"CREATE TABLE IF NOT EXISTS SYSTABLEDICT(TABLENAME VARCHAR(50), TABLECHNNAME VARCHAR(50), "
            L"KEYFIELDNAME VARCHAR(50))",
            L"CREATE TABLE IF NOT EXISTS SYSFIELDDICT(FIELDID INT, TABLENAME VARCHAR(50), FIELDNAME "
            L"VARCHAR(50), "
            L"FIELDTYPE INT, FIELDLEN INT, TABLEORDER INT, FIELDPROP TEXT)",
            L"INSERT INTO SYSTABLEDICT VALUES('" + table + L"','t','ID')",
            L"INSERT INTO SYSFIELDDICT VALUES(1,'" + table + L"','ID',2,0,1,'')",
            L"INSERT INTO SYSFIELDDICT VALUES(2,'" + table + L"','TITLE',0,20,2,'')",
        };
        for (const CString& sql : statements) {
            CString error;
            // The two branches write to different databases: config is the accessor's, Exec the
            // service's. A failed ASSERT leaves this helper but not the calling test.
            if (configuration)
                ASSERT_EQ(config->ExecuteSQL(sql, &error, nullptr), 1) << Utf8(error);
            else
                Exec(sql);
        }
    }
    // Looks in the service's database, whichever dictionary described the table. An answer other
    // than 0 counts as present.
    bool HasTable(const wchar_t* table) {
        CString error;
        return service.IsHasTable(table, -1, &error) != 0;
    }

    FakeGuiHost host;
    COvComServerExp exp;
    // Settings of the initial connection. Tests use its DBFilePath to tell whether the original
    // file is still the one in use.
    DBCONNINFO info;
};

TEST_F(ComServerExpTest, UnknownActionsAndUnreadableParametersAnswerEmptyText) {
    EXPECT_EQ(Run(L"CallNoSuchAction", L""), L"");
    // A drop without a table name would show a box, as the name checks further down expect. The
    // empty box list therefore tells that neither call got as far as an action's own checks.
    EXPECT_EQ(exp.ActInvoke(L"calldropappdbtable", L"<not xml"), L"");
    EXPECT_TRUE(host.Boxes().empty());
}

TEST_F(ComServerExpTest, ConnectFromParametersOrAFileOrNotAtAll) {
    // Parameters: all ten written.
    CString other = m_folder / L"other.db";
    // PAM_OPENDBCONNDLG selects the source of the settings: 2 takes them from the parameters, 0
    // goes to the connection dialog and 1 asks for a file.
    CString answer =
        Run(L"CallConnectAppDatabase", Param(L"PAM_OPENDBCONNDLG", L"2") + Param(L"PAM_DATABASETYPEX", L"4") +
                                           Param(L"PAM_DBFILEPATH", other));
    EXPECT_GE(answer.Find(L"<PAM_RESULT>1</PAM_RESULT>"), 0) << Utf8(answer);
    EXPECT_EQ(app.GetAppUserParam(L"DBFilePath", L""), other);
    EXPECT_EQ(app.GetAppUserParam(L"DatabaseType", L""), L"4");

    // The connection dialog without a GUI module: cancelled, nothing changed.
    answer = Run(L"CallConnectAppDatabase", Param(L"PAM_OPENDBCONNDLG", L"0"));
    EXPECT_GE(answer.Find(L"<PAM_RESULT>0</PAM_RESULT>"), 0) << Utf8(answer);
    EXPECT_EQ(app.GetAppUserParam(L"DBFilePath", L""), other);

    // A chosen file rewrites every setting.
    app.SetAppUserParam(L"DBHost", L"somewhere");
    app.SetAppUserParam(L"DBUserName", L"someone");
    host.openPath = m_folder / L"chosen.db";
    answer =
        Run(L"CallConnectAppDatabase", Param(L"PAM_OPENDBCONNDLG", L"1") + Param(L"PAM_DATABASETYPE", L"4"));
    EXPECT_GE(answer.Find(L"<PAM_RESULT>1</PAM_RESULT>"), 0) << Utf8(answer);
    // The fallback x differs from each expected value, so a setting that is missing cannot pass
    // for one that was stored empty.
    EXPECT_EQ(app.GetAppUserParam(L"DBFilePath", L"x"), host.openPath);
    EXPECT_EQ(app.GetAppUserParam(L"DBHost", L"x"), L"");
    EXPECT_EQ(app.GetAppUserParam(L"DBUserName", L"x"), L"");
    EXPECT_EQ(app.GetAppUserParam(L"UseConnectionStr", L"x"), L"0");
}

TEST_F(ComServerExpTest, WrongSettingsInSilenceLogWithoutThePassword) {
    AppLogCapture log(3);
    // With PAM_SILENCE set to 1 the failure comes back in the answer and the log instead of a box.
    CString answer = Run(L"CallConnectAppDatabase",
                         Param(L"PAM_OPENDBCONNDLG", L"2") + Param(L"PAM_DATABASETYPEX", L"2") +
                             Param(L"PAM_DBSERVER", L"orcl") + Param(L"PAM_DBUSERPSWD", L"Secret!") +
                             Param(L"PAM_SILENCE", L"1"));
    COXXMLReturnError judged(answer);
    EXPECT_FALSE(judged.IsSuccessed()) << Utf8(answer);
    // The error code is 0 even though the call failed, so a caller has to test IsSuccessed and not
    // the code.
    EXPECT_EQ(judged.GetErrorCode(), 0);
    EXPECT_EQ(CString(judged.GetErrorString()).Find(L"连接数据库失败:"), 0);
    EXPECT_TRUE(host.Boxes().empty());
    bool logged = false;
    // The password is looked for in each captured line, not just in the one reporting the failure,
    // whose DBCONN part describes the connection.
    for (const CString& line : log.WideLines()) {
        EXPECT_LT(line.Find(L"Secret!"), 0) << Utf8(line);
        logged = logged || line.Find(L"连接数据库失败:DBTYPE=2,DBCONN=") >= 0;
    }
    EXPECT_TRUE(logged);
}

TEST_F(ComServerExpTest, CreateTableFromEitherDictionary) {
    AddDictionary(L"NEWS", false);
    AddDictionary(L"BOOKS", true);
    host.questionAnswer = IDNO;
    // The lower-case name still finds the dictionary entry NEWS. The answer is empty after both No
    // and Yes, so HasTable is what tells the two apart.
    EXPECT_EQ(Run(L"CallCreateAppDBTable", Param(L"PAM_TABLENAME", L"news")), L"");
    EXPECT_FALSE(HasTable(L"NEWS"));

    host.questionAnswer = IDYES;
    EXPECT_EQ(Run(L"CallCreateAppDBTable", Param(L"PAM_TABLENAME", L"news")), L"");
    EXPECT_TRUE(HasTable(L"NEWS"));
    EXPECT_EQ(Run(L"CallCreateAppDBTable", Param(L"PAM_TABLENAME", L"BOOKS")), L"");
    EXPECT_TRUE(HasTable(L"BOOKS"));

    // A table that exists (with rows) is not dropped: the creation fails.
    Exec(L"INSERT INTO NEWS(ID, TITLE) VALUES(1,'kept')");
    EXPECT_EQ(Run(L"CallCreateAppDBTable", Param(L"PAM_TABLENAME", L"NEWS")), L"");
    EXPECT_EQ(Scalar(L"SELECT TITLE FROM NEWS WHERE ID=1"), L"kept");

    // No dictionary, or a name that is not one: nothing runs.
    AppLogCapture log(3);
    // Earlier questions are still in the list, so the count is taken anew. NOTHING is a valid name
    // and gets its question before the dictionary is found missing, while the name with a second
    // statement is refused before anything is asked.
    size_t boxes = host.Boxes().size();
    EXPECT_EQ(Run(L"CallCreateAppDBTable", Param(L"PAM_TABLENAME", L"NOTHING")), L"");
    EXPECT_EQ(Run(L"CallCreateAppDBTable", Param(L"PAM_TABLENAME", L"NEWS; DROP TABLE NEWS")), L"");
    EXPECT_EQ(host.Boxes().size(), boxes + 1);  // only the question for NOTHING
    std::vector<CString> lines = log.WideLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_GE(lines[0].Find(L"表单NOTHING未定义数据字典"), 0) << Utf8(lines[0]);
    EXPECT_GE(lines[1].Find(L"CallCreateAppDBTable refused table name:NEWS; DROP TABLE NEWS"), 0);
    EXPECT_TRUE(HasTable(L"NEWS"));
}

TEST_F(ComServerExpTest, TableAndColumnActionsCheckTheirNamesInOrder) {
    Exec(L"CREATE TABLE T1(ID INT, NAME VARCHAR(10))");
    // Each row leaves out one name or spoils it, and gives the box expected for it. Where two are
    // missing, the first check wins: altering with just a table name complains about the old field
    // name, not the new one. A name carrying a second statement is treated like a missing one.
    struct Row {
        const char* name;
        const wchar_t* action;
        CString inputs;
        const wchar_t* box;
    } rows[] = {
        {"drop without table", L"CallDropAppDBTable", L"", L"未指定待删除的数据表名"},
        {"drop with a second statement", L"CallDropAppDBTable",
         Param(L"PAM_TABLENAME", L"T1; DELETE FROM T1"), L"未指定待删除的数据表名"},
        {"rename without old", L"CallRenameAppDBTable", Param(L"PAM_NEWTABLENAME", L"T2"),
         L"未指定待更名的数据表原来名称"},
        {"rename without new", L"CallRenameAppDBTable", Param(L"PAM_OLDTABLENAME", L"T1"),
         L"未指定待更名的数据表新的名称"},
        {"add without table", L"CallCreateTableField", Param(L"PAM_FIELDNAME", L"F"),
         L"未指定待创建字段的数据表名称"},
        {"add without field", L"CallCreateTableField", Param(L"PAM_TABLENAME", L"T1"),
         L"未指定待创建字段的字段名称"},
        {"drop column without table", L"CallDeleteTableField", Param(L"PAM_FIELDNAME", L"F"),
         L"未指定待删除字段的数据表名称"},
        {"drop column without field", L"CallDeleteTableField", Param(L"PAM_TABLENAME", L"T1"),
         L"未指定待删除字段的字段名称"},
        {"alter without table", L"CallAlterTableField", Param(L"PAM_OLDFIELDNAME", L"NAME"),
         L"未指定待更改字段的数据表名称"},
        {"alter without old", L"CallAlterTableField", Param(L"PAM_TABLENAME", L"T1"),
         L"未指定待更改字段的字段原来名称"},
        {"alter without new", L"CallAlterTableField",
         Param(L"PAM_TABLENAME", L"T1") + Param(L"PAM_OLDFIELDNAME", L"NAME"),
         L"未指定待更改字段的字段新的名称"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        size_t before = host.Boxes().size();
        EXPECT_EQ(Run(row.action, row.inputs), L"");
        std::vector<CString> boxes = BoxTexts();
        // Must be fatal, because back() on an empty vector is undefined.
        ASSERT_EQ(boxes.size(), before + 1);
        EXPECT_EQ(boxes.back(), row.box);
    }
    EXPECT_TRUE(HasTable(L"T1"));
    // Named right, the service does the work.
    EXPECT_EQ(
        Run(L"CallCreateTableField", Param(L"PAM_TABLENAME", L"T1") + Param(L"PAM_FIELDNAME", L"EXTRA") +
                                         Param(L"PAM_FIELDTYPE", L"2")),
        L"");
    CString error;
    EXPECT_EQ(service.IsTableHasField(L"T1", L"EXTRA", -1, &error), 1) << Utf8(error);
    EXPECT_EQ(Run(L"CallDropAppDBTable", Param(L"PAM_TABLENAME", L"T1")), L"");
    EXPECT_FALSE(HasTable(L"T1"));
}

// 备份数据库 and 压缩数据库 refused the SQLite database ("Compacting Access database files is not
// available on this platform", or nothing at all): here they work through SQLite.
TEST_F(ComServerExpTest, TheSQLiteDatabaseIsBackedUpAndCompactedThroughSQLite) {
    Exec(L"CREATE TABLE T(ID INT, BODY VARCHAR(400))");
    // Fills 2000 rows of 300 characters, about 600,000 bytes. After the delete below 10 rows
    // remain, but SQLite normally keeps the freed pages in the file, which leaves compaction
    // something to remove.
    Exec(
        L"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
        L"INSERT INTO T SELECT i, printf('%.300c', 'x') FROM n");
    Exec(L"DELETE FROM T WHERE ID > 10");
    auto rows = [this] {
        COXObject row;
        CString error;
        service.ReadQueryRecord(L"SELECT COUNT(*) AS N FROM T", &row, -1, &error);
        return row.GetValue(L"N");
    };
    const CString reconnect = Param(L"PAM_RECONNDBFILE", L"1");

    // A backup onto the database itself stops before anything is let go.
    host.savePath = info.DBFilePath;
    // The answer to a refused backup is empty like that of a good one, so the file's bytes are
    // kept for comparison.
    std::string before = FileBytes(info.DBFilePath);
    EXPECT_EQ(Run(L"CallBackupAccessDBFile", reconnect), L"");
    EXPECT_TRUE(Connected());
    EXPECT_EQ(FileBytes(info.DBFilePath), before);

    const CString copy = m_folder / L"copy.db";
    host.savePath = copy;
    EXPECT_EQ(Run(L"CallBackupAccessDBFile", reconnect), L"");
    EXPECT_TRUE(Connected());
    sqlite3* db = nullptr;
    // The copy is opened with SQLite directly, apart from the service. Read-only mode matters: a
    // missing copy then fails to open instead of being created as an empty database.
    ASSERT_EQ(sqlite3_open_v2(copy.ToUtf8().GetString(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* count = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM T", -1, &count, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(count, 0), 10) << "the copy holds the rows";
    // The statement has to be finalized first, since sqlite3_close refuses to close a connection
    // with statements outstanding.
    sqlite3_finalize(count);
    sqlite3_close(db);

    const auto size = [this] { return std::filesystem::file_size(info.DBFilePath.ToUtf8().GetString()); };
    // Measured after the rows were deleted, so the later drop in size comes from compaction and
    // not from the delete.
    const auto large = size();
    EXPECT_EQ(Run(L"CallCompactAccessDBFile", reconnect), L"");
    EXPECT_TRUE(Connected());
    EXPECT_EQ(rows(), L"10");
    EXPECT_LT(size(), large / 4) << "the freed pages are gone";
    EXPECT_TRUE(host.Boxes().empty());
}

TEST_F(ComServerExpTest, CreateDatabaseReplacesTheChosenFileOnlyWhenItCan) {
    // Access cannot be made here: the box says so; the file and the connection stay.
    CString access = m_folder / L"chosen.mdb";
    {
        // The inner block closes the stream, so the contents are on disk before the action looks
        // at the file.
        std::ofstream out(access.ToUtf8().GetString(), std::ios::binary);
        out << "jet file";
    }
    host.savePath = access;
    host.questionAnswer = IDYES;
    // Shared by both halves: the user picks a file, and an existing one calls for the given
    // question before it is replaced.
    CString inputs = Param(L"PAM_OPENDBCONNDLG", L"1") + Param(L"PAM_DELETEEXSITTIP", L"1") +
                     Param(L"PAM_DELETETIPMESG", L"Replace it?");
    EXPECT_EQ(Run(L"CallCreateAppDatabase", inputs + Param(L"PAM_DATABASETYPE", L"0")), L"");
    std::vector<CString> boxes = BoxTexts();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], L"Replace it?");
    EXPECT_EQ(boxes[1], L"Creating Access database files is not available on this platform");
    // The user agreed to the replacement, yet the old file must survive because no new one can be
    // made.
    EXPECT_EQ(FileBytes(access), "jet file");
    EXPECT_TRUE(Connected());
    EXPECT_EQ(app.GetAppUserParam(L"DBFilePath", L""), info.DBFilePath);

    // SQLite: the chosen file is replaced by a new database, connected.
    CString chosen = m_folder / L"new.db";
    {
        // The junk content makes sure the file is really replaced, as opening it as it stands
        // would not give a usable SQLite database.
        std::ofstream out(chosen.ToUtf8().GetString(), std::ios::binary);
        out << "not a database";
    }
    host.savePath = chosen;
    EXPECT_EQ(Run(L"CallCreateAppDatabase", inputs + Param(L"PAM_DATABASETYPE", L"4")), L"");
    EXPECT_EQ(app.GetAppUserParam(L"DBFilePath", L""), chosen);
    EXPECT_TRUE(Connected());
    // SQLite leaves a new database file empty until something is written, so a table is created
    // before the header is read.
    Exec(L"CREATE TABLE FRESH(ID INT)");
    // Searching backwards from position 0 can match at the very start alone, so this tests a
    // prefix.
    EXPECT_NE(FileBytes(chosen).rfind("SQLite format 3", 0), std::string::npos);
}

}  // namespace
