// The site wizard's page models against site rules made through the loaded spider module and an
// SQLite application database, with loopback pages for the access test.
#include <gtest/gtest.h>

#include "CrawlTestServer.h"
#include "OvSpiderMod/ui/rulecfg/model/WebSiteHtmlSpanPageModel.h"
#include "OvSpiderMod/ui/rulecfg/model/WebSiteInfoWizPageModel.h"
#include "common/SpiderAppWorld.h"

namespace {

using namespace SpiderRuleCfg;

constexpr const wchar_t* kSheetSql = L"SELECT 50 AS PAM_RECORDID, 'News' AS PAM_SHOWNAME "
                                     L"UNION ALL SELECT 60, 'Replies'";
// A channel of sheet 50 only: the macro is bound, never pasted.
constexpr const wchar_t* kItemSql = L"SELECT 7 AS PAM_RECORDID, 'Home' AS PAM_SHOWNAME WHERE 50 = CAST(@PAM_SPIDERSHEETID@ AS INTEGER)";

class WizardPageModelsTest : public SpiderAppWorld {
protected:
    void SetFlag(const wchar_t* name, const wchar_t* value) { app.SetAppRunTimeParam(name, value); }
};

TEST_P(WizardPageModelsTest, BaseInfoWithoutChannelQueryStoresNoChannel) {
    SiteRulePtr site = MakeSite(L"A", L"http://127.0.0.1/", 60, {{L"USERITEMID", L"9"}});
    CWebSiteInfoWizPageModel model;
    model.SetListQuery(kSheetSql, CString(), 1);
    model.Load(site.get());
    ASSERT_EQ(model.sheets.GetSize(), 2);
    EXPECT_EQ(model.sheetIndex, 1);  // the site's sheet
    EXPECT_FALSE(model.HasChannelQuery());
    EXPECT_TRUE(model.IsComplete());
    ASSERT_EQ(model.Save(), 1);
    EXPECT_EQ(site->GetUSERITEMID(), 0);
    EXPECT_EQ(site->GetSYSRESID(), 60);
}

TEST_P(WizardPageModelsTest, BaseInfoBindsTheSheetIntoTheChannelQuery) {
    SiteRulePtr site = MakeSite(L"A", L"http://127.0.0.1/", 0);
    CWebSiteInfoWizPageModel model;
    model.SetListQuery(kSheetSql, kItemSql, 1);
    model.SetPresetIDs(50, 7);
    model.Load(site.get());
    EXPECT_EQ(model.sheetIndex, 0);
    ASSERT_EQ(model.items.GetSize(), 1);
    EXPECT_EQ(model.itemIndex, 0);
    ASSERT_EQ(model.Save(), 1);
    EXPECT_EQ(site->GetUSERITEMID(), 7);
    model.FillItemList(60);  // no channel of that sheet
    EXPECT_EQ(model.items.GetSize(), 0);
    EXPECT_FALSE(model.IsComplete());
}

TEST_P(WizardPageModelsTest, BaseInfoChecksInTheirOrder) {
    struct Row {
        const wchar_t* name;
        const wchar_t* url;
        int cycle;
        const wchar_t* sheetSql;
        const wchar_t* itemSql;
        const wchar_t* errorId;
        const wchar_t* text;
    };
    const Row rows[] = {
        {L"", L"", 0, L"", L"", L"ID_SITEBASEINFO_INSITENAME", L"请输入一个用于标识该站点的名称"},
        {L"n", L"  ", 0, L"", L"", L"ID_SITEBASEINFO_INSITEURL", L"请输入该站点的采集入口地址"},
        {L"n", L"http://a/", 0, L"", L"", L"ID_SITEBASEINFO_CHECKCYC", L"请输入该站点自动采集的周期"},
        {L"n", L"http://a/", 5, L"", L"", L"ID_SITEBASEINFO_SHEETNAME", L"请选择一个表单用于保存站点的采集信息"},
        {L"n", L"http://a/", 5, kSheetSql, L"SELECT 1 AS PAM_RECORDID WHERE 0 = @PAM_SPIDERSHEETID@",
         L"ID_SITEBASEINFO_ITEMNAME", L"请选择一个频道用于保存站点的采集信息"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(Utf8(row.errorId));
        SiteRulePtr site = MakeSite(L"A", L"", 50, {{L"SiteName", L"kept"}});
        CWebSiteInfoWizPageModel model;
        model.SetListQuery(row.sheetSql, row.itemSql, 1);
        model.Load(site.get());
        model.siteName = row.name;
        model.siteURL = row.url;
        model.spiderPeriod = 1;
        model.cycValue = row.cycle;
        EXPECT_EQ(model.Save(), 0);
        EXPECT_EQ(model.errorId, row.errorId);
        EXPECT_EQ(model.errorText, row.text);
        EXPECT_EQ(site->GetSiteName(), L"kept");  // nothing stored
    }
}

TEST_P(WizardPageModelsTest, BaseInfoTypesAndScriptedSites) {
    SetFlag(L"PAM_SPIDER_ENABLESUBSHEET", L"1");
    {
        SiteRulePtr site = MakeSite(L"F", L"http://a/", 50, {{L"UseReqHeader", L"1"}, {L"SubSheetID", L"60"}});
        CWebSiteInfoWizPageModel model;
        model.SetListQuery(kSheetSql, CString(), 1);
        ASSERT_EQ(model.siteTypes.GetSize(), 3);  // micro-blog needs its own switch
        model.Load(site.get());
        model.typeIndex = CWebSiteInfoWizPageModel::IndexOf(model.siteTypes, 2);
        model.useReqHeader = 0;  // the forum type clears the box
        ASSERT_EQ(model.Save(), 1);
        EXPECT_EQ(site->GetUseReqHeader(), 0);
        EXPECT_EQ(site->GetSubSheetID(), 60);
        EXPECT_EQ(site->GetSiteType(), 2);
    }
    {
        SiteRulePtr site = MakeSite(L"S", L"http://a/", 50, {{L"SpiderMethod", L"2"}, {L"NeedLogin", L"1"}});
        CWebSiteInfoWizPageModel model;
        model.SetListQuery(kSheetSql, CString(), 1);
        model.Load(site.get());
        EXPECT_FALSE(model.IsComplete());  // no script path yet
        model.scriptPath = L"scripts/site.lua";
        model.needLogin = 0;
        EXPECT_TRUE(model.IsComplete());
        ASSERT_EQ(model.Save(), 1);
        EXPECT_EQ(site->GetScriptFilePath(), L"scripts/site.lua");
        EXPECT_EQ(site->GetNeedLogin(), 1);  // not the scripted page's key
    }
}

TEST_P(WizardPageModelsTest, BaseInfoAccessTestReadsTheRedirectedPage) {
    CrawlTestServer server;
    server.Handle("old", [](const httplib::Request&, httplib::Response& response) {
        response.set_redirect("/new");
    });
    server.Handle("new", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<html><head><title>\n  Loopback News \r\n</title></head><body>x</body></html>",
                             "text/html; charset=GBK");
    });
    server.Handle("feed", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<?xml version=\"1.0\"?><rss><channel><title>Feed Name</title></channel></rss>",
                             "text/xml; charset=utf-8");
    });
    server.Handle("untitled", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<html><body>none</body></html>", "text/html");
    });
    struct Row {
        const char* path;
        const char* finalPath;
        int encode;
        const wchar_t* name;
    };
    const Row rows[] = {
        {"/old", "/new", 2, L"Loopback News"},
        {"/feed", "/feed", 1, L"Feed Name"},
        {"/untitled", "/untitled", 0, L""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        CWebSiteInfoWizPageModel model;
        model.siteName = L"typed";
        SiteFetchResult fetched = CWebSiteInfoWizPageModel::FetchSite(server.WUrl(row.path));
        EXPECT_EQ(model.ApplyFetch(fetched), 200);
        EXPECT_TRUE(model.errorText.IsEmpty());
        EXPECT_EQ(model.siteURL, server.WUrl(row.finalPath));
        EXPECT_EQ(model.encodeIndex, row.encode);
        EXPECT_EQ(model.siteName, row.name);
    }
}

TEST_P(WizardPageModelsTest, BaseInfoAccessTestOfAnUnreachableAddressFails) {
    int port = 0;
    {
        CrawlTestServer closed;
        port = closed.Port();
    }
    CWebSiteInfoWizPageModel model;
    model.siteName = L"typed";
    CString url;
    url.Format(L"http://127.0.0.1:%d/", port);
    SiteFetchResult fetched = CWebSiteInfoWizPageModel::FetchSite(url);
    EXPECT_EQ(fetched.ok, 0);
    model.ApplyFetch(fetched);
    EXPECT_EQ(model.errorId, L"ID_SITEBASEINFO_ACCESSURLERR");
    EXPECT_EQ(model.errorText, L"访问目标站点的指定采集地址测试失败,原因:\r\n");
    EXPECT_EQ(model.siteName, L"typed");
}

TEST_P(WizardPageModelsTest, RangeMarksAndJoiningBoxes) {
    struct Row {
        const char* name;
        const wchar_t* start;
        const wchar_t* end;
        bool complete;
    };
    const Row rows[] = {
        {"both marks empty", L"", L"", true},
        {"end mark alone", L"", L"</div>", true},
        {"start mark alone", L"<div>", L"", false},
        {"both marks", L"<div>", L"</div>", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CWebSiteHtmlSpanPageModel model;
        model.startMark = row.start;
        model.endMark = row.end;
        EXPECT_EQ(model.IsComplete() != FALSE, row.complete);
    }
    // Without the switch the joining keys survive unchanged; with it, clearing the first box
    // clears the custom rule too.
    for (const wchar_t* flag : {L"0", L"1"}) {
        SetFlag(L"PAM_SPIDER_CANGONEXTPAGE", flag);
        SiteRulePtr site = MakeSite(L"R", L"http://a/", 50,
                                    {{L"SpiderHtmlNextPage", L"1"}, {L"CustomNextPageRule", L"1"}});
        CWebSiteHtmlSpanPageModel model;
        model.Load(site.get());
        EXPECT_EQ(model.customRule, 1);
        model.SetNextPage(0);
        model.recordMark = L"<li>";
        ASSERT_EQ(model.Save(), 1);
        EXPECT_EQ(site->GetRecordSeprater(), L"<li>");
        const int kept = CString(flag) == L"1" ? 0 : 1;
        EXPECT_EQ(site->GetSpiderHtmlNextPage(), kept);
        EXPECT_EQ(site->GetCustomNextPageRule(), kept);
    }
    CWebSiteHtmlSpanPageModel empty;
    EXPECT_EQ(empty.Save(), 0);  // no site: nothing stored, no failure
}

ORVO_SPIDER_APP_SUITE(WizardPageModelsTest);

}  // namespace
