// The spider application world itself: all five modules answer in one application object.
#include "common/SpiderAppWorld.h"

#include "OrvoCmnDll/foundation/OXAppServices.h"

class SpiderAppWorldTest : public SpiderAppWorld {};

TEST_P(SpiderAppWorldTest, ModulesAnswerInOneApplication) {
    EXPECT_NE(GetSQLClient(), nullptr);
    EXPECT_EQ(GetSQLServer(), &service);
    EXPECT_NE(dynamic_cast<ISpiderServer*>(app.QueryInterface(L"GUID_OVSPIDERSERVER")), nullptr);
    SiteRulePtr site = MakeSite(L"w1", L"http://a.example/list");
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(site->GetSiteURL(), L"http://a.example/list");
    EXPECT_EQ(app.GetAppUserParam(L"AppDBConnMthd", L""), L"0");
}

ORVO_SPIDER_APP_SUITE(SpiderAppWorldTest);
