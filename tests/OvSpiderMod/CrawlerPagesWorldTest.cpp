// Whole sites through the module's crawler: a start page, its list pages and their articles; a
// hostile start page.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "CrawlTestServer.h"
#include "OvSpiderMod/CrawlerWorld.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"

namespace {

class CrawlerPagesWorldTest : public CrawlerWorld {
protected:
    // The site of the rule, saved; its id.
    int Save(SiteRulePtr site) {
        CString error;
        int id = SaveSite(site.get(), &error);
        EXPECT_GT(id, 0) << error.ToUtf8();
        return id;
    }
    // The hashes the site's stored URL log knows (pages done, or failed twice).
    std::vector<CString> StoredHashes(const wchar_t* code) {
        CStringArray hashes;
        CString error;
        std::vector<CString> out;
        if (!Facade()->OpenSpiderSiteLog(code, hashes, &error, 0, nullptr, nullptr))
            return out;
        Facade()->CloseSpiderSiteLog(code, nullptr);
        for (const CString& hash : hashes)
            out.push_back(hash);
        return out;
    }

    CrawlTestServer pages;
};

// One start page, four list pages (links only, by an unmatched URL filter) and forty articles.
TEST_P(CrawlerPagesWorldTest, StartPageListsAndArticlesAreFetchedOnce) {
    pages.Pages("list", [](const std::string& path) {
        std::string html = "<html><body>";
        if (path == "/list/0") {
            for (int n = 1; n <= 4; ++n)
                html += "<a href='/list/" + std::to_string(n) + "'>列表" + std::to_string(n) + "</a>";
        } else {
            int list = std::atoi(path.c_str() + 6);
            for (int a = 10 * (list - 1) + 1; a <= 10 * list; ++a)
                html += "<a href='/article/" + std::to_string(a) + "'>文章" + std::to_string(a) + "</a>";
            html += "<a href='/list/0'>首页</a>";
        }
        return html + "</body></html>";
    });
    pages.Pages("article", [](const std::string& path) { return "<html><p>" + path + "</p></html>"; });
    SiteRulePtr rule = MakeSite(L"pages1", pages.WUrl("/list/0"), 50, {{L"UnmatchURLFilterAction", L"1"}});
    ASSERT_NE(rule, nullptr);
    AddURLFilter(rule.get(), L"0", L"article", L"2");
    const int site = Save(std::move(rule));
    ASSERT_GT(site, 0);

    ASSERT_EQ(Start({UINT(site)}), 1);
    ASSERT_TRUE(HookRecorder::Get().WaitRuns(1));
    spider->WaitForSpiderThreads();

    std::map<std::string, int> counts = pages.Counts();
    EXPECT_EQ(counts.size(), 45u);
    for (const auto& [path, count] : counts)
        EXPECT_EQ(count, 1) << path;
    auto events = HookRecorder::Get().Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].siteId, site);
    EXPECT_EQ(events[0].result, 1);

    ASSERT_TRUE(tasks.WaitFor([](const std::vector<ReceivedMessage>& all) {
        return std::count_if(all.begin(), all.end(),
                             [](const ReceivedMessage& m) { return m.msg == WM_SPIDER_RUNSTATUS; }) == 2;
    }));
    std::vector<WPARAM> kinds;
    for (const ReceivedMessage& m : SiteMessages(site))
        kinds.push_back(m.wParam);
    EXPECT_EQ(kinds, (std::vector<WPARAM>{0, 1, 2}));
    EXPECT_EQ(SiteMessages(site).back().bag.GetValue(L"PAM_SPIDERSITE_RESULT"), L"1");
    EXPECT_EQ(RunStatuses(), (std::vector<CString>{L"3", L"0"}));
    CString total;
    EXPECT_TRUE(tasks.Messages(WM_SPIDER_RUNSTATUS).back().bag.Lookup(L"PAM_SPIDER_TOTALCOUNT", total));
    EXPECT_EQ(app.GetAppRunTimeParam(L"SPIDER_RUNSTATUS"), L"0");
    EXPECT_EQ(SiteColumn(site, L"SPIDERSTATUS"), 3);

    CURLItem start;
    start.m_strURL = pages.WUrl("/list/0");
    std::vector<CString> stored = StoredHashes(L"pages1");
    EXPECT_NE(std::find(stored.begin(), stored.end(), COvSpiderHelper::MakeURLHash(start)), stored.end());
}

// A start page of 10,000 links the filter refuses and one it takes (the page itself), 50,000
// unclosed DIVs and bytes that are no UTF-8: the site ends well, having fetched that page only.
TEST_P(CrawlerPagesWorldTest, HostileStartPageEndsTheSiteWell) {
    pages.Handle("hostile", [](const httplib::Request&, httplib::Response& response) {
        std::string html = "<html><body>";
        for (int i = 0; i < 10000; ++i)
            html += "<a href='/refused/" + std::to_string(i) + "'>x</a>";
        html += "<a href='/hostile'>self</a>";
        for (int i = 0; i < 50000; ++i)
            html += "<div>";
        html += "\xff\xfe\xc3\x28\xa0\xa1\xe2\x28\xa1\xf0\x90\x28\xbc";
        response.set_content(html, "text/html; charset=utf-8");
    });
    SiteRulePtr rule = MakeSite(L"hostile1", pages.WUrl("/hostile"), 50, {{L"UnmatchURLFilterAction", L"0"}});
    ASSERT_NE(rule, nullptr);
    AddURLFilter(rule.get(), L"1", L"refused", L"2");
    const int site = Save(std::move(rule));
    ASSERT_GT(site, 0);

    ASSERT_EQ(Start({UINT(site)}), 1);
    ASSERT_TRUE(HookRecorder::Get().WaitRuns(1));
    spider->WaitForSpiderThreads();
    EXPECT_EQ(pages.Total(), 1);
    EXPECT_EQ(SiteColumn(site, L"SPIDERSTATUS"), 3);
    auto events = HookRecorder::Get().Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].result, 1);
}

// Pages the server answered, though with no page: a redirect loop and a missing page. Each is a
// failed page of a site that ended (3), taken again at the next run and left once it failed twice.
// The loop was taken for a server that went away: the site ended cut short (5) and every run
// fetched the loop again.
TEST_P(CrawlerPagesWorldTest, AnsweredFailuresEndTheSiteAndAreLeftAfterTwoRuns) {
    pages.Handle("loop", [](const httplib::Request& request, httplib::Response& response) {
        response.status = 302;
        response.set_header("Location",
                            CrawlTestServer::PathOf(request) == "/loop/a" ? "/loop/b" : "/loop/a");
    });
    pages.Pages("list", [](const std::string&) {
        return std::string(
            "<html><body><a href='/loop/a'>环</a><a href='/missing/1'>缺</a>"
            "<a href='/article/1'>文章</a></body></html>");
    });
    pages.Pages("article", [](const std::string& path) { return "<html><p>" + path + "</p></html>"; });
    SiteRulePtr rule = MakeSite(L"answered1", pages.WUrl("/list/0"), 50, {{L"UnmatchURLFilterAction", L"1"}});
    ASSERT_NE(rule, nullptr);
    AddURLFilter(rule.get(), L"0", L"article loop missing", L"2");
    const int site = Save(std::move(rule));
    ASSERT_GT(site, 0);
    struct Case {
        const char* name;
        std::string path;
    };
    const Case cases[] = {{"redirect loop", "/loop/a"}, {"missing page", "/missing/1"}};
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE(run);
        ASSERT_EQ(Start({UINT(site)}), 1);
        ASSERT_TRUE(HookRecorder::Get().WaitRuns(run));
        spider->WaitForSpiderThreads();
        EXPECT_EQ(SiteColumn(site, L"SPIDERSTATUS"), 3);
        for (const Case& row : cases) {
            SCOPED_TRACE(row.name);
            int failed = 0;
            for (const ReceivedMessage& m : urlLog.Messages(WM_SPIDER_URLLOG))
                failed += m.row.strURL == pages.WUrl(row.path) && !m.row.nSuccess ? 1 : 0;
            EXPECT_EQ(failed, std::min(run, 2));
        }
    }
}

}  // namespace

ORVO_SPIDER_APP_SUITE(CrawlerPagesWorldTest);
