// Links, next pages, content ranges and link actions of the rule helpers; next pages come from a
// loopback server that counts requests per path.
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "OrvoCmnDll/markup/OXURL.h"
#include "OrvoNetLib/URLItem.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/crawl/ISpiderClient.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/siterule/SiteSearchParam.h"
#include "OvSpiderMod/siterule/WebSpiderSiteInfo.h"
#include "OvSpiderMod/siterule/WebSpiderURLFilter.h"
#include "SpiderModTestSupport.h"

namespace {

using SiteRule = Owned<IOXSpiderSite>;

// Creates a bare site rule of the concrete class. InitSpiderSiteDefault is not called, so a test
// has to set each value it depends on.
SiteRule NewSite() {
    return SiteRule(new SpiderObjects::CWebSpiderSiteInfo);
}

// Copies the titles in list order, so that one comparison checks both the number of links and
// their sequence.
std::vector<CString> Titles(const COXURLArray& urls) {
    std::vector<CString> titles;
    for (INT_PTR i = 0; i < urls.GetSize(); ++i)
        titles.push_back(urls.GetAt(i)->m_strTitle);
    return titles;
}

// Copies the array into a vector, which can be compared whole with an expected list.
std::vector<CString> Items(const CStringArray& array) {
    std::vector<CString> items;
    for (INT_PTR i = 0; i < array.GetSize(); ++i)
        items.push_back(array[i]);
    return items;
}

TEST(SpiderBlocksTest, ReplaceAndFindBlocks) {
    struct Case {
        const char* name;
        const wchar_t* text;
        const wchar_t* expected;
    };
    // Everything from a start mark to the next end mark is removed, marks included, and the search
    // goes on behind it. A start mark with no end mark stops the work, and the rest of the text
    // stays.
    const Case removals[] = {
        {"both marks, any case", L"a<SCRIPT x>1</Script>b<script>2</SCRIPT>c", L"abc"},
        {"text between kept", L"x<!--1-->y<!--2-->z", L"xyz"},
        {"start without end stops", L"a<script>1</script>b<script>open", L"ab<script>open"},
        {"no block", L"plain", L"plain"},
    };
    for (const Case& row : removals) {
        SCOPED_TRACE(row.name);
        CString text = row.text;
        // The marks are chosen by the row's own text: only the comment row contains "<!--", the
        // others use the script marks. "<script" is given without its ">" so that a tag with
        // attributes also matches.
        const bool comment = CString(row.text).Find(L"<!--") >= 0;
        COvSpiderHelper::ReplaceStringBlock(text, comment ? L"<!--" : L"<script",
                                            comment ? L"-->" : L"</script>", L"");
        EXPECT_EQ(text, row.expected);
    }
    CString text = L"<P>keep</P><p>drop Me</p><p>drop me</p>";
    // Only a block that holds the keyword is replaced, together with its marks. The first
    // paragraph lacks "Me", and the third, which has it only in lower case, stays.
    COvSpiderHelper::FindReplaceString(text, L"<p>", L"</p>", L"Me", L"[x]");
    EXPECT_EQ(text, L"<P>keep</P>[x]<p>drop me</p>");
}

TEST(SpiderLinksTest, SplitHtmlRecord) {
    CStringArray records;
    records.Add(L"old");
    // The separator is found in any case and stays, as it was written, at the end of the record
    // before it. Records are added behind what the array already holds.
    COvSpiderHelper::SplitHtmlRecord(L"a<hr>b<HR>c", L"<hr>", records);
    EXPECT_EQ(Items(records), (std::vector<CString>{L"old", L"a<hr>", L"b<HR>", L"c"}));
    CStringArray whole;
    // An empty separator means no split: the whole text becomes one record.
    COvSpiderHelper::SplitHtmlRecord(L"a<hr>b", L"", whole);
    EXPECT_EQ(Items(whole), (std::vector<CString>{L"a<hr>b"}));
}

// Sets up a site that finds links by text marks, and a page to try them on. Marks match in any
// case, so "<li>" also finds the "<LI>" block.
class SpecialLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        site->SetExtractSpecialURL(1);
        site->SetExtractHrefBlockPreFix(L"<li>");
        site->SetExtractHrefBlockSubFix(L"</li>");
        site->SetExtractHrefURLPreFix(L"href=\"");
        site->SetExtractHrefURLSubFix(L"\"");
        // The title's start mark is the quote that closes the address plus the end of the tag, so
        // the title begins right behind it.
        site->SetExtractHrefTitlePreFix(L"\">");
        site->SetExtractHrefTitleSubFix(L"</a>");
    }
    SiteRule site = NewSite();
    // The first item holds "red car" as typed, the second both words in the other order, the third
    // neither and no link. The link after the list repeats the second item's address and adds the
    // title missing there.
    const CString page =
        L"<ul><LI><a href=\"/n?a=1&amp;b=2\"> <b>News</b>\ttoday </a> red car</LI>"
        L"<li><a href=\"rel/b.htm\"></a> a car, red</li><li>blue</li></ul><p><a "
        L"href=\"rel/b.htm\">Bee</a></p>";
};

TEST_F(SpecialLinkTest, BlockKeywordFilledFromSearchParameter) {
    auto* param = new SpiderObjects::CSiteSearchParam;
    param->SetParamName(L"kw");
    param->SetParamValue(L"red car");
    site->GetSiteSearchParams().Add(param);
    CStringArray blocks;
    // @kw@ is replaced by the value of the search parameter kw. Words filled in this way are
    // looked for one by one, so "a car, red" matches as well and two blocks are found; the same
    // words typed directly, as below, must occur as they stand.
    site->SetExtractHrefBlockKeyword(L"@kw@");
    EXPECT_EQ(COvSpiderHelper::ExtractSpecialUrlBlock(site.get(), page, blocks), 1);
    EXPECT_EQ(blocks.GetSize(), 2);
    site->SetExtractHrefBlockKeyword(L"red car");
    EXPECT_EQ(COvSpiderHelper::ExtractSpecialUrlBlock(site.get(), page, blocks), 1);
    // The array still held two blocks from the first call. One now means that the helper empties
    // it before it fills it.
    ASSERT_EQ(blocks.GetSize(), 1);
    EXPECT_EQ(blocks[0].Left(4), L"<LI>");
}

TEST_F(SpecialLinkTest, AddressesAndTitles) {
    COXURLArray urls;
    ASSERT_EQ(
        COvSpiderHelper::ExtractSpecialUrlAddr(site.get(), L"http://www.a.com/dir/list.htm", page, urls), 1);
    ASSERT_EQ(urls.GetSize(), 2);
    EXPECT_EQ(urls[0]->m_strURL, L"http://www.a.com/n?a=1&b=2");
    // Tags are removed from the title, and runs of blanks and tabs shrink to one blank.
    EXPECT_EQ(urls[0]->m_strTitle, L"News today");
    EXPECT_EQ(urls[0]->m_nExtra, 1);
    EXPECT_EQ(urls[1]->m_strURL, L"http://www.a.com/dir/rel/b.htm");
    // The link inside the list item has no text, so the title comes from the other link to the
    // same address further down the page. That link does not become a third entry.
    EXPECT_EQ(urls[1]->m_strTitle, L"Bee");

    // One empty mark is enough to switch the search off: the call answers 0 and adds nothing.
    site->SetExtractHrefTitleSubFix(L"");
    COXURLArray none;
    EXPECT_EQ(COvSpiderHelper::ExtractSpecialUrlAddr(site.get(), L"http://www.a.com/", page, none), 0);
    EXPECT_EQ(none.GetSize(), 0);
}

TEST(SpiderLinksTest, LinkActions) {
    struct Case {
        const char* name;
        // Changes the fresh site for one row. It runs after the common settings, so it can
        // override them.
        std::function<void(IOXSpiderSite*)> setup;
        const wchar_t* url;
        const wchar_t* title;
        int special;
        const wchar_t* pageText;
        int expected;
    };
    // Adds one address filter to a site, built from a property row. In the rows below, operator 0
    // demands the keyword and operator 1 forbids it; position 0 is used with addresses and
    // position 2 with the page text.
    auto filter = [](IOXSpiderSite* site, const wchar_t* position, const wchar_t* op, const wchar_t* keywords,
                     const wchar_t* action) {
        auto* item = new SpiderObjects::CWebSpiderURLFilter;
        COXObject row = Row({{L"FilterPosition", position},
                             {L"FilterOperater", op},
                             {L"FilterKeywords", keywords},
                             {L"FilterAction", action}});
        item->InitProps(&row);
        site->GetURLFilters().Add(item);
    };
    // An address must pass both filters: /news/1.htm has "news" and lacks "video". The answer is
    // then 1, the action of the second filter, and not the 2 of the first. If either filter fails,
    // the answer is 0.
    auto newsFilters = [filter](IOXSpiderSite* site) {
        filter(site, L"0", L"0", L"news", L"2");
        filter(site, L"0", L"1", L"video", L"1");
    };
    // Only the page text counts for this filter. With "sport" in the title and no page text, it
    // misses.
    auto textFilter = [filter](IOXSpiderSite* site) { filter(site, L"2", L"0", L"sport", L"1"); };
    auto none = [](IOXSpiderSite*) {};
    // An extension must equal a whole list entry, in any case: "sp" and "m" are parts of "asp" and
    // "htm" and are refused. The overlong "download" and an address without an extension pass.
    // Without filters, 2 is the answer for a link that may be followed.
    const Case cases[] = {
        {"listed extension", none, L"http://www.a.com/x.htm", L"t", 0, L"", 2},
        {"extension in capitals", none, L"http://www.a.com/x.ASP", L"t", 0, L"", 2},
        {"unlisted extension", none, L"http://www.a.com/x.zip", L"t", 0, L"", 0},
        {"part of an entry only (sp)", none, L"http://www.a.com/x.sp", L"t", 0, L"", 0},
        {"part of an entry only (m)", none, L"http://www.a.com/x.m", L"t", 0, L"", 0},
        {"long extension passes", none, L"http://www.a.com/x.download", L"t", 0, L"", 2},
        {"no extension passes", none, L"http://www.a.com/dir/", L"t", 0, L"", 2},
        {"special links only, special", [](IOXSpiderSite* s) { s->SetSpiderOnlyExtrURL(1); },
         L"http://www.a.com/x.htm", L"t", 1, L"", 2},
        {"special links only, plain", [](IOXSpiderSite* s) { s->SetSpiderOnlyExtrURL(1); },
         L"http://www.a.com/x.htm", L"t", 0, L"", 1},
        {"rss site without filters", [](IOXSpiderSite* s) { s->SetSiteType(1); }, L"http://other.org/x.htm",
         L"t", 0, L"", 2},
        {"empty address and title", none, L"", L"", 0, L"", 2},
        {"another server", none, L"http://other.org/x.htm", L"t", 0, L"", 0},
        {"another server allowed", [](IOXSpiderSite* s) { s->SetSpiderOtherSite(1); },
         L"http://other.org/x.htm", L"t", 0, L"", 2},
        {"include passes, exclude passes", newsFilters, L"http://www.a.com/news/1.htm", L"t", 0, L"", 1},
        {"exclude fails", newsFilters, L"http://www.a.com/news/video.htm", L"t", 0, L"", 0},
        {"include fails", newsFilters, L"http://www.a.com/sport/1.htm", L"t", 0, L"", 0},
        {"page-text filter matches", textFilter, L"http://www.a.com/1.htm", L"t", 0, L"Sport news", 1},
        {"page-text filter misses", textFilter, L"http://www.a.com/1.htm", L"t", 0, L"weather", 0},
        {"page-text filter without page text", textFilter, L"http://www.a.com/1.htm", L"sport", 0, L"", 0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        SiteRule site = NewSite();
        site->SetSiteURL(L"http://www.a.com/");
        site->SetSpiderOnlyFileExt(1);
        site->SetSpiderFileExt(L"htm;html;shtml;asp;jsp;php;txt;aspx;");
        // Only the plain-link row sets this action to 1, so that its expected 1 can be told from
        // the 0 of a refused link. The name is compared as a std::string because comparing two
        // char pointers would not compare the texts.
        site->SetUnmatchURLFilterAction(row.name == std::string("special links only, plain") ? 1 : 0);
        row.setup(site.get());
        EXPECT_EQ(
            COvSpiderHelper::GetURLSpiderAction(site.get(), row.url, row.title, row.special, row.pageText),
            row.expected);
    }
    EXPECT_EQ(COvSpiderHelper::GetURLSpiderAction(nullptr, L"http://www.a.com/", L"", 0, L""), 0);
}

TEST(SpiderLinksTest, NextPageLinksByRule) {
    // The links are out of order on purpose of the check: p=3b repeats the title 3, p=1 is the
    // page itself, there is no link to page 4, and the next-page word leads to p=6.
    const CString page =
        L"<a href=\"/l?p=3\">3</a><a href=\"/l?p=2\">2</a><a href=\"/l?p=6\">下一页</a>"
        L"<a href=\"/l?p=5\">5</a><a href=\"/l?p=3b\">3</a><a href=\"/l?p=1\">1</a>";
    struct Case {
        const char* name;
        int method;
        int position;
        const wchar_t* rule;
        std::vector<CString> expected;
    };
    // Results come back sorted by number with the next-page word last; the second link titled 3
    // and the page itself are left out. The range {2,5} is tested against titles, so the next-page
    // word drops out, while p={1,6} is tested against addresses, where that link has p=6.
    const Case cases[] = {
        {"contains", 0, 1, L"/l?p=", {L"2", L"3", L"5", L"下一页"}},
        {"range by title", 1, 0, L"{2,5}", {L"2", L"3", L"5"}},
        {"range as pattern", 0, 1, L"p={1,6}", {L"2", L"3", L"5", L"下一页"}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        SiteRule site = NewSite();
        site->SetSpiderHtmlNextPage(1);
        site->SetExtractPageURLMethod(1);
        site->SetCheckPageURLMethod(row.method);
        site->SetCheckPageURLPosition(row.position);
        site->SetCheckPageURLRule(row.rule);
        COXURLArray urls;
        EXPECT_EQ(
            COvSpiderHelper::GetHtmlNextPageURL(site.get(), L"http://www.a.com/l?p=1", page, L"", 0, urls),
            1);
        EXPECT_EQ(Titles(urls), row.expected);
        // Kind 1 marks a link found by its number and kind 2 one found by a next-page word.
        for (INT_PTR i = 0; i < urls.GetSize(); ++i)
            EXPECT_EQ(urls[i]->m_nLinkKind, urls[i]->m_strTitle == L"下一页" ? 2 : 1);
    }
}

// The list-paging tests of a link text: a page number (as the page's number links write it) or a
// next-page word; anything else is an ordinary link.
TEST(SpiderLinksTest, ListPagingLinkTexts) {
    struct Case {
        const wchar_t* title;
        int number;
        bool nextWord;
    };
    // Page numbers from 2 to 19 are accepted in these rows, while 1 and 20 give 0, which means no
    // page number. Brackets and blanks around the digits are ignored, and full-width digits count,
    // so U+FF11 U+FF12 reads as 12. The word for the previous page is not a next-page word.
    const Case cases[] = {
        {L"2", 2, false},     {L" [3] ", 3, false},  {L"\uFF11\uFF12", 12, false},
        {L"19", 19, false},   {L"1", 0, false},      {L"20", 0, false},
        {L"2a", 0, false},    {L"新闻 2", 0, false}, {L"下一页", 0, true},
        {L"Next »", 0, true}, {L"上一页", 0, false}, {L"", 0, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(CString(row.title).ToUtf8().GetString());
        EXPECT_EQ(COvSpiderHelper::ListPageNumber(row.title), row.number);
        EXPECT_EQ(COvSpiderHelper::IsNextListPageTitle(row.title), row.nextWord);
    }
}

TEST(SpiderLinksTest, ExtractRangeWithoutServer) {
    SiteRule site = NewSite();
    CURLItem item;
    item.m_strURL = L"http://www.a.com/1.htm";
    CStringArray records;
    EXPECT_EQ(COvSpiderHelper::GetHtmlPageExtractRange(nullptr, L"x", item, L"", records, nullptr), 0);

    site->SetExtractInfoPreFix(L"<main>");
    site->SetExtractInfoSubFix(L"</main>");
    // The last argument is null, so no next pages are collected and no server is needed. The three
    // calls share one array, and each adds its record.
    COvSpiderHelper::GetHtmlPageExtractRange(site.get(), L"a<main>body</main>b", item, L"", records, nullptr);
    COvSpiderHelper::GetHtmlPageExtractRange(site.get(), L"no range here", item, L"", records, nullptr);
    item.m_strExtra = L"<li>block</li>";
    site->SetKeepHrefBlockToExtract(1);
    COvSpiderHelper::GetHtmlPageExtractRange(site.get(), L"<main>x</main>", item, L"", records, nullptr);
    // The marks are cut off, giving "body". A page without the marks is kept whole. With the link
    // block kept, the item's m_strExtra goes in front of the cut text, with a line end between
    // them.
    EXPECT_EQ(Items(records), (std::vector<CString>{L"body", L"no range here", L"<li>block</li>\r\nx"}));
}

// A loopback server of list and content pages that counts requests and keeps the Referer lines.
class NextPageServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With a proxy set in the environment, requests to the loopback address could go to that
        // proxy instead of this server.
        UnsetProxyEnvironment();
        // One handler answers every path, trying m_pages first, then m_redirects, and otherwise
        // sending 404. It runs on the server's threads, so it uses the maps only under the lock.
        m_server.Get(R"(/(.*))", [this](const httplib::Request& request, httplib::Response& response) {
            std::string body;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // Counted before the path is looked up, so redirects and missing pages count as
                // requests too.
                ++m_counts[request.path];
                m_referers[request.path] = request.get_header_value("Referer");
                auto page = m_pages.find(request.path);
                if (page == m_pages.end()) {
                    auto redirect = m_redirects.find(request.path);
                    if (redirect != m_redirects.end()) {
                        response.set_redirect(redirect->second);
                        return;
                    }
                    response.status = 404;
                    return;
                }
                body = page->second;
            }
            response.set_content(body, "text/html; charset=utf-8");
        });
        // The system picks a free port, so that test runs side by side do not collide. The port is
        // known before the thread starts, and Url depends on it.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // Waits until the server is listening, as the requests of a test and the stop in TearDown
        // both count on that.
        while (!m_server.is_running())
            std::this_thread::yield();
        site->SetSpiderHtmlNextPage(1);
    }
    void TearDown() override {
        // The stop has to come first: listen_after_bind returns only once the server is stopped,
        // and until then join would wait.
        m_server.stop();
        m_thread.join();
    }

    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    CString WUrl(const std::string& path) const { return CString::FromUtf8(Url(path).c_str()); }
    int Count(const std::string& path) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Asking for a path that was never requested adds it with 0, which does not change
        // TotalCount.
        return m_counts[path];
    }
    int TotalCount() {
        std::lock_guard<std::mutex> lock(m_mutex);
        int total = 0;
        for (const auto& [path, count] : m_counts)
            total += count;
        return total;
    }
    // A list page with links titled 2..last to /p2.. and the pages themselves.
    CString NumberedList(int last) {
        std::string list = "<html><body>";
        for (int i = 2; i <= last; ++i) {
            list += "<a href=\"/p" + std::to_string(i) + "\">" + std::to_string(i) + "</a> ";
            // Written without the lock, so the list has to be built before the first request goes
            // out.
            m_pages["/p" + std::to_string(i)] = "<html>page " + std::to_string(i) + "</html>";
        }
        list += "</body></html>";
        return CString::FromUtf8(list.c_str());
    }

    SiteRule site = NewSite();
    // Path to page body. Like the maps below, it is read or changed by the handler under m_mutex;
    // a test may fill it freely only while no request is running.
    std::map<std::string, std::string> m_pages;
    std::map<std::string, std::string> m_redirects;
    std::map<std::string, int> m_counts;
    std::map<std::string, std::string> m_referers;
    std::mutex m_mutex;

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

TEST_F(NextPageServerTest, FetchesUpToTheLimitCountingFetchedEntries) {
    const CString list = NumberedList(13);
    struct Case {
        const char* name;
        int maximum;
        int fetched;
    };
    // NumberedList(13) gives twelve links, 2 to 13, more than any limit here. A maximum of 0 does
    // not mean unlimited: ten pages are fetched.
    for (const Case& row : {Case{"no maximum", 0, 10}, Case{"maximum 11", 11, 11}, Case{"maximum 3", 3, 3}}) {
        SCOPED_TRACE(row.name);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The server and its counts live through all three rows, so the counts start afresh
            // for each.
            m_counts.clear();
        }
        site->SetMaxURLNextPageCount(row.maximum);
        COXURLArray urls;
        EXPECT_EQ(COvSpiderHelper::GetHtmlPageNextPage(site.get(), WUrl("/list"), list, L"", 0, urls), 1);
        // The limit holds for fetching only. Links beyond it stay in the list without their text.
        EXPECT_EQ(urls.GetSize(), 12);
        EXPECT_EQ(TotalCount(), row.fetched);
        int marked = 0;
        for (INT_PTR i = 0; i < urls.GetSize(); ++i)
            marked += urls[i]->m_nLastNum ? 1 : 0;
        // m_nLastNum is set on fetched entries. The repeated call below gets the same list and
        // counts these marks against the limit: with a maximum of 3, the three marked entries
        // leave nothing to fetch, though nine others are open.
        EXPECT_EQ(marked, row.fetched);
        // A second call on the same list fetches nothing more.
        COvSpiderHelper::GetHtmlPageNextPage(site.get(), WUrl("/list"), list, L"", 0, urls);
        EXPECT_EQ(TotalCount(), row.fetched);
    }
}

TEST_F(NextPageServerTest, RefererCutTextAndFetchedMark) {
    const CString list = NumberedList(3);
    // Replaces the body that NumberedList has just stored for /p2, so it has to come after that
    // call.
    m_pages["/p2"] = "<html>head<main>two</main>tail</html>";
    site->SetExtractInfoPreFix(L"<main>");
    site->SetExtractInfoSubFix(L"</main>");
    COXURLArray urls;
    ASSERT_EQ(COvSpiderHelper::GetHtmlPageNextPage(site.get(), WUrl("/list"), list, L"", 0, urls), 1);
    ASSERT_EQ(urls.GetSize(), 2);
    // The fetched text is cut to the content range but keeps the marks, so that the range can be
    // found in it again. GetHtmlPageExtractRange drops them from its records.
    EXPECT_EQ(urls[0]->m_strHtml, L"<main>two</main>");
    EXPECT_EQ(urls[0]->m_nLastNum, 1);
    // Held to the end of the test for the direct reads of m_referers. Count and TotalCount take
    // the same mutex, which is not recursive, so they must not be called from here on.
    std::lock_guard<std::mutex> lock(m_mutex);
    EXPECT_EQ(m_referers["/p2"], Url("/list"));
    EXPECT_EQ(m_referers["/p3"], Url("/list"));
}

TEST_F(NextPageServerTest, FollowsAChainOfNextPageWords) {
    m_pages["/c2"] = "<html>two <a href=\"/c3\">下一页</a></html>";
    m_pages["/c3"] = "<html>three</html>";
    COXURLArray urls;
    // The text of /c1 is passed in and never requested. Its link leads to /c2, whose fetched text
    // names /c3, so the list has to grow while it is being worked through.
    ASSERT_EQ(COvSpiderHelper::GetHtmlPageNextPage(
                  site.get(), WUrl("/c1"), L"<html>one <a href=\"/c2\">下一页</a></html>", L"", 0, urls),
              1);
    ASSERT_EQ(urls.GetSize(), 2);
    EXPECT_EQ(urls[1]->m_strURL, WUrl("/c3"));
    EXPECT_EQ(urls[1]->m_strHtml, L"<html>three</html>");
    EXPECT_EQ(Count("/c3"), 1);
}

TEST_F(NextPageServerTest, StopsWhenTheRunStops) {
    // A client that reports run status 1, which the helper takes as a stopped run.
    struct StoppingClient : ISpiderClient {
        int GetSpiderRunStatus() override { return 1; }
    } client;
    const CString list = NumberedList(4);
    SetSpiderClient(&client);
    COXURLArray urls;
    COvSpiderHelper::GetHtmlPageNextPage(site.get(), WUrl("/list"), list, L"", 0, urls);
    // The client is a local object, so the global pointer has to be cleared before it goes out of
    // scope. Nothing between the two calls may leave the test early.
    SetSpiderClient(nullptr);
    // Collecting the links needs no request and still happens; only the fetching is given up.
    EXPECT_EQ(urls.GetSize(), 3);
    EXPECT_EQ(TotalCount(), 0);
}

TEST_F(NextPageServerTest, NextPageLeadingBackAnswersZeroAndRangeEmptiesTheList) {
    // The link titled 2 leads to /r2, which redirects to /r1, the page the search started from.
    // The helper notices this and answers 0.
    m_redirects["/r2"] = "/r1";
    m_pages["/r1"] = "<html>one</html>";
    const CString page = L"<html>one <a href=\"/r2\">2</a></html>";
    COXURLArray urls;
    EXPECT_EQ(COvSpiderHelper::GetHtmlPageNextPage(site.get(), WUrl("/r1"), page, L"", 0, urls), 0);

    CURLItem item;
    item.m_strURL = WUrl("/r1");
    CStringArray records;
    COXURLArray pages;
    EXPECT_EQ(COvSpiderHelper::GetHtmlPageExtractRange(site.get(), page, item, L"", records, &pages), 1);
    // The range helper drops the collected pages in that case but still succeeds: the page's own
    // text, with no marks or separator set, gives the single record.
    EXPECT_EQ(pages.GetSize(), 0);
    EXPECT_EQ(records.GetSize(), 1);
}

TEST_F(NextPageServerTest, RecordsOfNextPagesAreAppended) {
    m_pages["/s2"] = "<html><main>c<hr>d</main></html>";
    site->SetRecordSeprater(L"<hr>");
    site->SetExtractInfoPreFix(L"<main>");
    site->SetExtractInfoSubFix(L"</main>");
    CURLItem item;
    item.m_strURL = WUrl("/s1");
    CStringArray records;
    COXURLArray pages;
    // The first page is cut to "a<hr>b" plus the link and split into two records. The link brings
    // in /s2, whose range "c<hr>d" is cut and split the same way and added behind them.
    COvSpiderHelper::GetHtmlPageExtractRange(
        site.get(), L"<html><main>a<hr>b<a href=\"/s2\">2</a></main></html>", item, L"", records, &pages);
    EXPECT_EQ(Items(records), (std::vector<CString>{L"a<hr>", L"b<a href=\"/s2\">2</a>", L"c<hr>", L"d"}));
    // The texts of the next pages are now in the records, so the list is handed back empty.
    EXPECT_EQ(pages.GetSize(), 0);
}

}  // namespace
