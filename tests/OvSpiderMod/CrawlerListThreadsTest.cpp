// The crawl threads of a paged list. Threads that found the queue empty while a list's next page was
// out ended, and the articles that page queued were gathered by the one thread left, one at a time:
// a site of a few thousand pages ran on one thread after its first list page, and a page that hung
// held the whole site.
#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <regex>
#include <string>

#include "OvSpiderMod/SpiderRecordWorld.h"

namespace {

constexpr int kArticles = 6;

class CrawlerListThreadsTest : public SpiderRecordWorld {
protected:
    // The last crawl-thread count the task list was told.
    static bool LastThreadCountIs(const std::vector<ReceivedMessage>& messages, LPARAM count) {
        for (auto m = messages.rbegin(); m != messages.rend(); ++m)
            if (m->msg == WM_SPIDER_THREADCOUNT)
                return m->lParam == count;
        return false;
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_inFlight = 0;
    int m_mostInFlight = 0;
    bool m_gaveUp = false;
};

TEST_P(CrawlerListThreadsTest, ArticlesOfALaterListPageAreSharedOutToTheCrawlThreads) {
    // The first list page holds only its next page, so every thread but the one fetching it finds
    // the queue empty and ends; the next page is answered once they have.
    pages.Pages("list", [this](const std::string& path) {
        if (path == "/list/1")
            return std::string("<html><body><a href='/list/2'>下一页</a></body></html>");
        tasks.WaitFor([](const std::vector<ReceivedMessage>& m) { return LastThreadCountIs(m, 1); });
        std::string html = "<html><body>";
        for (int a = 1; a <= kArticles; ++a)
            html += "<a href='/article/" + std::to_string(a) + "'>Article " + std::to_string(a) + "</a> ";
        return html + "</body></html>";
    });
    // An article waits for a second one to be fetched beside it; once that fails to come (a bounded
    // wait, against a hang), the others go through at once.
    pages.Handle("article", [this](const httplib::Request& request, httplib::Response& response) {
        {
            std::unique_lock<std::mutex> hold(m_lock);
            m_mostInFlight = std::max(m_mostInFlight, ++m_inFlight);
            m_changed.notify_all();
            if (!m_gaveUp &&
                !m_changed.wait_for(hold, std::chrono::seconds(20), [this] { return m_mostInFlight >= 2; }))
                m_gaveUp = true;
            --m_inFlight;
        }
        const std::string n = CrawlTestServer::PathOf(request).substr(9);
        response.set_content("<html><body><h1 class=\"title\">Listed article " + n +
                                 "</h1><div class=\"body\">Body of " + n + ".</div></body></html>",
                             "text/html; charset=utf-8");
    });
    const int site = SaveArticleSite(L"threads1");
    ASSERT_GT(site, 0);
    ASSERT_TRUE(RunSites({UINT(site)}, 1));

    EXPECT_EQ(pages.Count("/list/2"), 1);
    EXPECT_EQ(NewsCount(), kArticles);
    // Each crawl thread of the run has a number of its own: the threads started again took the
    // numbers of those still running or ended, and their lines read as one thread's.
    std::map<std::string, int> exits;
    const std::regex exitLine("采集线程:(\\d+) 已退出。");
    for (const ReceivedMessage& m : tasks.Messages(WM_SPIDER_STATUSTEXT)) {
        std::smatch found;
        const std::string text = m.text.ToUtf8().GetString();
        if (std::regex_match(text, found, exitLine))
            ++exits[found[1]];
    }
    EXPECT_GE(exits.size(), 4u) << "threads were started again";
    for (const auto& [number, count] : exits)
        EXPECT_EQ(count, 1) << "thread " << number;
    std::lock_guard<std::mutex> hold(m_lock);
    EXPECT_FALSE(m_gaveUp) << "the articles of the second list page were fetched one at a time";
    EXPECT_GE(m_mostInFlight, 2);
}

ORVO_SPIDER_APP_SUITE(CrawlerListThreadsTest);

}  // namespace
