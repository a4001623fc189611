// Long values and batch reads on both engines: the stored bytes, binary round trips, missing
// rows, conditions holding quotes, and the batch read into one bag.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DbTestSupport.h"

namespace {

// Writes byte values into a DATA column and reads them back, one at a time through SetDBBlob and
// GetDBBlob or as items of a batch. SetUp makes a table with two rows whose DATA is NULL; the
// tests then fill it or send it statements that must fail, and use Bytes to check what is really
// stored. LongItem builds the batch items. The suite is run per engine, and a derived fixture at
// the end adds a test for two of the engines.
class DbLongValueTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // A skip or fatal failure in the base SetUp ends only that function, so it has to be asked
        // for here before a statement runs.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_table = Table(L"LONGVAL");
        Exec(L"CREATE TABLE " + m_table + L"(ID INT PRIMARY KEY, NAME VARCHAR(40), DATA BLOB)");
        Exec(L"INSERT INTO " + m_table + L" VALUES(1,'one',NULL)");
        // The doubled quote is SQL escaping: the stored name is O'Brien, and a condition that
        // looks for it has to double the quote again.
        Exec(L"INSERT INTO " + m_table + L" VALUES(2,'O''Brien',NULL)");
    }

    // The bytes of DATA in the row where, read by GetDBBlob.
    std::string Bytes(const wchar_t* where) {
        char* data = nullptr;
        int size = 0;
        CString error;
        // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
        // function that returns a string.
        EXPECT_EQ(m_db->GetDBBlob(m_table, L"DATA", where, &data, &size, &error), 1) << Utf8(error);
        // The buffer belongs to the caller and is freed with delete[]. A null buffer becomes an
        // empty string, so a NULL column and a missing row look alike here.
        std::unique_ptr<char[]> owned(data);
        return data ? std::string(data, static_cast<size_t>(size)) : std::string();
    }

    // Type 2 reads DATA into the bag, type 1 writes the text to it.
    EXESQLITEM LongItem(int type, const wchar_t* where, const wchar_t* text = L"") {
        EXESQLITEM item;
        item.SQLTYPE = type;
        item.TABLENAME = m_table;
        item.FIELDNAME = L"DATA";
        item.WHERE = where;
        item.LONGTEXT = text;
        return item;
    }

    CString m_table;
};

TEST_P(DbLongValueTest, BinaryBytesRoundTripUnderAConditionWithAQuote) {
    // The length is given because the literal starts with a zero byte and would otherwise end
    // there: 00 27 5C FF 00, then x, a quote and a backslash make 8.
    const std::string bytes("\x00\x27\x5C\xFF\x00x'\\", 8);
    CString error;
    int written = m_db->SetDBBlob(m_table, L"DATA", L"NAME='O''Brien'", bytes.data(),
                                  static_cast<int>(bytes.size()), 1, &error);
    EXPECT_EQ(written, 1) << Utf8(error);
    EXPECT_EQ(Bytes(L"NAME='O''Brien'"), bytes);
    // The other row must still be empty, or the condition matched more than O'Brien.
    EXPECT_EQ(Bytes(L"ID=1"), "");
}

TEST_P(DbLongValueTest, MissingRowsAndFailures) {
    // No row: 1, buffer untouched.
    char sentinel = 'x';
    // Points at a local and not at null, so that a call that resets the pointer would show. It
    // must not be freed.
    char* data = &sentinel;
    int size = 77;
    CString error;
    EXPECT_EQ(m_db->GetDBBlob(m_table, L"DATA", L"ID=99", &data, &size, &error), 1);
    EXPECT_EQ(data, &sentinel);
    EXPECT_EQ(size, 77);

    // SQLite and ODBC answer whether a row changed, the MariaDB client 1.
    EXPECT_EQ(m_db->SetDBBlob(m_table, L"DATA", L"ID=99", "ab", 2, 1, &error),
              GetParam() == Engine::MariaDB ? 1 : 0);

    // A failing query answers 0 with the engine's text.
    EXPECT_EQ(m_db->GetDBBlob(m_table, L"NOSUCH", L"ID=1", &data, &size, &error), 0);
    EXPECT_GE(error.Find(L"NOSUCH"), 0) << Utf8(error);
    EXPECT_EQ(m_db->SetDBBlob(m_table, L"DATA", L"NOSUCH=1", "ab", 2, 1, &error), 0);
    EXPECT_GE(error.Find(L"NOSUCH"), 0) << Utf8(error);
    EXPECT_EQ(m_db->SetDBBlob(L"", L"DATA", L"ID=1", "ab", 2, 1, &error), 0);

    // Refused names run nothing.
    CString bad = m_table + L" SET NAME='x' WHERE 1=1; --";
    EXPECT_EQ(m_db->SetDBBlob(bad, L"DATA", L"ID=1", "ab", 2, 1, &error), 0);
    EXPECT_GE(error.Find(bad), 0) << Utf8(error);
    EXPECT_EQ(m_db->GetDBBlob(m_table, L"DATA FROM x; --", L"ID=1", &data, &size, &error), 0);
    EXPECT_GE(error.Find(L"DATA FROM x; --"), 0) << Utf8(error);

    // A condition cannot carry a second statement.
    EXPECT_EQ(
        m_db->SetDBBlob(m_table, L"DATA", (L"ID=1; DELETE FROM " + m_table).GetString(), "ab", 2, 1, &error),
        0);
    // Two rows and the old name show that neither the DELETE nor the SET NAME above took effect.
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM " + m_table), L"2");
    EXPECT_EQ(Scalar(L"SELECT NAME FROM " + m_table + L" WHERE ID=1"), L"one");
}

TEST_P(DbLongValueTest, BatchReadFillsOneBag) {
    // Two characters in UTF-16LE: 2D 4E is U+4E2D and 87 65 is U+6587, which the bag must give
    // back as text.
    std::string bytes = std::string("\x2D\x4E\x87\x65", 4);
    CString error;
    ASSERT_EQ(m_db->SetDBBlob(m_table, L"DATA", L"ID=2", bytes.data(), 4, 1, &error), 1) << Utf8(error);
    EXESQLITEM first;
    first.SQL = L"SELECT ID, NAME FROM " + m_table + L" WHERE ID=2";
    EXESQLITEM failing;
    // A plain query that fails is passed over and the batch still answers 1, unlike the long-value
    // read at the end of this test.
    failing.SQL = L"SELECT * FROM NO_SUCH_TABLE_R";
    EXESQLITEM empty;
    empty.SQL = L"SELECT NAME AS GONE FROM " + m_table + L" WHERE ID=99";
    EXESQLITEM blob = LongItem(2, L"ID=2");
    EXESQLITEM nothing = LongItem(2, L"ID=1");
    EXESQLITEM skipped = LongItem(1, L"ID=1", L"not written");
    CArray<EXESQLITEM*> batch;
    for (EXESQLITEM* item : {&first, &failing, &empty, &blob, &nothing, &skipped})
        batch.Add(item);
    COXObject bag;
    ASSERT_EQ(m_db->ReadBatchSQLRecord(&batch, &bag, &error), 1);
    // ID, NAME and DATA. The query without rows adds no GONE, and the NULL read for ID=1, which
    // comes after the blob, does not clear the DATA read for ID=2.
    EXPECT_EQ(bag.GetCount(), 3);
    EXPECT_EQ(bag.GetValue(L"ID"), L"2");
    EXPECT_EQ(bag.GetValue(L"NAME"), L"O'Brien");
    EXPECT_EQ(bag.GetValue(L"DATA"), L"中文");
    // The write item was ignored by the read batch, so its text is not in the row.
    EXPECT_EQ(Bytes(L"ID=1"), "");

    // A failing long-value read ends the batch.
    EXESQLITEM broken = LongItem(2, L"NOSUCH=1");
    batch.RemoveAll();
    batch.Add(&broken);
    EXPECT_EQ(m_db->ReadBatchSQLRecord(&batch, &bag, &error), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, DbLongValueTest, AllEngines(), EngineName);

// The native clients store long text as UTF-16LE bytes; ODBC sends it as text (DbOdbcTest).
class DbLongValueNativeTest : public DbLongValueTest {};

TEST_P(DbLongValueNativeTest, LongTextIsStoredAsUtf16LittleEndian) {
    // The lengths count the zero bytes inside the literals. The emoji lies above U+FFFF and
    // becomes two units, D83D and DE00, so with the A it takes 2 + 4 = 6 bytes.
    struct Row {
        const char* name;
        CString text;
        std::string bytes;
    } rows[] = {
        {"ascii", L"abcd", std::string("a\0b\0c\0d\0", 8)},
        {"surrogate pair", L"A😀", std::string("A\0\x3D\xD8\x00\xDE", 6)},
        {"chinese", L"中文", std::string("\x2D\x4E\x87\x65", 4)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXESQLITEM write = LongItem(1, L"ID=1", row.text);
        CArray<EXESQLITEM*> batch;
        batch.Add(&write);
        CString error;
        ASSERT_EQ(m_db->ExecuteBatchSQL(&batch, &error, 1), 1) << Utf8(error);
        EXPECT_EQ(Bytes(L"ID=1"), row.bytes);

        EXESQLITEM read = LongItem(2, L"ID=1");
        batch.RemoveAll();
        batch.Add(&read);
        COXObject bag;
        ASSERT_EQ(m_db->ReadBatchSQLRecord(&batch, &bag, &error), 1) << Utf8(error);
        EXPECT_TRUE(bag.GetValue(L"DATA") == row.text);
    }
}

// Tests belong to the suite they name, so the derived fixture inherits the table and helpers
// without running the base tests again.
INSTANTIATE_TEST_SUITE_P(Engines, DbLongValueNativeTest, ::testing::Values(Engine::SQLite, Engine::MariaDB),
                         EngineName);

}  // namespace
