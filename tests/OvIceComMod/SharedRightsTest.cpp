// An administrator and a user on one application database through OrvoComSvr as a process of its
// own. The shipped site acts ask for the power of site work, which the user holds and the sites
// template asks for too: the user runs the site actions. When the administrator takes the grant
// away through the server, the user's next action is refused with the server's message and changes
// nothing, while the administrator's session still runs it. Before, the server ran the site actions
// for any session, and kept a grant it had read for the life of the process.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <string>

#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OvAppDBAMod/IDbConnection.h"
#include "SharedServerWorld.h"

namespace {

constexpr int kNews = 3001;
const std::string kNoRight = "没有权限执行该站点操作";

// A text the client's call answered: empty when it ran.
std::string Outcome(int ok, const CString& error) {
    return ok == 1 ? std::string() : error.IsEmpty() ? std::string("failed") : error.ToUtf8().GetString();
}

CStringArray Values(std::initializer_list<const wchar_t*> values) {
    CStringArray bound;
    for (const wchar_t* value : values)
        bound.Add(value);
    return bound;
}

class SharedRightsTest : public SharedServerWorld {
protected:
    CString Spider(const CString& token, const wchar_t* action, COXXMLParam& document) {
        document.SetStringParam(L"PAM_SESSIONTOKEN", token);
        return Call(L"GUID_SPIDERICESERVER", action, document);
    }

    // A new site saved by the administrator; its id.
    int NewSite(const wchar_t* url) {
        COXObject values;
        values.SetAt(L"SiteName", L"Site");
        values.SetAt(L"SiteURL", url);
        values.SetAt(L"SYSRESID", COXStringHelper::toString(kNews));
        values.SetAt(L"HASHCODE", CString(L"hash-") + url);
        values.SetAt(L"EnableFlag", L"1");
        COXMarkup rule;
        rule.AddElem(L"ROOT");
        rule.IntoElem();
        rule.AddElem(L"SPIDERSITEINFO", COXStringHelper::toString(&values));
        rule.OutOfElem();
        values.SetAt(L"SITERULE", rule.TakeDoc());
        COXXMLParam document;
        document.SetIntParam(L"PAM_SITEID", 0);
        document.SetIntParam(L"PAM_SQLEXEPOS", 1);
        document.SetStringParam(L"PAM_RESINSTPROPS", COXStringHelper::toString(&values));
        const CString answer = Spider(first, L"SaveSpiderSiteInfo", document);
        COXXMLParam result;
        EXPECT_TRUE(COXXMLReturnError(answer.GetString()).IsSuccessed() && result.InitFromXML(answer))
            << answer.ToUtf8().GetString();
        return result.GetIntParam(L"PAM_RESULT");
    }

    // The user "clerk", registered by the administrator; its id.
    int RegisterClerk() {
        COXObject user;
        user.SetAt(L"LOGONNAME", L"clerk");
        user.SetAt(L"LOGONPSWD", L"clerk-pass-1");
        user.SetAt(L"USERNAME", L"Clerk");
        user.SetAt(L"ENABLEFLAG", L"1");
        COXXMLParam document;
        document.SetStringParam(L"PAM_SESSIONTOKEN", first);
        document.SetStringParam(L"PAM_RESINSTPROPS", COXStringHelper::toString(&user));
        const CString answer = Call(L"GUID_POWERICESERVER", L"RegisterAppUser", document);
        COXObject row;
        EXPECT_TRUE(COXXMLReturnError(answer.GetString()).IsSuccessed() && row.FromXML(answer))
            << answer.ToUtf8().GetString();
        return COXStringHelper::ParseINT(row.GetValue(L"USERID"));
    }

    CString LogonClerk() {
        COXObject info;
        info.SetAt(L"PAM_LOGONNAME", L"clerk");
        info.SetAt(L"PAM_LOGONPSWD", L"clerk-pass-1");
        info.SetAt(L"PAM_MACHINENAME", L"desk2");
        info.SetAt(L"PAM_CLIENTVER", L"1.0");
        COXXMLParam document;
        document.SetStringParam(L"PAM_LOGONINFO", COXStringHelper::toString(&info));
        COXObject user;
        user.FromXML(Call(L"GUID_POWERICESERVER", L"LogonAppServer", document));
        EXPECT_EQ(user.GetValue(L"PAM_SESSIONADMIN"), L"0");
        return user.GetValue(L"PAM_SESSIONTOKEN");
    }

    // The site actions a user runs on a site, as the client sends them.
    struct Action {
        const char* what;
        const wchar_t* name;
        bool list;  // the site goes as "SPIDERSITEIDS", else as "PAM_SITEID"
        const wchar_t* flag;
        const wchar_t* value;
    };
    static constexpr Action kActions[] = {
        {"read", L"ReadSpiderSiteInfo", false, L"PAM_SITEATPOS", L"1"},
        {"reset", L"ResetSpiderWebSite", true, nullptr, nullptr},
        {"disable", L"EnableSpiderWebSite", true, L"ENABLESITE", L"0"},
        {"clear the url log", L"ClearSpiderSiteLog", true, nullptr, nullptr},
        {"status", L"SetSiteSpiderStatus", false, L"SPIDERSTATUS", L"0"},
        {"delete", L"DeleteSpiderWebSite", true, L"PAM_SITEATPOS", L"1"},
    };
    // The action's answer: empty text when it ran, else its error text.
    std::string Run(const CString& token, const Action& action, int siteId) {
        COXXMLParam document;
        if (action.list)
            document.SetStringParam(L"SPIDERSITEIDS", COXStringHelper::toString(siteId));
        else
            document.SetIntParam(L"PAM_SITEID", siteId);
        if (action.flag)
            document.SetStringParam(action.flag, action.value);
        COXXMLReturnError reply(Spider(token, action.name, document).GetString());
        return reply.IsSuccessed() ? std::string() : CString(reply.GetErrorString()).ToUtf8().GetString();
    }

    std::string Stored(int siteId) {
        return db.Scalar(
            "SELECT CONCAT(ENABLEFLAG,'/',PAGESCANED,'/',SPIDERSTATUS) FROM SYSSPIDERSITE WHERE SITEID=" +
            std::to_string(siteId));
    }

    // A write a session sends, as the client sends it: empty text when it ran, else its error text.
    using Write = std::function<std::string(COXSQLClient&)>;
    std::string Send(const CString& token, const Write& write) {
        SetRemoteSessionToken(token);
        std::string answer = write(sql);
        SetRemoteSessionToken(L"");
        return answer;
    }

    // The server's configuration changed while it is stopped, then started again.
    void RestartWith(const std::string& statements) {
        ASSERT_EQ(server->Stop(SIGTERM), 0) << server->Output();
        sqlite3* config = nullptr;
        ASSERT_EQ(
            sqlite3_open((folder.path() / "server" / "config" / "OrvoComSvr.dll").string().c_str(), &config),
            SQLITE_OK);
        char* message = nullptr;
        const int status = sqlite3_exec(config, statements.c_str(), nullptr, nullptr, &message);
        std::string text = message ? message : "";
        sqlite3_free(message);
        sqlite3_close(config);
        ASSERT_EQ(status, SQLITE_OK) << text;
        setenv("ORVO_ADMIN_PASSWORD", kSharedAdminPassword, 1);
        const bool started = server->Start();
        unsetenv("ORVO_ADMIN_PASSWORD");
        ASSERT_TRUE(started) << server->Output();
    }
};

TEST_F(SharedRightsTest, ARightTheAdministratorTakesAwayIsRefusedAtTheUsersNextActionAndChangesNothing) {
    const int clerkId = RegisterClerk();
    ASSERT_GT(clerkId, 0);

    // The shipped site acts ask for the power "POW_SITES" (4); its copy in the application
    // database is 10900, the user holds it, and the sites template asks for it too.
    ASSERT_TRUE(
        db.Run("INSERT INTO SYSPOWER(POWERID, POWERCODE, POWERNAME, POWERTYPE) VALUES(10900, 'POW_SITES', "
               "'site work', 3)"));
    ASSERT_TRUE(db.Run("INSERT INTO SYSUSER2POWER(RECORDID, USERID, POWERID, AVAILABLE) VALUES(10900, " +
                       std::to_string(clerkId) + ", 10900, 1)"));
    RestartWith(
        "INSERT INTO SYSAPPPARAM VALUES(10901,'ENABLEPOWER','1',0,0,0,10901,0,'');"
        "UPDATE SYSPOWER SET PEERID=10900 WHERE POWERID=4;"
        "UPDATE SYSRESTEMPL SET RESPROP='<ROOT><BROWSEPOWERID>10900</BROWSEPOWERID><MODIFYPOWERID>10900"
        "</MODIFYPOWERID><DELETEPOWERID>10900</DELETEPOWERID></ROOT>' WHERE SYSRESCODE='RES_SYSSPIDERSITE';");
    ASSERT_FALSE(HasFatalFailure());
    const CString clerk = LogonClerk();
    ASSERT_FALSE(clerk.IsEmpty());

    const int site = NewSite(L"http://127.0.0.1/kept");
    ASSERT_GT(site, 0);
    for (const Action& action : kActions) {
        if (std::string(action.what) == "delete")
            continue;  // the site stays for the refusals below
        EXPECT_EQ(Run(clerk, action, site), "") << action.what;
    }

    // The administrator takes the grant away through the server.
    SetRemoteSessionToken(first);
    CString error;
    ASSERT_EQ(sql.ExecuteSQL(L"DELETE FROM SYSUSER2POWER WHERE RECORDID=10900", 1, &error, nullptr), 1)
        << error.ToUtf8().GetString();
    SetRemoteSessionToken(L"");

    ASSERT_TRUE(db.Run("UPDATE SYSSPIDERSITE SET ENABLEFLAG=1, PAGESCANED=1, SPIDERSTATUS=3 WHERE SITEID=" +
                       std::to_string(site)));
    for (const Action& action : kActions) {
        EXPECT_EQ(Run(clerk, action, site), kNoRight) << action.what;
        EXPECT_EQ(Stored(site), "1/1/3") << action.what;
    }

    // The administrator's session still runs them.
    for (const Action& action : kActions)
        EXPECT_EQ(Run(first, action, site), "") << action.what;
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM SYSSPIDERSITE WHERE SITEID=" + std::to_string(site)), "0");
}

// A client whose permission tables were never uploaded asks for a right by its code. With the
// application database away (here: SYSPOWER unreadable) the server answered as for a right nobody
// holds, and the client said "您没有权限使用 [...] 功能" on every action, the administrator's too. The
// server says it cannot read it; once the table reads again the right is answered.
TEST_F(SharedRightsTest, ARightAskedByCodeThatCannotBeLookedUpIsAnErrorNotARefusal) {
    auto ask = [&] {
        COXXMLParam document;
        document.SetStringParam(L"PAM_SESSIONTOKEN", first);
        document.SetIntParam(L"PAM_USERID", 1);
        document.SetIntParam(L"PAM_POWERID", 0);
        document.SetStringParam(L"PAM_POWERCODE", L"POW_SITES");
        return Call(L"GUID_POWERICESERVER", L"GetPower", document);
    };
    ASSERT_TRUE(db.Run("ALTER TABLE SYSPOWER RENAME TO SYSPOWERAWAY"));
    const CString away = ask();
    EXPECT_FALSE(away.IsEmpty()) << "answered as a right nobody holds";
    EXPECT_FALSE(COXXMLReturnError(away.GetString()).IsSuccessed()) << away.ToUtf8().GetString();
    ASSERT_TRUE(db.Run("ALTER TABLE SYSPOWERAWAY RENAME TO SYSPOWER"));
    const CString back = ask();
    EXPECT_TRUE(back.IsEmpty() || COXXMLReturnError(back.GetString()).IsSuccessed())
        << back.ToUtf8().GetString();
}

// Through the server too, the administrator cannot switch their own account off, nor take the role
// over users from its last holder; once the clerk holds it as well, the role goes.
TEST_F(SharedRightsTest, TheLastAdministratorIsKeptThroughTheServer) {
    constexpr int kUsers = 3011;
    constexpr int kUserRoles = 3015;
    const int clerkId = RegisterClerk();
    ASSERT_GT(clerkId, 0);
    const std::string adminLink = db.Scalar(
        "SELECT RECORDID FROM SYSUSER2ROLE WHERE ROLEID = 1 AND USERID = "
        "(SELECT USERID FROM SYSUSER WHERE LOGONNAME = 'admin')");
    ASSERT_FALSE(adminLink.empty());
    const int adminId = std::stoi(db.Scalar("SELECT USERID FROM SYSUSER WHERE LOGONNAME = 'admin'"));
    EXPECT_EQ(Send(first,
                   [&](COXSQLClient& c) {
                       COXObject record;
                       record.SetAt(L"ENABLEFLAG", L"0");
                       CString error;
                       return Outcome(c.UpdateResTableRecord(kUsers, adminId, &record, 1, 0, &error, nullptr),
                                      error);
                   }),
              "不能停用当前登录的用户自己");
    auto removeAdminsRole = [&](COXSQLClient& c) {
        CString error;
        return Outcome(c.DeleteResTableRecord(kUserRoles, std::stoi(adminLink), 1, 0, &error), error);
    };
    EXPECT_EQ(Send(first, removeAdminsRole), "此操作后将没有可以管理用户的启用用户，未保存");
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM SYSUSER2ROLE WHERE RECORDID = " + adminLink), "1");
    EXPECT_EQ(db.Scalar("SELECT ENABLEFLAG FROM SYSUSER WHERE USERID = " + std::to_string(adminId)), "1");
    ASSERT_TRUE(db.Run("INSERT INTO SYSUSER2ROLE(RECORDID, USERID, ROLEID) VALUES(10920, " +
                       std::to_string(clerkId) + ", 1)"));
    EXPECT_EQ(Send(first, removeAdminsRole), "");
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM SYSUSER2ROLE WHERE RECORDID = " + adminLink), "0");
}

}  // namespace

namespace {

// The news sheet and the sites template ask for a power of their own to add, modify and delete
// records; the user does not hold it. Every way a client writes those records through the server
// is refused with the record action's text and changes nothing: the record actions, and the raw
// statements a client sends (a publishing mark, a run's start, a batch, a long text), which the
// server ran for any session. Once the administrator grants the power, each runs.
TEST_F(SharedRightsTest, RecordWritesOfAUserWithoutTheSheetsRightAreRefusedOnEveryRouteAndRunOnceGranted) {
    const int clerkId = RegisterClerk();
    ASSERT_GT(clerkId, 0);
    ASSERT_TRUE(db.Run(
        "INSERT INTO SYSPOWER(POWERID, POWERCODE, POWERNAME, POWERTYPE) VALUES(10910, 'POW_NEWSWRITE', "
        "'news writes', 3)"));
    ASSERT_TRUE(db.Run(
        "INSERT INTO NEWS(RECID, NEWSTITLE, NEWSCONTENT) VALUES(21, 'kept', 'body'), (22, 'kept', 'body'), "
        "(23, 'kept', 'body'), (24, 'kept', 'body'), (25, 'kept', 'body'), (26, 'kept', 'body')"));
    RestartWith(
        "INSERT INTO SYSAPPPARAM VALUES(10911,'ENABLEPOWER','1',0,0,0,10911,0,'');"
        "UPDATE SYSRESTEMPL SET RESPROP='<ROOT><ADDNEWPOWERID>10910</ADDNEWPOWERID><MODIFYPOWERID>10910"
        "</MODIFYPOWERID><DELETEPOWERID>10910</DELETEPOWERID></ROOT>' WHERE SYSRESCODE IN ('RES_NEWS', "
        "'RES_SYSSPIDERSITE');");
    ASSERT_FALSE(HasFatalFailure());
    const CString clerk = LogonClerk();
    ASSERT_FALSE(clerk.IsEmpty());
    const int site = NewSite(L"http://127.0.0.1/started");
    ASSERT_GT(site, 0);
    ASSERT_TRUE(
        db.Run("UPDATE SYSSPIDERSITE SET SPIDERSTATUS=0, ENABLEFLAG=1 WHERE SITEID=" + std::to_string(site)));
    const std::string siteText = std::to_string(site);

    struct Case {
        const char* what;
        Write write;
        std::string refusal;  // the start of the refusal's text
        std::string probe;    // what the write changes
        std::string before;
        std::string after;
    };
    const Case cases[] = {
        {"insert",
         [](COXSQLClient& c) {
             CString error;
             return Outcome(c.ExecuteSQL(L"INSERT INTO NEWS(RECID, NEWSTITLE) VALUES(?, ?)",
                                         Values({L"31", L"raw"}), 1, &error, nullptr),
                            error);
         },
         "没有新增 新闻 记录的权限", "SELECT COUNT(*) FROM NEWS WHERE RECID=31", "0", "1"},
        {"publishing mark",
         [](COXSQLClient& c) {
             CString error;
             return Outcome(c.ExecuteSQL(L"UPDATE NEWS SET NEWSTITLE=? WHERE RECID=?",
                                         Values({L"marked", L"21"}), 1, &error, nullptr),
                            error);
         },
         "您没有修改 新闻 记录的权限", "SELECT NEWSTITLE FROM NEWS WHERE RECID=21", "kept", "marked"},
        {"delete",
         [](COXSQLClient& c) {
             CString error;
             return Outcome(
                 c.ExecuteSQL(L"DELETE FROM NEWS WHERE RECID=?", Values({L"22"}), 1, &error, nullptr), error);
         },
         "您没有删除 新闻 记录的权限", "SELECT COUNT(*) FROM NEWS WHERE RECID=22", "1", "0"},
        {"run start",
         [site](COXSQLClient& c) {
             CString error;
             return Outcome(
                 c.ExecuteSQL(L"UPDATE SYSSPIDERSITE SET SPIDERSTATUS=1 WHERE SITEID=? AND ENABLEFLAG=1",
                              Values({COXStringHelper::toString(site).GetString()}), 1, &error, nullptr),
                 error);
         },
         "您没有修改 采集站点 记录的权限", "SELECT SPIDERSTATUS FROM SYSSPIDERSITE WHERE SITEID=" + siteText,
         "0", "1"},
        {"batch",
         [](COXSQLClient& c) {
             EXESQLITEM item;
             item.SQL = L"DELETE FROM NEWS WHERE RECID=23";
             CArray<EXESQLITEM*> items;
             items.Add(&item);
             CString error;
             return Outcome(c.ExecuteBatchSQL(&items, 1, &error, 1), error);
         },
         "您没有删除 新闻 记录的权限", "SELECT COUNT(*) FROM NEWS WHERE RECID=23", "1", "0"},
        {"long text",
         [](COXSQLClient& c) {
             const char body[] = "new body";
             CString error;
             return Outcome(
                 c.SetDBBlob(L"NEWS", L"NEWSCONTENT", L"RECID=26", 1, reinterpret_cast<const BYTE*>(body),
                             static_cast<int>(sizeof body - 1), 1, &error),
                 error);
         },
         "您没有修改 新闻 记录的权限", "SELECT NEWSCONTENT FROM NEWS WHERE RECID=26", "body", "new body"},
        {"record add",
         [](COXSQLClient& c) {
             COXObject record;
             record.SetAt(L"NEWSTITLE", L"added");
             int id = 0;
             CString error;
             return Outcome(c.AddNewResTableRecord(kNews, &id, &record, 1, 0, &error, nullptr), error);
         },
         "没有新增 新闻 记录的权限", "SELECT COUNT(*) FROM NEWS WHERE NEWSTITLE='added'", "0", "1"},
        {"record update",
         [](COXSQLClient& c) {
             COXObject record;
             record.SetAt(L"NEWSTITLE", L"edited");
             CString error;
             return Outcome(c.UpdateResTableRecord(kNews, 24, &record, 1, 0, &error, nullptr), error);
         },
         "您没有修改", "SELECT NEWSTITLE FROM NEWS WHERE RECID=24", "kept", "edited"},
        {"record delete",
         [](COXSQLClient& c) {
             CString error;
             return Outcome(c.DeleteResTableRecord(kNews, 25, 1, 0, &error), error);
         },
         "您没有删除", "SELECT COUNT(*) FROM NEWS WHERE RECID=25", "1", "0"},
    };
    auto reads = [&](const CString& token) {
        return Send(token, [](COXSQLClient& c) {
            CString error;
            return c.ReadIntegerField(L"SELECT COUNT(*) AS N FROM NEWS", L"N", 1, &error) > 0
                       ? std::string()
                       : "read: " + std::string(error.ToUtf8().GetString());
        });
    };

    EXPECT_EQ(reads(clerk), "");
    for (const Case& each : cases) {
        const std::string answer = Send(clerk, each.write);
        EXPECT_EQ(answer.substr(0, each.refusal.size()), each.refusal) << each.what << ": " << answer;
        EXPECT_EQ(db.Scalar(each.probe), each.before) << each.what;
    }

    // The administrator grants the power through the server.
    const std::string grant = Send(first, [clerkId](COXSQLClient& c) {
        CString error;
        return Outcome(
            c.ExecuteSQL(
                L"INSERT INTO SYSUSER2POWER(RECORDID, USERID, POWERID, AVAILABLE) VALUES(?, ?, ?, 1)",
                Values({L"10912", COXStringHelper::toString(clerkId).GetString(), L"10910"}), 1, &error,
                nullptr),
            error);
    });
    ASSERT_EQ(grant, "");
    for (const Case& each : cases) {
        EXPECT_EQ(Send(clerk, each.write), "") << each.what;
        EXPECT_EQ(db.Scalar(each.probe), each.after) << each.what;
    }
    EXPECT_EQ(reads(clerk), "");
}

}  // namespace
