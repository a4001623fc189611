// One user logged on at two desks through OrvoComSvr: the user stays 在线 in the users page until
// the last of the two logs off, and a session logged off is closed while the other goes on.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include "SharedServerWorld.h"

namespace {

class SharedLogoutTest : public SharedServerWorld {
protected:
    CString Logout(const CString& token) {
        COXXMLParam document;
        document.SetStringParam(L"PAM_SESSIONTOKEN", token);
        return Call(L"GUID_POWERICESERVER", L"LogoutAppServer", document);
    }
    // A plain read through the session: its answer's "PAM_RESULT", the refusal's text otherwise.
    CString DatabaseType(const CString& token) {
        COXXMLParam document;
        document.SetStringParam(L"PAM_SESSIONTOKEN", token);
        const CString answer = Call(L"GUID_OVSQLICESERVER", L"GetConnDatabaseType", document);
        COXXMLReturnError status(answer.GetString());
        if (!status.IsSuccessed())
            return status.GetErrorString();
        COXObject result;
        result.FromXML(answer);
        return result.GetValue(L"PAM_RESULT");
    }
    bool Succeeded(const CString& answer) {
        return !answer.IsEmpty() && COXXMLReturnError(answer.GetString()).IsSuccessed();
    }
    std::string Online() { return db.Scalar("SELECT ONLINEFLAG FROM SYSUSER WHERE LOGONNAME='admin'"); }
};

// The first desk's log-off set admin's ONLINEFLAG to 0 while the second desk was still logged on,
// so the users page showed admin off line.
TEST_F(SharedLogoutTest, AUserStaysOnlineUntilTheLastOfItsSessionsLogsOff) {
    ASSERT_EQ(Online(), "1");
    ASSERT_EQ(DatabaseType(first), L"3");

    EXPECT_TRUE(Succeeded(Logout(first)));
    EXPECT_EQ(Online(), "1") << "the second desk is still logged on";
    EXPECT_NE(DatabaseType(first), L"3") << "the first desk's session is closed";
    EXPECT_EQ(DatabaseType(second), L"3");

    EXPECT_TRUE(Succeeded(Logout(second)));
    EXPECT_EQ(Online(), "0");
    EXPECT_NE(DatabaseType(second), L"3");
}

// The sessions outlive a restart of the server, and so does the logon they stand for: a desk that
// logs off afterwards ends it.
TEST_F(SharedLogoutTest, ALogOffAfterARestartOfTheServerEndsTheLogon) {
    ASSERT_EQ(server->Stop(SIGTERM), 0) << server->Output();
    setenv("ORVO_ADMIN_PASSWORD", kSharedAdminPassword, 1);
    const bool started = server->Start();
    unsetenv("ORVO_ADMIN_PASSWORD");
    ASSERT_TRUE(started) << server->Output();
    ASSERT_EQ(DatabaseType(first), L"3");

    EXPECT_TRUE(Succeeded(Logout(first)));
    EXPECT_EQ(Online(), "1");
    EXPECT_TRUE(Succeeded(Logout(second)));
    EXPECT_EQ(Online(), "0");
}

}  // namespace
