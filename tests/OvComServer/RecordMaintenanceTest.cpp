// Records added, changed and deleted through their resource templates, with fail codes, permissions
// and linked records.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "OvComClient/metadata/ISysResLink.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/metadata/ISysTableFields.h"
#include "OvComServer/OvServerSupport.h"
#include "RecordTestSupport.h"

namespace {

COXObject Link(int linkResId, const wchar_t* ownField, const wchar_t* linkField, int type) {
    return Row({{L"LinkResID", COXStringHelper::toString(linkResId)},
                {L"SysResField", ownField},
                {L"LinkResField", linkField},
                {L"ResLinkType", COXStringHelper::toString(type)}});
}

class RecordMaintenanceTest : public RecordWorld {
protected:
    void SetUp() override {
        RecordWorld::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Exec(
            L"CREATE TABLE NEWS (NEWSID INT PRIMARY KEY, TITLE VARCHAR(100), AUTHOR VARCHAR(50), CATCODE "
            L"INT)");
        News();
    }

    // NEWS (10): NEWSID key, TITLE (标题, not null, duplicate check), AUTHOR, CATCODE.
    IResObject* News(std::initializer_list<std::pair<const wchar_t*, CString>> more = {}) {
        return metadata.AddTemplate(
            TemplateRow(10, L"NEWS", L"新闻", L"NEWS", more), DictRow(L"NEWS", L"NEWSID", L"TITLE"),
            {Field(1, L"NEWSID", 2, 0, {{L"PrimaryFlag", L"1"}}),
             Field(2, L"TITLE", 0, 100,
                   {{L"FieldChnName", L"标题"}, {L"IsNotNull", L"1"}, {L"ChkExistFlag", L"1"}}),
             Field(3, L"AUTHOR", 0, 50), Field(4, L"CATCODE", 2, 0)});
    }

    struct Added {
        BOOL ok;
        int key;
        int code;
        CString error;
    };
    Added Add(COXObject& record, int key = 0, int userId = -1, int resId = 10) {
        Added added{FALSE, key, 0, CString()};
        added.ok =
            service.AddNewResTableRecord(resId, &added.key, &record, 0, userId, &added.error, &added.code);
        return added;
    }
};

TEST_P(RecordMaintenanceTest, AddTakesANewKeyOrKeepsTheGivenOne) {
    COXObject first = Row({{L"TITLE", L"first"}});
    Added added = Add(first);
    ASSERT_TRUE(added.ok) << Utf8(added.error);
    EXPECT_GE(added.key, 1);
    EXPECT_EQ(first.GetValue(L"PAM_RESINSTID"), COXStringHelper::toString(added.key));
    EXPECT_EQ(first.GetValue(L"NEWSID"), COXStringHelper::toString(added.key));
    EXPECT_EQ(first.GetValue(L"PAM_RESID"), L"10");

    const CString marks = Rows(L"SELECT TABLENAME, MAXRECDID FROM SYSDBFLOWID", {L"TABLENAME", L"MAXRECDID"});
    COXObject given = Row({{L"TITLE", L"given"}});
    added = Add(given, 500);
    ASSERT_TRUE(added.ok) << Utf8(added.error);
    EXPECT_EQ(added.key, 500);
    EXPECT_EQ(Rows(L"SELECT TABLENAME, MAXRECDID FROM SYSDBFLOWID", {L"TABLENAME", L"MAXRECDID"}), marks);
    EXPECT_EQ(Rows(L"SELECT NEWSID, TITLE FROM NEWS ORDER BY NEWSID", {L"NEWSID", L"TITLE"}),
              first.GetValue(L"NEWSID") + L"|first;500|given");

    COXObject read;
    CString error;
    EXPECT_TRUE(service.ReadTableRecord(10, 500, 0, &read, -1, &error)) << Utf8(error);
    EXPECT_EQ(read.GetValue(L"TITLE"), L"given");
}

TEST_P(RecordMaintenanceTest, AnIdMarkBehindRowsStoredByOtherMeansMovesPastThem) {
    COXObject first = Row({{L"TITLE", L"first"}});
    Added added = Add(first);
    ASSERT_TRUE(added.ok) << Utf8(added.error);
    int stored = added.key;
    // Rows written straight into the table (a copied database, a tool) take the ids after the
    // mark; a record added alone, then one inside a unit of the caller's (as gathering adds
    // its records), each takes the id after them, and the next ones follow.
    auto storeBehindTheMark = [&](int rows) {
        for (int n = 1; n <= rows; ++n)
            Exec(CString(FormatText(L"INSERT INTO NEWS (NEWSID, TITLE) VALUES (%d, 'other %d')", stored + n,
                                    stored + n)));
        Exec(CString(FormatText(L"UPDATE SYSDBFLOWID SET MAXRECDID = %d", stored + 5)));
        stored += rows;
    };
    for (bool inUnit : {false, true}) {
        SCOPED_TRACE(inUnit ? "in a unit" : "alone");
        storeBehindTheMark(30);
        for (int n = 1; n <= 2; ++n) {
            COXObject next = Row({{L"TITLE", CString(FormatText(L"gathered %d %d", inUnit, n))}});
            CString error;
            ASSERT_TRUE(!inUnit || service.BeginWriteUnit(&error)) << Utf8(error);
            added = Add(next);
            ASSERT_TRUE(added.ok) << Utf8(added.error);
            ASSERT_TRUE(!inUnit || service.EndWriteUnit(1, &error)) << Utf8(error);
            EXPECT_EQ(added.key, stored + 1);
            stored = added.key;
        }
    }
    EXPECT_EQ(Rows(L"SELECT COUNT(*) AS N FROM NEWS", {L"N"}), L"65");
    // A duplicate of a given key is still refused, and moves nothing.
    COXObject given = Row({{L"TITLE", L"given twice"}});
    added = Add(given, stored);
    EXPECT_FALSE(added.ok);
    EXPECT_EQ(Rows(L"SELECT COUNT(*) AS N FROM NEWS", {L"N"}), L"65");
}

// Records of many sheets added in turn, as a crawl fills several at once, each land in their own
// table under their own ids: more sheets than a connection keeps statements for, each record
// writing its own columns, so that kept statements are found, dropped and made again.
TEST_P(RecordMaintenanceTest, RecordsOfManySheetsInTurnLandInTheirOwnTables) {
    constexpr int kSheets = 20;
    for (int i = 0; i < kSheets; ++i) {
        const CString table = CString(FormatText(L"SHEET%d", i));
        Exec(L"CREATE TABLE " + table + L" (ITEMID INT PRIMARY KEY, NAME VARCHAR(40), NOTE VARCHAR(40))");
        metadata.AddTemplate(TemplateRow(100 + i, table, table, table), DictRow(table, L"ITEMID", L"NAME"),
                             {Field(1, L"ITEMID", 2, 0, {{L"PrimaryFlag", L"1"}}), Field(2, L"NAME", 0, 40),
                              Field(3, L"NOTE", 0, 40)});
    }
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < kSheets; ++i) {
            COXObject record = Row({{L"NAME", CString(FormatText(L"n%d-%d", i, round))}});
            if (round != 1)
                record.SetAt(L"NOTE", CString(FormatText(L"note %d", round)));
            Added added = Add(record, 0, -1, 100 + i);
            ASSERT_TRUE(added.ok) << i << " " << round << ": " << Utf8(added.error);
            EXPECT_EQ(added.key, round + 1) << i;
        }
    }
    for (int i = 0; i < kSheets; ++i)
        EXPECT_EQ(Rows(CString(FormatText(L"SELECT ITEMID, NAME, NOTE FROM SHEET%d ORDER BY ITEMID", i)),
                       {L"ITEMID", L"NAME", L"NOTE"}),
                  CString(FormatText(L"1|n%d-0|note 0;2|n%d-1|;3|n%d-2|note 2", i, i, i)))
            << i;
}

// The statements an add keeps for its connection go with the connection: records added after the
// connections were released, or the settings stored again, run on the new connection's own, and
// the duplicate check still finds what the earlier connections stored.
TEST_P(RecordMaintenanceTest, RecordsAddedAfterTheConnectionsWereReleasedRunOnTheirOwnStatements) {
    struct Case {
        const char* name;
        std::function<void()> between;
    };
    const std::vector<Case> cases = {
        {"the connections released", [&] { service.ReleaseAllConnections(); }},
        {"the settings stored again",
         [&] {
             DBCONNINFO same = info;
             service.SetAppDBConnInfo(0, &same);
         }},
    };
    int n = 0;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        for (int round = 0; round < 3; ++round) {
            COXObject record = Row({{L"TITLE", CString(FormatText(L"t%d", n++))}, {L"AUTHOR", L"li"}});
            Added added = Add(record);
            ASSERT_TRUE(added.ok) << round << ": " << Utf8(added.error);
            row.between();
        }
        COXObject again = Row({{L"TITLE", CString(FormatText(L"t%d", n - 1))}});
        Added refused = Add(again);
        EXPECT_FALSE(refused.ok);
        EXPECT_EQ(refused.code, 1);
    }
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) AS N FROM NEWS"), COXStringHelper::toString(n));
}

// On SQLite a write unit leaves the checkpoint its commit makes due until it has given the write
// lock back, and then runs it: the WAL's pages reach the database file as they did at the commit.
TEST_P(RecordMaintenanceTest, AUnitCheckpointsTheWalOnceItHasEnded) {
    if (IsMySql())
        GTEST_SKIP() << "SQLite's write-ahead log";
    Exec(L"CREATE TABLE PAGES (BODY TEXT)");
    const std::filesystem::path file(info.DBFilePath.ToUtf8().GetString());
    const auto empty = std::filesystem::file_size(file);
    // One unit a row of half a page: well over the 1,000 frames of a checkpoint.
    const CString body(std::wstring(2000, L'x'));
    for (int i = 0; i < 1200; ++i) {
        CString error;
        ASSERT_TRUE(service.BeginWriteUnit(&error)) << Utf8(error);
        CStringArray values;
        values.Add(body);
        ASSERT_TRUE(service.ExecuteSQL(L"INSERT INTO PAGES (BODY) VALUES (?)", values, -1, &error, nullptr))
            << Utf8(error);
        ASSERT_EQ(service.EndWriteUnit(1, &error), 1) << Utf8(error);
    }
    EXPECT_GT(std::filesystem::file_size(file), empty + 500 * 4096);
    EXPECT_EQ(Rows(L"SELECT COUNT(*) AS N FROM PAGES", {L"N"}), L"1200");
}

TEST_P(RecordMaintenanceTest, FailCodes) {
    AddGrantTables();
    Exec(L"INSERT INTO NEWS (NEWSID, TITLE) VALUES (17, 'dup')");
    struct Case {
        const char* name;
        COXObject record;
        int userId;
        BOOL ok;
        int code;
        int key;
        CString error;
    };
    std::vector<Case> cases = {
        {"a duplicate", Row({{L"TITLE", L"dup"}}), -1, FALSE, 1, 17, L"数据库中存在有相同的记录"},
        {"an empty required field", Row({{L"AUTHOR", L"li"}}), -1, FALSE, 3, 0, L"字段[标题]不允许为空"},
        {"no add permission", Row({{L"TITLE", L"new"}}), 5, FALSE, 2, 0, L"没有新增 新闻 记录的权限"},
        {"a value that does not convert", Row({{L"TITLE", L"n"}, {L"CATCODE", L"12abc"}}), -1, FALSE, 0, 0,
         L"字段[CATCODE]的值[12abc]不是有效的整数"},
        {"a number beyond the integers", Row({{L"TITLE", L"n"}, {L"CATCODE", L"99999999999"}}), -1, FALSE, 0,
         0, L"字段[CATCODE]的值[99999999999]不是有效的整数"},
        {"a user below 1 passes", Row({{L"TITLE", L"new"}, {L"CATCODE", L" -12 "}}), 0, TRUE, 0, -1, L""},
    };
    News({{L"AddNewPowerID", L"9"}});
    power.EnablePower(1);
    for (Case& row : cases) {
        SCOPED_TRACE(row.name);
        Added added = Add(row.record, 0, row.userId);
        EXPECT_EQ(added.ok, row.ok);
        EXPECT_EQ(added.code, row.code);
        EXPECT_EQ(added.error, row.error);
        if (row.key >= 0) {
            EXPECT_EQ(added.key, row.key);
        }
    }
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) AS N FROM NEWS"), L"2");

    // Without the duplicate check the same record goes in.
    News({{L"DisableCheckExist", L"1"}});
    COXObject again = Row({{L"TITLE", L"dup"}});
    EXPECT_TRUE(Add(again).ok);
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) AS N FROM NEWS WHERE TITLE='dup'"), L"2");
}

// A number given empty is stored NULL, by an add and by an update, never 0; where the column may
// not be NULL it is refused in words and the row stays as it was.
TEST_P(RecordMaintenanceTest, EmptyNumbersAreNullAndARequiredOneIsAskedFor) {
    Exec(L"CREATE TABLE ITEMS (ITEMID INT PRIMARY KEY, SCORE FLOAT, PLACE INT NOT NULL)");
    Exec(L"INSERT INTO ITEMS (ITEMID, SCORE, PLACE) VALUES (1, 2.5, 3)");
    metadata.AddTemplate(TemplateRow(12, L"ITEMS", L"条目", L"ITEMS"), DictRow(L"ITEMS", L"ITEMID"),
                         {Field(1, L"ITEMID", 2, 0, {{L"PrimaryFlag", L"1"}}), Field(2, L"SCORE", 3, 0),
                          Field(3, L"PLACE", 2, 0, {{L"FieldChnName", L"名次"}, {L"IsNotNull", L"1"}})});
    struct Case {
        const char* what;
        bool update;
        const wchar_t* score;
        const wchar_t* rank;
        const wchar_t* error;  // empty: saved
        const wchar_t* rows;   // ITEMID|SCORE|PLACE after it, NULL as "-"
    };
    const Case cases[] = {
        {"an update emptying a number", true, L"", L"4", L"", L"1|-|4"},
        {"blanks are no number", true, L" ", L"4", L"", L"1|-|4"},
        {"an update emptying a required number", true, L"1", L"", L"字段[名次]不允许为空", L"1|2.5|3"},
        {"or giving it blanks", true, L"1", L"  ", L"字段[名次]不允许为空", L"1|2.5|3"},
        {"an add with an empty number", false, L"", L"7", L"", L"1|2.5|3;2|-|7"},
        {"an add with blanks for a required number", false, L"1", L" ", L"字段[名次]不允许为空", L"1|2.5|3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Exec(L"DELETE FROM ITEMS WHERE ITEMID <> 1");
        Exec(L"UPDATE ITEMS SET SCORE = 2.5, PLACE = 3 WHERE ITEMID = 1");
        COXObject record = Row({{L"SCORE", c.score}, {L"PLACE", c.rank}});
        CString error;
        BOOL ok = FALSE;
        if (c.update) {
            ok = service.UpdateResTableRecord(12, 1, &record, 0, -1, &error, nullptr);
        } else {
            Added added = Add(record, 2, -1, 12);
            ok = added.ok;
            error = added.error;
        }
        EXPECT_EQ(ok, *c.error == 0) << Utf8(error);
        EXPECT_EQ(error, CString(c.error));
        EXPECT_EQ(
            Rows(L"SELECT ITEMID, COALESCE(CAST(SCORE AS CHAR), '-') AS S, PLACE FROM ITEMS ORDER BY ITEMID",
                 {L"ITEMID", L"S", L"PLACE"}),
            CString(c.rows));
    }
}

// The check compares a text with quotes and a backslash, and an integer, as the insert stored them.
TEST_P(RecordMaintenanceTest, DuplicateChecksFindTextsAndIntegersAsStored) {
    metadata.AddTemplate(TemplateRow(11, L"NEWS2", L"新闻", L"NEWS"), DictRow(L"NEWS", L"NEWSID", L"TITLE"),
                         {Field(1, L"NEWSID", 2, 0, {{L"PrimaryFlag", L"1"}}),
                          Field(2, L"TITLE", 0, 100, {{L"ChkExistFlag", L"1"}}),
                          Field(4, L"CATCODE", 2, 0, {{L"ChkExistFlag", L"1"}})});
    const CString title = L"it's \\ 中文 ?";
    COXObject first = Row({{L"TITLE", title}, {L"CATCODE", L"7"}});
    Added added = Add(first, 0, -1, 11);
    ASSERT_TRUE(added.ok) << Utf8(added.error);
    EXPECT_EQ(Scalar(L"SELECT TITLE AS N FROM NEWS"), title);
    struct Case {
        const char* name;
        const wchar_t* catcode;
        BOOL ok;
    } cases[] = {{"the same record", L"7", FALSE}, {"another integer", L"8", TRUE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COXObject again = Row({{L"TITLE", title}, {L"CATCODE", c.catcode}});
        Added second = Add(again, 0, -1, 11);
        EXPECT_EQ(second.ok, c.ok) << Utf8(second.error);
        EXPECT_EQ(second.code, c.ok ? 0 : 1);
        if (!c.ok) {
            EXPECT_EQ(second.key, added.key);
        }
    }
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) AS N FROM NEWS"), L"2");
}

// A key column declared without a type stores a value as it is bound: its older keys were stored as
// text, and SQLite tells the text '7' from the integer 7. A new key is stored as text as before, so
// a key taken by an older row is found taken, by a given key and by one the id mark hands out.
TEST_P(RecordMaintenanceTest, AKeyColumnWithoutATypeKeepsItsKeysAsText) {
    if (IsMySql())
        GTEST_SKIP() << "a MariaDB column always has a type";
    Exec(L"CREATE TABLE OLDNEWS (NEWSID PRIMARY KEY, TITLE VARCHAR(100))");
    metadata.AddTemplate(TemplateRow(12, L"OLDNEWS", L"旧新闻", L"OLDNEWS"),
                         DictRow(L"OLDNEWS", L"NEWSID", L"TITLE"),
                         {Field(1, L"NEWSID", 2, 0, {{L"PrimaryFlag", L"1"}}), Field(2, L"TITLE", 0, 100)});
    Exec(L"INSERT INTO OLDNEWS (NEWSID, TITLE) VALUES ('1', 'old 1'), ('2', 'old 2'), ('7', 'old 7')");
    // The mark hands out 1 next, a key an older row holds.
    Exec(L"INSERT INTO SYSDBFLOWID (TABLENAME, FIELDNAME, MAXRECDID) VALUES ('OLDNEWS', 'NEWSID', 1)");
    struct Case {
        const char* name;
        int given;
        BOOL ok;
        int key;  // the key it is stored under
    } cases[] = {
        {"a new key the older rows hold", 0, TRUE, 8},
        {"the next new key", 0, TRUE, 9},
        {"a given key an older row holds", 7, FALSE, 0},
        {"a given key no row holds", 12, TRUE, 12},
    };
    int rows = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COXObject record = Row({{L"TITLE", CString(L"new ") + CString::FromUtf8(c.name)}});
        Added added = Add(record, c.given, -1, 12);
        EXPECT_EQ(added.ok, c.ok) << Utf8(added.error);
        if (c.ok) {
            ++rows;
            EXPECT_EQ(added.key, c.key);
        }
        EXPECT_EQ(Scalar(L"SELECT COUNT(*) AS N FROM OLDNEWS"), COXStringHelper::toString(rows));
    }
    EXPECT_EQ(Scalar(L"SELECT COUNT(DISTINCT NEWSID) AS N FROM OLDNEWS"), COXStringHelper::toString(rows));
    EXPECT_EQ(Rows(L"SELECT NEWSID, typeof(NEWSID) AS T FROM OLDNEWS ORDER BY CAST(NEWSID AS INTEGER)",
                   {L"NEWSID", L"T"}),
              L"1|text;2|text;7|text;8|text;9|text;12|text");
}

TEST_P(RecordMaintenanceTest, AddsThatCannotBeDoneWriteNothing) {
    // The id allocation fails: no key, no row.
    Exec(L"DROP TABLE SYSDBFLOWID");
    COXObject record = Row({{L"TITLE", L"t"}});
    Added added = Add(record);
    EXPECT_FALSE(added.ok);
    EXPECT_EQ(added.key, 0);
    EXPECT_FALSE(added.error.IsEmpty());
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) AS N FROM NEWS"), L"0");

    // A column the table lacks: the batch fails, the key goes back to 0.
    metadata.AddTemplate(TemplateRow(10, L"NEWS", L"新闻", L"NEWS"), DictRow(L"NEWS", L"NEWSID"),
                         {Field(1, L"NEWSID", 2, 0, {{L"PrimaryFlag", L"1"}}), Field(2, L"TITLE", 0, 100),
                          Field(3, L"NOSUCHCOLUMN", 0, 10)});
    COXObject broken = Row({{L"TITLE", L"t"}, {L"NOSUCHCOLUMN", L"x"}});
    added = Add(broken, 7);
    EXPECT_FALSE(added.ok);
    EXPECT_EQ(added.key, 0);
    EXPECT_FALSE(added.error.IsEmpty());
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) AS N FROM NEWS"), L"0");
}

TEST_P(RecordMaintenanceTest, UpdateRewritesTheLinkedTable) {
    Exec(L"CREATE TABLE CATEGORY (CATID INT PRIMARY KEY, CODE INT, NAME VARCHAR(20))");
    Exec(L"INSERT INTO CATEGORY (CATID, CODE, NAME) VALUES (1, 5, 'five'), (2, 7, 'seven')");
    Exec(L"INSERT INTO NEWS (NEWSID, TITLE, CATCODE) VALUES (1, 'a', 5), (2, 'b', 5), (3, 'c', 7)");
    metadata.AddTemplate(TemplateRow(20, L"CATEGORY", L"分类", L"CATEGORY"),
                         DictRow(L"CATEGORY", L"CATID", L"NAME"),
                         {Field(1, L"CATID", 2, 0, {{L"PrimaryFlag", L"1"}}), Field(2, L"CODE", 2, 0),
                          Field(3, L"NAME", 0, 20)});
    metadata.AddResLinks(20, {Link(10, L"CODE", L"CATCODE", 0)});

    COXObject change = Row({{L"CODE", L"6"}});
    CString error;
    ASSERT_TRUE(service.UpdateResTableRecord(20, 1, &change, 0, -1, &error, nullptr)) << Utf8(error);
    EXPECT_EQ(Rows(L"SELECT CATID, CODE FROM CATEGORY ORDER BY CATID", {L"CATID", L"CODE"}), L"1|6;2|7");
    EXPECT_EQ(Rows(L"SELECT NEWSID, CATCODE FROM NEWS ORDER BY NEWSID", {L"NEWSID", L"CATCODE"}),
              L"1|6;2|6;3|7");

    // The same value again changes nothing in the linked table.
    Exec(L"UPDATE NEWS SET CATCODE=9 WHERE NEWSID=1");
    ASSERT_TRUE(service.UpdateResTableRecord(20, 1, &change, 0, -1, &error, nullptr)) << Utf8(error);
    EXPECT_EQ(Rows(L"SELECT NEWSID, CATCODE FROM NEWS ORDER BY NEWSID", {L"NEWSID", L"CATCODE"}),
              L"1|9;2|6;3|7");
}

TEST_P(RecordMaintenanceTest, DeleteCascadesDeepestFirstStopsAtACycleAndDetachesSetNullLinks) {
    Exec(L"CREATE TABLE TA (AID INT PRIMARY KEY, NAME VARCHAR(20))");
    Exec(L"CREATE TABLE TB (BID INT PRIMARY KEY, AREF INT)");
    Exec(L"CREATE TABLE TC (CID INT PRIMARY KEY, BREF INT)");
    Exec(L"CREATE TABLE TD (DID INT PRIMARY KEY, AREF INT)");
    Exec(L"CREATE TABLE TE (EID INT PRIMARY KEY, DREF INT)");
    Exec(L"INSERT INTO TA (AID, NAME) VALUES (1, 'one'), (2, 'two')");
    Exec(L"INSERT INTO TB (BID, AREF) VALUES (11, 1), (12, 1), (21, 2)");
    Exec(L"INSERT INTO TC (CID, BREF) VALUES (111, 11), (121, 12), (211, 21)");
    Exec(L"INSERT INTO TD (DID, AREF) VALUES (41, 1), (42, 2)");
    Exec(L"INSERT INTO TE (EID, DREF) VALUES (411, 41)");
    auto table = [&](int id, const wchar_t* name, const wchar_t* key, const wchar_t* other) {
        metadata.AddTemplate(TemplateRow(id, name, name, name), DictRow(name, key, other),
                             {Field(1, key, 2, 0, {{L"PrimaryFlag", L"1"}}), Field(2, other, 2, 0)});
    };
    table(30, L"TA", L"AID", L"NAME");
    table(31, L"TB", L"BID", L"AREF");
    table(32, L"TC", L"CID", L"BREF");
    table(33, L"TD", L"DID", L"AREF");
    table(34, L"TE", L"EID", L"DREF");
    metadata.AddResLinks(30, {Link(31, L"AID", L"AREF", 0), Link(33, L"AID", L"AREF", 1)});
    metadata.AddResLinks(31, {Link(32, L"BID", L"BREF", 0)});
    // A cycle: a C row leads back to its B row.
    metadata.AddResLinks(32, {Link(31, L"BREF", L"BID", 0)});
    metadata.AddResLinks(33, {Link(34, L"DID", L"DREF", 0)});

    // The order of the batch: grandchildren before children before the record.
    OvServer::ItemBatch batch;
    batch.Append(L"DELETE FROM TA WHERE AID = 1");
    std::set<std::pair<int, int>> visited;
    CString error;
    ASSERT_TRUE(service.DeleteLinkedRecords(metadata.GetResObject(30, 0, nullptr), 1, 0, batch.get(), visited,
                                            &error));
    std::vector<CString> tables;
    for (INT_PTR i = 0; i < batch.items.GetSize(); ++i)
        tables.push_back(batch.items[i]->SQL.Mid(batch.items[i]->SQL.Find(L" T") + 1, 2));
    ASSERT_GE(tables.size(), 4u);
    EXPECT_EQ(tables.back(), L"TA");
    auto last = [&](const wchar_t* name) {
        int at = -1;
        for (size_t i = 0; i < tables.size(); ++i)
            if (tables[i] == name)
                at = static_cast<int>(i);
        return at;
    };
    EXPECT_LT(last(L"TC"), last(L"TB"));
    EXPECT_LT(last(L"TB"), last(L"TA"));

    ASSERT_TRUE(service.DeleteResTableRecord(30, 1, 0, -1, &error)) << Utf8(error);
    EXPECT_EQ(Rows(L"SELECT AID FROM TA ORDER BY AID", {L"AID"}), L"2");
    EXPECT_EQ(Rows(L"SELECT BID FROM TB ORDER BY BID", {L"BID"}), L"21");
    EXPECT_EQ(Rows(L"SELECT CID FROM TC ORDER BY CID", {L"CID"}), L"211");
    EXPECT_EQ(Rows(L"SELECT DID, AREF FROM TD ORDER BY DID", {L"DID", L"AREF"}), L"41|;42|2");
    // A detached row keeps its own dependants.
    EXPECT_EQ(Rows(L"SELECT EID FROM TE", {L"EID"}), L"411");
}

TEST_P(RecordMaintenanceTest, MessagesOfRefusalsAndMissingParts) {
    AddGrantTables();
    Exec(L"INSERT INTO NEWS (NEWSID, TITLE) VALUES (3, 'third')");
    News({{L"ModifyPowerID", L"7"}, {L"DeletePowerID", L"8"}});
    power.EnablePower(1);
    CString error;
    COXObject change = Row({{L"AUTHOR", L"x"}});
    EXPECT_FALSE(service.UpdateResTableRecord(10, 3, &change, 0, 5, &error, nullptr));
    EXPECT_EQ(error, L"您没有修改 third 记录的权限");
    EXPECT_FALSE(service.DeleteResTableRecord(10, 3, 0, 5, &error));
    EXPECT_EQ(error, L"您没有删除 third 记录的权限");
    EXPECT_EQ(Scalar(L"SELECT AUTHOR FROM NEWS WHERE NEWSID=3"), L"");
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) AS N FROM NEWS"), L"1");

    COXObject record = Row({{L"TITLE", L"t"}});
    COXObject empty;
    struct Case {
        const char* name;
        Added added;
        CString error;
    };
    std::vector<Case> cases = {
        {"no template", Add(record, 0, -1, 99), L"未找到资源模板,资源ID=99，它可能已被其他用户删除"},
        {"no properties", Add(empty), L"未设定资源记录属性"},
        {"no template id", Add(record, 0, -1, 0), L"未设定资源类型"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(row.added.ok);
        EXPECT_EQ(row.added.error, row.error);
    }
    EXPECT_FALSE(service.UpdateResTableRecord(10, 0, &change, 0, -1, &error, nullptr));
    EXPECT_EQ(error, L"资源记录ID小等于0");
    metadata.AddTemplate(TemplateRow(40, L"NOKEY", L"无键", L"NEWS"), DictRow(L"NEWS", L""),
                         {Field(1, L"TITLE", 0, 9)});
    EXPECT_FALSE(service.DeleteResTableRecord(40, 3, 0, -1, &error));
    EXPECT_EQ(error, L"资源模板: [无键] 未设置主键字段");
}

// The writes read a template through a plan kept with it: every way the template, its dictionary,
// its field list or a field is changed must reach the next record.
TEST_P(RecordMaintenanceTest, AChangedTemplateIsHonouredByTheNextRecord) {
    auto author = [](IResObject* res) { return res->GetTableFields()->GetFieldByName(L"AUTHOR"); };
    struct Case {
        const char* name;
        std::function<void(IResObject*)> change;
        const wchar_t* title;   // of the second record; the first is "first" by "li"
        const wchar_t* author;  // of the second record; null: none
        BOOL ok;
        int code;
        const wchar_t* stored;  // AUTHOR, CATCODE and SOURCE of the second record; null: none stored
    };
    const std::vector<Case> cases = {
        {"not null by the setter", [&](IResObject* res) { author(res)->SetIsNotNull(1); }, L"second", nullptr,
         FALSE, 3, nullptr},
        {"not null in the bag handed out",
         [&](IResObject* res) { author(res)->GetProps()->SetAt(L"IsNotNull", L"1"); }, L"second", nullptr,
         FALSE, 3, nullptr},
        {"read-only by the sheet editor's merge",
         [&](IResObject* res) {
             author(res)->GetProps()->Append(Row({{L"READONLY", L"1"}}));
         },
         L"second", L"li", TRUE, 0, L"|5|"},
        {"a default value", [&](IResObject* res) { author(res)->SetDefaultValue(L"佚名"); }, L"second",
         nullptr, TRUE, 0, L"佚名|5|"},
        {"a default value in the bag handed out",
         [&](IResObject* res) { (*author(res)->GetProps())[L"DefaultValue"] = L"佚名"; }, L"second", nullptr,
         TRUE, 0, L"佚名|5|"},
        {"the duplicate check of a second field", [&](IResObject* res) { author(res)->SetChkExistFlag(1); },
         L"first", L"wang", TRUE, 0, L"wang|5|"},
        {"the duplicate check switched off", [&](IResObject* res) { res->SetDisableCheckExist(1); }, L"first",
         L"li", TRUE, 0, L"li|5|"},
        {"the duplicate check moved to another field",
         [&](IResObject* res) {
             res->GetTableFields()->GetFieldByName(L"TITLE")->SetChkExistFlag(0);
             author(res)->SetChkExistFlag(1);
         },
         L"second", L"li", FALSE, 1, nullptr},
        {"a field taken out of the list",
         [&](IResObject* res) { res->GetTableFields()->RemoveField(author(res)); }, L"second", L"li", TRUE, 0,
         L"|5|"},
        {"a field renamed", [&](IResObject* res) { author(res)->SetFieldName(L"SOURCE"); }, L"second", L"li",
         TRUE, 0, L"|5|"},
        {"a field put in the list",
         [&](IResObject* res) {
             ISysTableField* added = res->GetTableFields()->NewField(nullptr);
             COXObject fieldRow = Field(5, L"SOURCE", 0, 20, {{L"DefaultValue", L"wire"}});
             added->InitProps(&fieldRow);
             res->GetTableFields()->AddField(added);
         },
         L"second", L"li", TRUE, 0, L"li|5|wire"},
    };
    Exec(L"ALTER TABLE NEWS ADD SOURCE VARCHAR(20)");
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Exec(L"DELETE FROM NEWS");
        IResObject* res = News();
        COXObject first = Row({{L"TITLE", L"first"}, {L"AUTHOR", L"li"}, {L"CATCODE", L"5"}});
        ASSERT_TRUE(Add(first).ok);
        row.change(res);
        COXObject second = Row({{L"TITLE", row.title}, {L"CATCODE", L"5"}});
        if (row.author)
            second.SetAt(L"AUTHOR", row.author);
        Added added = Add(second);
        EXPECT_EQ(added.ok, row.ok) << Utf8(added.error);
        EXPECT_EQ(added.code, row.code);
        if (!row.stored) {
            EXPECT_EQ(Scalar(L"SELECT COUNT(*) AS N FROM NEWS"), L"1");
            continue;
        }
        EXPECT_EQ(Rows(L"SELECT AUTHOR, CATCODE, SOURCE FROM NEWS WHERE NEWSID=" +
                           COXStringHelper::toString(added.key),
                       {L"AUTHOR", L"CATCODE", L"SOURCE"}),
                  row.stored);
    }
}

// A unit that made the table again, added into it and was rolled back: SQLite's data version does
// not move for the connection's own rollback, so the next add must not take the key's type the
// rolled-back table had (the key column of no type keeps a given key as text).
TEST_P(RecordMaintenanceTest, AnAddAfterAUnitThatMadeTheTableAgainWasRolledBackTakesTheTableAsItWas) {
    if (IsMySql())
        GTEST_SKIP() << "the kept declared type is SQLite's";
    Exec(L"DROP TABLE NEWS");
    Exec(L"CREATE TABLE NEWS (NEWSID PRIMARY KEY, TITLE VARCHAR(100), AUTHOR VARCHAR(50), CATCODE INT)");
    News();
    COXObject first = Row({{L"TITLE", L"first"}, {L"AUTHOR", L"li"}, {L"CATCODE", L"5"}});
    ASSERT_TRUE(Add(first, 69).ok);
    CString error;
    ASSERT_TRUE(service.BeginWriteUnit(&error)) << Utf8(error);
    Exec(L"DROP TABLE NEWS");
    Exec(
        L"CREATE TABLE NEWS (NEWSID INTEGER PRIMARY KEY, TITLE VARCHAR(100), AUTHOR VARCHAR(50), CATCODE "
        L"INT)");
    COXObject inUnit = Row({{L"TITLE", L"undone"}, {L"AUTHOR", L"li"}, {L"CATCODE", L"5"}});
    ASSERT_TRUE(Add(inUnit, 70).ok);
    service.EndWriteUnit(0, nullptr);
    COXObject after = Row({{L"TITLE", L"after"}, {L"AUTHOR", L"li"}, {L"CATCODE", L"5"}});
    Added added = Add(after, 71);
    ASSERT_TRUE(added.ok) << Utf8(added.error);
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) AS N FROM NEWS"), L"2");
    EXPECT_EQ(Scalar(L"SELECT typeof(NEWSID) AS T FROM NEWS WHERE TITLE='after'"), L"text");
}

// A sheet's table made again between two adds by another connection (or by the service inside the
// unit the next add joins), its key's type or its columns changed and the sheet's fields with them:
// the next record is stored as the table now takes it (a key column of no type keeps the key as
// text, an INTEGER one as the integer).
TEST_P(RecordMaintenanceTest, ATableMadeAgainBetweenAddsTakesTheNextRecordAsItIsNow) {
    auto fields = [](IResObject* res) { return res->GetTableFields(); };
    struct Case {
        const char* name;
        const wchar_t* key;      // the key column's declaration on SQLite (MariaDB: always INT)
        const wchar_t* columns;  // the other columns
        std::function<void(IResObject*)> change;
        const wchar_t* read;     // the columns read back, besides the key's storage type
        const wchar_t* stored;   // their values of the second record
        const wchar_t* keyType;  // the key's storage type on SQLite
        // Made again by the service itself inside the write unit the add then joins (SQLite).
        bool inUnit = false;
        // The second record's key given (no id mark is moved before its INSERT), else 0.
        int given = 0;
    };
    const std::vector<Case> cases = {
        {"a key of no type", L"NEWSID PRIMARY KEY", L"TITLE VARCHAR(100), AUTHOR VARCHAR(50), CATCODE INT",
         nullptr, L"TITLE,AUTHOR", L"second|li", L"text"},
        {"an integer key", L"NEWSID INTEGER PRIMARY KEY",
         L"TITLE VARCHAR(100), AUTHOR VARCHAR(50), CATCODE INT", nullptr, L"TITLE,AUTHOR", L"second|li",
         L"integer"},
        {"a column put in with its field", L"NEWSID PRIMARY KEY",
         L"TITLE VARCHAR(100), AUTHOR VARCHAR(50), CATCODE INT, SOURCE VARCHAR(20)",
         [&](IResObject* res) {
             ISysTableField* added = fields(res)->NewField(nullptr);
             COXObject fieldRow = Field(5, L"SOURCE", 0, 20, {{L"DefaultValue", L"wire"}});
             added->InitProps(&fieldRow);
             fields(res)->AddField(added);
         },
         L"TITLE,AUTHOR,SOURCE", L"second|li|wire", L"text"},
        {"a column taken out with its field", L"NEWSID INTEGER PRIMARY KEY",
         L"TITLE VARCHAR(100), CATCODE INT",
         [&](IResObject* res) { fields(res)->RemoveField(fields(res)->GetFieldByName(L"AUTHOR")); },
         L"TITLE,CATCODE", L"second|5", L"integer"},
        {"a key of no type made in the add's unit", L"NEWSID PRIMARY KEY",
         L"TITLE VARCHAR(100), AUTHOR VARCHAR(50), CATCODE INT", nullptr, L"TITLE,AUTHOR", L"second|li",
         L"text", true},
        {"a key of no type, the key given", L"NEWSID PRIMARY KEY",
         L"TITLE VARCHAR(100), AUTHOR VARCHAR(50), CATCODE INT", nullptr, L"TITLE,AUTHOR", L"second|li",
         L"text", false, 70},
    };
    // Made again by a connection of its own on SQLite, so that the service's learns of it only
    // when a statement of its runs.
    auto makeAgain = [&](const CString& create) {
        if (IsMySql()) {
            Exec(L"DROP TABLE NEWS");
            Exec(create);
            return;
        }
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(info.DBFilePath.ToUtf8().GetString(), &db, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        sqlite3_busy_timeout(db, 10000);
        const CString sql = L"DROP TABLE NEWS; " + create;
        char* message = nullptr;
        const int rc = sqlite3_exec(db, sql.ToUtf8().GetString(), nullptr, nullptr, &message);
        const std::string text = message ? message : "";
        sqlite3_free(message);
        sqlite3_close(db);
        ASSERT_EQ(rc, SQLITE_OK) << text;
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        if (row.inUnit && IsMySql())
            continue;
        Exec(L"DROP TABLE NEWS");
        Exec(
            L"CREATE TABLE NEWS (NEWSID INT PRIMARY KEY, TITLE VARCHAR(100), AUTHOR VARCHAR(50), CATCODE "
            L"INT)");
        IResObject* res = News();
        for (const wchar_t* title : {L"first", L"again"}) {
            COXObject record = Row({{L"TITLE", title}, {L"AUTHOR", L"li"}, {L"CATCODE", L"5"}});
            ASSERT_TRUE(Add(record).ok);
        }
        const CString create = CString(L"CREATE TABLE NEWS (") +
                               (IsMySql() ? L"NEWSID INT PRIMARY KEY" : row.key) + L", " + row.columns + L")";
        CString error;
        if (row.inUnit) {
            ASSERT_TRUE(service.BeginWriteUnit(&error)) << Utf8(error);
            Exec(L"DROP TABLE NEWS");
            Exec(create);
        } else {
            makeAgain(create);
        }
        if (row.change)
            row.change(res);
        COXObject second = Row({{L"TITLE", L"second"}, {L"AUTHOR", L"li"}, {L"CATCODE", L"5"}});
        Added added = Add(second, row.given);
        ASSERT_TRUE(added.ok) << Utf8(added.error);
        if (row.inUnit) {
            ASSERT_EQ(service.EndWriteUnit(1, &error), 1) << Utf8(error);
        }
        CStringArray names;
        COXStringHelper::Split(row.read, L",", names);
        CString stored;
        for (INT_PTR i = 0; i < names.GetSize(); ++i)
            stored += (i ? L"|" : L"") + Scalar(L"SELECT " + names[i] + L" AS V FROM NEWS");
        EXPECT_EQ(Scalar(L"SELECT COUNT(*) AS N FROM NEWS"), L"1");
        EXPECT_EQ(stored, row.stored);
        EXPECT_EQ(Scalar(L"SELECT CAST(NEWSID AS CHAR) AS K FROM NEWS"),
                  COXStringHelper::toString(added.key));
        if (!IsMySql()) {
            EXPECT_EQ(Scalar(L"SELECT typeof(NEWSID) AS T FROM NEWS"), row.keyType);
        }
    }
}

// The key column renamed with the sheet's dictionary and key field between two adds: the next
// record's bag carries its key under the new name, as the row stores it.
TEST_P(RecordMaintenanceTest, AKeyColumnRenamedWithItsSheetMarksTheNextRecordUnderItsNewName) {
    IResObject* res = News();
    COXObject first = Row({{L"TITLE", L"first"}});
    ASSERT_TRUE(Add(first).ok);
    EXPECT_FALSE(first.GetValue(L"NEWSID").IsEmpty());
    Exec(L"ALTER TABLE NEWS RENAME COLUMN NEWSID TO ITEMID");
    res->GetTableDict()->GetProps()->SetAt(L"KeyFieldName", L"ItemId");
    res->GetTableFields()->GetFieldByName(L"NEWSID")->SetFieldName(L"ITEMID");
    COXObject second = Row({{L"TITLE", L"second"}});
    Added added = Add(second);
    ASSERT_TRUE(added.ok) << Utf8(added.error);
    const CString key = COXStringHelper::toString(added.key);
    EXPECT_EQ(second.GetValue(L"ITEMID"), key);
    EXPECT_EQ(second.Find(L"NEWSID"), nullptr);
    EXPECT_EQ(second.GetValue(L"PAM_RESINSTID"), key);
    EXPECT_EQ(second.GetValue(L"PAM_RESID"), L"10");
    EXPECT_EQ(Scalar(L"SELECT TITLE AS V FROM NEWS WHERE ITEMID=" + key), L"second");
}

// A field changed on one thread while another adds records: every record whose add starts after the
// change has ended takes it.
TEST_P(RecordMaintenanceTest, AFieldChangedWhileRecordsAreAddedIsHonouredByTheNextRecord) {
    IResObject* res = News();
    ISysTableField* author = res->GetTableFields()->GetFieldByName(L"AUTHOR");
    std::atomic<bool> changed{false}, stop{false};
    std::atomic<int> addedBefore{0}, addedAfter{0}, failed{0};
    std::thread writer([&] {
        for (int n = 0; !stop && n < 10000; ++n) {
            const bool after = changed.load();
            COXObject record =
                Row({{L"TITLE", (after ? L"after " : L"before ") + COXStringHelper::toString(n)}});
            Added added = Add(record);
            if (!added.ok)
                ++failed;
            else if (after && ++addedAfter >= 5)
                break;
            else if (!after)
                ++addedBefore;
        }
    });
    for (int wait = 0; addedBefore < 3 && wait < 6000; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    author->SetDefaultValue(L"佚名");
    changed = true;
    for (int wait = 0; addedAfter < 5 && wait < 6000; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    stop = true;
    writer.join();
    EXPECT_EQ(failed.load(), 0);
    ASSERT_GE(addedBefore.load(), 3);
    ASSERT_GE(addedAfter.load(), 5);
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) AS N FROM NEWS WHERE TITLE LIKE 'after%' AND AUTHOR='佚名'"),
              COXStringHelper::toString(addedAfter.load()));
    // A record whose add ran beside the change may take it or not; none is lost.
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) AS N FROM NEWS"),
              COXStringHelper::toString(addedBefore.load() + addedAfter.load()));
}

INSTANTIATE_TEST_SUITE_P(Engines, RecordMaintenanceTest, ::testing::Values(Engine::SQLite, Engine::MariaDB),
                         EngineName);

}  // namespace
