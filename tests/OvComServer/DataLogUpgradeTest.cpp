// The data log of record changes and the permission-table upgrade of the permission service.
#include <gtest/gtest.h>

#include <variant>

#include "RecordTestSupport.h"

namespace {

// Each test runs once per engine, so the SQL in this fixture and its tests has to be accepted by
// both SQLite and MariaDB.
class DataLogUpgradeTest : public RecordWorld {
protected:
    void SetUp() override {
        RecordWorld::SetUp();
        // A skip or fatal failure in the base SetUp merely returns from it. Without this check the
        // statements below would run with no usable database.
        if (IsSkipped() || HasFatalFailure())
            return;
        AddUserTables();
        Exec(L"CREATE TABLE NEWS (NEWSID INT PRIMARY KEY, TITLE VARCHAR(100))");
        Exec(L"CREATE TABLE SYSDBVERSION (OBJECTID INT, OBJECTNAME VARCHAR(50), OBJVERSION VARCHAR(50))");
    }

    // NEWS (10) with the table dictionary's log flags.
    IResObject* News(std::initializer_list<std::pair<const wchar_t*, CString>> flags) {
        // NEWSID is named as the key and TITLE as the field that supplies the record's name in the
        // log.
        return metadata.AddTemplate(
            TemplateRow(10, L"NEWS", L"新闻", L"NEWS"), DictRow(L"NEWS", L"NEWSID", L"TITLE", flags),
            {Field(1, L"NEWSID", 2, 0, {{L"PrimaryFlag", L"1"}}), Field(2, L"TITLE", 0, 100)});
    }

    // Gives the log in the order written, columns joined by | and rows by semicolons; an empty log
    // gives empty text. For example, 5||3|10|3|新闻|third is user 5 without an address, operation 3,
    // on record 3 of resource 10.
    CString LogRows() {
        return Rows(
            L"SELECT USERID, LOGONIP, OPTYPE, RESID, INSID, RESNAME, INSNAME FROM SYSDATALOG ORDER BY LOGID",
            {L"USERID", L"LOGONIP", L"OPTYPE", L"RESID", L"INSID", L"RESNAME", L"INSNAME"});
    }

    // Each application has its own row, such as APP1POWERVERSION for 1. Before the first completed
    // upgrade there is none and the result is empty.
    CString Version(int app) {
        CString sql;
        sql.Format(L"SELECT OBJVERSION FROM SYSDBVERSION WHERE OBJECTNAME='APP%dPOWERVERSION'", app);
        return Scalar(sql);
    }
};

TEST_P(DataLogUpgradeTest, DataLogWriters) {
    Exec(L"INSERT INTO NEWS (NEWSID, TITLE) VALUES (3, 'third')");
    IResObject* logged = News({{L"LOGINSERTFLAG", L"1"}, {L"LOGUPDATEFLAG", L"1"}, {L"LOGDELETEFLAG", L"1"}});
    COXObject record = Row({{L"TITLE", L"third"}});

    // A writer that has nothing to log still answers 1. This call and the next two all do, so the
    // empty log checked after them is the real proof.
    EXPECT_EQ(power.WriteAddNewDataLog(logged, 3, 5, &record), 1) << "the switch off";
    power.EnableDataLog(1);
    IResObject* unlogged = metadata.AddTemplate(TemplateRow(11, L"QUIET", L"安静", L"NEWS"),
                                                DictRow(L"NEWS", L"NEWSID"), {Field(1, L"NEWSID", 2, 0)});
    EXPECT_EQ(power.WriteUpdateDataLog(unlogged, 3, 5, &record), 1) << "the flag 0";
    COXObject logRow = Row({{L"USERID", L"5"}});
    EXPECT_EQ(power.WriteAddNewDataLog(metadata.GetResObject(3, 0, nullptr), 1, 5, &logRow), 1)
        << "the log itself";
    EXPECT_EQ(LogRows(), L"");

    EXPECT_EQ(power.WriteUpdateDataLog(logged, 3, 5, &record), 1);
    EXPECT_EQ(power.WriteDeleteDataLog(logged, 3, 5, L"the name given"), 1);
    // The update takes the name from the record and the delete takes the one passed in. No logon
    // has happened yet, so the address is empty.
    EXPECT_EQ(LogRows(), L"5||3|10|3|新闻|third;5||4|10|3|新闻|the name given");
    EXPECT_NE(Scalar(L"SELECT DISCRIPT FROM SYSDATALOG WHERE OPTYPE=3").Find(L"third"), -1);
    EXPECT_EQ(Scalar(L"SELECT DISCRIPT FROM SYSDATALOG WHERE OPTYPE=4"), L"");

    // Through the record operations, with the address of the user's logon.
    AddUser(5, L"eve", L"pw");
    COXObject logon =
        Row({{L"PAM_LOGONNAME", L"eve"}, {L"PAM_LOGONPSWD", L"pw"}, {L"PAM_MACHINEIP", L"10.9.9.9"}});
    ASSERT_EQ(ErrorText(power.LogonAppServer(&logon)), L"");
    // Clears the entries of the direct calls, leaving the ones made by the record operations
    // below.
    Exec(L"DELETE FROM SYSDATALOG");
    int key = 0;
    COXObject added = Row({{L"TITLE", L"added"}});
    CString error;
    ASSERT_TRUE(service.AddNewResTableRecord(10, &key, &added, 0, 5, &error, nullptr)) << Utf8(error);
    ASSERT_TRUE(service.DeleteResTableRecord(10, key, 0, 5, &error)) << Utf8(error);
    const CString id = COXStringHelper::toString(key);
    // The delete is given just a key, yet its entry carries the title. Operation 2 is the add and
    // 4 the delete, both with the address sent at logon.
    EXPECT_EQ(LogRows(), L"5|10.9.9.9|2|10|" + id + L"|新闻|added;5|10.9.9.9|4|10|" + id + L"|新闻|added");
}

TEST_P(DataLogUpgradeTest, DataLogDescriptionHidesTheDigest) {
    power.EnableDataLog(1);
    metadata.AddTemplate(
        TemplateRow(1, L"RES_SYSUSER", L"用户", L"SYSUSER"),
        DictRow(L"SYSUSER", L"USERID", L"USERNAME", {{L"LOGUPDATEFLAG", L"1"}}),
        {Field(1, L"USERID", 2, 0), Field(2, L"LOGONPSWD", 0, 50), Field(3, L"USERNAME", 0, 50)});
    AddUser(5, L"eve", L"pw");
    // USERNAME changes along with the password digest, so that the description can be shown to
    // keep ordinary values while the digest is replaced by asterisks.
    COXObject change = Row({{L"LOGONPSWD", Md5(L"other pw")}, {L"USERNAME", L"Eve"}});
    CString error;
    ASSERT_TRUE(service.UpdateResTableRecord(1, 5, &change, 0, 5, &error, nullptr)) << Utf8(error);
    CString description = Scalar(L"SELECT DISCRIPT FROM SYSDATALOG");
    EXPECT_NE(description.Find(L"Eve"), -1) << Utf8(description);
    EXPECT_NE(description.Find(L"******"), -1);
    EXPECT_EQ(description.Find(Md5(L"other pw")), -1);
}

TEST_P(DataLogUpgradeTest, BeginAndEndOfTheUpgrade) {
    struct Begin {
        int app;
        const wchar_t* version;
    };
    struct End {
        int app;
        int succeeded;
    };
    struct FailedCopy {
        int app;
    };
    struct Step {
        const char* name;
        std::variant<Begin, End, FailedCopy> action;
        int answer;
        CString stored;  // APP1's version afterwards
    };
    // The steps share one state and depend on their order. A begin answers 1 when no upgrade of
    // that application is open and the version is newer than the stored one; the version is stored
    // by the end, not the begin. Versions compare part by part as numbers: 1.10 follows 1.9
    // because 10 is above 9, and 1.9.0 equals 1.9. A failed copy makes the next end keep the old
    // version even when it reports success.
    std::vector<Step> steps = {
        {"a first begin", Begin{1, L"1.9"}, 1, L""},
        {"a second begin before the end", Begin{1, L"2.0"}, 0, L""},
        {"the end writes the version", End{1, 1}, 1, L"1.9"},
        {"the same version again", Begin{1, L"1.9"}, 0, L"1.9"},
        {"the same version with a zero part", Begin{1, L"1.9.0"}, 0, L"1.9"},
        {"1.10 after 1.9", Begin{1, L"1.10"}, 1, L"1.9"},
        {"a copy fails", FailedCopy{1}, 0, L"1.9"},
        {"the end keeps the version", End{1, 1}, 1, L"1.9"},
        {"the failed copy is tried again", Begin{1, L"1.10"}, 1, L"1.9"},
        {"an upload that failed", End{1, 0}, 1, L"1.9"},
        {"and again", Begin{1, L"1.10"}, 1, L"1.9"},
        {"another application meanwhile", Begin{2, L"0.1"}, 1, L"1.9"},
        {"the end of the first", End{1, 1}, 1, L"1.10"},
        {"an end without a begin", End{1, 1}, 1, L"1.10"},
        {"the end of the other", End{2, 1}, 1, L"1.10"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        int answer = -1;
        if (auto* begin = std::get_if<Begin>(&step.action)) {
            answer = power.BeginUpgradeAppDBPower(begin->app, begin->version);
        } else if (auto* end = std::get_if<End>(&step.action)) {
            answer = power.EndUpgradeAppDBPower(end->app, end->succeeded);
        } else {
            // No template named RES_NOSUCH is registered in this test, so the copy answers 0 and
            // marks the open upgrade as failed.
            COXRecordSet rows;
            rows.Add(new COXObject(Row({{L"ROLENAME", L"x"}})));
            CString error;
            answer = power.UpgradeAppDBPowerConfig(std::get<FailedCopy>(step.action).app, L"RES_NOSUCH",
                                                   &rows, &error);
        }
        EXPECT_EQ(answer, step.answer);
        // Checked after the steps of application 2 as well, to show that the two upgrades do not
        // disturb each other.
        EXPECT_EQ(Version(1), step.stored);
    }
    EXPECT_EQ(Version(2), L"0.1");
    EXPECT_EQ(power.BeginUpgradeAppDBPower(2, L"2"), 1);
    // Leaving out the second argument counts as success, as the stored version 2 shows.
    EXPECT_EQ(power.EndUpgradeAppDBPower(2), 1);
    EXPECT_EQ(Version(2), L"2");
    EXPECT_EQ(power.BeginUpgradeAppDBPower(2, L"1.99"), 0);
    // One row per application: later upgrades change the row instead of adding another.
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) AS N FROM SYSDBVERSION"), L"2");
}

TEST_P(DataLogUpgradeTest, CopyOfPermissionRowsByPeerId) {
    Exec(L"CREATE TABLE SYSROLE (ROLEID INT PRIMARY KEY, ROLENAME VARCHAR(50), PEERID INT, APPID INT)");
    // PEERID points across: a stored row holds the key of the incoming row, and an incoming row
    // holds the key of its stored copy. So stored 5 with peer 4 belongs to incoming 4 with peer 5.
    Exec(
        L"INSERT INTO SYSROLE (ROLEID, ROLENAME, PEERID, APPID) VALUES (5, 'old five', 4, 1), (6, 'six', 9, "
        L"1)");
    metadata.AddTemplate(TemplateRow(50, L"RES_SYSROLE", L"角色", L"SYSROLE"), DictRow(L"SYSROLE", L"ROLEID"),
                         {Field(1, L"ROLEID", 2, 0, {{L"PrimaryFlag", L"1"}}), Field(2, L"ROLENAME", 0, 50),
                          Field(3, L"PEERID", 2, 0), Field(4, L"APPID", 2, 0)});
    COXRecordSet rows;
    rows.Add(new COXObject(Row({{L"ROLEID", L"4"}, {L"ROLENAME", L"four"}, {L"PEERID", L"5"}})));
    // No stored role has key 99, so this stands for a copy deleted since the last upgrade.
    rows.Add(new COXObject(Row({{L"ROLEID", L"3"}, {L"ROLENAME", L"three"}, {L"PEERID", L"99"}})));
    rows.Add(new COXObject(Row({{L"ROLENAME", L"no key"}})));
    rows.Add(new COXObject(Row({{L"ROLENAME", L"by peer"}, {L"PEERID", L"6"}})));
    CString error;
    ASSERT_EQ(power.UpgradeAppDBPowerConfig(1, L"RES_SYSROLE", &rows, &error), 1) << Utf8(error);

    struct Expected {
        const char* name;
        CString localId;
        CString peerId;  // empty: a new key above 6
    };
    // In the order of the rows above. The upgrade writes back into the rows it is given: a missing
    // ROLEID becomes 0, and PEERID receives the key of the copy.
    std::vector<Expected> expected = {
        {"a copy that exists is updated", L"4", L"5"},
        {"a copy that is gone is added again", L"3", L""},
        {"a row without a key is added", L"0", L""},
        {"a peer id without a local id updates that copy", L"0", L"6"},
    };
    for (int i = 0; i < rows.GetCount(); ++i) {
        SCOPED_TRACE(expected[i].name);
        COXObject* row = rows.GetAt(i);
        EXPECT_EQ(row->GetValue(L"ROLEID"), expected[i].localId);
        if (expected[i].peerId.IsEmpty()) {
            EXPECT_GT(COXStringHelper::ParseINT(row->GetValue(L"PEERID")), 6);
        } else {
            EXPECT_EQ(row->GetValue(L"PEERID"), expected[i].peerId);
        }
    }
    CString three = rows.GetAt(1)->GetValue(L"PEERID");
    CString noKey = rows.GetAt(2)->GetValue(L"PEERID");
    EXPECT_NE(three, noKey);
    // Role 6 loses its old peer 9 for 0, since the row that updated it had no key of its own. The
    // two new roles sort after it in the order their rows were added.
    EXPECT_EQ(Rows(L"SELECT ROLEID, ROLENAME, PEERID, APPID FROM SYSROLE ORDER BY ROLEID",
                   {L"ROLEID", L"ROLENAME", L"PEERID", L"APPID"}),
              L"5|four|4|1;6|by peer|0|1;" + three + L"|three|3|1;" + noKey + L"|no key|0|1");

    COXRecordSet none;
    // An empty set counts as success, whereas an unknown resource answers 0 even with rows to
    // copy.
    EXPECT_EQ(power.UpgradeAppDBPowerConfig(1, L"RES_SYSROLE", &none, &error), 1);
    EXPECT_EQ(power.UpgradeAppDBPowerConfig(1, L"RES_NOSUCH", &rows, &error), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, DataLogUpgradeTest, ::testing::Values(Engine::SQLite, Engine::MariaDB),
                         EngineName);

}  // namespace
