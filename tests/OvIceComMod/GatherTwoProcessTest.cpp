// Two gathering client processes share one server and one database over the network: this test
// process serves its database through the Ice transport on 127.0.0.1, and each child gathers
// through it in remote mode ("AppDBConnMthd" 1) with a session of its own. Every record is
// stored once, whichever client saw it first.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "GatherNetworkWorld.h"
#include "common/ChildTest.h"

namespace {

const char kChildPort[] = "ORVO_ICE_GATHER_PORT";
const char kChildSites[] = "ORVO_ICE_GATHER_SITES";

// The pages of a site: "/<name>list/<n>" with ten links each to "/<name>article/<n>".
void ServeSite(CrawlTestServer& pages, const std::string& name) {
    pages.Pages(name + "list", [name](const std::string& path) {
        const int list = std::atoi(path.c_str() + name.size() + 6);
        std::string html = "<html><body>";
        for (int a = 10 * (list - 1) + 1; a <= 10 * list; ++a)
            html += "<a href='/" + name + "article/" + std::to_string(a) + "'>Article " + std::to_string(a) +
                    "</a> ";
        if (list < kArticles / 10)
            html += "<a href='/" + name + "list/" + std::to_string(list + 1) + "'>Next page</a>";
        return html + "</body></html>";
    });
    pages.Pages(name + "article", [name](const std::string& path) {
        const std::string n = std::to_string(std::atoi(path.c_str() + name.size() + 9));
        return "<html><body><h1 class=\"title\">Site " + name + " article " + n +
               "</h1><div class=\"body\">Body " + n + ".</div></body></html>";
    });
}

// This process is the server; it saves its sites through the network as well, like any client.
class GatherTwoProcessTest : public GatherNetworkWorld {
protected:
    int SaveSiteOf(const std::string& name) {
        SiteRulePtr rule = MakeSite(CString::FromUtf8(name + "site"), pages.WUrl("/" + name + "list/1"), 50,
                                    {{L"UnmatchURLFilterAction", L"1"}});
        if (!rule)
            return 0;
        AddURLFilter(rule.get(), L"0", CString::FromUtf8(name + "article"), L"2");
        AddField(rule.get(), L"TITLE", L"<h1 class=\"title\">", L"</h1>");
        AddField(rule.get(), L"BODY", L"<div class=\"body\">", L"</div>");
        return Save(std::move(rule));
    }
    // Both children at once, each with its sites; true when both ended well.
    bool RunChildren(int port, const std::string& sites1, const std::string& sites2) {
        std::vector<pid_t> children;
        for (const std::string& sites : {sites1, sites2}) {
            pid_t child = orvo_test::StartChildTest("*GatherTwoProcessChild.DISABLED_*",
                                                    {std::string(kChildPort) + "=" + std::to_string(port),
                                                     std::string(kChildSites) + "=" + sites});
            if (child <= 0)
                return false;
            children.push_back(child);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
        bool ok = true;
        for (pid_t child : children)
            ok = orvo_test::WaitChildTest(child, deadline) == 0 && ok;
        return ok;
    }
};

TEST_P(GatherTwoProcessTest, TwoClientsStoreEachRecordOnce) {
    ServeSite(pages, "a");
    ServeSite(pages, "b");
    const int siteA = SaveSiteOf("a");
    const int siteB = SaveSiteOf("b");
    ASSERT_GT(siteA, 0);
    ASSERT_GT(siteB, 0);
    const int port = settings.port;

    // Each client its own site at the same time, then both clients both sites.
    EXPECT_TRUE(RunChildren(port, std::to_string(siteA), std::to_string(siteB)));
    EXPECT_EQ(NewsCount(), 2 * kArticles);
    const std::string both = std::to_string(siteA) + "," + std::to_string(siteB);
    EXPECT_TRUE(RunChildren(port, both, both));
    server.StopServer();

    EXPECT_EQ(NewsCount(), 2 * kArticles);
    EXPECT_EQ(Scalar(L"SELECT COUNT(DISTINCT TITLE) FROM NEWS"), COXStringHelper::toString(2 * kArticles));
}

ORVO_SPIDER_APP_SUITE(GatherTwoProcessTest);

// A client of the case above: its own world for the crawler, every save through the network to
// the parent's server with a session opened by a logon over the network.
class GatherTwoProcessChild : public SpiderRecordWorld {};

TEST_P(GatherTwoProcessChild, DISABLED_GathersThroughTheServer) {
    const char* port = std::getenv(kChildPort);
    const char* sites = std::getenv(kChildSites);
    ASSERT_TRUE(port && sites) << "started only by GatherTwoProcessTest";
    COXIceSettings settings;
    settings.port = std::atoi(port);
    COXIceComClient network;
    network.UseSettings(settings);
    app.RegisterInterface(L"GUID_OVICECOMCLIENT", &network);
    ResetServiceCaches();

    COXObject logon = Row({{L"PAM_LOGONNAME", L"alice"}, {L"PAM_LOGONPSWD", L"pw1"}});
    COXXMLParam request;
    request.SetStringParam(L"PAM_LOGONINFO", COXStringHelper::toString(&logon));
    CString answer;
    ASSERT_EQ(network.Invoke(answer, L"GUID_POWERICESERVER", L"LogonAppServer", request.GetXML(), 0), 1);
    COXObject user;
    user.FromXML(answer);
    ASSERT_FALSE(user.GetValue(L"PAM_SESSIONTOKEN").IsEmpty()) << Utf8(answer);
    SetRemoteSessionToken(user.GetValue(L"PAM_SESSIONTOKEN"));
    app.SetAppUserParam(L"AppDBConnMthd", L"1");

    std::vector<UINT> ids;
    CStringArray parts;
    COXStringHelper::Split(CString::FromUtf8(sites), L",", parts);
    for (INT_PTR i = 0; i < parts.GetSize(); ++i)
        ids.push_back(static_cast<UINT>(COXStringHelper::ParseINT(parts[i])));
    bool done = ids.size() == 1 ? RunSites({ids[0]}, 1) : RunSites({ids[0], ids[1]}, 1);
    SetRemoteSessionToken(L"");
    network.Shutdown();
    ASSERT_TRUE(done);
}

ORVO_SPIDER_APP_SUITE(GatherTwoProcessChild);

}  // namespace
