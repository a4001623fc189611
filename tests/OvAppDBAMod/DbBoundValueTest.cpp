// Statements with bound values on both engines: values stay values, the log shows placeholders,
// and cached statements survive closing and schema changes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "DbTestSupport.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvAppDBAMod/OXDataAccessor.h"
#include "common/AppLogCapture.h"

namespace {

CStringArray Values(std::initializer_list<CString> values) {
    CStringArray array;
    for (const CString& value : values)
        array.Add(value);
    return array;
}

class DbBoundValueTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_table = Table(L"BOUND");
        Exec(L"CREATE TABLE " + m_table + L"(ID INT PRIMARY KEY, NAME VARCHAR(4000), NOTE TEXT)");
        m_insert = L"INSERT INTO " + m_table + L"(ID, NAME, NOTE) VALUES(?,?,?)";
    }

    int Rows() { return TextToInt(Scalar(L"SELECT COUNT(*) FROM " + m_table)); }

    CString m_table;
    CString m_insert;
};

TEST_P(DbBoundValueTest, ValuesRoundTripAndStayValues) {
    struct Row {
        const char* name;
        CString value;
    } rows[] = {
        {"quote", L"O'Brien's"},
        {"backslash", L"C:\\path\\n\\'"},
        {"question mark", L"why? because?"},
        {"chinese", L"中文标题：测试"},
        {"emoji", L"A😀"},
        {"injection", L"x'); DROP TABLE " + m_table + L"; --"},
        {"injection by backslash", L"\\'; DELETE FROM " + m_table + L"; #"},
        {"empty", L""},
        {"long", CString(L'长', 3000)},
    };
    int id = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CString key;
        key.Format(L"%d", ++id);
        CString error;
        int affected = -1;
        ASSERT_EQ(m_db->ExecuteSQL(m_insert, Values({key, row.value, row.value}), &error, &affected), 1)
            << Utf8(error);
        EXPECT_EQ(affected, 1);

        // Found by the value itself, read back unchanged.
        COXObject found;
        ASSERT_EQ(m_db->ReadRecord(L"SELECT ID, NOTE FROM " + m_table + L" WHERE NOTE=?", Values({row.value}),
                                   &found, &error),
                  1)
            << Utf8(error);
        EXPECT_EQ(found.GetValue(L"ID"), key);
        EXPECT_TRUE(found.GetValue(L"NOTE") == row.value);
    }
    EXPECT_EQ(Rows(), id);

    COXRecordSet all;
    CString error;
    ASSERT_EQ(m_db->ReadQueryRecords(L"SELECT NAME FROM " + m_table + L" WHERE ID>? ORDER BY ID",
                                     Values({L"0"}), &all, &error),
              1)
        << Utf8(error);
    ASSERT_EQ(all.GetCount(), id);
    for (int i = 0; i < id; ++i)
        EXPECT_TRUE(all.GetAt(i)->GetValue(L"NAME") == rows[i].value) << rows[i].name;
}

TEST_P(DbBoundValueTest, WrongValueCountFailsAndWritesNothing) {
    for (int count : {2, 4}) {
        SCOPED_TRACE(count);
        CStringArray values;
        for (int i = 0; i < count; ++i)
            values.Add(L"7");
        CString error;
        EXPECT_EQ(m_db->ExecuteSQL(m_insert, values, &error, nullptr), 0);
        CString expected;
        expected.Format(L"The statement has 3 placeholders but %d values were given", count);
        EXPECT_EQ(error, expected);
    }
    EXPECT_EQ(Rows(), 0);
}

TEST_P(DbBoundValueTest, EngineFailuresLeaveTheConnectionUsable) {
    CString error;
    ASSERT_EQ(m_db->ExecuteSQL(m_insert, Values({L"1", L"a", L"b"}), &error, nullptr), 1);
    EXPECT_EQ(m_db->ExecuteSQL(m_insert, Values({L"1", L"a", L"b"}), &error, nullptr), 0);
    EXPECT_GE(error.Find(IsMySql() ? L"Duplicate entry" : L"UNIQUE constraint failed"), 0) << Utf8(error);
    EXPECT_EQ(
        m_db->ExecuteSQL(L"SELECT NOSUCH FROM " + m_table + L" WHERE ID=?", Values({L"1"}), &error, nullptr),
        0);
    EXPECT_GE(error.Find(L"NOSUCH"), 0) << Utf8(error);
    COXObject row;
    EXPECT_EQ(m_db->ReadRecord(L"SELECT * FROM NO_SUCH_TABLE_V WHERE ID=?", Values({L"1"}), &row, &error), 0);
    EXPECT_GE(error.Find(L"NO_SUCH_TABLE_V"), 0) << Utf8(error);
    if (!IsMySql()) {
        // A bound read that fails at its step, not at its preparation, then the same statement
        // with values it takes.
        const CString parse = L"SELECT json(?) AS J";
        EXPECT_EQ(m_db->ReadRecord(parse, Values({L"{"}), &row, &error), 0);
        EXPECT_GE(error.Find(L"malformed JSON"), 0) << Utf8(error);
        ASSERT_EQ(m_db->ReadRecord(parse, Values({L"{\"a\":1}"}), &row, &error), 1) << Utf8(error);
        EXPECT_EQ(row.GetValue(L"J"), L"{\"a\":1}");
    }

    // A bound query run as a statement drops its rows; the next statements go through.
    EXPECT_EQ(m_db->ExecuteSQL(L"SELECT * FROM " + m_table + L" WHERE ID=?", Values({L"1"}), &error, nullptr),
              1)
        << Utf8(error);
    ASSERT_EQ(m_db->ExecuteSQL(m_insert, Values({L"2", L"c", L"d"}), &error, nullptr), 1) << Utf8(error);
    EXPECT_EQ(Rows(), 2);
}

// A bound query that the server ended while its rows were read (a lock wait given up, a deadlock
// between two programs on one database) left its kept statement waiting for rows that never came:
// the next run of the same statement hung the program for good. Read and run as a statement.
TEST_P(DbBoundValueTest, AQueryEndedWhileItsRowsAreReadLeavesItsStatementUsable) {
    if (GetParam() != Engine::MariaDB)
        GTEST_SKIP() << "row locks waited for through MariaDB's own client";
    CString error;
    ASSERT_EQ(m_db->ExecuteSQL(m_insert, Values({L"1", L"locked", L""}), &error, nullptr), 1) << Utf8(error);
    Exec(L"SET SESSION innodb_lock_wait_timeout=1");
    std::unique_ptr<COXDBConnection> holder = Open();
    // Found by a scan, so the lock is waited for once the rows are being sent.
    const CString locking = L"SELECT ID, NAME FROM " + m_table + L" WHERE NAME=? FOR UPDATE";
    const struct {
        const char* name;
        std::function<int(CString*)> run;
    } cases[] = {
        {"a read",
         [&](CString* text) {
             COXObject row;
             const int read = m_db->ReadRecord(locking, Values({L"locked"}), &row, text);
             return read && row.GetValue(L"NAME") == L"locked" ? 1 : 0;
         }},
        {"a statement",
         [&](CString* text) { return m_db->ExecuteSQL(locking, Values({L"locked"}), text, nullptr); }},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        ASSERT_EQ(holder->ExecuteSQL(L"START TRANSACTION", &error, nullptr), 1) << Utf8(error);
        ASSERT_EQ(holder->ExecuteSQL(locking, Values({L"locked"}), &error, nullptr), 1) << Utf8(error);
        CString given;
        EXPECT_EQ(each.run(&given), 0);
        EXPECT_GE(given.Find(L"Lock wait timeout"), 0) << Utf8(given);
        ASSERT_EQ(holder->ExecuteSQL(L"ROLLBACK", &error, nullptr), 1) << Utf8(error);
        // The same statement again, now that the row is free; a hang ends the program.
        std::packaged_task<int()> again([&] {
            CString text;
            const int ran = each.run(&text);
            EXPECT_EQ(ran, 1) << Utf8(text);
            return ran;
        });
        std::future<int> done = again.get_future();
        std::thread(std::move(again)).detach();
        if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            std::fprintf(stderr, "the statement run again after the lock wait never came back\n");
            std::_Exit(1);
        }
        EXPECT_EQ(done.get(), 1);
    }
}

TEST_P(DbBoundValueTest, LogShowsPlaceholdersNeverValues) {
    AppLogCapture sqlLog(3, g_SQLLogger);
    CString error;
    ASSERT_EQ(m_db->ExecuteSQL(m_insert, Values({L"1", L"secret-name", L"秘密"}), &error, nullptr), 1);
    EXPECT_EQ(m_db->ExecuteSQL(L"UPDATE " + m_table + L" SET NOSUCH=? WHERE ID=?",
                               Values({L"secret-2", L"1"}), &error, nullptr),
              0);
    std::vector<CString> lines = sqlLog.WideLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], L"INFO\t执行SQL成功: SQL : " + m_insert);
    EXPECT_EQ(lines[1].Find(L"ERROR\t执行SQL错误:["), 0);
    EXPECT_GE(lines[1].Find(L"SQL: UPDATE " + m_table + L" SET NOSUCH=? WHERE ID=?"), 0);
    for (const CString& line : lines) {
        EXPECT_LT(line.Find(L"secret"), 0) << Utf8(line);
        EXPECT_LT(line.Find(L"秘密"), 0) << Utf8(line);
    }
}

// Cached statements must not outlive the engine handle they were prepared on, and must follow
// the table when it changes under them.
TEST_P(DbBoundValueTest, CachedStatementsSurviveCloseAndSchemaChanges) {
    CString error;
    CString select = L"SELECT NAME FROM " + m_table + L" WHERE ID=?";
    ASSERT_EQ(m_db->ExecuteSQL(m_insert, Values({L"1", L"one", L""}), &error, nullptr), 1) << Utf8(error);
    COXObject row;
    ASSERT_EQ(m_db->ReadRecord(select, Values({L"1"}), &row, &error), 1) << Utf8(error);
    EXPECT_EQ(row.GetValue(L"NAME"), L"one");

    m_db->Close();
    EXPECT_EQ(m_db->IsConnected(), 0);
    ASSERT_EQ(m_db->ExecuteSQL(m_insert, Values({L"2", L"two", L""}), &error, nullptr), 1) << Utf8(error);

    // More statements than the cache keeps, then the first again.
    for (int i = 0; i < 20; ++i) {
        CString sql;
        sql.Format(L"SELECT NAME FROM %s WHERE ID=? AND %d=%d", m_table, i, i);
        ASSERT_EQ(m_db->ReadRecord(sql, Values({L"2"}), &row, &error), 1) << Utf8(error);
    }
    ASSERT_EQ(m_db->ReadRecord(select, Values({L"2"}), &row, &error), 1) << Utf8(error);
    EXPECT_EQ(row.GetValue(L"NAME"), L"two");

    // The table is made again with another layout.
    Exec(L"DROP TABLE " + m_table);
    Exec(L"CREATE TABLE " + m_table + L"(EXTRA INT, NOTE TEXT, NAME VARCHAR(20), ID INT)");
    ASSERT_EQ(m_db->ExecuteSQL(m_insert, Values({L"3", L"three", L"n"}), &error, nullptr), 1) << Utf8(error);
    COXObject changed;
    ASSERT_EQ(m_db->ReadRecord(select, Values({L"3"}), &changed, &error), 1) << Utf8(error);
    EXPECT_EQ(changed.GetValue(L"NAME"), L"three");
}

TEST_P(DbBoundValueTest, NullsAndNoRow) {
    CString error;
    ASSERT_EQ(
        m_db->ExecuteSQL(L"INSERT INTO " + m_table + L"(ID) VALUES(?)", Values({L"5"}), &error, nullptr), 1);
    COXObject row;
    row.SetAt(L"KEPT", L"yes");
    ASSERT_EQ(
        m_db->ReadRecord(L"SELECT ID, NAME FROM " + m_table + L" WHERE ID=?", Values({L"6"}), &row, &error),
        1);
    EXPECT_EQ(row.GetCount(), 1);
    ASSERT_EQ(
        m_db->ReadRecord(L"SELECT ID, NAME FROM " + m_table + L" WHERE ID=?", Values({L"5"}), &row, &error),
        1);
    EXPECT_EQ(row.GetValue(L"ID"), L"5");
    CString name = L"unset";
    EXPECT_TRUE(row.Lookup(L"NAME", name));
    EXPECT_EQ(name, L"");
}

// Bound reads come back as the same texts as plain reads, whatever the column type (MariaDB sends
// bound results in its binary form, which the client turns into text).
TEST_P(DbBoundValueTest, BoundReadsGiveTheTextsOfPlainReads) {
    CString table = Table(L"TYPED");
    Exec(
        L"CREATE TABLE " + table +
        L"(ID INT, BIG BIGINT, D DATETIME, F DOUBLE, R DOUBLE, N DECIMAL(10,2), T TEXT, V VARCHAR(5), E INT, "
        L"G FLOAT, TS TIMESTAMP NULL, DT DATE)");
    Exec(L"INSERT INTO " + table +
         L" VALUES(1, 9007199254740993, '2024-05-06 07:08:09', 0.1, -12345.678, 3.5, '长文本', 'v', NULL, "
         L"0.1, "
         L"'2024-01-02 03:04:05', '2024-01-02')");
    COXObject plain, bound;
    CString error;
    ASSERT_EQ(m_db->ReadRecord(L"SELECT * FROM " + table + L" WHERE ID=1", &plain, &error), 1) << Utf8(error);
    ASSERT_EQ(m_db->ReadRecord(L"SELECT * FROM " + table + L" WHERE ID=?", Values({L"1"}), &bound, &error), 1)
        << Utf8(error);
    EXPECT_EQ(bound.GetCount(), 12);
    plain.ForEach([&bound](const CString& key, const CString& value) {
        EXPECT_EQ(Utf8(bound.GetValue(key)), Utf8(value)) << Utf8(key);
    });
}

// A statement kept by its caller runs as the bound statement of its text does: the same values
// stored, the same failures and log lines, and it survives a failure, a closed connection and its
// table made again (on SQLite its prepared statement is finalised with the connection's and
// prepared again at its next run).
TEST_P(DbBoundValueTest, KeptStatementsRunAsTheBoundStatementOfTheirText) {
    struct Deleter {
        void operator()(IDbStatement* statement) const { statement->Release(); }
    };
    using Kept = std::unique_ptr<IDbStatement, Deleter>;
    Kept insert(m_db->PrepareStatement(m_insert));
    Kept count(m_db->PrepareStatement(L"SELECT COUNT(*) FROM " + m_table + L" WHERE NOTE=?"));
    Kept name(m_db->PrepareStatement(L"SELECT NAME FROM " + m_table + L" WHERE ID=?"));
    ASSERT_TRUE(insert && count && name);
    EXPECT_EQ(m_db->PrepareStatement(L""), nullptr);

    struct Row {
        const char* name;
        CString value;
    } rows[] = {
        {"quote", L"O'Brien's"}, {"chinese", L"中文标题：测试"},
        {"emoji", L"A😀"},        {"injection", L"x'); DROP TABLE " + m_table + L"; --"},
        {"empty", L""},          {"long", CString(L'长', 3000)},
    };
    int id = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CString key = COXStringHelper::toString(++id);
        CString error;
        int affected = -1;
        // Views and arrays of values alike.
        if (id % 2) {
            const std::wstring_view values[] = {key.view(), row.value.view(), row.value.view()};
            ASSERT_EQ(insert->Execute(values, &error, &affected), 1) << Utf8(error);
        } else {
            ASSERT_EQ(insert->Execute(Values({key, row.value, row.value}), &error, &affected), 1)
                << Utf8(error);
        }
        EXPECT_EQ(affected, 1);
        long long found = -1;
        const std::wstring_view note[] = {row.value.view()};
        ASSERT_EQ(count->ReadInteger(note, &found, &error), 1) << Utf8(error);
        EXPECT_EQ(found, 1);
        COXObject stored;
        ASSERT_EQ(
            m_db->ReadRecord(L"SELECT NAME FROM " + m_table + L" WHERE ID=?", Values({key}), &stored, &error),
            1);
        EXPECT_TRUE(stored.GetValue(L"NAME") == row.value);
    }
    EXPECT_EQ(Rows(), id);

    // A text read as an integer, and no row at all: 0.
    long long read = -1;
    const std::wstring_view first[] = {L"1"}, missing[] = {L"99"};
    CString error;
    ASSERT_EQ(name->ReadInteger(first, &read, &error), 1) << Utf8(error);
    EXPECT_EQ(read, 0);
    read = -1;
    ASSERT_EQ(name->ReadInteger(missing, &read, &error), 1) << Utf8(error);
    EXPECT_EQ(read, 0);

    // Failures: too few values, a key taken twice; the statement runs again afterwards.
    AppLogCapture sqlLog(3, g_SQLLogger);
    EXPECT_EQ(insert->Execute(Values({L"50", L"a"}), &error, nullptr), 0);
    EXPECT_EQ(error, L"The statement has 3 placeholders but 2 values were given");
    EXPECT_EQ(insert->Execute(Values({L"1", L"secret-a", L"b"}), &error, nullptr), 0);
    EXPECT_GE(error.Find(IsMySql() ? L"Duplicate entry" : L"UNIQUE constraint failed"), 0) << Utf8(error);
    ASSERT_EQ(insert->Execute(Values({L"51", L"a", L"b"}), &error, nullptr), 1) << Utf8(error);
    std::vector<CString> lines = sqlLog.WideLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].Find(L"ERROR\t执行SQL错误:[The statement has 3"), 0) << Utf8(lines[0]);
    EXPECT_EQ(lines[1].Find(L"ERROR\t执行SQL错误:["), 0) << Utf8(lines[1]);
    EXPECT_GE(lines[1].Find(L"SQL: " + m_insert), 0) << Utf8(lines[1]);
    EXPECT_LT(lines[1].Find(L"secret"), 0) << Utf8(lines[1]);
    EXPECT_EQ(lines[2], L"INFO\t执行SQL成功: SQL : " + m_insert);

    // Closed, then the table made again with another layout.
    m_db->Close();
    ASSERT_EQ(insert->Execute(Values({L"52", L"after close", L""}), &error, nullptr), 1) << Utf8(error);
    Exec(L"DROP TABLE " + m_table);
    Exec(L"CREATE TABLE " + m_table + L"(EXTRA INT, NOTE TEXT, NAME VARCHAR(20), ID INT)");
    ASSERT_EQ(insert->Execute(Values({L"53", L"remade", L"n"}), &error, nullptr), 1) << Utf8(error);
    COXObject row;
    ASSERT_EQ(
        m_db->ReadRecord(L"SELECT NAME FROM " + m_table + L" WHERE ID=?", Values({L"53"}), &row, &error), 1);
    EXPECT_EQ(row.GetValue(L"NAME"), L"remade");
    const std::wstring_view notes[] = {L"n"};
    ASSERT_EQ(count->ReadInteger(notes, &read, &error), 1) << Utf8(error);
    EXPECT_EQ(read, 1);
}

// Values handed over in UTF-8 store and find what the same values in wide text do, also through
// the frame that prepares a statement again after its connection closed; UTF-8 runs with too few
// values fail as wide ones do.
TEST_P(DbBoundValueTest, KeptStatementsTakeUtf8AsTheyTakeWideText) {
    struct Deleter {
        void operator()(IDbStatement* statement) const { statement->Release(); }
    };
    using Kept = std::unique_ptr<IDbStatement, Deleter>;
    Kept insert(m_db->PrepareStatement(m_insert));
    Kept count(m_db->PrepareStatement(L"SELECT COUNT(*) FROM " + m_table + L" WHERE NOTE=?"));
    ASSERT_TRUE(insert && count);
    struct Row {
        const char* name;
        CString value;
    } rows[] = {
        {"quote", L"O'Brien's"}, {"chinese", L"中文标题：测试"},
        {"emoji", L"A😀"},        {"injection", L"x'); DROP TABLE " + m_table + L"; --"},
        {"empty", L""},          {"long", CString(L'长', 3000)},
    };
    int id = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (id == 4)
            m_db->Close();
        const CString wideKey = COXStringHelper::toString(++id);
        const std::string utf8Key = Utf8(COXStringHelper::toString(++id));
        const std::string utf8 = Utf8(row.value);
        CString error;
        int affected = -1;
        const std::wstring_view wide[] = {wideKey.view(), row.value.view(), row.value.view()};
        ASSERT_EQ(insert->Execute(wide, &error, &affected), 1) << Utf8(error);
        const std::string_view bytes[] = {utf8Key, utf8, utf8};
        ASSERT_EQ(insert->ExecuteUtf8(bytes, &error, &affected), 1) << Utf8(error);
        EXPECT_EQ(affected, 1);
        long long found = -1;
        const std::string_view note[] = {utf8};
        ASSERT_EQ(count->ReadIntegerUtf8(note, &found, &error), 1) << Utf8(error);
        EXPECT_EQ(found, 2);
        COXRecordSet names;
        ASSERT_EQ(m_db->ReadQueryRecords(L"SELECT NAME FROM " + m_table + L" WHERE ID>=? ORDER BY ID",
                                         Values({wideKey}), &names, &error),
                  1)
            << Utf8(error);
        ASSERT_EQ(names.GetCount(), 2);
        for (int i = 0; i < 2; ++i)
            EXPECT_TRUE(names.GetAt(i)->GetValue(L"NAME") == row.value) << i;
    }
    CString error;
    const std::string_view tooFew[] = {"90", "a"};
    EXPECT_EQ(insert->ExecuteUtf8(tooFew, &error, nullptr), 0);
    EXPECT_EQ(error, L"The statement has 3 placeholders but 2 values were given");
    EXPECT_EQ(Rows(), id);
}

// Values marked as whole numbers store what the same values bound as text store, in an integer
// and in a text column: a whole number in its plain form as the integer, any other text as text.
TEST_P(DbBoundValueTest, WholeNumbersStoreAsTheirTextDoes) {
    if (IsMySql())
        GTEST_SKIP() << "MariaDB takes the values as text whatever the marks (and refuses many of these)";
    struct Deleter {
        void operator()(IDbStatement* statement) const { statement->Release(); }
    };
    const CString table = Table(L"WHOLES");
    Exec(L"CREATE TABLE " + table + L"(ID INT PRIMARY KEY, N INTEGER, T VARCHAR(40))");
    std::unique_ptr<IDbStatement, Deleter> insert(
        m_db->PrepareStatement(L"INSERT INTO " + table + L"(ID, N, T) VALUES(?,?,?)"));
    ASSERT_TRUE(insert);
    const char* const cases[] = {"0",
                                 "7",
                                 "-42",
                                 "2147483648",
                                 "9223372036854775807",
                                 "-9223372036854775808",
                                 "007",
                                 "-0",
                                 "+5",
                                 " 5",
                                 "5 ",
                                 "9223372036854775808",
                                 "1e3",
                                 "4.0",
                                 "",
                                 "12abc",
                                 "-",
                                 "00"};
    // How SQLite stored each column: its type and its value.
    const CString stored = L"typeof(N) || ':' || quote(N) || '|' || typeof(T) || ':' || quote(T)";
    int id = 0;
    for (const char* value : cases) {
        SCOPED_TRACE(value);
        CString error;
        for (const std::uint64_t wholes : {std::uint64_t{0}, std::uint64_t{0b110}}) {
            const std::string key = std::to_string(++id);
            const std::string_view values[] = {key, value, value};
            ASSERT_EQ(insert->ExecuteUtf8(values, &error, nullptr, wholes), 1) << Utf8(error);
        }
        auto read = [&](int row) {
            return Scalar(L"SELECT " + stored + L" FROM " + table + L" WHERE ID=" +
                          COXStringHelper::toString(row));
        };
        EXPECT_EQ(Utf8(read(id)), Utf8(read(id - 1)));
    }
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM " + table), COXStringHelper::toString(id));
}

// Only a column whose declared type gives it INTEGER or NUMERIC affinity turns digits bound as text
// into the integer, so only such a column may take them bound as one; the answer follows the table
// made again with another type once the statement met the change.
TEST_P(DbBoundValueTest, ColumnsTakeWholesByTheirDeclaredType) {
    struct Deleter {
        void operator()(IDbStatement* statement) const { statement->Release(); }
    };
    // The other engines take every value as text.
    const bool sqlite = GetParam() == Engine::SQLite;
    const CString table = Table(L"AFFINITY");
    struct Column {
        const wchar_t* name;
        const wchar_t* type;
        int takes;
    } columns[] = {
        {L"C_INT", L"INT", 1},         {L"C_BIGINT", L"bigint", 1},
        {L"C_NUMERIC", L"NUMERIC", 1}, {L"C_DECIMAL", L"DECIMAL(10,2)", 1},
        {L"C_BOOL", L"BOOLEAN", 1},    {L"C_FLOATINGPOINT", L"FLOATING POINT", 1},
        {L"C_NONE", L"", 0},           {L"C_VARCHAR", L"VARCHAR(40)", 0},
        {L"C_TEXT", L"TEXT", 0},       {L"C_BLOB", L"BLOB", 0},
        {L"C_REAL", L"REAL", 0},       {L"C_DOUBLE", L"DOUBLE", 0},
    };
    CString create = L"CREATE TABLE " + table + L"(ID INT PRIMARY KEY";
    for (const Column& column : columns)
        create += CString(L", ") + column.name + L" " + (IsMySql() ? L"INT" : column.type);
    Exec(create + L")");
    std::unique_ptr<IDbStatement, Deleter> insert(
        m_db->PrepareStatement(L"INSERT INTO " + table + L"(ID, C_NONE) VALUES(?,?)"));
    ASSERT_TRUE(insert);
    for (const Column& column : columns) {
        SCOPED_TRACE(Utf8(column.name));
        EXPECT_EQ(insert->ColumnTakesWholes(table.view(), column.name), sqlite ? column.takes : 0);
    }
    EXPECT_EQ(insert->ColumnTakesWholes(table.view(), L"MISSING"), 0);
    EXPECT_EQ(insert->ColumnTakesWholes(L"NO_SUCH_TABLE", L"ID"), 0);
    if (!sqlite)
        return;
    // Asked after a run, and after the table was made again with the key of no type: before the
    // statement's next run, as the add asks.
    CString error;
    const std::string_view values[] = {"1", "1"};
    ASSERT_EQ(insert->ExecuteUtf8(values, &error, nullptr, 0), 1) << Utf8(error);
    EXPECT_EQ(insert->ColumnTakesWholes(table.view(), L"ID"), 1);
    Exec(L"DROP TABLE " + table);
    Exec(L"CREATE TABLE " + table + L"(ID PRIMARY KEY, C_NONE)");
    EXPECT_EQ(insert->ColumnTakesWholes(table.view(), L"ID"), 0);
    ASSERT_EQ(insert->ExecuteUtf8(values, &error, nullptr, 0), 1) << Utf8(error);
}

INSTANTIATE_TEST_SUITE_P(Engines, DbBoundValueTest, AllEngines(), EngineName);

// A kept statement whose connection or accessor was destroyed fails its runs instead of reaching
// the gone one, and can still be released; one released before leaves the others running.
template <class Owner>
void KeptStatementOutlivesIts(const char* name) {
    SCOPED_TRACE(name);
    ScratchFolder folder;
    DBCONNINFO info;
    info.DatabaseType = 4;
    info.DBFilePath = folder / L"kept.db";
    auto owner = std::make_unique<Owner>();
    owner->SetConnInfo(info);
    CString error;
    ASSERT_EQ(owner->ExecuteSQL(L"CREATE TABLE T(A TEXT)", &error, nullptr), 1);
    IDbStatement* insert = owner->PrepareStatement(L"INSERT INTO T VALUES(?)");
    IDbStatement* count = owner->PrepareStatement(L"SELECT COUNT(*) FROM T");
    ASSERT_TRUE(insert && count);
    ASSERT_EQ(insert->Execute(Values({L"a"}), &error, nullptr), 1) << Utf8(error);
    count->Release();
    ASSERT_EQ(insert->Execute(Values({L"b"}), &error, nullptr), 1) << Utf8(error);
    owner.reset();
    EXPECT_EQ(insert->Execute(Values({L"c"}), &error, nullptr), 0);
    EXPECT_EQ(error, L"The statement's connection is closed");
    insert->Release();
}

TEST(DbKeptStatement, OutlivingItsConnectionFailsCleanly) {
    KeptStatementOutlivesIts<COXDBConnection>("connection");
    KeptStatementOutlivesIts<COXDataAccessor>("accessor");
}

TEST(DbBoundValueAccessor, ForwardsUnderItsLock) {
    ScratchFolder folder;
    DBCONNINFO info;
    info.DatabaseType = 4;
    info.DBFilePath = folder / L"accessor.db";
    COXDataAccessor accessor;
    accessor.SetConnInfo(info);
    IDataAccessor& facade = accessor;
    CString error;
    ASSERT_EQ(facade.ExecuteSQL(L"CREATE TABLE T(A TEXT)", &error, nullptr), 1);
    ASSERT_EQ(facade.ExecuteSQL(L"INSERT INTO T VALUES(?)", Values({L"it's"}), &error, nullptr), 1);
    COXObject row;
    ASSERT_EQ(facade.ReadRecord(L"SELECT A FROM T WHERE A=?", Values({L"it's"}), &row, &error), 1);
    EXPECT_EQ(row.GetValue(L"A"), L"it's");
    COXRecordSet rows;
    ASSERT_EQ(facade.ReadQueryRecords(L"SELECT A FROM T WHERE A<>?", Values({L"x"}), &rows, &error), 1);
    EXPECT_EQ(rows.GetCount(), 1);
    CStringArray column;
    ASSERT_EQ(facade.ReadColumn(L"SELECT A FROM T", &column, &error), 1) << Utf8(error);
    EXPECT_EQ(COXStringHelper::Union(L"|", column), L"it's");
    IDbStatement* count = facade.PrepareStatement(L"SELECT COUNT(*) FROM T WHERE A=?");
    ASSERT_NE(count, nullptr);
    long long found = -1;
    const std::wstring_view value[] = {L"it's"};
    ASSERT_EQ(count->ReadInteger(value, &found, &error), 1) << Utf8(error);
    EXPECT_EQ(found, 1);
    count->Release();
}

}  // namespace
