/*
 * Runs the SQLite wrapper classes against real database files in a scratch folder. The fixture
 * opens one connection and gives it a table of two rows; tests about opening, closing, statistics
 * and checkpoints open connections of their own. Failures travel on two paths that are checked
 * side by side: the text of the thrown exception, which starts with the code's name and number,
 * and the error out-parameter, which holds the bare message. Cursors and prepared statements come
 * from a connection and hold one engine statement each, so several tests check who holds that
 * statement after a copy, a failure or a release.
 */
#include "OvAppDBAMod/CppSQLite3.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "OrvoPlatform/core/Format.h"
#include "common/AppLogCapture.h"
#include "common/ScratchFolder.h"

using namespace SQLite3;

namespace {

// gtest builds a new fixture object for each test, so the folder, the connection and the rows
// (1,'a') and (2,'b') are not shared between tests. Many expected values follow from those two
// rows; changing them changes the results below.
class CppSQLite3Test : public ::testing::Test {
protected:
    void SetUp() override {
        CString error;
        // A fatal failure in SetUp keeps gtest from running the test body, so no test goes on with
        // a connection that did not open.
        ASSERT_EQ(m_db.OpenDatabase(m_folder / L"wrapper.db", &error), 1);
        // The constraints on name let later tests provoke UNIQUE and NOT NULL failures, and
        // VARCHAR(20) is the declared type that the cursor and metadata tests read back.
        m_db.ExecuteStatement("CREATE TABLE item(id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL UNIQUE)",
                              nullptr, nullptr);
        m_db.ExecuteStatement("INSERT INTO item VALUES(1,'a');INSERT INTO item VALUES(2,'b')", nullptr,
                              nullptr);
    }

    // The formatted text of the exception that work raises; empty when none is raised.
    template <class Work>
    static std::string Raised(Work work) {
        try {
            work();
        } catch (const CppSQLite3Exception& e) {
            // Returned as a string of its own, so the caller's text does not depend on the
            // exception object, which ends with the handler.
            return e.ErrorMessage();
        }
        // An empty text differs from every expected message, so a call that raises nothing fails
        // its comparison.
        return std::string();
    }

    // Declared before m_db because members are destroyed in reverse order: the connection goes
    // first, then the folder that holds its file.
    ScratchFolder m_folder;
    CppSQLite3DB m_db;
};

TEST_F(CppSQLite3Test, OpeningAMissingFileCreatesAnEmptyDatabase) {
    CppSQLite3DB db;
    EXPECT_FALSE(db.IsOpen());
    // The name outside ASCII checks the path conversion: the file is opened through wide text and
    // looked up below through the UTF-8 name.
    CString path = m_folder / L"新的.db";
    ASSERT_EQ(db.OpenDatabase(path, nullptr), 1);
    EXPECT_TRUE(db.IsOpen());
    // No call has set a timeout, so this is the value that opening gives a connection.
    EXPECT_EQ(db.BusyTimeout(), 60000);
    EXPECT_TRUE(std::filesystem::exists(m_folder.path() / "新的.db"));
    // sqlite_master lists the objects of the schema, so no rows means that the new file has no
    // table.
    CppSQLite3Query tables = db.RunQuery("SELECT name FROM sqlite_master", nullptr);
    EXPECT_TRUE(tables.AtEnd());
    // The cursor is still in scope here, so closing has to work while a query object of this
    // connection exists.
    db.CloseDatabase();
    EXPECT_FALSE(db.IsOpen());
}

TEST_F(CppSQLite3Test, OpenFailureFillsTheErrorLogsAndThrows) {
    AppLogCapture log(1);
    CppSQLite3DB db;
    CString error;
    // SQLite creates a missing file but not its missing folders, which makes this path fail on any
    // machine.
    std::string raised = Raised([&] { db.OpenDatabase(m_folder / L"no/such/folder/x.db", &error); });
    EXPECT_EQ(raised, "SQLITE_CANTOPEN[14]: unable to open database file");
    EXPECT_EQ(error, L"unable to open database file");
    EXPECT_FALSE(db.IsOpen());
    ASSERT_EQ(log.Lines().size(), 1u);
    // rfind with position 0 is a test for the start of the line; what follows is not compared, as
    // the folder's path is not fixed.
    EXPECT_EQ(
        log.Lines()[0].rfind("ERROR\tOpen database failed,error:unable to open database file db file: ", 0),
        0u);
}

// Code 1000 belongs to the wrapper and not to SQLite: each call is refused with the same message,
// whatever its SQL.
TEST_F(CppSQLite3Test, ClosedDatabaseRefusesEveryOperation) {
    CppSQLite3DB db;
    EXPECT_EQ(Raised([&] { db.ExecuteStatement("SELECT 1", nullptr, nullptr); }),
              "CPPSQLITE_ERROR[1000]: Database not open");
    EXPECT_EQ(Raised([&] { db.RunQuery("SELECT 1", nullptr); }), "CPPSQLITE_ERROR[1000]: Database not open");
    EXPECT_EQ(Raised([&] { db.PrepareStatement("SELECT 1"); }), "CPPSQLITE_ERROR[1000]: Database not open");
}

TEST_F(CppSQLite3Test, CodeNames) {
    // The codes stand on both sides of the edges: 25 has a name while 26 and -1 fall back to
    // UNKNOWN_ERROR, and 100, 101 and 1000 have names although they lie far above.
    struct Row {
        int code;
        const char* name;
    } rows[] = {{0, "SQLITE_OK"},     {1, "SQLITE_ERROR"},       {19, "SQLITE_CONSTRAINT"},
                {25, "SQLITE_RANGE"}, {26, "UNKNOWN_ERROR"},     {100, "SQLITE_ROW"},
                {101, "SQLITE_DONE"}, {1000, "CPPSQLITE_ERROR"}, {-1, "UNKNOWN_ERROR"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        EXPECT_STREQ(ErrorCodeName(row.code), row.name);
    }
    CppSQLite3Exception e(19, "boom");
    CppSQLite3Exception copy(e);
    EXPECT_EQ(copy.ErrorCode(), 19);
    EXPECT_STREQ(copy.ErrorMessage(), "SQLITE_CONSTRAINT[19]: boom");
    // A null message leaves only the prefix. The temporary exception lives until the end of the
    // full expression, so its text is still there for the comparison.
    EXPECT_STREQ(CppSQLite3Exception(7, nullptr).ErrorMessage(), "SQLITE_NOMEM[7]: ");
}

TEST_F(CppSQLite3Test, QueryWithoutRowsIsAtItsEndWithItsColumns) {
    // No id is above 5, yet the statement was prepared and is still held: the cursor is not null
    // and knows its columns. The next test shows the other kind of empty cursor.
    CppSQLite3Query query = m_db.RunQuery("SELECT id, name FROM item WHERE id > 5", nullptr);
    EXPECT_FALSE(query.IsNull());
    EXPECT_TRUE(query.AtEnd());
    EXPECT_EQ(query.ColumnCount(), 2);
    EXPECT_STREQ(query.ColumnName(1), "name");
}

TEST_F(CppSQLite3Test, QueryFailingAtItsFirstStepGivesAnEmptyCursorAndTheMessage) {
    CString error;
    // RunQuery takes the first step itself, so the constraint fails inside this call. That gives a
    // null cursor without columns and a filled error, not an exception. Id 3 is free and 'a' is
    // taken, so name is the column reported.
    CppSQLite3Query query = m_db.RunQuery("INSERT INTO item VALUES(3,'a')", &error);
    EXPECT_TRUE(query.IsNull());
    EXPECT_TRUE(query.AtEnd());
    EXPECT_EQ(query.ColumnCount(), 0);
    EXPECT_EQ(error, L"UNIQUE constraint failed: item.name");
}

TEST_F(CppSQLite3Test, QueryThatCannotBePreparedThrows) {
    CString error;
    // The column is resolved while the SQL is prepared, before any step, and a failure at that
    // point throws as well as filling the error.
    EXPECT_EQ(Raised([&] { m_db.RunQuery("SELECT nope FROM item", &error); }),
              "SQLITE_ERROR[1]: no such column: nope");
    EXPECT_EQ(error, L"no such column: nope");
}

TEST_F(CppSQLite3Test, ErrorAboutAChineseColumnNameIsReadableText) {
    CString error;
    // The raised text is dropped, since only the wide out-parameter matters here. The temporary
    // UTF-8 string lives until the call has returned.
    Raised([&] { m_db.RunQuery(CString(L"SELECT 名称 FROM item").ToUtf8().GetString(), &error); });
    EXPECT_EQ(error, L"no such column: 名称");
    // Emptied so that the next check can only find what the second call wrote.
    error.Empty();
    Raised([&] {
        m_db.ExecuteStatement(CString(L"UPDATE item SET 标题=1").ToUtf8().GetString(), &error, nullptr);
    });
    EXPECT_EQ(error, L"no such column: 标题");
}

TEST_F(CppSQLite3Test, CursorWalksRowsAndFindsColumnsWithoutCase) {
    CppSQLite3Query query = m_db.RunQuery("SELECT id, name FROM item ORDER BY id", nullptr);
    // RunQuery already stands on the first row, so the values are read before any Step; the first
    // Step below moves to id 2.
    ASSERT_FALSE(query.AtEnd());
    EXPECT_EQ(query.ColumnIndex("NAME"), 1);
    EXPECT_STREQ(query.ColumnText("Name"), "a");
    // Read before any text is taken from this column, because SQLite leaves the type undefined
    // once a value has been converted.
    EXPECT_EQ(query.ColumnType(0), SQLITE_INTEGER);
    EXPECT_STREQ(query.ColumnDeclType(1), "VARCHAR(20)");
    int size = 0;
    // The bytes of a text column can be read as a blob too; the length comes from size and not
    // from a terminating NUL.
    const unsigned char* bytes = query.ColumnBlob(1, &size);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), size), "a");
    EXPECT_EQ(query.Step(), SQLITE_ROW);
    EXPECT_STREQ(query.ColumnText(0), "2");
    EXPECT_EQ(query.Step(), SQLITE_DONE);
    EXPECT_TRUE(query.AtEnd());

    // The cursor is past its last row but still holds its statement, so the complaint is about the
    // name or index and not about a null pointer.
    EXPECT_EQ(Raised([&] { query.ColumnIndex("missing"); }),
              "CPPSQLITE_ERROR[1000]: Invalid field name requested");
    EXPECT_EQ(Raised([&] { query.ColumnIndex(nullptr); }),
              "CPPSQLITE_ERROR[1000]: Invalid field name requested");
    // With two columns the valid indexes are 0 and 1, so 2 and -1 are the nearest values outside.
    EXPECT_EQ(Raised([&] { query.ColumnText(2); }), "CPPSQLITE_ERROR[1000]: Invalid field index requested");
    EXPECT_EQ(Raised([&] { query.ColumnName(-1); }), "CPPSQLITE_ERROR[1000]: Invalid field index requested");
}

TEST_F(CppSQLite3Test, CopyingACursorTakesItsStatementAway) {
    CppSQLite3Query source = m_db.RunQuery("SELECT id FROM item ORDER BY id", nullptr);
    // The copy takes over the statement together with its position: it reads row 1 without a step,
    // and the source is left null.
    CppSQLite3Query copy(source);
    EXPECT_STREQ(copy.ColumnText(0), "1");
    EXPECT_EQ(Raised([&] { source.ColumnText(0); }), "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer");
    EXPECT_EQ(Raised([&] { source.Step(); }), "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer");

    CppSQLite3Query assigned;
    // Assignment moves the statement in the same way, so the Step below goes on from row 1 to row
    // 2.
    assigned = copy;
    EXPECT_TRUE(copy.IsNull());
    EXPECT_EQ(assigned.Step(), SQLITE_ROW);
    EXPECT_STREQ(assigned.ColumnText(0), "2");
    // Assigning over a cursor releases its own statement first.
    CppSQLite3Query other = m_db.RunQuery("SELECT name FROM item", nullptr);
    assigned = other;
    EXPECT_STREQ(assigned.ColumnText(0), "a");
}

TEST_F(CppSQLite3Test, StepFailureFinalisesAndThrowsTheEngineError) {
    // The smallest 64-bit integer is written as a subtraction because its digits alone exceed the
    // largest one and would be read as a real number. It has no positive counterpart, so abs()
    // fails on it.
    m_db.ExecuteStatement(
        "CREATE TABLE big(v INTEGER);INSERT INTO big VALUES(1);"
        "INSERT INTO big VALUES(-9223372036854775807 - 1)",
        nullptr, nullptr);
    // ORDER BY rowid puts abs(1) first: the step inside RunQuery succeeds and the failure comes at
    // the later Step, which throws.
    CppSQLite3Query query = m_db.RunQuery("SELECT abs(v) FROM big ORDER BY rowid", nullptr);
    ASSERT_FALSE(query.AtEnd());
    EXPECT_EQ(Raised([&] { query.Step(); }), "SQLITE_ERROR[1]: integer overflow");
    // The cursor has let go of its statement, so a loop that tests AtEnd stops after the
    // exception.
    EXPECT_TRUE(query.IsNull());
    EXPECT_TRUE(query.AtEnd());
}

TEST_F(CppSQLite3Test, ExecuteStatementRunsEveryStatementAndCountsTheLast) {
    int changes = -1;
    // The UPDATE changes two rows and the DELETE one, so a count of 1 is that of the last
    // statement, not the sum of 3. The remaining name, 'bx', shows that the first statement ran
    // too.
    EXPECT_EQ(m_db.ExecuteStatement("UPDATE item SET name=name||'x'; DELETE FROM item WHERE id=1", nullptr,
                                    &changes),
              1);
    EXPECT_EQ(changes, 1);
    CppSQLite3Query query = m_db.RunQuery("SELECT name FROM item", nullptr);
    EXPECT_STREQ(query.ColumnText(0), "bx");

    CString error;
    EXPECT_EQ(Raised([&] { m_db.ExecuteStatement("INSERT INTO item VALUES(9,NULL)", &error, &changes); }),
              "SQLITE_CONSTRAINT[19]: NOT NULL constraint failed: item.name");
    EXPECT_EQ(error, L"NOT NULL constraint failed: item.name");
}

TEST_F(CppSQLite3Test, PreparedStatementBindsBytesAndCountsChanges) {
    m_db.ExecuteStatement("CREATE TABLE doc(id INTEGER, body BLOB)", nullptr, nullptr);
    m_db.ExecuteStatement("INSERT INTO doc VALUES(1,NULL);INSERT INTO doc VALUES(2,NULL)", nullptr, nullptr);
    // The NUL in the middle would cut the value to one byte if it were handled as C text.
    const char bytes[] = {'a', 0, 'b'};
    CppSQLite3Statement update = m_db.PrepareStatement("UPDATE doc SET body=? WHERE id=1");
    // Parameters count from 1. The value is not bound again before the second run, and the query
    // after it still reads all three bytes.
    update.BindBlob(1, bytes, 3);
    EXPECT_EQ(update.Execute(nullptr), 1);
    // A reset statement runs again.
    EXPECT_EQ(update.Execute(nullptr), 1);
    CppSQLite3Query query = m_db.RunQuery("SELECT body FROM doc WHERE id=1", nullptr);
    int size = 0;
    const unsigned char* read = query.ColumnBlob(0, &size);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(read), size), std::string(bytes, 3));

    // The statement has one placeholder, so index 5 is out of range.
    EXPECT_EQ(Raised([&] { update.BindBlob(5, bytes, 3); }), "SQLITE_RANGE[25]: Error binding blob param");
    // A failed prepare raises the code with an empty text here, unlike RunQuery, which adds the
    // engine's message.
    EXPECT_EQ(Raised([&] { m_db.PrepareStatement("UPDATE nothing SET x=1"); }), "SQLITE_ERROR[1]: ");

    // Id 1 is taken while the name 'dup' is free, so the failure names item.id.
    CppSQLite3Statement failing = m_db.PrepareStatement("INSERT INTO item VALUES(1,'dup')");
    CString error;
    EXPECT_EQ(Raised([&] { failing.Execute(&error); }),
              "SQLITE_CONSTRAINT[19]: UNIQUE constraint failed: item.id");
    EXPECT_EQ(error, L"UNIQUE constraint failed: item.id");
    failing.Release();
    EXPECT_EQ(Raised([&] { failing.Execute(nullptr); }),
              "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer");
}

TEST_F(CppSQLite3Test, ColumnMetadata) {
    const char* type = nullptr;
    const char* collation = nullptr;
    int notNull = 0, primary = 0, autoIncrement = 0;
    EXPECT_EQ(m_db.GetColumnMetadata("item", "name", &type, &collation, &notNull, &primary, &autoIncrement,
                                     nullptr),
              1);
    EXPECT_STREQ(type, "VARCHAR(20)");
    EXPECT_EQ(notNull, 1);
    EXPECT_EQ(primary, 0);
    EXPECT_EQ(
        m_db.GetColumnMetadata("item", "id", &type, &collation, &notNull, &primary, &autoIncrement, nullptr),
        1);
    EXPECT_EQ(primary, 1);
    CString error;
    EXPECT_EQ(Raised([&] {
                  m_db.GetColumnMetadata("item", "none", &type, &collation, &notNull, &primary,
                                         &autoIncrement, &error);
              }),
              "SQLITE_ERROR[1]: no such table column: item.none");
    EXPECT_EQ(error, L"no such table column: item.none");
}

// Closing a connection left the planner without statistics, so the read of a sheet's pending
// attachments ("SHEETID = ? AND RECORDID IN (records of a site)") went through the SHEETID index,
// that is every attachment row of the sheet, instead of the RECORDID index of the site's records.
// A connection now gathers the statistics its queries lacked when it closes, unless a transaction
// is open.
TEST_F(CppSQLite3Test, ClosingGathersStatisticsForTheIndexesItsQueriesUsed) {
    // The same text is explained and run, so the plan looked at is that of the query the
    // connection ran.
    const char* pending =
        "SELECT ATTID FROM att WHERE SHEETID = 5 AND RECORDID IN (SELECT RECID FROM sheet WHERE SITEID = 7) "
        "ORDER BY ATTID";
    // Uses the plain SQLite API on a connection of its own, so looking at a plan gathers no
    // statistics and shows only what is stored in the file. Column 3 of EXPLAIN QUERY PLAN is the
    // readable description of a step.
    auto plan = [&](const std::filesystem::path& file) {
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        sqlite3_stmt* statement = nullptr;
        std::string text;
        if (sqlite3_prepare_v2(db, (std::string("EXPLAIN QUERY PLAN ") + pending).c_str(), -1, &statement,
                               nullptr) == SQLITE_OK)
            while (sqlite3_step(statement) == SQLITE_ROW)
                text += reinterpret_cast<const char*>(sqlite3_column_text(statement, 3)) + std::string(";");
        // Finalised before closing, because sqlite3_close refuses while a statement is open.
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return text;
    };
    struct Case {
        const char* name;
        bool openTransaction;
        const char* index;
    } cases[] = {
        {"closed after its reads", false, "USING INDEX att_RECORDIDIDX"},
        {"closed inside a transaction", true, "USING INDEX att_SHEETIDIDX"},
    };
    int n = 0;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Each case has its own file, stats1.db and stats2.db, so the second does not start with
        // the statistics of the first.
        const CString name = FormatText(L"stats%d.db", ++n).c_str();
        CppSQLite3DB db;
        ASSERT_EQ(db.OpenDatabase(m_folder / name, nullptr), 1);
        // All 9,000 attachments have SHEETID 5, while i % 300 = 7 holds for 10 of the 3,000
        // sheets, and (i + 2) / 3 gives each sheet three attachments. The RECORDID index thus
        // leads to 30 rows where the SHEETID index leads to 9,000.
        db.ExecuteStatement(
            "CREATE TABLE sheet(RECID INT PRIMARY KEY, SITEID INT);"
            "CREATE INDEX sheet_SITEIDIDX ON sheet(SITEID);"
            "CREATE TABLE att(ATTID INT PRIMARY KEY, SHEETID INT, RECORDID INT);"
            "CREATE INDEX att_SHEETIDIDX ON att(SHEETID);"
            "CREATE INDEX att_RECORDIDIDX ON att(RECORDID);"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
            "INSERT INTO sheet SELECT i, i % 300 FROM n;"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 9000) "
            "INSERT INTO att SELECT i, 5, (i + 2) / 3 FROM n;",
            nullptr, nullptr);
        ASSERT_EQ(plan(m_folder.path() / std::string(name.ToUtf8().GetString())).find("att_RECORDIDIDX"),
                  std::string::npos)
            << "without statistics the sheet's index is taken";
        if (row.openTransaction)
            db.ExecuteStatement("BEGIN", nullptr, nullptr);
        // The rows are not needed, only that this connection ran the query. The temporary cursor
        // ends with the statement, so none is open at the close.
        db.RunQuery(pending, nullptr);
        db.CloseDatabase();
        std::string text = plan(m_folder.path() / std::string(name.ToUtf8().GetString()));
        EXPECT_NE(text.find(row.index), std::string::npos) << text;
    }
}

}  // namespace

// A commit that leaves the WAL at 1,000 frames checkpoints it into the database file, as SQLite does
// by itself; deferred, the file waits until the connection is asked, and asking again finds nothing due.
TEST_F(CppSQLite3Test, WalCheckpointsRunAtTheirCommitOrWhenAskedWhileDeferred) {
    for (bool defer : {false, true}) {
        SCOPED_TRACE(defer ? "deferred" : "at the commit");
        const char* name = defer ? "deferred.db" : "at-commit.db";
        const std::filesystem::path file = m_folder.path() / name;
        CppSQLite3DB db;
        ASSERT_EQ(db.OpenDatabase(m_folder / CString::FromUtf8(name), nullptr), 1);
        // Without synchronous writes the 1,200 commits below do not wait for the disk.
        db.ExecuteStatement("PRAGMA journal_mode=WAL;PRAGMA synchronous=OFF;CREATE TABLE t(v TEXT)", nullptr,
                            nullptr);
        db.DeferCheckpoints(defer);
        // The baseline for the sizes below, taken before any row is inserted.
        const auto empty = std::filesystem::file_size(file);
        // One commit a row of half a page: well over 1,000 frames.
        for (int i = 0; i < 1200; ++i)
            db.ExecuteStatement("INSERT INTO t VALUES(printf('%.2000c', 'x'))", nullptr, nullptr);
        const auto written = std::filesystem::file_size(file);
        if (defer) {
            EXPECT_EQ(written, empty) << "nothing is checkpointed before it is asked for";
            EXPECT_TRUE(db.CheckpointIfDue());
            // Two rows of 2,000 characters fit a page of 4,096 bytes, so 1,200 rows fill about 600
            // pages; 500 leaves a margin.
            EXPECT_GT(std::filesystem::file_size(file), empty + 500 * 4096);
        } else {
            // Rows committed after the last automatic checkpoint may still be only in the WAL, so
            // the file need not hold the whole table.
            EXPECT_GT(written, empty + 500 * 4096);
        }
        const auto checkpointed = std::filesystem::file_size(file);
        EXPECT_TRUE(db.CheckpointIfDue());
        EXPECT_EQ(std::filesystem::file_size(file), checkpointed);
        // A read sees the WAL and the file together, so all rows count wherever they lie.
        CppSQLite3Query count = db.RunQuery("SELECT COUNT(*) FROM t", nullptr);
        EXPECT_EQ(count.ColumnInt64(0), 1200);
    }
}
