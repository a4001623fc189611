// Changes of users and their links that would leave no enabled user holding the power over users,
// and a user switching their own account off, are refused and leave the rows as they were. On the
// remote web database, which keeps no transaction, a refused change stayed stored while the user
// was told "未保存": the guard there decides before it writes, counting as if the change were made.
#include <gtest/gtest.h>

#include <cwchar>
#include <thread>

#include "RecordTestSupport.h"
#include "common/AppLogCapture.h"

namespace {

const wchar_t kLastAdmin[] = L"此操作后将没有可以管理用户的启用用户，未保存";
const wchar_t kDisableSelf[] = L"不能停用当前登录的用户自己";
const wchar_t kDeleteSelf[] = L"不能删除当前登录的用户自己";

class AdminGuardTest : public RecordWorld {
protected:
    void SetUp() override {
        RecordWorld::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        AddUserTables();
        const wchar_t* grant = L" INT, AVAILABLE INT, EXPRESSTYPE INT, ENABLEEXPRESS VARCHAR(200))";
        Exec(CString(L"CREATE TABLE SYSUSER2POWER (RECORDID INT PRIMARY KEY, POWERID INT, USERID") + grant);
        Exec(CString(L"CREATE TABLE SYSUSERGROUP2POWER (RECORDID INT PRIMARY KEY, POWERID INT, GROUPID") +
             grant);
        Exec(CString(L"CREATE TABLE SYSROLE2POWER (RECORDID INT PRIMARY KEY, POWERID INT, ROLEID") + grant);
        Exec(L"CREATE TABLE SYSUSER2GROUP (RECORDID INT PRIMARY KEY, USERID INT, GROUPID INT)");
        Exec(L"CREATE TABLE SYSUSER2ROLE (RECORDID INT PRIMARY KEY, USERID INT, ROLEID INT)");
        Exec(L"CREATE TABLE SYSUSERGROUP2ROLE (RECORDID INT PRIMARY KEY, GROUPID INT, ROLEID INT)");
        Exec(L"CREATE TABLE SYSPOWER (POWERID INT PRIMARY KEY, POWERCODE VARCHAR(50), POWERTYPE INT)");
        metadata.AddTemplate(TemplateRow(5, L"RES_SYSUSER2ROLE", L"用户角色", L"SYSUSER2ROLE"),
                             DictRow(L"SYSUSER2ROLE", L"RECORDID"),
                             {Field(1, L"RECORDID", 2, 0, {{L"PrimaryFlag", L"1"}}),
                              Field(2, L"USERID", 2, 0), Field(3, L"ROLEID", 2, 0)});
        metadata.AddTemplate(TemplateRow(6, L"RES_SYSUSER2GROUP", L"用户组成员", L"SYSUSER2GROUP"),
                             DictRow(L"SYSUSER2GROUP", L"RECORDID"),
                             {Field(1, L"RECORDID", 2, 0, {{L"PrimaryFlag", L"1"}}),
                              Field(2, L"USERID", 2, 0), Field(3, L"GROUPID", 2, 0)});
        metadata.AddTemplate(TemplateRow(7, L"RES_SYSPOWER", L"权限", L"SYSPOWER"),
                             DictRow(L"SYSPOWER", L"POWERID"),
                             {Field(1, L"POWERID", 2, 0, {{L"PrimaryFlag", L"1"}}),
                              Field(2, L"POWERCODE", 0, 50), Field(3, L"POWERTYPE", 2, 0)});
        metadata.AddTemplate(
            TemplateRow(8, L"RES_SYSUSER2POWER", L"用户权限", L"SYSUSER2POWER"),
            DictRow(L"SYSUSER2POWER", L"RECORDID"),
            {Field(1, L"RECORDID", 2, 0, {{L"PrimaryFlag", L"1"}}), Field(2, L"POWERID", 2, 0),
             Field(3, L"USERID", 2, 0), Field(4, L"AVAILABLE", 2, 0)});
        metadata.AddTemplate(
            TemplateRow(10, L"RES_SYSROLE2POWER", L"角色权限", L"SYSROLE2POWER"),
            DictRow(L"SYSROLE2POWER", L"RECORDID"),
            {Field(1, L"RECORDID", 2, 0, {{L"PrimaryFlag", L"1"}}), Field(2, L"POWERID", 2, 0),
             Field(3, L"ROLEID", 2, 0), Field(4, L"AVAILABLE", 2, 0)});
        // A role takes its links with it.
        Exec(L"CREATE TABLE SYSROLE (ROLEID INT PRIMARY KEY, ROLENAME VARCHAR(50))");
        metadata.AddTemplate(
            TemplateRow(9, L"RES_SYSROLE", L"角色", L"SYSROLE"), DictRow(L"SYSROLE", L"ROLEID", L"ROLENAME"),
            {Field(1, L"ROLEID", 2, 0, {{L"PrimaryFlag", L"1"}}), Field(2, L"ROLENAME", 0, 50)});
        metadata.AddResLinks(9, {Row({{L"LinkResID", L"5"},
                                      {L"SysResField", L"ROLEID"},
                                      {L"LinkResField", L"ROLEID"},
                                      {L"ResLinkType", L"0"}}),
                                 Row({{L"LinkResID", L"10"},
                                      {L"SysResField", L"ROLEID"},
                                      {L"LinkResField", L"ROLEID"},
                                      {L"ResLinkType", L"0"}})});
    }

    // Power 8 is over users, 2 only reads; role 1 holds both, role 2 only reading. admin (1) has
    // role 1; clerk (3) role 2.
    void Seed() {
        for (const wchar_t* table :
             {L"SYSUSER", L"SYSUSER2POWER", L"SYSUSERGROUP2POWER", L"SYSROLE2POWER", L"SYSUSER2GROUP",
              L"SYSUSER2ROLE", L"SYSUSERGROUP2ROLE", L"SYSPOWER", L"SYSROLE"})
            Exec(CString(L"DELETE FROM ") + table);
        Exec(L"INSERT INTO SYSROLE (ROLEID, ROLENAME) VALUES (1, 'admins'), (2, 'clerks')");
        Exec(L"INSERT INTO SYSPOWER (POWERID, POWERCODE, POWERTYPE) VALUES (8, 'POW_USERS', 3)");
        Exec(L"INSERT INTO SYSPOWER (POWERID, POWERCODE, POWERTYPE) VALUES (2, 'POW_READ', 1)");
        Exec(L"INSERT INTO SYSROLE2POWER (RECORDID, POWERID, ROLEID, AVAILABLE) VALUES (1, 8, 1, 1)");
        Exec(L"INSERT INTO SYSROLE2POWER (RECORDID, POWERID, ROLEID, AVAILABLE) VALUES (2, 2, 1, 1)");
        Exec(L"INSERT INTO SYSROLE2POWER (RECORDID, POWERID, ROLEID, AVAILABLE) VALUES (3, 2, 2, 1)");
        AddUser(1, L"admin", L"secret-1");
        AddUser(3, L"clerk", L"secret-3");
        Exec(L"INSERT INTO SYSUSER2ROLE (RECORDID, USERID, ROLEID) VALUES (1, 1, 1)");
        Exec(L"INSERT INTO SYSUSER2ROLE (RECORDID, USERID, ROLEID) VALUES (3, 3, 2)");
    }

    // Runs the statements of a ";"-separated text.
    void ExecAll(const wchar_t* statements) {
        CString text(statements);
        int at = 0;
        for (CString one = text.Tokenize(L";", at); at >= 0; one = text.Tokenize(L";", at))
            Exec(one);
    }

    CString State() {
        return Rows(L"SELECT RECORDID, USERID, POWERID, AVAILABLE FROM SYSUSER2POWER ORDER BY RECORDID",
                    {L"RECORDID", L"USERID", L"POWERID", L"AVAILABLE"}) +
               L" / " + Rows(L"SELECT RECORDID FROM SYSROLE2POWER ORDER BY RECORDID", {L"RECORDID"}) +
               L" / " + Rows(L"SELECT ROLEID FROM SYSROLE ORDER BY ROLEID", {L"ROLEID"}) + L" / " +
               Rows(
                   L"SELECT USERID, USERNAME, ENABLEFLAG, LOGONPSWD, ENDVALIDDATE FROM SYSUSER ORDER BY "
                   L"USERID",
                   {L"USERID", L"USERNAME", L"ENABLEFLAG", L"LOGONPSWD", L"ENDVALIDDATE"}) +
               L" / " + Rows(L"SELECT RECORDID FROM SYSUSER2ROLE ORDER BY RECORDID", {L"RECORDID"});
    }
};

enum class Change { Disable, Rename, EmptyPassword, Expire, Delete, DeleteRoleLink };

struct GuardCase {
    const char* name;
    const wchar_t* setup;  // more rows, or null
    Change change;
    int resId;
    int instId;
    int actor;             // the user logged on, 0 for none
    const wchar_t* error;  // null when allowed
};

TEST_P(AdminGuardTest, AChangeThatLeavesNoEnabledAdministratorIsRefused) {
    const wchar_t* secondAdmin =
        L"INSERT INTO SYSUSER (USERID, LOGONNAME, LOGONPSWD, USERNAME, ENABLEFLAG) VALUES (2, 'boss', 'x', "
        L"'boss', 1);"
        L"INSERT INTO SYSUSER2ROLE (RECORDID, USERID, ROLEID) VALUES (2, 2, 1)";
    // The second admin holds the power through a group's role.
    const wchar_t* adminByGroup =
        L"INSERT INTO SYSUSER (USERID, LOGONNAME, LOGONPSWD, USERNAME, ENABLEFLAG) VALUES (2, 'boss', 'x', "
        L"'boss', 1);"
        L"INSERT INTO SYSUSER2GROUP (RECORDID, USERID, GROUPID) VALUES (1, 2, 7);"
        L"INSERT INTO SYSUSERGROUP2ROLE (RECORDID, GROUPID, ROLEID) VALUES (1, 7, 1)";
    // The only other holder of the power is disabled.
    const wchar_t* disabledAdmin =
        L"INSERT INTO SYSUSER (USERID, LOGONNAME, LOGONPSWD, USERNAME, ENABLEFLAG) VALUES (2, 'boss', 'x', "
        L"'boss', 0);"
        L"INSERT INTO SYSUSER2ROLE (RECORDID, USERID, ROLEID) VALUES (2, 2, 1)";
    const GuardCase cases[] = {
        {"last admin disabled", nullptr, Change::Disable, 1, 1, 0, kLastAdmin},
        {"last admin disabled by another", nullptr, Change::Disable, 1, 1, 3, kLastAdmin},
        {"last admin deleted", nullptr, Change::Delete, 1, 1, 0, kLastAdmin},
        {"role taken from the last admin", nullptr, Change::DeleteRoleLink, 5, 1, 0, kLastAdmin},
        {"last admin's password emptied", nullptr, Change::EmptyPassword, 1, 1, 0, kLastAdmin},
        {"last admin locked past the end of a period", nullptr, Change::Expire, 1, 1, 0, kLastAdmin},
        {"other holder disabled", disabledAdmin, Change::Disable, 1, 1, 0, kLastAdmin},
        {"second admin present, disabled", secondAdmin, Change::Disable, 1, 1, 0, nullptr},
        {"second admin present, deleted", secondAdmin, Change::Delete, 1, 1, 0, nullptr},
        {"second admin present, role taken", secondAdmin, Change::DeleteRoleLink, 5, 1, 0, nullptr},
        {"second admin present, password emptied", secondAdmin, Change::EmptyPassword, 1, 1, 0, nullptr},
        {"admin through a group's role, disabled", adminByGroup, Change::Disable, 1, 1, 0, nullptr},
        {"ordinary user disabled", nullptr, Change::Disable, 1, 3, 1, nullptr},
        {"ordinary user deleted", nullptr, Change::Delete, 1, 3, 1, nullptr},
        {"ordinary user's role taken", nullptr, Change::DeleteRoleLink, 5, 3, 1, nullptr},
        {"last admin renamed", nullptr, Change::Rename, 1, 1, 1, nullptr},
        {"own account disabled", nullptr, Change::Disable, 1, 3, 3, kDisableSelf},
        {"own account disabled beside another admin", secondAdmin, Change::Disable, 1, 1, 1, kDisableSelf},
        {"own account deleted", nullptr, Change::Delete, 1, 3, 3, kDeleteSelf},
        {"own account deleted beside another admin", secondAdmin, Change::Delete, 1, 1, 1, kDeleteSelf},
    };
    for (const GuardCase& c : cases) {
        SCOPED_TRACE(c.name);
        Seed();
        if (c.setup)
            ExecAll(c.setup);
        const CString before = State();
        CString error;
        BOOL ok = FALSE;
        if (c.change != Change::Delete && c.change != Change::DeleteRoleLink) {
            COXObject record = c.change == Change::Disable  ? Row({{L"ENABLEFLAG", L"0"}})
                               : c.change == Change::Rename ? Row({{L"USERNAME", L"renamed"}})
                               : c.change == Change::EmptyPassword
                                   ? Row({{L"LOGONPSWD", L""}})
                                   : Row({{L"LOCKBYTIME", L"1"}, {L"ENDVALIDDATE", L"2012-03-01 00:00:00"}});
            ok = service.UpdateResTableRecord(c.resId, c.instId, &record, 0, c.actor, &error, nullptr);
        } else {
            ok = service.DeleteResTableRecord(c.resId, c.instId, 0, c.actor, &error);
        }
        if (c.error) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(Utf8(error), Utf8(c.error));
            EXPECT_EQ(Utf8(State()), Utf8(before));
        } else {
            EXPECT_TRUE(ok) << Utf8(error);
            EXPECT_NE(Utf8(State()), Utf8(before));
        }
    }
}

// Adding a row was not guarded: a user's own grant withholding the power over users (AVAILABLE 0)
// took it from the last administrator, whose role still granted it, and was stored.
TEST_P(AdminGuardTest, AnAddThatLeavesNoEnabledAdministratorIsRefused) {
    const wchar_t* secondAdmin =
        L"INSERT INTO SYSUSER (USERID, LOGONNAME, LOGONPSWD, USERNAME, ENABLEFLAG) VALUES (2, 'boss', 'x', "
        L"'boss', 1);"
        L"INSERT INTO SYSUSER2ROLE (RECORDID, USERID, ROLEID) VALUES (2, 2, 1)";
    struct AddCase {
        const char* name;
        const wchar_t* setup;  // more rows, or null
        const wchar_t* user;
        const wchar_t* available;
        int actor;
        const wchar_t* error;  // null when allowed
    };
    const AddCase cases[] = {
        {"the last admin's power withheld", nullptr, L"1", L"0", 1, kLastAdmin},
        {"the last admin's power withheld by nobody logged on", nullptr, L"1", L"0", 0, kLastAdmin},
        {"withheld beside a second admin", secondAdmin, L"1", L"0", 1, nullptr},
        {"the clerk's power withheld", nullptr, L"3", L"0", 1, nullptr},
        {"the clerk given the power", nullptr, L"3", L"1", 1, nullptr},
        {"the last admin's power granted again", nullptr, L"1", L"1", 1, nullptr},
    };
    for (const AddCase& c : cases) {
        SCOPED_TRACE(c.name);
        Seed();
        if (c.setup)
            ExecAll(c.setup);
        const CString before = State();
        COXObject record = Row({{L"POWERID", L"8"}, {L"USERID", c.user}, {L"AVAILABLE", c.available}});
        CString error;
        int added = 0;
        const BOOL ok = service.AddNewResTableRecord(8, &added, &record, 0, c.actor, &error, nullptr);
        if (c.error) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(Utf8(error), Utf8(c.error));
            EXPECT_EQ(added, 0);
            EXPECT_EQ(Utf8(State()), Utf8(before));
        } else {
            EXPECT_TRUE(ok) << Utf8(error);
            EXPECT_EQ(Utf8(Scalar(L"SELECT AVAILABLE FROM SYSUSER2POWER WHERE RECORDID = " +
                                  COXStringHelper::toString(added))),
                      Utf8(c.available));
        }
    }
}

// A role deleted with the rows linked to it (its users' links, its grants) was not guarded on any
// engine, though it took the power over users from everyone who held it through the role.
TEST_P(AdminGuardTest, ADeleteWhoseLinkedRowsLeaveNoEnabledAdministratorIsRefused) {
    struct RoleCase {
        const char* name;
        const wchar_t* setup;  // more rows, or null
        int roleId;
        const wchar_t* error;  // null when allowed
    };
    const RoleCase cases[] = {
        {"the administrators' role", nullptr, 1, kLastAdmin},
        {"the administrators' role beside an own grant",
         L"INSERT INTO SYSUSER2POWER (RECORDID, POWERID, USERID, AVAILABLE) VALUES (1, 8, 3, 1)", 1, nullptr},
        {"the clerks' role", nullptr, 2, nullptr},
    };
    for (const RoleCase& c : cases) {
        SCOPED_TRACE(c.name);
        Seed();
        if (c.setup)
            ExecAll(c.setup);
        const CString before = State();
        CString error;
        const BOOL ok = service.DeleteResTableRecord(9, c.roleId, 0, 1, &error);
        const CString links =
            L"SELECT COUNT(*) AS N FROM SYSUSER2ROLE WHERE ROLEID = " + COXStringHelper::toString(c.roleId);
        if (c.error) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(Utf8(error), Utf8(c.error));
            EXPECT_EQ(Utf8(State()), Utf8(before));
        } else {
            EXPECT_TRUE(ok) << Utf8(error);
            EXPECT_EQ(Utf8(Scalar(links)), "0") << "the role's links went with it";
        }
    }
}

// A role whose key is changed or which is deleted writes its linked rows with it: the users' links
// given the new key, or set to NULL when the link only detaches them. The count sees those rows as
// written (the web database models them before it writes).
TEST_P(AdminGuardTest, AChangeWhoseLinkedRowsLeaveNoEnabledAdministratorIsRefused) {
    // Templates over the role table linked only to the users' links: 11 carries them along, 12 detaches.
    for (const auto& [resId, type] : {std::pair{11, L"0"}, std::pair{12, L"1"}}) {
        metadata.AddTemplate(
            TemplateRow(resId, resId == 11 ? L"RES_SYSROLE_MOVE" : L"RES_SYSROLE_DETACH", L"角色",
                        L"SYSROLE"),
            DictRow(L"SYSROLE", L"ROLEID", L"ROLENAME"),
            {Field(1, L"ROLEID", 2, 0, {{L"PrimaryFlag", L"1"}}), Field(2, L"ROLENAME", 0, 50)});
        metadata.AddResLinks(resId, {Row({{L"LinkResID", L"5"},
                                          {L"SysResField", L"ROLEID"},
                                          {L"LinkResField", L"ROLEID"},
                                          {L"ResLinkType", type}})});
    }
    const wchar_t* ownGrant =
        L"INSERT INTO SYSUSER2POWER (RECORDID, POWERID, USERID, AVAILABLE) VALUES (1, 8, 3, 1)";
    struct LinkCase {
        const char* name;
        const wchar_t* setup;  // more rows, or null
        int resId;
        int roleId;
        const wchar_t* newId;  // the role's new key; null to delete the role
        const wchar_t* error;  // null when allowed
        const char* links;     // the users' links afterwards (RECORDID|ROLEID), when allowed
    };
    const LinkCase cases[] = {
        {"admins' role moved to a role without the grant", nullptr, 11, 1, L"7", kLastAdmin, nullptr},
        {"moved beside another holder", ownGrant, 11, 1, L"7", nullptr, "1|7;3|2"},
        {"moved with its grants", nullptr, 9, 1, L"7", nullptr, "1|7;3|2"},
        {"clerks' role moved", nullptr, 11, 2, L"7", nullptr, "1|1;3|7"},
        {"admins' role deleted, links detached", nullptr, 12, 1, nullptr, kLastAdmin, nullptr},
        {"detached beside another holder", ownGrant, 12, 1, nullptr, nullptr, "1|;3|2"},
        {"clerks' role deleted, links detached", nullptr, 12, 2, nullptr, nullptr, "1|1;3|"},
    };
    const CString links = L"SELECT RECORDID, ROLEID FROM SYSUSER2ROLE ORDER BY RECORDID";
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        Seed();
        if (c.setup)
            ExecAll(c.setup);
        const CString before = State() + L" / " + Rows(links, {L"RECORDID", L"ROLEID"});
        CString error;
        BOOL ok = FALSE;
        if (c.newId) {
            COXObject record = Row({{L"ROLEID", c.newId}});
            ok = service.UpdateResTableRecord(c.resId, c.roleId, &record, 0, 1, &error, nullptr);
        } else {
            ok = service.DeleteResTableRecord(c.resId, c.roleId, 0, 1, &error);
        }
        if (c.error) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(Utf8(error), Utf8(c.error));
            EXPECT_EQ(Utf8(State() + L" / " + Rows(links, {L"RECORDID", L"ROLEID"})), Utf8(before));
        } else {
            EXPECT_TRUE(ok) << Utf8(error);
            EXPECT_EQ(Utf8(Rows(links, {L"RECORDID", L"ROLEID"})), c.links);
        }
    }
}

// Only a user who can log on and holds the power the way the permission check reads it was
// counted: the other holder below could not administer, yet disabling the last one who could went
// through.
TEST_P(AdminGuardTest, OnlyAUserWhoCanLogOnAndHoldsThePowerKeepsAnotherFromBeingDisabled) {
    const wchar_t* boss =
        L"INSERT INTO SYSUSER (USERID, LOGONNAME, LOGONPSWD, USERNAME, ENABLEFLAG, LOCKBYTIME, "
        L"STVALIDDATE, ENDVALIDDATE) VALUES (2, 'boss', ";
    struct HolderCase {
        const char* name;
        const wchar_t* user;    // the rest of boss's row: password, flag, lock, start, end
        const wchar_t* grants;  // boss's grants and links
        bool holds;
    };
    const wchar_t* byRole = L"INSERT INTO SYSUSER2ROLE (RECORDID, USERID, ROLEID) VALUES (2, 2, 1)";
    const wchar_t* open = L"'x', 'boss', 1, 0, '', '')";
    const HolderCase cases[] = {
        {"holder by role", open, byRole, true},
        {"no password", L"'', 'boss', 1, 0, '', '')", byRole, false},
        {"locked, past the end", L"'x', 'boss', 1, 1, '', '2012-03-01 00:00:00')", byRole, false},
        {"locked, before the start", L"'x', 'boss', 1, 1, '2012-04-01', '')", byRole, false},
        {"locked, inside the period", L"'x', 'boss', 1, 1, '2012-01-01', '2012-12-31')", byRole, true},
        {"past an end not enforced", L"'x', 'boss', 1, 0, '', '2012-03-01 00:00:00')", byRole, true},
        {"the role's grant unavailable", open,
         L"INSERT INTO SYSROLE2POWER (RECORDID, POWERID, ROLEID, AVAILABLE) VALUES (4, 8, 4, 0);"
         L"INSERT INTO SYSUSER2ROLE (RECORDID, USERID, ROLEID) VALUES (2, 2, 4)",
         false},
        {"own grant withdraws the role's", open,
         L"INSERT INTO SYSUSER2ROLE (RECORDID, USERID, ROLEID) VALUES (2, 2, 1);"
         L"INSERT INTO SYSUSER2POWER (RECORDID, POWERID, USERID, AVAILABLE) VALUES (1, 8, 2, 0)",
         false},
        {"group's grant withdraws the role's", open,
         L"INSERT INTO SYSUSER2ROLE (RECORDID, USERID, ROLEID) VALUES (2, 2, 1);"
         L"INSERT INTO SYSUSER2GROUP (RECORDID, USERID, GROUPID) VALUES (1, 2, 7);"
         L"INSERT INTO SYSUSERGROUP2POWER (RECORDID, POWERID, GROUPID, AVAILABLE) VALUES (1, 8, 7, 0)",
         false},
        {"own grant with a condition", open,
         L"INSERT INTO SYSUSER2POWER (RECORDID, POWERID, USERID, AVAILABLE, EXPRESSTYPE, ENABLEEXPRESS) "
         L"VALUES (1, 8, 2, 2, 0, '')",
         true},
        {"group's grant", open,
         L"INSERT INTO SYSUSER2GROUP (RECORDID, USERID, GROUPID) VALUES (1, 2, 7);"
         L"INSERT INTO SYSUSERGROUP2POWER (RECORDID, POWERID, GROUPID, AVAILABLE) VALUES (1, 8, 7, 1)",
         true},
    };
    for (const HolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        Seed();
        Exec(CString(boss) + c.user);
        ExecAll(c.grants);
        const CString before = State();
        COXObject record = Row({{L"ENABLEFLAG", L"0"}});
        CString error;
        const BOOL ok = service.UpdateResTableRecord(1, 1, &record, 0, 0, &error, nullptr);
        if (c.holds) {
            EXPECT_TRUE(ok) << Utf8(error);
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(Utf8(error), Utf8(kLastAdmin));
            EXPECT_EQ(Utf8(State()), Utf8(before));
        }
    }
}

// When the administrators cannot be counted after a change, the change is refused and undone; it
// went through.
TEST_P(AdminGuardTest, AChangeWhoseAdministratorsCannotBeCountedAfterwardsIsRefused) {
    Seed();
    int reads = 0;
    service.failBoundRead = [&reads](const wchar_t* sql) {
        return std::wcsstr(sql, L"SYSROLE2POWER") && ++reads == 2;
    };
    const CString before = State();
    COXObject record = Row({{L"ENABLEFLAG", L"0"}});
    CString error;
    EXPECT_FALSE(service.UpdateResTableRecord(1, 3, &record, 0, 0, &error, nullptr));
    EXPECT_EQ(Utf8(error), "injected read failure");
    EXPECT_EQ(reads, 2) << "counted before and after";
    reads = 0;
    EXPECT_FALSE(service.DeleteResTableRecord(5, 3, 0, 0, &error));
    EXPECT_EQ(Utf8(error), "injected read failure");
    EXPECT_EQ(Utf8(State()), Utf8(before));
    service.failBoundRead = nullptr;
}

// A count that failed before the change (a lock wait that timed out) switched the guard off: the
// last administrator was disabled and deleted. Only a database without the guard's tables lets the
// change through uncounted.
TEST_P(AdminGuardTest, AChangeWhoseAdministratorsCannotBeCountedBeforehandIsRefused) {
    Seed();
    service.failBoundRead = [](const wchar_t* sql) { return std::wcsstr(sql, L"SYSROLE2POWER") != nullptr; };
    const CString before = State();
    COXObject record = Row({{L"ENABLEFLAG", L"0"}});
    CString error;
    EXPECT_FALSE(service.UpdateResTableRecord(1, 1, &record, 0, 0, &error, nullptr));
    EXPECT_EQ(Utf8(error), "injected read failure");
    error.Empty();
    EXPECT_FALSE(service.DeleteResTableRecord(1, 1, 0, 0, &error));
    EXPECT_EQ(Utf8(error), "injected read failure");
    EXPECT_FALSE(service.DeleteResTableRecord(5, 1, 0, 0, &error));
    EXPECT_EQ(Utf8(State()), Utf8(before));
    // Without the tables of groups' roles nothing is counted and the change stands.
    Exec(L"DROP TABLE SYSUSERGROUP2ROLE");
    error.Empty();
    EXPECT_TRUE(service.UpdateResTableRecord(1, 1, &record, 0, 0, &error, nullptr)) << Utf8(error);
    EXPECT_EQ(Utf8(Scalar(L"SELECT ENABLEFLAG FROM SYSUSER WHERE USERID = 1")), "0");
    service.failBoundRead = nullptr;
}

// Renaming or deleting the row of the power over users left nobody counted before the next change,
// and the guard off for good. Other powers' rows change freely.
TEST_P(AdminGuardTest, ThePowerOverUsersKeepsItsRow) {
    struct PowerCase {
        const char* name;
        int powerId;
        const wchar_t* code;  // the new code, null to delete the row
        bool allowed;
    };
    const PowerCase cases[] = {
        {"its code changed", 8, L"POW_OTHER", false},
        {"its row deleted", 8, nullptr, false},
        {"another power's code changed", 2, L"POW_VIEW", true},
        {"another power deleted", 2, nullptr, true},
    };
    for (const PowerCase& c : cases) {
        SCOPED_TRACE(c.name);
        Seed();
        const CString powers = L"SELECT POWERID, POWERCODE FROM SYSPOWER ORDER BY POWERID";
        const CString before = Rows(powers, {L"POWERID", L"POWERCODE"});
        CString error;
        BOOL ok = FALSE;
        if (c.code) {
            COXObject record = Row({{L"POWERCODE", c.code}});
            ok = service.UpdateResTableRecord(7, c.powerId, &record, 0, 0, &error, nullptr);
        } else {
            ok = service.DeleteResTableRecord(7, c.powerId, 0, 0, &error);
        }
        if (c.allowed) {
            EXPECT_TRUE(ok) << Utf8(error);
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(Utf8(error), Utf8(kLastAdmin));
            EXPECT_EQ(Utf8(Rows(powers, {L"POWERID", L"POWERCODE"})), Utf8(before));
        }
    }
}

// A guarded delete wrote its data log inside its unit: a log that failed undid the delete and
// answered an empty error. The log now follows the stored delete, with the rows it had.
TEST_P(AdminGuardTest, ADeleteOfAUsersRoleIsStoredAndLoggedAfterwards) {
    metadata.AddTemplate(TemplateRow(5, L"RES_SYSUSER2ROLE", L"用户角色", L"SYSUSER2ROLE"),
                         DictRow(L"SYSUSER2ROLE", L"RECORDID", L"", {{L"LOGDELETEFLAG", L"1"}}),
                         {Field(1, L"RECORDID", 2, 0, {{L"PrimaryFlag", L"1"}}), Field(2, L"USERID", 2, 0),
                          Field(3, L"ROLEID", 2, 0)});
    power.EnableDataLog(1);
    Seed();
    CString error;
    EXPECT_TRUE(service.DeleteResTableRecord(5, 3, 0, 1, &error)) << Utf8(error);
    EXPECT_EQ(Utf8(Rows(L"SELECT USERID, OPTYPE, RESID, INSID FROM SYSDATALOG",
                        {L"USERID", L"OPTYPE", L"RESID", L"INSID"})),
              "1|4|5|3");
    // Without a log table the delete still stands.
    Exec(L"INSERT INTO SYSUSER2ROLE (RECORDID, USERID, ROLEID) VALUES (3, 3, 2)");
    Exec(L"DROP TABLE SYSDATALOG");
    error.Empty();
    EXPECT_TRUE(service.DeleteResTableRecord(5, 3, 0, 1, &error)) << Utf8(error);
    EXPECT_EQ(Utf8(Scalar(L"SELECT COUNT(*) AS N FROM SYSUSER2ROLE WHERE RECORDID = 3")), "0");
}

// A logon's own writes (online flag, first active time) ran the count of administrators twice
// under the write lock; they run none of its statements, while a user's save still does.
TEST_P(AdminGuardTest, ALogonRunsNoneOfTheGuardsStatements) {
    Seed();
    AppLogCapture sqlLog(3, g_SQLLogger);
    auto guardStatements = [&sqlLog] {
        int found = 0;
        for (const CString& line : sqlLog.WideLines())
            found += line.Find(L"SYSROLE2POWER") != -1 ? 1 : 0;
        return found;
    };
    COXObject logon = Row({{L"PAM_LOGONNAME", L"admin"}, {L"PAM_LOGONPSWD", L"secret-1"}});
    const CString answer = power.LogonAppServer(&logon);
    ASSERT_TRUE(ErrorText(answer).IsEmpty()) << Utf8(answer);
    ASSERT_EQ(Utf8(Scalar(L"SELECT ONLINEFLAG FROM SYSUSER WHERE USERID = 1")), "1")
        << "the logon wrote its row";
    EXPECT_EQ(guardStatements(), 0);
    COXObject record = Row({{L"ENABLEFLAG", L"0"}});
    CString error;
    ASSERT_TRUE(service.UpdateResTableRecord(1, 3, &record, 0, 1, &error, nullptr)) << Utf8(error);
    EXPECT_EQ(guardStatements(), 2) << "one statement before the change, one after";
}

// Two processes each disabling one of two administrators both passed on MariaDB: each counted the
// other as still enabled. The second now waits for the first's lock on the power and then sees its
// change.
TEST_P(AdminGuardTest, TwoServicesCannotDisableTheLastTwoAdministratorsAtOnce) {
    if (!IsMySql())
        GTEST_SKIP() << "SQLite's write lock serialises the writers";
    Seed();
    ExecAll(
        L"INSERT INTO SYSUSER (USERID, LOGONNAME, LOGONPSWD, USERNAME, ENABLEFLAG) VALUES (2, 'boss', 'x', "
        L"'boss', 1);"
        L"INSERT INTO SYSUSER2ROLE (RECORDID, USERID, ROLEID) VALUES (2, 2, 1)");
    COvAppSQLServer other;
    other.SetAppDBConnInfo(0, &info);
    const CString database = info.DatabaseName;
    CString firstError;
    ASSERT_EQ(service.BeginWriteUnit(&firstError), 1) << Utf8(firstError);
    COXObject first = Row({{L"ENABLEFLAG", L"0"}});
    ASSERT_TRUE(service.UpdateResTableRecord(1, 1, &first, 0, 0, &firstError, nullptr)) << Utf8(firstError);
    std::atomic<bool> secondDone{false};
    BOOL secondOk = FALSE;
    CString secondError;
    std::thread second([&] {
        COXObject record = Row({{L"ENABLEFLAG", L"0"}});
        secondOk = other.UpdateResTableRecord(1, 2, &record, 0, 0, &secondError, nullptr);
        secondDone = true;
    });
    // The first commits once the second has finished or is waiting for the power's row, which the
    // first holds.
    const CString waiting = L"SELECT COUNT(*) AS N FROM information_schema.PROCESSLIST WHERE DB = '" +
                            database + L"' AND ID <> CONNECTION_ID() AND INFO LIKE '%SYSPOWER%FOR UPDATE%'";
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!secondDone && std::chrono::steady_clock::now() < limit && Scalar(waiting) == L"0")
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(service.EndWriteUnit(1, &firstError), 1) << Utf8(firstError);
    second.join();
    EXPECT_FALSE(secondOk);
    EXPECT_EQ(Utf8(secondError), Utf8(kLastAdmin));
    EXPECT_EQ(
        Utf8(Rows(L"SELECT USERID, ENABLEFLAG FROM SYSUSER ORDER BY USERID", {L"USERID", L"ENABLEFLAG"})),
        "1|0;2|1;3|1");
    other.ReleaseAllConnections();
}

// A service inside an outer unit whose first read fixed its snapshot counted the administrators as
// they were then: after another service had taken one of two away, it disabled the other too. The
// role link is read only inside the count's subqueries.
TEST_P(AdminGuardTest, AUnitThatReadBeforeAnotherServiceTookAnAdministratorAwayCountsTheLatestRows) {
    if (!IsMySql())
        GTEST_SKIP() << "SQLite's write lock serialises the writers";
    const struct {
        const char* name;
        Change change;
    } cases[] = {{"first admin disabled", Change::Disable},
                 {"first admin's role taken", Change::DeleteRoleLink}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Seed();
        ExecAll(
            L"INSERT INTO SYSUSER (USERID, LOGONNAME, LOGONPSWD, USERNAME, ENABLEFLAG) VALUES (2, 'boss', "
            L"'x', 'boss', 1);"
            L"INSERT INTO SYSUSER2ROLE (RECORDID, USERID, ROLEID) VALUES (2, 2, 1)");
        COvAppSQLServer other;
        other.SetAppDBConnInfo(0, &info);
        CString otherError;
        ASSERT_EQ(other.BeginWriteUnit(&otherError), 1) << Utf8(otherError);
        COXRecordSet read;
        ASSERT_EQ(other.ReadQueryRecords(L"SELECT USERID FROM SYSUSER", &read, -1, &otherError, 0, 1), 1)
            << Utf8(otherError);
        // The first service writes on a thread of its own: a unit belongs to its thread.
        BOOL firstOk = FALSE;
        CString error;
        RunThreadsWithin({[&] {
                             COXObject first = Row({{L"ENABLEFLAG", L"0"}});
                             firstOk = c.change == Change::Disable
                                           ? service.UpdateResTableRecord(1, 1, &first, 0, 0, &error, nullptr)
                                           : service.DeleteResTableRecord(5, 1, 0, 0, &error);
                         }},
                         std::chrono::seconds(60));
        ASSERT_TRUE(firstOk) << Utf8(error);
        const CString afterFirst = State();
        COXObject second = Row({{L"ENABLEFLAG", L"0"}});
        EXPECT_FALSE(other.UpdateResTableRecord(1, 2, &second, 0, 0, &otherError, nullptr));
        EXPECT_EQ(Utf8(otherError), Utf8(kLastAdmin));
        other.EndWriteUnit(0, nullptr);
        other.ReleaseAllConnections();
        EXPECT_EQ(Utf8(State()), Utf8(afterFirst));
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, AdminGuardTest,
                         ::testing::Values(Engine::SQLite, Engine::MariaDB, Engine::Web), EngineName);

}  // namespace
