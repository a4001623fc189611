// Table definitions on both engines: neutral tables, their columns read back, renames, and names
// that are refused before anything runs.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

#include "DbTestSupport.h"
#include "OrvoCmnDll/foundation/OXColumnIndexName.h"
#include "OrvoCmnDll/foundation/OXField.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "common/AppLogCapture.h"

namespace {

struct Column {
    int type, size, primary;
    bool operator==(const Column&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Column& column) {
    return out << "{type " << column.type << ", size " << column.size << ", primary " << column.primary
               << "}";
}

class DbTableDefinitionTest : public DbTest {
protected:
    // The columns of table by upper-cased name.
    std::map<std::string, Column> Columns(const CString& table) {
        CArray<COXField*> fields;
        CString error;
        EXPECT_EQ(m_db->GetTableFields(table, &fields, &error), 1) << Utf8(error);
        std::map<std::string, Column> columns;
        for (COXField* field : fields) {
            CString name = field->GetFieldName();
            columns[Utf8(name.MakeUpper())] = {field->GetFieldType(), field->GetFieldSize(),
                                               field->GetPrimaryFlag()};
            delete field;
        }
        return columns;
    }

    bool HasTable(const CString& table) {
        CStringArray names;
        CString error;
        EXPECT_EQ(m_db->GetDataBaseTables(&names, &error), 1) << Utf8(error);
        for (INT_PTR i = 0; i < names.GetSize(); ++i) {
            if (names[i].CompareNoCase(table) == 0)
                return true;
        }
        return false;
    }
};

TEST_P(DbTableDefinitionTest, CreatingAnExistingTableFailsAndKeepsItsRows) {
    CString table = Table(L"KEPT");
    CString create = L"CREATE TABLE " + table + L"(ID INT)";
    CString error;
    ASSERT_EQ(m_db->CreateTable(create, &error), 1) << Utf8(error);
    Exec(L"INSERT INTO " + table + L" VALUES(7)");
    EXPECT_EQ(m_db->CreateTable(create, &error), 0);
    EXPECT_GE(error.Find(L"already exists"), 0) << Utf8(error);
    EXPECT_EQ(Scalar(L"SELECT ID FROM " + table), L"7");
    // A column without a type word fails before anything runs.
    EXPECT_EQ(m_db->CreateTable(L"CREATE TABLE " + table + L"_2(ID INTEGER)", &error), 0);
    EXPECT_EQ(error, L"字段 ID 未指定字段类型");
}

// A name that carries a second statement is refused with a text naming it, and nothing runs.
TEST_P(DbTableDefinitionTest, NamesCarryingStatementsAreRefused) {
    CString victim = Table(L"VICTIM");
    Exec(L"CREATE TABLE " + victim + L"(ID INT)");
    Exec(L"INSERT INTO " + victim + L" VALUES(1)");
    CString bad = victim + L"; DROP TABLE " + victim;
    CString error;
    CArray<COXField*> fields;
    COXRecordSet indexes;
    struct Row {
        const char* name;
        std::function<int()> call;
    } rows[] = {
        {"GetTableRecordCount", [&] { return m_db->GetTableRecordCount(bad, &error); }},
        {"IsTableHasField table", [&] { return m_db->IsTableHasField(bad, L"ID", &error); }},
        {"IsTableHasField field", [&] { return m_db->IsTableHasField(victim, bad, &error); }},
        {"DropTable", [&] { return m_db->DropTable(bad, &error); }},
        {"AddColumn", [&] { return m_db->AddColumn(victim, bad, 2, 0, &error); }},
        {"DropColumn", [&] { return m_db->DropColumn(bad, L"ID", &error); }},
        {"ChangeColumn", [&] { return m_db->ChangeColumn(victim, L"ID", bad, 2, 0, &error); }},
        {"RenameTable", [&] { return m_db->RenameTable(victim, bad, &error); }},
        {"GetTableFields", [&] { return m_db->GetTableFields(bad, &fields, &error); }},
        {"GetTableIndexes", [&] { return m_db->GetTableIndexes(bad, &indexes, &error); }},
        {"CreateTable", [&] { return m_db->CreateTable(L"CREATE TABLE " + bad + L"(ID INT)", &error); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AppLogCapture sqlLog(3, g_SQLLogger);
        error.Empty();
        EXPECT_EQ(row.call(), 0);
        EXPECT_GE(error.Find(bad), 0) << Utf8(error);
        for (const std::string& line : sqlLog.Lines())
            EXPECT_EQ(line.find("INFO"), std::string::npos) << line;
    }
    EXPECT_EQ(fields.GetSize(), 0);
    EXPECT_EQ(indexes.GetCount(), 0);
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM " + victim), L"1");
}

INSTANTIATE_TEST_SUITE_P(Engines, DbTableDefinitionTest, AllEngines(), EngineName);

// The ODBC rows connect as SQL Server (kind 1), whose dialect neither SQLite nor MariaDB speaks:
// the dialect cases run on the native clients.
class DbTableDefinitionNativeTest : public DbTableDefinitionTest {};

TEST_P(DbTableDefinitionNativeTest, NeutralTableReadsBackAsWritten) {
    CString table = Table(L"NEUTRAL");
    CString error;
    ASSERT_EQ(
        m_db->CreateTable(L"create table " + table +
                              L" (\r\n\tID INT PRIMARY KEY,\r\n\tTITLE VARCHAR(40) NOT NULL,\r\n\tPUBDATE "
                              L"DATETIME,\r\n\tPRICE DOUBLE,\r\n\tBODY TEXT,\r\n\tDATA BLOB\r\n);",
                          &error),
        1)
        << Utf8(error);
    std::map<std::string, Column> expected{
        {"ID", {2, IsMySql() ? 11 : 0, 1}},    {"TITLE", {0, 40, 0}}, {"PUBDATE", {1, IsMySql() ? 19 : 0, 0}},
        {"PRICE", {3, IsMySql() ? 22 : 0, 0}}, {"BODY", {4, 0, 0}},   {"DATA", {5, 0, 0}},
    };
    EXPECT_EQ(Columns(table), expected);

    // Added columns of every type read back as themselves.
    for (int type = 0; type <= 5; ++type) {
        SCOPED_TRACE(type);
        CString name;
        name.Format(L"ADDED%d", type);
        ASSERT_EQ(m_db->AddColumn(table, name, type, 25, &error), 1) << Utf8(error);
        Column column = Columns(table)[Utf8(name)];
        EXPECT_EQ(column.type, type);
        if (type == 0) {
            EXPECT_EQ(column.size, 25);
        }
    }
    EXPECT_EQ(m_db->IsTableHasField(table, L"ADDED3", &error), 1);
    EXPECT_EQ(m_db->IsTableHasField(table, L"MISSING", &error), 0);
}

TEST_P(DbTableDefinitionNativeTest, RenamesKeepRows) {
    CString table = Table(L"OLDNAME");
    CString renamed = Table(L"NEWNAME");
    CString error;
    ASSERT_EQ(m_db->CreateTable(L"CREATE TABLE " + table + L"(ID INT, NAME VARCHAR(10))", &error), 1);
    Exec(L"INSERT INTO " + table + L" VALUES(1,'中文名')");
    EXPECT_EQ(m_db->RenameTable(table, table, &error), 1);

    ASSERT_EQ(m_db->RenameTable(table, renamed, &error), 1) << Utf8(error);
    EXPECT_TRUE(HasTable(renamed));
    EXPECT_FALSE(HasTable(table));

    // A column renamed and widened keeps its values.
    ASSERT_EQ(m_db->ChangeColumn(renamed, L"NAME", L"TITLE", 0, 30, &error), 1) << Utf8(error);
    EXPECT_EQ(Scalar(L"SELECT TITLE FROM " + renamed + L" WHERE ID=1"), L"中文名");
    std::map<std::string, Column> columns = Columns(renamed);
    EXPECT_EQ(columns.count("NAME"), 0u);
    EXPECT_EQ(columns["TITLE"].type, 0);
    EXPECT_EQ(columns["TITLE"].size, IsMySql() ? 30 : 10);  // SQLite keeps the declared type

    EXPECT_EQ(m_db->DropColumn(renamed, L"TITLE", &error), 1) << Utf8(error);
    EXPECT_EQ(Columns(renamed).count("TITLE"), 0u);
    EXPECT_EQ(m_db->DropTable(renamed, &error), 1) << Utf8(error);
    EXPECT_FALSE(HasTable(renamed));
}

// A sheet's field could not be deleted on SQLite: the connection built no statement for it, and
// the user saw "DropTableField ... failed". A column an index covers goes with its indexes; the
// other columns keep their values and indexes.
TEST_P(DbTableDefinitionNativeTest, ADroppedColumnTakesItsIndexesAndLeavesTheRest) {
    CString table = Table(L"DROPPED");
    CString error;
    ASSERT_EQ(m_db->CreateTable(
                  L"CREATE TABLE " + table + L"(ID INT PRIMARY KEY, KEPT VARCHAR(20), GONE INT)", &error),
              1)
        << Utf8(error);
    Exec(L"INSERT INTO " + table + L" VALUES(1,'留下',7)");
    Exec(L"CREATE INDEX " + table + L"_GONE ON " + table + L"(GONE)");
    Exec(L"CREATE INDEX " + table + L"_BOTH ON " + table + L"(KEPT, GONE)");
    Exec(L"CREATE INDEX " + table + L"_KEPT ON " + table + L"(KEPT)");
    ASSERT_EQ(m_db->DropColumn(table, L"GONE", &error), 1) << Utf8(error);
    std::map<std::string, Column> columns = Columns(table);
    EXPECT_EQ(columns.count("GONE"), 0u);
    EXPECT_EQ(columns.count("KEPT"), 1u);
    EXPECT_EQ(Scalar(L"SELECT KEPT FROM " + table + L" WHERE ID=1"), L"留下");
    COXRecordSet indexes;
    ASSERT_EQ(m_db->GetTableIndexes(table, &indexes, &error), 1) << Utf8(error);
    std::vector<std::string> left;
    for (int i = 0; i < indexes.GetCount(); ++i)
        if (indexes.GetAt(i)->GetValue(L"COLUMNNAME") != L"ID")
            left.push_back(Utf8(indexes.GetAt(i)->GetValue(L"COLUMNNAME")));
    // MariaDB keeps the two-column index on what is left of it.
    EXPECT_EQ(left,
              IsMySql() ? (std::vector<std::string>{"KEPT", "KEPT"}) : (std::vector<std::string>{"KEPT"}));

    // A column that is not there is refused, and the table stays whole.
    EXPECT_EQ(m_db->DropColumn(table, L"MISSING", &error), 0);
    EXPECT_FALSE(error.IsEmpty());
    EXPECT_EQ(Scalar(L"SELECT KEPT FROM " + table + L" WHERE ID=1"), L"留下");
}

// A floating-point field made a SINGLE column on SQLite, a type SQLite does not know: its values
// took numeric affinity, so 2.0 was kept (and shown) as the integer 2.
TEST_P(DbTableDefinitionNativeTest, AFloatColumnKeepsWholeNumbersAsFloats) {
    CString table = Table(L"FLOATS");
    CString error;
    ASSERT_EQ(m_db->CreateTable(L"CREATE TABLE " + table + L"(ID INT, MADE DOUBLE)", &error), 1)
        << Utf8(error);
    ASSERT_EQ(m_db->AddColumn(table, L"ADDED", 3, 0, &error), 1) << Utf8(error);
    Exec(L"INSERT INTO " + table + L" VALUES(1, 2.0, 2.0)");
    for (const wchar_t* column : {L"MADE", L"ADDED"}) {
        SCOPED_TRACE(Utf8(column));
        EXPECT_EQ(Columns(table)[Utf8(column)].type, 3);
        if (!IsMySql()) {
            EXPECT_EQ(Scalar(CString(L"SELECT typeof(") + column + L") FROM " + table), L"real");
        }
    }
}

TEST_P(DbTableDefinitionNativeTest, QuotedLiteralsKeepBackslashesAndQuotes) {
    if (IsMySql()) {
        CString mode = Scalar(L"SELECT @@SESSION.sql_mode");
        EXPECT_LT(mode.Find(L"NO_BACKSLASH_ESCAPES"), 0) << Utf8(mode);
    }
    const CString value = L"a\\'b\\\\c'' 中文";
    EXPECT_EQ(
        Scalar(L"SELECT " + COXStringHelper::QuoteSQLString(value, GetParam() == Engine::MariaDB ? 3 : 4)),
        value);
}

// The indexes of a table, each column in its place; those of other tables are not listed.
TEST_P(DbTableDefinitionNativeTest, IndexesAreListedWithTheirColumnsInOrder) {
    CString table = Table(L"INDEXED");
    CString other = Table(L"OTHER");
    CString error;
    ASSERT_EQ(m_db->CreateTable(L"CREATE TABLE " + table + L"(ID INT, A INT, B VARCHAR(20))", &error), 1);
    ASSERT_EQ(m_db->CreateTable(L"CREATE TABLE " + other + L"(A INT)", &error), 1);
    COXRecordSet indexes;
    ASSERT_EQ(m_db->GetTableIndexes(table, &indexes, &error), 1) << Utf8(error);
    EXPECT_EQ(indexes.GetCount(), 0);
    Exec(L"CREATE INDEX " + table + L"_AB ON " + table + L"(A, B)");
    Exec(L"CREATE UNIQUE INDEX " + table + L"_B ON " + table + L"(B)");
    Exec(L"CREATE INDEX " + other + L"_A ON " + other + L"(A)");
    ASSERT_EQ(m_db->GetTableIndexes(table, &indexes, &error), 1) << Utf8(error);
    std::vector<std::string> rows;
    for (int i = 0; i < indexes.GetCount(); ++i) {
        COXObject* row = indexes.GetAt(i);
        rows.push_back(Utf8(row->GetValue(L"INDEXNAME") + L" " + row->GetValue(L"SEQNO") + L" " +
                            row->GetValue(L"COLUMNNAME") + L" " + row->GetValue(L"NONUNIQUE")));
    }
    const std::string name = Utf8(table);
    EXPECT_EQ(rows, (std::vector<std::string>{name + "_AB 1 A 1", name + "_AB 2 B 1", name + "_B 1 B 0"}));

    // A column's index is made only when no index begins with the column.
    struct Row {
        const wchar_t* column;
        int indexes;
    } marks[] = {{L"A", 3}, {L"B", 3}, {L"ID", 4}, {L"ID", 4}};
    for (const Row& mark : marks) {
        SCOPED_TRACE(Utf8(mark.column));
        EXPECT_EQ(m_db->CreateColumnIndex(table, mark.column, nullptr, &error), 1) << Utf8(error);
        indexes.RemoveAll();
        ASSERT_EQ(m_db->GetTableIndexes(table, &indexes, &error), 1) << Utf8(error);
        EXPECT_EQ(indexes.GetCount(), mark.indexes);
    }
    EXPECT_EQ(Utf8(indexes.GetAt(3)->GetValue(L"INDEXNAME")), name + "_IDIDX");
    EXPECT_EQ(m_db->CreateColumnIndex(table, L"ID) ; DROP TABLE " + other, nullptr, &error), 0);
    EXPECT_TRUE(HasTable(other));
}

// A column's index with the key: the sort of a large table by the column reads its page in the
// index's order. One of the name on the column alone (a checked column's, made before) gives way
// to it; a long text (MySQL's LONGTEXT, SQLite's TEXT) and a long string (a VARCHAR(1000) of utf8mb4
// is past MySQL's key length) are indexed too.
TEST_P(DbTableDefinitionNativeTest, KeyedIndexesReplaceTheColumnsOwnIndexOnly) {
    CString table = Table(L"KEYED");
    CString error;
    ASSERT_EQ(m_db->CreateTable(L"CREATE TABLE " + table +
                                    L"(ID INT PRIMARY KEY, A VARCHAR(30), B VARCHAR(30), C TEXT, D INT)",
                                &error),
              1)
        << Utf8(error);
    // Long strings as a sheet's own statement makes them (the table statement here makes a long text).
    for (const wchar_t* column : {L"E", L"F"})
        Exec(L"ALTER TABLE " + table + L" ADD COLUMN " + column + L" VARCHAR(1000)");
    Exec(L"INSERT INTO " + table + L" VALUES(1, 'x', 'y', '2024-01-02 03:04:05', 4, 'e', 'f')");
    const std::string name = Utf8(table);
    // B's own index on B alone; D has an index of another name on D and the key.
    Exec(L"CREATE INDEX " + table + L"_BIDX ON " + table + L"(B)");
    Exec(L"CREATE INDEX " + table + L"_DKEY ON " + table + L"(D, ID)");
    struct Row {
        const wchar_t* column;
        const wchar_t* key;
        std::string index;  // the columns of the index named "<table>_<column>IDX" afterwards
    } rows[] = {
        {L"A", L"ID", "A ID"},  // none before
        {L"A", L"ID", "A ID"},  // made again: nothing changes
        {L"B", L"ID", "B ID"},  // its own index on B alone gives way
        {L"C", L"ID", "C ID"},  // a long text
        {L"E", L"ID", "E ID"},  // a long string
        {L"F", nullptr, "F"},   // a long string alone (a checked column)
        {L"D", L"ID", ""},      // another index begins with both: none made
        {L"ID", L"ID", ""},     // the key itself: its own index serves
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(Utf8(row.column));
        EXPECT_EQ(m_db->CreateColumnIndex(table, row.column, row.key, &error), 1) << Utf8(error);
        COXRecordSet indexes;
        ASSERT_EQ(m_db->GetTableIndexes(table, &indexes, &error), 1) << Utf8(error);
        std::string columns;
        for (int i = 0; i < indexes.GetCount(); ++i) {
            COXObject* index = indexes.GetAt(i);
            if (index->GetValue(L"INDEXNAME").CompareNoCase(table + L"_" + row.column + L"IDX") == 0)
                columns += (columns.empty() ? "" : " ") + Utf8(index->GetValue(L"COLUMNNAME"));
        }
        EXPECT_EQ(columns, row.index);
    }
    EXPECT_EQ(Scalar(L"SELECT ID FROM " + table + L" WHERE C = '2024-01-02 03:04:05'"), L"1");
    EXPECT_EQ(m_db->CreateColumnIndex(table, L"A", L"ID) ; DROP TABLE " + table, &error), 0);
    EXPECT_EQ(Scalar(L"SELECT B FROM " + table), L"y");
}

// A sheet of a long table name: the index names of its columns were cut to the same 64 characters,
// so the second column's index (a second sort, the second date with the key) failed each time.
// Each column now gets a name of its own within 64 characters, the same one each time; an index
// of the old cut name on the date alone gives way to the keyed one.
TEST_P(DbTableDefinitionNativeTest, LongTableNamesGetAnIndexNameForEachColumn) {
    CString table = Table(L"SHEET_OF_A_VERY_LONG_NAME_GATHERED_FROM_MANY_SITES_X");
    ASSERT_EQ((table + L"_TITLE_OF_THE_PAGEIDX").Left(64), (table + L"_TITLE_OF_THE_SITEIDX").Left(64));
    CString error;
    ASSERT_EQ(m_db->CreateTable(L"CREATE TABLE " + table +
                                    L"(RECID INT PRIMARY KEY, TITLE_OF_THE_PAGE VARCHAR(30), "
                                    L"TITLE_OF_THE_SITE VARCHAR(30), ADDDATETIME VARCHAR(30), "
                                    L"PUBDATETIME VARCHAR(30))",
                                &error),
              1)
        << Utf8(error);
    const CString cut = (table + L"_PUBDATETIMEIDX").Left(64);
    Exec(L"CREATE INDEX " + cut + L" ON " + table + L"(PUBDATETIME)");
    // SQLite kept a long name whole.
    if (!IsMySql())
        Exec(L"CREATE INDEX " + table + L"_ADDDATETIMEIDX ON " + table + L"(ADDDATETIME)");
    struct Row {
        const wchar_t* column;
        const wchar_t* key;
    } rows[] = {{L"TITLE_OF_THE_PAGE", nullptr},
                {L"TITLE_OF_THE_SITE", nullptr},
                {L"ADDDATETIME", L"RECID"},
                {L"PUBDATETIME", L"RECID"}};
    // Twice: the second round finds each index and makes none.
    for (int round = 0; round < 2; ++round) {
        for (const Row& row : rows) {
            SCOPED_TRACE(Utf8(row.column));
            EXPECT_EQ(m_db->CreateColumnIndex(table, row.column, row.key, &error), 1) << Utf8(error);
        }
    }
    COXRecordSet indexes;
    ASSERT_EQ(m_db->GetTableIndexes(table, &indexes, &error), 1) << Utf8(error);
    std::map<std::string, std::string> columns;  // by index name, on the columns of this test
    for (int i = 0; i < indexes.GetCount(); ++i) {
        COXObject* index = indexes.GetAt(i);
        CString name = index->GetValue(L"INDEXNAME");
        if (name.CompareNoCase(L"PRIMARY") == 0 || name.Left(16).CompareNoCase(L"sqlite_autoindex") == 0)
            continue;
        EXPECT_LE(name.GetLength(), 64) << Utf8(name);
        std::string& listed = columns[Utf8(name.MakeUpper())];
        listed += (listed.empty() ? "" : " ") + Utf8(index->GetValue(L"COLUMNNAME"));
    }
    std::map<std::string, std::string> expected;
    for (const Row& row : rows) {
        CString name = ColumnIndexName(table, row.column);
        expected[Utf8(name.MakeUpper())] =
            Utf8(CString(row.column) + (row.key ? CString(L" ") + row.key : L""));
    }
    EXPECT_EQ(columns, expected);
}

INSTANTIATE_TEST_SUITE_P(Engines, DbTableDefinitionNativeTest,
                         ::testing::Values(Engine::SQLite, Engine::MariaDB), EngineName);

class DbTableProbeSQLiteTest : public DbTableDefinitionTest {};

// A column probe ran "SELECT COUNT(field) FROM table" to the end, reading every row to answer
// whether the column exists (a URL log's open read the whole log for its FAILEDCOUNT check), so
// a row that cannot be read made a present column answer "missing". It is now only prepared.
TEST_P(DbTableProbeSQLiteTest, ColumnProbeReadsNoRow) {
    CString table = Table(L"PROBED");
    CString view = Table(L"UNREADABLE");
    Exec(L"CREATE TABLE " + table + L"(ID INTEGER)");
    Exec(L"INSERT INTO " + table + L" VALUES(-9223372036854775807 - 1)");
    // ABS of the smallest integer fails when the row is read: "integer overflow".
    Exec(L"CREATE VIEW " + view + L" AS SELECT ABS(ID) AS F FROM " + table);
    CString error;
    EXPECT_EQ(m_db->ExecuteSQL(L"SELECT COUNT(F) FROM " + view, &error, nullptr), 0);
    EXPECT_GE(error.Find(L"overflow"), 0) << Utf8(error);

    EXPECT_EQ(m_db->IsTableHasField(view, L"F", &error), 1) << Utf8(error);
    EXPECT_EQ(m_db->IsTableHasField(view, L"G", &error), 0);
    EXPECT_EQ(m_db->GetTableRecordCount(view, &error), 1) << Utf8(error);
    EXPECT_EQ(m_db->GetTableRecordCount(Table(L"MISSING"), &error), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, DbTableProbeSQLiteTest, ::testing::Values(Engine::SQLite), EngineName);

}  // namespace
