// The permission-table upload: the configuration's units, users, roles, groups, powers and links
// copied into the application database, linked both ways by "PEERID".
#include <gtest/gtest.h>

#include <memory>

#include "OvComClient/services/ISQLClient.h"
#include "OvComClient/services/OvPowerClient.h"
#include "OvComServer/RecordTestSupport.h"
#include "common/ServiceCaches.h"

namespace {

// Describes one permission table. The same list drives table creation, the metadata templates and
// the row counts, so the SQL and the field definitions can't drift apart.
struct TableShape {
    const wchar_t* table;
    const wchar_t* key;
    std::vector<const wchar_t*> columns;  // after the key, all integers
};

// Five base tables followed by three link tables. The digit 2 in a name is what marks a link table
// in SetUp, so a new base table must not have it in its name.
const std::vector<TableShape> kTables = {
    {L"SYSUSERUNIT", L"UNITID", {L"PARENTID", L"USERID"}},
    {L"SYSUSER", L"USERID", {L"UNITID"}},
    {L"SYSROLE", L"ROLEID", {L"PARENTID"}},
    {L"SYSUSERGROUP", L"GROUPID", {L"PARENTID"}},
    {L"SYSPOWER", L"POWERID", {L"PARENTID"}},
    {L"SYSUSER2ROLE", L"LINKID", {L"USERID", L"ROLEID"}},
    {L"SYSROLE2POWER", L"LINKID", {L"POWERID", L"ROLEID"}},
    {L"SYSUSER2GROUP", L"LINKID", {L"USERID", L"GROUPID"}},
};

class PowerUploadTest : public RecordWorld {
protected:
    void SetUp() override {
        RecordWorld::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be tested here before any table is created.
        if (IsSkipped() || HasFatalFailure())
            return;
        ResetServiceCaches();
        GetSQLClient()->GetConnDatabaseType(1);
        Exec(L"CREATE TABLE SYSDBVERSION (OBJECTID INT, OBJECTNAME VARCHAR(50), OBJVERSION VARCHAR(50))");
        Config(L"CREATE TABLE SYSRESTEMPL (SYSRESCODE VARCHAR(50), TABLENAME VARCHAR(50))");
        int resId = 60;
        for (const TableShape& shape : kTables) {
            // The column text and the field list grow in step. For SYSUSER they end as USERID,
            // UNITID, PEERID and APPID, with field ids 1 to 4.
            CString columns = CString(shape.key) + L" INT PRIMARY KEY";
            std::vector<COXObject> fields = {Field(1, shape.key, 2, 0, {{L"PrimaryFlag", L"1"}})};
            int fieldId = 2;
            for (const wchar_t* column : shape.columns) {
                columns += CString(L", ") + column + L" INT";
                fields.push_back(Field(fieldId++, column, 2, 0));
            }
            columns += L", PEERID INT, APPID INT";
            fields.push_back(Field(fieldId++, L"PEERID", 2, 0));
            fields.push_back(Field(fieldId++, L"APPID", 2, 0));
            CString create = CString(L"CREATE TABLE ") + shape.table + L" (" + columns + L")";
            // Both databases get the same table. In a configuration row PEERID holds the key of
            // the copy; in the copy it holds the key of the configuration row.
            Exec(create);
            Config(create);
            CString code = CString(L"RES_") + shape.table;
            metadata.AddTemplate(TemplateRow(resId++, code, shape.table, shape.table),
                                 DictRow(shape.table, shape.key), fields);
            // Find gives a negative result when the name has no 2, so only the five base tables
            // are listed in SYSRESTEMPL. The link tables have a metadata template but no row here.
            if (CString(shape.table).Find(L'2') < 0)
                Config(L"INSERT INTO SYSRESTEMPL (SYSRESCODE, TABLENAME) VALUES ('" + code + L"', '" +
                       shape.table + L"')");
        }
        // Rows already in the application database, so copies get keys of their own.
        Exec(L"INSERT INTO SYSUSER (USERID, UNITID) VALUES (1, 0), (2, 0), (3, 0)");
        Exec(L"INSERT INTO SYSPOWER (POWERID, PARENTID) VALUES (1, 0), (2, 0), (3, 0)");
        // Each base table gets a recorded maximum far above the configuration ids 1 and 2, so a
        // newly given key can be told from an id carried over unchanged.
        Exec(
            L"INSERT INTO SYSDBFLOWID (TABLENAME, FIELDNAME, MAXRECDID) VALUES ('SYSUSER', 'USERID', 100), "
            L"('SYSPOWER', 'POWERID', 200), ('SYSUSERUNIT', 'UNITID', 300), ('SYSROLE', 'ROLEID', 400), "
            L"('SYSUSERGROUP', 'GROUPID', 500)");
        // The configuration: two users in unit 2 (below unit 1), a role, a group, two powers and links.
        Config(L"INSERT INTO SYSUSERUNIT (UNITID, PARENTID, USERID) VALUES (1, 0, 1), (2, 1, 2)");
        // Unit 2 names user 2 while both users name unit 2. The references form a circle:
        // whichever table is copied first points at rows that have no copy yet.
        Config(L"INSERT INTO SYSUSER (USERID, UNITID) VALUES (1, 2), (2, 2)");
        Config(L"INSERT INTO SYSROLE (ROLEID, PARENTID) VALUES (1, 0)");
        Config(L"INSERT INTO SYSUSERGROUP (GROUPID, PARENTID) VALUES (1, 0)");
        Config(L"INSERT INTO SYSPOWER (POWERID, PARENTID) VALUES (1, 0), (2, 1)");
        // Link 2 names user 9, which is not in SYSUSER. It is the case of a reference without a
        // peer.
        Config(L"INSERT INTO SYSUSER2ROLE (LINKID, USERID, ROLEID) VALUES (1, 1, 1), (2, 9, 1)");
        Config(L"INSERT INTO SYSROLE2POWER (LINKID, POWERID, ROLEID) VALUES (1, 2, 1)");
        Config(L"INSERT INTO SYSUSER2GROUP (LINKID, USERID, GROUPID) VALUES (1, 2, 1)");
        app.SetAppUserParam(L"AppDBConnMthd", L"0");
        client = std::make_unique<COvPowerClient>();
    }

    // Runs a statement on connection 0, the configuration. The assertion leaves only this helper,
    // so after a failed statement the caller goes on, with the test already marked as failed.
    void Config(const CString& sql) {
        CString error;
        ASSERT_EQ(GetSQLClient()->ExecuteSQL(sql, 0, &error, nullptr), 1) << Utf8(sql) << ": " << Utf8(error);
    }
    CString ConfigValue(const CString& sql, const wchar_t* field) {
        return GetSQLClient()->ReadStringField(sql, field, 0, nullptr);
    }
    // The copy's key of a configuration row.
    CString Peer(const wchar_t* table, const wchar_t* key, int id) {
        return ConfigValue(FormatText(L"SELECT PEERID FROM %s WHERE %s=%d", table, key, id).c_str(),
                           L"PEERID");
    }
    // Reads one column of a copy found by its own key, given as the text Peer returns. An empty
    // peer would leave the condition without a value, so the row must have been uploaded first.
    CString Copy(const wchar_t* table, const wchar_t* key, const CString& peer, const wchar_t* column) {
        return Scalar(FormatText(L"SELECT %s FROM %s WHERE %s=%s", column, table, key, peer).c_str());
    }

    std::unique_ptr<COvPowerClient> client;
};

TEST_P(PowerUploadTest, CopiesLinkBothWaysAndASecondUploadUpdates) {
    CString error;
    ASSERT_EQ(client->UpgradeAppDBPower(&error), 1) << Utf8(error);
    struct Base {
        const wchar_t* table;
        const wchar_t* key;
        int id;
    };
    // The eight base rows that SetUp puts in the configuration. Link rows are checked further down
    // by their contents.
    const Base bases[] = {{L"SYSUSERUNIT", L"UNITID", 1}, {L"SYSUSERUNIT", L"UNITID", 2},
                          {L"SYSUSER", L"USERID", 1},     {L"SYSUSER", L"USERID", 2},
                          {L"SYSROLE", L"ROLEID", 1},     {L"SYSUSERGROUP", L"GROUPID", 1},
                          {L"SYSPOWER", L"POWERID", 1},   {L"SYSPOWER", L"POWERID", 2}};
    for (const Base& row : bases) {
        SCOPED_TRACE(Utf8(row.table) + " " + std::to_string(row.id));
        CString peer = Peer(row.table, row.key, row.id);
        // 3 is the highest key SetUp inserts in the application's SYSUSER and SYSPOWER, so a
        // larger one can't belong to a row that was already there.
        EXPECT_GT(COXStringHelper::ParseINT(peer), 3) << "a key of its own in the application database";
        EXPECT_EQ(Copy(row.table, row.key, peer, L"PEERID"), COXStringHelper::toString(row.id));
        EXPECT_EQ(
            ConfigValue(FormatText(L"SELECT APPID FROM %s WHERE %s=%d", row.table, row.key, row.id).c_str(),
                        L"APPID"),
            L"1");
    }
    // References inside the copies follow the peers; a parent 0 stays 0.
    CString unit1 = Peer(L"SYSUSERUNIT", L"UNITID", 1);
    CString unit2 = Peer(L"SYSUSERUNIT", L"UNITID", 2);
    EXPECT_EQ(Copy(L"SYSUSERUNIT", L"UNITID", unit1, L"PARENTID"), L"0");
    // The configuration says parent 1, but the copy must hold the key given to unit 1's copy.
    EXPECT_EQ(Copy(L"SYSUSERUNIT", L"UNITID", unit2, L"PARENTID"), unit1);
    EXPECT_EQ(Copy(L"SYSUSERUNIT", L"UNITID", unit2, L"USERID"), Peer(L"SYSUSER", L"USERID", 2));
    EXPECT_EQ(Copy(L"SYSUSER", L"USERID", Peer(L"SYSUSER", L"USERID", 1), L"UNITID"), unit2);
    EXPECT_EQ(Copy(L"SYSPOWER", L"POWERID", Peer(L"SYSPOWER", L"POWERID", 2), L"PARENTID"),
              Peer(L"SYSPOWER", L"POWERID", 1));
    // Links: the peers in their columns; a user without a copy gives 0.
    EXPECT_EQ(Rows(L"SELECT USERID, ROLEID FROM SYSUSER2ROLE ORDER BY PEERID", {L"USERID", L"ROLEID"}),
              Peer(L"SYSUSER", L"USERID", 1) + L"|" + Peer(L"SYSROLE", L"ROLEID", 1) + L";0|" +
                  Peer(L"SYSROLE", L"ROLEID", 1));
    // A single link, so no ordering is needed. The two SYSUSER2ROLE rows above are sorted by
    // PEERID, which in a copy is the configuration's LINKID, so link 1 comes before link 2.
    EXPECT_EQ(Rows(L"SELECT POWERID, ROLEID FROM SYSROLE2POWER", {L"POWERID", L"ROLEID"}),
              Peer(L"SYSPOWER", L"POWERID", 2) + L"|" + Peer(L"SYSROLE", L"ROLEID", 1));

    // Two row counts and one peer joined as text. SYSUSER has 3 rows of its own and 2 copies,
    // SYSUSER2ROLE has 2 copies, so it starts with 5/2/. The unchanged peer shows that user 2 kept
    // the same copy.
    const CString before = Scalar(L"SELECT COUNT(*) AS N FROM SYSUSER") + L"/" +
                           Scalar(L"SELECT COUNT(*) AS N FROM SYSUSER2ROLE") + L"/" +
                           Peer(L"SYSUSER", L"USERID", 2);
    ASSERT_EQ(client->UpgradeAppDBPower(&error), 1) << Utf8(error);
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) AS N FROM SYSUSER") + L"/" +
                  Scalar(L"SELECT COUNT(*) AS N FROM SYSUSER2ROLE") + L"/" + Peer(L"SYSUSER", L"USERID", 2),
              before)
        << "the copies are updated, not added again";
}

TEST_P(PowerUploadTest, AnUpToDateVersionReadsNoTable) {
    SetSysParam(L"APPPOWERVERSION", L"3.1");
    CString error;
    ASSERT_EQ(client->UpgradeAppDBPower(&error), 1) << Utf8(error);
    // Shows that the first upload did copy rows, so the success expected below comes from the
    // version and not from an upload that never works.
    EXPECT_NE(Peer(L"SYSUSER", L"USERID", 1), L"");
    Config(L"DROP TABLE SYSRESTEMPL");  // a read would fail now
    EXPECT_EQ(client->UpgradeAppDBPower(&error), 1);
    SetSysParam(L"APPPOWERVERSION", L"3.2");
    // With SYSRESTEMPL gone, the result 0 is the sign that the tables were read again.
    EXPECT_EQ(client->UpgradeAppDBPower(&error), 0) << "a newer version reads again";
}

// A configuration database made anew beside an application database that records its version:
// its rows knew no copy, so no right could be found and even the administrator was refused. The
// rows are linked again to the copies they had, and nothing is copied twice.
TEST_P(PowerUploadTest, AConfigurationMadeAnewFindsItsCopiesAtTheSameVersion) {
    // The version stays the same for both uploads, so an equal version alone must not end the
    // second one while the configuration rows have no peers.
    SetSysParam(L"APPPOWERVERSION", L"3.1");
    CString error;
    ASSERT_EQ(client->UpgradeAppDBPower(&error), 1) << Utf8(error);
    const CString user = Peer(L"SYSUSER", L"USERID", 1);
    const CString power = Peer(L"SYSPOWER", L"POWERID", 2);
    // If the peer were empty here, the comparison after the second upload could succeed with
    // nothing linked.
    ASSERT_NE(user, L"");
    // Counts the rows of all eight application tables, links included. With the data from SetUp
    // the text is 2/5/1/1/5/2/1/1/.
    auto counts = [&] {
        CString text;
        for (const TableShape& shape : kTables)
            text += Scalar(FormatText(L"SELECT COUNT(*) AS N FROM %s", shape.table).c_str()) + L"/";
        return text;
    };
    const CString before = counts();
    // Only the configuration side is cleared. The copies keep their PEERID, which still tells
    // which configuration row each came from.
    for (const TableShape& shape : kTables)
        Config(CString(L"UPDATE ") + shape.table + L" SET PEERID=NULL, APPID=NULL");
    ASSERT_EQ(client->UpgradeAppDBPower(&error), 1) << Utf8(error);
    EXPECT_EQ(Peer(L"SYSUSER", L"USERID", 1), user);
    EXPECT_EQ(Peer(L"SYSPOWER", L"POWERID", 2), power);
    EXPECT_EQ(counts(), before) << "no second copy of any row";
}

// The parameterised tests run only through this line, and here with SQLite alone.
INSTANTIATE_TEST_SUITE_P(SQLite, PowerUploadTest, ::testing::Values(Engine::SQLite), EngineName);

}  // namespace
