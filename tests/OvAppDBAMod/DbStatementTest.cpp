// Statements, batches and transactions on both engines.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "DbTestSupport.h"
#include "OvAppDBAMod/OXDBTranscation.h"
#include "common/AppLogCapture.h"

namespace {

class DbStatementTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_table = Table(L"STMT");
        // The primary key is what makes a second Insert of the same id fail, which several tests
        // use as their failing statement.
        Exec(L"CREATE TABLE " + m_table + L"(ID INT PRIMARY KEY, NAME VARCHAR(40))");
    }

    // The name is placed between single quotes as it stands, so it must not contain one. The test
    // that stores a quote binds its values instead.
    CString Insert(int id, const wchar_t* name = L"x") const {
        CString sql;
        sql.Format(L"INSERT INTO %s VALUES(%d,'%s')", m_table, id, name);
        return sql;
    }
    // Passing another connection shows what has been committed; the test's own connection also
    // counts rows of its open transaction.
    int Rows(COXDBConnection* db = nullptr) {
        return TextToInt(Scalar(L"SELECT COUNT(*) FROM " + m_table, db));
    }

    // A batch of statements; the caller keeps the items.
    static CArray<EXESQLITEM*> Batch(std::vector<EXESQLITEM>& items) {
        // The batch holds the addresses of the vector's elements, so the vector must outlive it
        // and must not grow. A later change to an item is seen by the batch without building it
        // again.
        CArray<EXESQLITEM*> batch;
        for (EXESQLITEM& item : items)
            batch.Add(&item);
        return batch;
    }
    static EXESQLITEM Item(const CString& sql, int continueOnError = 0) {
        EXESQLITEM item;
        item.SQL = sql;
        item.ContinueOnError = continueOnError;
        return item;
    }

    CString m_table;
};

TEST_P(DbStatementTest, EmptyStatementAnswersZeroAndTouchesNothing) {
    AppLogCapture sqlLog(3, g_SQLLogger);
    // The text is set beforehand so that an untouched string can be told from a cleared one. An
    // empty statement answers 0 like a failed one, but without an error text or a log line.
    CString error = L"kept";
    EXPECT_EQ(m_db->ExecuteSQL(L"", &error, nullptr), 0);
    EXPECT_EQ(m_db->ExecuteSQL(nullptr, &error, nullptr), 0);
    EXPECT_EQ(error, L"kept");
    EXPECT_EQ(m_db->ExecuteReader(L"", &error, 0, 0), nullptr);
    EXPECT_EQ(error, L"kept");
    EXPECT_TRUE(sqlLog.Lines().empty());
}

TEST_P(DbStatementTest, AffectedCounts) {
    // Starting at -1 shows that the call really wrote the count.
    int affected = -1;
    EXPECT_EQ(
        m_db->ExecuteSQL(L"INSERT INTO " + m_table + L" VALUES(1,'a'),(2,'b'),(3,'c')", nullptr, &affected),
        1);
    EXPECT_EQ(affected, 3);
    // Both names really change, from 'a' and 'b' to 'z'. MySQL by default leaves rows that already
    // hold the new value out of its count, so the engines could differ otherwise.
    EXPECT_EQ(m_db->ExecuteSQL(L"UPDATE " + m_table + L" SET NAME='z' WHERE ID<3", nullptr, &affected), 1);
    EXPECT_EQ(affected, 2);
    // A statement that matches no row is still a success: the result is 1 and only the count is 0.
    EXPECT_EQ(m_db->ExecuteSQL(L"DELETE FROM " + m_table + L" WHERE ID=9", nullptr, &affected), 1);
    EXPECT_EQ(affected, 0);
    EXPECT_EQ(m_db->ExecuteSQL(L"DELETE FROM " + m_table + L" WHERE ID=3", nullptr, &affected), 1);
    EXPECT_EQ(affected, 1);
}

TEST_P(DbStatementTest, FailuresAnswerZeroWithTheEngineTextAndLeaveTheConnectionUsable) {
    // This row is what the duplicate key case below collides with.
    Exec(Insert(1));
    struct Row {
        const char* name;
        CString sql;
        const wchar_t* sqliteText;
        const wchar_t* mysqlText;
    } rows[] = {
        {"syntax", L"INSERT INTO", L"incomplete input", L"You have an error in your SQL syntax"},
        {"missing table", L"DELETE FROM NO_SUCH_TABLE_Q", L"no such table: NO_SUCH_TABLE_Q",
         L"NO_SUCH_TABLE_Q' doesn't exist"},
        {"missing column", L"UPDATE " + m_table + L" SET 列名=1", L"no such column: 列名",
         L"Unknown column '列名'"},
        {"duplicate key", Insert(1), L"UNIQUE constraint failed", L"Duplicate entry '1'"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CString error;
        EXPECT_EQ(m_db->ExecuteSQL(row.sql, &error, nullptr), 0);
        // Find answers -1 when the text does not occur, so the table needs only a fragment of each
        // engine's message.
        EXPECT_GE(error.Find(IsMySql() ? row.mysqlText : row.sqliteText), 0) << Utf8(error);
        EXPECT_EQ(m_db->IsConnected(), 1);
    }
    Exec(Insert(2));
    EXPECT_EQ(Rows(), 2);
}

// The items insert 1, fail on a missing table, and insert 3. Stopping in a transaction takes row 1
// back, and stopping without one keeps it. With continueOnError on the failing item, rows 1 and 3
// both stay and the batch answers 1.
TEST_P(DbStatementTest, BatchWithAFailingMiddleItem) {
    struct Row {
        const char* name;
        int continueOnError, transaction;
        int result, rows;
    } rows[] = {
        {"stop, in a transaction", 0, 1, 0, 0},
        {"stop, no transaction", 0, 0, 0, 1},
        {"continue, in a transaction", 1, 1, 1, 2},
        {"continue, no transaction", 1, 0, 1, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Exec(L"DELETE FROM " + m_table);
        std::vector<EXESQLITEM> items{Item(Insert(1)),
                                      Item(L"INSERT INTO NO_SUCH_TABLE_B VALUES(1)", row.continueOnError),
                                      Item(Insert(3))};
        CArray<EXESQLITEM*> batch = Batch(items);
        CString error;
        EXPECT_EQ(m_db->ExecuteBatchSQL(&batch, &error, row.transaction), row.result);
        if (!row.result) {
            EXPECT_GE(error.Find(L"NO_SUCH_TABLE_B"), 0) << Utf8(error);
        }
        EXPECT_EQ(Rows(), row.rows);
        // No transaction is left behind.
        IDbTransaction* next = m_db->BeginTransaction();
        // BeginTransaction gives null while a transaction is open, so a pointer here proves the
        // batch ended its own. The commit leaves the connection free for the next round.
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->Commit(), 1);
    }
}

TEST_P(DbStatementTest, BatchSkipsReadItems) {
    std::vector<EXESQLITEM> items{Item(Insert(1)), Item(L""), Item(Insert(2))};
    // The item has a table name but no SQL. Run as a statement it would answer 0, yet the batch
    // succeeds and both inserts around it take effect.
    items[1].SQLTYPE = 2;
    items[1].TABLENAME = m_table;
    CArray<EXESQLITEM*> batch = Batch(items);
    EXPECT_EQ(m_db->ExecuteBatchSQL(&batch, nullptr, 1), 1);
    EXPECT_EQ(Rows(), 2);
}

TEST_P(DbStatementTest, StatementListsRunAsBatches) {
    // A list without statements is a success, unlike a single empty statement, which answers 0.
    CStringArray none;
    EXPECT_EQ(m_db->ExecuteSQLs(&none, nullptr, 1), 1);
    CStringArray list;
    list.Add(Insert(1));
    list.Add(Insert(2, L"中文"));
    EXPECT_EQ(m_db->ExecuteSQLs(&list, nullptr, 1), 1);
    EXPECT_EQ(Scalar(L"SELECT NAME FROM " + m_table + L" WHERE ID=2"), L"中文");
    // The list still holds the first two inserts, so this run already fails on its first item,
    // because id 1 exists. The two rows from the earlier run are untouched.
    list.Add(Insert(1));
    CString error;
    EXPECT_EQ(m_db->ExecuteSQLs(&list, &error, 1), 0);
    EXPECT_FALSE(error.IsEmpty());
    EXPECT_EQ(Rows(), 2);
}

TEST_P(DbStatementTest, BatchItemsWithValuesRunBound) {
    std::vector<EXESQLITEM> items{Item(L"INSERT INTO " + m_table + L" VALUES(?,?)"), Item(Insert(2))};
    // Values are given as text and fill the question marks in order, even for the INT column. The
    // question mark inside the second value is data and takes no value itself.
    items[0].VALUES.Add(L"1");
    items[0].VALUES.Add(L"it's \\ 中文 ?");
    CArray<EXESQLITEM*> batch = Batch(items);
    CString error;
    ASSERT_EQ(m_db->ExecuteBatchSQL(&batch, &error, 1), 1) << Utf8(error);
    EXPECT_EQ(Scalar(L"SELECT NAME FROM " + m_table + L" WHERE ID=1"), L"it's \\ 中文 ?");
    EXPECT_EQ(Rows(), 2);
    // A value too few fails the batch, which leaves nothing.
    Exec(L"DELETE FROM " + m_table);
    // One value is left for two question marks. The table was emptied first, so the failure cannot
    // come from a duplicate id, and the valid second insert must not stay either.
    items[0].VALUES.RemoveAt(1);
    EXPECT_EQ(m_db->ExecuteBatchSQL(&batch, &error, 1), 0);
    EXPECT_EQ(Rows(), 0);
}

// The transaction statements survive the connection closing and opening again.
TEST_P(DbStatementTest, TransactionsRunAgainAfterTheConnectionReopens) {
    // Round 0 commits id 0 and rolls back 10; round 1 commits 1 and rolls back 11. Nothing
    // connects explicitly after Close: the next BeginTransaction opens the connection again, and
    // so does the final count.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        IDbTransaction* transaction = m_db->BeginTransaction();
        ASSERT_NE(transaction, nullptr);
        Exec(Insert(round));
        EXPECT_EQ(transaction->Commit(), 1);
        transaction = m_db->BeginTransaction();
        ASSERT_NE(transaction, nullptr);
        Exec(Insert(round + 10));
        EXPECT_EQ(transaction->Rollback(), 1);
        m_db->Close();
    }
    EXPECT_EQ(Rows(), 2);
}

TEST_P(DbStatementTest, TransactionsDoNotNest) {
    IDbTransaction* first = m_db->BeginTransaction();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetConnection(), m_db.get());
    EXPECT_EQ(first->GetReserved(), 0);
    // The refused second call leaves the first transaction open and usable, as the rollback
    // further down shows.
    EXPECT_EQ(m_db->BeginTransaction(), nullptr);
    // A batch with its own transaction flag joins the current one: it neither commits nor rolls back.
    std::vector<EXESQLITEM> items{Item(Insert(1))};
    CArray<EXESQLITEM*> batch = Batch(items);
    EXPECT_EQ(m_db->ExecuteBatchSQL(&batch, nullptr, 1), 1);
    EXPECT_EQ(Rows(), 1);
    // The batch's row disappears with the outer rollback, which it could not do if the batch had
    // committed.
    EXPECT_EQ(first->Rollback(), 1);
    EXPECT_EQ(Rows(), 0);

    IDbTransaction* second = m_db->BeginTransaction();
    ASSERT_NE(second, nullptr);
    Exec(Insert(2));
    EXPECT_EQ(second->Commit(), 1);
    // A second connection sees committed rows only, so its count of 1 shows that the commit
    // reached the database.
    auto other = Open();
    EXPECT_EQ(Rows(other.get()), 1);
}

// Observes a connection: counts what it is told and hands out ids from 1000.
class CountingConsumer : public IDbConsumer {
public:
    int RemoveNewConnection(IDbConnection* connection) override {
        removed.push_back(connection);
        return 1;
    }
    int GetNextRecordID(const wchar_t* table, const wchar_t* field, CString*, int block) override {
        // A request is noted as table, dot, field, with a plus sign if block is set: table T and
        // field ID with block 1 give T.ID+.
        asked.push_back(CString(table) + L"." + field + (block ? L"+" : L""));
        return next++;
    }
    std::vector<IDbConnection*> removed;
    std::vector<CString> asked;
    int next = 1000;
};

TEST_P(DbStatementTest, InvalidateRollsBackAndTellsTheObserver) {
    CountingConsumer consumer;
    m_db->SetDbConsumer(&consumer);
    // The pointer is not kept, because Invalidate ends this transaction and the test never commits
    // or rolls it back itself.
    ASSERT_NE(m_db->BeginTransaction(), nullptr);
    Exec(Insert(1));
    EXPECT_EQ(Rows(), 1);
    m_db->Invalidate();
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(consumer.removed, std::vector<IDbConnection*>{m_db.get()});
    // The connection stays open and a new transaction may begin.
    EXPECT_EQ(m_db->IsConnected(), 1);
    IDbTransaction* next = m_db->BeginTransaction();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->Abort(), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, DbStatementTest, AllEngines(), EngineName);

// Regression: a batch whose commit failed answered 1 and left the transaction open on the
// connection, so the statements after it joined the failed transaction.
TEST(DbStatementSQLite, FailedCommitRollsBackAndEndsTheTransaction) {
    // Declared before the connections, so it is destroyed after them.
    ScratchFolder folder;
    DBCONNINFO info;
    info.DatabaseType = 4;
    info.DBFilePath = folder / L"fk.db";
    COXDBConnection db;
    db.SetConnInfo(info);
    ASSERT_EQ(db.Connect(nullptr), 1);
    // SQLite checks foreign keys per connection and usually has them off, so without this line the
    // commit below would succeed.
    ASSERT_EQ(db.ExecuteSQL(L"PRAGMA foreign_keys=ON", nullptr, nullptr), 1);
    // The deferred reference moves the check from the INSERT to the COMMIT. The child row pointing
    // at the missing parent 77 goes in without an error, and the batch fails only when it commits.
    ASSERT_EQ(db.ExecuteSQL(L"CREATE TABLE parent(id INTEGER PRIMARY KEY);"
                            L"CREATE TABLE child(id INTEGER, pid INTEGER REFERENCES parent(id) "
                            L"DEFERRABLE INITIALLY DEFERRED)",
                            nullptr, nullptr),
              1);

    AppLogCapture sqlLog(1, g_SQLLogger);
    CStringArray list;
    list.Add(L"INSERT INTO child VALUES(1, 77)");
    CString error;
    EXPECT_EQ(db.ExecuteSQLs(&list, &error, 1), 0);
    EXPECT_EQ(error, L"FOREIGN KEY constraint failed");
    std::vector<CString> lines = sqlLog.WideLines();
    ASSERT_EQ(lines.size(), 1u);
    // The code is printed in hexadecimal: 13 is 19 in decimal, the number of SQLITE_CONSTRAINT.
    EXPECT_EQ(lines[0],
              L"ERROR\tCOXDBTranscation Error\tCode = 00000013\tCode meaning = SQLITE_CONSTRAINT\tSource = "
              L"SQLite\tDescription = FOREIGN KEY constraint failed");

    // The next statement is not inside a transaction: another connection sees it at once.
    ASSERT_EQ(db.ExecuteSQL(L"INSERT INTO parent VALUES(5)", nullptr, nullptr), 1);
    COXDBConnection other;
    other.SetConnInfo(info);
    COXObject row;
    ASSERT_EQ(other.ReadRecord(L"SELECT COUNT(*) AS N FROM parent", &row, nullptr), 1);
    EXPECT_EQ(row.GetValue(L"N"), L"1");
    ASSERT_EQ(other.ReadRecord(L"SELECT COUNT(*) AS N FROM child", &row, nullptr), 1);
    EXPECT_EQ(row.GetValue(L"N"), L"0");
    // The connection must also have dropped its own record of the failed transaction, or this call
    // would give null.
    ASSERT_NE(db.BeginTransaction(), nullptr);
}

// A failing BEGIN is logged as a transaction error and gives no transaction.
TEST(DbStatementSQLite, BeginInsideAnOpenEngineTransactionGivesNone) {
    ScratchFolder folder;
    DBCONNINFO info;
    info.DatabaseType = 4;
    info.DBFilePath = folder / L"tx.db";
    COXDBConnection db;
    db.SetConnInfo(info);
    // BEGIN goes out as an ordinary statement, so the connection object holds no transaction of
    // its own. The refusal below therefore comes from SQLite and is logged, with the capture
    // started only after this line.
    ASSERT_EQ(db.ExecuteSQL(L"BEGIN", nullptr, nullptr), 1);
    AppLogCapture sqlLog(1, g_SQLLogger);
    EXPECT_EQ(db.BeginTransaction(), nullptr);
    std::vector<CString> lines = sqlLog.WideLines();
    ASSERT_EQ(lines.size(), 1u);
    // A position of 0 means that the line starts with this text; the engine's message follows
    // further on.
    EXPECT_EQ(lines[0].Find(L"ERROR\tCOXDBTranscation Error\tCode = 00000001\tCode meaning = SQLITE_ERROR\t"),
              0);
    EXPECT_GE(lines[0].Find(L"cannot start a transaction within a transaction"), 0);
}

}  // namespace
