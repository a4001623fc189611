// A gathering run whose saves go through the network: the persistence facade in remote mode
// reaches the gathering server's dispatcher through the Ice transport on 127.0.0.1, and a second
// run of the same site stores nothing twice.
#include <gtest/gtest.h>

#include "GatherNetworkWorld.h"
#include "common/AppLogCapture.h"

#include <string>
#include <utility>
#include <vector>

namespace {

using GatherNetworkTest = GatherNetworkWorld;

TEST_P(GatherNetworkTest, RecordsSavedThroughTheNetworkOnce) {
    ServeListPages();
    ServeArticlePages("网络 article");
    const int site = SaveArticleSite(L"net1");
    ASSERT_GT(site, 0);
    ASSERT_TRUE(RunSites({UINT(site)}, 1));
    EXPECT_EQ(NewsCount(), kArticles);
    const int carried = network.carried.load();
    EXPECT_GT(carried, kArticles);  // at least one save per record went over the network

    ASSERT_TRUE(RunSites({UINT(site)}, 2));
    EXPECT_EQ(NewsCount(), kArticles);
    EXPECT_EQ(Scalar(L"SELECT COUNT(DISTINCT TITLE) FROM NEWS"), COXStringHelper::toString(kArticles));
    EXPECT_GT(network.carried.load(), carried);
    EXPECT_EQ(network.failed.load(), 0) << Utf8(network.GetLastErrorText());
}

// The server goes away in the middle of a run: the client reports the outage once, the run goes
// on to its end, and after the server is back the next run stores what was missing, each record
// once.
TEST_P(GatherNetworkTest, ServerLostDuringARun) {
    ServeListPages();
    std::atomic<int> served{0};
    pages.Pages("article", [&](const std::string& path) {
        if (++served == kArticles / 2)
            server.StopServer();
        const std::string n = std::to_string(std::atoi(path.c_str() + 9));
        return "<html><body><h1 class=\"title\">Lost " + n + "</h1><div class=\"body\">Body of " + n +
               ".</div></body></html>";
    });
    const int site = SaveArticleSite(L"net2");
    ASSERT_GT(site, 0);
    {
        AppLogCapture log;
        ASSERT_TRUE(RunSites({UINT(site)}, 1));
        int outages = 0;
        for (const CString& line : log.WideLines())
            outages += line.Find(L"无法连接通信服务器") >= 0 ? 1 : 0;
        EXPECT_EQ(outages, 1);
    }
    EXPECT_GT(network.failed.load(), 0);
    const int stored = NewsCount();
    EXPECT_LT(stored, kArticles);

    CString error;
    ASSERT_EQ(server.StartServer(&error), 1) << Utf8(error);
    ASSERT_TRUE(RunSites({UINT(site)}, 2));
    EXPECT_GE(NewsCount(), stored);
    EXPECT_EQ(Scalar(L"SELECT COUNT(DISTINCT TITLE) FROM NEWS"), COXStringHelper::toString(NewsCount()));
}

// A run of two sites whose first gathers into a sheet another user deleted before its pages were
// stored: that site stops with its own URL-log row naming the sheet, nothing makes its table
// again, and the second site's records are all stored (before, the first site went on fetching
// every page, each refused with the database's text).
using SheetGoneNetworkTest = GatherNetworkWorld;

TEST_P(SheetGoneNetworkTest, ASiteWhoseSheetWasDeletedStopsAndTheOthersGoOn) {
    ServeListPages();
    ServeArticlePages("Kept article");
    pages.Pages("gonelist", [](const std::string&) {
        std::string html = "<html><body>";
        for (int a = 1; a <= kArticles; ++a)
            html += "<a href='/gonearticle/" + std::to_string(a) + "'>Gone " + std::to_string(a) + "</a> ";
        return html + "</body></html>";
    });
    pages.Pages("gonearticle", [](const std::string& path) {
        const std::string n = std::to_string(std::atoi(path.c_str() + 13));
        return "<html><body><h1 class=\"title\">Gone article " + n + "</h1><div class=\"body\">Body " + n +
               ".</div></body></html>";
    });
    Exec(
        L"CREATE TABLE GONENEWS (NEWSID INT PRIMARY KEY, TITLE VARCHAR(100), BODY TEXT, USERID VARCHAR(20), "
        L"URLHASH VARCHAR(50), RECCODE VARCHAR(40), ATTCOUNT INT, URLADDR VARCHAR(250))");
    for (int position : {0, 1})
        metadata.AddTemplate(TemplateRow(51, L"RES_GONENEWS", L"旧闻", L"GONENEWS"),
                             DictRow(L"GONENEWS", L"NEWSID"),
                             {Field(1, L"NEWSID", 2, 0, {{L"PrimaryFlag", L"1"}}),
                              Field(2, L"TITLE", 0, 100, {{L"ChkExistFlag", L"1"}, {L"SPIDERFLAG", L"1"}}),
                              Field(3, L"BODY", 4, 0, {{L"SPIDERFLAG", L"1"}}), Field(4, L"USERID", 0, 20),
                              Field(5, L"URLHASH", 0, 50), Field(6, L"RECCODE", 0, 40),
                              Field(7, L"ATTCOUNT", 2, 0), Field(8, L"URLADDR", 0, 250)},
                             position);
    SiteRulePtr rule = MakeSite(L"gone", pages.WUrl("/gonelist/1"), 51, {{L"UnmatchURLFilterAction", L"1"}});
    ASSERT_NE(rule, nullptr);
    AddURLFilter(rule.get(), L"0", L"gonearticle", L"2");
    AddField(rule.get(), L"TITLE", L"<h1 class=\"title\">", L"</h1>");
    AddField(rule.get(), L"BODY", L"<div class=\"body\">", L"</div>");
    const int gone = Save(std::move(rule));
    const int kept = SaveArticleSite(L"kept");
    ASSERT_GT(gone, 0);
    ASSERT_GT(kept, 0);
    // The other user deletes the sheet.
    Exec(L"DROP TABLE GONENEWS");

    ASSERT_TRUE(RunSites({UINT(gone), UINT(kept)}, 1));
    std::vector<std::pair<int, CString>> rows = LogRows(pages.WUrl("/gonelist/1"));
    bool said = false;
    for (const auto& [status, text] : rows)
        said = said || (status == 1 && text.Find(L"GONENEWS 已不存在") >= 0 && text.Find(L"gone site") >= 0);
    EXPECT_TRUE(said) << rows.size();
    // A few pages were on their way when the first record was refused; the rest were never fetched.
    int fetched = 0;
    for (int a = 1; a <= kArticles; ++a)
        fetched += pages.Count("/gonearticle/" + std::to_string(a));
    EXPECT_LT(fetched, kArticles);
    COXObject row;
    CString error;
    EXPECT_NE(service.ReadQueryRecord(L"SELECT COUNT(*) FROM GONENEWS", &row, -1, &error), 1);
    EXPECT_EQ(NewsCount(), kArticles);
}

ORVO_SPIDER_APP_SUITE(GatherNetworkTest);
INSTANTIATE_TEST_SUITE_P(Engines, SheetGoneNetworkTest, ::testing::Values(Engine::SQLite, Engine::MariaDB),
                         EngineName);

}  // namespace
