// Changes of users and their links that would leave no enabled user holding the power over users,
// and a user switching their own account off, are refused and leave the rows as they were.
#include <gtest/gtest.h>

#include "RecordTestSupport.h"

namespace {

const wchar_t kLastAdmin[] = L"此操作后将没有可以管理用户的启用用户，未保存";
const wchar_t kDisableSelf[] = L"不能停用当前登录的用户自己";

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
    }

    // Power 8 is over users, 2 only reads; role 1 holds both, role 2 only reading. admin (1) has
    // role 1; clerk (3) role 2.
    void Seed() {
        for (const wchar_t* table : {L"SYSUSER", L"SYSUSER2POWER", L"SYSUSERGROUP2POWER", L"SYSROLE2POWER",
                                     L"SYSUSER2GROUP", L"SYSUSER2ROLE", L"SYSUSERGROUP2ROLE", L"SYSPOWER"})
            Exec(CString(L"DELETE FROM ") + table);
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

    CString State() {
        return Rows(L"SELECT USERID, USERNAME, ENABLEFLAG FROM SYSUSER ORDER BY USERID",
                    {L"USERID", L"USERNAME", L"ENABLEFLAG"}) +
               L" / " + Rows(L"SELECT RECORDID FROM SYSUSER2ROLE ORDER BY RECORDID", {L"RECORDID"});
    }
};

enum class Change { Disable, Rename, Delete, DeleteRoleLink };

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
        L"INSERT INTO SYSUSER (USERID, LOGONNAME, USERNAME, ENABLEFLAG) VALUES (2, 'boss', 'boss', 1);"
        L"INSERT INTO SYSUSER2ROLE (RECORDID, USERID, ROLEID) VALUES (2, 2, 1)";
    // The second admin holds the power through a group's role.
    const wchar_t* adminByGroup =
        L"INSERT INTO SYSUSER (USERID, LOGONNAME, USERNAME, ENABLEFLAG) VALUES (2, 'boss', 'boss', 1);"
        L"INSERT INTO SYSUSER2GROUP (RECORDID, USERID, GROUPID) VALUES (1, 2, 7);"
        L"INSERT INTO SYSUSERGROUP2ROLE (RECORDID, GROUPID, ROLEID) VALUES (1, 7, 1)";
    // The only other holder of the power is disabled.
    const wchar_t* disabledAdmin =
        L"INSERT INTO SYSUSER (USERID, LOGONNAME, USERNAME, ENABLEFLAG) VALUES (2, 'boss', 'boss', 0);"
        L"INSERT INTO SYSUSER2ROLE (RECORDID, USERID, ROLEID) VALUES (2, 2, 1)";
    const GuardCase cases[] = {
        {"last admin disabled", nullptr, Change::Disable, 1, 1, 0, kLastAdmin},
        {"last admin disabled by another", nullptr, Change::Disable, 1, 1, 3, kLastAdmin},
        {"last admin deleted", nullptr, Change::Delete, 1, 1, 0, kLastAdmin},
        {"role taken from the last admin", nullptr, Change::DeleteRoleLink, 5, 1, 0, kLastAdmin},
        {"other holder disabled", disabledAdmin, Change::Disable, 1, 1, 0, kLastAdmin},
        {"second admin present, disabled", secondAdmin, Change::Disable, 1, 1, 0, nullptr},
        {"second admin present, deleted", secondAdmin, Change::Delete, 1, 1, 0, nullptr},
        {"second admin present, role taken", secondAdmin, Change::DeleteRoleLink, 5, 1, 0, nullptr},
        {"admin through a group's role, disabled", adminByGroup, Change::Disable, 1, 1, 0, nullptr},
        {"ordinary user disabled", nullptr, Change::Disable, 1, 3, 1, nullptr},
        {"ordinary user deleted", nullptr, Change::Delete, 1, 3, 1, nullptr},
        {"ordinary user's role taken", nullptr, Change::DeleteRoleLink, 5, 3, 1, nullptr},
        {"last admin renamed", nullptr, Change::Rename, 1, 1, 1, nullptr},
        {"own account disabled", nullptr, Change::Disable, 1, 3, 3, kDisableSelf},
        {"own account disabled beside another admin", secondAdmin, Change::Disable, 1, 1, 1, kDisableSelf},
    };
    for (const GuardCase& c : cases) {
        SCOPED_TRACE(c.name);
        Seed();
        if (c.setup) {
            CString statements(c.setup);
            int at = 0;
            for (CString one = statements.Tokenize(L";", at); at >= 0; one = statements.Tokenize(L";", at))
                Exec(one);
        }
        const CString before = State();
        CString error;
        BOOL ok = FALSE;
        if (c.change == Change::Disable || c.change == Change::Rename) {
            COXObject record =
                c.change == Change::Disable ? Row({{L"ENABLEFLAG", L"0"}}) : Row({{L"USERNAME", L"renamed"}});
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

INSTANTIATE_TEST_SUITE_P(Engines, AdminGuardTest, ::testing::Values(Engine::SQLite, Engine::MariaDB),
                         EngineName);

}  // namespace
