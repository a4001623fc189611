// A gathering run whose saves go through the network: the persistence facade in remote mode
// ("AppDBConnMthd" 1) reaches the gathering server's dispatcher through the Ice transport on
// 127.0.0.1, and a second run of the same site stores nothing twice.
#include <gtest/gtest.h>

#include <atomic>

#include "OrvoCmnDll/foundation/OXRemoteInvoke.h"
#include "OvIceComMod/OXIceComClient.h"
#include "OvIceComMod/OXIceComServer.h"
#include "OvIceComMod/OXIceSettings.h"
#include "OvSpiderMod/SpiderRecordWorld.h"
#include "common/AppLogCapture.h"

namespace {

constexpr int kArticles = 30;

// The network client, counting the calls it carried.
class CountingIceClient : public COXIceComClient {
public:
    int Invoke(CString& answer, const wchar_t* service, const wchar_t* action, const wchar_t* params,
               int reserved) override {
        int ok = COXIceComClient::Invoke(answer, service, action, params, reserved);
        (ok ? carried : failed)++;
        return ok;
    }
    std::atomic<int> carried{0};
    std::atomic<int> failed{0};
};

class GatherNetworkTest : public SpiderRecordWorld {
protected:
    void SetUp() override {
        SpiderRecordWorld::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        settings.port = 0;
        settings.retryIntervals = L"0";
        server.UseSettings(settings);
        CString error;
        ASSERT_EQ(server.StartServer(&error), 1) << Utf8(error);
        CString endpoints = server.GetEndpoints();
        settings.port = COXStringHelper::ParseINT(endpoints.Mid(endpoints.Find(L" -p ") + 4));
        server.UseSettings(settings);  // a restart takes the same port
        network.UseSettings(settings);
        app.RegisterInterface(L"GUID_OVICECOMCLIENT", &network);
        ResetServiceCaches();
        SetRemoteSessionToken(Token(L"alice", L"pw1"));
        app.SetAppUserParam(L"AppDBConnMthd", L"1");
    }
    void TearDown() override {
        SpiderRecordWorld::TearDown();
        SetRemoteSessionToken(L"");
        network.Shutdown();
        server.StopServer();
    }

    // List pages "/list/<n>" of ten article links each, kArticles in all.
    void ServeListPages() {
        pages.Pages("list", [](const std::string& path) {
            const int list = std::atoi(path.c_str() + 6);
            std::string html = "<html><body>";
            for (int a = 10 * (list - 1) + 1; a <= 10 * list; ++a)
                html += "<a href='/article/" + std::to_string(a) + "'>Article " + std::to_string(a) + "</a> ";
            if (list < kArticles / 10)
                html += "<a href='/list/" + std::to_string(list + 1) + "'>Next page</a>";
            return html + "</body></html>";
        });
    }

    COXIceSettings settings;
    COXIceComServer server;
    CountingIceClient network;
};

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
