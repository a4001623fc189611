// Record ids in blocks, with the statements counted in the SQL log. On MariaDB each test works in
// a database of its own, so that SYSDBFLOWID is its own too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DbTestSupport.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "common/AppLogCapture.h"

namespace {

class DbNextIdTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        UseOwnDatabase();
        m_table = Table(L"ITEMS");
        Exec(L"CREATE TABLE " + m_table + L"(ITEMID INT, NAME VARCHAR(20))");
    }

    void CreateFlowTable() {
        Exec(
            L"CREATE TABLE IF NOT EXISTS SYSDBFLOWID(TABLENAME VARCHAR(100), FIELDNAME VARCHAR(100), "
            L"MAXRECDID INT)");
    }

    // The stored marks of the test table's pair, joined by ",".
    CString Marks() {
        COXRecordSet rows;
        CString upper = m_table;
        upper.MakeUpper();
        EXPECT_EQ(m_db->ReadQueryRecords(L"SELECT MAXRECDID FROM SYSDBFLOWID WHERE TABLENAME='" + upper +
                                             L"' AND FIELDNAME='ITEMID' ORDER BY MAXRECDID",
                                         &rows, nullptr),
                  1);
        CString marks;
        for (int i = 0; i < rows.GetCount(); ++i)
            marks += (i ? L"," : L"") + rows.GetAt(i)->GetValue(L"MAXRECDID");
        return marks;
    }

    int Next(int block, CString* error = nullptr) {
        return m_db->GetNextID(m_table, L"ItemId", error, block);
    }

    CString m_table;
};

TEST_P(DbNextIdTest, BlockOfTwentyIsServedFromMemory) {
    CreateFlowTable();
    AppLogCapture sqlLog(3, g_SQLLogger);
    EXPECT_EQ(Next(1), 1);
    EXPECT_EQ(Marks(), L"21");
    size_t statements = sqlLog.Lines().size();
    for (int id = 2; id <= 20; ++id)
        ASSERT_EQ(Next(1), id);
    EXPECT_EQ(sqlLog.Lines().size(), statements);
    EXPECT_EQ(Next(1), 21);
    EXPECT_EQ(Marks(), L"41");
    // Names in any case share the row and the block.
    EXPECT_EQ(m_db->GetNextID(CString(m_table).MakeLower(), L"itemid", nullptr, 1), 22);
    EXPECT_EQ(Marks(), L"41");
}

TEST_P(DbNextIdTest, NewPairContinuesAfterTheTablesHighestId) {
    CreateFlowTable();
    Exec(L"INSERT INTO " + m_table + L" VALUES(57,'a'),(3,'b')");
    EXPECT_EQ(Next(0), 58);
    EXPECT_EQ(Marks(), L"59");
}

TEST_P(DbNextIdTest, TableAtTheLargestIdHasNoneLeft) {
    CreateFlowTable();
    Exec(L"INSERT INTO " + m_table + L" VALUES(2147483647,'last')");
    CString error;
    EXPECT_EQ(Next(1, &error), -1);
    EXPECT_GE(error.Find(L"No record id left"), 0) << Utf8(error);
    EXPECT_EQ(Marks(), L"");
}

TEST_P(DbNextIdTest, BlockOfOneReadsAndWritesEveryTime) {
    CreateFlowTable();
    AppLogCapture sqlLog(3, g_SQLLogger);
    EXPECT_EQ(Next(0), 1);
    size_t first = sqlLog.Lines().size();
    EXPECT_EQ(Next(0), 2);
    EXPECT_EQ(Marks(), L"3");
    // Read and update: two statements a call.
    EXPECT_EQ(sqlLog.Lines().size(), first + 2 + 1);
    Exec(L"UPDATE SYSDBFLOWID SET MAXRECDID=40");
    EXPECT_EQ(Next(0), 40);
    EXPECT_EQ(Marks(), L"41");
}

TEST_P(DbNextIdTest, StoredMarkBelowTheBlockInMemoryIsIgnored) {
    CreateFlowTable();
    for (int id = 1; id <= 20; ++id)
        ASSERT_EQ(Next(1), id);
    Exec(L"UPDATE SYSDBFLOWID SET MAXRECDID=5");
    EXPECT_EQ(Next(1), 21);
    EXPECT_EQ(Marks(), L"41");
}

TEST_P(DbNextIdTest, EmptyTableNameTouchesNothing) {
    AppLogCapture sqlLog(3, g_SQLLogger);
    EXPECT_EQ(m_db->GetNextID(L"", L"ID", nullptr, 1), -1);
    EXPECT_EQ(m_db->GetNextID(nullptr, L"ID", nullptr, 1), -1);
    EXPECT_TRUE(sqlLog.Lines().empty());
}

// Regression: a failed read of SYSDBFLOWID counted as "no row", so ids were handed out without a
// stored mark and came out again after a restart.
TEST_P(DbNextIdTest, MissingFlowTableAnswersMinusOneAndWritesNothing) {
    CString error;
    EXPECT_EQ(Next(1, &error), -1);
    EXPECT_GE(error.Find(L"SYSDBFLOWID"), 0) << Utf8(error);
    EXPECT_EQ(Next(1, &error), -1);
    CreateFlowTable();
    EXPECT_EQ(Next(1), 1);
    EXPECT_EQ(Marks(), L"21");
}

// Regression: a row whose MAXRECDID was 0 got a second row for the pair.
TEST_P(DbNextIdTest, RowWithZeroIsUpdatedNotDoubled) {
    CreateFlowTable();
    CString upper = m_table;
    upper.MakeUpper();
    Exec(L"INSERT INTO SYSDBFLOWID VALUES('" + upper + L"','ITEMID',0)");
    Exec(L"INSERT INTO " + m_table + L" VALUES(7,'a')");
    EXPECT_EQ(Next(1), 8);
    EXPECT_EQ(Marks(), L"28");
}

// Regression: a refused write of the mark still handed the id out, and the block stayed cached.
TEST_P(DbNextIdTest, RefusedUpdateAnswersMinusOneEveryTime) {
    CreateFlowTable();
    CString upper = m_table;
    upper.MakeUpper();
    Exec(L"INSERT INTO SYSDBFLOWID VALUES('" + upper + L"','ITEMID',5)");
    if (IsMySql())
        Exec(
            L"CREATE TRIGGER FROZEN BEFORE UPDATE ON SYSDBFLOWID FOR EACH ROW "
            L"SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='marks are frozen'");
    else
        Exec(
            L"CREATE TRIGGER FROZEN BEFORE UPDATE ON SYSDBFLOWID BEGIN SELECT RAISE(ABORT,'marks are "
            L"frozen'); END");
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        CString error;
        EXPECT_EQ(Next(1, &error), -1);
        EXPECT_GE(error.Find(L"marks are frozen"), 0) << Utf8(error);
    }
    EXPECT_EQ(Marks(), L"5");
    Exec(L"DROP TRIGGER FROZEN");
    EXPECT_EQ(Next(1), 5);
    EXPECT_EQ(Next(1), 6);
    EXPECT_EQ(Marks(), L"25");
}

// Counts the observer's calls and hands out its own ids.
class AllocatingConsumer : public IDbConsumer {
public:
    int RemoveNewConnection(IDbConnection*) override { return 1; }
    int GetNextRecordID(const wchar_t* table, const wchar_t* field, CString* error, int block) override {
        calls.push_back(CString(table) + L"." + field + (block ? L"/20" : L"/1"));
        if (error)
            *error = L"from the observer";
        return 500 + static_cast<int>(calls.size());
    }
    std::vector<CString> calls;
};

TEST_P(DbNextIdTest, ObserverTakesAllocationOver) {
    AllocatingConsumer consumer;
    m_db->SetDbConsumer(&consumer);
    AppLogCapture sqlLog(3, g_SQLLogger);
    CString error;
    EXPECT_EQ(Next(1, &error), 501);
    EXPECT_EQ(m_db->GetNextID(L"", L"", nullptr, 0), 502);
    EXPECT_EQ(error, L"from the observer");
    EXPECT_EQ(consumer.calls, (std::vector<CString>{m_table + L".ItemId/20", L"./1"}));
    EXPECT_TRUE(sqlLog.Lines().empty());
    m_db->SetDbConsumer(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Engines, DbNextIdTest, AllEngines(), EngineName);

}  // namespace
