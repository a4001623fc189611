// The 网站新闻站点 card of a client of the communication server saving into a channel another user
// deleted after the card listed it: the program with "AppDBConnMthd" 1 to OrvoComSvr on 127.0.0.1
// in front of a MariaDB database runs the card's act, which says that the channel no longer exists
// and stores nothing (before, it said "选择的频道不是新闻表单", as for a channel of another sheet).
// A channel of another sheet keeps its own words, and a live news channel takes the site.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoSpiderWorld.h"
#include "RemoteClientWorld.h"
#include "common/MariaDBSession.h"
#include "common/MariaDBTestServer.h"

namespace {

const char kAdminPassword[] = "news-card-admin";
const char kEnvPort[] = "ORVO_NEWSCARD_PORT";
const char kEnvDatabase[] = "ORVO_NEWSCARD_DATABASE";

TEST(RemoteNewsCardChannelTest, AChannelAnotherUserDeletedIsSaidToBeGoneAndNothingIsStored) {
    remote_client::RunClientChild("RemoteNewsCardClient.DISABLED_*", "newscard", kAdminPassword, kEnvPort,
                                  kEnvDatabase);
}

using RemoteNewsCardClient = remote_client::ClientTest;

TEST_F(RemoteNewsCardClient, DISABLED_SavesIntoTheChannelsThatAreThere) {
    const char* port = std::getenv(kEnvPort);
    const char* database = std::getenv(kEnvDatabase);
    ASSERT_TRUE(port && database) << "started only by RemoteNewsCardChannelTest";
    StartRemote(port, kAdminPassword);
    ASSERT_FALSE(HasFatalFailure());

    // The other user's channels: one it deletes after this card listed it, one of another sheet,
    // and one kept.
    TestServer mysql;
    std::string reason;
    ASSERT_EQ(TestServer::Find(mysql, reason), 1) << reason;
    MariaDB db;
    ASSERT_TRUE(db.Connect(mysql, database));
    ASSERT_TRUE(
        db.Run("INSERT INTO SYSITEMINFO(ITEMID, PARENTID, ITEMNAME, SHEETID, AUTOUPDFLAG, ITEMORDER) VALUES"
               "(9760, 0, 'Deleted', 3001, 1, 9760), (9761, 0, 'Other sheet', 1, 1, 9761), "
               "(9762, 0, 'Kept', 3001, 1, 9762)"));
    ASSERT_TRUE(db.Run("DELETE FROM SYSITEMINFO WHERE ITEMID=9760"));

    const struct {
        const char* what;
        const wchar_t* channel;
        const wchar_t* answer;  // the error text, "(success)" when stored
    } cases[] = {
        {"a channel another user deleted", L"9760",
         L"站点所在的频道已不存在，可能已被其他用户删除，站点未保存，请重新选择频道"},
        {"a channel of another sheet", L"9761", L"选择的频道不是新闻表单"},
        {"a channel that is there", L"9762", L"(success)"},
    };
    int number = 0;
    for (const auto& one : cases) {
        SCOPED_TRACE(one.what);
        const std::string before = db.Scalar("SELECT COUNT(*) FROM SYSSPIDERSITE");
        COXObject site;
        site.SetAt(L"PAM_SITEURL",
                   CString(L"http://127.0.0.1:18751/news") + COXStringHelper::toString(++number) + L"/");
        site.SetAt(L"PAM_SITENAME", L"Loopback News");
        const CString answer = m_app.GetSpiderClientExp().ActInvoke(
            L"CallAddWebNewsSpiderSite",
            Context({{L"PAM_SAVETOUSERITEM", one.channel}, {L"PAM_SUBSITEPROPS", site.ToXML()}}));
        EXPECT_EQ(ErrorText(answer), CString(one.answer));
        const std::string filed = db.Scalar("SELECT COUNT(*) FROM SYSSPIDERSITE WHERE ITEMID=" +
                                            std::string(CString(one.channel).ToUtf8().GetString()));
        if (CString(one.answer) == L"(success)") {
            EXPECT_EQ(filed, "1");
        } else {
            EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM SYSSPIDERSITE"), before) << "nothing stored";
        }
    }
}

}  // namespace
