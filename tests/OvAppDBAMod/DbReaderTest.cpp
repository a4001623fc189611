// Readers, paging and the row readers on both engines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "DbTestSupport.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvAppDBAMod/IDataReader.h"
#include "common/AppLogCapture.h"

// The program's allocations on each thread, counted to see what a read makes anew. Not under the
// address sanitizer, whose own operator new the libraries keep calling.
#if defined(__SANITIZE_ADDRESS__)
#define ORVO_COUNTS_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature test has a nested #if of its own because a preprocessor without __has_feature cannot
// parse the call, even behind a defined() check in the same condition.
#define ORVO_COUNTS_ALLOCATIONS 0
#endif
#endif
#ifndef ORVO_COUNTS_ALLOCATIONS
// Reached when neither sanitizer test has set the macro, so counting is the default.
#define ORVO_COUNTS_ALLOCATIONS 1
#endif

// Declared outside the condition so that the tests compile either way; without the replaced
// operators it stays 0. Being per thread, it leaves out what other threads allocate while a test
// measures.
thread_local long t_allocations = 0;

#if ORVO_COUNTS_ALLOCATIONS
// Replaces the global operator for the whole program. The library's default array form calls this
// one, so arrays are counted too. Blocks come from malloc, which is why both delete forms below
// must be replaced along with it.
[[gnu::noinline]] void* operator new(std::size_t size) {
    ++t_allocations;
    // malloc(0) may return null, which would be taken for exhausted memory here, so a request for
    // no bytes asks for one.
    if (void* block = std::malloc(size ? size : 1))
        return block;
    // operator new must not return null: callers construct in the block without checking it.
    throw std::bad_alloc();
}
// Pairs with the malloc above. Frees are not counted, so t_allocations only grows and a test takes
// the difference of two readings.
[[gnu::noinline]] void operator delete(void* block) noexcept {
    std::free(block);
}
// The compiler may call this form where it knows the size. free needs no size, so both forms do
// the same.
[[gnu::noinline]] void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
#endif

namespace {

// A reader is given back through Release(), not delete. unique_ptr does not call its deleter for a
// null pointer, so the null of a failed ExecuteReader can be held in a ReaderPtr as well.
struct ReleaseReader {
    void operator()(IDataReader* reader) const { reader->Release(); }
};
using ReaderPtr = std::unique_ptr<IDataReader, ReleaseReader>;

// Gives each test a table of 45 rows: IDs 1 to 45, names n1 to n45, and a NOTE that is 'even' in
// the 22 even rows and NULL in the 23 odd ones. The expected counts and pages below follow from
// these numbers, so a change of the rows changes them too.
class DbReaderTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // A skip or a fatal failure inside the base's SetUp returns from that function alone, so
        // it has to be asked for here before the table is made.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_table = Table(L"PAGED");
        Exec(L"CREATE TABLE " + m_table + L"(ID INT PRIMARY KEY, NAME VARCHAR(40), NOTE VARCHAR(40))");
        CString values;
        // Builds one INSERT for all rows: (1,'n1',NULL),(2,'n2','even') and so on. The comma goes
        // before every row but the first.
        for (int id = 1; id <= 45; ++id)
            values.AppendFormat(L"%s(%d,'n%d',%s)", id > 1 ? L"," : L"", id, id,
                                id % 2 ? L"NULL" : L"'even'");
        Exec(L"INSERT INTO " + m_table + L" VALUES" + values);
        // The order makes the content of a page predictable. The clause stands last, so a test can
        // append DESC or a semicolon to the statement.
        m_query = L"SELECT ID, NAME, NOTE FROM " + m_table + L" ORDER BY ID";
    }

    // The IDs of the reader's remaining rows, joined by ",".
    static CString Ids(IDataReader& reader) {
        // Uses up the reader: after the call it stands past its last row. The column is asked for
        // as "id" though it was made as ID, so this also needs the lookup to ignore case.
        CString ids;
        while (reader.MoveNext())
            ids += (ids.IsEmpty() ? L"" : L",") + reader.GetFieldValue(L"id");
        return ids;
    }

    CString m_table;
    CString m_query;
};

TEST_P(DbReaderTest, PageClauseTakesEffectAndStaysOutOfTheLog) {
    AppLogCapture sqlLog(3, g_SQLLogger);
    CString error;
    // Page 3 of 20 rows skips 40, which leaves 41 to 45 of the 45 rows.
    ReaderPtr reader(m_db->ExecuteReader(m_query, &error, 3, 20));
    ASSERT_TRUE(reader) << Utf8(error);
    EXPECT_EQ(Ids(*reader), L"41,42,43,44,45");
    std::vector<CString> lines = sqlLog.WideLines();
    // One read writes one line, and its SQL is the caller's statement without the clause that
    // picked the page.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], L"INFO\t执行SQL成功: SQL : " + m_query);
}

TEST_P(DbReaderTest, PageOrSizeZeroReadsAll) {
    // Paging needs both numbers above zero. A page without a size, a size without a page, neither,
    // and a negative page must each give all 45 rows.
    struct Row {
        int page, size;
    } rows[] = {{0, 20}, {3, 0}, {0, 0}, {-1, 5}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.page << "," << row.size);
        ReaderPtr reader(m_db->ExecuteReader(m_query, nullptr, row.page, row.size));
        ASSERT_TRUE(reader);
        int count = 0;
        while (reader->MoveNext())
            ++count;
        EXPECT_EQ(count, 45);
        // Asking again past the end keeps answering 0.
        EXPECT_EQ(reader->MoveNext(), 0);
    }
}

TEST_P(DbReaderTest, ReadRecordsClampsThePage) {
    // 45 rows at 20 a page make 3 pages, the last with 5 rows. Page 7 is therefore read as 3, and
    // -2 and 0 as 1. The first ID tells which page was really read, not just which number was
    // reported.
    struct Row {
        int page;
        int readAs;
        int rows;
        const wchar_t* firstId;
    } rows[] = {{2, 2, 20, L"21"}, {3, 3, 5, L"41"}, {7, 3, 5, L"41"}, {-2, 1, 20, L"1"}, {0, 1, 20, L"1"}};
    // The page clause once followed a closing semicolon: MySQL refused the statement and SQLite
    // read the first page for every page.
    for (const CString& query : {m_query, m_query + L" ;\n"}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << Utf8(query) << " page " << row.page);
            COXRecordSet records;
            // The page goes in as asked for and comes out as read, so it is set again for each
            // call. The counts start at -1, a value no successful read gives, so an output that
            // was not written shows up.
            int page = row.page, pageCount = -1, recordCount = -1;
            CString error;
            ASSERT_EQ(m_db->ReadRecords(query, &records, &page, 20, &pageCount, &recordCount, &error), 1)
                << Utf8(error);
            EXPECT_EQ(page, row.readAs);
            EXPECT_EQ(pageCount, 3);
            EXPECT_EQ(recordCount, 45);
            // Stops here on a wrong count, as GetAt(0) below needs a row.
            ASSERT_EQ(records.GetCount(), row.rows);
            EXPECT_EQ(records.GetAt(0)->GetValue(L"ID"), row.firstId);
            EXPECT_EQ(records.GetFieldsCount(), 3);
        }
    }
    // Below one row per page: all rows, no page count, the page number untouched.
    COXRecordSet all;
    int page = 9, pageCount = -1;
    // The record count and the error text are optional outputs: null is passed for both.
    ASSERT_EQ(m_db->ReadRecords(m_query, &all, &page, 0, &pageCount, nullptr, nullptr), 1);
    EXPECT_EQ(all.GetCount(), 45);
    EXPECT_EQ(page, 9);
    EXPECT_EQ(pageCount, 0);
}

// The paged read with bound values: the count and the page both take the values, and a value
// holding a quote stays a value.
TEST_P(DbReaderTest, BoundPagedReadCountsAndPagesWithTheValues) {
    // 22 even rows and the odd row n7 make 23 matches, so 3 pages of 10. The first page holds 2,
    // 4, 6, 7, 8, 10, 12, 14, 16 and 18, the second starts at 20, and the third holds 40, 42 and
    // 44. If the quoted value became part of the statement, its OR would match all rows; as a
    // value it matches none and n7 alone is left.
    CString sql = L"SELECT ID, NAME FROM " + m_table + L" WHERE NOTE=? OR NAME=? ORDER BY ID";
    struct Row {
        const char* name;
        const wchar_t* note;
        int page, readAs, rows, pageCount, recordCount;
        const wchar_t* firstId;
    } rows[] = {
        {"second page of the even rows and n7", L"even", 2, 2, 10, 3, 23, L"20"},
        {"beyond the end reads the last", L"even", 9, 3, 3, 3, 23, L"40"},
        {"a quote matches nothing", L"even' OR '1'='1", 1, 1, 1, 1, 1, L"7"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CStringArray values;
        // Values are taken in the order of the placeholders: NOTE first, then NAME.
        values.Add(row.note);
        values.Add(L"n7");
        COXRecordSet records;
        int page = row.page, pageCount = -1, recordCount = -1;
        CString error;
        ASSERT_EQ(m_db->ReadRecords(sql, values, &records, &page, 10, &pageCount, &recordCount, &error), 1)
            << Utf8(error);
        EXPECT_EQ(page, row.readAs);
        EXPECT_EQ(pageCount, row.pageCount);
        EXPECT_EQ(recordCount, row.recordCount);
        ASSERT_EQ(records.GetCount(), row.rows);
        EXPECT_EQ(records.GetAt(0)->GetValue(L"ID"), row.firstId);
    }
    // No values for two placeholders: the read answers 0 with a text instead of running with unset
    // ones.
    CStringArray tooFew;
    COXRecordSet records;
    int page = 1;
    CString error;
    EXPECT_EQ(m_db->ReadRecords(sql, tooFew, &records, &page, 10, nullptr, nullptr, &error), 0);
    EXPECT_FALSE(error.IsEmpty());
}

// Paging again over the same statement shows every change made since, by this connection or
// another, also one taken back with its transaction and a table made anew.
TEST_P(DbReaderTest, PagedCountsFollowEveryChange) {
    std::unique_ptr<COXDBConnection> other = Open();
    // An ASSERT in a lambda leaves the lambda, not the test. The loop below therefore asks
    // HasFatalFailure() after each change.
    auto otherExec = [&](const CString& sql) {
        CString error;
        ASSERT_EQ(other->ExecuteSQL(sql, &error, nullptr), 1) << Utf8(sql) << ": " << Utf8(error);
    };
    const CString evenSql = L"SELECT ID, NAME FROM " + m_table + L" WHERE NOTE=? ORDER BY ID";
    CStringArray even;
    even.Add(L"even");
    // Begun in one step and rolled back in the next, so it lives outside both; the lambdas capture
    // it by reference.
    IDbTransaction* transaction = nullptr;
    // The steps build on each other and must keep their order. All rows and even rows go 45/22,
    // 46/23 with row 46, 45/22 without row 2, 45/23 once row 1 is even, 46/24 with row 47, and
    // back to 45/23 after the rollback. The new table has 3 rows with one even, and the last step
    // empties it.
    struct Step {
        const char* name;
        std::function<void()> change;
        int all, even;
    } steps[] = {
        {"nothing changed", [] {}, 45, 22},
        {"another connection adds a row",
         [&] { otherExec(L"INSERT INTO " + m_table + L" VALUES(46,'n46','even')"); }, 46, 23},
        {"this connection deletes one", [&] { Exec(L"DELETE FROM " + m_table + L" WHERE ID=2"); }, 45, 22},
        {"another connection changes a value",
         [&] { otherExec(L"UPDATE " + m_table + L" SET NOTE='even' WHERE ID=1"); }, 45, 23},
        {"a row added in an open transaction",
         [&] {
             // The reads after this step run on the same connection, so they see the row before it
             // is committed.
             transaction = m_db->BeginTransaction();
             ASSERT_NE(transaction, nullptr);
             Exec(L"INSERT INTO " + m_table + L" VALUES(47,'n47','even')");
         },
         46, 24},
        {"the transaction taken back", [&] { ASSERT_EQ(transaction->Rollback(), 1); }, 45, 23},
        {"another connection makes the table anew",
         [&] {
             // The new table has the old name and columns, so the statement's text is unchanged
             // while its rows are entirely different.
             otherExec(L"DROP TABLE " + m_table);
             otherExec(L"CREATE TABLE " + m_table +
                       L"(ID INT PRIMARY KEY, NAME VARCHAR(40), NOTE VARCHAR(40))");
             otherExec(L"INSERT INTO " + m_table + L" VALUES(1,'a','even'),(2,'b',NULL),(3,'c',NULL)");
         },
         3, 1},
        {"this connection deletes every row", [&] { Exec(L"DELETE FROM " + m_table); }, 0, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        // Later steps rest on this one's change, so the test ends instead of reporting wrong
        // counts that merely follow from it.
        if (HasFatalFailure())
            return;
        // Twice each: the second read over the unchanged records must tell the same.
        for (int read = 0; read < 2; ++read) {
            COXRecordSet records;
            // Page 2 is asked for even when the table has a single page or none, which brings the
            // clamping into the last two steps.
            int page = 2, pageCount = -1, recordCount = -1;
            CString error;
            ASSERT_EQ(m_db->ReadRecords(m_query, &records, &page, 10, &pageCount, &recordCount, &error), 1)
                << Utf8(error);
            EXPECT_EQ(recordCount, step.all);
            // Division rounded up: 45 rows give 54 / 10 = 5 pages, 3 rows give 12 / 10 = 1, and 0
            // rows give 9 / 10 = 0.
            EXPECT_EQ(pageCount, (step.all + 9) / 10);
            // With more than 10 rows this is the second page: 45 rows leave 35, capped at 10. With
            // 3 rows page 2 falls back to page 1 and shows all 3; an empty table shows none.
            EXPECT_EQ(records.GetCount(), step.all > 10 ? std::min(10, step.all - 10) : step.all);
            COXRecordSet evenRecords;
            // The read above may have changed the page, and its record count must not pass for
            // this read's.
            page = 1;
            recordCount = -1;
            ASSERT_EQ(
                m_db->ReadRecords(evenSql, even, &evenRecords, &page, 10, &pageCount, &recordCount, &error),
                1)
                << Utf8(error);
            EXPECT_EQ(recordCount, step.even);
            EXPECT_EQ(evenRecords.GetCount(), std::min(10, step.even));
            // The count asked for on its own must agree with the one that came with the page.
            EXPECT_EQ(m_db->GetQueryRecordCount(m_query, &error), step.all);
        }
    }
}

TEST_P(DbReaderTest, ValuesNamesAndRanges) {
    ReaderPtr reader(m_db->ExecuteReader(m_query, nullptr, 0, 0));
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->GetFieldCount(), 3);
    EXPECT_EQ(reader->GetFieldName(1), L"NAME");
    // There are three columns, 0 to 2. An index on either side of that range gives an empty name
    // instead of failing.
    EXPECT_EQ(reader->GetFieldName(-1), L"");
    EXPECT_EQ(reader->GetFieldName(3), L"");
    // Before the first row there is no value.
    EXPECT_EQ(reader->GetFieldValue(0), L"");
    ASSERT_EQ(reader->MoveNext(), 1);
    EXPECT_EQ(reader->GetFieldValue(0), L"1");
    // GetValue and GetFieldValue read the same row, by index or by name, and a name matches
    // whatever its case.
    EXPECT_EQ(reader->GetValue(1), L"n1");
    EXPECT_EQ(reader->GetValue(L"Name"), L"n1");
    EXPECT_EQ(reader->GetFieldValue(L"NOTE"), L"");  // NULL
    // An index past the last column reads as empty text, also while the reader stands on a row.
    EXPECT_EQ(reader->GetFieldValue(3), L"");
    ASSERT_EQ(reader->MoveNext(), 1);
    EXPECT_EQ(reader->GetFieldValue(2), L"even");
}

TEST_P(DbReaderTest, ReadRecordTakesTheFirstRowOrLeavesTheBag) {
    COXObject bag;
    // The row is merged into the bag: pairs under other keys stay, as the check of KEEP below
    // shows.
    bag.SetAt(L"KEEP", L"1");
    EXPECT_EQ(m_db->ReadRecord(m_query, &bag, nullptr), 1);
    EXPECT_EQ(bag.GetValue(L"ID"), L"1");
    EXPECT_EQ(bag.GetValue(L"name"), L"n1");
    EXPECT_EQ(bag.GetValue(L"KEEP"), L"1");

    COXObject untouched;
    untouched.SetAt(L"KEEP", L"1");
    // The statement ends in ORDER BY ID, so the appended DESC reverses it and the first row is 45.
    EXPECT_EQ(m_db->ReadRecord(m_query + L" DESC", &untouched, nullptr), 1);
    // A statement without rows is a success, and it leaves the bag as the call before filled it.
    EXPECT_EQ(m_db->ReadRecord(L"SELECT ID FROM " + m_table + L" WHERE ID > 100", &untouched, nullptr), 1);
    // KEEP and the three columns make four. Row 45 is odd, so its NOTE is NULL, yet it still has
    // its pair in the bag.
    EXPECT_EQ(untouched.GetCount(), 4);
    EXPECT_EQ(untouched.GetValue(L"ID"), L"45");

    CString error;
    // A statement the engine refuses answers 0 and sets the text, unlike one that finds no row.
    EXPECT_EQ(m_db->ReadRecord(L"SELECT NOPE FROM " + m_table, &untouched, &error), 0);
    EXPECT_FALSE(error.IsEmpty());
}

TEST_P(DbReaderTest, ReadQueryRecordsReplacesColumnsAndAppendsRows) {
    // The same set takes both reads: two rows with an ID, then rows 44 and 45 with NAME and NOTE.
    // The columns are those of the last read, while the rows add up to four.
    COXRecordSet records;
    ASSERT_EQ(m_db->ReadQueryRecords(L"SELECT ID FROM " + m_table + L" WHERE ID <= 2", &records, nullptr), 1);
    ASSERT_EQ(
        m_db->ReadQueryRecords(L"SELECT NAME, NOTE FROM " + m_table + L" WHERE ID > 43", &records, nullptr),
        1);
    EXPECT_EQ(records.GetFieldsCount(), 2);
    EXPECT_EQ(records.GetFieldName(0), L"NAME");
    ASSERT_EQ(records.GetCount(), 4);
    // The earlier rows keep their own values though ID is no longer among the set's columns.
    EXPECT_EQ(records.GetAt(1)->GetValue(L"ID"), L"2");
    EXPECT_EQ(records.GetAt(3)->GetValue(L"NAME"), L"n45");
    EXPECT_EQ(records.GetAt(2)->GetValue(L"NOTE"), L"even");

    CString error;
    // A failed read adds nothing and takes nothing away: the four rows remain.
    EXPECT_EQ(m_db->ReadQueryRecords(L"SELECT FROM", &records, &error), 0);
    EXPECT_FALSE(error.IsEmpty());
    EXPECT_EQ(records.GetCount(), 4);
}

// A set read again keeps its column descriptors only while they are the ones the read would make:
// the same names in the same order, each holding its name alone.
TEST_P(DbReaderTest, ASetReadAgainHasTheColumnsOfTheLastRead) {
    // Shared by all cases, since each one tests what the read makes of the descriptors the case
    // before left behind.
    COXRecordSet records;
    const struct {
        const char* name;
        const wchar_t* columns;
        bool typeTheFirst;  // the caller gives the first descriptor a type after the read
        std::vector<CString> expected;
    } cases[] = {
        {"first read", L"ID, NAME", false, {L"ID", L"NAME"}},
        {"the same columns", L"ID, NAME", true, {L"ID", L"NAME"}},
        {"after a descriptor was changed", L"ID, NAME", false, {L"ID", L"NAME"}},
        {"another order", L"NAME, ID", false, {L"NAME", L"ID"}},
        {"one name changed", L"NAME, NOTE", false, {L"NAME", L"NOTE"}},
        {"fewer", L"NOTE", false, {L"NOTE"}},
        {"more", L"NOTE, NAME, ID", false, {L"NOTE", L"NAME", L"ID"}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Only the rows matter for this step: without it the next read would append, and the count
        // of 2 below would not hold.
        records.RemoveAll();
        ASSERT_EQ(m_db->ReadQueryRecords(
                      CString(L"SELECT ") + row.columns + L" FROM " + m_table + L" WHERE ID <= 2 ORDER BY ID",
                      &records, nullptr),
                  1);
        ASSERT_EQ(records.GetFieldsCount(), static_cast<int>(row.expected.size()));
        for (int i = 0; i < records.GetFieldsCount(); ++i) {
            EXPECT_EQ(records.GetFieldName(i), row.expected[static_cast<size_t>(i)]);
            // A descriptor with its name alone counts 1. One that still carried the type set after
            // an earlier read would count more.
            EXPECT_EQ(records.GetFields()->GetAt(i).GetCount(), 1) << i;
        }
        ASSERT_EQ(records.GetCount(), 2);
        EXPECT_EQ(records.GetAt(1)->GetCount(), static_cast<INT_PTR>(row.expected.size()));
        // Runs after the checks, so it acts on the next case: that one reads the same names over a
        // descriptor that now holds more than its name.
        if (row.typeTheFirst)
            records.GetFields()->GetAt(0).SetFieldType(3);
    }
}

// The rows of an emptied set are refilled by the next read on its thread: each holds that read's
// pairs alone, whatever it held before or the caller added, and a page of the same columns makes
// fewer blocks than its rows hold pairs.
TEST_P(DbReaderTest, AnEmptiedSetsRowsAreRefilledByTheNextRead) {
    // The pairs of a row, sorted, as "KEY=value;".
    auto pairs = [](const COXObject& row) {
        std::vector<CString> all;
        row.ForEach(
            [&all](const CString& key, const CString& value) { all.push_back(key + L"=" + value + L";"); });
        // Sorted so that the comparison does not depend on the order in which ForEach visits the
        // pairs.
        std::sort(all.begin(), all.end());
        CString joined;
        for (const CString& pair : all)
            joined += pair;
        return joined;
    };
    COXRecordSet records;
    // Fills the set with four pairs a row, one of them a long text, so that the first case has
    // something larger to overwrite.
    ASSERT_EQ(
        m_db->ReadQueryRecords(L"SELECT ID, NAME, NOTE, 'a longer text than the others' AS LONGNOTE FROM " +
                                   m_table + L" WHERE ID IN (10, 12) ORDER BY ID",
                               &records, nullptr),
        1);
    // Each case refills the rows of the one before, so the order counts. Shorter values must not
    // keep the tail of longer ones, and fewer columns must not keep old pairs. With a name given
    // twice the later column wins: row 10 reads NAME=even from its NOTE, and row 11 reads an empty
    // NAME from its NULL.
    const struct {
        const char* name;
        const wchar_t* columns;
        const wchar_t* ids;
        bool callerAdds;  // the caller adds a pair to each row before the set is emptied
        std::vector<CString> expected;
    } cases[] = {
        {"the same columns, shorter values",
         L"ID, NAME, NOTE, '' AS LONGNOTE",
         L"1, 2",
         false,
         {L"ID=1;LONGNOTE=;NAME=n1;NOTE=;", L"ID=2;LONGNOTE=;NAME=n2;NOTE=even;"}},
        {"after the caller added a pair",
         L"ID, NAME, NOTE",
         L"3, 4",
         true,
         {L"ID=3;NAME=n3;NOTE=;", L"ID=4;NAME=n4;NOTE=even;"}},
        {"fewer", L"NOTE", L"5, 6", false, {L"NOTE=;", L"NOTE=even;"}},
        {"more, in another order",
         L"NOTE, NAME, ID",
         L"7, 8, 9",
         false,
         {L"ID=7;NAME=n7;NOTE=;", L"ID=8;NAME=n8;NOTE=even;", L"ID=9;NAME=n9;NOTE=;"}},
        {"a name twice", L"NAME, NOTE AS NAME", L"10, 11", false, {L"NAME=even;", L"NAME=;"}},
        {"Chinese", L"ID, '中文' AS NAME", L"12", false, {L"ID=12;NAME=中文;"}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Adds to the rows of the previous read, just before they are emptied. An ADDED pair in
        // the next result would be a leftover.
        if (row.callerAdds)
            for (int i = 0; i < records.GetCount(); ++i)
                records.GetAt(i)->SetAt(L"ADDED", L"by the caller, long enough to take a block");
        records.RemoveAll();
        ASSERT_EQ(m_db->ReadQueryRecords(CString(L"SELECT ") + row.columns + L" FROM " + m_table +
                                             L" WHERE ID IN (" + row.ids + L") ORDER BY ID",
                                         &records, nullptr),
                  1);
        ASSERT_EQ(records.GetCount(), static_cast<int>(row.expected.size()));
        for (int i = 0; i < records.GetCount(); ++i)
            EXPECT_EQ(pairs(*records.GetAt(i)), row.expected[static_cast<size_t>(i)]) << i;
    }
    // Pages of the same columns: what the rows after the first two make, against their pairs.
    const CString page = L"SELECT ID, NAME, 'a note of some length' AS NOTE FROM " + m_table + L" WHERE ID ";
    // This read is not measured. It makes 20 rows and empties them, so that the measured reads
    // find rows of the same columns to refill.
    records.RemoveAll();
    ASSERT_EQ(m_db->ReadQueryRecords(page + L"BETWEEN 1 AND 20", &records, nullptr), 1);
    records.RemoveAll();
    // Read right before the call, so that only what ReadQueryRecords allocates on this thread
    // falls between the two readings.
    long before = t_allocations;
    ASSERT_EQ(m_db->ReadQueryRecords(page + L"BETWEEN 21 AND 22", &records, nullptr), 1);
    // Holds the cost of the call itself, such as the statement and the columns, along with two
    // rows. Taking it from the reading for twenty leaves roughly what the 18 further rows cost.
    const long two = t_allocations - before;
    records.RemoveAll();
    before = t_allocations;
    ASSERT_EQ(m_db->ReadQueryRecords(page + L"BETWEEN 23 AND 42", &records, nullptr), 1);
    const long twenty = t_allocations - before;
    ASSERT_EQ(records.GetCount(), 20);
    EXPECT_EQ(records.GetAt(19)->GetValue(L"ID"), L"42");
    // Without the counting operators both numbers are 0 and the comparison would hold without
    // showing anything.
    if (ORVO_COUNTS_ALLOCATIONS) {
        // 18 further rows of 3 pairs are 54 pairs. Fewer than 54 further blocks means there was
        // not even one new block for each pair.
        EXPECT_LT(twenty - two, 18 * 3) << "two rows " << two << ", twenty " << twenty;
    }
}

TEST_P(DbReaderTest, QueryRecordCount) {
    EXPECT_EQ(m_db->GetQueryRecordCount(m_query, nullptr), 45);
    // The 23 odd IDs from 1 to 45 have no note.
    EXPECT_EQ(m_db->GetQueryRecordCount(L"SELECT * FROM " + m_table + L" WHERE NOTE IS NULL", nullptr), 23);
    CString error;
    EXPECT_EQ(m_db->GetQueryRecordCount(L"SELECT * FROM NO_SUCH_TABLE_C", &error), 0);
    // The count itself answers 0 for a failure as well, so the text is what tells it from an empty
    // result; it must name the missing table.
    EXPECT_GE(error.Find(L"NO_SUCH_TABLE_C"), 0);
    EXPECT_EQ(m_db->GetQueryRecordCount(L"", nullptr), 0);
}

// A count that failed was read as 0 records and 0 pages while the rows came back.
TEST_P(DbReaderTest, AFailedCountFailsTheRead) {
    // A statement that reads but cannot stand as a subquery.
    CString unwrappable =
        IsMySql() ? L"SHOW COLUMNS FROM " + m_table : L"PRAGMA table_info(" + m_table + L")";
    COXRecordSet plain;
    // Shows that the statement reads well by itself, one row for each of the table's three
    // columns. A failure further down therefore comes from counting it.
    ASSERT_EQ(m_db->ReadQueryRecords(unwrappable, &plain, nullptr), 1);
    EXPECT_EQ(plain.GetCount(), 3);
    struct Row {
        const char* name;
        int pageSize;
    } rows[] = {{"all rows", 0}, {"one page", 20}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        COXRecordSet records;
        int page = 1, pageCount = -1, recordCount = -1;
        CString error;
        EXPECT_EQ(
            m_db->ReadRecords(unwrappable, &records, &page, row.pageSize, &pageCount, &recordCount, &error),
            0);
        EXPECT_FALSE(error.IsEmpty());
        // The failure leaves no half result: no rows are added and both counts keep the -1 they
        // were given.
        EXPECT_EQ(records.GetCount(), 0);
        EXPECT_EQ(recordCount, -1);
        EXPECT_EQ(pageCount, -1);
    }
    // A closing semicolon stays out of the count's subquery.
    COXRecordSet records;
    // Size 0 reads all rows without paging, yet the record count is still worked out because an
    // output for it is passed.
    int page = 0, recordCount = -1;
    CString error;
    ASSERT_EQ(m_db->ReadRecords(m_query + L" ;", &records, &page, 0, nullptr, &recordCount, &error), 1)
        << Utf8(error);
    EXPECT_EQ(recordCount, 45);
    EXPECT_EQ(records.GetCount(), 45);
}

// A streamed read hands each row as the record readers fill a row's bag: Text is the bag's value,
// and a value handed as the engine holds it (SQLite: an integer of a column declared as one, else
// SQLite's UTF-8) reads as that same text; a sink that ends the read leaves the connection usable,
// and a statement that fails says why.
TEST_P(DbReaderTest, AStreamedReadHandsEachRowAsTheRecordsHoldIt) {
    // Keeps what the read hands over, for comparison after it has ended. Columns and Row answer 1
    // to go on, and Row answers 0 to end the read.
    struct Collect : IDbRowSink {
        int Columns(const std::vector<CString>& given) override {
            names = given;
            return 1;
        }
        int Row(IDbRow& row) override {
            std::vector<CString> texts, raws;
            for (int i = 0; i < row.Count(); ++i) {
                CString text;
                row.Text(i, text);
                texts.push_back(text);
                DbRawValue raw;
                if (!row.Raw(i, raw)) {
                    // Raw may decline, and an engine that hands no raw value is no error. The mark
                    // keeps the column's place in the row and excludes it from the comparison
                    // below.
                    raws.push_back(L"(none)");
                } else if (raw.kind == 1) {
                    ++integers;
                    raws.push_back(COXStringHelper::toString(static_cast<LONGLONG>(raw.integer)));
                } else if (raw.kind == 3) {
                    // Collected over all rows in column order, as numbers, since the text form
                    // loses digits.
                    reals.push_back(raw.real);
                    raws.push_back(COXStringHelper::NumberText(raw.real));
                } else {
                    // Kind 2 is text in UTF-8. What is left over, such as NULL, counts as empty,
                    // as Text gives it.
                    raws.push_back(raw.kind == 2 ? CString::FromUtf8(std::string(raw.text)) : CString());
                }
            }
            rows.push_back(texts);
            // The loop's own raw is out of scope here, so the name means the member again.
            raw.push_back(raws);
            // A negative stopAfter never ends the read. With 2, the first row answers 1 as 1 < 2,
            // and the second answers 0 after it has been kept.
            return stopAfter < 0 || static_cast<int>(rows.size()) < stopAfter ? 1 : 0;
        }
        std::vector<CString> names;
        std::vector<std::vector<CString>> rows, raw;
        int integers = 0;
        std::vector<double> reals;
        int stopAfter = -1;
    };
    // The SQLite ODBC driver mangles a literal beyond ASCII in the statement's text.
    const CString cjk = GetParam() == Engine::SQLiteOdbc ? L"'plain'" : L"'中文 \U0001F600'";
    // Beside the three stored columns come a text and six computed numbers, among them an integer
    // expression, a fraction without end, a very large number and a negated zero, where an
    // engine's text and a number's own text could differ. The condition leaves rows 41 to 45.
    const CString query =
        L"SELECT ID, NAME, NOTE, " + cjk +
        L" AS CJK, ID * 2 AS TWICE, ID + 0.5 AS HALF, ID / 3.0 AS THIRD, ID * 1e20 AS HUGE, "
        L"0.1 + 0.2 AS SUM, -(ID - ID * 1.0) AS ZERO FROM " +
        m_table + L" WHERE ID > ? ORDER BY ID";
    CStringArray values;
    values.Add(L"40");
    COXRecordSet records;
    CString error;
    // The record reader's result for the same statement and value is the measure for the streamed
    // one.
    ASSERT_EQ(m_db->ReadQueryRecords(query, values, &records, &error), 1) << error.ToUtf8().GetString();
    ASSERT_EQ(records.GetCount(), 5);
    Collect all;
    ASSERT_EQ(m_db->ReadRows(query, values, all, &error), 1) << error.ToUtf8().GetString();
    ASSERT_EQ(all.names.size(), 10u);
    EXPECT_EQ(all.names[3], L"CJK");
    ASSERT_EQ(all.rows.size(), 5u);
    for (int r = 0; r < 5; ++r) {
        SCOPED_TRACE(r);
        for (size_t c = 0; c < all.names.size(); ++c) {
            // The bag stores its values under a key made from the column name, so the name goes
            // through MakeKey before the lookup.
            const CString expected = records.GetAt(r)->GetValue(COXObject::MakeKey(all.names[c]));
            EXPECT_EQ(all.rows[r][c], expected) << all.names[c].ToUtf8().GetString();
            if (all.raw[r][c] != L"(none)") {
                EXPECT_EQ(all.raw[r][c], expected) << all.names[c].ToUtf8().GetString();
            }
        }
    }
    if (GetParam() == Engine::SQLite) {
        // Every value is handed, only the declared integer as an integer, the real numbers as
        // SQLite holds them (0.1 + 0.2 not as the text's fifteen digits read back).
        for (const auto& row : all.raw)
            EXPECT_EQ(std::count(row.begin(), row.end(), CString(L"(none)")), 0);
        // One for each of the five rows, from ID. TWICE is a whole number too, but an expression
        // has no declared type, so it comes as text.
        EXPECT_EQ(all.integers, 5);
        // Five real columns, HALF, THIRD, HUGE, SUM and ZERO, in five rows. Of the first row, with
        // ID 41, index 0 is HALF, 1 is THIRD and 3 is SUM.
        ASSERT_EQ(all.reals.size(), 25u);
        EXPECT_EQ(all.reals[0], 41.5);
        EXPECT_EQ(all.reals[1], 41 / 3.0);
        EXPECT_EQ(all.reals[3], 0.1 + 0.2);
        // Column 8 is SUM: its text is 0.3, while the number checked above is the exact sum of the
        // two doubles, which is not 0.3.
        EXPECT_EQ(all.raw[0][8], L"0.3");
        EXPECT_EQ(all.raw[0][9], L"0");
    }

    Collect first;
    first.stopAfter = 2;
    // Ending early is the sink's choice, so the read still answers 1, and the row that ended it is
    // kept.
    ASSERT_EQ(m_db->ReadRows(query, values, first, &error), 1);
    EXPECT_EQ(first.rows.size(), 2u);
    // The same statement gives all five rows again, so the ended read left nothing open that would
    // hinder the next.
    Collect again;
    ASSERT_EQ(m_db->ReadRows(query, values, again, &error), 1);
    EXPECT_EQ(again.rows.size(), 5u);

    Collect none;
    // Emptied so that the text checked below can come from this call alone.
    error.Empty();
    EXPECT_EQ(m_db->ReadRows(L"SELECT NOSUCHCOLUMN FROM " + m_table + L" WHERE ID > ?", values, none, &error),
              0);
    EXPECT_FALSE(error.IsEmpty());
    EXPECT_TRUE(none.rows.empty());
}

INSTANTIATE_TEST_SUITE_P(Engines, DbReaderTest, AllEngines(), EngineName);

// Bytes that are not UTF-8 reach only the native clients as they are.
class DbReaderNativeTest : public DbReaderTest {};

TEST_P(DbReaderNativeTest, ChineseNamesAndValuesAndNonUtf8Bytes) {
    CString table = Table(L"中文表");
    Exec(L"CREATE TABLE " + table + L"(名称 VARCHAR(20), RAW VARCHAR(20))");
    // RAW is left out and stays NULL; the reader takes its odd bytes from a literal in the query.
    // The stored name ends in a character beyond the basic plane, which takes four bytes in UTF-8.
    Exec(L"INSERT INTO " + table + L"(名称) VALUES('采集 ✓ 𠀋')");
    // MariaDB can return the hexadecimal literal as it is. In SQLite it is a blob, and the cast
    // makes it text without changing its bytes.
    ReaderPtr reader(m_db->ExecuteReader(
        L"SELECT 名称, " + CString(IsMySql() ? L"X'C4E3BAC3'" : L"CAST(X'C4E3BAC3' AS TEXT)") +
            L" AS 旧, 'x\uFFFDy' AS 替 FROM " + table,
        nullptr, 0, 0));
    ASSERT_TRUE(reader);
    ASSERT_EQ(reader->MoveNext(), 1);
    EXPECT_EQ(reader->GetFieldName(0), L"名称");
    EXPECT_EQ(reader->GetFieldValue(L"名称"), L"采集 ✓ 𠀋");
    // Bytes that are not UTF-8 are read in the ANSI code page (GB18030 here).
    EXPECT_EQ(reader->GetFieldValue(1), L"你好");
    EXPECT_EQ(reader->GetFieldName(1), L"旧");
    // A stored U+FFFD is valid UTF-8: the value is not taken for ANSI bytes.
    EXPECT_EQ(reader->GetFieldValue(2), L"x\uFFFDy");
}

// The class inherits the fixture and its table, not the tests of DbReaderTest, so this runs only
// the tests written for DbReaderNativeTest.
INSTANTIATE_TEST_SUITE_P(Engines, DbReaderNativeTest, ::testing::Values(Engine::SQLite, Engine::MariaDB),
                         EngineName);

using DbReaderSQLiteTest = DbReaderTest;

// The alias gives these tests a suite name of their own while they share the fixture. That lets
// the instantiation further down run them on SQLite alone.
TEST_P(DbReaderSQLiteTest, RecordCountLeavesNothingToRead) {
    ReaderPtr reader(m_db->ExecuteReader(m_query, nullptr, 0, 0));
    ASSERT_TRUE(reader);
    // Counting here uses up the rows: the next MoveNext finds none, and a second count gives 0.
    // With MariaDB, tested at the end, the rows can still be read after the count.
    EXPECT_EQ(reader->GetRecordCount(), 45);
    EXPECT_EQ(reader->MoveNext(), 0);
    EXPECT_EQ(reader->GetRecordCount(), 0);
}

TEST_P(DbReaderSQLiteTest, UnknownColumnNameRaisesToTheCaller) {
    ReaderPtr reader(m_db->ExecuteReader(m_query, nullptr, 0, 0));
    // The reader must stand on a row before a value is asked for by name.
    ASSERT_EQ(reader->MoveNext(), 1);
    EXPECT_THROW(reader->GetFieldValue(L"MISSING"), SQLite3::CppSQLite3Exception);
}

// Each value reads as SQLite's own text of it, whatever its type and its column's declared type:
// integers (made by the reader itself in a column declared as one) to both ends of their range,
// texts, a blob and NULL, in an integer, a text and an untyped column and as expressions; a real
// number reads as SQLite's fifteen digits without its ".0" (100, not "100.0"), as the grid, the card and the
// export show it.
TEST_P(DbReaderSQLiteTest, ValuesReadAsSQLiteWritesThemAsText) {
    // The literal is put into the statement as SQL, not bound, so SQLite itself decides its type.
    struct Value {
        const wchar_t* literal;
        const wchar_t* real;  // its text where it is held as a real number (a column of REAL affinity)
    };
    // A column may convert what it is given. '-0012' stays as written in the text column, becomes
    // the integer -12 in the BIGINT one, and is held as a real number in R and D, where it reads
    // -12. The blob, NULL and the Chinese text are never converted to a real number, so they have
    // no second text.
    const Value values[] = {{L"0", L"0"},
                            {L"7", L"7"},
                            {L"-7", L"-7"},
                            {L"9223372036854775807", L"9.22337203685478e+18"},
                            {L"(-9223372036854775807 - 1)", L"-9.22337203685478e+18"},
                            {L"1.5", L"1.5"},
                            {L"100.0", L"100"},
                            {L"1000.5", L"1000.5"},
                            {L"-0.25", L"-0.25"},
                            {L"0.1", L"0.1"},
                            {L"123456789.125", L"123456789.125"},
                            {L"1e300", L"1e+300"},
                            {L"'  12 '", L"12"},
                            {L"'12'", L"12"},
                            {L"x'41'", nullptr},
                            {L"NULL", nullptr},
                            {L"'中文'", nullptr},
                            {L"'-0012'", L"-12"}};
    const CString table = Table(L"TYPED");
    Exec(L"CREATE TABLE " + table + L"(K INTEGER, I BIGINT, T VARCHAR(40), U, R REAL, D DOUBLE)");
    CString expressions;
    for (size_t k = 0; k < std::size(values); ++k) {
        const wchar_t* v = values[k].literal;
        CString row;
        row.Format(L"%d, %s, %s, %s, %s, %s", static_cast<int>(k), v, v, v, v, v);
        Exec(L"INSERT INTO " + table + L" VALUES (" + row + L")");
        // Also joins the literals into one query, where they are plain expressions with no
        // declared column type. The index K gives them a fixed order, which UNION ALL by itself
        // does not promise.
        expressions.AppendFormat(L"%sSELECT %d AS K, %s AS E, CAST(%s AS TEXT) AS C, typeof(%s) AS Y",
                                 k ? L" UNION ALL " : L"", static_cast<int>(k), v, v, v);
    }
    // SQLite's own cast is the expected text except for a real number, where the cast would write
    // 100.0 and the reader is to give 100. That case takes the text from the table above.
    auto expected = [](const Value& value, const CString& type, const CString& text) {
        return type == L"real" ? CString(value.real) : text;
    };
    const CString columns[] = {L"I", L"T", L"U", L"R", L"D"};
    for (const CString& column : columns) {
        SCOPED_TRACE(column.ToUtf8().str());
        // Column 0 is the value under test, 1 is SQLite's text of it and 2 its type as stored,
        // which may differ from the type of the literal.
        ReaderPtr reader(m_db->ExecuteReader(L"SELECT " + column + L", CAST(" + column +
                                                 L" AS TEXT), typeof(" + column + L") FROM " + table +
                                                 L" ORDER BY K",
                                             nullptr, 0, 0));
        ASSERT_TRUE(reader);
        for (const Value& value : values) {
            SCOPED_TRACE(CString(value.literal).ToUtf8().str());
            // Rows come in the order of K, so the reader and the array advance together.
            ASSERT_EQ(reader->MoveNext(), 1);
            EXPECT_EQ(reader->GetFieldValue(0),
                      expected(value, reader->GetFieldValue(2), reader->GetFieldValue(1)));
        }
    }
    ReaderPtr reader(m_db->ExecuteReader(expressions + L" ORDER BY K", nullptr, 0, 0));
    ASSERT_TRUE(reader);
    for (const Value& value : values) {
        SCOPED_TRACE(CString(value.literal).ToUtf8().str());
        ASSERT_EQ(reader->MoveNext(), 1);
        // K stands first in this query, so value, text and type are one further along than in the
        // loop above.
        EXPECT_EQ(reader->GetFieldValue(1),
                  expected(value, reader->GetFieldValue(3), reader->GetFieldValue(2)));
    }
    const CString ends = Table(L"ENDS");
    // Whole numbers in columns declared as INT and INTEGER, at both ends of the 64-bit range,
    // where a sign or a digit is easily lost.
    Exec(L"CREATE TABLE " + ends + L"(A INT, B INTEGER, C INT)");
    Exec(L"INSERT INTO " + ends + L" VALUES (9223372036854775807, -9223372036854775807 - 1, -40)");
    ReaderPtr endsRead(m_db->ExecuteReader(L"SELECT * FROM " + ends, nullptr, 0, 0));
    ASSERT_EQ(endsRead->MoveNext(), 1);
    EXPECT_EQ(endsRead->GetFieldValue(0), L"9223372036854775807");
    EXPECT_EQ(endsRead->GetFieldValue(1), L"-9223372036854775808");
    EXPECT_EQ(endsRead->GetFieldValue(2), L"-40");
}

// A statement that prepares but fails at its first step is a failure, not an empty result.
TEST_P(DbReaderSQLiteTest, FirstStepFailureFailsTheReadWithTheEngineText) {
    Exec(L"CREATE TABLE BIG(V INTEGER)");
    // The lowest 64-bit integer has no positive counterpart, so abs() of it overflows. SQLite
    // finds that out when it computes the row, after the statement has been prepared.
    Exec(L"INSERT INTO BIG VALUES(-9223372036854775807 - 1)");
    const wchar_t* sql = L"SELECT abs(V) AS A FROM BIG";
    AppLogCapture sqlLog(1, g_SQLLogger);
    CString error;
    // The first row is already fetched within the call, so the failure shows as null here and not
    // at the first MoveNext.
    EXPECT_EQ(m_db->ExecuteReader(sql, &error, 0, 0), nullptr);
    EXPECT_EQ(error, L"integer overflow");
    COXObject bag;
    error.Empty();
    // The other ways to read answer 0 for the same statement, with or without an output for the
    // text.
    EXPECT_EQ(m_db->ReadRecord(sql, &bag, &error), 0);
    EXPECT_EQ(error, L"integer overflow");
    COXRecordSet records;
    EXPECT_EQ(m_db->ReadQueryRecords(sql, &records, nullptr), 0);
    int page = 1;
    EXPECT_EQ(m_db->ReadRecords(sql, &records, &page, 10, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(sqlLog.WideLines().front(), CString(L"ERROR\t执行SQL错误:[integer overflow] SQL: ") + sql);

    // A failure on a later row raises from the reader; the row readers answer 0 with the text.
    Exec(L"INSERT INTO BIG VALUES(1)");
    error.Empty();
    EXPECT_EQ(m_db->ReadQueryRecords(L"SELECT abs(V) AS A FROM BIG ORDER BY V DESC", &records, &error), 0);
    EXPECT_EQ(error, L"integer overflow");
}

// A paged read of an attached database shows the rows another connection added to it since.
TEST_P(DbReaderSQLiteTest, PagedCountsFollowAnAttachedDatabase) {
    const CString attached = m_folder / L"attached.db";
    Exec(L"ATTACH DATABASE '" + attached + L"' AS side");
    Exec(L"CREATE TABLE side.ITEMS(ID INT PRIMARY KEY)");
    Exec(L"INSERT INTO side.ITEMS VALUES(1),(2),(3)");
    // The second connection opens the file as its main database, so its statements name ITEMS
    // without the "side." prefix.
    DBCONNINFO info;
    info.DatabaseType = 4;
    info.DBFilePath = attached;
    COXDBConnection other;
    other.SetConnInfo(info);
    ASSERT_EQ(other.Connect(nullptr), 1);
    const CString sql = L"SELECT ID FROM side.ITEMS ORDER BY ID";
    // The changes add up: 3 rows, then 4 and 5 make 5, then the loss of row 1 makes 4. Before the
    // first reads nothing is changed.
    struct Step {
        const char* name;
        const wchar_t* change;
        int count;
    } steps[] = {
        {"as made", nullptr, 3},
        {"another connection adds two", L"INSERT INTO ITEMS VALUES(4),(5)", 5},
        {"another connection deletes one", L"DELETE FROM ITEMS WHERE ID=1", 4},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        CString error;
        if (step.change) {
            ASSERT_EQ(other.ExecuteSQL(step.change, &error, nullptr), 1) << error.ToUtf8().GetString();
        }
        // The first read must notice the other connection's change, and the second, with nothing
        // changed between them, must give the same count.
        for (int read = 0; read < 2; ++read) {
            COXRecordSet records;
            int page = 1, recordCount = -1;
            ASSERT_EQ(m_db->ReadRecords(sql, &records, &page, 10, nullptr, &recordCount, &error), 1)
                << error.ToUtf8().GetString();
            EXPECT_EQ(recordCount, step.count);
            EXPECT_EQ(records.GetCount(), step.count);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, DbReaderSQLiteTest, ::testing::Values(Engine::SQLite), EngineName);

using DbReaderMariaDBTest = DbReaderTest;

TEST_P(DbReaderMariaDBTest, DateTimeReadsAsText) {
    CString table = Table(L"DATED");
    Exec(L"CREATE TABLE " + table + L"(AT DATETIME, D DATE)");
    Exec(L"INSERT INTO " + table + L" VALUES('2024-05-06 07:08:09','2024-05-06'),(NULL,NULL)");
    COXRecordSet records;
    // MariaDB sorts NULL below all values, so descending order puts the dated row first and the
    // NULL row second.
    ASSERT_EQ(m_db->ReadQueryRecords(L"SELECT AT, D FROM " + table + L" ORDER BY AT DESC", &records, nullptr),
              1);
    ASSERT_EQ(records.GetCount(), 2);
    EXPECT_EQ(records.GetAt(0)->GetValue(L"AT"), L"2024-05-06 07:08:09");
    EXPECT_EQ(records.GetAt(0)->GetValue(L"D"), L"2024-05-06");
    EXPECT_EQ(records.GetAt(1)->GetValue(L"AT"), L"");

    ReaderPtr reader(m_db->ExecuteReader(m_query, nullptr, 0, 0));
    // Counting leaves the reader before its first row here, so MoveNext still succeeds, unlike
    // with SQLite above.
    EXPECT_EQ(reader->GetRecordCount(), 45);
    ASSERT_EQ(reader->MoveNext(), 1);
    // An unknown name reads as empty text with this engine, where the SQLite reader throws.
    EXPECT_EQ(reader->GetFieldValue(L"MISSING"), L"");
}

INSTANTIATE_TEST_SUITE_P(Engines, DbReaderMariaDBTest, ::testing::Values(Engine::MariaDB), EngineName);

}  // namespace
