// A gathering run whose saves go through the network: the persistence facade in remote mode
// reaches the gathering server's dispatcher through the Ice transport on 127.0.0.1, and a second
// run of the same site stores nothing twice.
#include <gtest/gtest.h>

#include "GatherNetworkWorld.h"
#include "common/AppLogCapture.h"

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

ORVO_SPIDER_APP_SUITE(GatherNetworkTest);

}  // namespace
