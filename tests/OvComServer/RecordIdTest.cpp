// Record ids of the SQL service: blocks, the SYSDBFLOWID mark, threads and processes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <set>
#include <thread>
#include <variant>

#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "ServerTestSupport.h"
#include "common/ChildTest.h"

// Checks that the service hands out whole-number record ids without repeats, on SQLite and on
// MariaDB. SYSDBFLOWID stores a mark for a table and field, which is the next id not yet reserved;
// an allocation moves the mark on and may keep the rest of a block in memory. The tests change the
// mark behind the service's back, make its write or read fail, and let threads compete for one
// mark. The last test starts two copies of a disabled child test, hands them the database through
// environment variables, and compares the ids they leave in files.
extern char** environ;

namespace {

// There is no unique key here, so the database itself would accept a second row for the same table
// and field; the cases count the rows for that reason. MAXRECDID may be NULL, which one case uses
// as an emptied mark.
const wchar_t kFlowTable[] =
    L"CREATE TABLE SYSDBFLOWID(TABLENAME VARCHAR(50),FIELDNAME VARCHAR(50) NULL,MAXRECDID INT)";

class RecordIdTest : public ServerEngineTest {
protected:
    // The base SetUp returns here even after it skipped or failed, so its outcome is checked
    // before any SQL runs. Each test then starts with an empty mark table.
    void SetUp() override {
        ServerEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Exec(kFlowTable);
    }

    // The stored mark of the table's field; empty text without a row.
    CString Mark(const wchar_t* table, const wchar_t* field) {
        CString sql;
        // The names are compared as written, so callers pass the upper-case form under which the
        // service stores them: ids asked for as news and id are looked up as NEWS and ID.
        sql.Format(L"SELECT MAXRECDID FROM SYSDBFLOWID WHERE TABLENAME='%s' AND FIELDNAME='%s'", table,
                   field);
        return Scalar(sql);
    }
};

// One step of a case: a statement to run, or an allocation and the id it must answer.
struct Allocate {
    const wchar_t* table;
    const wchar_t* field;
    // 0 reserves a single id and 1 reserves twenty: from a mark of 100 the stored mark becomes 101
    // or 120.
    int block;
    int expected;
};
using Step = std::variant<const wchar_t*, Allocate>;

// The steps run in order, and the table, field and mark are checked once after the last of them.
struct IdCase {
    const char* name;
    std::vector<Step> steps;
    const wchar_t* table;
    const wchar_t* field;
    const wchar_t* mark;  // the stored mark at the end
};

// The cases share one service and one database, and ids held in memory outlast a case, so each
// case needs table names of its own.
TEST_P(RecordIdTest, EdgeCases) {
    // Two results are easy to misread. In the emptied case the first NULL gives 31, the column's
    // largest value 30 plus 1, and leaves the mark at 32; with the table emptied too, the next id
    // is 32, where the last block ended, and not 1. In the case of names that join alike, AB with
    // C holds 101 to 119 in memory, so a cache keyed by the plain joined text would answer 101 for
    // A with BC instead of 500.
    std::vector<IdCase> cases = {
        {"no row: the column's largest value plus 1, then the stored mark",
         {L"CREATE TABLE news (id INT)", L"INSERT INTO news (id) VALUES (41)",
          Allocate{L"news", L"id", 0, 42}, Allocate{L"news", L"id", 0, 43}},
         L"NEWS",
         L"ID",
         L"44"},
        {"a block of 20 from 100 serves 19 ids from memory",
         {L"INSERT INTO SYSDBFLOWID (TABLENAME, FIELDNAME, MAXRECDID) VALUES ('B20', 'ID', 100)",
          Allocate{L"b20", L"id", 1, 100},
          // Moved by hand: the next 19 ids do not read it.
          L"UPDATE SYSDBFLOWID SET MAXRECDID=500 WHERE TABLENAME='B20'", Allocate{L"B20", L"ID", 1, 101},
          Allocate{L"B20", L"ID", 1, 102}, Allocate{L"B20", L"ID", 1, 103}, Allocate{L"B20", L"ID", 1, 104},
          Allocate{L"B20", L"ID", 1, 105}, Allocate{L"B20", L"ID", 1, 106}, Allocate{L"B20", L"ID", 1, 107},
          Allocate{L"B20", L"ID", 1, 108}, Allocate{L"B20", L"ID", 1, 109}, Allocate{L"B20", L"ID", 1, 110},
          Allocate{L"B20", L"ID", 1, 111}, Allocate{L"B20", L"ID", 1, 112}, Allocate{L"B20", L"ID", 1, 113},
          Allocate{L"B20", L"ID", 1, 114}, Allocate{L"B20", L"ID", 1, 115}, Allocate{L"B20", L"ID", 1, 116},
          Allocate{L"B20", L"ID", 1, 117}, Allocate{L"B20", L"ID", 1, 118}, Allocate{L"B20", L"ID", 1, 119},
          Allocate{L"B20", L"ID", 1, 500}},
         L"B20",
         L"ID",
         L"520"},
        {"a block of 20 serves a call of block size 1",
         {L"INSERT INTO SYSDBFLOWID (TABLENAME, FIELDNAME, MAXRECDID) VALUES ('MIX', 'ID', 100)",
          Allocate{L"MIX", L"ID", 1, 100}, Allocate{L"MIX", L"ID", 1, 101}, Allocate{L"MIX", L"ID", 0, 102}},
         L"MIX",
         L"ID",
         L"120"},
        {"a lowered mark: the allocation goes on at the block's end",
         {L"INSERT INTO SYSDBFLOWID (TABLENAME, FIELDNAME, MAXRECDID) VALUES ('LOW', 'ID', 10)",
          Allocate{L"LOW", L"ID", 0, 10}, L"UPDATE SYSDBFLOWID SET MAXRECDID=5 WHERE TABLENAME='LOW'",
          Allocate{L"LOW", L"ID", 0, 11}},
         L"LOW",
         L"ID",
         L"12"},
        {"a mark raised by another writer between two ids: the next follows it",
         {L"INSERT INTO SYSDBFLOWID (TABLENAME, FIELDNAME, MAXRECDID) VALUES ('RAISED', 'ID', 10)",
          Allocate{L"RAISED", L"ID", 0, 10}, Allocate{L"RAISED", L"ID", 0, 11},
          L"UPDATE SYSDBFLOWID SET MAXRECDID=50 WHERE TABLENAME='RAISED'", Allocate{L"RAISED", L"ID", 0, 50},
          Allocate{L"RAISED", L"ID", 0, 51}},
         L"RAISED",
         L"ID",
         L"52"},
        {"a mark emptied by another writer between two ids: the column's largest value or the block's end",
         {L"CREATE TABLE emptied (ID INT)", L"INSERT INTO emptied (ID) VALUES (30)",
          L"INSERT INTO SYSDBFLOWID (TABLENAME, FIELDNAME, MAXRECDID) VALUES ('EMPTIED', 'ID', 5)",
          Allocate{L"emptied", L"ID", 0, 5},
          L"UPDATE SYSDBFLOWID SET MAXRECDID=NULL WHERE TABLENAME='EMPTIED'",
          Allocate{L"emptied", L"ID", 0, 31},
          L"UPDATE SYSDBFLOWID SET MAXRECDID=NULL WHERE TABLENAME='EMPTIED'", L"DELETE FROM emptied",
          Allocate{L"emptied", L"ID", 0, 32}},
         L"EMPTIED",
         L"ID",
         L"33"},
        {"a mark of 0 takes the column's largest value",
         {L"CREATE TABLE zeroed (ID INT)", L"INSERT INTO zeroed (ID) VALUES (7)",
          L"INSERT INTO SYSDBFLOWID (TABLENAME, FIELDNAME, MAXRECDID) VALUES ('ZEROED', 'ID', 0)",
          Allocate{L"zeroed", L"ID", 0, 8}},
         L"ZEROED",
         L"ID",
         L"9"},
        {"names that join alike keep blocks of their own",
         {L"INSERT INTO SYSDBFLOWID (TABLENAME, FIELDNAME, MAXRECDID) VALUES ('AB', 'C', 100)",
          L"INSERT INTO SYSDBFLOWID (TABLENAME, FIELDNAME, MAXRECDID) VALUES ('A', 'BC', 500)",
          Allocate{L"AB", L"C", 1, 100}, Allocate{L"A", L"BC", 0, 500}},
         L"A",
         L"BC",
         L"501"},
        {"an empty field name without a row starts at 1",
         {Allocate{L"NOFIELD", L"", 0, 1}, Allocate{L"NOFIELD", L"", 0, 2}},
         L"NOFIELD",
         L"",
         L"3"},
    };
    for (const IdCase& row : cases) {
        SCOPED_TRACE(row.name);
        for (const Step& step : row.steps) {
            // get_if answers null when the step holds the other alternative, so whatever passes
            // this branch is an Allocate.
            if (const auto* sql = std::get_if<const wchar_t*>(&step)) {
                Exec(*sql);
                continue;
            }
            const Allocate& call = std::get<Allocate>(step);
            CString error;
            EXPECT_EQ(service.GetNextRecordID(call.table, call.field, &error, call.block), call.expected)
                << Utf8(error);
        }
        EXPECT_EQ(Mark(row.table, row.field), row.mark);
        CString count;
        // Counting by table name alone is enough, because no case uses two fields of the same
        // table.
        count.Format(L"SELECT COUNT(*) AS N FROM SYSDBFLOWID WHERE TABLENAME='%s'", row.table);
        EXPECT_EQ(Scalar(count), L"1") << "one row per table and field";
    }
}

// No table SHARED is created: ids come from the mark alone.
TEST_P(RecordIdTest, ThreadsGetUniqueIdsAndTheMarkStaysAbove) {
    constexpr int kThreads = 8, kIds = 200;
    // Sized before the threads start, so each thread appends to its own inner vector and no lock
    // is needed.
    std::vector<std::vector<int>> taken(kThreads);
    std::vector<std::function<void()>> bodies;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it; by reference, threads could
        // write to the wrong vector. t % 2 below mixes single ids with blocks of twenty on the
        // same mark.
        bodies.push_back([&, t] {
            for (int i = 0; i < kIds; ++i)
                taken[t].push_back(service.GetNextRecordID(L"SHARED", L"ID", nullptr, t % 2));
        });
    }
    RunThreadsWithin(std::move(bodies), std::chrono::seconds(90));
    std::set<int> unique;
    for (const std::vector<int>& ids : taken) {
        for (int id : ids) {
            ASSERT_GT(id, 0);
            EXPECT_TRUE(unique.insert(id).second) << "id " << id << " handed out twice";
        }
    }
    EXPECT_EQ(unique.size(), static_cast<size_t>(kThreads * kIds));
    // The set is ordered, so rbegin is the largest id. The mark may lie well above it, since ids
    // left in a block are reserved but not handed out.
    EXPECT_GT(COXStringHelper::ParseINT(Mark(L"SHARED", L"ID")), *unique.rbegin());
}

// The outcome of the mark's UPDATE was not looked at: when the write failed, the ids were handed
// out anyway and the next start handed them out again.
TEST_P(RecordIdTest, AFailedMarkWriteHandsOutNothing) {
    // This first call creates the row, so that the later calls have to UPDATE it and meet the
    // trigger.
    int first = service.GetNextRecordID(L"GUARDED", L"ID", nullptr, 0);
    ASSERT_EQ(first, 1);
    // The engines raise an error from a trigger in different ways, but both pass on the text that
    // the loop looks for.
    Exec(IsMySql() ? L"CREATE TRIGGER refuse_mark BEFORE UPDATE ON SYSDBFLOWID FOR EACH ROW "
                     L"SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='mark refused'"
                   : L"CREATE TRIGGER refuse_mark BEFORE UPDATE ON SYSDBFLOWID "
                     L"BEGIN SELECT RAISE(ABORT, 'mark refused'); END");
    // The second try shows that the first failure left no reserved id in memory to be handed out.
    for (int i = 0; i < 2; ++i) {
        CString error;
        EXPECT_EQ(service.GetNextRecordID(L"GUARDED", L"ID", &error, 0), -1);
        EXPECT_NE(error.Find(L"mark refused"), -1) << Utf8(error);
    }
    Exec(L"DROP TRIGGER refuse_mark");
    service.ReleaseAllConnections();  // as a restart would
    // The refused writes left the mark at 2. This call takes 2 and moves it to 3; the next
    // reserves 3 to 22, hence the final 23.
    EXPECT_EQ(service.GetNextRecordID(L"GUARDED", L"ID", nullptr, 0), 2);
    EXPECT_EQ(service.GetNextRecordID(L"GUARDED", L"ID", nullptr, 1), 3);
    EXPECT_EQ(Mark(L"GUARDED", L"ID"), L"23");
}

// Names went into "SELECT MAX(%s) ... FROM %s" as given, from remote callers too.
TEST_P(RecordIdTest, NamesThatAreNotNamesAreRefused) {
    // An empty table name is refused, whereas an empty field name is accepted, as the last edge
    // case shows.
    for (const wchar_t* table : {L"T; DROP TABLE SYSDBFLOWID", L"T'", L""}) {
        CString error;
        EXPECT_EQ(service.GetNextRecordID(table, L"ID", &error, 0), -1);
        EXPECT_FALSE(error.IsEmpty());
    }
    CString error;
    EXPECT_EQ(service.GetNextRecordID(L"T", L"ID) FROM X --", &error, 0), -1);
    EXPECT_FALSE(error.IsEmpty());
    // The mark table must still exist, and the refused calls must not have left a row in it.
    EXPECT_EQ(service.IsHasTable(L"SYSDBFLOWID", -1, nullptr), 1);
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) AS N FROM SYSDBFLOWID"), L"0");
}

// A missing mark table must be reported as an error, not taken for a missing row, which would
// start the ids at 1.
TEST_P(RecordIdTest, AFailedReadAnswersMinusOne) {
    Exec(L"DROP TABLE SYSDBFLOWID");
    CString error;
    EXPECT_EQ(service.GetNextRecordID(L"T", L"ID", &error, 0), -1);
    EXPECT_FALSE(error.IsEmpty());
}

// Two processes ------------------------------------------------------------------------------

const char kChildEngine[] = "ORVO_IDS_CHILD_ENGINE";
// Holds a database name for MariaDB and a file path for SQLite.
const char kChildDatabase[] = "ORVO_IDS_CHILD_DATABASE";
const char kChildOutput[] = "ORVO_IDS_CHILD_OUTPUT";
// Used by the child as its loop count and by the parent as the expected number of lines, so the
// two agree.
constexpr int kChildIds = 300;

// The name must match the child's suite and test exactly, including the DISABLED_ prefix that
// keeps GoogleTest from running it in an ordinary run.
pid_t StartChild(const std::vector<std::string>& variables) {
    return orvo_test::StartChildTest("RecordIdChild.DISABLED_TakesIds", variables);
}

TEST_P(RecordIdTest, TwoProcessesGetDisjointIds) {
    std::string database = IsMySql() ? Utf8(info.DatabaseName) : Utf8(info.DBFilePath);
    std::vector<pid_t> children;
    std::vector<CString> outputs;
    for (int i = 0; i < 2; ++i) {
        CString name;
        name.Format(L"ids%d.txt", i);
        outputs.push_back(m_folder / name);
        children.push_back(StartChild({std::string(kChildEngine) + "=" + (IsMySql() ? "mariadb" : "sqlite"),
                                       std::string(kChildDatabase) + "=" + database,
                                       std::string(kChildOutput) + "=" + Utf8(outputs.back())}));
        ASSERT_GT(children.back(), 0);
    }
    // One deadline covers both children together, not 90 seconds for each.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    for (pid_t child : children)
        EXPECT_EQ(orvo_test::WaitChildTest(child, deadline), 0);

    std::set<int> unique;
    for (const CString& output : outputs) {
        std::ifstream in(Utf8(output));
        int count = 0;
        // Reading stops at the end of the file or at the first text that is no number, so a child
        // that broke off early shows up in the count.
        for (int id; in >> id; ++count) {
            EXPECT_GT(id, 0);
            EXPECT_TRUE(unique.insert(id).second) << "id " << id << " taken by both processes";
        }
        EXPECT_EQ(count, kChildIds);
    }
    // The check for an empty set avoids dereferencing rbegin when the children wrote nothing.
    EXPECT_GT(COXStringHelper::ParseINT(Mark(L"SHARED", L"ID")), unique.empty() ? 0 : *unique.rbegin());
}

// Runs every RecordIdTest once per engine. The child is not among them, as it learns its engine
// from the environment.
INSTANTIATE_TEST_SUITE_P(Engines, RecordIdTest, ::testing::Values(Engine::SQLite, Engine::MariaDB),
                         EngineName);

// The child of TwoProcessesGetDisjointIds: takes ids from the database the parent names and
// writes them to the parent's file, one a line.
class RecordIdChild : public ServerWorld {};

TEST_F(RecordIdChild, DISABLED_TakesIds) {
    const char* engine = std::getenv(kChildEngine);
    const char* database = std::getenv(kChildDatabase);
    const char* output = std::getenv(kChildOutput);
    ASSERT_TRUE(engine && database && output) << "started only by TwoProcessesGetDisjointIds";
    DBCONNINFO settings;
    if (std::string(engine) == "mariadb") {
        // The child looks up the server itself, so the parent passes the database name but no
        // login.
        TestServer server;
        std::string reason;
        ASSERT_EQ(TestServer::Find(server, reason), 1) << reason;
        settings = ServerInfo(CString::FromUtf8(database));
        settings.DBHost = server.host;
        settings.DatabasePort = server.port;
        settings.DBUserName = server.user;
        settings.DBUserPswd = server.password;
    } else {
        settings.DatabaseType = 4;
        settings.DBFilePath = CString::FromUtf8(database);
    }
    // Has to come before the first id is asked for, so that the service uses the parent's
    // database.
    service.SetAppDBConnInfo(0, &settings);
    std::ofstream out(output);
    for (int i = 0; i < kChildIds; ++i) {
        CString error;
        // Block size 0 reserves one id at a time, so the two processes meet at the stored mark for
        // every id; with blocks of twenty, most ids would come from memory.
        int id = service.GetNextRecordID(L"SHARED", L"ID", &error, 0);
        // A failure ends the child's test, and the parent sees it as an exit status other than 0.
        ASSERT_GT(id, 0) << Utf8(error);
        out << id << '\n';
    }
}

}  // namespace
