// The search-engine gatherer against a loopback search site: result pages cut into hits, the
// hits of several pages and sites merged, the parameters put into the query models, the site list
// and the stop of a running search.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "OrvoCmnDll/foundation/OXDataEncrypt.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/search/ISearchEngine.h"
#include "OvSpiderMod/engine/search/ISearchField.h"
#include "OvSpiderMod/engine/search/ISearchSite.h"
#include "OvSpiderMod/engine/search/SearchEngine.h"
#include "SpiderModTestSupport.h"

namespace {

using SearchEngine::CSearchEngine;

// Owns the result bags of a search.
struct Results {
    ~Results() {
        for (INT_PTR i = 0; i < list.GetSize(); ++i)
            delete list[i];
    }
    std::vector<CString> Values(const wchar_t* key) const {
        std::vector<CString> values;
        for (INT_PTR i = 0; i < list.GetSize(); ++i)
            values.push_back(list[i]->GetValue(key));
        return values;
    }
    CArray<COXObject*> list;
};

// Hits of the first site: a duplicate in two blocks, a block without a link, a description by the
// field's first marks and one by its backup marks.
const char kAlphaPage1[] =
    "<html><body>"
    "<div class=\"r\"><a href=\"http://hits.test/1\">First <b>hit</b></a>"
    "<span class=\"d\"><i>desc</i> one</span></div>"
    "<div class=\"r\"><a href=\"http://hits.test/2\">Second</a><em>backup desc</em></div>"
    "<div class=\"r\"><a href=\"http://hits.test/1\">First again</a></div>"
    "<div class=\"r\">no link here</div>"
    "</body></html>";
// Its second result page repeats a hit of the first page; its third is missing.
const char kAlphaPage2[] =
    "<div class=\"r\"><a href=\"http://hits.test/2\">Second again</a></div>"
    "<div class=\"r\"><a href=\"http://hits.test/3\">Third</a></div>";
// The second site repeats a hit of the first.
const char kBetaPage[] =
    "<div class=\"r\"><a href=\"http://hits.test/3\">Third elsewhere</a></div>"
    "<div class=\"r\"><a href=\"HTTP://hits.test/1\">First, upper case</a></div>"
    "<div class=\"r\"><a href=\"http://hits.test/4\">Fourth</a></div>";

class SearchEngineTest : public SpiderModTest {
protected:
    void SetUp() override {
        SpiderModTest::SetUp();
        UnsetProxyEnvironment();
        auto handler = [this](const httplib::Request& request, httplib::Response& response) {
            Serve(request, response);
        };
        m_server.Get(R"(/(.*))", handler);
        m_server.Post(R"(/(.*))", handler);
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::yield();
    }
    void TearDown() override {
        ReleaseHeldPage();
        m_server.stop();
        m_thread.join();
        SpiderModTest::TearDown();
    }

    void Serve(const httplib::Request& request, httplib::Response& response) {
        std::string key = request.path + "?p=" + request.get_param_value("p");
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_asked.push_back(key);
            m_queries.push_back(request.get_param_value("q"));
            m_bodies.push_back(request.body);
            m_headers.push_back(request.get_header_value("X-Search"));
            if (key == m_holdKey) {
                m_held = true;
                m_changed.notify_all();
                m_changed.wait_for(lock, std::chrono::seconds(60), [this] { return m_released; });
            }
        }
        auto page = m_pages.find(key);
        if (page == m_pages.end()) {
            response.status = 404;
            return;
        }
        response.set_content(page->second, "text/html; charset=utf-8");
    }

    // Holds the answer of that page until ReleaseHeldPage.
    void HoldPage(const std::string& key) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_holdKey = key;
    }
    bool WaitUntilHeld() {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(60), [this] { return m_held; });
    }
    void ReleaseHeldPage() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }
    int Asked(const std::string& prefix) {
        std::lock_guard<std::mutex> lock(m_mutex);
        int count = 0;
        for (const std::string& key : m_asked)
            count += key.rfind(prefix, 0) == 0 ? 1 : 0;
        return count;
    }

    CString Url(const std::string& pathAndQuery) const {
        return CString::FromUtf8(("http://127.0.0.1:" + std::to_string(m_port) + pathAndQuery).c_str());
    }

    // A site of the loopback server: result blocks of class "r", the link's address and text.
    Owned<ISearchSite> NewSite(int id, const wchar_t* name, const std::string& path) {
        Owned<ISearchSite> site = Make<ISearchSite>(6102);
        site->SetSiteID(id);
        site->SetSiteName(name);
        site->SetSearchURL(Url(path + "?q=@KEYWORDS@&lang=@LANG@&p=1"));
        site->SetBlockPreFix(L"<div class=\"r\">");
        site->SetBlockSubFix(L"</div>");
        site->SetHrefPreFix(L"href=\"");
        site->SetHrefSubFix(L"\"");
        site->SetTitlePreFix(L"<a ");
        site->SetTitleSubFix(L"</a>");
        site->SetTitleIncPreFix(1);
        site->SetParamEncode(L"keywords", 3);
        return site;
    }
    // The two sites of the searches: "Alpha" with two result pages and two fields, then "Beta".
    void AddTwoSites() {
        m_pages["/a?p=1"] = kAlphaPage1;
        m_pages["/a?p=2"] = kAlphaPage2;
        m_pages["/b?p=1"] = kBetaPage;
        Owned<ISearchSite> alpha = NewSite(7, L"Alpha", "/a");
        alpha->AddPageModel(Url("/a?q=@KEYWORDS@&p={2,3}"), L"");
        ASSERT_TRUE(
            alpha->AddSearchField(L"DESC", L"<span class=\"d\">", L"</span>", 0, 0, L"<em>", L"</em>", 0, 0));
        COXObject raw = Row({{L"FieldName", L"RAWDESC"},
                             {L"KeepHtml", L"1"},
                             {L"PreFix", L"<span class=\"d\">"},
                             {L"SubFix", L"</span>"}});
        ASSERT_TRUE(alpha->AddSearchField(&raw));
        ASSERT_EQ(engine.AddSearchSite(alpha.get()), 1);
        alpha.release();
        Owned<ISearchSite> beta = NewSite(8, L"Beta", "/b");
        ASSERT_EQ(engine.AddSearchSite(beta.get()), 1);
        beta.release();
    }

    CSearchEngine engine;
    std::map<std::string, std::string> m_pages;  // by path and page number; set before searches
    std::vector<std::string> m_asked;
    std::vector<std::string> m_queries;
    std::vector<std::string> m_bodies;
    std::vector<std::string> m_headers;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_holdKey;
    bool m_held = false;
    bool m_released = false;

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

TEST_F(SearchEngineTest, ModuleRegistersTheEngineAndBothClasses) {
    EXPECT_EQ(dynamic_cast<ISearchEngine*>(app.QueryInterface(L"GUID_OVSEARCHENGINE")), GetSearchEngine());
    EXPECT_NE(GetSearchEngine(), nullptr);
    EXPECT_TRUE(Make<ISearchField>(6101));
    Owned<ISearchSite> site = Make<ISearchSite>(6102);
    ASSERT_TRUE(site);
    // Field names are unique without case.
    ISearchField* field = site->AddSearchField(L"Summary", L"<p>", L"</p>", 0, 0, L"", L"", 0, 0);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(site->AddSearchField(L"SUMMARY", L"<b>", L"</b>", 0, 0, L"", L"", 0, 0), nullptr);
    EXPECT_EQ(site->FindSearchField(L"summary"), field);
    EXPECT_EQ(site->RemoveSearchField(L"summary"), 1);
    EXPECT_EQ(site->HasSearchField(L"Summary"), 0);
    EXPECT_EQ(site->GetSearchFields().GetSize(), 0);
}

TEST_F(SearchEngineTest, KeywordsGiveOneBagPerDistinctHitOverPagesAndSites) {
    AddTwoSites();
    Results results;
    CString error;
    ASSERT_EQ(engine.SearchKeywords(L"新闻 a&b", results.list, error), 1);
    EXPECT_TRUE(error.IsEmpty());

    EXPECT_EQ(results.Values(L"URLADDR"),
              (std::vector<CString>{L"http://hits.test/1", L"http://hits.test/2", L"http://hits.test/3",
                                    L"http://hits.test/4"}));
    EXPECT_EQ(results.Values(L"URLTITLE"),
              (std::vector<CString>{L"First hit", L"Second", L"Third", L"Fourth"}));
    EXPECT_EQ(results.Values(L"SITEID"), (std::vector<CString>{L"7", L"7", L"7", L"8"}));
    EXPECT_EQ(results.Values(L"SITENAME"), (std::vector<CString>{L"Alpha", L"Alpha", L"Alpha", L"Beta"}));
    EXPECT_EQ(results.Values(L"URLHASH")[0],
              DataEncrypt::COXDataEncrypt::MakeStringHash(L"HTTP://HITS.TEST/1"));
    // The first marks, the backup marks, none; tags kept only with KeepHtml.
    EXPECT_EQ(results.Values(L"DESC"), (std::vector<CString>{L"desc one", L"backup desc", L"", L""}));
    EXPECT_EQ(results.Values(L"RAWDESC"), (std::vector<CString>{L"<i>desc</i> one", L"", L"", L""}));
    CString value;
    EXPECT_FALSE(results.list[1]->Lookup(L"RAWDESC", value));

    // The keyword reached both sites encoded; the parameter without an encoding kept its place.
    EXPECT_EQ(Asked("/a?p=1"), 1);
    EXPECT_EQ(Asked("/a?p=2"), 1);
    EXPECT_EQ(Asked("/a?p=3"), 1);
    EXPECT_EQ(Asked("/b?p=1"), 1);
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const std::string& query : m_queries)
        EXPECT_EQ(query, "新闻 a&b");
}

// A result page writes its links and texts with references ("&amp;" in a link, "&lt;" in a
// title): the hits kept them as written, so a title read "Q &amp;amp; A" and a link written with
// "&amp;" on one page and "&" on the next gave the same hit twice.
TEST_F(SearchEngineTest, HitsReadReferencesAsThePageShowsThem) {
    m_pages["/r?p=1"] =
        "<div class=\"r\"><a href=\"http://hits.test/q?a=1&amp;b=2\">Q &amp; A &lt;1&gt;</a>"
        "<span class=\"d\">x &amp; y&nbsp;z</span></div>";
    m_pages["/r?p=2"] = "<div class=\"r\"><a href=\"http://hits.test/q?a=1&b=2\">Q again</a></div>";
    Owned<ISearchSite> site = NewSite(9, L"Refs", "/r");
    site->AddPageModel(Url("/r?q=@KEYWORDS@&p=2"), L"");
    ASSERT_TRUE(site->AddSearchField(L"DESC", L"<span class=\"d\">", L"</span>", 0, 0, L"", L"", 0, 0));
    ASSERT_EQ(engine.AddSearchSite(site.get()), 1);
    site.release();
    Results results;
    CString error;
    ASSERT_EQ(engine.SearchKeywords(L"q", results.list, error), 1);
    EXPECT_EQ(Asked("/r?p=2"), 1);
    EXPECT_EQ(results.Values(L"URLADDR"), (std::vector<CString>{L"http://hits.test/q?a=1&b=2"}));
    EXPECT_EQ(results.Values(L"URLTITLE"), (std::vector<CString>{L"Q & A <1>"}));
    EXPECT_EQ(results.Values(L"DESC"), (std::vector<CString>{L"x & y z"}));
    EXPECT_EQ(results.Values(L"URLHASH")[0],
              DataEncrypt::COXDataEncrypt::MakeStringHash(L"HTTP://HITS.TEST/Q?A=1&B=2"));
}

TEST_F(SearchEngineTest, EmptyKeywordLeavesItsPlaceInTheAddress) {
    AddTwoSites();
    Results results;
    CString error;
    ASSERT_EQ(engine.SearchKeywords(L"", results.list, error), 1);
    std::lock_guard<std::mutex> lock(m_mutex);
    ASSERT_EQ(m_queries.size(), 4u);
    for (const std::string& query : m_queries)
        EXPECT_EQ(query, "@KEYWORDS@");
}

TEST_F(SearchEngineTest, FirstPageCarriesTheFilledHeaderAndPostDataModels) {
    m_pages["/c?p="] = kBetaPage;
    Owned<ISearchSite> site = NewSite(9, L"Posted", "/c");
    site->SetSearchURL(Url("/c"));
    site->SetSearchRequest(L"X-Search: @KEYWORDS@\r\n");
    // A parameter without an encoding keeps its place; a run-time parameter is filled.
    site->SetSearchPostData(L"q=@KEYWORDS@&lang=@LANG@&from=@RUNTIME.SEARCHFROM@");
    app.SetAppRunTimeParam(L"SEARCHFROM", L"desk");
    ASSERT_EQ(engine.AddSearchSite(site.get()), 1);
    site.release();
    Results results;
    CString error;
    ASSERT_EQ(engine.SearchKeywords(L"abc", results.list, error), 1);
    EXPECT_EQ(results.list.GetSize(), 3);
    std::lock_guard<std::mutex> lock(m_mutex);
    ASSERT_EQ(m_bodies.size(), 1u);
    EXPECT_EQ(m_bodies[0], "q=abc&lang=@LANG@&from=desk");
    EXPECT_EQ(m_headers[0], "abc");
}

TEST_F(SearchEngineTest, RefusesWhatCannotBeSearched) {
    Results results;
    CString error;
    COXObject empty;
    EXPECT_EQ(engine.Search(&empty, results.list, error), 0);
    EXPECT_EQ(error, CString(L"请输入搜索参数"));
    error.Empty();
    EXPECT_EQ(engine.Search(nullptr, results.list, error), 0);
    EXPECT_EQ(error, CString(L"请输入搜索参数"));
    error.Empty();
    EXPECT_EQ(engine.SearchKeywords(L"x", results.list, error), 0);
    EXPECT_EQ(error, CString(L"未加载搜索引擎站点"));
    EXPECT_EQ(results.list.GetSize(), 0);

    // Site names are unique without case; a refused site stays the caller's.
    AddTwoSites();
    Owned<ISearchSite> twin = NewSite(11, L"aLPHA", "/t");
    EXPECT_EQ(engine.AddSearchSite(twin.get()), 0);
    Owned<ISearchSite> unnamed = NewSite(12, L"", "/u");
    EXPECT_EQ(engine.AddSearchSite(unnamed.get()), 0);
    ISearchSite* alpha = engine.FindSearchSite(L"ALPHA");
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->GetSiteID(), 7);
    EXPECT_EQ(engine.GetSearchSite(8), engine.FindSearchSite(L"beta"));
    EXPECT_EQ(engine.FindSearchSite(L""), nullptr);
    engine.RemoveAllSearchSites();
    EXPECT_EQ(engine.FindSearchSite(L"Alpha"), nullptr);
}

// A stop used to end only the site being searched: every site search cleared the flag, so the
// next site was searched in full, also at exit.
TEST_F(SearchEngineTest, StopDuringTheFirstSiteEndsTheWholeSearch) {
    AddTwoSites();
    HoldPage("/a?p=1");
    Results results;
    CString error;
    std::thread search([&] { engine.SearchKeywords(L"k", results.list, error); });
    ASSERT_TRUE(WaitUntilHeld());

    // A change of the site list waits for the running search.
    std::atomic<bool> added{false};
    std::thread adder([&] {
        Owned<ISearchSite> late = NewSite(10, L"Late", "/l");
        if (engine.AddSearchSite(late.get()) == 1)
            late.release();
        added = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(added.load());

    // The stop also ends the fetch in flight, while the server still holds the page.
    engine.StopSearch();
    EXPECT_EQ(engine.WaitForSearchEnd(45000), 1);
    search.join();
    adder.join();
    EXPECT_TRUE(added.load());
    ReleaseHeldPage();
    EXPECT_EQ(Asked("/a?p=2"), 0);
    EXPECT_EQ(Asked("/b"), 0);

    // The next search starts afresh, and a site searched on its own clears the stop as well.
    Results again;
    ASSERT_EQ(engine.SearchKeywords(L"k", again.list, error), 1);
    EXPECT_EQ(Asked("/a?p=2"), 1);
    EXPECT_EQ(Asked("/b"), 1);
    engine.StopSearch();
    COXObject params = Row({{L"KEYWORDS", L"k"}});
    EXPECT_EQ(engine.SearchSite(engine.FindSearchSite(L"Beta"), &params, nullptr, again.list, error), 1);
    EXPECT_EQ(Asked("/b"), 2);
}

}  // namespace
