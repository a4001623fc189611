// The application database upgrade, from a fixture configuration database and templates served
// by the fake metadata object.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "OrvoCmnDll/foundation/OXField.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "ServerTestSupport.h"
#include "common/AppLogCapture.h"
#include "common/FakeTemplateMetadata.h"

namespace {

class UpgradeTest : public ServerEngineTest {
protected:
    void SetUp() override {
        ServerEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        app.RegisterInterface(L"GUID_OVAPPCOMMODULE", &metadata);
        ResetServiceCaches();
        for (const wchar_t* sql :
             {L"CREATE TABLE SYSTABLEDICT (SYSTABLEID INT, TABLENAME VARCHAR(50), TABLEVERSION VARCHAR(20), "
              L"ENBLEPUBFLAG INT, CHECKVERFLAG INT)",
              L"CREATE TABLE SYSRESTEMPL (SYSRESID INT, TABLENAME VARCHAR(50), SYSRESTYPE INT)",
              L"INSERT INTO SYSTABLEDICT VALUES (1, 'NEWS', '1.0', 1, 1)",
              L"INSERT INTO SYSTABLEDICT VALUES (2, 'TAGS', '1.0', 1, 1)",
              L"INSERT INTO SYSTABLEDICT VALUES (3, 'SKIPPED', '1.0', 1, 0)",
              L"INSERT INTO SYSRESTEMPL VALUES (11, 'NEWS', 0)",
              L"INSERT INTO SYSRESTEMPL VALUES (12, 'TAGS', 0)"}) {
            CString error;
            ASSERT_EQ(config->ExecuteSQL(sql, &error, nullptr), 1) << Utf8(error);
        }
        NewsTemplate({});
        metadata.AddTemplate(12, L"TAGS", L"TAGS", L"ID", {Key(), FieldRow(2, L"TAG", 0, 20)});
        SetSysParam(L"APPVERSION", L"1.0");
    }

    static COXObject Key() {
        COXObject key = FieldRow(1, L"ID", 2);
        key.SetAt(L"PrimaryFlag", L"1");
        return key;
    }
    // NEWS: ID, TITLE (text, 50), HITS (integer), then the extra fields.
    void NewsTemplate(std::vector<COXObject> extra, int titleType = 0, int titleLength = 50,
                      int hitsLength = 0) {
        std::vector<COXObject> fields = {Key(), FieldRow(2, L"TITLE", titleType, titleLength),
                                         FieldRow(3, L"HITS", 2, hitsLength)};
        fields.insert(fields.end(), extra.begin(), extra.end());
        metadata.AddTemplate(11, L"NEWS", L"NEWS", L"ID", fields);
    }
    void SetTableVersion(const wchar_t* table, const wchar_t* version) {
        CString sql;
        sql.Format(L"UPDATE SYSTABLEDICT SET TABLEVERSION='%s' WHERE TABLENAME='%s'", version, table);
        ASSERT_EQ(config->ExecuteSQL(sql, nullptr, nullptr), 1);
    }
    CString Version(const wchar_t* object) {
        CString sql;
        sql.Format(L"SELECT OBJVERSION FROM SYSDBVERSION WHERE OBJECTNAME='%s'", object);
        return Scalar(sql);
    }
    void Upgrade(BOOL expected = TRUE) {
        CString error;
        EXPECT_EQ(service.UpgradeAppDatabase(&info, &error), expected) << Utf8(error);
        lastError = error;
    }
    // The column of the table, null when missing; owned by columns.
    COXField* Column(const wchar_t* table, const wchar_t* name) {
        for (COXField* field : columns)
            delete field;
        columns.RemoveAll();
        CString error;
        EXPECT_EQ(service.GetTableFields(table, &columns, -1, &error), 1) << Utf8(error);
        for (COXField* field : columns)
            if (CString(field->GetFieldName()).CompareNoCase(name) == 0)
                return field;
        return nullptr;
    }
    void TearDown() override {
        for (COXField* field : columns)
            delete field;
        ServerEngineTest::TearDown();
    }

    FakeTemplateMetadata metadata;
    CArray<COXField*> columns;
    CString lastError;
};

TEST_P(UpgradeTest, AFreshDatabaseGetsEveryPublishedTableAndItsVersion) {
    Upgrade();
    EXPECT_EQ(Version(L"SYSDBVERSION"), L"1.0");
    EXPECT_EQ(service.IsHasTable(L"SYSDBFLOWID", -1, nullptr), 1);
    for (const wchar_t* table : {L"NEWS", L"TAGS"}) {
        SCOPED_TRACE(Utf8(table));
        EXPECT_EQ(service.IsHasTable(table, -1, nullptr), 1);
        EXPECT_EQ(Version(table), L"1.0");
    }
    EXPECT_EQ(service.IsHasTable(L"SKIPPED", -1, nullptr), 0) << "only rows that follow their version";
    EXPECT_EQ(Scalar(L"SELECT COUNT(DISTINCT OBJECTID) AS N FROM SYSDBVERSION"), L"3");
}

TEST_P(UpgradeTest, AnEmptyApplicationVersionChangesNothing) {
    SetSysParam(L"APPVERSION", L"");
    Upgrade();
    EXPECT_EQ(service.IsHasTable(L"SYSDBVERSION", -1, nullptr), 0);
    EXPECT_EQ(service.IsHasTable(L"NEWS", -1, nullptr), 0);
}

TEST_P(UpgradeTest, EqualVersionsRunNoWrite) {
    Upgrade();
    Exec(L"DROP TABLE NEWS");
    SetTableVersion(L"TAGS", L"2.0");
    NewsTemplate({FieldRow(4, L"LATER", 0, 10)});
    Upgrade();
    EXPECT_EQ(service.IsHasTable(L"NEWS", -1, nullptr), 0) << "nothing was created";
    EXPECT_EQ(Version(L"TAGS"), L"1.0");
}

TEST_P(UpgradeTest, AChangedTableGainsItsColumnWithTheDefaultAndTakesTheVersion) {
    Upgrade();
    Exec(L"INSERT INTO NEWS (ID, TITLE, HITS) VALUES (1, 'a', 3)");
    Exec(L"INSERT INTO NEWS (ID, TITLE, HITS) VALUES (2, 'b', 4)");
    COXObject flag = FieldRow(4, L"FLAG", 0, 1);
    flag.SetAt(L"DefaultValue", L"N");
    NewsTemplate({flag});
    SetTableVersion(L"NEWS", L"1.1");
    SetSysParam(L"APPVERSION", L"1.1");
    Upgrade();
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) AS N FROM NEWS WHERE FLAG='N'"), L"2");
    EXPECT_EQ(Version(L"NEWS"), L"1.1");
    EXPECT_EQ(Version(L"TAGS"), L"1.0");
    EXPECT_EQ(Version(L"SYSDBVERSION"), L"1.1");
    EXPECT_TRUE(service.altered.empty()) << Utf8(service.altered.front());
}

TEST_P(UpgradeTest, AStringGrowsWhileAnIntegerIsNeverAlteredForLength) {
    Upgrade();
    NewsTemplate({}, 0, 100, 10);
    SetTableVersion(L"NEWS", L"1.1");
    SetSysParam(L"APPVERSION", L"1.1");
    Upgrade();
    EXPECT_EQ(service.altered, std::vector<CString>{L"TITLE"});
    EXPECT_EQ(Version(L"NEWS"), L"1.1");
    if (IsMySql()) {
        COXField* title = Column(L"NEWS", L"TITLE");
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->GetFieldSize(), 100);
    }
}

// A failed ALTER was copied into the error text while the upgrade answered success, and the
// table's version was written as if the table matched its template.
TEST_P(UpgradeTest, AFailedAlterMarksTheTableAndTheNextStartFinishesIt) {
    Upgrade();
    Exec(L"INSERT INTO NEWS (ID, TITLE, HITS) VALUES (1, 'kept', 3)");
    NewsTemplate({FieldRow(4, L"EXTRA", 0, 10)}, 9);  // type 9 has no type name on any engine
    SetTableVersion(L"NEWS", L"1.1");
    SetTableVersion(L"TAGS", L"1.1");
    metadata.AddTemplate(12, L"TAGS", L"TAGS", L"ID",
                         {Key(), FieldRow(2, L"TAG", 0, 20), FieldRow(3, L"N", 2)});
    SetSysParam(L"APPVERSION", L"1.1");
    Upgrade();
    EXPECT_FALSE(lastError.IsEmpty());
    EXPECT_EQ(Version(L"NEWS"), L"FAILED:1.0") << "marked, with the version it had";
    EXPECT_NE(Column(L"NEWS", L"EXTRA"), nullptr);
    EXPECT_EQ(Scalar(L"SELECT TITLE FROM NEWS WHERE ID=1"), L"kept");
    EXPECT_EQ(Version(L"TAGS"), L"1.1") << "the next table is still upgraded";
    EXPECT_NE(Column(L"TAGS", L"N"), nullptr);
    EXPECT_EQ(Version(L"SYSDBVERSION"), L"1.1");

    // A start that fails again keeps the mark and the version it had.
    Upgrade();
    EXPECT_EQ(Version(L"NEWS"), L"FAILED:1.0");

    // The next start with a template the table can follow finishes the job, at the same version.
    NewsTemplate({FieldRow(4, L"EXTRA", 0, 10)});
    Upgrade();
    EXPECT_EQ(Version(L"NEWS"), L"1.1");
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) AS N FROM SYSDBVERSION WHERE OBJECTNAME='NEWS'"), L"1");
}

// True when a line of the log is an error naming the text.
bool LoggedError(const AppLogCapture& log, const char* text) {
    std::vector<std::string> lines = log.Lines();
    return std::any_of(lines.begin(), lines.end(), [text](const std::string& line) {
        return line.find(text) != std::string::npos && line.rfind("ERROR", 0) == 0;
    });
}

// A dictionary row that cannot be upgraded held the database's version at "0", so every start
// upgraded again and ran the version scripts again.
TEST_P(UpgradeTest, AnUnupgradableTableIsRetriedWhileTheScriptsRunOncePerVersion) {
    SetSysParam(L"CHECKAPPDBVERSCRIPT", L"5");
    metadata.scripts[5] = L"function main(p) end";
    Upgrade();
    EXPECT_EQ(metadata.runs, 1);
    NewsTemplate({FieldRow(4, L"EXTRA", 0, 10)}, 9);  // type 9 has no type name on any engine
    SetTableVersion(L"NEWS", L"1.1");
    SetSysParam(L"APPVERSION", L"1.1");

    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE(start);
        AppLogCapture log;
        if (start == 3)
            NewsTemplate({FieldRow(4, L"EXTRA", 0, 10)});
        Upgrade();
        EXPECT_EQ(metadata.runs, 2) << "the version scripts run once for the version";
        EXPECT_EQ(Version(L"SYSDBVERSION"), L"1.1");
        EXPECT_EQ(Version(L"TAGS"), L"1.0");
        if (start < 3) {
            EXPECT_EQ(Version(L"NEWS"), L"FAILED:1.0") << "tried again at the next start";
            EXPECT_TRUE(LoggedError(log, "NEWS"));
        } else {
            EXPECT_EQ(Version(L"NEWS"), L"1.1");
            EXPECT_NE(Column(L"NEWS", L"EXTRA"), nullptr);
            EXPECT_FALSE(LoggedError(log, "NEWS"));
        }
    }
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) AS N FROM SYSDBVERSION WHERE OBJECTNAME='NEWS'"), L"1");
}

// A remote client's start sent the version scripts through the server before its logon: every
// statement refused, logged as an error. The server runs them on its own database.
TEST_P(UpgradeTest, ARemoteClientLeavesTheVersionScriptsToTheServer) {
    SetSysParam(L"CHECKAPPDBVERSCRIPT", L"5");
    metadata.scripts[5] = L"function main(p) end";
    app.SetAppUserParam(L"AppDBConnMthd", L"1");
    Upgrade();
    app.SetAppUserParam(L"AppDBConnMthd", L"0");
    EXPECT_EQ(metadata.runs, 0);
    EXPECT_EQ(Version(L"SYSDBVERSION"), L"1.0");
    EXPECT_EQ(Version(L"NEWS"), L"1.0") << "its own tables are still made";
}

// A dictionary row of a table that is not published was read as a table at every start: "no
// such table" logged as an error and the row marked "FAILED:", so it was tried again each time.
TEST_P(UpgradeTest, AnUnpublishedTableIsLeftAlone) {
    ASSERT_EQ(
        config->ExecuteSQL(L"INSERT INTO SYSTABLEDICT VALUES (4, 'ABSENT', '1.0', 0, 1)", nullptr, nullptr),
        1);
    ASSERT_EQ(config->ExecuteSQL(L"INSERT INTO SYSRESTEMPL VALUES (13, 'ABSENT', 0)", nullptr, nullptr), 1);
    metadata.AddTemplate(13, L"ABSENT", L"ABSENT", L"ID", {Key(), FieldRow(2, L"NOTE", 0, 20)});
    const struct {
        const char* name;
        const wchar_t* appVersion;
        const wchar_t* markBefore;  // a failure mark an older start left, or null
    } starts[] = {
        {"first start", L"1.0", nullptr},
        {"same version", L"1.0", nullptr},
        {"same version with an old failure mark", L"1.0", L"FAILED:"},
        {"new version", L"1.1", nullptr},
    };
    for (const auto& start : starts) {
        SCOPED_TRACE(start.name);
        SetSysParam(L"APPVERSION", start.appVersion);
        if (start.markBefore)
            Exec(CString(
                     L"INSERT INTO SYSDBVERSION (OBJECTID, OBJECTNAME, OBJVERSION) VALUES (90, 'ABSENT', '") +
                 start.markBefore + L"')");
        AppLogCapture log;
        Upgrade();
        EXPECT_FALSE(LoggedError(log, "ABSENT"));
        EXPECT_EQ(Scalar(L"SELECT COUNT(*) AS N FROM SYSDBVERSION WHERE OBJECTNAME='ABSENT'"), L"0");
        EXPECT_EQ(service.IsHasTable(L"ABSENT", -1, nullptr), 0);
        EXPECT_EQ(Version(L"SYSDBVERSION"), start.appVersion);
        EXPECT_EQ(Version(L"NEWS"), L"1.0");
    }
}

TEST_P(UpgradeTest, CreatingATableThatExistsFailsAndKeepsItsRows) {
    Upgrade();
    Exec(L"INSERT INTO NEWS (ID, TITLE, HITS) VALUES (1, 'kept', 3)");
    CString error;
    EXPECT_EQ(service.CreateResTable(&info, L"NEWS", 0, &error), FALSE);
    EXPECT_FALSE(error.IsEmpty());
    EXPECT_EQ(Scalar(L"SELECT TITLE FROM NEWS WHERE ID=1"), L"kept");
}

TEST_P(UpgradeTest, TablesWithoutATemplateFailWithAText) {
    struct Case {
        const char* name;
        const wchar_t* table;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"no template row", L"NOWHERE", [] {}},
        {"template without fields", L"TAGS",
         [this] { metadata.AddTemplate(12, L"TAGS", L"TAGS", L"ID", {}); }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        row.arrange();
        CString error;
        EXPECT_EQ(service.CreateResTable(&info, row.table, 0, &error), FALSE);
        EXPECT_FALSE(error.IsEmpty());
        EXPECT_EQ(service.IsHasTable(row.table, -1, nullptr), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, UpgradeTest, ::testing::Values(Engine::SQLite, Engine::MariaDB),
                         EngineName);

// MariaDB only: tables made before the tables took every character.
class OlderTextTablesTest : public UpgradeTest {
protected:
    CString Collation(const wchar_t* table) {
        return Scalar(
            CString(L"SELECT TABLE_COLLATION FROM information_schema.TABLES WHERE TABLE_SCHEMA=DATABASE() "
                    L"AND TABLE_NAME='") +
            table + L"'");
    }
    // The line of the log that holds the text, empty when none does.
    static std::string LineWith(const AppLogCapture& log, const char* text) {
        for (const std::string& line : log.Lines())
            if (line.find(text) != std::string::npos)
                return line;
        return {};
    }
};

// A database made by an older release (utf8mb3 or latin1 tables, or utf8mb4 in the default
// collation) refused every record holding an emoji or a CJK character beyond U+FFFF, or took two
// titles that differed only by one for duplicates. Opening it converts each such table once,
// keeping its rows and indexes; a table that cannot be converted stays whole and the log says so.
TEST_P(OlderTextTablesTest, OpeningTheDatabaseConvertsItsTablesOnceAndKeepsTheirRows) {
    NewsTemplate({}, 0, 255);
    Exec(L"ALTER DATABASE CHARACTER SET utf8mb3");
    // NEWS as an old release made it: utf8mb3, the short index keys of the compact row format.
    Exec(
        L"CREATE TABLE NEWS (ID INT PRIMARY KEY, TITLE VARCHAR(255), HITS INT, BODY TEXT, "
        L"KEY NEWS_TITLEIDX (TITLE)) CHARACTER SET utf8mb3 ROW_FORMAT=COMPACT");
    Exec(L"INSERT INTO NEWS (ID, TITLE, HITS, BODY) VALUES (1, '中文 é ש', 3, 'a\u0301 العربية')");
    Exec(L"CREATE TABLE OLDLATIN (ID INT PRIMARY KEY, T VARCHAR(20)) CHARACTER SET latin1");
    Exec(L"INSERT INTO OLDLATIN VALUES (1, 'café')");
    Exec(
        L"CREATE TABLE OLDGENERAL (ID INT PRIMARY KEY, T VARCHAR(20)) CHARACTER SET utf8mb4 "
        L"COLLATE utf8mb4_general_ci");
    Exec(L"INSERT INTO OLDGENERAL VALUES (1, 'x😀')");
    // Distinct in latin1's Swedish collation (ü sorts with y), equal in the new one: its unique
    // index refuses the conversion.
    Exec(L"CREATE TABLE STUCK (T VARCHAR(5), UNIQUE KEY STUCK_T (T)) CHARACTER SET latin1");
    Exec(L"INSERT INTO STUCK VALUES ('u'), ('ü')");

    AppLogCapture log;
    Upgrade();
    for (const wchar_t* table : {L"NEWS", L"OLDLATIN", L"OLDGENERAL", L"SYSDBVERSION", L"TAGS"}) {
        SCOPED_TRACE(Utf8(table));
        EXPECT_EQ(Collation(table), L"utf8mb4_unicode_520_ci");
    }
    EXPECT_NE(LineWith(log, "Converting table NEWS of the application database from utf8mb3_general_ci"), "");
    EXPECT_TRUE(
        LoggedError(log, "Table STUCK of the application database stays in latin1_swedish_ci, unchanged"));
    EXPECT_EQ(Scalar(L"SELECT DEFAULT_COLLATION_NAME FROM information_schema.SCHEMATA WHERE "
                     L"SCHEMA_NAME=DATABASE()"),
              L"utf8mb4_unicode_520_ci");

    // The rows read as they were written; the index is kept.
    EXPECT_EQ(Scalar(L"SELECT TITLE FROM NEWS WHERE ID=1"), L"中文 é ש");
    EXPECT_EQ(Scalar(L"SELECT BODY FROM NEWS WHERE ID=1"), L"a\u0301 العربية");
    EXPECT_EQ(Scalar(L"SELECT T FROM OLDLATIN WHERE ID=1"), L"café");
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM information_schema.STATISTICS WHERE TABLE_SCHEMA=DATABASE() AND "
                     L"INDEX_NAME='NEWS_TITLEIDX'"),
              L"1");
    EXPECT_EQ(Collation(L"STUCK"), L"latin1_swedish_ci");
    EXPECT_EQ(Scalar(L"SELECT GROUP_CONCAT(T ORDER BY T) FROM STUCK"), L"u,ü");

    // A record with characters beyond U+FFFF is stored whole; another emoji is another title.
    const CString text = L"a😀b𠀀c " + CString(L'x', 255 - 7);
    CString error;
    for (const auto& [id, title] : {std::pair{L"2", text}, std::pair{L"3", CString(L"a😎")}}) {
        CStringArray values;
        values.Add(id);
        values.Add(title);
        ASSERT_EQ(
            service.ExecuteSQL(L"INSERT INTO NEWS (ID, TITLE) VALUES (?, ?)", values, -1, &error, nullptr), 1)
            << Utf8(error);
    }
    EXPECT_EQ(Scalar(L"SELECT TITLE FROM NEWS WHERE ID=2"), text);
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM NEWS WHERE TITLE LIKE '%😀%'"), L"1");
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM OLDGENERAL WHERE T = 'x😎'"), L"0");

    // Once: the next open converts nothing more, and tries the table that stayed again.
    AppLogCapture again;
    Upgrade();
    EXPECT_EQ(LineWith(again, "Converting table NEWS"), "");
    EXPECT_NE(LineWith(again, "Converting table STUCK"), "");
}

INSTANTIATE_TEST_SUITE_P(Engines, OlderTextTablesTest, ::testing::Values(Engine::MariaDB), EngineName);

}  // namespace
