// Records by resource template on a connection, and the SQL builder's statements run on the
// engines: templates come from a fake metadata object, statements from the real SQL builder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DbTestSupport.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OvComClient/metadata/ISysTableFields.h"
#include "OvComClient/services/OXSQLBuilder.h"
#include "common/AppLogCapture.h"
#include "common/FakeTemplateMetadata.h"
#include "common/FakeWinApp.h"
#include "common/ServiceCaches.h"

namespace {

// A value that changes a statement it is pasted into unquoted.
const wchar_t kTricky[] = L"O'Brien \\ 中文 \\' ; DROP TABLE X; --";

// An application with the fake metadata object and the SQL builder, for one test.
struct TemplateWorld {
    // Each test begins and ends with a cache reset. At the end gOXWinApp is cleared first, because
    // it points into this object and would outlive it.
    TemplateWorld() {
        ResetServiceCaches();
        gOXWinApp = &app;
        app.RegisterInterface(L"GUID_OVAPPCOMMODULE", &metadata);
        app.RegisterInterface(L"GUID_WHATSQLBUILDER", &builder);
    }
    ~TemplateWorld() {
        gOXWinApp = nullptr;
        ResetServiceCaches();
    }
    // gOXWinApp and the registered interfaces hold addresses of this object's members. A copy
    // would not be registered itself, yet its destructor would clear the pointer for the original.
    TemplateWorld(const TemplateWorld&) = delete;
    TemplateWorld& operator=(const TemplateWorld&) = delete;

    void SetDialect(int kind) {
        app.SetAppRunTimeParam(L"CfgDatabaseType", CString(std::to_wstring(kind).c_str()));
    }

    // Members are destroyed in reverse order, so the application goes last, after the two objects
    // whose addresses it was given.
    FakeWinApp app;
    FakeTemplateMetadata metadata;
    COXSQLBuilder builder;
};

// ID carries the primary flag and HITS a default of 0, which is what an add stores when the caller
// gives no HITS value. The tests reuse this list for templates with and without a key column.
std::vector<COXObject> RecordFields() {
    COXObject id = FieldRow(1, L"ID", 2);
    id.SetAt(L"PrimaryFlag", L"1");
    COXObject hits = FieldRow(4, L"HITS", 2);
    hits.SetAt(L"DefaultValue", L"0");
    return {id, FieldRow(2, L"TITLE", 0, 100), FieldRow(3, L"BODY", 4), hits};
}

// One failing call: update chooses between UpdateResRecord and AddResRecord, and withValues false
// passes an object without values, not a null pointer.
struct CheckCase {
    const char* name;
    bool update;
    int resId;
    int recordId;
    bool withValues;
    const wchar_t* expected;
};

// Several rows break more than one rule, and the text that comes back shows which check runs
// first. The first row lacks both a resource id and values and reports the id; the third has no
// values and an unknown template 99 and reports the values.
TEST(ResRecordChecks, EachCheckInItsOrderWithItsText) {
    TemplateWorld world;
    // The field list still flags ID as primary, but the template's own key column is empty. The
    // expected text shows that the flag does not stand in for it.
    world.metadata.AddTemplate(5, L"NOKEY", L"NOKEY", L"", RecordFields());
    world.metadata.AddTemplate(6, L"RECS", L"RECS", L"ID", RecordFields());
    const CheckCase cases[] = {
        {"no resource id", false, 0, 0, false, L"未设定资源类型"},
        {"no record id on update", true, 6, 0, false, L"资源记录ID小等于0"},
        {"no values, before the template", false, 99, 0, false, L"未设定资源记录属性"},
        {"no template", false, 99, 0, true, L"未找到资源模板,资源ID=99，它可能已被其他用户删除"},
        {"no template on update", true, 99, 3, true, L"未找到资源模板,资源ID=99，它可能已被其他用户删除"},
        {"no key column", false, 5, 0, true, L"资源模板: [NOKEY template] 未设置主键字段"},
    };
    COXDBConnection db;  // never connected: the checks come first
    for (const CheckCase& row : cases) {
        SCOPED_TRACE(row.name);
        // A fresh capture for each row, so the comparison below sees one line and nothing left
        // from earlier rows.
        AppLogCapture sqlLog(3, g_SQLLogger);
        COXObject values = Row({{L"TITLE", L"x"}});
        COXObject empty;
        // The counter is read before the call. If it is unchanged afterwards, the call gave up
        // before it asked for the template.
        int lookups = world.metadata.resObjectLookups;
        CString error;
        // AddResRecord takes the id by pointer and may write to it, so it gets a copy and the
        // const table row stays as it is.
        int recordId = row.recordId;
        int result =
            row.update
                ? db.UpdateResRecord(row.resId, row.recordId, row.withValues ? &values : &empty, &error)
                : db.AddResRecord(row.resId, &recordId, row.withValues ? &values : &empty, &error);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(error, row.expected);
        EXPECT_EQ(sqlLog.WideLines(), std::vector<CString>{L"ERROR\t" + CString(row.expected)});
        if (!row.withValues) {
            EXPECT_EQ(world.metadata.resObjectLookups, lookups);
        }
    }
    // Delete reports its texts to the SQL log only.
    AppLogCapture sqlLog(3, g_SQLLogger);
    // One string goes through both failing deletes and must still be empty at the end; the return
    // value 0 is all the caller gets.
    CString error;
    EXPECT_EQ(db.DeleteResRecord(99, 1, &error), 0);
    EXPECT_EQ(db.DeleteResRecord(5, 1, &error), 0);
    EXPECT_EQ(error, L"");
    EXPECT_EQ(sqlLog.WideLines(),
              (std::vector<CString>{L"ERROR\t未找到资源模板,资源ID=99，它可能已被其他用户删除",
                                    L"ERROR\t资源模板: [NOKEY template] 未设置主键字段"}));
}

// The world is a member, so the fake application is in place before SetUp runs and stays until the
// fixture is destroyed after TearDown.
class DbResRecordTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function. Without this
        // check the lines below would go on to use a database that may not be there.
        if (IsSkipped() || HasFatalFailure())
            return;
        UseOwnDatabase();
        // The row count of this table later tells whether an id was taken from it: a test that
        // brings its own id expects it to stay empty.
        Exec(L"CREATE TABLE SYSDBFLOWID(TABLENAME VARCHAR(100), FIELDNAME VARCHAR(100), MAXRECDID INT)");
        m_table = Table(L"RECS");
        // The connection builds its record statements in the configured dialect, so this has to
        // match the engine before a test adds or updates a record.
        world.SetDialect(Kind());
        records = world.metadata.AddTemplate(6, L"RECS", m_table, L"ID", RecordFields());
        // The table as the builder writes it for this engine.
        CArray<EXESQLITEM*> ddl;
        ASSERT_EQ(world.builder.BuildTableDDL(records, Kind(), &ddl, nullptr), 1);
        CString error;
        int created = m_db->ExecuteBatchSQL(&ddl, &error, 0);
        // The caller owns the items the builder made. They are deleted before the assertion on the
        // result, which would otherwise leave the function and leak them.
        for (INT_PTR i = 0; i < ddl.GetSize(); ++i)
            delete ddl[i];
        ASSERT_EQ(created, 1) << Utf8(error);
    }

    // The same number serves as the configured database type and as the builder's dialect
    // argument; an engine other than MySQL gets 4.
    int Kind() const { return IsMySql() ? 3 : 4; }

    // The stored row of the id, empty without one.
    COXObject Stored(int id) {
        // EXPECT is used here because gtest's ASSERT macros return without a value and so work in
        // void functions only. After a failed read the test goes on with whatever the row holds.
        COXObject row;
        CString error;
        EXPECT_EQ(
            m_db->ReadRecord(FormatText(L"SELECT TITLE, BODY, HITS FROM %s WHERE ID=%d", m_table, id).c_str(),
                             &row, &error),
            1)
            << Utf8(error);
        return row;
    }
    CString Count() { return Scalar(L"SELECT COUNT(*) FROM " + m_table); }

    TemplateWorld world;
    IResObject* records = nullptr;
    CString m_table;
};

// The new id comes back in two places, the recordId variable and the ID entry of the values. HITS
// is not among the values, so its stored 0 comes from the field's default.
TEST_P(DbResRecordTest, RecordIdZeroTakesAnIdAndStoresTheValues) {
    COXObject values = Row({{L"TITLE", kTricky}, {L"BODY", kTricky}});
    int recordId = 0;
    CString error;
    ASSERT_EQ(m_db->AddResRecord(6, &recordId, &values, &error), 1) << Utf8(error);
    EXPECT_GE(recordId, 1);
    EXPECT_EQ(values.GetValue(L"ID"), CString(std::to_wstring(recordId).c_str()));
    COXObject row = Stored(recordId);
    EXPECT_EQ(row.GetValue(L"TITLE"), kTricky);
    EXPECT_EQ(row.GetValue(L"BODY"), kTricky);
    EXPECT_EQ(row.GetValue(L"HITS"), L"0");
}

TEST_P(DbResRecordTest, RecordIdIsKeptThenUpdatedAndDeleted) {
    COXObject values = Row({{L"TITLE", L"first"}});
    int recordId = 15;
    CString error;
    ASSERT_EQ(m_db->AddResRecord(6, &recordId, &values, &error), 1) << Utf8(error);
    EXPECT_EQ(recordId, 15);
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM SYSDBFLOWID"), L"0") << "no id was taken";

    COXObject changes = Row({{L"TITLE", kTricky}, {L"HITS", L"7"}});
    ASSERT_EQ(m_db->UpdateResRecord(6, 15, &changes, &error), 1) << Utf8(error);
    COXObject row = Stored(15);
    EXPECT_EQ(row.GetValue(L"TITLE"), kTricky);
    EXPECT_EQ(row.GetValue(L"HITS"), L"7");

    ASSERT_EQ(m_db->DeleteResRecord(6, 15, &error), 1) << Utf8(error);
    EXPECT_EQ(Count(), L"0");
}

TEST_P(DbResRecordTest, FailedInsertGivesRecordIdZero) {
    COXObject values = Row({{L"TITLE", L"first"}});
    int recordId = 15;
    CString error;
    ASSERT_EQ(m_db->AddResRecord(6, &recordId, &values, &error), 1) << Utf8(error);
    // The first add leaves 15 in place, and the second collides with it on the key. The 0
    // afterwards therefore comes from the failed call, and a caller cannot take the old number for
    // a new record.
    recordId = 15;
    EXPECT_EQ(m_db->AddResRecord(6, &recordId, &values, &error), 0);
    EXPECT_EQ(recordId, 0);
    EXPECT_FALSE(error.IsEmpty());
    EXPECT_EQ(Count(), L"1");
}

// The key field is marked as logic and TITLE as read-only, so neither gives the INSERT a column,
// although TITLE has a value. The add then reports that no statement was built and sets the id to
// 0 instead of answering success.
TEST_P(DbResRecordTest, AnAddThatWouldInsertNothingFails) {
    COXObject hidden = FieldRow(2, L"TITLE", 0, 100);
    hidden.SetAt(L"Readonly", L"1");
    COXObject logic = FieldRow(1, L"ID", 2);
    logic.SetAt(L"LogicFlag", L"1");
    world.metadata.AddTemplate(7, L"EMPTY", m_table, L"ID", {logic, hidden});
    COXObject values = Row({{L"TITLE", L"x"}});
    int recordId = 15;
    CString error;
    EXPECT_EQ(m_db->AddResRecord(7, &recordId, &values, &error), 0);
    EXPECT_EQ(recordId, 0);
    EXPECT_EQ(error, L"资源模板: [EMPTY template] 未生成插入语句");
    EXPECT_EQ(Count(), L"0");
}

// An INSERT, an UPDATE and conditions built from values holding quotes and backslashes store and
// find exactly those values.
TEST_P(DbResRecordTest, BuiltStatementsKeepQuotesAndBackslashes) {
    COXObject values = Row({{L"ID", L""}, {L"TITLE", kTricky}, {L"BODY", L"\\'"}});
    CArray<EXESQLITEM*> batch;
    ASSERT_EQ(world.builder.BuildInsertSQL(records, Kind(), &values, 1, &batch), 1);
    CString error;
    int ran = m_db->ExecuteBatchSQL(&batch, &error, 1);
    for (INT_PTR i = 0; i < batch.GetSize(); ++i)
        delete batch[i];
    // Deleting the items leaves their old pointers in the array. The update below fills and runs
    // the same array, so it has to be emptied first.
    batch.RemoveAll();
    ASSERT_EQ(ran, 1) << Utf8(error);
    EXPECT_EQ(Stored(1).GetValue(L"BODY"), L"\\'");

    ISysTableField* title = records->GetTableFields()->GetFieldByName(L"TITLE");
    // The list value is split at its comma into x and the stored text, which has no comma of its
    // own. In the last row, a quote taken as the end of the text would give TITLE='x' OR '1'='1'
    // and count the record; as a single value it matches nothing.
    struct Case {
        const char* name;
        const wchar_t* value;
        int op;
        const wchar_t* count;
    } cases[] = {
        {"equal", kTricky, 0, L"1"},
        {"like a middle part", L"\\ 中文 \\'", 5, L"1"},
        {"in list", L"x,O'Brien \\ 中文 \\' ; DROP TABLE X; --", 6, L"1"},
        {"injection stays a value", L"x' OR '1'='1", 0, L"0"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        CString condition;
        ASSERT_EQ(world.builder.BuildWhere(title, Kind(), row.value, row.op, &condition, &error), 1);
        EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM " + m_table + L" WHERE " + condition), row.count)
            << Utf8(condition);
    }

    // The text itself holds one backslash, then two quotes in a row, then two backslashes in a
    // row. Pairs must come back as pairs, so neither the escaping nor the engine may fold them
    // into one.
    CString changed = L"back\\slash '' and \\\\ two";
    COXObject update = Row({{L"TITLE", changed}});
    ASSERT_EQ(world.builder.BuildUpdateSQL(records, Kind(), &update, &batch, L"ID=1"), 1);
    ran = m_db->ExecuteBatchSQL(&batch, &error, 1);
    for (INT_PTR i = 0; i < batch.GetSize(); ++i)
        delete batch[i];
    ASSERT_EQ(ran, 1) << Utf8(error);
    EXPECT_EQ(Stored(1).GetValue(L"TITLE"), changed);
}

// An equal condition (the duplicate check's, the search's 等于) finds the same text only, as
// SQLite compares: MariaDB's collation took each of these pairs for one text, so a sheet checked
// for duplicates on its title dropped the second record there and kept it on SQLite.
TEST_P(DbResRecordTest, AnEqualConditionFindsOnlyTheSameText) {
    struct Case {
        const char* name;
        const wchar_t* stored;
        const wchar_t* other;
    } cases[] = {
        {"accents", L"Résumé", L"Resume"},    {"case", L"apple pie", L"APPLE PIE"},
        {"trailing space", L"abc", L"abc "},  {"sharp s", L"Straße", L"Strasse"},
        {"full width", L"ｆｕｌｌ", L"full"}, {"emoji", L"😀", L"😁"},
    };
    // Both fields are tried because they are declared with different types, and the exact
    // comparison has to hold for each column.
    ISysTableField* title = records->GetTableFields()->GetFieldByName(L"TITLE");
    ISysTableField* body = records->GetTableFields()->GetFieldByName(L"BODY");
    int id = 0;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // The SQLite ODBC driver of the tests takes no character beyond U+FFFF in a statement.
        if (GetParam() == Engine::SQLiteOdbc && std::string(row.name) == "emoji")
            continue;
        ++id;
        COXObject values = Row({{L"TITLE", row.stored}, {L"BODY", row.stored}});
        int recordId = id;
        CString error;
        ASSERT_EQ(m_db->AddResRecord(6, &recordId, &values, &error), 1) << Utf8(error);
        for (ISysTableField* field : {title, body}) {
            SCOPED_TRACE(Utf8(field->GetFieldName()));
            // Records of earlier pairs stay in the table, so the count is narrowed to the record
            // of this pair.
            const CString own = FormatText(L" AND ID=%d", id).c_str();
            // The stored text must be found once and its look-alike not at all. Checking both
            // rules out a condition that matches nothing.
            for (const auto& [value, count] : {std::pair{row.stored, L"1"}, std::pair{row.other, L"0"}}) {
                CString condition;
                ASSERT_EQ(world.builder.BuildWhere(field, Kind(), value, 0, &condition, &error), 1);
                EXPECT_EQ(Utf8(Scalar(L"SELECT COUNT(*) FROM " + m_table + L" WHERE " + condition + own)),
                          Utf8(count))
                    << Utf8(condition);
                // The second form of BuildWhere puts the value into this array, which is then
                // handed to ReadRecord with the statement. It must give the same count as the
                // condition with the value written into it.
                CStringArray bound;
                ASSERT_EQ(world.builder.BuildWhere(field, Kind(), value, 0, &condition, &bound, &error), 1);
                COXObject found;
                ASSERT_EQ(
                    m_db->ReadRecord(L"SELECT COUNT(*) AS N FROM " + m_table + L" WHERE " + condition + own,
                                     bound, &found, &error),
                    1)
                    << Utf8(error);
                EXPECT_EQ(Utf8(found.GetValue(L"N")), Utf8(count)) << Utf8(condition);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, DbResRecordTest, AllEngines(), EngineName);

// A fixture of its own, since gtest ties the engine list to the fixture class and the test below
// is meant for SQLite alone.
class DbResRecordSQLiteTest : public DbResRecordTest {};

// The statements take the dialect of "CfgDatabaseType", not the connection's: MySQL's doubled
// backslash reaches SQLite as two backslashes.
TEST_P(DbResRecordSQLiteTest, DialectComesFromTheConfiguredDatabaseType) {
    // SetUp has already created the table in the SQLite dialect, so the change affects only the
    // add below. The three characters a\b come back as the four characters a\\b.
    world.SetDialect(3);
    COXObject values = Row({{L"TITLE", L"a\\b"}});
    int recordId = 15;
    CString error;
    ASSERT_EQ(m_db->AddResRecord(6, &recordId, &values, &error), 1) << Utf8(error);
    EXPECT_EQ(Stored(15).GetValue(L"TITLE"), L"a\\\\b");
}

INSTANTIATE_TEST_SUITE_P(Engines, DbResRecordSQLiteTest, ::testing::Values(Engine::SQLite), EngineName);

}  // namespace
