// The permission service: logon, logout, passwords, registration and permission checks.
#include <gtest/gtest.h>

#include "RecordTestSupport.h"

namespace {

// Tests the permission service against real user and grant tables, in four areas: who may log on,
// how sessions are opened and closed, how passwords are stored and changed, and whether a user may
// carry out an operation. Most tests put rows in with SQL, call the service and then read its
// answer and the tables back. The service also remembers logons and grants between calls, so the
// order of steps inside a test matters. Time comes from the fixture's clock, which a test sets
// before a call whose result depends on it.
class PowerServerTest : public RecordWorld {
protected:
    void SetUp() override {
        RecordWorld::SetUp();
        // A skip or a failed assertion in the base set-up only returns from that function. Without
        // this test the tables would be created although the database may not be there.
        if (IsSkipped() || HasFatalFailure())
            return;
        AddUserTables();
        AddGrantTables();
    }

    // Fills in what a client sends at logon and returns the raw XML, so a caller can read either
    // an error or the user from it. The fixed machine name desk-1 and client version 2.1 are read
    // back by the session tests.
    CString Logon(const CString& name, const wchar_t* password, const wchar_t* address = L"10.0.0.1") {
        COXObject info = Row({{L"PAM_LOGONNAME", name},
                              {L"PAM_LOGONPSWD", password},
                              {L"PAM_MACHINEIP", address},
                              {L"PAM_MACHINENAME", L"desk-1"},
                              {L"PAM_CLIENTVER", L"2.1"}});
        return power.LogonAppServer(&info);
    }
};

TEST_P(PowerServerTest, LogonCases) {
    AddUser(1, L"alice", L"s3cret");
    AddUser(2, L"o'neil", L"pw2");
    AddUser(3, L"bob", L"pw3", {{L"ENABLEFLAG", L"0"}});
    // IPRESTRICT ties carol to the text in USERLOGONIP, compared exactly: ab-host.lan, AB-HOST and
    // ab-host with a trailing blank are all refused.
    AddUser(4, L"carol", L"pw4", {{L"IPRESTRICT", L"1"}, {L"USERLOGONIP", L"ab-host"}});
    // Both ends belong to the period. For dave 08:00:00 on the first day and 18:00:00 on the last
    // are accepted, while 07:59:59 and 18:00:01 are refused.
    AddUser(5, L"dave", L"pw5",
            {{L"LOCKBYTIME", L"1"},
             {L"STVALIDDATE", L"2026-01-01 08:00:00"},
             {L"ENDVALIDDATE", L"2026-06-30 18:00:00"}});
    // Only an end is given here, and each end is checked by itself: 2012-03-02 lies after
    // 2012-01-01, so erin is refused without any start date.
    AddUser(6, L"erin", L"pw6", {{L"LOCKBYTIME", L"1"}, {L"ENDVALIDDATE", L"2012-01-01"}});
    // A date that cannot be read shuts the user out, whereas an empty one, as gina has, sets no
    // limit on its side.
    AddUser(7, L"fred", L"pw7", {{L"LOCKBYTIME", L"1"}, {L"STVALIDDATE", L"next spring"}});
    AddUser(8, L"gina", L"pw8", {{L"LOCKBYTIME", L"1"}, {L"STVALIDDATE", L""}, {L"ENDVALIDDATE", L""}});
    AddUser(9, L"hank", L"pw9", {{L"LOCKBYTIME", L"1"}, {L"STVALIDDATE", L"2026-01-01"}});

    // A wrong password and a name that matches nobody give this same text, so the answer does not
    // tell which of the two was wrong.
    const CString noUser = L"登录用户不存在,用户名或密码错误";
    const CString expired = L"登录用户已过期或未激活";
    const CString ipOnly = L"用户必须在指定的IP地址登录";
    struct Case {
        const char* name;
        CString logonName;
        const wchar_t* password;
        const wchar_t* address;
        std::chrono::system_clock::time_point now;
        int userId;     // logged on as, or 0
        CString error;  // else refused with
    };
    const auto then = UtcTime(2012, 3, 2, 14, 3, 7);
    const auto inPeriod = UtcTime(2026, 3, 1, 12, 0, 0);
    // The names with quotes have to reach the database as plain data. The name o'neil then finds
    // user 2, while the two injection texts match no user; pasted into the statement as they are,
    // they could match alice without her password.
    std::vector<Case> cases = {
        {"a good password", L"alice", L"s3cret", L"10.0.0.1", then, 1, L""},
        {"a wrong password", L"alice", L"S3cret", L"10.0.0.1", then, 0, noUser},
        {"a name holding a quote", L"o'neil", L"pw2", L"10.0.0.1", then, 2, L""},
        {"a quote name with another's password", L"o'neil", L"s3cret", L"10.0.0.1", then, 0, noUser},
        {"an injection as the name", L"alice' OR '1'='1' -- ", L"x", L"10.0.0.1", then, 0, noUser},
        {"an injection that comments the password out", L"alice'--", L"x", L"10.0.0.1", then, 0, noUser},
        {"a disabled user", L"bob", L"pw3", L"10.0.0.1", then, 0, L"登录用户已被禁用"},
        {"the restricted address", L"carol", L"pw4", L"ab-host", then, 4, L""},
        {"an address that only begins with it", L"carol", L"pw4", L"ab-host.lan", then, 0, ipOnly},
        {"an address in another case", L"carol", L"pw4", L"AB-HOST", then, 0, ipOnly},
        {"an address with a trailing blank", L"carol", L"pw4", L"ab-host ", then, 0, ipOnly},
        {"inside the period", L"dave", L"pw5", L"10.0.0.1", inPeriod, 5, L""},
        {"exactly at the start", L"dave", L"pw5", L"10.0.0.1", UtcTime(2026, 1, 1, 8, 0, 0), 5, L""},
        {"exactly at the end", L"dave", L"pw5", L"10.0.0.1", UtcTime(2026, 6, 30, 18, 0, 0), 5, L""},
        {"a second before the start", L"dave", L"pw5", L"10.0.0.1", UtcTime(2026, 1, 1, 7, 59, 59), 0,
         expired},
        {"a second after the end", L"dave", L"pw5", L"10.0.0.1", UtcTime(2026, 6, 30, 18, 0, 1), 0, expired},
        {"only an end, passed", L"erin", L"pw6", L"10.0.0.1", then, 0, expired},
        {"a start that does not parse", L"fred", L"pw7", L"10.0.0.1", then, 0, expired},
        {"both ends empty", L"gina", L"pw8", L"10.0.0.1", then, 8, L""},
        {"only a start, reached", L"hank", L"pw9", L"10.0.0.1", inPeriod, 9, L""},
        {"only a start, not reached", L"hank", L"pw9", L"10.0.0.1", then, 0, expired},
        {"an empty name", L"", L"s3cret", L"10.0.0.1", then, 0, L"用户登录账号不允许为空"},
        {"an empty password", L"alice", L"", L"10.0.0.1", then, 0, L"用户登录密码不允许为空"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // The validity period is measured against this clock, so each row sets its own time and
        // does not depend on the row before it.
        clock.Set(row.now);
        CString answer = Logon(row.logonName, row.password, row.address);
        EXPECT_EQ(ErrorText(answer), row.error);
        if (row.userId) {
            COXObject user;
            ASSERT_TRUE(user.FromXML(answer)) << Utf8(answer);
            EXPECT_EQ(user.GetValue(L"USERID"), COXStringHelper::toString(row.userId));
            CString hash;
            // Lookup fails only when the field is missing altogether, which is stricter than
            // finding it empty. The next check also looks for the digest anywhere else in the
            // answer.
            EXPECT_FALSE(user.Lookup(L"LOGONPSWD", hash)) << "the answer carries no password digest";
            EXPECT_EQ(answer.Find(Md5(row.password)), -1);
        }
    }
}

TEST_P(PowerServerTest, SessionsAndLogout) {
    AddUser(1, L"alice", L"s3cret");
    AddUser(2, L"bert", L"pw2");

    // The data log off: the session id is the user id and no session row is written.
    COXObject user;
    // The clock has not been set in this test, so the ACTIVETIME of 14:03:07 expected below is the
    // time at which the fixture starts it.
    ASSERT_TRUE(user.FromXML(Logon(L"alice", L"s3cret", L"10.1.1.1")));
    EXPECT_EQ(user.GetValue(L"SESSIONID"), L"1");
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) AS N FROM SYSSESSION"), L"0");
    EXPECT_EQ(
        Rows(L"SELECT ONLINEFLAG, ACTIVETIME FROM SYSUSER WHERE USERID=1", {L"ONLINEFLAG", L"ACTIVETIME"}),
        L"1|2012-03-02 14:03:07");
    EXPECT_EQ(power.GetUserLogonIP(1), L"10.1.1.1");
    EXPECT_EQ(power.GetUserLogonMacName(1), L"desk-1");

    // Logged on here without a session row: logged out all the same.
    EXPECT_EQ(ErrorText(power.LogoutAppServer(1)), L"");
    EXPECT_EQ(Scalar(L"SELECT ONLINEFLAG FROM SYSUSER WHERE USERID=1"), L"0");
    // The logout also forgets the address. A second logout then finds neither a remembered logon
    // nor a stored online flag, which is what makes it an error.
    EXPECT_EQ(power.GetUserLogonIP(1), L"");
    EXPECT_EQ(ErrorText(power.LogoutAppServer(1)), L"用户未登录") << "not logged on any more";
    EXPECT_EQ(ErrorText(power.LogoutAppServer(0)), L"用户未登录");
    // Logged on before this server started (a remote session kept across its restart): the
    // stored flag says so, and the logout clears it.
    Exec(L"UPDATE SYSUSER SET ONLINEFLAG=1 WHERE USERID=1");
    EXPECT_EQ(ErrorText(power.LogoutAppServer(1)), L"");
    EXPECT_EQ(Scalar(L"SELECT ONLINEFLAG FROM SYSUSER WHERE USERID=1"), L"0");

    // The data log on: a session row, closed at logout; ACTIVETIME stays that of the first logon.
    power.EnableDataLog(1);
    // A day later than the first logon, so the LOGONTIME of the new row cannot be confused with
    // the ACTIVETIME that has to stay.
    clock.Set(UtcTime(2012, 3, 3, 9, 0, 0));
    ASSERT_TRUE(user.FromXML(Logon(L"alice", L"s3cret", L"10.1.1.2")));
    const CString session = user.GetValue(L"SESSIONID");
    // With the data log on, the SESSIONID in the answer is the key of the row just written, so the
    // expected text is built from the answer and not from a fixed number.
    EXPECT_EQ(Rows(L"SELECT SESSIONID, USERID, CLIENTIP, CLIENTNAME, CLIENTVER, LOGONTIME FROM SYSSESSION",
                   {L"SESSIONID", L"USERID", L"CLIENTIP", L"CLIENTNAME", L"CLIENTVER", L"LOGONTIME"}),
              session + L"|1|10.1.1.2|desk-1|2.1|2012-03-03 09:00:00");
    EXPECT_EQ(Scalar(L"SELECT ACTIVETIME FROM SYSUSER WHERE USERID=1"), L"2012-03-02 14:03:07");
    clock.Set(UtcTime(2012, 3, 3, 10, 0, 0));
    EXPECT_EQ(ErrorText(power.LogoutAppServer(1)), L"");
    EXPECT_EQ(Scalar(L"SELECT LOGOUTTIME FROM SYSSESSION"), L"2012-03-03 10:00:00");
    // Not logged on here, but with a session row: logged out as before.
    EXPECT_EQ(ErrorText(power.LogoutAppServer(1)), L"");
    // Bert has not logged on in this test and no session row bears his id, so nothing allows his
    // logout.
    EXPECT_EQ(ErrorText(power.LogoutAppServer(2)), L"用户未登录");
}

// A user logged on at two desks through the communication server: each desk's logoff closes its
// own session row, and only the last one logs the user out. The first desk's row kept an empty
// LOGOUTTIME for good, as the logout closed the user's latest row only.
TEST_P(PowerServerTest, SessionLogoutClosesTheDesksOwnRow) {
    AddUser(1, L"alice", L"s3cret");
    AddUser(2, L"bert", L"pw2");
    power.EnableDataLog(1);
    COXObject user;
    ASSERT_TRUE(user.FromXML(Logon(L"alice", L"s3cret", L"10.1.1.1")));
    const int first = COXStringHelper::ParseINT(user.GetValue(L"SESSIONID"));
    // Bert's session is opened between the two of alice, so his row stands in the middle of the
    // list, and a logout that closed rows by their position or nearness would show there.
    ASSERT_TRUE(user.FromXML(Logon(L"bert", L"pw2", L"10.1.1.9")));
    const int bert = COXStringHelper::ParseINT(user.GetValue(L"SESSIONID"));
    ASSERT_TRUE(user.FromXML(Logon(L"alice", L"s3cret", L"10.1.1.2")));
    const int second = COXStringHelper::ParseINT(user.GetValue(L"SESSIONID"));
    const CString all = L"SELECT SESSIONID, LOGOUTTIME FROM SYSSESSION ORDER BY SESSIONID";
    // The table is read afresh at each call, and all three rows are compared, so a step that
    // touches the wrong row fails as well as one that misses its own.
    auto sessions = [&] { return Rows(all, {L"SESSIONID", L"LOGOUTTIME"}); };
    auto row = [](int id, const wchar_t* logout) { return COXStringHelper::toString(id) + L"|" + logout; };
    const CString online = L"SELECT ONLINEFLAG FROM SYSUSER WHERE USERID=1";

    struct Step {
        const char* name;
        std::chrono::system_clock::time_point at;
        int sessionId;
        // With 1 the user is logged out too and ONLINEFLAG goes to 0. With 0 only the session row
        // is closed.
        int last;
        CString rows;  // the session rows after
        const wchar_t* onlineFlag;
    };
    // The steps build on each other and have to run in this order. The second repeats the first
    // session half an hour later and expects 15:00:00 to stay. The third passes bert's session
    // together with user 1, and his row has to remain open. Neither of them is reported as an
    // error.
    const Step steps[] = {
        {"the first desk logs off", UtcTime(2012, 3, 2, 15, 0, 0), first, 0,
         row(first, L"2012-03-02 15:00:00") + L";" + row(bert, L"") + L";" + row(second, L""), L"1"},
        {"a closed row keeps its time", UtcTime(2012, 3, 2, 15, 30, 0), first, 0,
         row(first, L"2012-03-02 15:00:00") + L";" + row(bert, L"") + L";" + row(second, L""), L"1"},
        {"another user's row is left alone", UtcTime(2012, 3, 2, 15, 40, 0), bert, 0,
         row(first, L"2012-03-02 15:00:00") + L";" + row(bert, L"") + L";" + row(second, L""), L"1"},
        {"the last desk logs off", UtcTime(2012, 3, 2, 16, 0, 0), second, 1,
         row(first, L"2012-03-02 15:00:00") + L";" + row(bert, L"") + L";" +
             row(second, L"2012-03-02 16:00:00"),
         L"0"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        clock.Set(step.at);
        EXPECT_EQ(ErrorText(power.LogoutAppSession(1, step.sessionId, step.last)), L"");
        EXPECT_EQ(sessions(), step.rows);
        EXPECT_EQ(Scalar(online), step.onlineFlag);
    }
    EXPECT_EQ(power.GetUserLogonIP(1), L"");
    EXPECT_EQ(power.GetUserLogonIP(2), L"10.1.1.9");
}

// The online flag could not be read (the database away): the logout said 用户未登录 instead of why.
TEST_P(PowerServerTest, LogoutSaysWhyTheOnlineFlagCannotBeRead) {
    AddUser(1, L"alice", L"s3cret");
    // Alice has not logged on here, so the logout has to fall back on the stored flag, and without
    // the table that read fails.
    Exec(L"DROP TABLE SYSUSER");
    const CString error = ErrorText(power.LogoutAppServer(1));
    // No exact text is expected. What counts is that there is an error and that it is not the one
    // for a user who is not logged on.
    EXPECT_NE(error, L"");
    EXPECT_NE(error, L"用户未登录");
}

TEST_P(PowerServerTest, PasswordChange) {
    AddUser(1, L"alice", L"s3cret");
    EXPECT_EQ(ErrorText(power.ChangeUserPassword(1, L"wrong", L"n3w")), L"输入的密码与原密码不符");
    EXPECT_EQ(ErrorText(power.ChangeUserPassword(1, L"", L"n3w")), L"请输入原来的密码");
    EXPECT_EQ(ErrorText(power.ChangeUserPassword(1, L"s3cret", L"")), L"请输入新的密码");
    // An unknown user gets the same text as a wrong old password.
    EXPECT_EQ(ErrorText(power.ChangeUserPassword(99, L"s3cret", L"n3w")), L"输入的密码与原密码不符");
    // The change succeeds only if the four refusals above left s3cret in force. The quote in the
    // new password has to survive as well, since the digest stored is that of the whole text.
    CString answer = power.ChangeUserPassword(1, L"s3cret", L"n3w'pw");
    EXPECT_EQ(ErrorText(answer), L"");
    EXPECT_NE(answer.Find(L"PAM_RESULT"), -1);
    EXPECT_EQ(Scalar(L"SELECT LOGONPSWD FROM SYSUSER WHERE USERID=1"), Md5(L"n3w'pw"));
    // The old password stops working at once, and the refusal is the ordinary one for a wrong
    // password.
    EXPECT_EQ(ErrorText(Logon(L"alice", L"s3cret")), L"登录用户不存在,用户名或密码错误");
    EXPECT_EQ(ErrorText(Logon(L"alice", L"n3w'pw")), L"");
}

TEST_P(PowerServerTest, Registration) {
    struct Case {
        const char* name;
        const wchar_t* logonName;
        CString password;
        const wchar_t* userName;
        CString stored;  // LOGONPSWD as stored, or empty for a refusal
        CString error;
    };
    const CString digest = Md5(L"typed pw");
    // MakeLower works in place, so the lower-case form is made from a copy and digest keeps its
    // capitals for the comparison.
    CString lower = digest;
    lower.MakeLower();
    // A password of 32 hexadecimal digits is taken as a finished MD5 text and only upper-cased;
    // one digit fewer and it is digested like any typed text. The rows run in order on one table:
    // the last is refused only because the first has already registered u1.
    std::vector<Case> cases = {
        {"a typed password is stored as its MD5 text", L"u1", L"typed pw", L"User One", digest, L""},
        {"an MD5 text is kept, upper-cased", L"u2", lower, L"User Two", digest, L""},
        {"31 hexadecimal digits are a typed password", L"u3", lower.Left(31), L"User Three",
         Md5(lower.Left(31)), L""},
        {"an empty user name", L"u4", L"pw", L"", L"", L"用户真实姓名不允许为空"},
        {"an empty logon name", L"", L"pw", L"x", L"", L"用户登录账号不允许为空"},
        {"an empty password", L"u5", L"", L"x", L"", L"用户登录密码不允许为空"},
        {"a logon name taken is named", L"u1", L"pw", L"Again", L"", L"登录名“u1”已被使用，请换一个登录名。"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        COXObject user = Row({{L"LOGONNAME", row.logonName},
                              {L"LOGONPSWD", row.password},
                              {L"USERNAME", row.userName},
                              {L"ENABLEFLAG", L"1"}});
        CString answer = power.RegisterAppUser(&user);
        EXPECT_EQ(ErrorText(answer), row.error);
        EXPECT_EQ(user.GetValue(L"LOGONPSWD"), row.password) << "the caller's bag is not changed";
        // A refused registration gives no user back, so there is no USERID by which a stored row
        // could be read.
        if (row.stored.IsEmpty())
            continue;
        COXObject stored;
        ASSERT_TRUE(stored.FromXML(answer)) << Utf8(answer);
        CString hash;
        EXPECT_FALSE(stored.Lookup(L"LOGONPSWD", hash));
        EXPECT_EQ(answer.Find(row.stored), -1);
        CString query = L"SELECT LOGONPSWD FROM SYSUSER WHERE USERID=" + stored.GetValue(L"USERID");
        EXPECT_EQ(Scalar(query), row.stored);
    }
    EXPECT_EQ(ErrorText(Logon(L"u1", L"typed pw")), L"");
    // User u2 was registered with the digest text but logs on with the typed password, because
    // both ways end in the same stored value.
    EXPECT_EQ(ErrorText(Logon(L"u2", L"typed pw")), L"");
}

TEST_P(PowerServerTest, CheckResPower) {
    Exec(L"CREATE TABLE NEWS (NEWSID INT PRIMARY KEY, AUTHOR VARCHAR(50))");
    // The doubled quote is SQL for a single one, so the stored author is o'neil.
    Exec(L"INSERT INTO NEWS (NEWSID, AUTHOR) VALUES (1, 'o''neil')");
    Exec(
        L"INSERT INTO SYSUSER2POWER (POWERID, USERID, AVAILABLE, EXPRESSTYPE, ENABLEEXPRESS) VALUES "
        L"(20, 5, 0, 0, ''), (21, 5, 1, 0, ''), (22, 5, 2, 0, ''), (23, 5, 2, 0, '@PRICE@>10'), "
        L"(24, 5, 2, 0, '@PRICE@>10'), (25, 5, 2, 0, '((('), "
        L"(26, 5, 2, 1, 'SELECT 1 AS PAM_POWERENABLE FROM NEWS WHERE AUTHOR=''@AUTHOR@'''), "
        L"(27, 5, 2, 1, 'SELECT 1 AS PAM_POWERENABLE FROM NEWS WHERE AUTHOR=''@AUTHOR@'''), (28, 5, 2, 9, "
        L"'x')");
    struct Case {
        const char* name;
        int powerOn;
        int userId;
        int powerId;  // AddNewPowerID of the template
        COXObject record;
        int allowed;
    };
    // AVAILABLE 0 refuses, 1 allows, and 2 leaves the answer to ENABLEEXPRESS, where an empty text
    // allows. The record's fields replace the names between @ signs: a PRICE of 20 gives 20>10 and
    // passes, 5 gives 5>10 and does not. With EXPRESSTYPE 1 the text is run as a query that has to
    // find a row. An expression that cannot be worked out, or one of another type, refuses.
    std::vector<Case> cases = {
        {"the switch off", 0, 5, 30, {}, 1},
        {"user 0", 1, 0, 30, {}, 1},
        {"user -1", 1, -1, 30, {}, 1},
        {"no power for the operation", 1, 5, 0, {}, 1},
        {"no grant", 1, 5, 30, {}, 0},
        {"AVAILABLE 0", 1, 5, 20, {}, 0},
        {"AVAILABLE 1", 1, 5, 21, {}, 1},
        {"AVAILABLE 2 without an expression", 1, 5, 22, {}, 1},
        {"an expression that holds", 1, 5, 23, Row({{L"PRICE", L"20"}}), 1},
        {"an expression that fails", 1, 5, 24, Row({{L"PRICE", L"5"}}), 0},
        {"a broken expression", 1, 5, 25, {}, 0},
        {"an SQL expression with a quoted value that finds a row", 1, 5, 26, Row({{L"AUTHOR", L"o'neil"}}),
         1},
        {"an SQL expression that finds none", 1, 5, 27, Row({{L"AUTHOR", L"x' OR '1'='1"}}), 0},
        {"another expression type", 1, 5, 28, {}, 0},
    };
    for (Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Each row gives template 10 its own AddNewPowerID, the power that is checked for
        // operation 2. With 0 there the operation needs no power, so it is allowed without looking
        // for a grant.
        IResObject* res =
            metadata.AddTemplate(TemplateRow(10, L"NEWS", L"新闻", L"NEWS",
                                             {{L"AddNewPowerID", COXStringHelper::toString(row.powerId)}}),
                                 DictRow(L"NEWS", L"NEWSID"), {Field(1, L"NEWSID", 2, 0)});
        power.EnablePower(row.powerOn);
        EXPECT_EQ(power.CheckResPower(res, row.userId, 0, 2, &row.record), row.allowed);
    }
    // A grant missing at the first check is asked for again.
    Exec(L"INSERT INTO SYSUSER2POWER (POWERID, USERID, AVAILABLE) VALUES (30, 5, 1)");
    IResObject* res =
        metadata.AddTemplate(TemplateRow(10, L"NEWS", L"新闻", L"NEWS", {{L"AddNewPowerID", L"30"}}),
                             DictRow(L"NEWS", L"NEWSID"), {Field(1, L"NEWSID", 2, 0)});
    EXPECT_EQ(power.CheckResPower(res, 5, 0, 2, nullptr), 1);
    // A grant found is kept for the service's life.
    Exec(L"UPDATE SYSUSER2POWER SET AVAILABLE=0 WHERE POWERID=30");
    EXPECT_EQ(power.CheckResPower(res, 5, 0, 2, nullptr), 1);
    // The switch is still on from the last row, and in that state a missing template is refused
    // and not let through.
    EXPECT_EQ(power.CheckResPower(nullptr, 5, 0, 2, nullptr), 0);
}

TEST_P(PowerServerTest, RecordPowerAndOperationPowers) {
    // Powers 41 and 50 are granted to user 5, while 42 has a row that refuses. Modify and delete
    // both point to 42 below, so browse alone passes by the template's own powers.
    Exec(L"INSERT INTO SYSUSER2POWER (POWERID, USERID, AVAILABLE) VALUES (41, 5, 1), (42, 5, 0), (50, 5, 1)");
    Exec(L"INSERT INTO SYSPOWER (POWERID, POWERTYPE) VALUES (50, 4)");
    // This ties power 50 to record 7 of template 10. Its POWERTYPE 4 matches operation 4, the
    // delete.
    Exec(L"INSERT INTO SYSRES2POWER (RESID, INSTID, RESATPOS, POWERID) VALUES (10, 7, 0, 50)");
    IResObject* res = metadata.AddTemplate(TemplateRow(10, L"NEWS", L"新闻", L"NEWS",
                                                       {{L"BrowsePowerID", L"41"},
                                                        {L"ModifyPowerID", L"42"},
                                                        {L"DeletePowerID", L"42"},
                                                        {L"NeedCheckResInsPower", L"1"}}),
                                           DictRow(L"NEWS", L"NEWSID"), {Field(1, L"NEWSID", 2, 0)});
    power.EnablePower(1);
    EXPECT_EQ(power.CheckResPower(res, 5, 1, 1, nullptr), 1) << "browse";
    EXPECT_EQ(power.CheckResPower(res, 5, 1, 3, nullptr), 0) << "modify";
    EXPECT_EQ(power.CheckResPower(res, 5, 1, 4, nullptr), 0) << "delete";
    // The template's delete power 42 refuses user 5, but record 7 has power 50 of its own, which
    // is granted. Record 1 has none, so the line above falls back to 42 and is refused.
    EXPECT_EQ(power.CheckResPower(res, 5, 7, 4, nullptr), 1) << "the record's own delete power";
}

TEST_P(PowerServerTest, DirectGrantWinsOverGroupAndRoleGrants) {
    Exec(L"INSERT INTO SYSUSER2GROUP (USERID, GROUPID) VALUES (5, 3)");
    Exec(L"INSERT INTO SYSUSER2ROLE (USERID, ROLEID) VALUES (5, 4)");
    // ENABLEEXPRESS is used here only as a label that tells which table a grant came from. Power
    // 60 is granted in three ways, and 61 by the role alone.
    Exec(
        L"INSERT INTO SYSROLE2POWER (POWERID, ROLEID, AVAILABLE, ENABLEEXPRESS) VALUES (60, 4, 0, 'role'), "
        L"(61, 4, 1, 'role')");
    Exec(
        L"INSERT INTO SYSUSERGROUP2POWER (POWERID, GROUPID, AVAILABLE, ENABLEEXPRESS) VALUES (60, 3, 0, "
        L"'group')");
    Exec(
        L"INSERT INTO SYSUSER2POWER (POWERID, USERID, AVAILABLE, ENABLEEXPRESS) VALUES (60, 5, 1, 'direct')");
    COXObject grant;
    ASSERT_TRUE(grant.FromXML(power.GetPower(5, 60)));
    EXPECT_EQ(grant.GetValue(L"ENABLEEXPRESS"), L"direct");
    ASSERT_TRUE(grant.FromXML(power.GetPower(5, 61)));
    EXPECT_EQ(grant.GetValue(L"ENABLEEXPRESS"), L"role");
    // Power 62 is granted nowhere, and that gives an empty text, not an error. A caller has to
    // tell this apart from the error document of a failed read below.
    EXPECT_EQ(power.GetPower(5, 62), L"");
    // Power 60 was read successfully just before. That the same call now fails shows that GetPower
    // goes to the database again and does not answer from an earlier result.
    Exec(L"DROP TABLE SYSUSER2POWER");
    EXPECT_NE(ErrorText(power.GetPower(5, 60)), L"") << "a failed read is an error document";
}

// The tests of this suite run once on each of the two engines, so the SQL written here has to be
// valid for both SQLite and MariaDB.
INSTANTIATE_TEST_SUITE_P(Engines, PowerServerTest, ::testing::Values(Engine::SQLite, Engine::MariaDB),
                         EngineName);

}  // namespace
