// The SQL builder's texts, as tables of exact statements per database kind.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string_view>
#include <vector>

#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoPlatform/core/Clock.h"
#include "OvAppDBAMod/IDbConnection.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/metadata/ISysTableFields.h"
#include "OvComClient/services/OXSQLBuilder.h"
#include "OvComClient/services/OXSQLClient.h"
#include "common/AppLogCapture.h"
#include "common/FakeTemplateMetadata.h"
#include "common/FakeWinApp.h"
#include "common/ScopedNumberLocale.h"
#include "common/ScopedTimeZone.h"
#include "common/ServiceCaches.h"

// Texts in test messages as UTF-8.
inline void PrintTo(const CString& text, std::ostream* os) {
    *os << '"' << text.ToUtf8().GetString() << '"';
}

namespace {

// The values are the database kind numbers the builder takes and also serve as array indexes, as
// in TypeNamesPerKind, so renumbering them would shift the expected names. Kind 6 has no
// enumerator here, yet that test covers it too.
enum Kind { kAccess = 0, kSqlServer = 1, kOracle = 2, kMySql = 3, kSQLite = 4, kSybase = 5 };

// Adds extra descriptor keys, such as flags or a default, to a row made by FieldRow. The row is
// taken by value and returned, so a call can stand inside an initializer list, as ArticleFields
// uses it.
COXObject With(COXObject row, std::initializer_list<std::pair<const wchar_t*, CString>> pairs) {
    for (const auto& [key, value] : pairs)
        row.SetAt(key, value);
    return row;
}

// The fields of the articles template (resource 1, table ARTICLES, key ID).
std::vector<COXObject> ArticleFields() {
    // The third number is the field type: 0 text, 1 date, 2 integer, 3 float, 4 long text, 5
    // bytes; a fourth is the text length. Most statements below depend on this order, on TITLE's
    // length of 10 for the cutting cases, and on HITS having a default, which puts HITS into
    // inserts whose record lacks it.
    return {With(FieldRow(1, L"ID", 2), {{L"PrimaryFlag", L"1"}}),
            FieldRow(2, L"TITLE", 0, 10),
            FieldRow(3, L"PUBDATE", 1),
            FieldRow(4, L"SCORE", 3),
            FieldRow(5, L"BODY", 4),
            FieldRow(6, L"PIC", 5),
            With(FieldRow(7, L"HITS", 2), {{L"DefaultValue", L"0"}})};
}

// A copy of the parts of an EXESQLITEM that the tests compare, so results outlive the heap item.
// Take fills it by position, so the member order here must match the order of its initializer.
struct Item {
    int type;
    int position;
    CString sql, table, field, where, text;
    int binary;
};

// Shared setting for the builder tests: a fake application whose registered services the builder
// looks up, the articles template, and a batch that receives the statements. The batch holds raw
// pointers owned by the test, which Take or TearDown frees.
class SQLBuilderTest : public ::testing::Test {
protected:
    // The caches are emptied first, so that a service pointer kept from an earlier test can't be
    // used in place of the objects registered here. The template is added last, once the services
    // stand.
    void SetUp() override {
        ResetServiceCaches();
        gOXWinApp = &app;
        app.RegisterInterface(L"GUID_OVAPPCOMMODULE", &metadata);
        app.RegisterInterface(L"GUID_OVAPPSQLCLIENT", &client);
        app.RegisterInterface(L"GUID_OVAPPSQLSERVER", &service);
        articles = metadata.AddTemplate(1, L"ARTICLES", L"ARTICLES", L"ID", ArticleFields());
    }
    // Frees what a failed assertion left in the batch, since an ASSERT returns before Take is
    // reached. The global application pointer is cleared while the fixture's app still exists, and
    // the caches are reset so that they keep no pointer to members about to be destroyed.
    void TearDown() override {
        for (EXESQLITEM* item : batchItems())
            delete item;
        gOXWinApp = nullptr;
        ResetServiceCaches();
    }

    // Copies the pointers, not the items, so ownership stays with the batch. Callers can delete
    // the items while walking this list without touching the array they came from.
    std::vector<EXESQLITEM*> batchItems() {
        std::vector<EXESQLITEM*> items(batch.GetData(), batch.GetData() + batch.GetSize());
        return items;
    }
    // The batch's items, then an empty batch.
    std::vector<Item> Take() {
        std::vector<Item> items;
        for (EXESQLITEM* item : batchItems()) {
            // The values are copied out before the delete on the next line; a pointer into the
            // item would dangle after it. The order follows the members of Item.
            items.push_back({item->SQLTYPE, item->ItemFlag, item->SQL, item->TABLENAME, item->FIELDNAME,
                             item->WHERE, item->LONGTEXT, item->IsBinary});
            delete item;
        }
        // Without this the batch would keep deleted pointers, and TearDown would delete them a
        // second time.
        batch.RemoveAll();
        return items;
    }
    // For tests that compare statement texts alone. It goes through Take, so it empties the batch
    // and frees the items too; type, position and the long-value parts are dropped, and a test
    // that needs them must call Take instead.
    std::vector<CString> TakeSQL() {
        std::vector<CString> sql;
        for (const Item& item : Take())
            sql.push_back(item.sql);
        return sql;
    }
    // Looks a column up in the articles template. The pointer belongs to the template, so the
    // caller must not delete it.
    ISysTableField* Field(const wchar_t* name) { return articles->GetTableFields()->GetFieldByName(name); }

    FakeWinApp app;
    FakeTemplateMetadata metadata;
    // The client the builder finds through the application. It keeps the database kind it read
    // first, so a test that changes the kind must register a new client rather than reuse this
    // one.
    COXSQLClient client;
    // Stands in for the SQL server: tests set its databaseType, nextId and record, and read back
    // the calls it was given.
    FakeSQLService service;
    COXSQLBuilder builder;
    IResObject* articles = nullptr;
    // Owning raw pointers. The array itself frees nothing, so a test that looks into it directly
    // must end with Take, both to free the items and to let the next build start at index 0.
    CArray<EXESQLITEM*> batch;
};

// Pins the column type name for each pair of field type and kind. In these rows kind 6, which has
// no enumerator, gets the same names as MySQL, and the field types 6 and -1 give an empty name on
// each kind instead of a fallback type.
TEST_F(SQLBuilderTest, TypeNamesPerKind) {
    struct Case {
        int type;
        const wchar_t* names[7];  // kinds 0 to 6
    } cases[] = {
        {0, {L"VARCHAR", L"VARCHAR", L"VARCHAR2", L"VARCHAR", L"VARCHAR", L"VARCHAR", L"VARCHAR"}},
        {1, {L"DATETIME", L"DATETIME", L"DATE", L"DATETIME", L"DATETIME", L"DATETIME", L"DATETIME"}},
        {2, {L"INTEGER", L"INTEGER", L"NUMBER(11)", L"INT", L"INT", L"INT", L"INT"}},
        // SQL Server has no SINGLE.
        {3, {L"SINGLE", L"FLOAT", L"NUMBER(18,6)", L"DOUBLE", L"DOUBLE", L"DOUBLE", L"DOUBLE"}},
        {4, {L"TEXT", L"TEXT", L"CLOB", L"LONGTEXT", L"TEXT", L"TEXT", L"LONGTEXT"}},
        {5, {L"IMAGE", L"IMAGE", L"BLOB", L"LONGBLOB", L"BLOB", L"IMAGE", L"LONGBLOB"}},
        {6, {L"", L"", L"", L"", L"", L"", L""}},
        {-1, {L"", L"", L"", L"", L"", L"", L""}},
    };
    for (const Case& row : cases)
        for (int kind = 0; kind < 7; ++kind)
            EXPECT_EQ(builder.GetFieldTypeName(row.type, kind), row.names[kind])
                << row.type << " on " << kind;
}

// The lookup ignores case and compares the whole word: "order" is reserved while "ORDERS" is not.
// Empty and null words are accepted and answer 0.
TEST_F(SQLBuilderTest, ReservedWordsInAnyCase) {
    EXPECT_EQ(builder.IsKeepWord(L"order"), 1);
    EXPECT_EQ(builder.IsKeepWord(L"End-Exec"), 1);
    EXPECT_EQ(builder.IsKeepWord(L"ZONE"), 1);
    EXPECT_EQ(builder.IsKeepWord(L"ORDERS"), 0);
    EXPECT_EQ(builder.IsKeepWord(L""), 0);
    EXPECT_EQ(builder.IsKeepWord(nullptr), 0);
    // Asks for the same unknown word as before. A table that inserted a missing key on lookup
    // could answer differently the second time.
    EXPECT_EQ(builder.IsKeepWord(L"ORDERS"), 0) << "a lookup adds nothing";
}

// Checks one column definition at a time. A text length of 0 or below becomes 100, so both 0 and
// -3 give 100. A length of 300 turns into TEXT on Access but stays VARCHAR(300) on MySQL.
TEST_F(SQLBuilderTest, ColumnDefinitions) {
    struct Case {
        const char* name;
        COXObject field;
        int kind;
        const wchar_t* expected;
    } cases[] = {
        {"string without length", FieldRow(1, L"T", 0, 0), kSQLite, L"T VARCHAR(100)"},
        {"string without length on Oracle", FieldRow(1, L"T", 0, -3), kOracle, L"T VARCHAR2(100)"},
        {"long string on Access", FieldRow(1, L"T", 0, 300), kAccess, L"T TEXT"},
        {"long string on MySQL", FieldRow(1, L"T", 0, 300), kMySql, L"T VARCHAR(300)"},
        {"primary integer", With(FieldRow(1, L"ID", 2), {{L"PrimaryFlag", L"1"}}), kOracle,
         L"ID NUMBER(11) PRIMARY KEY"},
        {"float on SQL Server", FieldRow(1, L"S", 3), kSqlServer, L"S FLOAT"},
        {"bytes on SQLite", FieldRow(1, L"B", 5), kSQLite, L"B BLOB"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // BuildColumnDef takes a field object, not a descriptor row, so each row is wrapped in a
        // template with that single field, found at index 0. The same resource number is used
        // again on each turn.
        IResObject* resObject = metadata.AddTemplate(50, L"ONE", L"ONE", L"", {row.field});
        EXPECT_EQ(builder.BuildColumnDef(resObject->GetTableFields()->GetFields()->GetAt(0), row.kind),
                  row.expected);
    }
    // A null field gives an empty definition and isn't dereferenced.
    EXPECT_EQ(builder.BuildColumnDef(nullptr, kSQLite), L"");
}

// The expected lists are complete and in order: the CREATE TABLE comes first and its indexes
// follow in field order. As the counts must match too, an added DROP statement would fail the
// test.
TEST_F(SQLBuilderTest, TableDDLStartsWithTheCreateAndDropsNothing) {
    // Each field covers one rule. With two primary flags, the first column gets PRIMARY KEY, while
    // CODE gets NOT NULL and loses its default of 5. VIRTUAL has a logic flag and gets no column.
    // Index flag 1 gives a plain index, 2 a unique one and 3 an index over the column and the key.
    // The quote and the backslash in the defaults show the escaping.
    std::vector<COXObject> fields = {
        With(FieldRow(1, L"ID", 2), {{L"PrimaryFlag", L"1"}}),
        With(FieldRow(2, L"CODE", 2), {{L"PrimaryFlag", L"1"}, {L"DefaultValue", L"5"}}),
        With(FieldRow(3, L"TITLE", 0, 40),
             {{L"IndexFlag", L"1"}, {L"DefaultValue", L"it's"}, {L"IsNotNull", L"1"}}),
        With(FieldRow(4, L"URL", 0, 300), {{L"IndexFlag", L"2"}}),
        With(FieldRow(5, L"REMARK", 4), {{L"DefaultValue", L"a\\b"}}),
        With(FieldRow(6, L"VIRTUAL", 0, 10), {{L"LogicFlag", L"1"}}),
        With(FieldRow(7, L"HITS", 2), {{L"DefaultValue", L"0"}}),
        // Flag 3: a sorted column, indexed with the key after it.
        With(FieldRow(8, L"ADDED", 0, 30), {{L"IndexFlag", L"3"}}),
    };
    IResObject* sites = metadata.AddTemplate(2, L"SITES", L"SITES", L"ID", fields);
    struct Case {
        int kind;
        // The texts differ by kind in three ways besides type names: MySQL doubles the backslash
        // in REMARK's default, Sybase writes NULL after a column that may be empty, and Access
        // makes the 300-long URL a TEXT column.
        std::vector<const wchar_t*> expected;
    } cases[] = {
        {kSQLite,
         {L"CREATE TABLE SITES (ID INT PRIMARY KEY,CODE INT NOT NULL,TITLE VARCHAR(40) DEFAULT 'it''s' NOT "
          L"NULL,"
          L"URL VARCHAR(300),REMARK TEXT DEFAULT 'a\\b',HITS INT DEFAULT 0,ADDED VARCHAR(30))",
          L"CREATE INDEX SITES_TITLEIDX ON SITES(TITLE)", L"CREATE UNIQUE INDEX SITES_URLIDX ON SITES(URL)",
          L"CREATE INDEX SITES_ADDEDIDX ON SITES(ADDED, ID)"}},
        {kMySql,
         {L"CREATE TABLE SITES (ID INT PRIMARY KEY,CODE INT NOT NULL,TITLE VARCHAR(40) DEFAULT 'it''s' NOT "
          L"NULL,"
          L"URL VARCHAR(300),REMARK LONGTEXT DEFAULT 'a\\\\b',HITS INT DEFAULT 0,ADDED VARCHAR(30))",
          L"CREATE INDEX SITES_TITLEIDX ON SITES(TITLE)", L"CREATE UNIQUE INDEX SITES_URLIDX ON SITES(URL)",
          L"CREATE INDEX SITES_ADDEDIDX ON SITES(ADDED, ID)"}},
        {kSybase,
         {L"CREATE TABLE SITES (ID INT PRIMARY KEY,CODE INT NOT NULL,TITLE VARCHAR(40) DEFAULT 'it''s' NOT "
          L"NULL,"
          L"URL VARCHAR(300) NULL,REMARK TEXT DEFAULT 'a\\b' NULL,HITS INT DEFAULT 0 NULL,ADDED VARCHAR(30) "
          L"NULL)",
          L"CREATE INDEX SITES_TITLEIDX ON SITES(TITLE)", L"CREATE UNIQUE INDEX SITES_URLIDX ON SITES(URL)",
          L"CREATE INDEX SITES_ADDEDIDX ON SITES(ADDED, ID)"}},
        {kAccess,
         {L"CREATE TABLE SITES (ID INTEGER PRIMARY KEY,CODE INTEGER NOT NULL,TITLE VARCHAR(40) DEFAULT "
          L"'it''s' NOT "
          L"NULL,URL TEXT,REMARK TEXT DEFAULT 'a\\b',HITS INTEGER DEFAULT 0,ADDED VARCHAR(30))",
          L"CREATE INDEX SITES_TITLEIDX ON SITES(TITLE)", L"CREATE UNIQUE INDEX SITES_URLIDX ON SITES(URL)",
          L"CREATE INDEX SITES_ADDEDIDX ON SITES(ADDED, ID)"}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.kind);
        // Asserted, as a failed build would make the comparison below meaningless. A null error
        // pointer is accepted when the caller wants no message.
        ASSERT_EQ(builder.BuildTableDDL(sites, row.kind, &batch, nullptr), 1);
        std::vector<Item> items = Take();
        // Also guards the loop below, which indexes the expected list by the number of items
        // built.
        ASSERT_EQ(items.size(), row.expected.size());
        for (size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].sql, row.expected[i]);
            // Type 0 marks a statement run as it stands, in contrast to the long-value items of
            // type 1 and 2 in later tests. The indexes carry the same type and position as the
            // table.
            EXPECT_EQ(items[i].type, 0);
            EXPECT_EQ(items[i].position, 1);
        }
    }
}

// The reserved word check refuses the template on Access and lets the same one through on SQL
// Server. It also shows that a template without usable fields and a null template give 0.
TEST_F(SQLBuilderTest, AccessRefusesAReservedFieldName) {
    IResObject* orders = metadata.AddTemplate(3, L"ORDERS", L"ORDERS", L"ID",
                                              {FieldRow(1, L"ID", 2), FieldRow(2, L"ORDER", 0, 10)});
    CString error;
    EXPECT_EQ(builder.BuildTableDDL(orders, kAccess, &batch, &error), 0);
    EXPECT_EQ(error, L"字段名称[ORDER]为保留关键字");
    // ID comes before the refused ORDER and is valid by itself, yet nothing is in the batch: a
    // refused table leaves no partial work for the caller to remove.
    EXPECT_TRUE(batch.IsEmpty());
    ASSERT_EQ(builder.BuildTableDDL(orders, kSqlServer, &batch, &error), 1);
    // The ID column has no PRIMARY KEY even though the template names ID as its key. The clause
    // comes from the field's PrimaryFlag, which these descriptors don't set.
    EXPECT_EQ(TakeSQL(), std::vector<CString>{L"CREATE TABLE ORDERS (ID INTEGER,ORDER VARCHAR(10))"});
    IResObject* empty = metadata.AddTemplate(4, L"EMPTY", L"EMPTY", L"ID", {});
    EXPECT_EQ(builder.BuildTableDDL(empty, kSQLite, &batch, &error), 0);
    EXPECT_EQ(builder.BuildTableDDL(nullptr, kSQLite, &batch, &error), 0);
    EXPECT_TRUE(batch.IsEmpty());
}

// Covers the literal form of BuildWhere, where the value is written into the text. Numbers are
// read up to the first character that doesn't belong, so "5 OR 1=1" gives 5. An IN list drops its
// empty parts, so "a,,b'c," gives two texts.
TEST_F(SQLBuilderTest, ConditionsQuoteEveryLiteral) {
    struct Case {
        const char* name;
        const wchar_t* field;
        int kind;
        const wchar_t* value;
        // The comparison by number: 0 is =, 1 <, 2 >, 3 <=, 4 >=, 5 LIKE and 6 IN. LIKE puts % on
        // both sides of the value.
        int op;
        // On MySQL a backslash in a LIKE value is doubled twice, once for the pattern and once for
        // the string literal, so one backslash ends up as four. With =, where there is no pattern,
        // one becomes two.
        const wchar_t* expected;
    } cases[] = {
        {"plain text is the same as ever", L"TITLE", kSQLite, L"news", 0, L"(TITLE = 'news')"},
        {"quote doubled", L"TITLE", kSQLite, L"O'Brien", 0, L"(TITLE = 'O''Brien')"},
        // An insert cuts a text to its column (TITLE holds 10) except on SQLite; = compares so.
        {"equal text cut to its column, byte for byte on MySQL", L"TITLE", kMySql, L"0123456789abc", 0,
         L"(TITLE = '0123456789' AND TITLE = BINARY '0123456789')"},
        {"equal text whole on SQLite", L"TITLE", kSQLite, L"0123456789abc", 0, L"(TITLE = '0123456789abc')"},
        {"like text never cut", L"TITLE", kMySql, L"0123456789abc", 5, L"(TITLE LIKE '%0123456789abc%')"},
        {"backslash kept off MySQL", L"TITLE", kSqlServer, L"a\\b", 1, L"(TITLE < 'a\\b')"},
        {"backslash doubled on MySQL", L"TITLE", kMySql, L"a\\' OR 1=1 --", 2,
         L"(TITLE > 'a\\\\'' OR 1=1 --')"},
        {"long text", L"BODY", kSQLite, L"x'", 3, L"(BODY <= 'x''')"},
        {"integer parsed", L"HITS", kSQLite, L"5 OR 1=1", 4, L"(HITS >= 5)"},
        {"float parsed", L"SCORE", kSQLite, L"1.5'", 0, L"(SCORE = 1.500000)"},
        {"like keeps its wildcards", L"TITLE", kSQLite, L"it's_%", 5, L"(TITLE LIKE '%it''s_%%')"},
        {"like on MySQL matches a backslash", L"TITLE", kMySql, L"\\'", 5, L"(TITLE LIKE '%\\\\\\\\''%')"},
        {"like on an integer", L"HITS", kSQLite, L"7", 5, L"(HITS LIKE '%7%')"},
        {"in list of texts", L"TITLE", kSQLite, L"a,,b'c,", 6, L"(TITLE IN('a','b''c'))"},
        {"in list of integers", L"HITS", kSQLite, L"1, 2,3) OR (1=1", 6, L"(HITS IN(1,2,3))"},
        {"in list of floats", L"SCORE", kSQLite, L"1.5,2", 6, L"(SCORE IN(1.500000,2.000000))"},
        {"in list of Access dates", L"PUBDATE", kAccess, L"2024-3-5,2024-12-31 8:00:00", 6,
         L"(PUBDATE IN(cdate('2024-03-05 00:00:00'),cdate('2024-12-31 08:00:00')))"},
        {"in list of Oracle dates", L"PUBDATE", kOracle, L"2024-3-5", 6,
         L"(PUBDATE IN(To_Date('2024-3-5 0:0:0', 'yyyy-MM-dd HH24:MI:SS')))"},
        {"in list of dates elsewhere", L"PUBDATE", kMySql, L"2024-3-5,x'", 6,
         L"(PUBDATE IN('2024-3-5','x'''))"},
        {"Access date", L"PUBDATE", kAccess, L"2024-3-5", 0, L"(PUBDATE = cdate('2024-03-05 00:00:00'))"},
        {"Oracle date", L"PUBDATE", kOracle, L"2024/3/5 7:08", 1,
         L"(PUBDATE < To_Date('2024-3-5 7:8:0', 'yyyy-MM-dd HH24:MI:SS'))"},
        {"date elsewhere", L"PUBDATE", kSQLite, L"2024-3-5", 2, L"(PUBDATE > '2024-03-05 00:00:00')"},
        {"date like", L"PUBDATE", kSQLite, L"2024-3-5", 5, L"(PUBDATE LIKE '%2024-03-05 00:00:00%')"},
        {"unreadable date is now", L"PUBDATE", kSQLite, L"yesterday'", 0,
         L"(PUBDATE = '2026-01-02 03:04:05')"},
    };
    ScopedTimeZone zone("UTC");
    // A date that can't be read is replaced by the current time, so the clock is fixed at
    // 2026-01-02 03:04:05 and the zone at UTC. Without both, the last row's text would change from
    // run to run.
    ManualClock clock(std::chrono::sys_days(std::chrono::year(2026) / 1 / 2) + std::chrono::hours(3) +
                      std::chrono::minutes(4) + std::chrono::seconds(5));
    ScopedClock installed(&clock);
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        CString condition;
        // Each row must build, so a result of 0 ends the test here instead of comparing an empty
        // condition.
        ASSERT_EQ(builder.BuildWhere(Field(row.field), row.kind, row.value, row.op, &condition, nullptr), 1);
        EXPECT_EQ(condition, row.expected);
    }
}

TEST_F(SQLBuilderTest, FloatLiteralsKeepThePointUnderACommaLocale) {
    // A German number locale wrote 1.5 as "1,500000": an equal condition on a float column no longer
    // parsed and an IN list took one value for two.
    ScopedNumberLocale german;
    // Stops with the name of what is missing when the locale isn't installed. Otherwise the rows
    // would run under a locale that writes a point anyway, and would pass without checking
    // anything.
    ASSERT_TRUE(german.Installed()) << german.Missing();
    const struct {
        const char* name;
        const wchar_t* value;
        int op;
        const wchar_t* expected;
    } cases[] = {
        {"equal", L"1.5", 0, L"(SCORE = 1.500000)"},
        {"below a negative", L"-0.25", 1, L"(SCORE < -0.250000)"},
        {"in list", L"1.5,2", 6, L"(SCORE IN(1.500000,2.000000))"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        CString condition;
        ASSERT_EQ(builder.BuildWhere(Field(L"SCORE"), kSQLite, row.value, row.op, &condition, nullptr), 1);
        EXPECT_EQ(condition, row.expected);
    }
}

// Gathers the inputs that give no condition. The same variable goes through all three calls, so
// the final check shows that none of them wrote to it.
TEST_F(SQLBuilderTest, ConditionsThatCannotBeBuilt) {
    CString condition = L"kept";
    CString error;
    EXPECT_EQ(builder.BuildWhere(Field(L"TITLE"), kSQLite, L"", 0, &condition, &error), 0);
    // The message asks the user to enter a search keyword. The empty value is refused before any
    // literal is built, even though an empty text could be compared in SQL.
    EXPECT_EQ(error, L"请输入查询关键字");
    EXPECT_EQ(builder.BuildWhere(Field(L"PIC"), kSQLite, L"x", 0, &condition, nullptr), 0);
    // An unknown comparison number returns 1 and still leaves the condition as it was. A caller
    // therefore can't take 1 as proof that a condition was written.
    EXPECT_EQ(builder.BuildWhere(Field(L"TITLE"), kSQLite, L"x", 7, &condition, nullptr), 1);
    EXPECT_EQ(condition, L"kept");
}

// Covers the BuildWhere overload with a value array, where "?" stands in the text and the value
// goes into the array unescaped. Values are still converted as in the literal form: "5 OR 1=1"
// binds 5, and a LIKE value carries its % signs.
TEST_F(SQLBuilderTest, BoundConditionsCarryTheirValues) {
    struct Case {
        const char* name;
        const wchar_t* field;
        int kind;
        const wchar_t* value;
        int op;
        const wchar_t* expected;
        // One value per "?", in the order of the placeholders. The MySQL equality has two
        // placeholders, so the cut text appears twice. The Oracle date is bound zero-padded, as
        // 2024-03-05 07:08:00, although the literal form writes 2024-3-5 7:8:0.
        std::vector<CString> values;
    };
    const Case cases[] = {
        {"text equal", L"TITLE", kSQLite, L"x') OR ('1'='1", 0, L"(TITLE = ?)", {L"x') OR ('1'='1"}},
        {"text equal cut to its column",
         L"TITLE",
         kMySql,
         L"0123456789abc",
         0,
         L"(TITLE = ? AND TITLE = BINARY ?)",
         {L"0123456789", L"0123456789"}},
        {"text like", L"TITLE", kSQLite, L"a'b", 5, L"(TITLE LIKE ?)", {L"%a'b%"}},
        {"like on MySQL matches a backslash", L"TITLE", kMySql, L"\\", 5, L"(TITLE LIKE ?)", {L"%\\\\%"}},
        {"integer", L"HITS", kSQLite, L"5 OR 1=1", 2, L"(HITS > ?)", {L"5"}},
        {"float", L"SCORE", kSQLite, L"1.5", 4, L"(SCORE >= ?)", {L"1.500000"}},
        {"in list", L"TITLE", kSQLite, L"a,,b'c,", 6, L"(TITLE IN(?,?))", {L"a", L"b'c"}},
        {"in list of integers",
         L"HITS",
         kSQLite,
         L"1, 2,3) OR (1=1",
         6,
         L"(HITS IN(?,?,?))",
         {L"1", L"2", L"3"}},
        {"date elsewhere", L"PUBDATE", kSQLite, L"2024-3-5", 3, L"(PUBDATE <= ?)", {L"2024-03-05 00:00:00"}},
        {"Access date",
         L"PUBDATE",
         kAccess,
         L"2024-3-5",
         0,
         L"(PUBDATE = cdate(?))",
         {L"2024-03-05 00:00:00"}},
        {"Oracle date",
         L"PUBDATE",
         kOracle,
         L"2024/3/5 7:08",
         1,
         L"(PUBDATE < To_Date(?, 'yyyy-MM-dd HH24:MI:SS'))",
         {L"2024-03-05 07:08:00"}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        CString condition;
        CStringArray values;
        // A value already in the array shows that the builder appends. Callers can thus join
        // several conditions and keep their values in placeholder order.
        values.Add(L"earlier");
        ASSERT_EQ(
            builder.BuildWhere(Field(row.field), row.kind, row.value, row.op, &condition, &values, nullptr),
            1);
        EXPECT_EQ(condition, row.expected);
        std::vector<CString> got;
        // Starts at 1 to leave out the value put in beforehand, which is checked on its own below.
        for (INT_PTR i = 1; i < values.GetSize(); ++i)
            got.push_back(values[i]);
        EXPECT_EQ(values[0], L"earlier");
        EXPECT_EQ(got, row.values);
    }
    CString condition = L"kept";
    CStringArray values;
    CString error;
    // The bound form refuses the same inputs as the literal one. Neither the condition nor the
    // array may change, since a stray value would shift those of the conditions joined after it.
    EXPECT_EQ(builder.BuildWhere(Field(L"TITLE"), kSQLite, L"", 0, &condition, &values, &error), 0);
    EXPECT_EQ(error, L"请输入查询关键字");
    EXPECT_EQ(builder.BuildWhere(Field(L"PIC"), kSQLite, L"x", 0, &condition, &values, nullptr), 0);
    EXPECT_EQ(condition, L"kept");
    EXPECT_EQ(values.GetSize(), 0);
}

// A start of a text matched as it stands: every character its engine's patterns read otherwise is
// escaped, or, on Access (no ESCAPE), the start ends before the first of them.
TEST_F(SQLBuilderTest, StartsWithMatchesEveryCharacterAsItself) {
    // The ending shared by the kinds that know ESCAPE. As "!" is the escape character, it must
    // itself be escaped: "%5_x!" becomes "!%5!_x!!", and the last % added after it is the real
    // wildcard.
    const wchar_t* const escaped = L"(TITLE LIKE ? ESCAPE '!')";
    // Which characters are escaped depends on the kind. "[" opens a set on SQL Server and Sybase
    // and is escaped there, but on Oracle it stays as it is. Access cuts "ab*c%d" to "ab", so its
    // pattern also matches texts that merely begin with "ab".
    const struct {
        const char* name;
        const wchar_t* field;
        int kind;
        const wchar_t* prefix;
        const wchar_t* condition;
        const wchar_t* value;
    } cases[] = {
        {"plain", L"TITLE", kSQLite, L"Acme maker", escaped, L"Acme maker%"},
        {"wildcards and the escape character", L"TITLE", kSQLite, L"%5_x!", escaped, L"!%5!_x!!%"},
        {"a backslash on MySQL is no escape", L"TITLE", kMySql, L"C:\\d_", escaped, L"C:\\d!_%"},
        {"a long text", L"BODY", kMySql, L"a%", L"(BODY LIKE ? ESCAPE '!')", L"a!%%"},
        {"a set on SQL Server", L"TITLE", kSqlServer, L"[1]_", escaped, L"![1]!_%"},
        {"a set on Sybase", L"TITLE", kSybase, L"[1]", escaped, L"![1]%"},
        {"no set on Oracle", L"TITLE", kOracle, L"[1]%", escaped, L"[1]!%%"},
        {"Access stops at a wildcard", L"TITLE", kAccess, L"ab*c%d", L"(TITLE LIKE ?)", L"ab%"},
        {"Access stops at a set", L"TITLE", kAccess, L"ab[c", L"(TITLE LIKE ?)", L"ab%"},
        {"CJK", L"TITLE", kSQLite, L"北京今日天气", escaped, L"北京今日天气%"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        CString condition;
        CStringArray values;
        values.Add(L"earlier");
        ASSERT_EQ(builder.BuildStartsWith(Field(row.field), row.kind, row.prefix, &condition, &values), 1);
        EXPECT_EQ(condition, row.condition);
        // Exactly one value is added to the one already there. Asserted because the next lines
        // read index 1.
        ASSERT_EQ(values.GetSize(), 2);
        EXPECT_EQ(values[0], L"earlier");
        EXPECT_EQ(values[1], row.value);
    }
    // Nothing narrows: an empty start, one of Access that begins with a wildcard, a column that
    // holds no text.
    const struct {
        const char* name;
        const wchar_t* field;
        int kind;
        const wchar_t* prefix;
    } none[] = {
        {"empty", L"TITLE", kSQLite, L""},
        {"Access wildcard first", L"TITLE", kAccess, L"_x"},
        {"a number column", L"HITS", kSQLite, L"1"},
        {"a date column", L"PUBDATE", kSQLite, L"2024"},
    };
    for (const auto& row : none) {
        SCOPED_TRACE(row.name);
        CString condition = L"kept";
        CStringArray values;
        // A result of 0 means that no condition can narrow the rows. The condition and the values
        // stay untouched, so the caller can go on with what it had.
        EXPECT_EQ(builder.BuildStartsWith(Field(row.field), row.kind, row.prefix, &condition, &values), 0);
        EXPECT_EQ(condition, L"kept");
        EXPECT_EQ(values.GetSize(), 0);
    }
}

// JoinWhere turns a bag of values into equality conditions, taking each literal's form from the
// column's type. Names match in any case and the column's own spelling is written, so "title"
// gives TITLE. Floats keep their digits here, where BuildWhere writes six decimals.
TEST_F(SQLBuilderTest, JoinedWhereQuotesItsValues) {
    struct Case {
        const char* name;
        const wchar_t* key;
        const wchar_t* value;
        int kind;
        const wchar_t* expected;
    } cases[] = {
        {"text", L"title", L"it's", kSQLite, L"(TITLE='it''s')"},
        {"text on MySQL, byte for byte", L"TITLE", L"a\\", kMySql,
         L"(TITLE='a\\\\' AND TITLE=BINARY 'a\\\\')"},
        {"integer", L"HITS", L"12abc", kSQLite, L"(HITS=12)"},
        {"float", L"SCORE", L"1.5", kSQLite, L"(SCORE=1.5)"},
        {"float with every digit", L"SCORE", L"0.1234567", kSQLite, L"(SCORE=0.1234567)"},
        {"tiny float not rounded to nothing", L"SCORE", L"0.0000001", kSQLite, L"(SCORE=1e-07)"},
        {"Access date", L"PUBDATE", L"2024-3-5", kAccess, L"(PUBDATE=cdate('2024-03-05 00:00:00'))"},
        {"Oracle date", L"PUBDATE", L"2024-3-5", kOracle,
         L"(PUBDATE=To_Date('2024-3-5 0:0:0', 'yyyy-MM-dd HH24:MI:SS'))"},
        {"bytes skipped", L"PIC", L"AB", kSQLite, L""},
        {"unknown field skipped", L"NOPE", L"1", kSQLite, L""},
        {"empty value skipped", L"TITLE", L"", kSQLite, L""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        COXObject values = Row({{row.key, row.value}});
        // Skipped entries leave an empty text, not a condition that matches nothing. A caller that
        // puts this after WHERE has to handle the empty case, or its statement would cover the
        // whole table.
        EXPECT_EQ(builder.JoinWhere(articles, row.kind, &values), row.expected);
    }
    // Two conditions, in the bag's order.
    COXObject values = Row({{L"ID", L"3"}, {L"TITLE", L"x"}});
    CString where = builder.JoinWhere(articles, kSQLite, &values);
    // Both orders are accepted, because the text follows the order in which the bag hands out its
    // keys and not the order in which they were set here.
    EXPECT_TRUE(where == L"(ID=3) AND (TITLE='x')" || where == L"(TITLE='x') AND (ID=3)")
        << where.ToUtf8().GetString();
}

// BuildDateCompare has no kind argument; it uses the kind of the application's own database, found
// through the registered SQL client. The test must therefore change the registered services and
// not a parameter.
TEST_F(SQLBuilderTest, DateComparisonInTheApplicationDatabaseDialect) {
    struct Case {
        int kind;
        const wchar_t* expected;
    } cases[] = {
        {kAccess, L"(PUBDATE >= cdate('2024-01-02 00:00:00'))"},
        {kOracle, L"(PUBDATE >= To_Date('2024-01-02 00:00:00', 'yyyy-MM-dd HH24:MI:SS'))"},
        {kSQLite, L"(PUBDATE >= '2024-01-02 00:00:00')"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.kind);
        service.databaseType = row.kind;
        // A new client for each kind, created after databaseType is set.
        COXSQLClient fresh;  // the client keeps the kind it read first
        app.RegisterInterface(L"GUID_OVAPPSQLCLIENT", &fresh);
        // Drops the pointer to the client used before. Without this the builder could still ask
        // the earlier one, which has kept its kind and whose lifetime ended with the previous
        // turn.
        ResetServiceCaches();
        EXPECT_EQ(builder.BuildDateCompare(L"PUBDATE", L">=", L"2024-01-02 00:00:00"), row.expected);
    }
    service.databaseType = kMySql;
    COXSQLClient fresh;
    app.RegisterInterface(L"GUID_OVAPPSQLCLIENT", &fresh);
    ResetServiceCaches();
    // The value isn't read as a date; it is quoted like any text. On MySQL the backslash and each
    // quote are doubled, so the whole value stays inside one literal.
    EXPECT_EQ(builder.BuildDateCompare(L"D", L"<", L"x\\' OR '1'='1"), L"(D < 'x\\\\'' OR ''1''=''1')");
    // Without an operator there is no comparison to write, and the result is empty.
    EXPECT_EQ(builder.BuildDateCompare(L"D", L"", L"x"), L"");
    // Puts the fixture's client back before the local one goes out of scope, so that the
    // application holds no pointer to a destroyed object.
    app.RegisterInterface(L"GUID_OVAPPSQLCLIENT", &client);
    ResetServiceCaches();
}

// Follows one record through the plain insert on SQLite, Oracle and MySQL. Bytes, and on Oracle
// long texts, can't go into the statement; they become further items that write the value into the
// row afterwards.
TEST_F(SQLBuilderTest, InsertWritesTheRecordIdDefaultsAndLongValues) {
    COXObject values = Row({{L"ID", L"0"},
                            {L"TITLE", L"it's \\ ok"},
                            {L"PUBDATE", L"2024-3-5"},
                            {L"SCORE", L"1.5"},
                            {L"BODY", L"b'ody"},
                            {L"PIC", L"0A0B"}});
    // The record id 15 replaces the "0" the bag holds for ID. The builder also writes to the bag,
    // as the next check shows, so a caller who needs the original values must keep a copy.
    ASSERT_EQ(builder.BuildInsertSQL(articles, kSQLite, &values, 15, &batch), 1);
    EXPECT_EQ(values.GetValue(L"HITS"), L"0") << "the default goes into the bag";
    std::vector<Item> items = Take();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].sql,
              L"INSERT INTO ARTICLES (ID,TITLE,PUBDATE,SCORE,BODY,HITS) "
              L"VALUES(15,'it''s \\ ok','2024-03-05 00:00:00',1.5,'b''ody',0)");
    EXPECT_EQ(items[1].type, 1);
    EXPECT_EQ(items[1].table, L"ARTICLES");
    EXPECT_EQ(items[1].field, L"PIC");
    // The later write finds its row by the new record id, so it depends on the insert that stands
    // before it in the batch.
    EXPECT_EQ(items[1].where, L"ID = 15");
    EXPECT_EQ(items[1].text, L"0A0B");
    EXPECT_EQ(items[1].binary, 1);

    // Oracle writes long texts afterwards; an empty date is NULL.
    values.SetAt(L"PUBDATE", L"");
    // Uses the same bag again, now with HITS filled in by the first build. Three items come out:
    // the insert, then BODY and PIC in field order.
    ASSERT_EQ(builder.BuildInsertSQL(articles, kOracle, &values, 15, &batch), 1);
    items = Take();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].sql,
              L"INSERT INTO ARTICLES (ID,TITLE,PUBDATE,SCORE,HITS) "
              L"VALUES(15,'it''s \\ ok',NULL,1.5,0)");
    EXPECT_EQ(items[1].field, L"BODY");
    EXPECT_EQ(items[1].text, L"b'ody");
    // Marks the value as text, in contrast to PIC; a long text and a byte value share the item
    // type 1 and differ by this flag.
    EXPECT_EQ(items[1].binary, 0);
    EXPECT_EQ(items[2].field, L"PIC");

    // Without a record id the long values are dropped.
    ASSERT_EQ(builder.BuildInsertSQL(articles, kOracle, &values, 0, &batch), 1);
    EXPECT_EQ(TakeSQL(), std::vector<CString>{L"INSERT INTO ARTICLES (ID,TITLE,PUBDATE,SCORE,HITS) "
                                              L"VALUES(0,'it''s \\ ok',NULL,1.5,0)"});
    // MySQL doubles the backslash.
    COXObject title = Row({{L"TITLE", L"a\\'b"}});
    // The bag has no ID, so the statement has no ID column even though a record id of 3 is passed.
    // The id fills a key that is present and doesn't add one.
    ASSERT_EQ(builder.BuildInsertSQL(articles, kMySql, &title, 3, &batch), 1);
    EXPECT_EQ(TakeSQL(), std::vector<CString>{L"INSERT INTO ARTICLES (TITLE,HITS) VALUES('a\\\\''b',0)"});
    EXPECT_EQ(builder.BuildInsertSQL(nullptr, kSQLite, &values, 1, &batch), 0);
}

// The bound insert puts "?" where the plain one writes a text, an integer, the key or (SQLite,
// MySQL) a date, with the value that literal stands for; floating-point numbers, NULL dates and
// the dates of the other kinds stay written in.
TEST_F(SQLBuilderTest, BoundInsertCarriesTheValuesOfItsPlaceholders) {
    // Each case gives the date of the record, the statement expected for it, and the values in the
    // order of its "?". The date decides how many values there are: SQLite binds it and has five,
    // while an empty date or one on Access is written in and leaves four.
    struct Case {
        int kind;
        const wchar_t* date;
        const wchar_t* sql;
        std::vector<CString> values;
    };
    const Case cases[] = {
        {kSQLite,
         L"2024-3-5",
         L"INSERT INTO ARTICLES (ID,TITLE,PUBDATE,SCORE,BODY,HITS) VALUES(?,?,?,1.5,?,?)",
         {L"15", L"it's \\ ok", L"2024-03-05 00:00:00", L"b'ody", L"0"}},
        {kMySql,
         L"",
         L"INSERT INTO ARTICLES (ID,TITLE,PUBDATE,SCORE,BODY,HITS) VALUES(?,?,NULL,1.5,?,?)",
         {L"15", L"it's \\ ok", L"b'ody", L"0"}},
        {kAccess,
         L"2024-3-5",
         L"INSERT INTO ARTICLES (ID,TITLE,PUBDATE,SCORE,BODY,HITS) VALUES(?,?,'2024-03-05 "
         L"00:00:00',1.5,?,?)",
         {L"15", L"it's \\ ok", L"b'ody", L"0"}},
    };
    for (const Case& c : cases) {
        COXObject values = Row({{L"ID", L"0"},
                                {L"TITLE", L"it's \\ ok"},
                                {L"PUBDATE", c.date},
                                {L"SCORE", L"1.5"},
                                {L"BODY", L"b'ody"},
                                {L"PIC", L"0A0B"}});
        ASSERT_EQ(builder.BuildBoundInsertSQL(articles, c.kind, &values, 15, &batch), 1);
        // The insert and the bytes of PIC. Asserted because both items are read by index below.
        ASSERT_EQ(batch.GetSize(), 2) << c.kind;
        EXPECT_EQ(batch[0]->SQL, c.sql) << c.kind;
        std::vector<CString> bound(batch[0]->VALUES.GetData(),
                                   batch[0]->VALUES.GetData() + batch[0]->VALUES.GetSize());
        EXPECT_EQ(bound, c.values) << c.kind;
        EXPECT_EQ(batch[1]->SQLTYPE, 1) << "the bytes are written afterwards as before";
        EXPECT_TRUE(batch[1]->VALUES.IsEmpty());
        // Frees the items and empties the batch; otherwise batch[0] in the next turn would still
        // be this turn's insert.
        Take();
    }
}

// The key is known by its name in any case of letters; read-only and logic fields are not written.
TEST_F(SQLBuilderTest, InsertFindsTheKeyInAnyCaseAndSkipsReadOnlyAndLogicFields) {
    // The key has three spellings: "id" in the template, "Id" in the column and "ID" in the
    // record. They must be found to be the same, and the statement uses the column's spelling.
    IResObject* notes = metadata.AddTemplate(2, L"NOTES", L"NOTES", L"id",
                                             {FieldRow(1, L"Id", 2), FieldRow(2, L"TEXT", 0, 10),
                                              With(FieldRow(3, L"SEEN", 2), {{L"Readonly", L"1"}}),
                                              With(FieldRow(4, L"SHOWN", 0, 10), {{L"LogicFlag", L"1"}})});
    ASSERT_NE(notes, nullptr);
    // Both forms must choose the same columns, so one record goes through each of them. The bag is
    // built anew per turn, since a build may write to it.
    for (bool bound : {false, true}) {
        COXObject values = Row({{L"ID", L"0"}, {L"TEXT", L"a"}, {L"SEEN", L"3"}, {L"SHOWN", L"b"}});
        ASSERT_EQ(bound ? builder.BuildBoundInsertSQL(notes, kSQLite, &values, 7, &batch)
                        : builder.BuildInsertSQL(notes, kSQLite, &values, 7, &batch),
                  1);
        ASSERT_EQ(batch.GetSize(), 1) << bound;
        EXPECT_EQ(batch[0]->SQL, bound ? L"INSERT INTO NOTES (Id,TEXT) VALUES(?,?)"
                                       : L"INSERT INTO NOTES (Id,TEXT) VALUES(7,'a')");
        std::vector<CString> carried(batch[0]->VALUES.GetData(),
                                     batch[0]->VALUES.GetData() + batch[0]->VALUES.GetSize());
        // The plain insert has its values in the text and must carry none; the bound one carries
        // the id 7 in place of the record's "0".
        const std::vector<CString> expected =
            bound ? std::vector<CString>{L"7", L"a"} : std::vector<CString>();
        EXPECT_EQ(carried, expected) << bound;
        Take();
    }
}

// The insert made before its id: the bound insert's statement and values once the caller puts the
// id at the key's index; a record that needs its id elsewhere or more than one statement is left
// to the bound insert, appending nothing.
TEST_F(SQLBuilderTest, KeyedInsertLeavesTheKeyForTheCaller) {
    // The key is the second column, so a builder that took index 0 for granted would fail. HITS
    // has a default and so shows whether defaults are filled in as well.
    IResObject* notes = metadata.AddTemplate(2, L"NOTES", L"NOTES", L"id",
                                             {FieldRow(1, L"TEXT", 0, 10), FieldRow(2, L"Id", 2),
                                              With(FieldRow(3, L"HITS", 2), {{L"DefaultValue", L"4"}})});
    // The next three templates can't be keyed: one has a logic field, one has a text key, and one
    // has no column for its key.
    IResObject* linked = metadata.AddTemplate(
        3, L"LINKED", L"LINKED", L"ID",
        {FieldRow(1, L"ID", 2), With(FieldRow(2, L"SHOWN", 0, 10), {{L"LogicFlag", L"1"}})});
    IResObject* coded = metadata.AddTemplate(4, L"CODED", L"CODED", L"ID",
                                             {FieldRow(1, L"ID", 0, 20), FieldRow(2, L"TEXT", 0, 10)});
    IResObject* keyless =
        metadata.AddTemplate(5, L"KEYLESS", L"KEYLESS", L"ID", {FieldRow(1, L"TEXT", 0, 10)});
    // SCORE is a float and is written into the text, so it takes no place among the values. The
    // key index counts bound values, not columns, and here it must hold with such a number right
    // after the key.
    IResObject* scored = metadata.AddTemplate(6, L"SCORED", L"SCORED", L"ID",
                                              {FieldRow(1, L"TITLE", 0, 10), FieldRow(2, L"ID", 2),
                                               FieldRow(3, L"SCORE", 3), FieldRow(4, L"TEXT", 0, 10)});
    ASSERT_TRUE(notes && linked && coded && keyless && scored);
    struct Case {
        const char* name;
        IResObject* res;
        int kind;
        bool keyed;
        // Leaving TEXT out changes the set of columns between two records of one template. The
        // rows before and after have it, so a statement kept from the previous record would show
        // up as wrong.
        bool text = true;  // the record holds TEXT
    };
    // One after another on this thread, as records of one template follow each other.
    const Case cases[] = {
        {"key in another case, a default", notes, kSQLite, true},
        {"the next record writes one column less", notes, kSQLite, true, false},
        {"and the one after it all again", notes, kSQLite, true},
        {"on MySQL", notes, kMySql, true},
        {"bytes written afterwards", articles, kSQLite, false},
        {"a logic field", linked, kSQLite, false},
        {"a text key", coded, kSQLite, false},
        {"no key column", keyless, kSQLite, false},
        {"a number written in after the key", scored, kSQLite, true},
    };
    for (const Case& c : cases) {
        // One record serves all the templates; names a template doesn't have are ignored. The ID
        // of 9 must not survive, as the caller's 27 takes its place.
        COXObject early = Row({{L"ID", L"9"}, {L"TITLE", L"t"}, {L"PIC", L"0A"}, {L"SCORE", L"1.5"}});
        if (c.text)
            early.SetAt(L"TEXT", L"it's");
        // Copied before the first build, because that build fills defaults into its bag. The
        // second build has to start from the same record to be a fair comparison.
        COXObject late = early;
        INT_PTR keyIndex = -1;
        ASSERT_EQ(
            builder.BuildKeyedInsertSQL(c.res, c.res->GetWritePlan(), c.kind, &early, &batch, &keyIndex),
            c.keyed ? 1 : 0)
            << c.name;
        if (!c.keyed) {
            // A refusal leaves nothing behind, so the caller can go on to the bound insert with
            // the same batch.
            EXPECT_EQ(batch.GetSize(), 0) << c.name;
            continue;
        }
        ASSERT_EQ(batch.GetSize(), 1) << c.name;
        // The index must point into the values before it is written through on the next line.
        ASSERT_TRUE(keyIndex >= 0 && keyIndex < batch[0]->VALUES.GetSize()) << c.name;
        batch[0]->VALUES[keyIndex] = L"27";
        // Statement and values are copied now, since Take deletes the item and the second build
        // then puts its own at index 0.
        const CString sql = batch[0]->SQL;
        std::vector<CString> values(batch[0]->VALUES.GetData(),
                                    batch[0]->VALUES.GetData() + batch[0]->VALUES.GetSize());
        Take();
        // The reference: the same record built with its id known from the start. The keyed form is
        // correct when text and values are both equal to this one.
        ASSERT_EQ(builder.BuildBoundInsertSQL(c.res, c.kind, &late, 27, &batch), 1) << c.name;
        ASSERT_EQ(batch.GetSize(), 1) << c.name;
        EXPECT_EQ(sql, batch[0]->SQL) << c.name;
        std::vector<CString> expected(batch[0]->VALUES.GetData(),
                                      batch[0]->VALUES.GetData() + batch[0]->VALUES.GetSize());
        EXPECT_EQ(values, expected) << c.name;
        // Of the keyed templates, this is the one with a default, so the check would mean nothing
        // for the others.
        if (c.res == notes) {
            EXPECT_EQ(early.GetValue(L"HITS"), L"4")
                << "defaults are filled in as the bound insert fills them";
        }
        Take();
    }
}

// The viewed insert must bind exactly what the built keyed insert binds, and refuse whenever the
// build would convert a value, fill a default in or write other columns than its last statement.
TEST_F(SQLBuilderTest, ViewedKeyedInsertBindsWhatTheBuiltOneBinds) {
    // Apart from the key it has text columns without defaults, so no value needs converting and
    // views straight onto the record are possible.
    IResObject* plain = metadata.AddTemplate(7, L"PLAIN", L"PLAIN", L"ID",
                                             {FieldRow(1, L"ID", 2), FieldRow(2, L"TITLE", 0, 10),
                                              FieldRow(3, L"BODY", 4), FieldRow(4, L"NOTE", 0, 10)});
    // Shows that a template with a default can be viewed when the record gives the value, and is
    // refused when the default would have to be filled in.
    IResObject* defaulted = metadata.AddTemplate(
        8, L"DEFAULTED", L"DEFAULTED", L"ID",
        {FieldRow(1, L"ID", 2), With(FieldRow(2, L"NOTE", 0, 10), {{L"DefaultValue", L"n"}})});
    // Has an integer column. Its text is converted before it is bound, so a view of the record's
    // "07" isn't what the build would bind, and the template is refused even when the columns
    // repeat.
    IResObject* notes = metadata.AddTemplate(9, L"NOTES", L"NOTES", L"ID",
                                             {FieldRow(1, L"TEXT", 0, 10), FieldRow(2, L"ID", 2),
                                              With(FieldRow(3, L"HITS", 2), {{L"DefaultValue", L"4"}})});
    ASSERT_TRUE(plain && defaulted && notes);
    // A plan's first reading adds the descriptors' absent names, so the plan read next is a new
    // one; from then on it is kept, as for records added one after another.
    for (IResObject* res : {plain, defaulted, notes}) {
        res->GetWritePlan();
        res->GetWritePlan();
    }
    struct Case {
        const char* name;
        IResObject* res;
        int kind;
        std::vector<std::pair<const wchar_t*, CString>> record;
        // Whether views are expected. This depends on the row before as much as on the row itself,
        // so inserting, removing or moving a case can change the right answer for the one after
        // it.
        bool viewed;
    };
    const std::vector<std::pair<const wchar_t*, CString>> full = {
        {L"TITLE", L"第一条"}, {L"BODY", L"正文 body"}, {L"NOTE", L"n1"}};
    // One after another on this thread: each case's build is the next case's last statement.
    const Case cases[] = {
        {"the template's first record", plain, kSQLite, full, false},
        {"the same columns", plain, kSQLite, full, true},
        {"a column fewer than the last", plain, kSQLite, {{L"TITLE", L"t"}, {L"BODY", L"b"}}, false},
        {"that column fewer again", plain, kSQLite, {{L"TITLE", L""}, {L"BODY", L"b"}}, true},
        {"as many columns, another in its place", plain, kSQLite, {{L"TITLE", L"t"}, {L"NOTE", L"n"}}, false},
        {"all columns again", plain, kSQLite, full, false},
        {"a text longer than its column",
         plain,
         kSQLite,
         {{L"TITLE", L"0123456789abcdef"}, {L"BODY", L"b"}, {L"NOTE", L"n"}},
         true},
        {"another engine", plain, kMySql, full, false},
        {"back on SQLite after it", plain, kSQLite, full, false},
        {"integers are converted", notes, kSQLite, {{L"TEXT", L"x"}, {L"HITS", L"07"}}, false},
        {"the same integers", notes, kSQLite, {{L"TEXT", L"x"}, {L"HITS", L"07"}}, false},
        {"another template's first", defaulted, kSQLite, {{L"NOTE", L"given"}}, false},
        {"its same columns", defaulted, kSQLite, {{L"NOTE", L"given"}}, true},
        {"a default to fill in", defaulted, kSQLite, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COXObject record = Row({{L"ID", L"9"}});
        for (const auto& [name, value] : c.record)
            record.SetAt(name, value);
        // Kept to check that the view attempt adds no keys to the record, as a filled-in default
        // would.
        const COXObject before = record;
        // A marker text: after a refusal it must still be there.
        CString sql = L"untouched";
        std::vector<std::wstring_view> views;
        INT_PTR viewedKey = -1;
        const auto plan = c.res->GetWritePlan();
        // Asked before the build below, because that build becomes the last statement this call is
        // measured against. In the other order each repeated set of columns would seem to match.
        ASSERT_EQ(builder.BuildKeyedInsertViews(c.res, plan, c.kind, &record, &sql, &views, &viewedKey),
                  c.viewed ? 1 : 0);
        EXPECT_EQ(record.GetCount(), before.GetCount()) << "the record is not changed";
        std::vector<CString> viewed;
        // The views own no characters. They are copied into strings before the record goes to the
        // build, which may write to it and so move or change the text they point at.
        for (std::wstring_view view : views)
            viewed.emplace_back().Append(view.data(), static_cast<int>(view.size()));
        INT_PTR keyIndex = -1;
        // Run in each case, viewed or refused: it gives the reference to compare with and sets the
        // last statement for the next case. The plan is the same object the view attempt used.
        ASSERT_EQ(builder.BuildKeyedInsertSQL(c.res, plan, c.kind, &record, &batch, &keyIndex), 1);
        ASSERT_EQ(batch.GetSize(), 1);
        if (!c.viewed) {
            EXPECT_EQ(sql, L"untouched");
            Take();
            continue;
        }
        EXPECT_EQ(sql, batch[0]->SQL);
        // The key's place must agree as well, since the caller puts the new id there in either
        // form.
        EXPECT_EQ(viewedKey, keyIndex);
        std::vector<CString> built(batch[0]->VALUES.GetData(),
                                   batch[0]->VALUES.GetData() + batch[0]->VALUES.GetSize());
        EXPECT_EQ(viewed, built);
        Take();
    }
}

// The exact blanks are part of what is checked: two after UPDATE, one before "=", ", HITS = " for
// integers and one at the end. The key isn't set although the record holds it, an empty date
// becomes NULL, and a default isn't filled in.
TEST_F(SQLBuilderTest, UpdateKeepsItsBlanks) {
    COXObject values =
        Row({{L"ID", L"15"}, {L"TITLE", L"a\\b"}, {L"PUBDATE", L""}, {L"HITS", L"3"}, {L"SCORE", L"2"}});
    ASSERT_EQ(builder.BuildUpdateSQL(articles, kMySql, &values, &batch, L"ID=15"), 1);
    EXPECT_EQ(TakeSQL(),
              std::vector<CString>{
                  L"UPDATE  ARTICLES SET TITLE ='a\\\\b',PUBDATE = NULL,SCORE =2, HITS = 3 WHERE ID=15 "});
    // A number's digits are all written: none rounded to six decimals.
    values = Row({{L"SCORE", L"1000.1234567"}});
    ASSERT_EQ(builder.BuildUpdateSQL(articles, kSQLite, &values, &batch, L"ID=15"), 1);
    EXPECT_EQ(TakeSQL(), std::vector<CString>{L"UPDATE  ARTICLES SET SCORE =1000.1234567 WHERE ID=15 "});
    values = Row({{L"PUBDATE", L"2024-3-5 1:02:03"}, {L"BODY", L"x"}});
    // An empty condition leaves WHERE out, so the statement covers all rows of the table; the
    // builder doesn't refuse this.
    ASSERT_EQ(builder.BuildUpdateSQL(articles, kSQLite, &values, &batch, L""), 1);
    EXPECT_EQ(TakeSQL(),
              std::vector<CString>{L"UPDATE  ARTICLES SET PUBDATE = '2024-03-05 01:02:03',BODY ='x' "});
    // Oracle long texts are written afterwards under the given condition.
    ASSERT_EQ(builder.BuildUpdateSQL(articles, kOracle, &values, &batch, L"ID=15"), 1);
    std::vector<Item> items = Take();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(
        items[0].sql,
        L"UPDATE  ARTICLES SET PUBDATE = To_Date('2024-3-5 1:2:3', 'yyyy-MM-dd HH24:MI:SS') WHERE ID=15 ");
    EXPECT_EQ(items[1].type, 1);
    EXPECT_EQ(items[1].field, L"BODY");
    // The long text is written under the caller's condition as given, whereas an insert makes its
    // own from the record id.
    EXPECT_EQ(items[1].where, L"ID=15");
}

// A number given empty or as blanks is NULL in every statement, never 0; the bound statements
// write the NULL in and bind the rest.
TEST_F(SQLBuilderTest, EmptyNumbersAreNull) {
    struct Case {
        const char* what;
        // Picks the builder method in the loop below, so one record can be sent through all four
        // and their treatment of empty numbers compared.
        int statement;  // 0 insert, 1 bound insert, 2 keyed insert, 3 update
        const wchar_t* sql;
        std::vector<CString> bound;
    };
    const Case cases[] = {
        {"insert", 0, L"INSERT INTO ARTICLES (ID,TITLE,SCORE,HITS) VALUES(15,'t',NULL,NULL)", {}},
        {"bound insert",
         1,
         L"INSERT INTO ARTICLES (ID,TITLE,SCORE,HITS) VALUES(?,?,NULL,NULL)",
         {L"15", L"t"}},
        {"keyed insert", 2, L"INSERT INTO ARTICLES (ID,TITLE,SCORE,HITS) VALUES(?,?,NULL,NULL)", {L"", L"t"}},
        {"update", 3, L"UPDATE  ARTICLES SET TITLE ='t',SCORE =NULL, HITS = NULL WHERE ID=15 ", {}},
    };
    // The articles template without the default on HITS. With the default, the inserts would write
    // 0 for the empty number and the NULL could not be seen.
    IResObject* plain = metadata.AddTemplate(
        2, L"ARTICLES", L"ARTICLES", L"ID",
        {With(FieldRow(1, L"ID", 2), {{L"PrimaryFlag", L"1"}}), FieldRow(2, L"TITLE", 0, 10),
         FieldRow(4, L"SCORE", 3), FieldRow(7, L"HITS", 2)});
    ASSERT_NE(plain, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SCORE is empty and HITS holds a blank and a tab; both count as not given. A conversion
        // straight to a number would make them 0.
        COXObject values = Row({{L"ID", L"15"}, {L"TITLE", L"t"}, {L"SCORE", L""}, {L"HITS", L" \t"}});
        INT_PTR keyIndex = -1;
        const int built =
            c.statement == 0   ? builder.BuildInsertSQL(plain, kSQLite, &values, 15, &batch)
            : c.statement == 1 ? builder.BuildBoundInsertSQL(plain, kSQLite, &values, 15, &batch)
            : c.statement == 2 ? builder.BuildKeyedInsertSQL(plain, plain->GetWritePlan(), kSQLite, &values,
                                                             &batch, &keyIndex)
                               : builder.BuildUpdateSQL(plain, kSQLite, &values, &batch, L"ID=15");
        ASSERT_EQ(built, 1);
        ASSERT_EQ(batch.GetSize(), 1);
        EXPECT_EQ(batch[0]->SQL, c.sql);
        std::vector<CString> bound(batch[0]->VALUES.GetData(),
                                   batch[0]->VALUES.GetData() + batch[0]->VALUES.GetSize());
        // For the keyed insert the first value is an empty text: it is the key's place, which the
        // caller has yet to fill. The NULLs take no place here.
        EXPECT_EQ(bound, c.bound);
        Take();
    }
    // A new record's number given empty takes the column's default, as one not given does; an
    // update writes NULL all the same.
    for (bool bound : {false, true}) {
        COXObject values = Row({{L"TITLE", L"t"}, {L"HITS", L""}});
        ASSERT_EQ(bound ? builder.BuildBoundInsertSQL(articles, kSQLite, &values, 15, &batch)
                        : builder.BuildInsertSQL(articles, kSQLite, &values, 15, &batch),
                  1);
        ASSERT_EQ(batch.GetSize(), 1);
        EXPECT_EQ(batch[0]->SQL, bound ? L"INSERT INTO ARTICLES (TITLE,HITS) VALUES(?,?)"
                                       : L"INSERT INTO ARTICLES (TITLE,HITS) VALUES('t',0)");
        EXPECT_EQ(values.GetValue(L"HITS"), L"0");
        Take();
    }
    COXObject emptied = Row({{L"HITS", L""}});
    ASSERT_EQ(builder.BuildUpdateSQL(articles, kSQLite, &emptied, &batch, L"ID=15"), 1);
    // An integer that comes first has no comma but keeps its leading blank, hence two blanks after
    // SET.
    EXPECT_EQ(TakeSQL(), std::vector<CString>{L"UPDATE  ARTICLES SET  HITS = NULL WHERE ID=15 "});
}

// TITLE holds 10, and what counts towards it depends on the kind. On SQL Server a Chinese
// character takes two, so "ab" and four of them fill the ten and a fifth is cut. MySQL and Access
// count characters, and SQLite doesn't cut.
TEST_F(SQLBuilderTest, StringsAreFittedPerKind) {
    struct Case {
        int kind;
        const wchar_t* value;
        const wchar_t* expected;
    } cases[] = {
        // MySQL columns hold characters: six Chinese characters fit a length of 10.
        {kMySql, L"一二三四五六", L"一二三四五六"},
        {kMySql, L"abcdefghijkl", L"abcdefghij"},
        {kAccess, L"一二三四五六七八九十一", L"一二三四五六七八九十"},
        {kSqlServer, L"一二三四五六", L"一二三四五"},
        {kSqlServer, L"ab一二三四五", L"ab一二三四"},
        {kSQLite, L"一二三四五六七八九十一", L"一二三四五六七八九十一"},
        // Characters beyond U+FFFF count one each and are cut whole.
        {kMySql, L"abcdefghi\U0001F600\U00020000", L"abcdefghi\U0001F600"},
        {kSqlServer, L"abcdefgh\U0001F600\U00020000", L"abcdefgh\U0001F600"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.kind);
        // A new capture per turn, so that a message from an earlier row can't be taken for this
        // one.
        AppLogCapture log(3);
        COXObject values = Row({{L"TITLE", row.value}});
        ASSERT_EQ(builder.BuildUpdateSQL(articles, row.kind, &values, &batch, L""), 1);
        EXPECT_EQ(TakeSQL(),
                  std::vector<CString>{L"UPDATE  ARTICLES SET TITLE ='" + CString(row.expected) + L"' "});
        // A value that was cut says so in the log, with the field and both lengths.
        const CString value(row.value), expected(row.expected);
        CString line;
        line.Format(
            L"The value of field TITLE (%d characters) is longer than its size 10: %d characters kept",
            value.GetLength(), expected.GetLength());
        bool logged = false;
        for (const CString& written : log.WideLines())
            logged = logged || written.Find(line) >= 0;
        // Checks both ways: a cut value must be reported, and one that fits must not be.
        EXPECT_EQ(logged, value != expected);
    }
}

// Covers the columns of a SELECT: the names looked up through references, the long texts Oracle
// reads apart, and a caller's own list of names. Bytes are left out, as PIC is missing from each
// statement.
TEST_F(SQLBuilderTest, SelectWithReferencesAndLongTexts) {
    // Tells the builder how to look a name up in the referenced table: the column that holds the
    // key and the column that holds the text to show.
    COXObject dict =
        Row({{L"TABLENAME", L"OWNERS"}, {L"KEYFIELDNAME", L"OWNERID"}, {L"NAMEFIELDNAME", L"OWNERNAME"}});
    metadata.AddTemplate(Row({{L"SYSRESID", L"9"}, {L"TABLENAME", L"OWNERS"}}), dict,
                         {FieldRow(1, L"OWNERID", 2)});
    std::vector<COXObject> fields = ArticleFields();
    // Position 1 puts the lookup into the statement as a subselect with the alias OWNER_T. The
    // aliases r and t keep the two tables apart in its condition.
    fields.push_back(
        With(FieldRow(8, L"OWNER", 2), {{L"RefType", L"2"}, {L"RefID", L"9"}, {L"RefSQLExePos", L"1"}}));
    // Position 0 gives a statement of its own instead, with @EDITOR@ standing where the value from
    // the main row belongs. It can't run until that value is known.
    fields.push_back(
        With(FieldRow(9, L"EDITOR", 0, 20), {{L"RefType", L"2"}, {L"RefID", L"9"}, {L"RefSQLExePos", L"0"}}));
    IResObject* withRefs = metadata.AddTemplate(5, L"REFS", L"ARTICLES", L"ID", fields);

    ASSERT_EQ(builder.BuildSelectSQL(withRefs, kSQLite, 1, &batch, L"ID=1", nullptr), 1);
    std::vector<Item> items = Take();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].sql,
              L"SELECT ID,TITLE,PUBDATE,SCORE,BODY,HITS,OWNER,(SELECT OWNERNAME FROM OWNERS r WHERE "
              L"r.OWNERID=t.OWNER) AS OWNER_T,EDITOR FROM ARTICLES t WHERE ID=1");
    EXPECT_EQ(items[0].position, 1);
    EXPECT_EQ(items[1].sql, L"SELECT OWNERNAME AS EDITOR_T FROM OWNERS WHERE OWNERID='@EDITOR@'");
    EXPECT_EQ(items[1].position, 0);

    // The number 3 is handed on to the position of the long-text item, which has type 2: a read
    // after the main statement, under the same condition.
    ASSERT_EQ(builder.BuildSelectSQL(articles, kOracle, 3, &batch, L"ID=1", nullptr), 1);
    items = Take();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].sql, L"SELECT ID,TITLE,PUBDATE,SCORE,HITS FROM ARTICLES t WHERE ID=1");
    EXPECT_EQ(items[1].type, 2);
    EXPECT_EQ(items[1].position, 3);
    EXPECT_EQ(items[1].field, L"BODY");
    EXPECT_EQ(items[1].where, L"ID=1");

    CStringArray names;
    // Mixed on purpose: another case, an empty name, an unknown one, a repeated one. What remains
    // is TITLE and ID, once each, in the order asked for and not in the template's.
    for (const wchar_t* name : {L"title", L"", L"nothing", L"TITLE", L"id"})
        names.Add(name);
    ASSERT_EQ(builder.BuildSelectSQL(articles, kSQLite, 1, &batch, L"ID=1", &names), 1);
    EXPECT_EQ(TakeSQL(), std::vector<CString>{L"SELECT TITLE,ID FROM ARTICLES t WHERE ID=1"});
    names.RemoveAll();
    names.Add(L"nothing");
    // When no name is known there is nothing to select, and the build answers 0 instead of falling
    // back to all columns.
    EXPECT_EQ(builder.BuildSelectSQL(articles, kSQLite, 1, &batch, L"ID=1", &names), 0);
    EXPECT_EQ(builder.BuildDeleteSQL(articles, kSQLite, L"ID=15"), L"DELETE FROM ARTICLES WHERE ID=15");
}

// Adds a template whose records are spread over two tables: some of its fields are stored in TAGS
// instead of ARTICLES. Inserts and updates then have to produce statements for the further table
// too.
class SQLBuilderSaveToTest : public SQLBuilderTest {
protected:
    void SetUp() override {
        // Must come first, as it clears the caches and registers the metadata that the templates
        // below are added to.
        SQLBuilderTest::SetUp();
        metadata.AddTemplate(2, L"TAGS", L"TAGS", L"TAGID",
                             {With(FieldRow(1, L"TAGID", 2), {{L"PrimaryFlag", L"1"}}),
                              FieldRow(2, L"NAME", 0, 20), FieldRow(3, L"XMLDATA", 4)});
        std::vector<COXObject> fields = ArticleFields();
        // Common to both fields: the logic flag keeps them out of the ARTICLES statement, and the
        // other two keys send them to the template with resource number 2, which is TAGS.
        // SaveToFieldID then names the column there by its field number, 2 for NAME and 3 for
        // XMLDATA.
        COXObject saveTo = Row({{L"LogicFlag", L"1"}, {L"SaveToTable", L"1"}, {L"SaveToResID", L"2"}});
        fields.push_back(With(FieldRow(10, L"TAGNAME", 0, 20), {{L"SaveToFieldID", L"2"}}));
        fields.back().Append(saveTo);
        // With ValueToXML the value isn't stored as it is but as an element inside the XML text of
        // the target column.
        fields.push_back(
            With(FieldRow(11, L"TAGXML", 0, 20), {{L"SaveToFieldID", L"3"}, {L"ValueToXML", L"1"}}));
        fields.back().Append(saveTo);
        tagged = metadata.AddTemplate(6, L"TAGGED", L"ARTICLES", L"ID", fields);
    }

    IResObject* tagged = nullptr;
};

// Two fields lead to the same further template, yet there must be one insert for it with one new
// id. Its TAGID is given empty, so the id has to come from the service.
TEST_F(SQLBuilderSaveToTest, InsertAddsTheFurtherTemplateOnceWithANewId) {
    service.nextId = 100;
    COXObject values = Row({{L"TITLE", L"t"}, {L"TAGID", L""}, {L"TAGNAME", L"news'"}, {L"TAGXML", L"v"}});
    ASSERT_EQ(builder.BuildInsertSQL(tagged, kSQLite, &values, 15, &batch), 1);
    std::vector<CString> sql = TakeSQL();
    ASSERT_EQ(sql.size(), 2u);
    EXPECT_EQ(sql[0], L"INSERT INTO ARTICLES (TITLE,HITS) VALUES('t',0)");
    // Compares the start alone, up to where the XML text begins. The XML is checked below by
    // reading it, which doesn't depend on how it is laid out.
    EXPECT_EQ(sql[1].Find(L"INSERT INTO TAGS (TAGID,NAME,XMLDATA) VALUES(100,'news''','"), 0)
        << sql[1].ToUtf8().GetString();
    COXObject xml;
    // The builder leaves the finished XML in the caller's bag under the target column's name, so
    // the bag is changed here too.
    ASSERT_EQ(xml.FromXML(values.GetValue(L"XMLDATA")), 1);
    EXPECT_EQ(xml.GetValue(L"TAGXML"), L"v");
    // Counts the requests for an id: a second one would mean that the further template was handled
    // once per field.
    int asked = 0;
    for (const auto& call : service.Calls())
        asked += call.operation == L"GetNextRecordID" ? 1 : 0;
    EXPECT_EQ(asked, 1);

    // No new id for the further template: the build fails.
    service.nextId = 0;
    COXObject again = Row({{L"TITLE", L"t"}, {L"TAGNAME", L"news"}});
    EXPECT_EQ(builder.BuildInsertSQL(tagged, kSQLite, &again, 16, &batch), 0);
}

// An update of a value inside XML must not lose the elements already stored, so the builder reads
// the target column first and puts the new element beside them.
TEST_F(SQLBuilderSaveToTest, UpdateReadsTheStoredXmlOfTheTarget) {
    service.record.SetAt(L"XMLDATA", L"<ROOT><OLD>1</OLD></ROOT>");
    // TAGID says which TAGS row is meant. The record has no column of ARTICLES to set, so one
    // statement is expected, and it is the one for TAGS.
    COXObject values = Row({{L"TAGID", L"7"}, {L"TAGXML", L"v2"}});
    ASSERT_EQ(builder.BuildUpdateSQL(tagged, kSQLite, &values, &batch, L"ID=15"), 1);
    std::vector<CString> sql = TakeSQL();
    ASSERT_EQ(sql.size(), 1u);
    EXPECT_EQ(sql[0].Find(L"UPDATE  TAGS SET XMLDATA ='"), 0);
    // The caller's ID=15 belongs to ARTICLES; the further table gets its own condition, made from
    // its key value in the record.
    EXPECT_NE(sql[0].Find(L"' WHERE (TAGID=7) "), -1);
    COXObject xml;
    ASSERT_EQ(xml.FromXML(values.GetValue(L"XMLDATA")), 1);
    // OLD comes from the stored text and TAGXML from the record, so both being there proves that
    // they were merged and not replaced.
    EXPECT_EQ(xml.GetValue(L"OLD"), L"1");
    EXPECT_EQ(xml.GetValue(L"TAGXML"), L"v2");
    auto calls = service.Calls();
    ASSERT_FALSE(calls.empty());
    // The read must use the same row condition as the update; otherwise the XML of one row would
    // be merged into another.
    EXPECT_EQ(calls.back().sql, L"SELECT XMLDATA FROM TAGS WHERE (TAGID=7)");
}

}  // namespace
