// The remote dispatchers through the loopback transport: name tables, the session gate, the admin
// actions, identifier checks and the documents of the SQL actions.
#include <gtest/gtest.h>

#include <functional>

#include "OrvoCmnDll/markup/OXXMLResult.h"
#include "RemoteWorld.h"

namespace {

// Checks the remote dispatchers from the caller's side: a test logs on for a session token, sends
// an action name with parameters to a service, and reads the answer document that comes back. A
// refusal shows in the answer's error text or error code, and whether an action really ran is
// mostly read from the database afterwards. Alice, user 1, is the administrator and bob, user 2,
// the ordinary user; many tests play the two against each other. Tables and grants are written
// straight to the database before the calls that depend on them, so the order of the steps inside
// a test matters.
int Count(const CString& text, const wchar_t* part) {
    int count = 0;
    // The search resumes one character after the last hit, so it moves on after each match; a part
    // that does not occur gives 0.
    for (int at = text.Find(part); at >= 0; at = text.Find(part, at + 1))
        ++count;
    return count;
}

// Parses the whole answer again on each call, so several values of one document can be asked for
// in any order.
CString Param(const CString& answer, const wchar_t* name) {
    COXXMLParam reply;
    reply.InitFromXML(answer);
    return reply.GetStringParam(name);
}

// Adds nothing to the fixture but a suite name of its own, under which the tests below are
// registered and instantiated.
class RemoteDispatchTest : public RemoteWorld {};

TEST_P(RemoteDispatchTest, NameTablesFindNamesInAnyCaseAndNothingElse) {
    struct Case {
        const char* name;
        IActInvokeBase* dispatcher;
        const wchar_t* action;
        bool served;
    };
    const Case cases[] = {
        {"sql, lower case", &sqlIce, L"executesql", true},
        {"sql, exact", &sqlIce, L"ExecuteSQL", true},
        {"sql, last slot", &sqlIce, L"CHECKRECORDISVALID", true},
        {"sql, unknown", &sqlIce, L"ExecuteSql2", false},
        {"sql, empty", &sqlIce, L"", false},
        {"files, mixed case", &ftpIce, L"downloadFILEfromserver", true},
        {"files, record action", &ftpIce, L"savefiletodatabase", true},
        {"files, unknown", &ftpIce, L"UploadFile", false},
        {"power, upper case", &powerIce, L"GETPOWER", true},
        {"power, unknown", &powerIce, L"GetPowers", false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // The dispatcher is called directly and the document carries no token, so no row can get
        // past the session check.
        CString answer = row.dispatcher->ActInvoke(row.action, L"<ROOT/>");
        // The session refusal is the proof that the name was found: a known action gets as far as
        // the gate, while an unknown or empty name gives an empty answer without any error
        // document.
        if (row.served)
            EXPECT_EQ(ErrorText(answer), kNoSession);
        else
            EXPECT_EQ(answer, L"");
    }
}

TEST_P(RemoteDispatchTest, WithoutAnOpenSessionNothingRuns) {
    // A token from a real logon, closed again below, stands for a session that was once valid. Its
    // length is asserted because the forged token further down copies it.
    CString closed = Token(L"alice", L"pw1");
    ASSERT_EQ(closed.GetLength(), 64);
    // The logoff has to succeed, or the closed token would still be open and the cases using it
    // would prove nothing.
    EXPECT_EQ(ErrorText(CallAs(closed, L"GUID_POWERICESERVER", L"LogoutAppServer", {})), L"");
    const CString storage = PathCombine(GetAppFolder(), L"apptmp");
    struct Case {
        const char* name;
        const wchar_t* service;
        const wchar_t* action;
        Params params;
        // Looks for the action's side effect after the refusal, since an error text alone would
        // not show that the work was left undone. The engine kind changes nothing, so its check is
        // empty.
        std::function<void()> nothingRan;
    };
    const std::vector<Case> cases = {
        {"a statement",
         L"GUID_OVSQLICESERVER",
         L"ExecuteSQL",
         {{L"SQL", L"INSERT INTO SYSPOWER (POWERID, POWERTYPE) VALUES (99, 1)"}},
         [&] { EXPECT_EQ(Scalar(L"SELECT COUNT(*) AS N FROM SYSPOWER"), L"0"); }},
        {"the engine kind", L"GUID_OVSQLICESERVER", L"GetConnDatabaseType", {}, [] {}},
        {"a password change",
         L"GUID_POWERICESERVER",
         L"ChangeUserPassword",
         {{L"PAM_USERID", L"1"}, {L"PAM_OLDPASSWORD", L"pw1"}, {L"PAM_NEWPASSWORD", L"x"}},
         [&] { EXPECT_EQ(Scalar(L"SELECT LOGONPSWD FROM SYSUSER WHERE USERID=1"), Md5(L"pw1")); }},
        {"an upload",
         L"GUID_FILETRANSICESVR",
         L"UploadFileToServer",
         {{L"CONTEXTDATA", L"4142"}, {L"FILENAME", L"gate.txt"}, {L"FIRSTPACKET", L"1"}},
         [&] { EXPECT_FALSE(PathExists(PathCombine(storage, L"gate.txt"))); }},
    };
    // The forged token is 64 times the letter A, the length and alphabet of a real one, so its
    // form does not give it away; it simply belongs to no open session.
    const std::pair<const char*, CString> tokens[] = {
        {"no token", CString()},
        {"a forged token", CString(L'A', 64)},
        {"a closed token", closed},
    };
    for (const Case& row : cases) {
        // Four actions with three tokens each make twelve refused calls, and the side effect is
        // looked for after each one.
        for (const auto& [tokenName, token] : tokens) {
            SCOPED_TRACE(std::string(row.name) + ", " + tokenName);
            Params params = row.params;
            // Without a token the parameter is left out altogether, not sent empty.
            if (!token.IsEmpty())
                params.emplace_back(L"PAM_SESSIONTOKEN", token);
            EXPECT_EQ(ErrorText(Call(row.service, row.action, params)), kNoSession);
            row.nothingRan();
        }
    }
}

TEST_P(RemoteDispatchTest, LogonOpensASessionWithTokenAndAdminFlag) {
    // Alice logs on twice with the first session still open, to show that a second logon gets a
    // token of its own.
    COXObject alice = RemoteLogon(L"alice", L"pw1");
    COXObject again = RemoteLogon(L"alice", L"pw1");
    COXObject bob = RemoteLogon(L"bob", L"pw2");
    CString token = alice.GetValue(L"PAM_SESSIONTOKEN");
    EXPECT_EQ(token.GetLength(), 64);
    EXPECT_TRUE(COXStringHelper::IsValidString(token, L"0123456789ABCDEF")) << Utf8(token);
    EXPECT_NE(token, again.GetValue(L"PAM_SESSIONTOKEN"));
    EXPECT_EQ(alice.GetValue(L"PAM_SESSIONADMIN"), L"1") << "listed in another case, with blanks";
    EXPECT_EQ(bob.GetValue(L"PAM_SESSIONADMIN"), L"0");
    EXPECT_EQ(alice.GetValue(L"USERID"), L"1");
    // The logon answer carries the user's row, but the password field must be absent from it, not
    // merely blank.
    CString hash;
    EXPECT_FALSE(alice.Lookup(L"LOGONPSWD", hash));
    int userId = 0;
    BOOL admin = FALSE;
    // Asks the session table itself, which lives in the same process, so the user and the admin
    // flag are checked as the server holds them and not just as the answer reports them.
    ASSERT_TRUE(GetRemoteSessionTable().FindSession(bob.GetValue(L"PAM_SESSIONTOKEN"), &userId, &admin));
    EXPECT_EQ(userId, 2);
    EXPECT_FALSE(admin);
    EXPECT_TRUE(RemoteLogon(L"bob", L"wrong").IsEmpty()) << "a refused logon opens nothing";
}

TEST_P(RemoteDispatchTest, TheSessionUserReplacesTheClaimedOne) {
    // Power 5 is granted to user 1 alone; the calls below then claim the other user's number in
    // PAM_USERID.
    Exec(L"INSERT INTO SYSUSER2POWER (POWERID, USERID, AVAILABLE, EXPRESSTYPE) VALUES (5, 1, 1, 0)");
    CString bob = Token(L"bob", L"pw2");
    EXPECT_EQ(
        CallAs(bob, L"GUID_POWERICESERVER", L"GetPower", {{L"PAM_USERID", L"1"}, {L"PAM_POWERID", L"5"}}),
        L"")
        << "alice's grant is not bob's";
    // The reverse claim: alice names user 2, who has no grant, and still gets her own. Together
    // the two calls show that the claimed number neither adds nor takes away rights.
    CString alice = Token(L"alice", L"pw1");
    EXPECT_NE(
        CallAs(alice, L"GUID_POWERICESERVER", L"GetPower", {{L"PAM_USERID", L"2"}, {L"PAM_POWERID", L"5"}}),
        L"");
    // Bob names user 1 but gives his own old password. The change succeeds on row 2 and leaves
    // alice's digest as it was, so both the password check and the update used the session's user.
    CString answer =
        CallAs(bob, L"GUID_POWERICESERVER", L"ChangeUserPassword",
               {{L"PAM_USERID", L"1"}, {L"PAM_OLDPASSWORD", L"pw2"}, {L"PAM_NEWPASSWORD", L"n3w"}});
    EXPECT_EQ(ErrorText(answer), L"");
    EXPECT_EQ(Scalar(L"SELECT LOGONPSWD FROM SYSUSER WHERE USERID=2"), Md5(L"n3w"));
    EXPECT_EQ(Scalar(L"SELECT LOGONPSWD FROM SYSUSER WHERE USERID=1"), Md5(L"pw1"));
}

TEST_P(RemoteDispatchTest, RawSqlStructureAndUploadNeedAnAdminSession) {
    CString bob = Token(L"bob", L"pw2");
    CString alice = Token(L"alice", L"pw1");
    COXObject newUser =
        Row({{L"USERID", L"7"}, {L"LOGONNAME", L"dora"}, {L"LOGONPSWD", L"pw7"}, {L"USERNAME", L"Dora"}});
    struct Case {
        const char* name;
        const wchar_t* service;
        const wchar_t* action;
        Params params;
    };
    // Alice's calls take real effect and the rows share one database, so later rows run on what
    // earlier ones left: the first sets every USERNAME to 'x', for example. The begin of the
    // upgrade stands before its end for the same reason.
    const std::vector<Case> cases = {
        {"ExecuteSQL", L"GUID_OVSQLICESERVER", L"ExecuteSQL", {{L"SQL", L"UPDATE SYSUSER SET USERNAME='x'"}}},
        {"ReadQueryRecord", L"GUID_OVSQLICESERVER", L"ReadQueryRecord", {{L"SQL", L"SELECT * FROM SYSUSER"}}},
        {"ReadQueryRecords",
         L"GUID_OVSQLICESERVER",
         L"ReadQueryRecords",
         {{L"SQL", L"SELECT * FROM SYSUSER"}}},
        {"ReadQueryPageRecords",
         L"GUID_OVSQLICESERVER",
         L"ReadQueryPageRecords",
         {{L"SQL", L"SELECT * FROM SYSUSER"}, {L"PAGENO", L"1"}, {L"PAGESIZE", L"5"}}},
        {"CreateDBTable",
         L"GUID_OVSQLICESERVER",
         L"CreateDBTable",
         {{L"TABLEDML", L"CREATE TABLE Z1 (A INT)"}}},
        {"GetDBBlob",
         L"GUID_OVSQLICESERVER",
         L"GetDBBlob",
         {{L"TABLENAME", L"SYSUSER"}, {L"FIELDNAME", L"LOGONPSWD"}, {L"WHERE", L"USERID=1"}}},
        {"a record of the user table",
         L"GUID_OVSQLICESERVER",
         L"ReadTableRecord",
         {{L"PAM_RESID", L"1"}, {L"PAM_RESINSTID", L"1"}, {L"PAM_RESPOSITION", L"0"}}},
        {"RegisterAppUser",
         L"GUID_POWERICESERVER",
         L"RegisterAppUser",
         {{L"PAM_RESINSTPROPS", COXStringHelper::toString(&newUser)}}},
        {"BeginUpgradeAppDBPower",
         L"GUID_POWERICESERVER",
         L"BeginUpgradeAppDBPower",
         {{L"APPREGID", L"1"}, {L"APPPOWVERSION", L"2.0"}}},
        {"EndUpgradeAppDBPower", L"GUID_POWERICESERVER", L"EndUpgradeAppDBPower", {{L"APPREGID", L"1"}}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Bob goes first, so his refusal is seen before alice's run of the same call has changed
        // anything.
        EXPECT_EQ(ErrorText(CallAs(bob, row.service, row.action, row.params)), kNeedAdmin);
        CString answer = CallAs(alice, row.service, row.action, row.params);
        // Checked apart from the error text because an action the dispatcher does not know gives
        // an empty answer, which must not pass for success.
        EXPECT_NE(answer, L"");
        EXPECT_EQ(ErrorText(answer), L"") << Utf8(answer);
    }
    EXPECT_EQ(Scalar(L"SELECT LOGONPSWD FROM SYSUSER WHERE LOGONNAME='dora'"), Md5(L"pw7"))
        << "stored as its digest";

    // The name checks of the actions any session may use.
    const std::pair<const wchar_t*, Params> names[] = {
        {L"IsHasTable", {{L"TABLENAME", L"T;DROP TABLE X"}}},
        {L"IsTableHasField", {{L"TABLENAME", L"SYSUSER"}, {L"FIELDNAME", L"A B"}}},
        {L"GetTableFields", {{L"TABLENAME", L"SYSUSER;--"}}},
        {L"GetNextRecordID", {{L"TABLENAME", L"SYSUSER'"}, {L"FIELDNAME", L"USERID"}}},
    };
    // Bob's session is enough for these actions, so the refusal has to come from the name check
    // and not from the admin gate. Each row spoils one name with a separator, a blank, a comment
    // sign or a quote.
    for (const auto& [action, params] : names) {
        SCOPED_TRACE(Utf8(action));
        CString refusal = ErrorText(CallAs(bob, L"GUID_OVSQLICESERVER", action, params));
        EXPECT_NE(refusal.Find(L"无效的表名或字段名"), -1) << Utf8(refusal);
    }
    // The counterpart: a well-formed name passes for the same session, even that of the user
    // table, as only its existence is asked.
    EXPECT_EQ(Param(CallAs(bob, L"GUID_OVSQLICESERVER", L"IsHasTable", {{L"TABLENAME", L"SYSUSER"}}),
                    L"PAM_RESULT"),
              L"1");
}

// A gatherer's session used to need the admin list for every raw statement, so an ordinary user
// could not even read a template over the network. Now one plain data statement on other tables
// needs only a session, and whatever reaches the permission tables, changes structure or runs a
// second statement still needs an admin session.
TEST_P(RemoteDispatchTest, AGathererRunsPlainDataStatementsButNeverOnThePermissionTables) {
    // T4 is no permission table, so plain reads and updates of it are what an ordinary session may
    // do.
    Exec(L"CREATE TABLE T4 (A INT, B VARCHAR(20))");
    Exec(L"INSERT INTO T4 (A, B) VALUES (1, 'x')");
    CString bob = Token(L"bob", L"pw2");
    struct Case {
        const char* name;
        const wchar_t* action;
        Params params;
        bool allowed;
    };
    const std::vector<Case> cases = {
        {"a read", L"ReadQueryRecords", {{L"SQL", L"SELECT A FROM T4"}}, true},
        {"a page read",
         L"ReadQueryPageRecords",
         {{L"SQL", L"SELECT A FROM T4"}, {L"PAGENO", L"1"}, {L"PAGESIZE", L"5"}},
         true},
        {"an update", L"ExecuteSQL", {{L"SQL", L"UPDATE T4 SET B='y' WHERE A=1"}}, true},
        {"the user table in lower case", L"ReadQueryRecords", {{L"SQL", L"select * from sysuser"}}, false},
        {"the user table quoted", L"ReadQueryRecord", {{L"SQL", L"SELECT * FROM \"SYSUSER\""}}, false},
        {"a grant table in a sub-query",
         L"ReadQueryRecords",
         {{L"SQL", L"SELECT A FROM T4 WHERE A IN (SELECT USERID FROM SYSUSER2ROLE)"}},
         false},
        {"a second statement", L"ExecuteSQL", {{L"SQL", L"UPDATE T4 SET B='z'; DROP TABLE T4"}}, false},
        {"a structure change", L"ExecuteSQL", {{L"SQL", L"DROP TABLE T4"}}, false},
        {"a server file", L"ReadQueryRecords", {{L"SQL", L"SELECT LOAD_FILE('/etc/passwd') AS F"}}, false},
        {"the server's configuration database",
         L"ReadQueryRecords",
         {{L"SQL", L"SELECT A FROM T4"}, {L"PAM_RMTSQLFLAG", L"1"}, {L"PAM_SQLEXEPOS", L"0"}},
         false},
        {"a blob of the user table",
         L"GetDBBlob",
         {{L"TABLENAME", L"SYSUSER"}, {L"FIELDNAME", L"LOGONPSWD"}, {L"WHERE", L"USERID=1"}},
         false},
    };
    for (const Case& row : cases) {
        // The rows run in order on the same T4: the allowed update sets B to 'y' before the
        // refused statements try to change or drop the table.
        SCOPED_TRACE(row.name);
        CString answer = CallAs(bob, L"GUID_OVSQLICESERVER", row.action, row.params);
        if (row.allowed) {
            EXPECT_NE(answer, L"");
            EXPECT_EQ(ErrorText(answer), L"") << Utf8(answer);
        } else {
            EXPECT_EQ(ErrorText(answer), kNeedAdmin) << Utf8(answer);
        }
    }
    // Had the first half of the refused pair run, B would be 'z'; had either DROP run, T4 would be
    // gone and this read could not give 'y'.
    EXPECT_EQ(Scalar(L"SELECT B FROM T4 WHERE A=1"), L"y") << "the refused statements changed nothing";

    // The batch: one refused item refuses the whole batch before anything runs.
    COXRecordSet items;
    // The harmless statement comes first on purpose: if items were checked one by one as they ran,
    // B would already be 'w' when the second was refused.
    for (const wchar_t* statement : {L"UPDATE T4 SET B='w'", L"DELETE FROM SYSUSER2ROLE"}) {
        auto* item = new COXObject;
        items.Add(item);
        item->SetAt(L"SQLTYPE", L"0");
        item->SetAt(L"SQL", statement);
    }
    COXXMLResult batch;
    batch.FillWithProps(items, L"SQL", 1);
    EXPECT_EQ(
        ErrorText(CallAs(bob, L"GUID_OVSQLICESERVER", L"ExecuteBatchSQL", {{L"EXESQLS", batch.GetDoc()}})),
        kNeedAdmin);
    EXPECT_EQ(Scalar(L"SELECT B FROM T4 WHERE A=1"), L"y");
}

// A client whose permission tables were never uploaded (a gatherer's) has no key of the power in
// the application database; it names the power by its code, and the grant comes from the session
// user's roles.
TEST_P(RemoteDispatchTest, APowerNamedByItsCodeIsTheSessionUsersGrant) {
    // The column is added first because the rows below fill POWERCODE.
    Exec(L"ALTER TABLE SYSPOWER ADD POWERCODE VARCHAR(50)");
    Exec(
        L"INSERT INTO SYSPOWER (POWERID, POWERTYPE, POWERCODE) VALUES (41, 0, 'POW_GATHER'), (42, 3, "
        L"'POW_USERS')");
    // The grant goes through a role: user 2 holds role 7, and role 7 holds power 41. Bob has no
    // direct grant here, and power 42 is given to no role.
    Exec(L"INSERT INTO SYSUSER2ROLE (USERID, ROLEID) VALUES (2, 7)");
    Exec(L"INSERT INTO SYSROLE2POWER (POWERID, ROLEID, AVAILABLE, EXPRESSTYPE) VALUES (41, 7, 1, 0)");
    CString bob = Token(L"bob", L"pw2");
    // PAM_POWERID is sent as 0, so only the code tells which power is meant.
    auto power = [&](const wchar_t* code) {
        return CallAs(bob, L"GUID_POWERICESERVER", L"GetPower",
                      {{L"PAM_POWERID", L"0"}, {L"PAM_POWERCODE", code}});
    };
    COXObject grant;
    ASSERT_TRUE(COXStringHelper::ParseProperty(power(L"POW_GATHER"), &grant, 1));
    // The code is resolved to the server's own key: POW_GATHER is row 41, found through role 7.
    EXPECT_EQ(grant.GetValue(L"POWERID"), L"41");
    // An existing power without a grant and a code that does not exist both give an empty answer,
    // so the caller cannot tell them apart here.
    EXPECT_EQ(power(L"POW_USERS"), L"") << "a power the role does not hold";
    EXPECT_EQ(power(L"NO_SUCH_POWER"), L"");
}

TEST_P(RemoteDispatchTest, SqlActionDocuments) {
    CString admin = Token(L"alice", L"pw1");
    auto sql = [&](const wchar_t* action, const Params& params) {
        return CallAs(admin, L"GUID_OVSQLICESERVER", action, params);
    };
    Exec(L"CREATE TABLE T3 (A INT, B VARCHAR(20), C INT)");
    Exec(L"INSERT INTO T3 (A, B, C) VALUES (1, 'x', 0), (2, 'y', 0), (3, 'z', 0)");

    CString answer = sql(L"ExecuteSQL", {{L"SQL", L"UPDATE T3 SET C=1"}});
    EXPECT_EQ(Param(answer, L"PAM_RESULT"), L"1");
    // The update has no WHERE, so it reaches all three rows.
    EXPECT_EQ(Param(answer, L"RECORDS_AFFECTED"), L"3");

    // Three rows at two to a page make two pages. Page 2 holds just the row with A=3, hence one
    // record item below, while RECORDCOUNT still counts the whole result.
    answer = sql(L"ReadQueryPageRecords",
                 {{L"SQL", L"SELECT A FROM T3 ORDER BY A"}, {L"PAGENO", L"2"}, {L"PAGESIZE", L"2"}});
    // The tag <ROOT> has 6 characters, so the distance of 8 leaves exactly two characters between
    // it and <PAGENO>. The position is checked as well as the value, and the next two lines hold
    // the page counts ahead of the records.
    EXPECT_EQ(answer.Find(L"<PAGENO>"), answer.Find(L"<ROOT>") + 8) << Utf8(answer);
    EXPECT_LT(answer.Find(L"<PAGECOUNT>"), answer.Find(L"<RECORDCOUNT>"));
    EXPECT_LT(answer.Find(L"<RECORDCOUNT>"), answer.Find(L"<RECORD>"));
    EXPECT_EQ(Param(answer, L"PAGENO"), L"2");
    EXPECT_EQ(Param(answer, L"PAGECOUNT"), L"2");
    EXPECT_EQ(Param(answer, L"RECORDCOUNT"), L"3");
    EXPECT_EQ(Count(answer, L"<RECORD_ITEM>"), 1);

    answer = sql(L"GetTableFields", {{L"TABLENAME", L"T3"}});
    EXPECT_EQ(Count(answer, L"<RECORD_ITEM>"), 3) << Utf8(answer);
    EXPECT_NE(answer.Find(L"<FIELDNAME>B</FIELDNAME>"), -1) << Utf8(answer);

    COXRecordSet items;
    // Two inserts on top of the three rows above give the count of 5 checked after the batch.
    for (const wchar_t* statement : {L"INSERT INTO T3 (A) VALUES (4)", L"INSERT INTO T3 (A) VALUES (5)"}) {
        auto* item = new COXObject;
        items.Add(item);
        item->SetAt(L"SQLTYPE", L"0");
        item->SetAt(L"SQL", statement);
    }
    COXXMLResult batch;
    batch.FillWithProps(items, L"SQL", 1);
    EXPECT_EQ(Param(sql(L"ExecuteBatchSQL", {{L"EXESQLS", batch.GetDoc()}, {L"PAM_NEEDTRANS", L"1"}}),
                    L"PAM_RESULT"),
              L"1");
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) AS N FROM T3"), L"5");
    // An empty batch counts as done, and so does the next one, whose document is cut off before
    // its closing tags.
    EXPECT_EQ(Param(sql(L"ExecuteBatchSQL", {{L"EXESQLS", L""}}), L"PAM_RESULT"), L"1") << "an empty batch";
    EXPECT_EQ(Param(sql(L"ExecuteBatchSQL", {{L"EXESQLS", L"<ROOT><SQL>"}}), L"PAM_RESULT"), L"1");

    Exec(L"CREATE TABLE BL (ID INT, DATA BLOB)");
    Exec(L"INSERT INTO BL (ID) VALUES (1)");
    // The same table, field and condition serve the write and the read, so both address one row.
    const Params where = {{L"TABLENAME", L"BL"}, {L"FIELDNAME", L"DATA"}, {L"WHERE", L"ID=1"}};
    Params set = where;
    // Eight hex digits are four bytes, hence the result 4. The value comes back in capitals, and
    // its leading 00 shows that a zero byte does not end the data.
    set.emplace_back(L"DATA", L"00ff10AB");
    set.emplace_back(L"BLOBDATA", L"1");
    EXPECT_EQ(Param(sql(L"SetDBBlob", set), L"PAM_RESULT"), L"4");
    EXPECT_EQ(Param(sql(L"GetDBBlob", where), L"DATA"), L"00FF10AB");
}

TEST_P(RemoteDispatchTest, RecordActionsAnswerFailCodesAndDuplicates) {
    Exec(L"CREATE TABLE NEWS (NEWSID INT PRIMARY KEY, TITLE VARCHAR(100))");
    // The template of resource 10 ties adding a record to power 30, and the ChkExistFlag on TITLE
    // makes a repeated title a duplicate.
    metadata.AddTemplate(TemplateRow(10, L"NEWS", L"新闻", L"NEWS", {{L"AddNewPowerID", L"30"}}),
                         DictRow(L"NEWS", L"NEWSID", L"TITLE"),
                         {Field(1, L"NEWSID", 2, 0, {{L"PrimaryFlag", L"1"}}),
                          Field(2, L"TITLE", 0, 100, {{L"ChkExistFlag", L"1"}, {L"FieldChnName", L"标题"}})});
    // Power 30 goes to alice alone, and the power check is switched on afterwards; bob's refusal
    // below rests on both.
    Exec(L"INSERT INTO SYSUSER2POWER (POWERID, USERID, AVAILABLE, EXPRESSTYPE) VALUES (30, 1, 1, 0)");
    power.EnablePower(1);
    CString alice = Token(L"alice", L"pw1");
    CString bob = Token(L"bob", L"pw2");
    COXObject record = Row({{L"TITLE", L"first"}});
    // The record is captured by reference, so a title changed later goes into the next call. Both
    // users send PAM_USERID 1, which does not help bob, as the session decides who is adding.
    auto add = [&](const CString& token) {
        return CallAs(token, L"GUID_OVSQLICESERVER", L"AddNewResTableRecord",
                      {{L"PAM_RESID", L"10"},
                       {L"PAM_RESINSTID", L"0"},
                       {L"PAM_RESPOSITION", L"0"},
                       {L"PAM_USERID", L"1"},
                       {L"PAM_RESINSTPROPS", COXStringHelper::toString(&record)}});
    };
    CString answer = add(alice);
    ASSERT_EQ(ErrorText(answer), L"") << Utf8(answer);
    CString key = Param(answer, L"PAM_RESULT");
    EXPECT_GT(COXStringHelper::ParseINT(key), 0);
    COXObject completed;
    // The record was sent without a NEWSID; the answer returns it completed with the new key, the
    // same one that PAM_RESULT carries.
    ASSERT_TRUE(COXStringHelper::ParseProperty(Param(answer, L"PAM_RESINSTPROPS"), &completed, 1));
    EXPECT_EQ(completed.GetValue(L"NEWSID"), key);
    EXPECT_EQ(COXXMLReturnError(add(alice).GetString()).GetErrorCode(), 1) << "a duplicate";
    // A fresh title keeps the duplicate rule out of the next call, so code 2 can only be about the
    // missing power and not the code 1 seen above.
    record.SetAt(L"TITLE", L"second");
    EXPECT_EQ(COXXMLReturnError(add(bob).GetString()).GetErrorCode(), 2) << "bob lacks the add power";

    // Bob may ask whether a record exists although he may not add one; the check goes by the title
    // sent.
    auto check = [&](const wchar_t* title) {
        COXObject values = Row({{L"TITLE", title}});
        return CallAs(bob, L"GUID_OVSQLICESERVER", L"CheckIsHasRecord",
                      {{L"PAM_RESID", L"10"},
                       {L"PAM_RESPOSITION", L"0"},
                       {L"PAM_RESINSTPROPS", COXStringHelper::toString(&values)},
                       {L"PAM_ADDNEWFLAG", L"1"}});
    };
    // A match answers with the key of the record found, here the one alice added.
    EXPECT_EQ(Param(check(L"first"), L"PAM_RESULT"), key);
    // No match is reported as an unsuccessful result document, not as a key of 0.
    CString none = check(L"other");
    EXPECT_FALSE(COXXMLReturnError(none.GetString()).IsSuccessed()) << Utf8(none);
}

// The parameterized tests run only for the engines listed here, at present SQLite; EngineName
// supplies the suffix of the test names.
INSTANTIATE_TEST_SUITE_P(SQLite, RemoteDispatchTest, ::testing::Values(Engine::SQLite), EngineName);

}  // namespace
