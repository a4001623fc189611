// The remote logoff of a user logged on at several desks: each desk's session row is closed at its
// own logoff, and the user is logged out by the last desk's logoff or when the last session is
// dropped as idle.
#include <gtest/gtest.h>

#include <ctime>

#include "RemoteWorld.h"

namespace {

class RemoteLogoutTest : public RemoteWorld {
protected:
    void SetUp() override {
        RemoteWorld::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        power.EnableDataLog(1);
        SetSysParam(L"RMTSESSIONIDLEHOURS", L"1");
        GetRemoteSessionTable().SetClock([this] { return now; });
    }
    void TearDown() override {
        GetRemoteSessionTable().SetClock([] { return static_cast<int64_t>(std::time(nullptr)); });
        RemoteWorld::TearDown();
    }

    CString Logoff(const CString& token) {
        return ErrorText(CallAs(token, L"GUID_POWERICESERVER", L"LogoutAppServer", {}));
    }
    // A call through the session: empty text when the session let it run.
    CString Use(const CString& token) {
        return ErrorText(CallAs(token, L"GUID_OVSQLICESERVER", L"GetConnDatabaseType", {}));
    }
    CString Online() { return Rows(L"SELECT ONLINEFLAG FROM SYSUSER ORDER BY USERID", {L"ONLINEFLAG"}); }
    CString Sessions() {
        return Rows(L"SELECT USERID, LOGOUTTIME FROM SYSSESSION ORDER BY SESSIONID",
                    {L"USERID", L"LOGOUTTIME"});
    }

    int64_t now = std::time(nullptr);
};

// Alice at desks A and B, bob at his. The first desk's row never got its LOGOUTTIME (the logout
// closed the user's latest row), and when desk B was killed its session was later dropped as idle
// without logging alice out: the users page showed her online for good.
TEST_P(RemoteLogoutTest, TheLastDesksSessionLogsTheUserOutAlsoWhenDroppedAsIdle) {
    const CString deskA = Token(L"alice", L"pw1");
    const CString deskB = Token(L"alice", L"pw1");
    const CString bob = Token(L"bob", L"pw2");
    ASSERT_EQ(Online(), L"1;1");

    clock.Set(UtcTime(2012, 3, 2, 15, 0, 0));
    EXPECT_EQ(Logoff(deskA), L"");
    EXPECT_EQ(Online(), CString(L"1;1")) << "alice is still logged on at desk B";
    EXPECT_EQ(Sessions(), CString(L"1|2012-03-02 15:00:00;1|;2|"));
    EXPECT_EQ(Use(deskA), kNoSession);
    EXPECT_EQ(Use(deskB), L"");

    // Desk B is killed; bob goes on working.
    now += 3000;
    EXPECT_EQ(Use(bob), L"");
    clock.Set(UtcTime(2012, 3, 2, 16, 0, 0));
    now += 3600 - 3000 + 60;
    EXPECT_EQ(Use(bob), L"");
    EXPECT_EQ(Online(), CString(L"0;1"));
    EXPECT_EQ(Sessions(), CString(L"1|2012-03-02 15:00:00;1|2012-03-02 16:00:00;2|"));
    EXPECT_EQ(Use(deskB), kNoSession);

    // The last desk's logoff.
    clock.Set(UtcTime(2012, 3, 2, 17, 0, 0));
    EXPECT_EQ(Logoff(bob), L"");
    EXPECT_EQ(Online(), CString(L"0;0"));
    EXPECT_EQ(Sessions(), CString(L"1|2012-03-02 15:00:00;1|2012-03-02 16:00:00;2|2012-03-02 17:00:00"));
}

INSTANTIATE_TEST_SUITE_P(SQLite, RemoteLogoutTest, ::testing::Values(Engine::SQLite), EngineName);

}  // namespace
