// The user, role and permission actions of the module's action object: logon and password change
// over a recording permission client, and the links written through a test selection act into
// tables of the application database.
#include <gtest/gtest.h>

#include <functional>

#include "ModuleWorld.h"
#include "OrvoCmnDll/markup/OXXMLParam.h"
#include "OrvoCmnDll/markup/OXXMLResult.h"
#include "OvComClient/services/IPowerClient.h"
#include "common/FakeGuiHost.h"
#include "common/ServiceCaches.h"

namespace {

// A permission client that records its calls and fails when told.
class RecordingPower : public CObject, public IPowerClient {
public:
    // Recorded before the answer is made, so a refused call shows up in calls as well.
    int LogonAppServer(const wchar_t* name, const wchar_t* password, CString* error) override {
        calls.push_back(CString(L"logon ") + name + L" " + password);
        return Answer(error);
    }
    int LogoutAppServer(CString* error) override {
        calls.push_back(L"logout");
        return Answer(error);
    }
    // Keeps the logon name alone of the user's data, which is enough to tell that the user
    // arrived.
    int RegisterAppUser(COXObject* user, CString* error) override {
        calls.push_back(L"register " + user->GetValue(L"LOGONNAME"));
        return Answer(error);
    }
    int ChangeUserPassword(const wchar_t* oldPassword, const wchar_t* newPassword, CString* error) override {
        calls.push_back(CString(L"change ") + oldPassword + L" " + newPassword);
        return Answer(error);
    }
    // An empty failWith means success, 1. Otherwise the text goes to the caller, if it gave a
    // place for it, and the result is 0.
    int Answer(CString* error) {
        if (failWith.IsEmpty())
            return 1;
        if (error)
            *error = failWith;
        return 0;
    }
    std::vector<CString> calls;
    CString failWith;
};

// The selection act's object: answers the set text, after running the set step (what another desk
// does while the dialog is open).
class SelectionActs : public CObject, public IActInvokeBase {
public:
    // The step in meanwhile runs before the answer is returned, so its changes are in the database
    // when the calling action goes on. The request is kept for tests that check what the selection
    // was asked to list.
    CString ActInvoke(const wchar_t*, const wchar_t* request) override {
        ++calls;
        this->request = request;
        if (meanwhile)
            meanwhile();
        return answer;
    }
    CString answer;
    CString request;
    // May stay empty, in which case it is skipped. A test that captures locals by reference has to
    // clear it before they go.
    std::function<void()> meanwhile;
    int calls = 0;
};

// One chosen record: resId is the id of its template (30 for powers, 31 for roles here) and id its
// own key.
struct Item {
    int resId;
    int id;
    int available;
};

// A selection answer listing the items.
CString Selected(const std::vector<Item>& items) {
    // Each item becomes one RECORD, and the whole list travels as text inside the parameter
    // SELECTEDPROPERTIES. An empty vector gives an empty ROOT, which stands for a dialog closed
    // without a choice.
    CString records;
    for (const Item& item : items)
        records += FormatText(
                       L"<RECORD><PAM_RESID>%d</PAM_RESID><PAM_RESINSTID>%d</PAM_RESINSTID>"
                       L"<AVAILABLE>%d</AVAILABLE></RECORD>",
                       item.resId, item.id, item.available)
                       .c_str();
    COXXMLParam answer;
    answer.SetStringParam(L"SELECTEDPROPERTIES", CString(L"<ROOT>" + records + L"</ROOT>"));
    return answer.GetXML();
}

}  // namespace

// Adds to the module's world a selection act that answers from memory and a host that keeps the
// message boxes. The act is registered as act 6 with instance 60, so an action given the instance
// id 60 ends in SelectionActs.
class UserActionsTest : public ModuleWorld {
protected:
    void SetUp() override {
        ModuleWorld::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it is checked
        // here before working on an unfinished world.
        if (HasFatalFailure())
            return;
        app.RegisterInterface(L"GUID_TESTSELECT", &selection);
        AddAct(6, L"GUID_TESTSELECT", L"Select");
        AddInst(60, 6);
        app.SetGuiHost(&host);
    }
    void TearDown() override {
        // The host is a member of this fixture, so the application has to let go of it before it
        // is destroyed.
        app.SetGuiHost(nullptr);
        ModuleWorld::TearDown();
    }
    // The link and item templates and their tables (RECORDID the key of every link).
    void AddPermissionTemplates() {
        Exec(appData,
             L"CREATE TABLE SYSDBFLOWID(TABLENAME VARCHAR(50),FIELDNAME VARCHAR(50) NULL,MAXRECDID INT)");
        AddTemplate(30, L"RES_SYSPOWER", L"SYSPOWER", {L"POWERID"});
        AddTemplate(31, L"RES_SYSROLE", L"SYSROLE", {L"ROLEID"});
        AddTemplate(40, L"RES_SYSROLE2POWER", L"SYSROLE2POWER", {L"RECORDID", L"ROLEID", L"POWERID"});
        // The template exists but its table does not, which makes writing a user's power link fail
        // in the authorization test. A test that needs the table creates it itself.
        AddTemplate(41, L"RES_SYSUSER2POWER", L"SYSUSER2POWER", {L"RECORDID", L"USERID", L"POWERID"}, false);
        // USERID and ROLEID together are checked for duplicates here, so assigning the same role
        // twice through the action leaves one row.
        AddTemplate(42, L"RES_SYSUSER2ROLE", L"SYSUSER2ROLE", {L"RECORDID", L"USERID", L"ROLEID"}, true,
                    true);
        AddTemplate(43, L"RES_SYSRES2POWER", L"SYSRES2POWER",
                    {L"RECORDID", L"RESID", L"INSTID", L"RESATPOS", L"POWERID"});
    }
    // A template over a table of integer fields, the first the key; with checks, the other fields
    // are the duplicate check. Without table, only the template rows.
    void AddTemplate(int id, const wchar_t* code, const wchar_t* table, std::vector<const wchar_t*> fields,
                     bool withTable = true, bool checks = false) {
        // The description goes to the configuration database in three parts, template, table and
        // fields; the table itself is made in the application database.
        Exec(config, L"INSERT INTO SYSRESTEMPL(SYSRESID,SYSRESCODE,SYSRESNAME,TABLENAME) VALUES(?,?,?,?)",
             {Num(id), code, code, table});
        Exec(config, L"INSERT INTO SYSTABLEDICT(TABLENAME,TABLECHNNAME,KEYFIELDNAME) VALUES(?,?,?)",
             {table, table, fields[0]});
        CString columns;
        for (size_t i = 0; i < fields.size(); ++i) {
            // For SYSUSER2ROLE, the one template added with checks, RECORDID gets the primary flag
            // and USERID and ROLEID get the duplicate check. In the others, fields after the first
            // have no properties.
            CString prop = i == 0   ? L"<ROOT><PrimaryFlag>1</PrimaryFlag></ROOT>"
                           : checks ? L"<ROOT><ChkExistFlag>1</ChkExistFlag></ROOT>"
                                    : L"";
            // Field ids are the template id times ten plus the position, 400 to 402 for template
            // 40. More than ten fields would run into the ids of the next template.
            Exec(config,
                 L"INSERT INTO SYSFIELDDICT(FIELDID,TABLENAME,FIELDNAME,FIELDTYPE,TABLEORDER,FIELDPROP) "
                 L"VALUES(?,?,?,2,?,?)",
                 {Num(id * 10 + static_cast<int>(i)), table, fields[i], Num(static_cast<int>(i)), prop});
            // For SYSROLE2POWER this gives "RECORDID INT PRIMARY KEY,ROLEID INT,POWERID INT".
            columns += CString(i ? L"," : L"") + fields[i] + (i ? L" INT" : L" INT PRIMARY KEY");
        }
        if (withTable)
            Exec(appData, CString(L"CREATE TABLE ") + table + L"(" + columns + L")");
    }
    // Returns the values as integers, in the order of the selected columns, so a result compares
    // directly with nested lists such as {{1, 7}, {1, 8}}. Queries that may give several rows need
    // an ORDER BY for a stable comparison.
    std::vector<std::vector<int>> Rows(const wchar_t* sql) {
        COXRecordSet rows;
        CString error;
        appData->ReadQueryRecords(sql, &rows, &error);
        std::vector<std::vector<int>> out;
        for (int i = 0; i < rows.GetCount(); ++i) {
            std::vector<int> row;
            for (int f = 0; f < rows.GetFieldsCount(); ++f)
                row.push_back(COXStringHelper::ParseINT(rows.GetAt(i)->GetValue(rows.GetFieldName(f))));
            out.push_back(row);
        }
        return out;
    }
    RecordingPower& UsePower() {
        app.RegisterInterface(L"GUID_SYSPOWERCLIENT", &power);
        // Comes after the registration, so that the next lookup finds this client and not an
        // answer kept from before.
        ResetServiceCaches();
        return power;
    }
    // The type chooses the link table: "0" writes role links, "2" user links. The object id is the
    // role or user that receives the powers.
    CString Authorize(const wchar_t* type, const wchar_t* objectId = L"1") {
        return Invoke(L"CallAuthorizePowerTo", {{L"PAM_AUTHORIZEOBJECTTYPE", type},
                                                {L"PAM_AUTHORIZEOBJECTID", objectId},
                                                {L"PAM_AUTHORIZEACTINSTID", L"60"},
                                                {L"PAM_AUTHORIZEACTINSTPARAM", L"<MODE>1</MODE>"}});
    }
    // The boxes add up over a test, so a comparison with the whole list also shows that no further
    // box appeared.
    std::vector<CString> BoxTexts() {
        std::vector<CString> texts;
        for (const FakeGuiHost::Box& box : host.Boxes())
            texts.push_back(box.text);
        return texts;
    }

    RecordingPower power;
    SelectionActs selection;
    FakeGuiHost host;
};

// Each case checks two things: how the answer is judged, and which calls reached the permission
// client. An empty call list means that the action decided before asking the client.
TEST_F(UserActionsTest, LogonAndPasswordChange) {
    RecordingPower& client = UsePower();
    struct Case {
        const char* name;
        const wchar_t* action;
        std::vector<std::pair<const wchar_t*, CString>> args;
        const wchar_t* failWith;
        CString answer;  // "<success>", "PAM_RESULT 1" or the error text
        std::vector<CString> calls;
    };
    // Tells an answer that carries PAM_RESULT 1 from a plain success, which is judged "<success>".
    const CString ok = L"PAM_RESULT 1";
    // Missing input is refused without a call. A new password equal to the old one succeeds
    // without a call, while "a" to "A" counts as a change and reaches the client.
    const std::vector<Case> cases = {
        {"logon without a name",
         L"CallLogonAppServer",
         {{L"PAM_LOGONPSWD", L"pw"}},
         L"",
         L"登录账号不允许为空",
         {}},
        {"logon without a password",
         L"CallLogonAppServer",
         {{L"PAM_LOGONNAME", L"ann"}},
         L"",
         L"登录密码不允许为空",
         {}},
        {"logon refused",
         L"CallLogonAppServer",
         {{L"PAM_LOGONNAME", L"ann"}, {L"PAM_LOGONPSWD", L"pw"}},
         L"bad",
         L"bad",
         {L"logon ann pw"}},
        {"logon",
         L"CallLogonAppServer",
         {{L"PAM_LOGONNAME", L"ann"}, {L"PAM_LOGONPSWD", L"pw"}},
         L"",
         ok,
         {L"logon ann pw"}},
        {"logout", L"CallLogoutAppServer", {}, L"", ok, {L"logout"}},
        {"change without the old",
         L"CallChangeUserPassword",
         {{L"PAM_NEWPASSWORD", L"b"}},
         L"",
         L"请输入原来的密码",
         {}},
        {"change without the new",
         L"CallChangeUserPassword",
         {{L"PAM_OLDPASSWORD", L"a"}},
         L"",
         L"请输入新的密码",
         {}},
        {"change to the same",
         L"CallChangeUserPassword",
         {{L"PAM_OLDPASSWORD", L"a"}, {L"PAM_NEWPASSWORD", L"a"}},
         L"",
         L"<success>",
         {}},
        {"change in letter case",
         L"CallChangeUserPassword",
         {{L"PAM_OLDPASSWORD", L"a"}, {L"PAM_NEWPASSWORD", L"A"}},
         L"",
         ok,
         {L"change a A"}},
        {"change refused",
         L"CallChangeUserPassword",
         {{L"PAM_OLDPASSWORD", L"a"}, {L"PAM_NEWPASSWORD", L"b"}},
         L"wrong",
         L"wrong",
         {L"change a b"}},
        {"register without data",
         L"CallRegisterAppUser",
         {{L"PAM_RESINSTPROPS", L"<ROOT/>"}},
         L"",
         L"用户资料不允许为空",
         {}},
        {"register",
         L"CallRegisterAppUser",
         {{L"PAM_RESINSTPROPS", L"<ROOT><LOGONNAME>ann</LOGONNAME><LOGONPSWD>pw</LOGONPSWD></ROOT>"}},
         L"",
         L"<success>",
         {L"register ann"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The client serves every case, so its record and its failure text are set anew each time.
        client.calls.clear();
        client.failWith = c.failWith;
        // A new context for each case keeps the arguments of an earlier case, such as a password,
        // out of the next one.
        CSysActInstContext context;
        context.SetContextName(L"CTX_Test");
        for (const auto& [name, value] : c.args)
            context.SetArg(name, value.GetString());
        CString xml;
        CString answer = actions->ActInvoke(c.action, context.BuildCallerContextsXML(xml).GetString());
        COXXMLParam result;
        CString judged = ErrorText(answer);
        // An error text stays as it is; a success is narrowed to ok if its document also holds
        // PAM_RESULT 1.
        if (judged == L"<success>" && result.InitFromXML(answer) &&
            result.GetStringParam(L"PAM_RESULT") == L"1")
            judged = ok;
        EXPECT_EQ(judged, c.answer);
        EXPECT_EQ(client.calls, c.calls);
    }
    // One box over all cases: refusals come back in the answer alone, and of the two successful
    // password changes just one is announced.
    EXPECT_EQ(BoxTexts(), std::vector<CString>{L"登录密码已修改成功"});
}

TEST_F(UserActionsTest, AuthorizePowersThroughTheSelection) {
    AddPermissionTemplates();
    // An existing link with a key of its own, to see whether choosing power 8 again keeps the row.
    Exec(appData, L"INSERT INTO SYSROLE2POWER(RECORDID,ROLEID,POWERID) VALUES(100,1,8)");
    // Power 7 is listed twice, and the last item belongs to the role template 31, so its id 9 must
    // not be taken for a power.
    selection.answer = Selected({{30, 7, 1}, {30, 7, 1}, {30, 8, 0}, {31, 9, 1}});
    EXPECT_EQ(Authorize(L"0"), CString());
    EXPECT_EQ(selection.calls, 1);
    auto rows = Rows(L"SELECT ROLEID,POWERID FROM SYSROLE2POWER ORDER BY POWERID");
    EXPECT_EQ(rows, (std::vector<std::vector<int>>{{1, 7}, {1, 8}})) << "power 7 written once, then updated";
    // The key is still 100, so the old link was not replaced by a new row.
    EXPECT_EQ(Rows(L"SELECT RECORDID FROM SYSROLE2POWER WHERE POWERID=8"),
              (std::vector<std::vector<int>>{{100}}));

    // A failed write: its text in a box and in the error document.
    selection.answer = Selected({{30, 7, 1}});
    // Type 2 leads to the user links, whose table was left out, so the write cannot succeed.
    CString failed = Authorize(L"2");
    EXPECT_NE(ErrorText(failed), CString(L"<success>"));
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(BoxTexts()[0], ErrorText(failed));

    // No link template: refused before the selection runs or any row is written.
    for (const wchar_t* type : {L"3", L"-1", L"1"}) {
        SCOPED_TRACE(Utf8(type));
        selection.calls = 0;
        EXPECT_EQ(ErrorText(Authorize(type)), CString(L"未配置权限关联资源模板"));
        EXPECT_EQ(selection.calls, 0);
    }
    EXPECT_EQ(ErrorText(Invoke(L"CallAuthorizeUserRoleTo", {{L"PAM_AUTHORIZEOBJECTTYPE", L"2"},
                                                            {L"PAM_AUTHORIZEOBJECTID", L"1"},
                                                            {L"PAM_AUTHORIZEACTINSTID", L"60"}})),
              CString(L"未配置权限关联资源模板"));
    // Still the two rows from the first authorization, so none of the later calls wrote a role
    // link.
    EXPECT_EQ(Rows(L"SELECT COUNT(*) FROM SYSROLE2POWER"), (std::vector<std::vector<int>>{{2}}));
}

// A role chosen in a record list was never linked: the list answers its rows as a record list
// ("RECORD" holding one "RECORD_ITEM" per row), which the action read as one item without an id.
TEST_F(UserActionsTest, AuthorizeTheRowsOfAListsValue) {
    AddPermissionTemplates();
    // Sized at once, since taken below holds pointers to the elements and a growing vector would
    // move them.
    std::vector<COXObject> rows(2);
    rows[0].SetAt(L"ROLEID", L"2");
    rows[0].SetAt(L"PAM_RESID", L"31");
    rows[0].SetAt(L"PAM_RESINSTID", L"2");
    rows[1].SetAt(L"ROLEID", L"3");
    rows[1].SetAt(L"PAM_RESID", L"31");
    rows[1].SetAt(L"PAM_RESINSTID", L"3");
    CArray<COXObject*, COXObject*> taken;
    for (COXObject& row : rows)
        taken.Add(&row);
    COXXMLResult list;
    list.FillWithProps(taken, L"RECORD", 1);
    COXXMLParam answer;
    // The list document is passed as text, in the same parameter that Selected uses; just its
    // inner form differs.
    answer.SetStringParam(L"SELECTEDPROPERTIES", list.GetDoc());
    selection.answer = answer.GetXML();
    EXPECT_EQ(Invoke(L"CallAuthorizeUserRoleTo", {{L"PAM_AUTHORIZEOBJECTTYPE", L"1"},
                                                  {L"PAM_AUTHORIZEOBJECTID", L"5"},
                                                  {L"PAM_AUTHORIZEACTINSTID", L"60"}}),
              CString());
    // Both rows of the list are linked: user 5, the object id of the call, gets roles 2 and 3.
    EXPECT_EQ(Rows(L"SELECT USERID,ROLEID FROM SYSUSER2ROLE ORDER BY ROLEID"),
              (std::vector<std::vector<int>>{{5, 2}, {5, 3}}));
}

TEST_F(UserActionsTest, AssignRoleToUser) {
    AddPermissionTemplates();
    // PAM_AVAILABLE decides the direction: 1 links the role to the user, 0 removes the link.
    // Repeating either one is no error.
    auto assign = [this](const wchar_t* available) {
        return Invoke(L"CallAssignRoleToUser",
                      {{L"PAM_ROLEID", L"3"}, {L"PAM_USERID", L"4"}, {L"PAM_AVAILABLE", available}});
    };
    const wchar_t* links = L"SELECT USERID,ROLEID FROM SYSUSER2ROLE";
    EXPECT_EQ(assign(L"0"), CString()) << "deleting without a row";
    EXPECT_EQ(assign(L"1"), CString());
    EXPECT_EQ(Rows(links), (std::vector<std::vector<int>>{{4, 3}}));
    EXPECT_EQ(assign(L"1"), CString()) << "already assigned";
    EXPECT_EQ(Rows(links), (std::vector<std::vector<int>>{{4, 3}}));
    EXPECT_EQ(assign(L"0"), CString());
    EXPECT_TRUE(Rows(links).empty());
}

// 移除角色 goes through the record delete, so the role over users stays with its last enabled holder.
TEST_F(UserActionsTest, RemovingTheLastAdministratorsRoleIsRefused) {
    AddPermissionTemplates();
    // AddTemplate makes integer key and link columns, so the columns for the power's code and its
    // availability are added here.
    Exec(appData, L"ALTER TABLE SYSPOWER ADD COLUMN POWERCODE VARCHAR(50)");
    Exec(appData, L"ALTER TABLE SYSROLE2POWER ADD COLUMN AVAILABLE INT");
    Exec(appData,
         L"CREATE TABLE SYSUSER(USERID INT PRIMARY KEY, ENABLEFLAG INT, LOGONPSWD VARCHAR(50), LOCKBYTIME "
         L"INT, "
         L"STVALIDDATE VARCHAR(30), ENDVALIDDATE VARCHAR(30))");
    // Possible because AddPermissionTemplates leaves this table out; it stays empty, so no user
    // holds the power directly.
    Exec(appData,
         L"CREATE TABLE SYSUSER2POWER(RECORDID INT PRIMARY KEY, USERID INT, POWERID INT, AVAILABLE INT)");
    // The group tables stay empty too, which leaves the role as the one way to the power.
    Exec(appData, L"CREATE TABLE SYSUSER2GROUP(RECORDID INT PRIMARY KEY, USERID INT, GROUPID INT)");
    Exec(appData, L"CREATE TABLE SYSUSERGROUP2ROLE(RECORDID INT PRIMARY KEY, GROUPID INT, ROLEID INT)");
    Exec(appData,
         L"CREATE TABLE SYSUSERGROUP2POWER(RECORDID INT PRIMARY KEY, GROUPID INT, POWERID INT, AVAILABLE "
         L"INT)");
    // Role 1 holds the power POW_USERS. Users 4 and 5 are both enabled, but at first only user 4
    // has the role.
    Exec(appData, L"INSERT INTO SYSPOWER(POWERID, POWERCODE) VALUES(8, 'POW_USERS')");
    Exec(appData, L"INSERT INTO SYSROLE2POWER(RECORDID, ROLEID, POWERID, AVAILABLE) VALUES(1, 1, 8, 1)");
    Exec(appData, L"INSERT INTO SYSUSER(USERID, ENABLEFLAG, LOGONPSWD) VALUES(4, 1, 'x'), (5, 1, 'x')");
    Exec(appData, L"INSERT INTO SYSUSER2ROLE(RECORDID, USERID, ROLEID) VALUES(1, 4, 1)");
    auto remove = [this](const wchar_t* userId) {
        return Invoke(L"CallAssignRoleToUser",
                      {{L"PAM_ROLEID", L"1"}, {L"PAM_USERID", userId}, {L"PAM_AVAILABLE", L"0"}});
    };
    const wchar_t* links = L"SELECT USERID,ROLEID FROM SYSUSER2ROLE ORDER BY USERID";
    // The refusal shows in three places: an answer that is not empty, the box, and the link that
    // is still there.
    EXPECT_FALSE(remove(L"4").IsEmpty());
    EXPECT_EQ(BoxTexts(), std::vector<CString>{L"此操作后将没有可以管理用户的启用用户，未保存"});
    EXPECT_EQ(Rows(links), (std::vector<std::vector<int>>{{4, 1}}));
    // With a second holder it goes.
    Exec(appData, L"INSERT INTO SYSUSER2ROLE(RECORDID, USERID, ROLEID) VALUES(2, 5, 1)");
    // User 5 keeps the role, so an enabled user with the power remains and the same call now
    // succeeds.
    EXPECT_EQ(remove(L"4"), CString());
    EXPECT_EQ(Rows(links), (std::vector<std::vector<int>>{{5, 1}}));
}

// 移除角色 on the user grid, whose rows name no role, removed nothing and said nothing. The selection
// offers the user's own roles, the chosen links go, and a user without a role is told so.
TEST_F(UserActionsTest, RemovingARoleChosenAmongTheUsersOwn) {
    AddPermissionTemplates();
    // User 4 holds role 1 once and role 3 twice, in rows 2 and 4. The rows are written directly,
    // past the duplicate check that an assignment goes through.
    Exec(appData,
         L"INSERT INTO SYSUSER2ROLE(RECORDID, USERID, ROLEID) VALUES(1, 4, 1), (2, 4, 3), (3, 5, 3), (4, 4, "
         L"3)");
    // No PAM_ROLEID is passed; the instance 60 is given so that the role can be chosen.
    auto remove = [this](const wchar_t* userId) {
        return Invoke(
            L"CallAssignRoleToUser",
            {{L"PAM_USERID", userId}, {L"PAM_AVAILABLE", L"0"}, {L"PAM_AUTHORIZEACTINSTID", L"60"}});
    };
    const wchar_t* links = L"SELECT RECORDID,USERID,ROLEID FROM SYSUSER2ROLE ORDER BY RECORDID";
    struct Case {
        const char* name;
        const wchar_t* userId;
        std::vector<Item> chosen;
        const wchar_t* error;  // null for none
        int selections;        // times the selection ran
        std::vector<std::vector<int>> left;
    };
    const std::vector<std::vector<int>> all = {{1, 4, 1}, {2, 4, 3}, {3, 5, 3}, {4, 4, 3}};
    // The rows share one table that is not filled again, so the case that deletes stands last.
    // There both links of user 4 to role 3 go, rows 2 and 4, while user 5 keeps the same role in
    // row 3.
    const Case cases[] = {
        {"nothing chosen", L"4", {}, nullptr, 1, all},
        {"a role of another template", L"4", {{30, 3, 1}}, nullptr, 1, all},
        {"a role the user does not hold", L"5", {{31, 1, 1}}, nullptr, 1, all},
        {"no role to remove", L"6", {{31, 1, 1}}, L"该用户没有分配角色，没有可以移除的角色", 0, all},
        {"no user", L"", {{31, 1, 1}}, L"该用户没有分配角色，没有可以移除的角色", 0, all},
        {"one role, linked twice", L"4", {{31, 3, 1}}, nullptr, 1, {{1, 4, 1}, {3, 5, 3}}},
    };
    // The selection is told to list only the user's roles.
    selection.answer = Selected({});
    remove(L"4");
    // Role 3 appears once in the list although it is linked twice.
    EXPECT_NE(selection.request.Find(L"ROLEID IN (1,3)"), -1) << Utf8(selection.request);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selection.calls = 0;
        selection.answer = Selected(c.chosen);
        const CString answer = remove(c.userId);
        EXPECT_EQ(ErrorText(answer), CString(c.error ? c.error : L"<success>"));
        // Without any role to offer, the selection is not opened; with one it runs once, even if
        // the choice then has no effect.
        EXPECT_EQ(selection.calls, c.selections);
        EXPECT_EQ(Rows(links), c.left);
    }
}

// 移除角色 deleted the link rows it read before the dialog opened: a link another desk removed and
// gave again meanwhile (a new row) stayed, and nothing was said. The chosen role's links are those
// the user holds after the choice.
TEST_F(UserActionsTest, RemovingAChosenRoleTakesTheLinksHeldAfterTheChoice) {
    AddPermissionTemplates();
    const wchar_t* links = L"SELECT RECORDID,USERID,ROLEID FROM SYSUSER2ROLE ORDER BY RECORDID";
    struct Case {
        const char* name;
        std::vector<const wchar_t*> meanwhile;
        std::vector<std::vector<int>> left;
    };
    // Row 2 is the link of user 4 to role 3 that exists when the dialog opens; row 9 is the same
    // link under a new key.
    const wchar_t* removed = L"DELETE FROM SYSUSER2ROLE WHERE RECORDID=2";
    const wchar_t* given = L"INSERT INTO SYSUSER2ROLE(RECORDID, USERID, ROLEID) VALUES(9, 4, 3)";
    // The expected rows are the same in each case: whatever link to role 3 user 4 has after the
    // choice is gone, be it row 9, rows 2 and 9, or none. User 5 keeps row 3.
    const Case cases[] = {
        {"removed and given again", {removed, given}, {{1, 4, 1}, {3, 5, 3}}},
        {"given once more", {given}, {{1, 4, 1}, {3, 5, 3}}},
        {"removed", {removed}, {{1, 4, 1}, {3, 5, 3}}},
    };
    selection.answer = Selected({{31, 3, 1}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case deletes links, so the table is emptied and filled again before the next one.
        Exec(appData, L"DELETE FROM SYSUSER2ROLE");
        Exec(appData,
             L"INSERT INTO SYSUSER2ROLE(RECORDID, USERID, ROLEID) VALUES(1, 4, 1), (2, 4, 3), (3, 5, 3)");
        // Runs inside the selection's ActInvoke, between the action's opening of the dialog and
        // its use of the answer.
        selection.meanwhile = [this, &c] {
            for (const wchar_t* sql : c.meanwhile)
                Exec(appData, sql);
        };
        const CString answer =
            Invoke(L"CallAssignRoleToUser",
                   {{L"PAM_USERID", L"4"}, {L"PAM_AVAILABLE", L"0"}, {L"PAM_AUTHORIZEACTINSTID", L"60"}});
        // The step refers to c, which ends with this pass of the loop, so it is dropped here.
        selection.meanwhile = nullptr;
        EXPECT_EQ(ErrorText(answer), CString(L"<success>"));
        EXPECT_EQ(Rows(links), c.left);
    }
}

// 移除角色 without the link's template answered success and removed nothing; so did 添加角色, which
// added nothing. Both say why.
TEST_F(UserActionsTest, RemovingOrAddingARoleWithoutItsTemplateIsAnError) {
    // AddPermissionTemplates is left out on purpose of the case, so the link template is absent in
    // both directions, removing (0) and adding (1).
    for (const wchar_t* available : {L"0", L"1"}) {
        SCOPED_TRACE(CString(available).ToUtf8().GetString());
        EXPECT_EQ(
            ErrorText(Invoke(L"CallAssignRoleToUser",
                             {{L"PAM_ROLEID", L"1"}, {L"PAM_USERID", L"4"}, {L"PAM_AVAILABLE", available}})),
            CString(L"未配置权限关联资源模板"));
    }
}

TEST_F(UserActionsTest, AttachResourceInstanceToAPower) {
    auto attach = [this](const wchar_t* resId, const wchar_t* instId) {
        return Invoke(L"CallAttachResInsToPowerID", {{L"PAM_ATTACHRESID", resId},
                                                     {L"PAM_ATTACHRESPOSITION", L"1"},
                                                     {L"PAM_ATTACHRESINSID", instId},
                                                     {L"PAM_SELECTACTINSID", L"60"}});
    };
    AddPermissionTemplates();
    // A resource id of 0 and an instance id of -1 each name nothing to bind; both are told in a
    // box, with an empty answer and no selection.
    EXPECT_EQ(attach(L"0", L"5"), CString());
    EXPECT_EQ(attach(L"20", L"-1"), CString());
    EXPECT_EQ(BoxTexts(),
              (std::vector<CString>{L"未设定需要绑定权限的资源实例", L"未设定需要绑定权限的资源实例"}));
    EXPECT_EQ(selection.calls, 0);

    const wchar_t* bound = L"SELECT RESID,INSTID,RESATPOS,POWERID FROM SYSRES2POWER";
    // The steps work on one binding in order: added with power 7, changed to 8, left alone by a
    // false result, deleted, and then absent. Each expected row reads resource 20, instance 5,
    // position 1, power.
    struct Step {
        const char* name;
        const wchar_t* answer;
        std::vector<std::vector<int>> rows;
    } steps[] = {
        {"a power chosen: added",
         L"<ROOT><PAM_RESID>30</PAM_RESID><PAM_RESINSTID>7</PAM_RESINSTID></ROOT>",
         {{20, 5, 1, 7}}},
        {"another power: updated",
         L"<ROOT><PAM_RESID>30</PAM_RESID><PAM_RESINSTID>8</PAM_RESINSTID></ROOT>",
         {{20, 5, 1, 8}}},
        {"a false result: nothing",
         L"<ROOT><PAM_RESULT>0</PAM_RESULT><PAM_RESID>30</PAM_RESID></ROOT>",
         {{20, 5, 1, 8}}},
        {"no power: the binding deleted", L"<ROOT><PAM_RESID>0</PAM_RESID></ROOT>", {}},
        {"no power and no binding: nothing", L"<ROOT><PAM_RESID>0</PAM_RESID></ROOT>", {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        selection.answer = step.answer;
        CString answer = attach(L"20", L"5");
        // The step with the false result is recognised by the word in its name, so renaming it
        // changes what is checked. For the others the action hands back the selection's own
        // answer.
        if (std::string(step.name).find("false") == std::string::npos) {
            EXPECT_EQ(answer, CString(step.answer)) << "the selection's answer";
        }
        EXPECT_EQ(Rows(bound), step.rows);
    }
}

// Unlike the role actions, which answer with an error text, this one shows a box and answers with
// empty text. It stops before the selection, so the user is not asked for a power that could not
// be bound.
TEST_F(UserActionsTest, AttachWithoutThePermissionTemplates) {
    EXPECT_EQ(
        Invoke(L"CallAttachResInsToPowerID",
               {{L"PAM_ATTACHRESID", L"20"}, {L"PAM_ATTACHRESINSID", L"5"}, {L"PAM_SELECTACTINSID", L"60"}}),
        CString());
    EXPECT_EQ(BoxTexts(), std::vector<CString>{L"应用软件未配置系统权限管理模块功能"});
    EXPECT_EQ(selection.calls, 0);
}
