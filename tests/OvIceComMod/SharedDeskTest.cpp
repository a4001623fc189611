// The desks of remote sessions: OrvoComSvr keeps a row of SYSUSERDESK for each session it holds, so
// the user's on-line mark follows the sessions as it follows the desks of programs in process.
// Before, a remote session held no desk: a dead desk of the user ended elsewhere took the user off
// line while the session worked, and a killed client kept its user on line until its session was
// closed as idle (a day), also after the user's other desk logged off.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>

#include "OrvoCmnDll/foundation/OXProgramBeat.h"
#include "OvComServer/RemoteSessionTable.h"
#include "SharedServerWorld.h"

namespace {

// The sessions are those of clients that beat, as the program's do: a client that never beat (an
// older one) keeps its desk while its session is open, also across a restart of the server.
class SharedDeskTest : public SharedServerWorld {
protected:
    void SetUp() override {
        SharedServerWorld::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(Beat(first));
        ASSERT_TRUE(Beat(second));
    }
    // A logon whose client beats once.
    CString BeatingLogon() {
        const CString token = Logon();
        EXPECT_TRUE(Beat(token));
        return token;
    }
    bool Beat(const CString& token) {
        COXXMLParam document;
        document.SetStringParam(L"PAM_SESSIONTOKEN", token);
        const CString answer = Call(L"GUID_POWERICESERVER", L"BeatAppSession", document);
        return COXXMLReturnError(answer.GetString()).IsSuccessed();
    }
    static std::string Narrow(const CString& text) { return text.ToUtf8().GetString(); }
    // The end of the desk key of the token's session.
    static std::string KeyEnd(const CString& token) { return "-" + Narrow(HashSessionToken(token).Left(16)); }
    // "admin|fresh" or "admin|stale" for the session's desk, empty text without one.
    std::string DeskOf(const CString& token) {
        return db.Scalar(
            "SELECT CONCAT(U.LOGONNAME, '|', CASE WHEN D.BEATTIME >= '" +
            Narrow(OXProgramBeat::FreshSinceText()) +
            "' THEN 'fresh' ELSE 'stale' END) FROM SYSUSERDESK D JOIN SYSUSER U ON U.USERID = D.USERID "
            "WHERE D.DESKKEY LIKE '%" +
            KeyEnd(token) + "'");
    }
    std::string Online() { return db.Scalar("SELECT ONLINEFLAG FROM SYSUSER WHERE LOGONNAME='admin'"); }
    std::string AdminId() { return db.Scalar("SELECT USERID FROM SYSUSER WHERE LOGONNAME='admin'"); }
    bool Logout(const CString& token) {
        COXXMLParam document;
        document.SetStringParam(L"PAM_SESSIONTOKEN", token);
        const CString answer = Call(L"GUID_POWERICESERVER", L"LogoutAppServer", document);
        return !answer.IsEmpty() && COXXMLReturnError(answer.GetString()).IsSuccessed();
    }
    // The session's last use in the server's store and its desk's time moved back so many minutes
    // (the server stopped meanwhile); the desk's time written in *beatTime (may be null).
    void Back(const CString& token, int usedMinutes, int beatMinutes, std::string* beatTime = nullptr) {
        const long long now = OXProgramBeat::NowSeconds();
        sqlite3* store = nullptr;
        const std::string path = (folder.path() / "server" / "appdat" / "remotesessions.db").string();
        ASSERT_EQ(sqlite3_open(path.c_str(), &store), SQLITE_OK);
        const std::string update =
            "UPDATE REMOTESESSION SET LASTUSED=" + std::to_string(now - usedMinutes * 60) +
            " WHERE TOKENHASH='" + Narrow(HashSessionToken(token)) + "'";
        EXPECT_EQ(sqlite3_exec(store, update.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        EXPECT_EQ(sqlite3_changes(store), 1);
        sqlite3_close(store);
        const std::string beat = Narrow(OXProgramBeat::TimeText(now - beatMinutes * 60));
        if (beatTime)
            *beatTime = beat;
        ASSERT_TRUE(db.Run("UPDATE SYSUSERDESK SET BEATTIME='" + beat + "' WHERE DESKKEY LIKE '%" +
                           KeyEnd(token) + "'"));
    }
    std::string BeatTime(const CString& token) {
        return db.Scalar("SELECT BEATTIME FROM SYSUSERDESK WHERE DESKKEY LIKE '%" + KeyEnd(token) + "'");
    }
    // The session's client gone for eleven minutes.
    void Unused(const CString& token) { Back(token, 11, 11); }
    // Stops the server, runs the statements on its configuration and starts it again.
    void RestartWith(const std::string& statements) {
        ASSERT_EQ(server->Stop(SIGTERM), 0) << server->Output();
        sqlite3* config = nullptr;
        ASSERT_EQ(
            sqlite3_open((folder.path() / "server" / "config" / "OrvoComSvr.dll").string().c_str(), &config),
            SQLITE_OK);
        char* message = nullptr;
        const int status = sqlite3_exec(config, statements.c_str(), nullptr, nullptr, &message);
        const std::string text = message ? message : "";
        sqlite3_free(message);
        sqlite3_close(config);
        ASSERT_EQ(status, SQLITE_OK) << text;
        Start();
    }
    // A call of the session's client that is no beat (its answer does not matter).
    void Used(const CString& token) {
        COXXMLParam document;
        document.SetStringParam(L"PAM_SESSIONTOKEN", token);
        document.SetStringParam(L"PAM_POWERCODE", L"POW_SITES");
        Call(L"GUID_POWERICESERVER", L"GetPower", document);
    }
    void Start() {
        setenv("ORVO_ADMIN_PASSWORD", kSharedAdminPassword, 1);
        const bool started = server->Start();
        unsetenv("ORVO_ADMIN_PASSWORD");
        ASSERT_TRUE(started) << server->Output();
    }
};

// Each session holds a desk from its logon to its logoff, and a dead desk of the user that another
// desk's start ends leaves the user on line while a session works.
TEST_F(SharedDeskTest, EachSessionHoldsADeskThatKeepsItsUserOnLine) {
    EXPECT_EQ(DeskOf(first), "admin|fresh");
    EXPECT_EQ(DeskOf(second), "admin|fresh");
    ASSERT_EQ(Online(), "1");

    // A program in process killed while admin worked there: its desk untold for eleven minutes.
    const std::string stale = Narrow(OXProgramBeat::TimeText(OXProgramBeat::NowSeconds() - 11 * 60));
    ASSERT_TRUE(
        db.Run("INSERT INTO SYSUSERDESK (DESKKEY, USERID, BEATTIME, SESSIONID) VALUES ('killed-desk', " +
               AdminId() + ", '" + stale + "', 0)"));
    const CString third = BeatingLogon();  // another desk starts
    EXPECT_EQ(db.Scalar("SELECT DESKKEY FROM SYSUSERDESK WHERE DESKKEY='killed-desk'"), "")
        << "the dead desk is ended";
    EXPECT_EQ(Online(), "1") << "the sessions keep admin on line";

    const struct Step {
        const char* name;
        const CString* token;
        const char* online;
    } steps[] = {{"the first logs off", &first, "1"},
                 {"the second logs off", &second, "1"},
                 {"the third logs off", &third, "0"}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(Logout(*step.token));
        EXPECT_EQ(DeskOf(*step.token), "");
        EXPECT_EQ(Online(), step.online);
    }
}

// A client killed (its session unused for eleven minutes) takes its user off line without waiting
// for the idle close, at once when the server starts again, also when its user works on at another
// desk and logs off there. A server killed and started again keeps the desks of live sessions.
TEST_F(SharedDeskTest, AKilledClientsDeskEndsAndAKilledServersDesksGoOn) {
    const struct Case {
        const char* name;
        bool firstKilled;
        bool secondLoggedOff;     // before the restart
        const char* onlineAfter;  // the restart
    } cases[] = {
        {"the killed client was the user's last desk", true, true, "0"},
        {"the user works on at another desk", true, false, "1"},
        {"no client killed, only the server", false, false, "1"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        if (row.secondLoggedOff) {
            ASSERT_TRUE(Logout(second));
        }
        server->Stop(SIGKILL);
        if (row.firstKilled)
            Unused(first);
        Start();
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(Online(), row.onlineAfter);
        EXPECT_EQ(DeskOf(first), row.firstKilled ? "" : "admin|fresh");
        EXPECT_EQ(DeskOf(second), row.secondLoggedOff ? "" : "admin|fresh");
        if (!row.secondLoggedOff) {
            EXPECT_TRUE(Logout(second));
            EXPECT_EQ(Online(), row.firstKilled ? "0" : "1");
        }
        if (!row.firstKilled) {
            EXPECT_TRUE(Logout(first));
            EXPECT_EQ(Online(), "0");
        }
        // The next case's desks.
        first = BeatingLogon();
        second = BeatingLogon();
    }
}

// The server tells a desk at its start while the session was used within two minutes: a desk
// untold for nine minutes is told now, one whose session was unused for three stays as it was (not
// yet gone). A beat of a token the server does not hold is refused.
TEST_F(SharedDeskTest, TheServerTellsTheDesksOfSessionsUsedWithinTwoMinutes) {
    server->Stop(SIGKILL);
    std::string firstBeat;
    std::string secondBeat;
    Back(first, 0, 9, &firstBeat);
    Back(second, 3, 9, &secondBeat);
    Start();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_GT(BeatTime(first), firstBeat);
    EXPECT_EQ(BeatTime(second), secondBeat);
    EXPECT_EQ(DeskOf(second), "admin|fresh");
    EXPECT_EQ(Online(), "1");

    COXXMLParam document;
    document.SetStringParam(L"PAM_SESSIONTOKEN",
                            L"0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF");
    const CString answer = Call(L"GUID_POWERICESERVER", L"BeatAppSession", document);
    COXXMLReturnError status(answer.GetString());
    EXPECT_FALSE(status.IsSuccessed());
    EXPECT_EQ(Narrow(status.GetErrorString()), "会话无效，请重新登录");
}

// With the data log on, a live session whose desk was ended while the server was away (its row
// closed as a program gone's) has its 登录会话 row open again once its desk is told again, so its
// logoff closes it. Before, the row kept the time of the desk's end for good.
TEST_F(SharedDeskTest, ASessionRowClosedWithItsDeskOpensAgainWhenTheDeskIsToldAgain) {
    RestartWith(
        "DELETE FROM SYSAPPPARAM WHERE PARAMNAME='ENABLEDATALOG';"
        "INSERT INTO SYSAPPPARAM VALUES(10991,'ENABLEDATALOG','1',0,0,0,10991,0,'');");
    ASSERT_FALSE(HasFatalFailure());
    const CString live = BeatingLogon();
    ASSERT_FALSE(live.IsEmpty());
    const std::string session =
        db.Scalar("SELECT SESSIONID FROM SYSUSERDESK WHERE DESKKEY LIKE '%" + KeyEnd(live) + "'");
    ASSERT_NE(session, "");
    ASSERT_NE(session, "0");
    const std::string logout =
        "SELECT CASE WHEN LOGOUTTIME IS NULL OR LOGOUTTIME='' THEN 'open' ELSE 'closed' END FROM SYSSESSION "
        "WHERE SESSIONID=" +
        session;
    ASSERT_EQ(db.Scalar(logout), "open");

    const struct Step {
        const char* name;
        bool usedBefore;  // the restart
        const char* desk;
        const char* row;
    } steps[] = {{"the server away eleven minutes", false, "", "closed"},
                 {"the client calls, the server starts again", true, "admin|fresh", "open"}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.usedBefore) {
            Used(live);
        }
        server->Stop(SIGKILL);
        if (!step.usedBefore)
            Unused(live);
        Start();
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(DeskOf(live), step.desk);
        EXPECT_EQ(db.Scalar(logout), step.row);
    }
    ASSERT_TRUE(Logout(live));
    EXPECT_EQ(db.Scalar(logout), "closed");
}

}  // namespace
