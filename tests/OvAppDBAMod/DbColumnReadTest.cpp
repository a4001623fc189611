// The column read: the first column of every row as one text a row, on every engine, with the
// same texts as the record set of the same query holds.
#include <gtest/gtest.h>

#include <vector>

#include "DbTestSupport.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"

namespace {

// Checks ReadColumn on a three-row table that SetUp builds afresh through the fixture's connection
// m_db before a test runs. The expected texts are written out by hand and also compared with those
// that ReadQueryRecords gives for the same SQL. The lists mostly start with one "kept" element,
// which shows that a read appends and that a failed read takes back whatever it added.
class DbColumnReadTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // A skip or fatal failure inside the base SetUp only ends that function, so without this
        // test the lines below would still use the connection.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_table = Table(L"COLREAD");
        // N, T and AT each get a null in one of the rows, and T also gets an empty text.
        Exec(L"CREATE TABLE " + m_table + L"(ID INT PRIMARY KEY, N INT, T VARCHAR(40), AT DATETIME)");
        // Bound, since the SQLite ODBC driver reads statement texts as UCS-2.
        CStringArray text;
        text.Add(L"中文 It's 😀");
        CString error;
        // The only placeholder is T of row 1, whose quote needs no doubling because it is bound.
        // The result 1 means success, not a row count: three rows go in.
        ASSERT_EQ(m_db->ExecuteSQL(L"INSERT INTO " + m_table +
                                       L" VALUES(1,42,?,'2024-05-06 07:08:09'),(2,-7,'',NULL),"
                                       L"(3,NULL,NULL,'2012-01-01 00:00:00')",
                                   text, &error, nullptr),
                  1)
            << Utf8(error);
    }

    // The query's first column as the record set of the same query holds it.
    std::vector<CString> RecordSetColumn(const CString& sql) {
        COXRecordSet records;
        CString error;
        // EXPECT, since a fatal ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(m_db->ReadQueryRecords(sql, &records, &error), 1) << Utf8(error);
        std::vector<CString> values;
        // The column is looked up by the name the record set reports, so COUNT(*) works whatever
        // an engine calls it.
        for (int i = 0; i < records.GetCount(); ++i)
            values.push_back(records.GetAt(i)->GetValue(records.GetFieldName(0)));
        return values;
    }

    static std::vector<CString> Texts(const CStringArray& array) { return {array.begin(), array.end()}; }

    CString m_table;
};

TEST_P(DbColumnReadTest, GivesTheRecordSetsTextsAfterWhatTheListHolds) {
    struct Case {
        const char* name;
        CString sql;
        std::vector<CString> values;
    } cases[] = {
        {"integers and a null", L"SELECT N FROM " + m_table + L" ORDER BY ID", {L"42", L"-7", L""}},
        {"texts, an empty one and a null",
         L"SELECT T FROM " + m_table + L" ORDER BY ID",
         {L"中文 It's 😀", L"", L""}},
        {"date-times and a null",
         L"SELECT AT FROM " + m_table + L" ORDER BY ID",
         {L"2024-05-06 07:08:09", L"", L"2012-01-01 00:00:00"}},
        {"the first of two columns",
         L"SELECT ID, T FROM " + m_table + L" ORDER BY ID DESC",
         {L"3", L"2", L"1"}},
        {"a count", L"SELECT COUNT(*) FROM " + m_table, {L"3"}},
        {"no row", L"SELECT T FROM " + m_table + L" WHERE ID > 9", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CStringArray column;
        column.Add(L"kept");
        // Starts non-empty so that the check below proves a successful read clears it.
        CString error = L"stale";
        ASSERT_EQ(m_db->ReadColumn(c.sql, &column, &error), 1) << Utf8(error);
        EXPECT_EQ(error, L"");
        std::vector<CString> expected = {L"kept"};
        // For the integers this gives kept, 42, -7 and an empty text: a null still takes a place
        // in the list.
        expected.insert(expected.end(), c.values.begin(), c.values.end());
        EXPECT_EQ(Texts(column), expected);
        std::vector<CString> read(column.begin() + 1, column.end());
        EXPECT_EQ(read, RecordSetColumn(c.sql)) << "the record set holds the same texts";
    }
}

TEST_P(DbColumnReadTest, AFailureGivesTheEngineTextAndLeavesTheListAsItWas) {
    struct Case {
        const char* name;
        CString sql;
    } cases[] = {
        {"missing table", L"SELECT X FROM NO_SUCH_TABLE_COLREAD"},
        {"missing column", L"SELECT NOPE FROM " + m_table},
        {"broken statement", L"SELECT FROM WHERE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CStringArray column;
        column.Add(L"kept");
        CString error;
        EXPECT_EQ(m_db->ReadColumn(c.sql, &column, &error), 0);
        EXPECT_FALSE(error.IsEmpty());
        EXPECT_EQ(Texts(column), std::vector<CString>{L"kept"});
    }
    // An empty statement and a null list both give 0, also when no error text is asked for.
    CStringArray column;
    EXPECT_EQ(m_db->ReadColumn(L"", &column, nullptr), 0);
    EXPECT_EQ(m_db->ReadColumn(L"SELECT ID FROM " + m_table, nullptr, nullptr), 0);
    EXPECT_EQ(column.GetSize(), 0);
    ASSERT_EQ(m_db->ReadColumn(L"SELECT ID FROM " + m_table, &column, nullptr), 1)
        << "the connection reads on after the failures";
    EXPECT_EQ(column.GetSize(), 3);
}

INSTANTIATE_TEST_SUITE_P(Engines, DbColumnReadTest, AllEngines(), EngineName);

using DbColumnReadSQLiteTest = DbColumnReadTest;

// SQLite fails a row only when it steps to it: the rows read before it must not stay in the list.
TEST_P(DbColumnReadSQLiteTest, ALaterRowThatFailsDropsTheRowsReadBeforeIt) {
    Exec(L"CREATE TABLE BIG(V INTEGER)");
    // The last value is -9223372036854775808, whose absolute value is one above the largest 64-bit
    // integer, so abs() overflows on it.
    Exec(L"INSERT INTO BIG VALUES(1),(2),(-9223372036854775807 - 1)");
    CStringArray column;
    column.Add(L"kept");
    CString error;
    // Descending order puts the overflowing value behind 2 and 1, neither of which may show up in
    // the list.
    EXPECT_EQ(m_db->ReadColumn(L"SELECT abs(V) FROM BIG ORDER BY V DESC", &column, &error), 0);
    EXPECT_EQ(error, L"integer overflow");
    EXPECT_EQ(Texts(column), std::vector<CString>{L"kept"});
}

// The alias is the same fixture under a second suite name, which lets this suite run on SQLite
// alone.
INSTANTIATE_TEST_SUITE_P(Engines, DbColumnReadSQLiteTest, ::testing::Values(Engine::SQLite), EngineName);

}  // namespace
